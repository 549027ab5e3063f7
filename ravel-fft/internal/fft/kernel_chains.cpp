#include "ravel-fft/internal/fft/kernel_chains.h"

#include <array>
#include <utility>

#include "ravel-fft/internal/fft/simd_adapters.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/planner/planner.h"

namespace ravel::fft::fft {
namespace {

// kernelChain<T>: the members tried in order for one length; unused slots
// are empty.
template <Complex T>
struct kernelChain {
  std::int64_t n;
  std::array<CodeletFunc<T>, 3> members;
};

constexpr kernelChain<Complex64> kAVX2ForwardChains64[] = {
    {8, {forwardAVX2Size8Radix4Complex64Asm, forwardAVX2Size8Radix2Complex64Asm}},
    {16, {forwardAVX2Size16Radix4Complex64Asm, forwardAVX2Size16Radix2Complex64Asm}},
    {32,
     {forwardAVX2Size32Complex64Asm, forwardAVX2Size32Radix4Then2Complex64Asm,
      forwardAVX2Size32Radix2Complex64Asm}},
    {64, {forwardAVX2Size64Radix4Complex64Asm, forwardAVX2Size64Radix2Complex64Asm}},
    {128, {forwardAVX2Size128Complex64Asm, forwardAVX2Size128Radix2Complex64Asm}},
    {256, {forwardAVX2Size256Radix4Complex64Asm, forwardAVX2Size256Radix2Complex64Asm}},
    {512, {forwardAVX2Size512Radix4Then2Complex64Asm, forwardAVX2Size512Radix2Complex64Asm}},
    {2048, {forwardAVX2Size2048Radix4Then2Complex64Asm}},
    {8192, {forwardAVX2Size8192Radix4Then2Complex64Asm}},
};

constexpr kernelChain<Complex64> kAVX2InverseChains64[] = {
    {8, {inverseAVX2Size8Radix4Complex64Asm, inverseAVX2Size8Radix2Complex64Asm}},
    {16, {inverseAVX2Size16Radix4Complex64Asm, inverseAVX2Size16Radix2Complex64Asm}},
    {32,
     {inverseAVX2Size32Complex64Asm, inverseAVX2Size32Radix4Then2Complex64Asm,
      inverseAVX2Size32Radix2Complex64Asm}},
    {64, {inverseAVX2Size64Radix4Complex64Asm, inverseAVX2Size64Radix2Complex64Asm}},
    {128, {inverseAVX2Size128Complex64Asm, inverseAVX2Size128Radix2Complex64Asm}},
    {256, {inverseAVX2Size256Radix4Complex64Asm, inverseAVX2Size256Radix2Complex64Asm}},
    {512, {inverseAVX2Size512Radix4Then2Complex64Asm, inverseAVX2Size512Radix2Complex64Asm}},
    {2048, {inverseAVX2Size2048Radix4Then2Complex64Asm}},
    {8192, {inverseAVX2Size8192Radix4Then2Complex64Asm}},
};

constexpr kernelChain<Complex128> kAVX2ForwardChains128[] = {
    {4, {forwardAVX2Size4Radix4Complex128Asm}},
    {8,
     {forwardAVX2Size8Radix4Complex128Asm, forwardAVX2Size8Radix8Complex128Asm,
      forwardAVX2Size8Radix2Complex128Asm}},
    {16, {forwardAVX2Size16Radix4Complex128Asm, forwardAVX2Size16Radix2Complex128Asm}},
    {32, {forwardAVX2Size32Radix4Then2Complex128Asm, forwardAVX2Size32Complex128Asm}},
    {64, {forwardAVX2Size64Radix4Complex128Asm, forwardAVX2Size64Radix2Complex128Asm}},
    {512, {forwardAVX2Size512Radix4Then2Complex128Asm, forwardAVX2Size512Radix2Complex128Asm}},
};

constexpr kernelChain<Complex128> kAVX2InverseChains128[] = {
    {4, {inverseAVX2Size4Radix4Complex128Asm}},
    {8,
     {inverseAVX2Size8Radix4Complex128Asm, inverseAVX2Size8Radix8Complex128Asm,
      inverseAVX2Size8Radix2Complex128Asm}},
    {16, {inverseAVX2Size16Radix4Complex128Asm, inverseAVX2Size16Radix2Complex128Asm}},
    {32, {inverseAVX2Size32Radix4Then2Complex128Asm, inverseAVX2Size32Complex128Asm}},
    {64, {inverseAVX2Size64Radix4Complex128Asm, inverseAVX2Size64Radix2Complex128Asm}},
    {512, {inverseAVX2Size512Radix4Then2Complex128Asm, inverseAVX2Size512Radix2Complex128Asm}},
};

// The SSE3 chains call the kernels directly (through the kernel table); the
// 4-point member is the SSE2 kernel.
template <simdKernel64 K>
constexpr CodeletFunc<Complex64> sse = &simdOneCall64<K>;

using k64 = simdKernel64;

constexpr kernelChain<Complex64> kSSE3ForwardChains64[] = {
    {4, {sse<k64::ForwardSSE2Size4Radix4Complex64Asm>}},
    {8,
     {sse<k64::ForwardSSE3Size8Radix8Complex64Asm>, sse<k64::ForwardSSE3Size8Radix4Complex64Asm>}},
    {16, {sse<k64::ForwardSSE3Size16Radix16Complex64Asm>}},
    {32,
     {sse<k64::ForwardSSE3Size32Radix32Complex64Asm>,
      sse<k64::ForwardSSE3Size32Radix4Then2Complex64Asm>,
      sse<k64::ForwardSSE3Size32Radix2Complex64Asm>}},
    {64,
     {sse<k64::ForwardSSE3Size64Radix4Complex64Asm>,
      sse<k64::ForwardSSE3Size64Radix2Complex64Asm>}},
    {128,
     {sse<k64::ForwardSSE3Size128Radix4Then2Complex64Asm>,
      sse<k64::ForwardSSE3Size128Radix2Complex64Asm>}},
    {256, {sse<k64::ForwardSSE3Size256Radix4Complex64Asm>}},
    {512,
     {sse<k64::ForwardSSE3Size512Radix4Then2Complex64Asm>,
      sse<k64::ForwardSSE3Size512Radix2Complex64Asm>}},
    {1024, {sse<k64::ForwardSSE3Size1024Radix4Complex64Asm>}},
    {2048, {sse<k64::ForwardSSE3Size2048Radix4Then2Complex64Asm>}},
    {4096, {sse<k64::ForwardSSE3Size4096Radix4Complex64Asm>}},
    {8192, {sse<k64::ForwardSSE3Size8192Radix4Then2Complex64Asm>}},
    {16384, {sse<k64::ForwardSSE3Size16384Radix4Complex64Asm>}},
};

constexpr kernelChain<Complex64> kSSE3InverseChains64[] = {
    {4, {sse<k64::InverseSSE2Size4Radix4Complex64Asm>}},
    {8,
     {sse<k64::InverseSSE3Size8Radix8Complex64Asm>, sse<k64::InverseSSE3Size8Radix4Complex64Asm>}},
    {16, {sse<k64::InverseSSE3Size16Radix16Complex64Asm>}},
    {32,
     {sse<k64::InverseSSE3Size32Radix32Complex64Asm>,
      sse<k64::InverseSSE3Size32Radix4Then2Complex64Asm>,
      sse<k64::InverseSSE3Size32Radix2Complex64Asm>}},
    {64,
     {sse<k64::InverseSSE3Size64Radix4Complex64Asm>,
      sse<k64::InverseSSE3Size64Radix2Complex64Asm>}},
    {128,
     {sse<k64::InverseSSE3Size128Radix4Then2Complex64Asm>,
      sse<k64::InverseSSE3Size128Radix2Complex64Asm>}},
    {256, {sse<k64::InverseSSE3Size256Radix4Complex64Asm>}},
    {512,
     {sse<k64::InverseSSE3Size512Radix4Then2Complex64Asm>,
      sse<k64::InverseSSE3Size512Radix2Complex64Asm>}},
    {1024, {sse<k64::InverseSSE3Size1024Radix4Complex64Asm>}},
    {2048, {sse<k64::InverseSSE3Size2048Radix4Then2Complex64Asm>}},
    {4096, {sse<k64::InverseSSE3Size4096Radix4Complex64Asm>}},
    {8192, {sse<k64::InverseSSE3Size8192Radix4Then2Complex64Asm>}},
    {16384, {sse<k64::InverseSSE3Size16384Radix4Complex64Asm>}},
};

// findChain(chains, n): the chain for n, or null.
template <Complex T, std::size_t N>
const kernelChain<T>* findChain(const kernelChain<T> (&chains)[N], std::int64_t n) {
  for (const kernelChain<T>& c : chains) {
    if (c.n == n) return &c;
  }
  return nullptr;
}

// runChain(chain, ...): true at the first member that accepts.
template <Complex T>
bool runChain(const kernelChain<T>* chain, std::span<T> dst, std::span<const T> src,
              std::span<const T> twiddle, std::span<T> scratch) {
  if (chain == nullptr) return false;
  for (CodeletFunc<T> member : chain->members) {
    if (member != nullptr && member(dst, src, twiddle, scratch)) return true;
  }
  return false;
}

std::int64_t lengthOf(std::size_t n) { return static_cast<std::int64_t>(n); }

// avx2Tier<T, kInverse>: the chains and the two generic adapters of the AVX2
// tier for one precision and direction.
template <Complex T, bool kInverse>
struct avx2Tier;

template <bool kInverse>
struct avx2Tier<Complex64, kInverse> {
  static const kernelChain<Complex64>* chain(std::int64_t n) {
    return kInverse ? findChain(kAVX2InverseChains64, n) : findChain(kAVX2ForwardChains64, n);
  }
  static constexpr CodeletFunc<Complex64> kStockham =
      kInverse ? &inverseAVX2StockhamComplex64 : &forwardAVX2StockhamComplex64;
  static constexpr CodeletFunc<Complex64> kGeneric =
      kInverse ? &inverseAVX2Complex64Asm : &forwardAVX2Complex64Asm;
};

template <bool kInverse>
struct avx2Tier<Complex128, kInverse> {
  static const kernelChain<Complex128>* chain(std::int64_t n) {
    return kInverse ? findChain(kAVX2InverseChains128, n) : findChain(kAVX2ForwardChains128, n);
  }
  static constexpr CodeletFunc<Complex128> kStockham =
      kInverse ? &inverseAVX2StockhamComplex128 : &forwardAVX2StockhamComplex128;
  static constexpr CodeletFunc<Complex128> kGeneric =
      kInverse ? &inverseAVX2Complex128Asm : &forwardAVX2Complex128Asm;
};

template <Complex T, bool kInverse>
bool avx2Routine(KernelStrategy strategy, std::span<T> dst, std::span<const T> src,
                 std::span<const T> twiddle, std::span<T> scratch) {
  using tier = avx2Tier<T, kInverse>;
  const std::int64_t n = lengthOf(src.size());
  if (!math::IsPowerOf2(n)) return false;
  const KernelStrategy r = planner::ResolveKernelStrategyWithDefault(n, strategy);
  if (r == KernelStrategy::kStockham) return tier::kStockham(dst, src, twiddle, scratch);
  if (r != KernelStrategy::kDIT) return false;
  if (runChain(tier::chain(n), dst, src, twiddle, scratch)) return true;
  return tier::kGeneric(dst, src, twiddle, scratch);
}

template <bool kInverse>
bool sse3Routine(KernelStrategy strategy, std::span<Complex64> dst, std::span<const Complex64> src,
                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  const std::int64_t n = lengthOf(src.size());
  if (!math::IsPowerOf2(n)) return false;
  if (planner::ResolveKernelStrategyWithDefault(n, strategy) == KernelStrategy::kDIT) {
    const bool done = kInverse ? sse3TrySizeSpecificInverseComplex64(n, dst, src, twiddle, scratch)
                               : sse3TrySizeSpecificForwardComplex64(n, dst, src, twiddle, scratch);
    if (done) return true;
  }
  return kInverse ? inverseSSE3Complex64Asm(dst, src, twiddle, scratch)
                  : forwardSSE3Complex64Asm(dst, src, twiddle, scratch);
}

// strategyRoutine<T>: a tier routine with the requested strategy as first
// argument; bindStrategy makes the routine that captures it.
template <Complex T>
using strategyRoutine = bool (*)(KernelStrategy, std::span<T>, std::span<const T>,
                                 std::span<const T>, std::span<T>);

template <Complex T>
Kernel<T> bindStrategy(strategyRoutine<T> routine, KernelStrategy strategy) {
  return [routine, strategy](std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                             std::span<T> scratch) {
    return routine(strategy, dst, src, twiddle, scratch);
  };
}

}  // namespace

bool avx2SizeSpecificDITComplex64Covers(std::int64_t n) {
  return findChain(kAVX2ForwardChains64, n) != nullptr;
}

bool avx2SizeSpecificDITComplex128Covers(std::int64_t n) {
  return findChain(kAVX2ForwardChains128, n) != nullptr;
}

bool avx2SizeSpecificOrGenericDITComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                           std::span<const Complex64> src,
                                           std::span<const Complex64> twiddle,
                                           std::span<Complex64> scratch) {
  return avx2Routine<Complex64, false>(strategy, dst, src, twiddle, scratch);
}

