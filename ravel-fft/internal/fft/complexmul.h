// File: ravel-fft/internal/fft/complexmul.h
//
// Element-wise complex multiplication and in-place real scaling of complex
// arrays: the vector routines of the engines (chirp and filter products of
// Bluestein, stage twiddles of the mixed-radix engine, 1/n scaling of inverse
// results).
//
// Products are (ar*br - ai*bi) + i(ar*bi + ai*br) in the element precision;
// scaling multiplies the real and the imaginary part by the scale separately
// (so an infinite part never turns the other part into NaN). A scale of
// exactly 1 leaves the array untouched (a NaN scale is applied).
//
// Each operation asks a gate whether a SIMD kernel takes the call; the gates
// read the processor's Features through cpu::DetectFeatures() on every call
// (so a test override steers them) and the portable loop runs whenever the
// gate declines. Multiplication: the AVX2 kernel needs AVX2 and FMA and at
// least 4 single-precision (2 double-precision) elements, whatever
// ForceGeneric says. Scaling: ForceGeneric means the portable loop; else the
// AVX2 kernel from 4 (2) elements when AVX2 is present, else the SSE2 kernel.
// The gates call the kernels of asm/amd64/elementwise.h through the kernel
// table of simd_adapters.h (a null entry declines). The AVX2 products fuse
// their final multiply-add except in the last n mod 4 single-precision
// elements, so results can differ in the last bit from the portable loop,
// which never fuses; scaling gives the same bits on every path.
//
// Contract: a and b (or src) hold at least as many elements as dst (a
// shorter one is a contract violation: base::Fault); dst may be the same array
// as a, b or src (element i is read before it is written). No state, no
// allocation, no locks: calls on distinct arrays may run on any threads.
#ifndef RAVEL_FFT_INTERNAL_FFT_COMPLEXMUL_H_
#define RAVEL_FFT_INTERNAL_FFT_COMPLEXMUL_H_

#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ComplexMulArray(dst, a, b): dst[i] = a[i] * b[i] for every i of dst.
void ComplexMulArray(std::span<Complex64> dst, std::span<const Complex64> a,
                     std::span<const Complex64> b);
void ComplexMulArray(std::span<Complex128> dst, std::span<const Complex128> a,
                     std::span<const Complex128> b);
void ComplexMulArrayComplex64(std::span<Complex64> dst, std::span<const Complex64> a,
                              std::span<const Complex64> b);
void ComplexMulArrayComplex128(std::span<Complex128> dst, std::span<const Complex128> a,
                               std::span<const Complex128> b);

// ComplexMulArrayInPlace(dst, src): dst[i] = dst[i] * src[i] for every i of
// dst.
void ComplexMulArrayInPlace(std::span<Complex64> dst, std::span<const Complex64> src);
void ComplexMulArrayInPlace(std::span<Complex128> dst, std::span<const Complex128> src);
void ComplexMulArrayInPlaceComplex64(std::span<Complex64> dst, std::span<const Complex64> src);
void ComplexMulArrayInPlaceComplex128(std::span<Complex128> dst,
                                      std::span<const Complex128> src);

// ScaleInPlace(dst, scale): every element of dst times scale (rounded to
// float for single precision first).
void ScaleInPlace(std::span<Complex64> dst, double scale);
void ScaleInPlace(std::span<Complex128> dst, double scale);
void ScaleComplex64InPlace(std::span<Complex64> dst, float scale);
void ScaleComplex128InPlace(std::span<Complex128> dst, double scale);

// The gates: true when a SIMD kernel did the work, false when the portable
// loop must (the scaling gates also answer true for an empty dst unless
// ForceGeneric is set).
bool complexMulArrayComplex64SIMD(std::span<Complex64> dst, std::span<const Complex64> a,
                                  std::span<const Complex64> b);
bool complexMulArrayComplex128SIMD(std::span<Complex128> dst, std::span<const Complex128> a,
                                   std::span<const Complex128> b);
bool complexMulArrayInPlaceComplex64SIMD(std::span<Complex64> dst,
                                         std::span<const Complex64> src);
bool complexMulArrayInPlaceComplex128SIMD(std::span<Complex128> dst,
                                          std::span<const Complex128> src);
bool scaleComplex64SIMD(std::span<Complex64> dst, float scale);
bool scaleComplex128SIMD(std::span<Complex128> dst, double scale);

// simdPath: the implementation a gate chooses for a call.
enum class simdPath { kPortable, kSSE2, kAVX2 };

// complexMulPath<T>(n), scalePath<T>(n): the gates' choice for n elements
// with the current Features (cpu::DetectFeatures()). For scaling, n = 0
// answers kPortable (nothing to do).
template <Complex T>
simdPath complexMulPath(std::size_t n);
template <Complex T>
simdPath scalePath(std::size_t n);

extern template simdPath complexMulPath<Complex64>(std::size_t);
extern template simdPath complexMulPath<Complex128>(std::size_t);
extern template simdPath scalePath<Complex64>(std::size_t);
extern template simdPath scalePath<Complex128>(std::size_t);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_COMPLEXMUL_H_
