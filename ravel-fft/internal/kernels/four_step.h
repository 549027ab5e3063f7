// File: ravel-fft/internal/kernels/four_step.h
//
// Four-step transform of a power-of-two length n = n1*n2 (n >= 4): n2 Stockham
// row transforms of length n1, a twiddle multiplication, then n1 row
// transforms of length n2, every row contiguous, with out-of-place
// rectangular transposes between dst and scratch around the passes. The split
// is chosen on every call by a cost model that weighs each row length's
// working set (three rows of elements) against the level-1 data and level-2
// cache sizes of cpu::DetectCaches().
//
// Contract (the codelet shape of fftypes.h): n = src.size(). n = 0: true,
// nothing touched. dst, twiddle or scratch shorter than n: false. n = 1:
// dst[0] = src[0]. n <= 3 or not a power of two: false. Every refusal comes
// before anything is written. twiddle is the plain forward table of at least
// n entries (the inverse conjugates it). scratch holds at least n elements,
// all used; its contents on return are
// unspecified. Only dst[0, n) is read or written (dst also holds the second
// pass's row table and row scratch). A dst beginning at src's first element
// is taken as in place; otherwise src is only read. dst and src overlapping
// at different starts, or scratch overlapping either, are refused.
//
// Each inverse row pass scales by 1/(its row length), so the inverse is
// scaled by 1/n in all. Single precision forms the twiddle product from
// operands widened to double and rounds each part once; the row transforms
// are stockhamForward / stockhamInverse (stockham.h). No fused multiply-add.
// No allocation and no locks on the transform path (DetectCaches measures
// once per process, then only reads).
#ifndef RAVEL_FFT_INTERNAL_KERNELS_FOUR_STEP_H_
#define RAVEL_FFT_INTERNAL_KERNELS_FOUR_STEP_H_

#include <cstdint>
#include <span>
#include <utility>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// complexElemSize<T>: the cost model's element size in bytes (8 or 16).
template <Complex T>
inline constexpr std::int64_t complexElemSize = static_cast<std::int64_t>(sizeof(T));

// fourStepRowCost(m, elemSize, caches): the cost of one row transform of
// length m: log2(m)*m (log2 the index of m's highest set bit), times 1.4 when
// the working set 3*m*elemSize exceeds L1DataBytes, times 3.0 when it also
// exceeds L2Bytes (a working set equal to a cache size fits). 0 for m < 1.
double fourStepRowCost(std::int64_t m, std::int64_t elemSize, const cpu::CacheInfo& caches);

// fourStepSplit(n, elemSize, caches): (n1, n2) with n1 = 2, 4, ... <= n/2 of
// least n2*cost(n1) + n1*cost(n2); ties go to the smaller imbalance
// |log2 n1 - log2 n2|, then to the smaller n1. (0, n) when no n1 qualifies
// (n < 4).
std::pair<std::int64_t, std::int64_t> fourStepSplit(std::int64_t n, std::int64_t elemSize,
                                                    const cpu::CacheInfo& caches);

// rowStockham<T>(row, rowTwiddle, rowScratch, inverse): one row transformed
// in place by stockhamInverse (inverse) or stockhamForward.
template <Complex T>
bool rowStockham(std::span<T> row, std::span<const T> rowTwiddle, std::span<T> rowScratch,
                 bool inverse);

// fourStepTransform<T>(dst, src, twiddle, scratch, n1, inverse): the four
// steps for the split n1 * (n / n1). False, with nothing written, unless
// dst, twiddle and scratch hold n elements and n1 and n / n1 are powers of
// two of at least 2 whose product is n.
template <Complex T>
bool fourStepTransform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                       std::span<T> scratch, std::int64_t n1, bool inverse);

// fourStepDispatch<T>(dst, src, twiddle, scratch, inverse): the checks of the
// file comment, the cache query, the split and the transform.
template <Complex T>
bool fourStepDispatch(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, bool inverse);

// fourStepForward<T>, fourStepInverse<T>: fourStepDispatch with the direction
// fixed.
template <Complex T>
bool fourStepForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  return fourStepDispatch<T>(dst, src, twiddle, scratch, false);
}
template <Complex T>
bool fourStepInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  return fourStepDispatch<T>(dst, src, twiddle, scratch, true);
}

extern template bool rowStockham<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                            std::span<Complex64>, bool);
extern template bool rowStockham<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                             std::span<Complex128>, bool);
extern template bool fourStepTransform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                  std::span<const Complex64>, std::span<Complex64>,
                                                  std::int64_t, bool);
extern template bool fourStepTransform<Complex128>(std::span<Complex128>,
                                                   std::span<const Complex128>,
                                                   std::span<const Complex128>,
                                                   std::span<Complex128>, std::int64_t, bool);
extern template bool fourStepDispatch<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                 std::span<const Complex64>, std::span<Complex64>,
                                                 bool);
extern template bool fourStepDispatch<Complex128>(std::span<Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<Complex128>, bool);

// The four transforms with the codelet signature.
bool ForwardFourStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool InverseFourStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool ForwardFourStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool InverseFourStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_FOUR_STEP_H_