bool avx2SizeSpecificOrGenericDITInverseComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                                  std::span<const Complex64> src,
                                                  std::span<const Complex64> twiddle,
                                                  std::span<Complex64> scratch) {
  return avx2Routine<Complex64, true>(strategy, dst, src, twiddle, scratch);
}

bool avx2SizeSpecificOrGenericDITComplex128(KernelStrategy strategy, std::span<Complex128> dst,
                                            std::span<const Complex128> src,
                                            std::span<const Complex128> twiddle,
                                            std::span<Complex128> scratch) {
  return avx2Routine<Complex128, false>(strategy, dst, src, twiddle, scratch);
}

bool avx2SizeSpecificOrGenericDITInverseComplex128(KernelStrategy strategy,
                                                   std::span<Complex128> dst,
                                                   std::span<const Complex128> src,
                                                   std::span<const Complex128> twiddle,
                                                   std::span<Complex128> scratch) {
  return avx2Routine<Complex128, true>(strategy, dst, src, twiddle, scratch);
}

bool sse3SizeSpecificOrGenericDITComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                           std::span<const Complex64> src,
                                           std::span<const Complex64> twiddle,
                                           std::span<Complex64> scratch) {
  return sse3Routine<false>(strategy, dst, src, twiddle, scratch);
}

