/*
 * Turns a length, a strategy and a direction into the ordered list of SIMD kernels appended to a
 * BoundKernel. Constant tables map a power-of-two length to at most three kernel ids; findChain
 * looks the length up and bindChain appends the ids, after which the tier routine appends its
 * generic adapter. avx2Tier supplies the tables and adapters of one precision, so the AVX2 and
 * AVX-512 routines are written once for both. The order of appending is the order of trying, so
 * specific kernels have to be bound before generic ones. The tables never change; the only state
 * written is the BoundKernel passed in.
 */
#include "ravel-fft/internal/fft/kernel_chains.h"

#include <array>
#include <cstddef>

#include "ravel-fft/internal/fft/simd_adapters.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/planner/planner.h"

namespace ravel::fft::fft {
namespace {

// kernelChain<Id>: the kernels tried in order for one length.
template <class Id>
struct kernelChain {
  std::int64_t n = 0;
  // Three is the length of the longest chain in the tables. Slots past count hold a
  // value-initialized Id that is not a member of the chain, so a loop must stop at count, not at
  // members.size().
  std::array<Id, 3> members{};
  std::size_t count = 0;
};

// The separate first parameter rules out an empty chain, and a fourth id fails to compile because
// the array has three slots.
template <class Id, class... Ids>
constexpr kernelChain<Id> chainOf(std::int64_t n, Id first, Ids... rest) {
  // Filled by position, so this must follow the field order of kernelChain. sizeof...(rest) leaves
  // out first, hence the 1: chainOf(8, a, b) gives a count of 1 + 1 = 2.
  return {n, {first, rest...}, 1 + sizeof...(rest)};
}

using k64 = simdKernel64;
using k128 = simdKernel128;

// The AVX2 chains; the SSE3 chains (whose 4-point member is the SSE2
// kernel) likewise.
constexpr kernelChain<simdKernel64> kAVX2ForwardChains64[] = {
    chainOf(8, k64::ForwardAVX2Size8Radix4Complex64Asm, k64::ForwardAVX2Size8Radix2Complex64Asm),
    chainOf(16, k64::ForwardAVX2Size16Radix4Complex64Asm, k64::ForwardAVX2Size16Radix2Complex64Asm),
    chainOf(32, k64::ForwardAVX2Size32Radix32Complex64Asm,
            k64::ForwardAVX2Size32Radix4Then2Complex64Asm,
            k64::ForwardAVX2Size32Radix2Complex64Asm),
    chainOf(64, k64::ForwardAVX2Size64Radix4Complex64Asm, k64::ForwardAVX2Size64Radix2Complex64Asm),
    chainOf(128, k64::ForwardAVX2Size128Radix4Then2Complex64Asm,
            k64::ForwardAVX2Size128Radix2Complex64Asm),
    chainOf(256, k64::ForwardAVX2Size256Radix4Complex64Asm,
            k64::ForwardAVX2Size256Radix2Complex64Asm),
    chainOf(512, k64::ForwardAVX2Size512Radix4Then2Complex64Asm,
            k64::ForwardAVX2Size512Radix2Complex64Asm),
    chainOf(2048, k64::ForwardAVX2Size2048Radix4Then2Complex64Asm),
    chainOf(8192, k64::ForwardAVX2Size8192Radix4Then2Complex64Asm),
};

// Must list the same lengths as the forward table. The coverage predicate reads the forward table
// for both directions, so a length found only there would make the AVX-512 routine skip its own
// adapter for an inverse transform that has no chain here.
constexpr kernelChain<simdKernel64> kAVX2InverseChains64[] = {
    chainOf(8, k64::InverseAVX2Size8Radix4Complex64Asm, k64::InverseAVX2Size8Radix2Complex64Asm),
    chainOf(16, k64::InverseAVX2Size16Radix4Complex64Asm, k64::InverseAVX2Size16Radix2Complex64Asm),
    chainOf(32, k64::InverseAVX2Size32Radix32Complex64Asm,
            k64::InverseAVX2Size32Radix4Then2Complex64Asm,
            k64::InverseAVX2Size32Radix2Complex64Asm),
    chainOf(64, k64::InverseAVX2Size64Radix4Complex64Asm, k64::InverseAVX2Size64Radix2Complex64Asm),
    chainOf(128, k64::InverseAVX2Size128Radix4Then2Complex64Asm,
            k64::InverseAVX2Size128Radix2Complex64Asm),
    chainOf(256, k64::InverseAVX2Size256Radix4Complex64Asm,
            k64::InverseAVX2Size256Radix2Complex64Asm),
    chainOf(512, k64::InverseAVX2Size512Radix4Then2Complex64Asm,
            k64::InverseAVX2Size512Radix2Complex64Asm),
    chainOf(2048, k64::InverseAVX2Size2048Radix4Then2Complex64Asm),
    chainOf(8192, k64::InverseAVX2Size8192Radix4Then2Complex64Asm),
};

// Covers 4, which single precision does not, but has no entry for 128, 256, 2048 or 8192. A DIT
// request for one of those gets no size-specific kernel, only the generic adapters.
constexpr kernelChain<simdKernel128> kAVX2ForwardChains128[] = {
    chainOf(4, k128::ForwardAVX2Size4Radix4Complex128Asm),
    chainOf(8, k128::ForwardAVX2Size8Radix4Complex128Asm, k128::ForwardAVX2Size8Radix8Complex128Asm,
            k128::ForwardAVX2Size8Radix2Complex128Asm),
    chainOf(16, k128::ForwardAVX2Size16Radix4Complex128Asm,
            k128::ForwardAVX2Size16Radix2Complex128Asm),
    chainOf(32, k128::ForwardAVX2Size32Radix4Then2Complex128Asm,
            k128::ForwardAVX2Size32Complex128Asm),
    chainOf(64, k128::ForwardAVX2Size64Radix4Complex128Asm,
            k128::ForwardAVX2Size64Radix2Complex128Asm),
    chainOf(512, k128::ForwardAVX2Size512Radix4Then2Complex128Asm,
            k128::ForwardAVX2Size512Radix2Complex128Asm),
};

// Tied to the forward table in the same way as in single precision: equal lengths, or the coverage
// predicate is wrong for this direction.
constexpr kernelChain<simdKernel128> kAVX2InverseChains128[] = {
    chainOf(4, k128::InverseAVX2Size4Radix4Complex128Asm),
    chainOf(8, k128::InverseAVX2Size8Radix4Complex128Asm, k128::InverseAVX2Size8Radix8Complex128Asm,
            k128::InverseAVX2Size8Radix2Complex128Asm),
    chainOf(16, k128::InverseAVX2Size16Radix4Complex128Asm,
            k128::InverseAVX2Size16Radix2Complex128Asm),
    chainOf(32, k128::InverseAVX2Size32Radix4Then2Complex128Asm,
            k128::InverseAVX2Size32Complex128Asm),
    chainOf(64, k128::InverseAVX2Size64Radix4Complex128Asm,
            k128::InverseAVX2Size64Radix2Complex128Asm),
    chainOf(512, k128::InverseAVX2Size512Radix4Then2Complex128Asm,
            k128::InverseAVX2Size512Radix2Complex128Asm),
};

// Has every power of two from 4 to 16384, including the 1024 and 4096 that the AVX2 tables skip.
// Entries above 1024 serve requests such as an explicit kDIT, since kAuto resolves to Stockham
// there.
constexpr kernelChain<simdKernel64> kSSE3ForwardChains64[] = {
    chainOf(4, k64::ForwardSSE2Size4Radix4Complex64Asm),
    chainOf(8, k64::ForwardSSE3Size8Radix8Complex64Asm, k64::ForwardSSE3Size8Radix4Complex64Asm),
    chainOf(16, k64::ForwardSSE3Size16Radix16Complex64Asm),
    chainOf(32, k64::ForwardSSE3Size32Radix32Complex64Asm,
            k64::ForwardSSE3Size32Radix4Then2Complex64Asm,
            k64::ForwardSSE3Size32Radix2Complex64Asm),
    chainOf(64, k64::ForwardSSE3Size64Radix4Complex64Asm, k64::ForwardSSE3Size64Radix2Complex64Asm),
    chainOf(128, k64::ForwardSSE3Size128Radix4Then2Complex64Asm,
            k64::ForwardSSE3Size128Radix2Complex64Asm),
    chainOf(256, k64::ForwardSSE3Size256Radix4Complex64Asm),
    chainOf(512, k64::ForwardSSE3Size512Radix4Then2Complex64Asm,
            k64::ForwardSSE3Size512Radix2Complex64Asm),
    chainOf(1024, k64::ForwardSSE3Size1024Radix4Complex64Asm),
    chainOf(2048, k64::ForwardSSE3Size2048Radix4Then2Complex64Asm),
    chainOf(4096, k64::ForwardSSE3Size4096Radix4Complex64Asm),
    chainOf(8192, k64::ForwardSSE3Size8192Radix4Then2Complex64Asm),
    chainOf(16384, k64::ForwardSSE3Size16384Radix4Complex64Asm),
};

// No coverage predicate depends on the SSE3 tables. A length absent here would merely leave the
// inverse direction with the generic SSE3 adapter.
constexpr kernelChain<simdKernel64> kSSE3InverseChains64[] = {
    chainOf(4, k64::InverseSSE2Size4Radix4Complex64Asm),
    chainOf(8, k64::InverseSSE3Size8Radix8Complex64Asm, k64::InverseSSE3Size8Radix4Complex64Asm),
    chainOf(16, k64::InverseSSE3Size16Radix16Complex64Asm),
    chainOf(32, k64::InverseSSE3Size32Radix32Complex64Asm,
            k64::InverseSSE3Size32Radix4Then2Complex64Asm,
            k64::InverseSSE3Size32Radix2Complex64Asm),
    chainOf(64, k64::InverseSSE3Size64Radix4Complex64Asm, k64::InverseSSE3Size64Radix2Complex64Asm),
    chainOf(128, k64::InverseSSE3Size128Radix4Then2Complex64Asm,
            k64::InverseSSE3Size128Radix2Complex64Asm),
    chainOf(256, k64::InverseSSE3Size256Radix4Complex64Asm),
    chainOf(512, k64::InverseSSE3Size512Radix4Then2Complex64Asm,
            k64::InverseSSE3Size512Radix2Complex64Asm),
    chainOf(1024, k64::InverseSSE3Size1024Radix4Complex64Asm),
    chainOf(2048, k64::InverseSSE3Size2048Radix4Then2Complex64Asm),
    chainOf(4096, k64::InverseSSE3Size4096Radix4Complex64Asm),
    chainOf(8192, k64::InverseSSE3Size8192Radix4Then2Complex64Asm),
    chainOf(16384, k64::InverseSSE3Size16384Radix4Complex64Asm),
};

// findChain(chains, n): the chain for n, or null.
template <class Id, std::size_t N>
constexpr const kernelChain<Id>* findChain(const kernelChain<Id> (&chains)[N], std::int64_t n) {
  for (const kernelChain<Id>& c : chains) {
    // The result points into a table with static storage, so it stays valid and nobody has to free
    // it. Each length occurs once per table; with a duplicate, the first entry would win.
    if (c.n == n) return &c;
  }
  // Reached for zero and negative lengths as well as for powers of two without an entry, such as
  // 1024 in the AVX2 tables.
  return nullptr;
}

// bindChain(k, chain): the chain's members, in order.
template <Complex T, class Id>
void bindChain(BoundKernel<T>& k, const kernelChain<Id>* chain) {
  // A length without a chain is a normal case: nothing is appended and the caller goes on to its
  // generic adapter.
  if (chain == nullptr) return;
  // For n = 32 in single precision on AVX2 this binds Radix32, then Radix4Then2, then Radix2, and
  // they are tried in that order.
  for (std::size_t i = 0; i < chain->count; ++i) bindKernel(k, chain->members[i]);
}

// avx2Tier<T>: the chains and the two generic adapters of the AVX2 tier for
// one precision.
template <Complex T>
struct avx2Tier;

// The primary template has no definition, so a tier routine instantiated for a type without a
// specialization fails to compile.
template <>
struct avx2Tier<Complex64> {
  static const kernelChain<k64>* chain(std::int64_t n, bool inverse) {
    return inverse ? findChain(kAVX2InverseChains64, n) : findChain(kAVX2ForwardChains64, n);
  }
  static void stockham(BoundKernel<Complex64>& k, bool inverse) {
    bindAVX2StockhamComplex64(k, inverse);
  }
  // One adapter can stand for several kernels. The tests expect Radix4, Radix4Mixed and the plain
  // kernel for n = 64, but only the last two for n = 128, whose exponent 7 is odd.
  static void generic(BoundKernel<Complex64>& k, bool inverse) { bindAVX2Complex64Asm(k, inverse); }
  // Used by the AVX-512 routine alone, which shares these traits with the AVX2 routine.
  static void avx512(BoundKernel<Complex64>& k, bool inverse) { bindAVX512Complex64(k, inverse); }
  static bool covers(std::int64_t n) { return avx2SizeSpecificDITComplex64Covers(n); }
};

template <>
struct avx2Tier<Complex128> {
  static const kernelChain<k128>* chain(std::int64_t n, bool inverse) {
    return inverse ? findChain(kAVX2InverseChains128, n) : findChain(kAVX2ForwardChains128, n);
  }
  // Ends in the portable routine, so a Stockham request is served here even when the SIMD kernels
  // decline.
  static void stockham(BoundKernel<Complex128>& k, bool inverse) {
    bindAVX2StockhamComplex128(k, inverse);
  }
  static void generic(BoundKernel<Complex128>& k, bool inverse) {
    bindAVX2Complex128Asm(k, inverse);
  }
  static void avx512(BoundKernel<Complex128>& k, bool inverse) { bindAVX512Complex128(k, inverse); }
  static bool covers(std::int64_t n) { return avx2SizeSpecificDITComplex128Covers(n); }
};

}  // namespace

// Takes no direction: the forward table answers for both, which holds as long as the inverse table
// lists the same lengths.
bool avx2SizeSpecificDITComplex64Covers(std::int64_t n) {
  return findChain(kAVX2ForwardChains64, n) != nullptr;
}

bool avx2SizeSpecificDITComplex128Covers(std::int64_t n) {
  return findChain(kAVX2ForwardChains128, n) != nullptr;
}

template <Complex T>
void avx2SizeSpecificOrGeneric(BoundKernel<T>& k, KernelStrategy strategy, bool inverse) {
  using tier = avx2Tier<T>;
  const std::int64_t n = k.Len();
  // Leaves k untouched, also for n = 0. Mixed-radix lengths get their kernel later, from
  // autoKernel.
  if (!math::IsPowerOf2(n)) return;
  // Branching on the resolved strategy matters because a request may not fit n: kSixStep at 128,
  // which is no perfect square, resolves to DIT, while at 256 = 16 * 16 it binds nothing here.
  const KernelStrategy r = planner::ResolveKernelStrategyWithDefault(n, strategy);
  if (r == KernelStrategy::kStockham) {
    tier::stockham(k, inverse);
  } else if (r == KernelStrategy::kDIT) {
    // The chain goes in before the generic adapter, which would otherwise be tried first. For n =
    // 1024 the chain is null and only the adapter is bound.
    bindChain(k, tier::chain(n, inverse));
    tier::generic(k, inverse);
  }
}

template <Complex T>
void avx512SizeSpecificOrGeneric(BoundKernel<T>& k, KernelStrategy strategy, bool inverse) {
  using tier = avx2Tier<T>;
  const std::int64_t n = k.Len();
  if (!math::IsPowerOf2(n)) return;
  const KernelStrategy r = planner::ResolveKernelStrategyWithDefault(n, strategy);
  bool avx2Only = false;
  if (r == KernelStrategy::kDIT) {
    // A size-specific AVX2 chain takes precedence over the AVX-512 adapter: DIT at 64 stays with
    // AVX2, while DIT at 1024 tries AVX-512 first.
    avx2Only = tier::covers(n);
  } else if (r == KernelStrategy::kStockham) {
    // Tests the request, not the resolved value. At 2048 kAuto resolves to Stockham and still
    // tries AVX-512 first; an explicit kStockham does not.
    avx2Only = strategy == KernelStrategy::kStockham;
  } else {
    // Without this return avx2Only would still be false, and a six-step request would get the
    // AVX-512 adapter.
    return;
  }
  if (!avx2Only) tier::avx512(k, inverse);
  // Passes on the original request, which the AVX2 routine resolves again. Its kernels land behind
  // the AVX-512 one and run when that declines.
  avx2SizeSpecificOrGeneric<T>(k, strategy, inverse);
}

void sse3SizeSpecificOrGenericComplex64(BoundKernel<Complex64>& k, KernelStrategy strategy,
                                        bool inverse) {
  const std::int64_t n = k.Len();
  if (!math::IsPowerOf2(n)) return;
  if (planner::ResolveKernelStrategyWithDefault(n, strategy) == KernelStrategy::kDIT) {
    bindChain(k, inverse ? findChain(kSSE3InverseChains64, n) : findChain(kSSE3ForwardChains64, n));
  }
  // Outside the DIT branch on purpose: Stockham, six-step and other requests get this adapter too,
  // as long as n is a power of two.
  bindSSE3Complex64Asm(k, inverse);
}

// The template bodies are visible only here, so these instantiations are what the extern template
// declarations in the header link against.
template void avx2SizeSpecificOrGeneric<Complex64>(BoundKernel<Complex64>&, KernelStrategy, bool);
template void avx2SizeSpecificOrGeneric<Complex128>(BoundKernel<Complex128>&, KernelStrategy, bool);
template void avx512SizeSpecificOrGeneric<Complex64>(BoundKernel<Complex64>&, KernelStrategy, bool);
template void avx512SizeSpecificOrGeneric<Complex128>(BoundKernel<Complex128>&, KernelStrategy,
                                                      bool);

}  // namespace ravel::fft::fft
