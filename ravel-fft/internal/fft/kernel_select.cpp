/*
 * Builds the forward and inverse kernels for a strategy and a set of CPU features. bindOne creates
 * a BoundKernel, lets bindTier append the kernels of one SIMD tier and then has autoKernel append
 * the portable routine, which is reached when the SIMD kernels decline. BindKernelsWithStrategy
 * does this once for a known length and shares one mixed-radix program between both directions.
 * The functions that return Kernels instead wrap the binding in perCall, which repeats it on each
 * call for the length of src.
 */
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

// autoRoutines<T>: the routines the auto kernel chooses from, for one
// precision (DIT and Stockham are the codelet package's function
// variables, read when binding).
template <Complex T>
struct autoRoutines;

// Both specializations must offer the same function names, because autoKernel reaches them through
// one alias.
template <>
struct autoRoutines<Complex64> {
  // There is no & here, unlike in sixStep below: dit and stockham return the current value of a
  // variable, so reassigning it does not reach kernels bound earlier. The others return the
  // address of a fixed function.
  static CodeletFunc<Complex64> dit(bool inv) {
    return inv ? kernels::InverseDITComplex64 : kernels::ForwardDITComplex64;
  }
  static CodeletFunc<Complex64> stockham(bool inv) {
    return inv ? kernels::InverseStockhamComplex64 : kernels::ForwardStockhamComplex64;
  }
  static CodeletFunc<Complex64> sixStep(bool inv) {
    return inv ? &kernels::InverseSixStepComplex64 : &kernels::ForwardSixStepComplex64;
  }
  static CodeletFunc<Complex64> splitRadix(bool inv) {
    return inv ? &kernels::InverseSplitRadixComplex64 : &kernels::ForwardSplitRadixComplex64;
  }
  static CodeletFunc<Complex64> fourStep(bool inv) {
    return inv ? &kernels::InverseFourStepComplex64 : &kernels::ForwardFourStepComplex64;
  }
  // Serves lengths that are not a power of two when no precompiled program for the length is at
  // hand.
  static CodeletFunc<Complex64> mixedRadix(bool inv) {
    return inv ? &inverseMixedRadixComplex64 : &forwardMixedRadixComplex64;
  }
};

template <>
struct autoRoutines<Complex128> {
  static CodeletFunc<Complex128> dit(bool inv) {
    return inv ? kernels::InverseDITComplex128 : kernels::ForwardDITComplex128;
  }
  static CodeletFunc<Complex128> stockham(bool inv) {
    return inv ? kernels::InverseStockhamComplex128 : kernels::ForwardStockhamComplex128;
  }
  static CodeletFunc<Complex128> sixStep(bool inv) {
    return inv ? &kernels::InverseSixStepComplex128 : &kernels::ForwardSixStepComplex128;
  }
  static CodeletFunc<Complex128> splitRadix(bool inv) {
    return inv ? &kernels::InverseSplitRadixComplex128 : &kernels::ForwardSplitRadixComplex128;
  }
  static CodeletFunc<Complex128> fourStep(bool inv) {
    return inv ? &kernels::InverseFourStepComplex128 : &kernels::ForwardFourStepComplex128;
  }
  static CodeletFunc<Complex128> mixedRadix(bool inv) {
    return inv ? &inverseMixedRadixComplex128 : &forwardMixedRadixComplex128;
  }
};

// AVX2 and FMA are required as well because the AVX-512 routine also binds the AVX2 kernels, with
// no further feature check. ForceGeneric closes this gate and the three below, which leaves only
// the portable routine.
bool avx512Gate(const cpu::Features& f) {
  return f.HasAVX512 && f.HasAVX2 && f.HasFMA && !f.ForceGeneric;
}

bool avx2Gate(const cpu::Features& f) { return f.HasAVX2 && f.HasFMA && !f.ForceGeneric; }

bool sse3Gate(const cpu::Features& f) { return f.HasSSE3 && !f.ForceGeneric; }

