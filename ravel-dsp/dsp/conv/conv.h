// File: ravel-dsp/dsp/conv/conv.h
//
// Streaming FFT convolution of 32-bit float samples with a fixed impulse
// response (the kernel), with a latency of one short block. The kernel is cut
// into partitions whose sizes double from stage to stage: the first stage
// works on blocks of the latency size, later stages on longer blocks that run
// less often, so the cost grows only slowly with the kernel length.
//
//   auto conv = ravel::dsp::conv::NewPartitionedConvolution32(taps, 9, 9);
//   if (!conv) return base::Unexpected(conv.error());
//   if (auto st = conv->ProcessBlock(in, out); !st) ...;  // out = taps * in,
//                                                         // 512 samples late
//
// Units and conventions: output sample i is the convolution of the input
// stream with the kernel, delayed by exactly Latency() = 2^minBlockOrder
// samples (the first Latency() outputs are 0), however the stream is cut into
// calls. Spectra are single-precision complex; each stage transforms 2^(k+1)
// points through a fast plan of the FFT library when one exists for that
// size and through a general plan otherwise (both inverses include 1/n).
//
// Construction allocates every buffer and plans every transform. ProcessBlock
// and Reset allocate nothing, lock nothing and format nothing (apart from the
// error of unequal lengths, a broken caller contract), so they run on the
// audio thread. An instance is used by one thread at a time; distinct
// instances are independent. Instances are move-only; a moved-from instance
// may only be destroyed or assigned to.
#ifndef RAVEL_DSP_DSP_CONV_CONV_H_
#define RAVEL_DSP_DSP_CONV_CONV_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "ravel-fft/fft.h"

namespace ravel::dsp::conv {

using fft::Complex64;

// The error sentinels; every construction or processing error wraps one.
inline constexpr base::Sentinel ErrEmptyImpulseResponse{"conv: empty impulse response"};
inline constexpr base::Sentinel ErrInvalidBlockOrder{"conv: invalid block order"};
inline constexpr base::Sentinel ErrLengthMismatch{"conv: buffer length mismatch"};

// kMaxBlockOrder: the largest block order a convolution accepts, for the
// first stage (minBlockOrder) and for the partition order that the kernel
// actually uses: partitions of 2^24 samples and FFTs of 2^25 points, whose
// buffers are 256 MiB each. Larger orders fail with ErrInvalidBlockOrder
// instead of overflowing sizes and shifts.
inline constexpr int kMaxBlockOrder = 24;

// planChoice: which transforms the stages take. kFastWhenRegistered is the
// convolution's own choice: the fast plan of a size when the FFT library has
// one, else the general plan. kGeneral takes the general plan for every
// size, so that tests reach that path on sizes that have fast plans; the
// choice is made at construction, processing does not look at it.
enum class planChoice { kFastWhenRegistered, kGeneral };

// fftEngine: the transforms of one stage size. Holds exactly one of `fast`
// (the codelet pair of the size) and `plan` (the general plan, used when the
// size has no fast plan or kGeneral asks for it).
class fftEngine {
 public:
  // Forward(dst, src), Inverse(dst, src): dst and src hold exactly the
  // engine's size (not verified) and may be the same array. The inverse is
  // scaled by 1/n. A fast-plan codelet that refuses the call throws
  // base::Fault; errors of the general plan cannot occur with correct
  // lengths and are ignored.
  void Forward(std::span<Complex64> dst, std::span<const Complex64> src);
  void Inverse(std::span<Complex64> dst, std::span<const Complex64> src);

