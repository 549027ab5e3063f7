// File: ravel-fft/internal/fft/simd_adapters.h
//
// How the engines reach the hand-written SIMD kernels of
// ravel-fft/internal/asm/amd64. The adapters of the engines (pass the four
// spans on, some after a power-of-two guard, some with the bit-reversal
// table of n as a fifth span, one choosing among three kernels by length,
// one falling back to the portable Stockham transform) are expressed as
// binders: for a routine bound to one length (bound_kernel.h) each appends
// the kernels it would call, in order, so a transform call runs them without
// deciding anything again. n is always the bound length; a false result of
// the bound routine comes from the kernels (or the portable fallback) and
// leaves dst and src unchanged.
//
// Every kernel the binders, the tier chains (kernel_chains.h) and the
// element-wise gates (complexmul.h) reach is taken from one table of
// function pointers, simdKernels, whose entries default to the kernels of
// asm/amd64. Tests swap entries for fakes that record their calls
// (ScopedSIMDKernelsForTesting) before they bind; nothing else writes it.
//
// No binder tests the processor: kernel selection gates the tiers. The
// fifth span is the shared, read-only table of cachedBitReversalIndices for
// the bound length, asked for once when binding (a table is built on the
// first request for a length and kept for the life of the module). Binding
// may run on any thread; the bound routines hold no state.
#ifndef RAVEL_FFT_INTERNAL_FFT_SIMD_ADAPTERS_H_
#define RAVEL_FFT_INTERNAL_FFT_SIMD_ADAPTERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ravel-fft/internal/fft/bound_kernel.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// The kernel table. One enumerator per kernel, named as the kernel; kCount
// is the number of entries.

