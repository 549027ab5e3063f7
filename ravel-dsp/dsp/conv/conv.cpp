/*
 * Overlap-save convolution over a kernel cut into stages of growing partition size. Construction
 * pads the kernel length to whole blocks, lets partitionIR lay out the stages, and stores each
 * partition's spectrum. ProcessBlock then collects input until a block is full, shifts the output
 * queue, runs each stage on the same input window and shifts that window. A stage transforms only
 * when its block counter is 0 and adds its results to the queue at offsets derived from its tap
 * position. Those offsets are the contract between partitionIR, process and addOutput, so a change
 * to one must be checked against the others.
 */
#include "ravel-dsp/dsp/conv/conv.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/format.h"

namespace ravel::dsp::conv {
namespace {

// mulRounded(a, b): the complex product formed from operands widened to
// double, each part rounded once to single precision.
inline Complex64 mulRounded(Complex64 a, Complex64 b) {
  // The product of two floats is exact in double, so only the sum and the final conversion round.
  const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  return Complex64(static_cast<float>(ar * br - ai * bi), static_cast<float>(ar * bi + ai * br));
}

// addOutput(outputBuffer, offset, values): adds values to outputBuffer from
// offset on; skipped when the range does not lie inside the buffer.
inline void addOutput(std::span<float> outputBuffer, std::int64_t offset,
                      std::span<const float> values) {
  // For the layouts of partitionIR the offset is never negative: every lower order contributes at
  // least one partition, so a stage of size 2^k starts at tap 2^k - latency or later.
  if (offset < 0) return;
  const auto start = static_cast<std::size_t>(offset);
  // The first test keeps the unsigned subtraction from wrapping. A range that fits only partly is
  // dropped whole, not clipped.
  if (start > outputBuffer.size() || values.size() > outputBuffer.size() - start) return;
  float* out = outputBuffer.data() + start;
  for (std::size_t i = 0; i < values.size(); ++i) out[i] += values[i];
}

// shiftLeft(buffer, by): drops the first `by` entries, moves the rest to the
// front and zeroes the freed tail.
inline void shiftLeft(std::vector<float>& buffer, std::size_t by) {
  // A forward copy is correct for this overlap because the destination lies before the source.
  // `by` must not exceed the buffer's size; when it equals it, nothing is moved and everything is
  // zeroed.
  std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(by), buffer.end(), buffer.begin());
  std::fill(buffer.end() - static_cast<std::ptrdiff_t>(by), buffer.end(), 0.0f);
}

// allocationError(taps, minBlockOrder, top): the error of buffers too large
// to allocate.
base::Error allocationError(std::size_t taps, int minBlockOrder, int top) {
  // The last order is the caller's maximum when no layout could be made, and the layout's actual
  // top order after a failed allocation.
  return base::Errorf("%w: buffers for %d taps at block orders %d to %d cannot be allocated",
                      ErrInvalidBlockOrder, taps, minBlockOrder, top);
}

}  // namespace

// ---------------------------------------------------------------------------
// FFT engine

void fftEngine::Forward(std::span<Complex64> dst, std::span<const Complex64> src) {
  // A default-constructed engine holds neither plan, so the else branch may be reached only on an
  // engine that newFFTEngine has filled.
  if (fast) {
    fast->Forward(dst, src);
  } else {
    static_cast<void>(plan->Forward(dst, src));
  }
}

void fftEngine::Inverse(std::span<Complex64> dst, std::span<const Complex64> src) {
  if (fast) {
    fast->Inverse(dst, src);
  } else {
    static_cast<void>(plan->Inverse(dst, src));
  }
}

std::expected<fftEngine, base::Error> newFFTEngine(std::int64_t n, planChoice choice) {
  fftEngine engine;
  if (choice == planChoice::kFastWhenRegistered) {
    // A size without a fast plan is no error; it falls through to the general plan, whose failure
    // is the only one reported.
    if (auto fast = fft::NewFastPlan<Complex64>(n)) {
      engine.fast.emplace(std::move(*fast));
      return engine;
    }
  }
  auto plan = fft::NewPlan<Complex64>(n);
  if (!plan) return base::Unexpected(plan.error());
  engine.plan.emplace(std::move(*plan));
  return engine;
}