// Looks at the strategy because bindTier calls the SSE2 adapter directly, with no tier routine in
// between to resolve it.
bool sse2Gate(const cpu::Features& f, KernelStrategy strategy) {
  return f.HasSSE2 && !f.ForceGeneric && simdTierServesStrategy(strategy);
}

// bindTier<T>: the routine of the first tier whose gate holds, for one
// direction.
template <Complex T>
void bindTier(BoundKernel<T>& k, KernelStrategy strategy, const cpu::Features& f, bool inverse) {
  // The tiers exclude each other. If the chosen one binds nothing, as AVX-512 does for kSixStep at
  // 256, lower tiers are not tried and the portable routine takes over.
  if (avx512Gate(f)) {
    avx512SizeSpecificOrGeneric<T>(k, strategy, inverse);
  } else if (avx2Gate(f)) {
    avx2SizeSpecificOrGeneric<T>(k, strategy, inverse);
  } else if constexpr (std::same_as<T, Complex64>) {
    // The SSE tiers exist in single precision only. For Complex128 without AVX2 and FMA this
    // branch is compiled out and nothing is bound here.
    if (sse3Gate(f)) {
      sse3SizeSpecificOrGenericComplex64(k, strategy, inverse);
    } else if (sse2Gate(f, strategy)) {
      bindSSE2Complex64(k, inverse);
    }
  }
}

template <Complex T>
BoundKernel<T> bindOne(std::int64_t n, KernelStrategy strategy, const cpu::Features& f,
                       bool inverse,
                       const std::shared_ptr<const mixedRadixProgram<T>>& program = nullptr) {
  BoundKernel<T> k(n);
  bindTier<T>(k, strategy, f, inverse);
  // Has to come after bindTier: kernels are tried in the order they were added, so the portable
  // routine would otherwise run ahead of the SIMD ones.
  autoKernel<T>(k, strategy, inverse, program);
  return k;
}

// programStep<T, kInverse>: a bound mixed-radix program's transform.
template <Complex T, bool kInverse>
bool programStep(const void* program, std::span<T> dst, std::span<const T> src,
                 std::span<const T> twiddle, std::span<T> scratch) {
  // The cast is valid only if the pointer refers to a program of the same T, which autoKernel
  // ensures by adding both together. With the direction as a template parameter, a plain function
  // can serve as the step.
  return static_cast<const mixedRadixProgram<T>*>(program)->Run(dst, src, kInverse, twiddle,
                                                                 scratch);
}

// perCall<T>(bind): a routine for any length that binds for the length of
// each call with bind(n) and runs the result.
template <Complex T, class Bind>
Kernel<T> perCall(Bind bind) {
  return [bind = std::move(bind)](std::span<T> dst, std::span<const T> src,
                                  std::span<const T> twiddle, std::span<T> scratch) {
    // The length comes from src alone. The BoundKernel is a temporary that lives until the end of
    // this statement, so it outlasts the call it makes.
    return bind(static_cast<std::int64_t>(src.size()))(dst, src, twiddle, scratch);
  };
}

template <Complex T>
Kernels<T> selectPerCall(KernelStrategy strategy, cpu::Features features) {
  // The pair is filled by position, forward first. strategy and features are captured by value
  // because the returned routines outlive this function's parameters.
  return {perCall<T>([strategy, features](std::int64_t n) {
            return bindOne<T>(n, strategy, features, false);
          }),
          perCall<T>([strategy, features](std::int64_t n) {
            return bindOne<T>(n, strategy, features, true);
          })};
}

template <Complex T>
Kernels<T> autoPerCall(KernelStrategy strategy) {
  // The outer lambda fixes the direction and the inner one is the binder given to perCall. The
  // inner one copies what it needs, since it outlives the call that creates it.
  auto bind = [strategy](bool inverse) {
    return [strategy, inverse](std::int64_t n) {
      BoundKernel<T> k(n);
      // A null program selects the mixedRadix routine, so no program is built on each call.
      autoKernel<T>(k, strategy, inverse, nullptr);
      return k;
    };
  };
  return {perCall<T>(bind(false)), perCall<T>(bind(true))};
}

}  // namespace