// simdKernel64: single-precision kernels with four spans.
enum class simdKernel64 : std::size_t {
  ForwardAVX2Size8Radix2Complex64Asm,
  InverseAVX2Size8Radix2Complex64Asm,
  ForwardAVX2Size8Radix4Complex64Asm,
  InverseAVX2Size8Radix4Complex64Asm,
  ForwardAVX2Size16Radix2Complex64Asm,
  InverseAVX2Size16Radix2Complex64Asm,
  ForwardAVX2Size16Radix4Complex64Asm,
  InverseAVX2Size16Radix4Complex64Asm,
  ForwardAVX2Size32Radix2Complex64Asm,
  InverseAVX2Size32Radix2Complex64Asm,
  ForwardAVX2Size32Radix4Then2Complex64Asm,
  InverseAVX2Size32Radix4Then2Complex64Asm,
  ForwardAVX2Size32Radix32Complex64Asm,
  InverseAVX2Size32Radix32Complex64Asm,
  ForwardAVX2Size64Radix2Complex64Asm,
  InverseAVX2Size64Radix2Complex64Asm,
  ForwardAVX2Size64Radix4Complex64Asm,
  InverseAVX2Size64Radix4Complex64Asm,
  ForwardAVX2Size128Radix2Complex64Asm,
  InverseAVX2Size128Radix2Complex64Asm,
  ForwardAVX2Size128Radix4Then2Complex64Asm,
  InverseAVX2Size128Radix4Then2Complex64Asm,
  ForwardAVX2Size256Radix2Complex64Asm,
  InverseAVX2Size256Radix2Complex64Asm,
  ForwardAVX2Size256Radix4Complex64Asm,
  InverseAVX2Size256Radix4Complex64Asm,
  ForwardAVX2Size512Radix2Complex64Asm,
  InverseAVX2Size512Radix2Complex64Asm,
  ForwardAVX2Size512Radix4Then2Complex64Asm,
  InverseAVX2Size512Radix4Then2Complex64Asm,
  ForwardAVX2Size2048Radix4Then2Complex64Asm,
  InverseAVX2Size2048Radix4Then2Complex64Asm,
  ForwardAVX2Size8192Radix4Then2Complex64Asm,
  InverseAVX2Size8192Radix4Then2Complex64Asm,
  ForwardSSE3Size8Radix4Complex64Asm,
  InverseSSE3Size8Radix4Complex64Asm,
  ForwardSSE3Size8Radix8Complex64Asm,
  InverseSSE3Size8Radix8Complex64Asm,
  ForwardSSE3Size16Radix16Complex64Asm,
  InverseSSE3Size16Radix16Complex64Asm,
  ForwardSSE3Size32Radix2Complex64Asm,
  InverseSSE3Size32Radix2Complex64Asm,
  ForwardSSE3Size32Radix4Then2Complex64Asm,
  InverseSSE3Size32Radix4Then2Complex64Asm,
  ForwardSSE3Size32Radix32Complex64Asm,
  InverseSSE3Size32Radix32Complex64Asm,
  ForwardSSE3Size64Radix2Complex64Asm,
  InverseSSE3Size64Radix2Complex64Asm,
  ForwardSSE3Size64Radix4Complex64Asm,
  InverseSSE3Size64Radix4Complex64Asm,
  ForwardSSE3Size128Radix2Complex64Asm,
  InverseSSE3Size128Radix2Complex64Asm,
  ForwardSSE3Size128Radix4Then2Complex64Asm,
  InverseSSE3Size128Radix4Then2Complex64Asm,
  ForwardSSE3Size256Radix4Complex64Asm,
  InverseSSE3Size256Radix4Complex64Asm,
  ForwardSSE3Size512Radix2Complex64Asm,
  InverseSSE3Size512Radix2Complex64Asm,
  ForwardSSE3Size512Radix4Then2Complex64Asm,
  InverseSSE3Size512Radix4Then2Complex64Asm,
  ForwardSSE3Size1024Radix4Complex64Asm,
  InverseSSE3Size1024Radix4Complex64Asm,
  ForwardSSE3Size2048Radix4Then2Complex64Asm,
  InverseSSE3Size2048Radix4Then2Complex64Asm,
  ForwardSSE3Size4096Radix4Complex64Asm,
  InverseSSE3Size4096Radix4Complex64Asm,
  ForwardSSE3Size8192Radix4Then2Complex64Asm,
  InverseSSE3Size8192Radix4Then2Complex64Asm,
  ForwardSSE3Size16384Radix4Complex64Asm,
  InverseSSE3Size16384Radix4Complex64Asm,
  ForwardSSE2Size4Radix4Complex64Asm,
  InverseSSE2Size4Radix4Complex64Asm,
  ForwardSSE2Complex64Asm,
  InverseSSE2Complex64Asm,
  ForwardSSE3Complex64Asm,
  InverseSSE3Complex64Asm,
  kCount,
};

// simdTableKernel64: single-precision kernels with a fifth span.
enum class simdTableKernel64 : std::size_t {
  ForwardAVX2Complex64Asm,
  InverseAVX2Complex64Asm,
  ForwardAVX2Complex64Radix4Asm,
  InverseAVX2Complex64Radix4Asm,
  ForwardAVX2Complex64Radix4MixedAsm,
  InverseAVX2Complex64Radix4MixedAsm,
  ForwardAVX2StockhamComplex64Asm,
  InverseAVX2StockhamComplex64Asm,
  ForwardAVX512Complex64Asm,
  InverseAVX512Complex64Asm,
  kCount,
};

// simdKernel128: double-precision kernels with four spans.
enum class simdKernel128 : std::size_t {
  ForwardAVX2Size4Radix4Complex128Asm,
  InverseAVX2Size4Radix4Complex128Asm,
  ForwardAVX2Size8Radix2Complex128Asm,
  InverseAVX2Size8Radix2Complex128Asm,
  ForwardAVX2Size8Radix4Complex128Asm,
  InverseAVX2Size8Radix4Complex128Asm,
  ForwardAVX2Size8Radix8Complex128Asm,
  InverseAVX2Size8Radix8Complex128Asm,
  ForwardAVX2Size16Radix2Complex128Asm,
  InverseAVX2Size16Radix2Complex128Asm,
  ForwardAVX2Size16Radix4Complex128Asm,
  InverseAVX2Size16Radix4Complex128Asm,
  ForwardAVX2Size32Complex128Asm,
  InverseAVX2Size32Complex128Asm,
  ForwardAVX2Size32Radix4Then2Complex128Asm,
  InverseAVX2Size32Radix4Then2Complex128Asm,
  ForwardAVX2Size64Radix2Complex128Asm,
  InverseAVX2Size64Radix2Complex128Asm,
  ForwardAVX2Size64Radix4Complex128Asm,
  InverseAVX2Size64Radix4Complex128Asm,
  ForwardAVX2Size512Radix2Complex128Asm,
  InverseAVX2Size512Radix2Complex128Asm,
  ForwardAVX2Size512Radix4Then2Complex128Asm,
  InverseAVX2Size512Radix4Then2Complex128Asm,
  ForwardAVX2StockhamComplex128Asm,
  InverseAVX2StockhamComplex128Asm,
  ForwardSSE2Complex128Asm,
  InverseSSE2Complex128Asm,
  kCount,
};

