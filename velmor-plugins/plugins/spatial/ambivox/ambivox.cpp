/*
 * Encodes four channels into two and decodes two into four by matrix mixing, and offers each codec
 * as a plug-in class. NewProduct collects the editions, and each edition creates a processor for
 * its codec. Initialize builds the filters, delay lines and block buffers that ProcessAudio later
 * uses without allocating them itself. The retained decoder is a per-sample matrix with no memory;
 * the other codecs mix delayed direct signals with filtered ones, and resetAudio clears the state
 * of both.
 */
#include "velmor-plugins/plugins/spatial/ambivox/ambivox.h"

#include <numbers>
#include <string>
#include <utility>

#include "base/fault.h"
#include "base/format.h"
#include "ravel-dsp/dsp/window/window.h"
#include "velmor-plugins/internal/fixedpanel/fixedpanel.h"
#include "velmor-plugins/plugins/spatial/ambivox/captions.h"

namespace velmor::plugins::ambivox {

namespace conv = ravel::dsp::conv;
namespace delay = ravel::dsp::delay;
namespace window = ravel::dsp::window;

// ---------------------------------------------------------------------------
// Editions and metadata

const std::array<edition, 4>& editions() {
  static const std::array<edition, 4> all = {
      edition("zz.tavl.sq-encode", "SQ Encode", codec::sqEncode),
      edition("zz.tavl.sq-decode", "SQ Decode", codec::sqDecode),
      edition("zz.tavl.qs-encode", "QS Encode", codec::qsEncode),
      edition("zz.tavl.qs-decode.retained", "QS Decode (Retained)", codec::qsDecodeRetained),
  };
  return all;
}

framework::plugin::Info edition::GetInfo() const {
  return framework::plugin::Info{
      .ID = std::string(id),
      .Name = std::string(name),
      .Version = "1.0.0",
      .Vendor = "QRN",
      .Category = "Fx|Spatial",
  };
}

std::unique_ptr<plugin::Processor> edition::CreateProcessor() const { return newProcessor(transform); }

product::Product NewProduct() {
  product::Product p{.Name = "Ambivox", .Factory = {.Vendor = "QRN", .URL = "", .Email = ""}, .Classes = {}};
  // Each class is a copy with its own shared owner, so the product does not point into the static
  // array.
  for (const edition& e : editions()) p.Classes.push_back(std::make_shared<edition>(e));
  return p;
}

// ---------------------------------------------------------------------------
// Buses

namespace {

bus::Configuration busesFor(codec transform) {
  if (isDecoder(transform)) {
    return bus::NewBuilder().WithStereoInput("Stereo In").WithQuadOutput("Quad Out").MustBuild();
  }
  return bus::NewBuilder().WithQuadInput("Quad In").WithStereoOutput("Stereo Out").MustBuild();
}

// The upper bound relies on qsDecodeRetained having the highest value in codec; a codec added
// after it would be refused here.
codec checkedCodec(codec transform) {
  base::Check(static_cast<uint8_t>(transform) <= static_cast<uint8_t>(codec::qsDecodeRetained),
              "invalid Ambivox transform");
  return transform;
}

}  // namespace

// The codec is checked inside the first initialiser, before any bus is chosen from it. The channel
// counts must agree with busesFor, because ProcessAudio clears any block whose channel counts
// differ from them.
processor::processor(codec transform)
    : baseProcessor(busesFor(checkedCodec(transform))),
      transform(transform),
      inputs(isDecoder(transform) ? 2 : 4),
      outputs(isDecoder(transform) ? 4 : 2) {
  // The callback keeps this, so the processor must stay at one address for as long as
  // baseProcessor may call it.
  baseProcessor.onReset = [this] { resetAudio(); };
}

std::unique_ptr<processor> newProcessor(codec transform) { return std::make_unique<processor>(transform); }

bus::Configuration* processor::GetBuses() { return baseProcessor.GetBuses(); }

int32_t processor::GetLatencySamples() { return transform == codec::qsDecodeRetained ? 0 : kDelaySamples; }

param::Registry* processor::GetParameters() { return baseProcessor.GetParameters(); }

int32_t processor::GetTailSamples() { return transform == codec::qsDecodeRetained ? 0 : kTailSamples; }

base::Status processor::SetActive(bool active) { return baseProcessor.SetActive(active); }

base::Status processor::SetProcessing(bool on) {
  // The exchange lets only a change from off to on reset the audio; a repeated call with true
  // leaves the running filters and delay lines alone.
  if (on && !processingOn.exchange(true)) resetAudio();
  if (!on) processingOn.store(false);
  return base::OkStatus();
}

void processor::resetAudio() noexcept {
  for (auto& line : history) {
    // Entries may be empty: a decoder fills two of the four lines, and the retained decoder has
    // neither lines nor filters.
    if (line) line->Reset();
  }
  for (auto& filter : phase) {
    if (filter) filter->Reset();
  }
}

plugin::FactoryProgramList processor::FactoryPrograms() {
  return plugin::FactoryProgramList{.ID = 0, .Name = "Ambivox", .ParameterID = 0, .Names = {"default"}, .DefaultIndex = 0};
}

void processor::ApplyFactoryProgram(int32_t) {}

// ---------------------------------------------------------------------------
// Set-up

std::expected<std::vector<float>, base::Error> makeKernel() {
  // Builds a windowed Hilbert transformer, whose taps are antisymmetric about the centre. Before
  // window and scale, d = 1 gives 2/π, about 0.637, d = -1 gives -0.637 and d = 3 gives about
  // 0.212. The step of 2 skips every other tap, which stays zero. kFilterCentre must be even: d is
  // then always odd and never reaches 0, where the division would fail.
  auto w = window::Hann(kWindowLength, {window::WithPeriodic});
  if (!w) return base::Unexpected(w.error());
  std::vector<float> taps(kFilterTaps, 0.0f);
  for (int d = -(kFilterCentre - 1); d <= kFilterCentre - 1; d += 2) {
    const float g = static_cast<float>(2.0 / (std::numbers::pi * d));
    const float t = static_cast<float>(static_cast<double>(g) * (*w)[kFilterCentre + d]);
    taps[kFilterCentre + d] = t * kFilterScale;
  }
  return taps;
}

base::Status processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  // The rate test is written as a negated range so that NaN, which fails every comparison, is
  // refused too.
  if (!(sampleRate > 0 && sampleRate <= kLargestSample) || maxBlockSize <= 0) {
    return base::Unexpected(base::Errorf("invalid Ambivox setup %g Hz, %d frames", sampleRate, maxBlockSize));
  }
  if (auto st = baseProcessor.Initialize(sampleRate, maxBlockSize); !st) return st;
  if (transform == codec::qsDecodeRetained) return base::OkStatus();