template <Complex T>
void autoKernel(BoundKernel<T>& k, KernelStrategy strategy, bool inverse,
                const std::shared_ptr<const mixedRadixProgram<T>>& program) {
  using routines = autoRoutines<T>;
  const std::int64_t n = k.Len();
  if (!math::IsPowerOf2(n)) {
    // A length that is neither a power of two nor smooth gets nothing, so k can end up with no
    // kernel at all.
    if (!math::IsMixedRadixSmooth(n)) return;
    // A program is built for one length; if it belongs to another, the general mixed-radix routine
    // is used instead.
    if (program != nullptr && program->Len() == n) {
      // The step receives the program as an untyped pointer, so the two must be added together and
      // share the same T.
      k.Add(inverse ? programStep<T, true> : programStep<T, false>, program,
            program->ScratchLen());
    } else {
      k.Add(routines::mixedRadix(inverse));
    }
    return;
  }
  switch (planner::ResolveKernelStrategyWithDefault(n, strategy)) {
    case KernelStrategy::kDIT: k.Add(routines::dit(inverse)); break;
    case KernelStrategy::kSixStep: k.Add(routines::sixStep(inverse)); break;
    case KernelStrategy::kSplitRadix: k.Add(routines::splitRadix(inverse)); break;
    case KernelStrategy::kFourStep: k.Add(routines::fourStep(inverse)); break;
    // Takes Stockham and also any resolved strategy without a case above, so a power-of-two length
    // always receives a portable routine.
    default: k.Add(routines::stockham(inverse)); break;
  }
}

template <Complex T>
BoundKernels<T> BindKernelsWithStrategy(std::int64_t n, KernelStrategy strategy,
                                        const cpu::Features& features) {
  std::shared_ptr<const mixedRadixProgram<T>> program;
  // Same condition under which autoKernel looks at the program; for other lengths it stays null
  // and is ignored.
  if (!math::IsPowerOf2(n) && math::IsMixedRadixSmooth(n)) {
    program = newMixedRadixProgram<T>(n);
  }
  // Both directions hold the same program, which works because Run takes the direction as an
  // argument.
  return {bindOne<T>(n, strategy, features, false, program),
          bindOne<T>(n, strategy, features, true, program)};
}

template void autoKernel<Complex64>(BoundKernel<Complex64>&, KernelStrategy, bool,
                                    const std::shared_ptr<const mixedRadixProgram<Complex64>>&);
template void autoKernel<Complex128>(BoundKernel<Complex128>&, KernelStrategy, bool,
                                     const std::shared_ptr<const mixedRadixProgram<Complex128>>&);
template BoundKernels<Complex64> BindKernelsWithStrategy<Complex64>(std::int64_t, KernelStrategy,
                                                                    const cpu::Features&);
template BoundKernels<Complex128> BindKernelsWithStrategy<Complex128>(std::int64_t, KernelStrategy,
                                                                      const cpu::Features&);

// Goes through autoKernel alone, so no SIMD tier is bound whatever the CPU offers.
Kernels<Complex64> autoKernelComplex64(KernelStrategy strategy) {
  return autoPerCall<Complex64>(strategy);
}

Kernels<Complex128> autoKernelComplex128(KernelStrategy strategy) {
  return autoPerCall<Complex128>(strategy);
}

Kernels<Complex64> selectKernelsComplex64WithStrategy(KernelStrategy strategy,
                                                      cpu::Features features) {
  return selectPerCall<Complex64>(strategy, std::move(features));
}

Kernels<Complex128> selectKernelsComplex128WithStrategy(KernelStrategy strategy,
                                                        cpu::Features features) {
  return selectPerCall<Complex128>(strategy, std::move(features));
}

}  // namespace ravel::fft::fft