bool sse3SizeSpecificOrGenericDITInverseComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                                  std::span<const Complex64> src,
                                                  std::span<const Complex64> twiddle,
                                                  std::span<Complex64> scratch) {
  return sse3Routine<true>(strategy, dst, src, twiddle, scratch);
}

bool sse3TrySizeSpecificForwardComplex64(std::int64_t n, std::span<Complex64> dst,
                                         std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) {
  return runChain(findChain(kSSE3ForwardChains64, n), dst, src, twiddle, scratch);
}

bool sse3TrySizeSpecificInverseComplex64(std::int64_t n, std::span<Complex64> dst,
                                         std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) {
  return runChain(findChain(kSSE3InverseChains64, n), dst, src, twiddle, scratch);
}

template <Complex T>
Kernel<T> avx512FirstKernel(KernelStrategy strategy, bool (*covers)(std::int64_t),
                            Kernel<T> avx2Routine, CodeletFunc<T> avx512Adapter) {
  return [strategy, covers, avx2 = std::move(avx2Routine), avx512Adapter](
             std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
    const std::int64_t n = lengthOf(src.size());
    if (!math::IsPowerOf2(n)) return false;
    const KernelStrategy r = planner::ResolveKernelStrategyWithDefault(n, strategy);
    bool avx2Only = false;
    if (r == KernelStrategy::kDIT) {
      avx2Only = covers != nullptr && covers(n);
    } else if (r == KernelStrategy::kStockham) {
      avx2Only = strategy == KernelStrategy::kStockham;
    } else {
      return false;
    }
    if (!avx2Only && avx512Adapter != nullptr && avx512Adapter(dst, src, twiddle, scratch)) {
      return true;
    }
    return avx2 && avx2(dst, src, twiddle, scratch);
  };
}

