#include "ravel-fft/internal/fft/kernel_select.h"

#include <cstdint>
#include <span>
#include <utility>

#include "ravel-fft/internal/fft/kernel_chains.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/simd_adapters.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/four_step.h"
#include "ravel-fft/internal/kernels/six_step.h"
#include "ravel-fft/internal/kernels/split_radix.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/planner/planner.h"

namespace ravel::fft::fft {
namespace {

// autoRoutines<T, kInverse>: the routines the auto kernel chooses from, for
// one precision and direction. DIT and Stockham are the codelet package's
// function variables and are read at each call.
template <Complex T, bool kInverse>
struct autoRoutines;

template <bool kInverse>
struct autoRoutines<Complex64, kInverse> {
  static CodeletFunc<Complex64> dit() {
    return kInverse ? kernels::InverseDITComplex64 : kernels::ForwardDITComplex64;
  }
  static CodeletFunc<Complex64> stockham() {
    return kInverse ? kernels::InverseStockhamComplex64 : kernels::ForwardStockhamComplex64;
  }
  static constexpr CodeletFunc<Complex64> kSixStep =
      kInverse ? &kernels::InverseSixStepComplex64 : &kernels::ForwardSixStepComplex64;
  static constexpr CodeletFunc<Complex64> kSplitRadix =
      kInverse ? &kernels::InverseSplitRadixComplex64 : &kernels::ForwardSplitRadixComplex64;
  static constexpr CodeletFunc<Complex64> kFourStep =
      kInverse ? &kernels::InverseFourStepComplex64 : &kernels::ForwardFourStepComplex64;
  static constexpr CodeletFunc<Complex64> kMixedRadix =
      kInverse ? &inverseMixedRadixComplex64 : &forwardMixedRadixComplex64;
};

template <bool kInverse>
struct autoRoutines<Complex128, kInverse> {
  static CodeletFunc<Complex128> dit() {
    return kInverse ? kernels::InverseDITComplex128 : kernels::ForwardDITComplex128;
  }
  static CodeletFunc<Complex128> stockham() {
    return kInverse ? kernels::InverseStockhamComplex128 : kernels::ForwardStockhamComplex128;
  }
  static constexpr CodeletFunc<Complex128> kSixStep =
      kInverse ? &kernels::InverseSixStepComplex128 : &kernels::ForwardSixStepComplex128;
  static constexpr CodeletFunc<Complex128> kSplitRadix =
      kInverse ? &kernels::InverseSplitRadixComplex128 : &kernels::ForwardSplitRadixComplex128;
  static constexpr CodeletFunc<Complex128> kFourStep =
      kInverse ? &kernels::InverseFourStepComplex128 : &kernels::ForwardFourStepComplex128;
  static constexpr CodeletFunc<Complex128> kMixedRadix =
      kInverse ? &inverseMixedRadixComplex128 : &forwardMixedRadixComplex128;
};

// autoKernelCall: one call of the auto kernel.
template <Complex T, bool kInverse>
bool autoKernelCall(KernelStrategy strategy, std::span<T> dst, std::span<const T> src,
                    std::span<const T> twiddle, std::span<T> scratch) {
  using routines = autoRoutines<T, kInverse>;
  const auto n = static_cast<std::int64_t>(src.size());
  if (!math::IsPowerOf2(n)) {
    if (!math::IsMixedRadixSmooth(n)) return false;
    return routines::kMixedRadix(dst, src, twiddle, scratch);
  }
  CodeletFunc<T> routine = nullptr;
  switch (planner::ResolveKernelStrategyWithDefault(n, strategy)) {
    case KernelStrategy::kDIT:
      routine = routines::dit();
      break;
    case KernelStrategy::kSixStep:
      routine = routines::kSixStep;
      break;
    case KernelStrategy::kSplitRadix:
      routine = routines::kSplitRadix;
      break;
    case KernelStrategy::kFourStep:
      routine = routines::kFourStep;
      break;
    default:
      routine = routines::stockham();
      break;
  }
  return routine != nullptr && routine(dst, src, twiddle, scratch);
}

template <Complex T>
Kernels<T> autoKernel(KernelStrategy strategy) {
  return {
      [strategy](std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch) {
        return autoKernelCall<T, false>(strategy, dst, src, twiddle, scratch);
      },
      [strategy](std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch) {
        return autoKernelCall<T, true>(strategy, dst, src, twiddle, scratch);
      },
  };
}

// layered: the tier pair over the auto pair.
template <Complex T>
Kernels<T> layered(Kernels<T> tier, Kernels<T> portable) {
  return {fallbackKernel<T>(std::move(tier.Forward), std::move(portable.Forward)),
          fallbackKernel<T>(std::move(tier.Inverse), std::move(portable.Inverse))};
}

bool avx512Gate(const cpu::Features& f) {
  return f.HasAVX512 && f.HasAVX2 && f.HasFMA && !f.ForceGeneric;
}

bool avx2Gate(const cpu::Features& f) { return f.HasAVX2 && f.HasFMA && !f.ForceGeneric; }

bool sse3Gate(const cpu::Features& f) { return f.HasSSE3 && !f.ForceGeneric; }

bool sse2Gate(const cpu::Features& f, KernelStrategy strategy) {
  return f.HasSSE2 && !f.ForceGeneric && simdTierServesStrategy(strategy);
}

}  // namespace

template <Complex T>
Kernel<T> fallbackKernel(Kernel<T> primary, Kernel<T> fallback) {
  return [primary = std::move(primary), fallback = std::move(fallback)](
             std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
    if (primary && primary(dst, src, twiddle, scratch)) return true;
    return fallback && fallback(dst, src, twiddle, scratch);
  };
}

template Kernel<Complex64> fallbackKernel<Complex64>(Kernel<Complex64>, Kernel<Complex64>);
template Kernel<Complex128> fallbackKernel<Complex128>(Kernel<Complex128>, Kernel<Complex128>);

Kernels<Complex64> autoKernelComplex64(KernelStrategy strategy) {
  return autoKernel<Complex64>(strategy);
}

Kernels<Complex128> autoKernelComplex128(KernelStrategy strategy) {
  return autoKernel<Complex128>(strategy);
}

Kernels<Complex64> selectKernelsComplex64WithStrategy(KernelStrategy strategy,
                                                      cpu::Features features) {
  Kernels<Complex64> portable = autoKernelComplex64(strategy);
  if (avx512Gate(features)) {
    return layered(avx512SizeSpecificOrGenericComplex64(strategy), std::move(portable));
  }
  if (avx2Gate(features)) {
    return layered(avx2SizeSpecificOrGenericComplex64(strategy), std::move(portable));
  }
  if (sse3Gate(features)) {
    return layered(sse3SizeSpecificOrGenericComplex64(strategy), std::move(portable));
  }
  if (sse2Gate(features, strategy)) {
    return layered(Kernels<Complex64>{forwardSSE2Complex64, inverseSSE2Complex64},
                   std::move(portable));
  }
  return portable;
}

Kernels<Complex128> selectKernelsComplex128WithStrategy(KernelStrategy strategy,
                                                        cpu::Features features) {
  Kernels<Complex128> portable = autoKernelComplex128(strategy);
  if (avx512Gate(features)) {
    return layered(avx512SizeSpecificOrGenericComplex128(strategy), std::move(portable));
  }
  if (avx2Gate(features)) {
    return layered(avx2SizeSpecificOrGenericComplex128(strategy), std::move(portable));
  }
  if (sse2Gate(features, strategy)) {
    return layered(Kernels<Complex128>{forwardSSE2Complex128Asm, inverseSSE2Complex128Asm},
                   std::move(portable));
  }
  return portable;
}

}  // namespace ravel::fft::fft