  std::optional<fft::FastPlan<Complex64>> fast;
  std::optional<fft::Plan<Complex64>> plan;
};

// newFFTEngine(n, choice): with kFastWhenRegistered the fast plan of n when
// the FFT library has one, else its general plan; with kGeneral the general
// plan. The general plan's error when it fails.
[[nodiscard]] std::expected<fftEngine, base::Error> newFFTEngine(std::int64_t n,
                                                                 planChoice choice);

// partStageT: one stage of partitions of equal size, owned by the
// convolution.
struct partStageT {
  int fftOrder = 0;            // partition order k; the FFT has 2^(k+1) points
  std::size_t fftSize = 0;     // 2^(k+1)
  std::size_t partSize = 0;    // 2^k, taps per partition
  std::size_t outputPos = 0;   // tap offset of the stage's first partition
  std::size_t latency = 0;     // the convolution's latency
  std::size_t mod = 0;         // block counter; the stage runs when it is 0
  std::size_t modAnd = 0;      // partSize / latency - 1
  std::vector<std::vector<Complex64>> irSpectra;     // one per partition
  std::vector<std::vector<Complex64>> inputSpectra;  // frequency-domain delay
                                                     // line, or empty
  std::size_t historyPos = 0;  // slot of inputSpectra the next run writes
  fftEngine fft;
  std::vector<Complex64> signalBuf;
  std::vector<Complex64> signalFreq;
  std::vector<Complex64> convolved;
  std::vector<float> convTime;

  // calculateIRSpectra(kernel): the spectra of the stage's partitions of the
  // kernel, each partition in the second half of a zero frame.
  void calculateIRSpectra(std::span<const float> kernel);

  // process(inputBuffer, outputBuffer): one completed block. When the stage
  // is due, transforms the newest fftSize input samples, multiplies by every
  // partition's spectrum and adds the first partSize samples of each result
  // to outputBuffer where they belong; then advances the block counter.
  void process(std::span<const float> inputBuffer, std::span<float> outputBuffer);
};

// newPartStage(order, start, latency, count, queueOutput, choice): a stage
// of `count` partitions of 2^order taps starting at tap `start`, with zero
// spectra, transforming through newFFTEngine(2^(order+1), choice). It keeps
// a frequency-domain delay line only when count >= 2 and queueOutput is
// false. A failing FFT engine gives "conv: partitioned stage FFT init
// (order=<order>): <engine error>"; an order outside 0 .. kMaxBlockOrder, or
// a latency that is not a power of two of at most 2^order, an
// ErrInvalidBlockOrder error.
[[nodiscard]] std::expected<partStageT, base::Error> newPartStage(
    int order, std::size_t start, std::size_t latency, std::size_t count, bool queueOutput,
    planChoice choice);

// stageLayout: where partitionIR puts one stage.
struct stageLayout {
  int order = 0;          // partition order
  std::uint64_t start = 0;  // first tap
  std::uint64_t count = 0;  // partitions