// ---------------------------------------------------------------------------
// Stages

std::expected<partStageT, base::Error> newPartStage(int order, std::size_t start,
                                                    std::size_t latency, std::size_t count,
                                                    bool queueOutput, planChoice choice) {
  // The order is bounded before it is used as a shift count. A power-of-two latency of at most one
  // partition makes partSize / latency a power of two, which the mask modAnd relies on.
  if (order < 0 || order > kMaxBlockOrder || latency == 0 ||
      !std::has_single_bit(latency) || latency > (std::size_t{1} << order)) {
    return base::Unexpected(base::Errorf("%w: stage order %d with latency %d", ErrInvalidBlockOrder,
                                         order, latency));
  }
  partStageT stage;
  stage.fftOrder = order;
  stage.fftSize = std::size_t{1} << (order + 1);
  auto engine = newFFTEngine(static_cast<std::int64_t>(stage.fftSize), choice);
  if (!engine) {
    return base::Unexpected(
        base::Errorf("conv: partitioned stage FFT init (order=%d): %w", order, engine.error()));
  }
  stage.fft = std::move(*engine);
  stage.irSpectra.assign(count, std::vector<Complex64>(stage.fftSize));
  // With a single partition there are no earlier spectra to combine, so the delay line would only
  // cost memory.
  if (count >= 2 && !queueOutput) {
    stage.inputSpectra.assign(count, std::vector<Complex64>(stage.fftSize));
  }
  stage.partSize = std::size_t{1} << order;
  stage.outputPos = start;
  stage.latency = latency;
  stage.mod = 0;
  // Example: order 11 at latency 512 gives 2048 / 512 - 1 = 3, so mod cycles through 0, 1, 2, 3
  // and the stage transforms on every fourth block, beginning with the first.
  stage.modAnd = stage.partSize / latency - 1;
  stage.historyPos = 0;
  stage.signalBuf.assign(stage.fftSize, Complex64{});
  stage.signalFreq.assign(stage.fftSize, Complex64{});
  stage.convolved.assign(stage.fftSize, Complex64{});
  stage.convTime.assign(stage.fftSize, 0.0f);
  return stage;
}

void partStageT::calculateIRSpectra(std::span<const float> kernel) {
  for (std::size_t p = 0; p < irSpectra.size(); ++p) {
    // signalBuf serves as scratch here; clearing it removes the taps of the previous partition.
    std::fill(signalBuf.begin(), signalBuf.end(), Complex64{});
    const std::size_t first = outputPos + p * partSize;
    // The guard keeps the subtraction below from wrapping. The last partition may reach past the
    // kernel, and its remainder stays zero: 2000 taps in four partitions of 512 leave 464 taps for
    // the one starting at 1536.
    if (first < kernel.size()) {
      const std::size_t taps = std::min(partSize, kernel.size() - first);
      for (std::size_t i = 0; i < taps; ++i) {
        // Placing the taps in the second half moves the part of the circular convolution that is
        // free of wrap-around into the first half of the result, where process reads it.
        signalBuf[partSize + i] = Complex64(kernel[first + i], 0.0f);
      }
    }
    fft.Forward(irSpectra[p], signalBuf);
  }
}

