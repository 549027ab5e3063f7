// File: velmor-plugins/plugins/spatial/ambivox/ambivox.h
//
// Ambivox: quadraphonic matrix encoding and decoding in four editions, shipped
// as one product.
//
//   edition                  channels      latency  tail
//   0 "SQ Encode"            4 -> 2        768      767
//   1 "SQ Decode"            2 -> 4        768      767
//   2 "QS Encode"            4 -> 2        768      767
//   3 "QS Decode (Retained)" 2 -> 4        0        0
//
// The SQ editions and the QS encoder need a copy of two of their inputs
// shifted by 90 degrees: a 512-tap Hilbert-transform filter (built from a
// periodic Hann window) runs through two partitioned FFT convolutions with a
// latency of 512 samples, and 768-sample delay lines hold the direct signals
// back by the same 512 samples plus the filter's 256-sample centre. The
// retained QS decoder is a plain amplitude matrix without delay.
//
//   NewProduct().MustRegister();   // once, from the module's start-up
//
// Units and conventions: channels are 32-bit float samples in bus order; the
// matrices are evaluated in 64-bit floating point in a fixed grouping and each
// output sample is rounded to 32 bits when stored. Non-finite input samples
// are read as 0 on every path.
//
// Range: input samples of magnitude up to 2^100 (about 1.27e30, see
// kInputBound) are processed as they are; larger finite samples are read as
// +-2^100. Within that bound every sum stays finite, inside the convolutions'
// single-precision transforms too, so every finite input gives finite output
// and no block, however loud, leaves non-finite history behind.
//
// Tail: once the input is silent, the phase-shifted paths can ring on for
// up to 767 samples beyond the latency (kTailSamples), then the output is
// exactly 0.
//
// Threads and real-time safety: the bridge calls `Initialize` on the host's
// thread and `ProcessAudio` on its audio thread, never both at once.
// `Initialize` allocates (filter, convolutions, delay lines, block buffers);
// `ProcessAudio` allocates nothing, locks nothing and formats nothing, and
// copes with output channels that are the input channels' own buffers.
// `SetProcessing`, which a host may call on its audio thread, allocates and
// locks nothing either.
#ifndef VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_AMBIVOX_H_
#define VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_AMBIVOX_H_

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "ravel-dsp/dsp/conv/conv.h"
#include "ravel-dsp/dsp/delay/delay.h"
#include "velmor-plugins/internal/product/product.h"
#include "velmor/pkg/framework/plugin/base_processor.h"
#include "velmor/pkg/plugin/plugin.h"

namespace velmor::plugins::ambivox {

namespace bus = framework::bus;
namespace param = framework::param;
namespace process = framework::process;

// ---------------------------------------------------------------------------
// Editions and metadata

// codec: the transform of an edition.
enum class codec : uint8_t {
  sqEncode = 0,          // 4 -> 2
  sqDecode = 1,          // 2 -> 4
  qsEncode = 2,          // 4 -> 2
  qsDecodeRetained = 3,  // 2 -> 4, no phase network
};

// isDecoder(transform): two inputs and four outputs (codec value AND 0xFD
// not 0, that is 1 and 3).
constexpr bool isDecoder(codec transform) { return (static_cast<uint8_t>(transform) & 0xFD) != 0; }

// edition: one class of the product. Any thread; `CreateProcessor` gives an
// independent processor on every call.
class edition final : public plugin::Plugin {
 public:
  edition(std::string_view id, std::string_view name, codec transform)
      : id(id), name(name), transform(transform) {}

  // GetInfo(): the class description: ID `id`, Name `name`, Version "1.0.0",
  // Vendor "QRN", Category "Fx|Spatial".
  framework::plugin::Info GetInfo() const override;
  // CreateProcessor(): newProcessor(transform).
  std::unique_ptr<plugin::Processor> CreateProcessor() const override;

