// File: ravel-fft/internal/asm/amd64/fixed_large_avx2.h
//
// The AVX2 bodies of the single-precision fixed-size kernels of 128 to 8192
// points (fixed_large_avx2.cpp, compiled for AVX2 and FMA). A body checks
// nothing and must only run on a processor with AVX2 and FMA: the kernels of
// amd64.h (fixed_large.cpp) test the lengths and the processor and then call
// it. Each takes the first elements of dst, src, twiddle and scratch, which
// hold at least N elements each (src exactly N); dst may begin at src's first
// element, scratch is a separate array (written only in that case).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_LARGE_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_LARGE_AVX2_H_

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_large {

using fftypes::Complex64;

// Body: the shape of every body.
using Body = void(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                  Complex64* scratch);

Body Forward128Radix2;
Body Inverse128Radix2;
Body Forward128Radix4Then2;
Body Inverse128Radix4Then2;
Body Forward256Radix2;
Body Inverse256Radix2;
Body Forward256Radix4;
Body Inverse256Radix4;
Body Forward512Radix2;
Body Inverse512Radix2;
Body Forward512Radix4Then2;
Body Inverse512Radix4Then2;
Body Forward2048Radix4Then2;
Body Inverse2048Radix4Then2;
Body Forward8192Radix4Then2;
Body Inverse8192Radix4Then2;

}  // namespace ravel::fft::asm_amd64::avx2_large

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_LARGE_AVX2_H_