void partStageT::process(std::span<const float> inputBuffer, std::span<float> outputBuffer) {
  if (mod == 0) {
    // The window is as long as the largest FFT, so a smaller stage reads just its tail, which ends
    // with the block completed last.
    const float* newest = inputBuffer.data() + (inputBuffer.size() - fftSize);
    for (std::size_t i = 0; i < fftSize; ++i) signalBuf[i] = Complex64(newest[i], 0.0f);
    // A view, not a copy: it shows whatever the loops below put into convTime before each
    // addOutput. The second half of convTime is contaminated by wrap-around and is never added.
    const std::span<const float> head(convTime.data(), partSize);

    if (!inputSpectra.empty()) {
      // Delay line: the newest spectrum joins the spectra of the previous
      // runs; partition p meets the input of p runs ago, so one inverse
      // transform yields the whole stage's contribution.
      const std::size_t lineLen = inputSpectra.size();
      // Overwrites the oldest spectrum, which no partition needs any more.
      fft.Forward(inputSpectra[historyPos], signalBuf);
      std::fill(convolved.begin(), convolved.end(), Complex64{});
      // The order of these float additions affects the rounding, so reversing the loop can change
      // the last bits of the output.
      for (std::size_t p = irSpectra.size(); p-- > 0;) {
        // Adding lineLen first keeps the unsigned difference from wrapping. With four slots and
        // historyPos 1, p = 3 gives (1 + 4 - 3) % 4 = 2, the slot written three runs ago.
        const std::vector<Complex64>& x = inputSpectra[(historyPos + lineLen - p) % lineLen];
        const std::vector<Complex64>& h = irSpectra[p];
        for (std::size_t i = 0; i < fftSize; ++i) {
          const Complex64 product = mulRounded(x[i], h[i]);
          convolved[i] = Complex64(convolved[i].real() + product.real(),
                                   convolved[i].imag() + product.imag());
        }
      }
      fft.Inverse(signalBuf, convolved);
      // Input and kernel are real, so the imaginary parts hold only rounding residue.
      for (std::size_t i = 0; i < fftSize; ++i) convTime[i] = signalBuf[i].real();
      // Entry 0 of the output is the first sample of the next block. A stage of 1024 taps per
      // partition starting at tap 1024, with latency 512, adds at 512 + 1024 - 1024 = 512. Both
      // terms are cast before subtracting so that a negative result reaches addOutput as negative.
      addOutput(outputBuffer,
                static_cast<std::int64_t>(latency + outputPos) -
                    static_cast<std::int64_t>(partSize),
                head);
      // The slot advances once per run, not once per block, so neighbouring slots are partSize
      // samples apart.
      historyPos = historyPos + 1 == lineLen ? 0 : historyPos + 1;
    } else {
      // No delay line: every partition's product with the newest spectrum
      // goes to the output at that partition's own delay.
      fft.Forward(signalFreq, signalBuf);
      for (std::size_t p = 0; p < irSpectra.size(); ++p) {
        const std::vector<Complex64>& h = irSpectra[p];
        for (std::size_t i = 0; i < fftSize; ++i) signalBuf[i] = mulRounded(signalFreq[i], h[i]);
        fft.Inverse(signalBuf, signalBuf);
        for (std::size_t i = 0; i < fftSize; ++i) convTime[i] = signalBuf[i].real();
        addOutput(outputBuffer,
                  static_cast<std::int64_t>(latency + outputPos + p * partSize) -
                      static_cast<std::int64_t>(partSize),
                  head);
      }
    }
  }
  // Advances on idle blocks too, so it must be called exactly once per completed block.
  mod = (mod + 1) & modAnd;
}

// ---------------------------------------------------------------------------
// Partitioning