  // Built on the first successful call only. The kernel does not depend on the sample rate, so
  // later calls keep the network and just reset it.
  if (!phase[0]) {
    // Built aside and kept only when every part exists, so a failure leaves
    // no half-made network behind.
    auto taps = makeKernel();
    if (!taps) return base::Unexpected(taps.error());
    std::array<std::optional<conv::PartitionedConvolutionT>, 2> filters;
    for (auto& filter : filters) {
      auto c = conv::NewPartitionedConvolution32(*taps, kBlockOrder, kBlockOrder);
      if (!c) return base::Unexpected(c.error());
      filter.emplace(std::move(*c));
    }
    std::array<std::optional<delay::Line>, 4> lines;
    for (int j = 0; j < inputs; ++j) {
      auto line = delay::New(kDelaySamples);
      if (!line) return base::Unexpected(line.error());
      lines[j].emplace(std::move(*line));
    }
    phase = std::move(filters);
    history = std::move(lines);
  }

  const auto block = static_cast<size_t>(maxBlockSize);
  // The buffers only grow: after 512 frames a set-up for 256 keeps them, and one for 1024 replaces
  // them. All four are allocated before any is moved in, so a failed allocation leaves the old set
  // whole.
  if (phaseInput[0].size() < block) {
    std::array<std::vector<float>, 2> in{std::vector<float>(block), std::vector<float>(block)};
    std::array<std::vector<float>, 2> out{std::vector<float>(block), std::vector<float>(block)};
    phaseInput = std::move(in);
    phaseOutput = std::move(out);
  }
  resetAudio();
  return base::OkStatus();
}

// ---------------------------------------------------------------------------
// Process

namespace {

// covers(channels, n): every channel holds at least n samples.
bool covers(const std::vector<std::span<float>>& channels, int64_t n) {
  for (const std::span<float>& c : channels) {
    if (static_cast<int64_t>(c.size()) < n) return false;
  }
  return true;
}

}  // namespace

void processor::ProcessAudio(process::Context& ctx) {
  const int64_t n = ctx.NumSamples();
  // The channel counts are tested first, since covers is also true for an empty list and the code
  // below indexes channels directly.
  if (ctx.Input.size() != static_cast<size_t>(inputs) || ctx.Output.size() != static_cast<size_t>(outputs) ||
      !covers(ctx.Input, n) || !covers(ctx.Output, n)) {
    ctx.Clear();
    return;
  }
  if (transform == codec::qsDecodeRetained) {
    processRetained(ctx, n);
    return;
  }
  // Catches a call before Initialize as well as a block longer than the one set up.
  if (!phase[0] || static_cast<int64_t>(phaseInput[0].size()) < n) {
    ctx.Clear();
    return;
  }
  processPhaseNetwork(ctx, n);
}