  bool operator==(const stageLayout&) const = default;
};

// partitionIR(kernelLenPadded, minBlockOrder, maxBlockOrder): the stages,
// in order of increasing partition size, that cover taps 0 ..
// kernelLenPadded-1 exactly once: one or two partitions of each order from
// minBlockOrder up, and the rest in partitions of the top order, which is
// maxBlockOrder or the largest order the kernel can use, whichever is
// smaller. Empty unless 1 <= minBlockOrder <= min(maxBlockOrder,
// kMaxBlockOrder) and 2^minBlockOrder <= kernelLenPadded < 2^63;
// kernelLenPadded should be a multiple of 2^minBlockOrder. The top order may
// exceed kMaxBlockOrder (for kernels of more than 2^25 taps): the caller
// checks it.
std::vector<stageLayout> partitionIR(std::uint64_t kernelLenPadded, int minBlockOrder,
                                     int maxBlockOrder);

class PartitionedConvolutionT;

// NewPartitionedConvolution32(kernel, minBlockOrder, maxBlockOrder): a
// convolution with the kernel (which is not kept, only its spectra),
// latency 2^minBlockOrder and partitions of at most 2^maxBlockOrder taps.
// Errors, in this order of checks:
//   empty kernel: ErrEmptyImpulseResponse itself;
//   minBlockOrder < 1: "conv: invalid block order: minBlockOrder must be
//     >= 1, got <min>";
//   maxBlockOrder < minBlockOrder: "conv: invalid block order: maxBlockOrder
//     (<max>) must be >= minBlockOrder (<min>)";
//   minBlockOrder > kMaxBlockOrder: "conv: invalid block order:
//     minBlockOrder must be <= 24, got <min>";
//   a kernel long enough to need partitions above kMaxBlockOrder (with a
//     maxBlockOrder above it): "conv: invalid block order: partition order
//     <k> (maxBlockOrder <max>) must be <= 24";
//   buffers that cannot be allocated: "conv: invalid block order: buffers
//     for <n> taps at block orders <min> to <top> cannot be allocated";
//   a stage whose FFT engine fails: "conv: partitioned stage FFT init
//     (order=<k>): <error>".
[[nodiscard]] std::expected<PartitionedConvolutionT, base::Error> NewPartitionedConvolution32(
    std::span<const float> kernel, int minBlockOrder, int maxBlockOrder);

// newPartitionedConvolution(kernel, minBlockOrder, maxBlockOrder,
// queueOutput, choice): the construction behind NewPartitionedConvolution32,
// which passes queueOutput = false and kFastWhenRegistered. With queueOutput
// true no stage keeps a frequency-domain delay line: each run multiplies the
// newest input spectrum by every partition and places the results at their
// delays in the output buffer instead. `choice` goes to every stage (see
// planChoice).
[[nodiscard]] std::expected<PartitionedConvolutionT, base::Error> newPartitionedConvolution(
    std::span<const float> kernel, int minBlockOrder, int maxBlockOrder, bool queueOutput,
    planChoice choice = planChoice::kFastWhenRegistered);

// PartitionedConvolutionT: see the file comment.
class PartitionedConvolutionT {
 public:
  PartitionedConvolutionT(PartitionedConvolutionT&&) noexcept = default;
  PartitionedConvolutionT& operator=(PartitionedConvolutionT&&) noexcept = default;
  PartitionedConvolutionT(const PartitionedConvolutionT&) = delete;
  PartitionedConvolutionT& operator=(const PartitionedConvolutionT&) = delete;

  // ProcessBlock(input, output): takes input.size() samples of the stream
  // and writes as many output samples; any length, including 0 and lengths
  // that are not multiples of the block; input and output may be the same
  // array. Unequal lengths give "conv: buffer length mismatch: input length
  // <n> != output length <m>" and change nothing. No allocation, lock or
  // formatting otherwise.
  [[nodiscard]] base::Status ProcessBlock(std::span<const float> input,
                                          std::span<float> output);

  // Reset(): back to the state just after construction (silent history,
  // block position and stage counters 0); the kernel spectra stay.
  void Reset();

  // KernelLen(): the number of kernel taps. Latency(): 2^minBlockOrder, the
  // delay of the output in samples. StageCount(): the number of stages.
  std::int64_t KernelLen() const { return static_cast<std::int64_t>(kernelLen); }
  std::int64_t Latency() const { return static_cast<std::int64_t>(latency); }
  int StageCount() const { return static_cast<int>(stages.size()); }

 private:
  friend std::expected<PartitionedConvolutionT, base::Error> newPartitionedConvolution(
      std::span<const float>, int, int, bool, planChoice);
  friend struct convAccess;  // conv_testing.h: the tests' view of the stages
  PartitionedConvolutionT() = default;

  std::size_t kernelLen = 0;        // taps of the kernel
  std::size_t kernelLenPadded = 0;  // kernelLen rounded up to a multiple of latency
  int minBlockOrder = 0;            // the caller's value
  int maxBlockOrder = 0;            // the caller's value (not clamped)
  std::size_t latency = 0;          // 2^minBlockOrder
  std::vector<float> inputBuffer;   // the newest inputBufSize input samples
  std::vector<float> outputBuffer;  // latency + outputHistSize output samples;
                                    // entry 0 leaves next
  std::size_t inputBufSize = 0;     // the largest FFT size
  std::size_t inputHistSize = 0;    // inputBufSize - latency
  std::size_t outputHistSize = 0;   // latency * (ceil(kernelLen / latency) - 1)
  std::size_t blockPos = 0;         // samples of the current block taken in
  bool kernelUpdates = false;       // the construction flag queueOutput
  std::vector<partStageT> stages;   // in order of increasing partition size
};

}  // namespace ravel::dsp::conv

#endif  // RAVEL_DSP_DSP_CONV_CONV_H_