std::vector<stageLayout> partitionIR(std::uint64_t kernelLenPadded, int minBlockOrder,
                                     int maxBlockOrder) {
  // minBlockOrder is checked before it is used as a shift count, and the upper limit on the length
  // keeps the sum `total` from overflowing.
  if (minBlockOrder < 1 || minBlockOrder > kMaxBlockOrder || maxBlockOrder < minBlockOrder ||
      kernelLenPadded < (std::uint64_t{1} << minBlockOrder) ||
      kernelLenPadded > std::numeric_limits<std::uint64_t>::max() / 2) {
    return {};
  }
  const std::uint64_t blockLen = std::uint64_t{1} << minBlockOrder;
  const std::uint64_t total = kernelLenPadded + blockLen;
  const int msb = std::bit_width(total) - 1;
  const std::uint64_t residual = total - (std::uint64_t{1} << msb);

  // The largest stage that still fits the kernel; when the kernel just passes
  // a power of two, one order less, so that the top stage gets two or more
  // partitions instead of one mostly empty one.
  int largestUseful = msb - 1;
  // The last condition keeps the top order from falling below minBlockOrder.
  if (residual > 0 && residual < (std::uint64_t{1} << (msb - 1)) && minBlockOrder < msb - 1) {
    largestUseful = msb - 2;
  }
  const int top = std::min(maxBlockOrder, largestUseful);

  // One partition of each order up to top covers 2^(top+1) - blockLen taps, so this is what
  // remains after that minimum. It cannot wrap, since top is below msb.
  std::uint64_t rest = total - (std::uint64_t{1} << (top + 1));
  std::uint64_t position = 0;
  std::vector<stageLayout> layout;
  layout.reserve(static_cast<std::size_t>(top - minBlockOrder + 1));
  for (int k = minBlockOrder; k < top; ++k) {
    const std::uint64_t size = std::uint64_t{1} << k;
    // A set bit k is paid for by a second partition of that size, which leaves rest a multiple of
    // the next size. This needs a padded length that is a multiple of blockLen.
    const bool twice = (rest & size) != 0;
    const std::uint64_t count = twice ? 2 : 1;
    layout.push_back({k, position, count});
    position += count * size;
    if (twice) rest -= size;
  }
  // The top stage takes whatever is left.
  const std::uint64_t last =
      top <= 0 ? 1 : std::max<std::uint64_t>(rest / (std::uint64_t{1} << top) + 1, 1);
  // Example: length 5120 with orders 9 to 12 gives total 5632 and top 10. rest starts at 3584;
  // order 9 is taken twice, leaving 3072, so order 10 gets 3072 / 1024 + 1 = 4 partitions from tap
  // 1024, ending at 5120.
  layout.push_back({top, position, last});
  return layout;
}

// ---------------------------------------------------------------------------
// Construction

std::expected<PartitionedConvolutionT, base::Error> NewPartitionedConvolution32(
    std::span<const float> kernel, int minBlockOrder, int maxBlockOrder) {
  return newPartitionedConvolution(kernel, minBlockOrder, maxBlockOrder, false,
                                   planChoice::kFastWhenRegistered);
}

std::expected<PartitionedConvolutionT, base::Error> newPartitionedConvolution(
    std::span<const float> kernel, int minBlockOrder, int maxBlockOrder, bool queueOutput,
    planChoice choice) {
  if (kernel.empty()) return base::Unexpected(ErrEmptyImpulseResponse);
  if (minBlockOrder < 1) {
    return base::Unexpected(base::Errorf("%w: minBlockOrder must be >= 1, got %d",
                                         ErrInvalidBlockOrder, minBlockOrder));
  }
  if (maxBlockOrder < minBlockOrder) {
    return base::Unexpected(base::Errorf("%w: maxBlockOrder (%d) must be >= minBlockOrder (%d)",
                                         ErrInvalidBlockOrder, maxBlockOrder, minBlockOrder));
  }
  // Every size below is a power of two of a block order: bound the orders
  // before any shift or allocation depends on them.
  if (minBlockOrder > kMaxBlockOrder) {
    return base::Unexpected(base::Errorf("%w: minBlockOrder must be <= %d, got %d",
                                         ErrInvalidBlockOrder, kMaxBlockOrder, minBlockOrder));
  }

  PartitionedConvolutionT conv;
  conv.kernelLen = kernel.size();
  conv.minBlockOrder = minBlockOrder;
  conv.maxBlockOrder = maxBlockOrder;
  conv.kernelUpdates = queueOutput;
  conv.latency = std::size_t{1} << minBlockOrder;
  // 5000 taps at latency 512 make 10 blocks, hence outputHistSize 4608 and a padded length of
  // 5120.
  const std::size_t blocks = (conv.kernelLen - 1) / conv.latency + 1;  // ceil, kernelLen >= 1
  conv.outputHistSize = conv.latency * (blocks - 1);
  conv.kernelLenPadded = conv.latency + conv.outputHistSize;

  const std::vector<stageLayout> layout = partitionIR(conv.kernelLenPadded, minBlockOrder,
                                                      maxBlockOrder);
  if (layout.empty()) {  // a kernel length beyond any memory
    return base::Unexpected(allocationError(conv.kernelLen, minBlockOrder, maxBlockOrder));
  }
  const int top = layout.back().order;
  // Checked on the order actually used, so a huge maxBlockOrder is accepted with a short kernel.
  // It must precede the stage allocations, whose sizes are shifts by this order.
  if (top > kMaxBlockOrder) {
    return base::Unexpected(base::Errorf("%w: partition order %d (maxBlockOrder %d) must be <= %d",
                                         ErrInvalidBlockOrder, top, maxBlockOrder,
                                         kMaxBlockOrder));
  }

  try {
    conv.stages.reserve(layout.size());
    for (const stageLayout& s : layout) {
      auto stage = newPartStage(s.order, static_cast<std::size_t>(s.start), conv.latency,
                                static_cast<std::size_t>(s.count), queueOutput, choice);
      if (!stage) return base::Unexpected(stage.error());
      // Must happen here, while the caller's kernel is at hand; only the spectra are kept.
      stage->calculateIRSpectra(kernel);
      conv.stages.push_back(std::move(*stage));
    }
    // The last stage has the largest FFT, so every stage finds its fftSize samples in this window.
    conv.inputBufSize = std::size_t{1} << (top + 1);
    conv.inputHistSize = conv.inputBufSize - conv.latency;
    conv.inputBuffer.assign(conv.inputBufSize, 0.0f);
    conv.outputBuffer.assign(conv.latency + conv.outputHistSize, 0.0f);
  } catch (const std::bad_alloc&) {
    return base::Unexpected(allocationError(conv.kernelLen, minBlockOrder, top));
  } catch (const std::length_error&) {
    // A vector throws length_error rather than bad_alloc when the requested size exceeds its
    // max_size().
    return base::Unexpected(allocationError(conv.kernelLen, minBlockOrder, top));
  }
  conv.blockPos = 0;
  return conv;
}

