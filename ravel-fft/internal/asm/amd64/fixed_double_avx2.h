// File: ravel-fft/internal/asm/amd64/fixed_double_avx2.h
//
// The AVX2 bodies of the double-precision fixed-size kernels of 4, 8, 16,
// 32, 64 and 512 points (fixed_double_avx2.cpp, compiled for AVX2 and FMA).
// A body checks nothing and must only run on a processor with AVX2 and FMA:
// the kernels of amd64.h (fixed_double.cpp) test the lengths and the
// processor and then call it. Each takes the first elements of dst, src,
// twiddle and scratch, which hold at least N elements each (src exactly N);
// dst may begin at src's first element, scratch is a separate array.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_AVX2_H_

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_double {

using fftypes::Complex128;

// Body: the shape of every body.
using Body = void(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                  Complex128* scratch);

Body Forward4Radix4;
Body Inverse4Radix4;
Body Forward8Radix2;
Body Inverse8Radix2;
Body Forward8Radix4;
Body Inverse8Radix4;
Body Forward8Radix8;
Body Inverse8Radix8;
Body Forward16Radix2;
Body Inverse16Radix2;
Body Forward16Radix4;
Body Inverse16Radix4;
Body Forward32Radix2;
Body Inverse32Radix2;
Body Forward32Radix4Then2;
Body Inverse32Radix4Then2;
Body Forward64Radix2;
Body Inverse64Radix2;
Body Forward64Radix4;
Body Inverse64Radix4;
Body Forward512Radix2;
Body Inverse512Radix2;
Body Forward512Radix4Then2;
Body Inverse512Radix4Then2;

}  // namespace ravel::fft::asm_amd64::avx2_double

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_AVX2_H_