  std::string_view id;    // class identifier string
  std::string_view name;  // class name
  codec transform;
};

// editions(): the four editions in registration (factory) order.
const std::array<edition, 4>& editions();

// NewProduct(): the product "Ambivox": vendor "QRN" with empty URL and
// e-mail, and the four editions as its classes.
product::Product NewProduct();

// ---------------------------------------------------------------------------
// The processor

// Constants of the matrices and the phase network.
inline constexpr double kGain = 0x1.6a09e6p-1;  // sqrt(1/2) rounded to float, k
inline constexpr double kA = 0x1.d916872b020c5p-1;  // 0.924
inline constexpr double kB = 0x1.883126e978d50p-2;  // 0.383
inline constexpr float kFilterScale = 0x1.ccccccp+0f;  // 1.8f
inline constexpr double kLargestSample = 0x1.fffffep+127;  // largest finite float
inline constexpr int kDelaySamples = 768;
inline constexpr int kFilterTaps = 512;
inline constexpr int kFilterCentre = 256;
inline constexpr int kWindowLength = 1024;  // periodic Hann window of the filter
inline constexpr int kBlockOrder = 9;  // one 512-sample partition, 1024-point FFTs
inline constexpr int kConvolutionBlock = 1 << kBlockOrder;  // its block and its latency

static_assert(kGain == static_cast<double>(0.70710677f));
static_assert(kA == 0.924 && kB == 0.383 && kFilterScale == 1.8f);
static_assert(kFilterTaps % kConvolutionBlock == 0 && kDelaySamples == kConvolutionBlock + kFilterCentre);

// kTailSamples: how many samples beyond the latency the output of an edition
// with a phase network can stay non-zero once the input is silent. The
// convolution works in blocks: each block's output leaves one block after
// it, an input block enters the transforms of the blocks that follow it over
// the filter's span, and the last of these spreads its rounding over its
// whole output block. So the last input sample, when it opens a block, can
// be followed by the convolution's latency, the filter's span and the rest
// of its block of non-zero output; after that the output is exactly 0.
inline constexpr int kTailSamples = kConvolutionBlock + kFilterTaps + (kConvolutionBlock - 1) - kDelaySamples;

// kInputBound: the largest input magnitude that is processed unchanged,
// 2^100. A convolution's 1024-point transform of such samples stays below
// 2^110 in magnitude, its product with the filter's spectrum (whose taps sum
// to less than 4 in magnitude) below 2^112, and every partial sum of the
// inverse transform below 2^122; every output is a few times 2^100 at most.
inline constexpr float kInputBound = 0x1p+100f;

static_assert(kInputBound >= 1e30f);

// safeSample(x): x when its magnitude is at most kInputBound (one
// comparison, the usual case); otherwise kInputBound with the sign of x when
// x is finite, and 0 when it is infinite or not a number.
inline float safeSample(float x) {
  const float magnitude = std::fabs(x);
  if (magnitude <= kInputBound) return x;
  return magnitude <= kLargestSample ? std::copysign(kInputBound, x) : 0.0f;
}

// makeKernel(): the 512 taps of the phase-shift filter. With the periodic
// 1024-point Hann window w, every odd offset d from -255 to 255 gives
// tap[256 + d] = float(float(float(2 / (pi d)) * w[256 + d]) * 1.8f), the
// products in 64 bits but the last; all other taps are 0. The taps are
// weighted by the window's rising half, so the filter is not antisymmetric.
[[nodiscard]] std::expected<std::vector<float>, base::Error> makeKernel();

// processor: the matrix processor of one instance.
//
// Lifecycle: made with its buses only. `Initialize` (at component
// initialisation and at every set-up) checks the set-up, and for the
// editions with a phase network builds the filter, the convolutions and the
// delay lines the first time and grows the block buffers to the largest
// block. Until then those editions produce silence; the retained QS decoder
// processes at once. Every start of processing begins from silence, as a
// new instance does: every successful `Initialize`, every deactivation and
// every switch of processing from off to on clears the delay lines and the
// convolution history (`resetAudio`), so no audio from before a stop, a
// set-up or a re-initialisation reaches the outputs afterwards.
class processor final : public plugin::Processor,
                        public plugin::FactoryProgramProvider,
                        public plugin::EditorProvider,
                        public plugin::ProcessingStateProcessor {
 public:
  // processor(transform): see newProcessor. A transform outside the four
  // codecs is a fault.
  explicit processor(codec transform);
  // The base processor's reset callback refers to this processor: it stays
  // where it was made.
  processor(const processor&) = delete;
  processor& operator=(const processor&) = delete;

  // GetBuses(): "Quad In" (4) to "Stereo Out" (2) for the encoders, "Stereo
  // In" (2) to "Quad Out" (4) for the decoders; main buses, active by
  // default.
  bus::Configuration* GetBuses() override;
  // GetLatencySamples(): 768, or 0 for the retained QS decoder.
  int32_t GetLatencySamples() override;
  // GetParameters(): the empty registry of the base processor (the bridge
  // adds its "Program" parameter).
  param::Registry* GetParameters() override;
  // GetTailSamples(): kTailSamples, or 0 for the retained QS decoder, which
  // keeps no history.
  int32_t GetTailSamples() override;

  // Initialize(sampleRate, maxBlockSize): "invalid Ambivox setup %g Hz, %d
  // frames" unless 0 < sampleRate <= largest finite float and maxBlockSize >
  // 0 (nothing changes then); otherwise records the rate and prepares the
  // phase network (errors of the window, the convolutions or the delay lines
  // are returned as they are, and nothing of the network is kept); on
  // success the network starts from silence.
  base::Status Initialize(double sampleRate, int32_t maxBlockSize) override;

  // ProcessAudio(ctx): one block or piece. Writes silence over every output
  // channel when the channel counts are not the edition's, a channel is
  // shorter than the block, the phase network is not initialised or the
  // block is longer than the largest set-up block.
  void ProcessAudio(process::Context& ctx) override;

  // SetActive(active): the base processor's, whose reset callback clears
  // the phase network's history on deactivation.
  base::Status SetActive(bool active) override;

  // SetProcessing(on): when processing switches from off to on, clears the
  // phase network's history; never fails. Real-time safe: a host may call
  // it on the audio thread.
  base::Status SetProcessing(bool on) override;

  // FactoryPrograms(): the list "Ambivox" (ID 0, parameter 0) with the one
  // program "default".
  plugin::FactoryProgramList FactoryPrograms() override;
  // ApplyFactoryProgram(index): nothing; the program holds no settings.
  void ApplyFactoryProgram(int32_t index) override;

  // CreateEditor(context): a fixed panel "Ambivox Editor" showing the
  // edition's caption (374 x 79, and the twice-size panel for larger
  // scales). The first editor of the module decodes the caption atlases.
  std::unique_ptr<plugin::EditorView> CreateEditor(plugin::EditorContext context) override;

 private:
  // processPhaseNetwork(ctx, n): the editions with a phase network.
  void processPhaseNetwork(process::Context& ctx, int64_t n);
  // processRetained(ctx, n): the retained QS decoder.
  void processRetained(process::Context& ctx, int64_t n);
  // resetAudio(): the delay lines and convolutions (when they exist) back
  // to their state when made: silent history, block position 0. Allocates
  // nothing, locks nothing.
  void resetAudio() noexcept;

  framework::plugin::BaseProcessor baseProcessor;
  codec transform;
  int inputs;   // 4 for the encoders, 2 for the decoders
  int outputs;  // 2 for the encoders, 4 for the decoders
  // One 768-sample line per input channel (the first `inputs`), and the two
  // phase-shift convolutions: absent until the first Initialize of an
  // edition with a phase network.
  std::array<std::optional<ravel::dsp::delay::Line>, 4> history;
  std::array<std::optional<ravel::dsp::conv::PartitionedConvolutionT>, 2> phase;
  // The samples fed to each convolution and its output, sized for the
  // largest set-up block; they never shrink.
  std::array<std::vector<float>, 2> phaseInput;
  std::array<std::vector<float>, 2> phaseOutput;
  // The host's processing switch as last set; a repeated switch-on while
  // processing is not a restart.
  std::atomic<bool> processingOn{false};
};

// newProcessor(transform): a processor of the transform with its buses and a
// new base processor; nothing else is allocated.
std::unique_ptr<processor> newProcessor(codec transform);

}  // namespace velmor::plugins::ambivox

#endif  // VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_AMBIVOX_H_