// ---------------------------------------------------------------------------
// Streaming

base::Status PartitionedConvolutionT::ProcessBlock(std::span<const float> input,
                                                   std::span<float> output) {
  if (input.size() != output.size()) {
    return base::Unexpected(base::Errorf("%w: input length %d != output length %d",
                                         ErrLengthMismatch, input.size(), output.size()));
  }
  // The block being filled occupies the end of the window, where the stages expect the newest
  // samples.
  const std::size_t newestBlock = inputBufSize - latency;
  std::size_t done = 0;
  while (done < input.size()) {
    // Never crosses a block boundary and is never 0, because blockPos is below latency here. At
    // latency 512 and blockPos 500, an input of 100 samples is split into 12 and 88.
    const std::size_t chunk = std::min(input.size() - done, latency - blockPos);
    // The input chunk is read before the output chunk is written, so input
    // and output may be the same array.
    std::copy_n(input.data() + done, chunk, inputBuffer.data() + newestBlock + blockPos);
    // These samples were finished by earlier blocks, which is where the delay of one block comes
    // from.
    std::copy_n(outputBuffer.data() + blockPos, chunk, output.data() + done);
    blockPos += chunk;
    done += chunk;

    if (blockPos == latency) {
      // The block is complete: the samples that just left make room, every
      // due stage adds its share of this block's output, and the input
      // window moves on by one block.
      shiftLeft(outputBuffer, latency);
      for (partStageT& stage : stages) stage.process(inputBuffer, outputBuffer);
      shiftLeft(inputBuffer, latency);
      blockPos = 0;
    }
  }
  return base::OkStatus();
}

// The stages' scratch buffers are left as they are, because process overwrites them before
// reading. Zeroing the counters makes every stage due on the first completed block again, the same
// schedule as after construction.
void PartitionedConvolutionT::Reset() {
  std::fill(inputBuffer.begin(), inputBuffer.end(), 0.0f);
  std::fill(outputBuffer.begin(), outputBuffer.end(), 0.0f);
  for (partStageT& stage : stages) {
    for (std::vector<Complex64>& spectrum : stage.inputSpectra) {
      std::fill(spectrum.begin(), spectrum.end(), Complex64{});
    }
    stage.mod = 0;
    stage.historyPos = 0;
  }
  blockPos = 0;
}

}  // namespace ravel::dsp::conv