// simdTableKernel128: double-precision kernels with a fifth span.
enum class simdTableKernel128 : std::size_t {
  ForwardAVX2Complex128Asm,
  InverseAVX2Complex128Asm,
  ForwardAVX512Complex128Asm,
  InverseAVX512Complex128Asm,
  kCount,
};

// The element-wise kernels (products and scaling), by name. The gates of
// complexmul.h call them through this table; a null entry means no kernel
// (the gate declines and the portable loop runs).
template <Complex T>
using simdMulKernelFunc = void (*)(std::span<T> dst, std::span<const T> a, std::span<const T> b);
template <Complex T>
using simdMulInPlaceKernelFunc = void (*)(std::span<T> dst, std::span<const T> src);
template <Complex T>
using simdScaleKernelFunc = void (*)(std::span<T> dst, fftypes::Real<T> scale);

struct simdElementwiseKernels {
  simdMulKernelFunc<Complex64> ComplexMulArrayComplex64AVX2Asm = nullptr;
  simdMulInPlaceKernelFunc<Complex64> ComplexMulArrayInPlaceComplex64AVX2Asm = nullptr;
  simdMulKernelFunc<Complex128> ComplexMulArrayComplex128AVX2Asm = nullptr;
  simdMulInPlaceKernelFunc<Complex128> ComplexMulArrayInPlaceComplex128AVX2Asm = nullptr;
  simdScaleKernelFunc<Complex64> ScaleComplex64AVX2Asm = nullptr;
  simdScaleKernelFunc<Complex128> ScaleComplex128AVX2Asm = nullptr;
  simdScaleKernelFunc<Complex64> ScaleComplex64SSE2Asm = nullptr;
  simdScaleKernelFunc<Complex128> ScaleComplex128SSE2Asm = nullptr;
};

// simdKernelTable: the function pointer of every kernel, indexed by the
// enumerators above, and the element-wise kernels.
struct simdKernelTable {
  std::array<CodeletFunc<Complex64>, static_cast<std::size_t>(simdKernel64::kCount)> kernels64;
  std::array<simdTableKernelFunc<Complex64>, static_cast<std::size_t>(simdTableKernel64::kCount)>
      tableKernels64;
  std::array<CodeletFunc<Complex128>, static_cast<std::size_t>(simdKernel128::kCount)> kernels128;
  std::array<simdTableKernelFunc<Complex128>, static_cast<std::size_t>(simdTableKernel128::kCount)>
      tableKernels128;
  simdElementwiseKernels elementwise;

  constexpr CodeletFunc<Complex64>& operator[](simdKernel64 k) {
    return kernels64[static_cast<std::size_t>(k)];
  }
  constexpr simdTableKernelFunc<Complex64>& operator[](simdTableKernel64 k) {
    return tableKernels64[static_cast<std::size_t>(k)];
  }
  constexpr CodeletFunc<Complex128>& operator[](simdKernel128 k) {
    return kernels128[static_cast<std::size_t>(k)];
  }
  constexpr simdTableKernelFunc<Complex128>& operator[](simdTableKernel128 k) {
    return tableKernels128[static_cast<std::size_t>(k)];
  }
};

// simdKernels: the table every adapter and chain calls through. Constant-
// initialised with defaultSIMDKernels().
extern simdKernelTable simdKernels;

