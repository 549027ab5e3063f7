// The gate and the portable tail of the SIMD combine stage. This file is
// compiled for the baseline processor (it runs everywhere to decide); the
// kernels themselves live in ravel-fft/internal/asm/amd64
// (mixed_radix_stages.h), which registers them with the codelet rows.
#include "ravel-fft/internal/fft/mixed_radix_avx2_path.h"

#include <atomic>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/mixed_radix_butterfly.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::fft {
namespace {

using mixed_radix_detail::runColumns;
using mixed_radix_detail::withRadix;

// Holds one slot per precision, as each instantiation has its own static. Constant initialisation
// means the slot already reads nullptr before any dynamic initialiser runs, so a registration
// during start-up can't be overwritten by a later construction.
template <Complex T>
std::atomic<const MixedRadixStageKernels<T>*>& kernelSlot() {
  static constinit std::atomic<const MixedRadixStageKernels<T>*> slot{nullptr};
  return slot;
}

// installedKernels<T>(): the slot's table once the start-up registration
// (part of the codelet registries' creation) has run, whatever part of the
// library was used first; so no stage runs before the kernels are in place.
template <Complex T>
const MixedRadixStageKernels<T>* installedKernels() {
  (void)registry::Registry64();
  // The acquire load pairs with the release store of the registering functions: a thread that sees
  // the pointer also sees the table entries written before it was published.
  return kernelSlot<T>().load(std::memory_order_acquire);
}

// A nullptr result means the stage has no kernel, whether the table is absent, the radix has no
// entry or the entry itself is null. Callers must test it before calling.
template <Complex T>
MixedRadixStageKernel<T> kernelFor(std::int64_t radix) {
  const MixedRadixStageKernels<T>* kernels = installedKernels<T>();
  if (kernels == nullptr) return nullptr;
  switch (radix) {
    case 3:
      return kernels->Stage3;
    case 5:
      return kernels->Stage5;
    case 7:
      return kernels->Stage7;
    case 11:
      return kernels->Stage11;
    default:
      return nullptr;
  }
}

}  // namespace

// Only the pointer is kept, so the table must outlive every later stage; a second call replaces
// the first. The store goes straight to the slot, because going through installedKernels would
// enter Registry64 again while the registries are still being created.
void RegisterMixedRadixStageKernels64(const MixedRadixStageKernels<Complex64>* kernels) {
  kernelSlot<Complex64>().store(kernels, std::memory_order_release);
}

void RegisterMixedRadixStageKernels128(const MixedRadixStageKernels<Complex128>* kernels) {
  kernelSlot<Complex128>().store(kernels, std::memory_order_release);
}

template <Complex T>
const MixedRadixStageKernels<T>* registeredMixedRadixStageKernels() {
  return installedKernels<T>();
}

// Every refusal comes before the first write, so on false dst is untouched and the caller can run
// another stage. The caller must pass n equal to radix * span: the buffers are checked against n,
// but the tail indexes by radix and span.
template <Complex T>
bool mixedRadixStageAsm(std::span<T> dst, std::span<const T> input, std::span<const T> table,
                        std::int64_t n, std::int64_t span, std::int64_t radix, bool inverse) {
  if (span < 4 || n < 0) return false;
  const auto un = static_cast<std::uint64_t>(n);
  if (dst.size() < un || input.size() < un || table.size() < un) return false;
  // This test must precede the kernel call, since AVX2 or FMA instructions fault on a processor
  // that lacks them.
  const cpu::Features features = cpu::DetectFeatures();
  if (!features.HasAVX2 || !features.HasFMA) return false;
  if (radix != 3 && radix != 5 && radix != 7 && radix != 11) return false;
  const MixedRadixStageKernel<T> kernel = kernelFor<T>(radix);
  if (kernel == nullptr) return false;
  // m is span rounded down to whole vectors. With 4 lanes, for example, span 10 gives m = 8 and
  // leaves columns 8 and 9 to the tail; a span that divides evenly leaves none.
  const std::int64_t m = span - span % mixedRadixStageLanes<T>;
  // The kernel receives the full span, not m, because span is also the distance between a column's
  // inputs.
  kernel(dst.first(un), input.first(un), table.first(un), span, inverse);
  mixedRadixStageTail<T>(dst, input, table, span, radix, inverse, m);
  return true;
}

// Computes columns from to span - 1 in portable code, so from = 0 runs the whole stage. The
// twiddles are used as stored in both directions, so the table must already belong to the
// direction given by inverse.
template <Complex T>
void mixedRadixStageTail(std::span<T> dst, std::span<const T> input, std::span<const T> table,
                         std::int64_t span, std::int64_t radix, bool inverse, std::int64_t from) {
  if (radix != 3 && radix != 5 && radix != 7 && radix != 11) return;
  const T* in = input.data();
  const T* tw = table.data();
  // The run-time radix and direction become template arguments here, so the column loop needs no
  // branch on either.
  withRadix(radix, inverse, [&]<int R, bool kInverse>() {
    runColumns<T, R, kInverse>(dst, span, from, [&](std::int64_t k, std::int64_t j) -> T {
      // Input 0 of a column has twiddle 1, so the multiplication is skipped and the first span
      // table entries are never read here. For span 5, column k = 2 and j = 2 give i = 12, which
      // indexes both input and table.
      if (j == 0) return in[k];
      const std::int64_t i = k + j * span;
      return fftypes::Mul(in[i], tw[i]);
    });
  });
}

// The template bodies are visible only in this source file, so other translation units link
// against these two precisions.
template const MixedRadixStageKernels<Complex64>* registeredMixedRadixStageKernels<Complex64>();
template const MixedRadixStageKernels<Complex128>* registeredMixedRadixStageKernels<Complex128>();
template bool mixedRadixStageAsm<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                            std::span<const Complex64>, std::int64_t,
                                            std::int64_t, std::int64_t, bool);
template bool mixedRadixStageAsm<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                             std::span<const Complex128>, std::int64_t,
                                             std::int64_t, std::int64_t, bool);
template void mixedRadixStageTail<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                             std::span<const Complex64>, std::int64_t,
                                             std::int64_t, bool, std::int64_t);
template void mixedRadixStageTail<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                              std::span<const Complex128>, std::int64_t,
                                              std::int64_t, bool, std::int64_t);

// The result must be checked as for the template: false means nothing was computed.
bool mixedRadixStageAsm64(std::span<Complex64> dst, std::span<const Complex64> input,
                          std::span<const Complex64> table, std::int64_t n, std::int64_t span,
                          std::int64_t radix, bool inverse) {
  return mixedRadixStageAsm<Complex64>(dst, input, table, n, span, radix, inverse);
}

bool mixedRadixStageAsm128(std::span<Complex128> dst, std::span<const Complex128> input,
                           std::span<const Complex128> table, std::int64_t n, std::int64_t span,
                           std::int64_t radix, bool inverse) {
  return mixedRadixStageAsm<Complex128>(dst, input, table, n, span, radix, inverse);
}

void mixedRadixStageTail64(std::span<Complex64> dst, std::span<const Complex64> input,
                           std::span<const Complex64> table, std::int64_t span,
                           std::int64_t radix, bool inverse, std::int64_t from) {
  mixedRadixStageTail<Complex64>(dst, input, table, span, radix, inverse, from);
}

void mixedRadixStageTail128(std::span<Complex128> dst, std::span<const Complex128> input,
                            std::span<const Complex128> table, std::int64_t span,
                            std::int64_t radix, bool inverse, std::int64_t from) {
  mixedRadixStageTail<Complex128>(dst, input, table, span, radix, inverse, from);
}

}  // namespace ravel::fft::fft