template Kernel<Complex64> avx512FirstKernel<Complex64>(KernelStrategy, bool (*)(std::int64_t),
                                                        Kernel<Complex64>, CodeletFunc<Complex64>);
template Kernel<Complex128> avx512FirstKernel<Complex128>(KernelStrategy, bool (*)(std::int64_t),
                                                          Kernel<Complex128>,
                                                          CodeletFunc<Complex128>);

Kernels<Complex64> avx2SizeSpecificOrGenericComplex64(KernelStrategy strategy) {
  return {bindStrategy<Complex64>(avx2SizeSpecificOrGenericDITComplex64, strategy),
          bindStrategy<Complex64>(avx2SizeSpecificOrGenericDITInverseComplex64, strategy)};
}

Kernels<Complex128> avx2SizeSpecificOrGenericComplex128(KernelStrategy strategy) {
  return {bindStrategy<Complex128>(avx2SizeSpecificOrGenericDITComplex128, strategy),
          bindStrategy<Complex128>(avx2SizeSpecificOrGenericDITInverseComplex128, strategy)};
}

Kernels<Complex64> sse3SizeSpecificOrGenericComplex64(KernelStrategy strategy) {
  return {bindStrategy<Complex64>(sse3SizeSpecificOrGenericDITComplex64, strategy),
          bindStrategy<Complex64>(sse3SizeSpecificOrGenericDITInverseComplex64, strategy)};
}

Kernels<Complex64> avx512SizeSpecificOrGenericComplex64(KernelStrategy strategy) {
  Kernels<Complex64> avx2 = avx2SizeSpecificOrGenericComplex64(strategy);
  return {avx512FirstKernel<Complex64>(strategy, avx2SizeSpecificDITComplex64Covers,
                                       std::move(avx2.Forward), forwardAVX512Complex64),
          avx512FirstKernel<Complex64>(strategy, avx2SizeSpecificDITComplex64Covers,
                                       std::move(avx2.Inverse), inverseAVX512Complex64)};
}

Kernels<Complex128> avx512SizeSpecificOrGenericComplex128(KernelStrategy strategy) {
  Kernels<Complex128> avx2 = avx2SizeSpecificOrGenericComplex128(strategy);
  return {avx512FirstKernel<Complex128>(strategy, avx2SizeSpecificDITComplex128Covers,
                                        std::move(avx2.Forward), forwardAVX512Complex128),
          avx512FirstKernel<Complex128>(strategy, avx2SizeSpecificDITComplex128Covers,
                                        std::move(avx2.Inverse), inverseAVX512Complex128)};
}

}  // namespace ravel::fft::fft