// defaultSIMDKernels(): the table of the asm/amd64 kernels.
simdKernelTable defaultSIMDKernels();

// simdKernel(k): the current entry for k.
inline CodeletFunc<Complex64> simdKernel(simdKernel64 k) { return simdKernels[k]; }
inline simdTableKernelFunc<Complex64> simdKernel(simdTableKernel64 k) { return simdKernels[k]; }
inline CodeletFunc<Complex128> simdKernel(simdKernel128 k) { return simdKernels[k]; }
inline simdTableKernelFunc<Complex128> simdKernel(simdTableKernel128 k) { return simdKernels[k]; }

// simdKernelName(k): the kernel's name ("ForwardAVX2Size8Radix2Complex64Asm");
// empty for kCount.
std::string_view simdKernelName(simdKernel64 k);
std::string_view simdKernelName(simdTableKernel64 k);
std::string_view simdKernelName(simdKernel128 k);
std::string_view simdKernelName(simdTableKernel128 k);

// ScopedSIMDKernelsForTesting: installs a table for its lifetime and puts the
// previous one back when it goes. Only while no transform runs on another
// thread. Routines bound while it is installed keep its entries; install it
// before building the plan or binding the routine under test.
class ScopedSIMDKernelsForTesting {
 public:
  explicit ScopedSIMDKernelsForTesting(const simdKernelTable& table);
  ~ScopedSIMDKernelsForTesting();
  ScopedSIMDKernelsForTesting(const ScopedSIMDKernelsForTesting&) = delete;
  ScopedSIMDKernelsForTesting& operator=(const ScopedSIMDKernelsForTesting&) = delete;

 private:
  simdKernelTable previous_;
};

// ---------------------------------------------------------------------------
// Adapter binders. Each appends to k the steps that one adapter pair of the
// engines would run for k.Len() (the inverse flag picks the inverse
// kernels), reading the kernel table and the bit-reversal cache now, once:
// a table installed later is not seen by a routine bound before.

// bindKernel(k, id): the kernel id with the four spans.
void bindKernel(BoundKernel<Complex64>& k, simdKernel64 id);
void bindKernel(BoundKernel<Complex128>& k, simdKernel128 id);

// bindAVX2Complex64Asm: the generic single-precision AVX2 adapter: from 64
// points, a power of two with log2 n even the radix-4 kernel; a power of two
// from 64 the radix-4-with-radix-2-stage kernel; then the radix-2 kernel.
// All with an empty fifth span.
void bindAVX2Complex64Asm(BoundKernel<Complex64>& k, bool inverse);

// bindAVX2StockhamComplex64: the power-of-two guard, then the
// single-precision AVX2 Stockham kernel with the table for n. No portable
// fallback: lengths the kernel declines give false.
void bindAVX2StockhamComplex64(BoundKernel<Complex64>& k, bool inverse);

// bindAVX2Complex128Asm: the generic double-precision AVX2 radix-2 kernel
// with the table for n.
void bindAVX2Complex128Asm(BoundKernel<Complex128>& k, bool inverse);

// bindAVX2StockhamComplex128: the power-of-two guard, the double-precision
// AVX2 Stockham kernel, then the portable Stockham transform
// (kernels::ForwardStockhamComplex128 / InverseStockhamComplex128).
void bindAVX2StockhamComplex128(BoundKernel<Complex128>& k, bool inverse);

// bindAVX512Complex64, bindAVX512Complex128: the power-of-two guard, then
// the generic AVX-512 kernel with the table for n.
void bindAVX512Complex64(BoundKernel<Complex64>& k, bool inverse);
void bindAVX512Complex128(BoundKernel<Complex128>& k, bool inverse);

// bindSSE2Complex64: the power-of-two guard, then the generic
// single-precision SSE2 kernel. (The double-precision SSE2 kernels answer
// false for every call, so nothing is bound for them.)
void bindSSE2Complex64(BoundKernel<Complex64>& k, bool inverse);

// bindSSE3Complex64Asm: the generic single-precision SSE3 kernel.
void bindSSE3Complex64Asm(BoundKernel<Complex64>& k, bool inverse);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_SIMD_ADAPTERS_H_