void processor::processRetained(process::Context& ctx, int64_t n) {
  const std::span<float> inL = ctx.Input[0], inR = ctx.Input[1];
  const std::span<float> out0 = ctx.Output[0], out1 = ctx.Output[1], out2 = ctx.Output[2], out3 = ctx.Output[3];
  for (int64_t i = 0; i < n; ++i) {
    // Both inputs are read before any output is written: a host may hand
    // the same buffers in and out.
    const double l = safeSample(inL[i]);
    const double r = safeSample(inR[i]);
    // With l = 1 and r = 0 the four outputs are kA, kB, -kA and kB: the third is the first
    // inverted, the fourth repeats the second.
    const float a = static_cast<float>(kB * r + kA * l);
    const float b = static_cast<float>(kA * r + kB * l);
    out0[i] = a;
    out1[i] = b;
    out2[i] = -a;
    out3[i] = b;
  }
}

void processor::processPhaseNetwork(process::Context& ctx, int64_t n) {
  const auto len = static_cast<size_t>(n);
  // The phase-shifted paths: input channels 2 and 3 of the encoders, 0 and 1
  // of the decoders, filtered into the phase buffers before any output is
  // written.
  const int firstShifted = isDecoder(transform) ? 0 : 2;
  for (int ch = 0; ch < 2; ++ch) {
    const std::span<const float> source = ctx.Input[firstShifted + ch];
    const std::span<float> in(phaseInput[ch].data(), len);
    const std::span<float> out(phaseOutput[ch].data(), len);
    // The copy gives the filter cleaned samples and leaves the host's input buffer as it was.
    for (size_t i = 0; i < len; ++i) in[i] = safeSample(source[i]);
    if (!phase[ch]->ProcessBlock(in, out)) {
      ctx.Clear();
      return;
    }
  }

  const double k = kGain, a = kA, b = kB;
  for (size_t i = 0; i < len; ++i) {
    // The direct signals, 768 samples late; every input of sample i is read
    // before an output of sample i is written.
    double x[4] = {0, 0, 0, 0};
    for (int j = 0; j < inputs; ++j) {
      // Read before the new sample is written, so the order of these two lines is part of the
      // delay.
      x[j] = history[j]->Read(0);
      history[j]->Write(safeSample(ctx.Input[j][i]));
    }
    const double h0 = phaseOutput[0][i];
    const double h1 = phaseOutput[1][i];
    switch (transform) {
      case codec::sqEncode:
        // Each back channel reaches both totals, direct in one and phase-shifted in the other:
        // input 2 is shifted on the left and direct on the right, input 3 the reverse.
        ctx.Output[0][i] = static_cast<float>((x[0] + k * x[3]) - k * h0);
        ctx.Output[1][i] = static_cast<float>((x[1] - k * x[2]) + k * h1);
        break;
      case codec::sqDecode:
        // The fronts pass through with the delay only. Each back joins the shifted signal of one
        // input to the direct signal of the other.
        ctx.Output[0][i] = static_cast<float>(x[0]);
        ctx.Output[1][i] = static_cast<float>(x[1]);
        ctx.Output[2][i] = static_cast<float>(k * h0 - k * x[1]);
        ctx.Output[3][i] = static_cast<float>(k * x[0] - k * h1);
        break;
      case codec::qsEncode:
        // Left total a·LF + b·RF, right total b·LF + a·RF, with the backs
        // entering through the phase-shifted paths only.
        ctx.Output[0][i] = static_cast<float>(((a * x[0] + b * x[1]) + a * h0) + b * h1);
        // Both backs change sign against the left total, while the fronts keep theirs.
        ctx.Output[1][i] = static_cast<float>(((b * x[0] + a * x[1]) - b * h0) - a * h1);
        break;
      case codec::qsDecodeRetained:
        // Not reached, as ProcessAudio sends this codec to processRetained.
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Editor

std::unique_ptr<plugin::EditorView> processor::CreateEditor(plugin::EditorContext context) {
  const captionTable& captions = editorCaptions();
  // The codec's value picks the caption, so the caption table must keep the order of codec. Its
  // first index is the raster: 0 for normal size, 1 for double.
  const auto panel = static_cast<size_t>(transform);
  return fixedpanel::New(std::move(context), "Ambivox Editor", captions[0][panel], captions[1][panel]);
}

}  // namespace velmor::plugins::ambivox
