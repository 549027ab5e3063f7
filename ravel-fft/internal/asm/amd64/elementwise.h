// File: ravel-fft/internal/asm/amd64/elementwise.h
//
// The element-wise kernels: complex products of two arrays and scaling of a
// complex array by a real factor, in single (Complex64) and double precision
// (Complex128).
//
// Count. Every kernel works on n = dst.size() elements and reads only
// indices below n. The factors (a and b, or src) must hold at least n
// elements; a shorter one is a broken contract: base::Fault ("ravelfft:
// complex multiplication source shorter than destination"), thrown before
// anything is read or written. n = 0 does nothing.
//
// Products. With p the first factor (a[i], or dst[i] in the in-place form)
// and q the second (b[i], or src[i]): t = (q.im p.im, q.re p.im), each
// rounded, then dst[i] = (q.re p.re - t.re, q.im p.re + t.im). In the vector
// steps (4 single-precision or 2 double-precision elements at a time, from
// index 0) the final multiply and add are one fused multiply-add; the last
// n mod 4 single-precision elements round the product q.re p.re (q.im p.re)
// before the subtraction (addition); every double-precision element is
// fused, wherever it stands. dst may be the same array as a, b or src (each
// element is read before the element of its index is written).
//
// Scaling. dst[i] = (dst[i].re scale, dst[i].im scale), one rounded product
// per part and never fused (an infinite part times 0 is NaN, the other part
// is unaffected).
//
// The AVX2 kernels run AVX2 and FMA code on a processor that has both and
// portable code with the same rounding elsewhere, so a direct call never
// executes an instruction the processor lacks; the SSE2 kernels use the
// x86-64 baseline. No kernel allocates or keeps state; calls on distinct
// arrays may run on any threads.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_H_

#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

// dst[i] = a[i] * b[i].
void ComplexMulArrayComplex64AVX2Asm(std::span<Complex64> dst, std::span<const Complex64> a,
                                     std::span<const Complex64> b);
void ComplexMulArrayComplex128AVX2Asm(std::span<Complex128> dst, std::span<const Complex128> a,
                                      std::span<const Complex128> b);

// dst[i] = dst[i] * src[i].
void ComplexMulArrayInPlaceComplex64AVX2Asm(std::span<Complex64> dst,
                                            std::span<const Complex64> src);
void ComplexMulArrayInPlaceComplex128AVX2Asm(std::span<Complex128> dst,
                                             std::span<const Complex128> src);

// dst[i] = dst[i] * scale, part by part.
void ScaleComplex64AVX2Asm(std::span<Complex64> dst, float scale);
void ScaleComplex128AVX2Asm(std::span<Complex128> dst, double scale);
void ScaleComplex64SSE2Asm(std::span<Complex64> dst, float scale);
void ScaleComplex128SSE2Asm(std::span<Complex128> dst, double scale);

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_H_
