// File: ravel-fft/internal/asm/amd64/fixed_small_avx2.h
//
// The AVX2 bodies of the single-precision fixed-size kernels of 4 to 64
// points (fixed_small_avx2.cpp, compiled for AVX2 and FMA). A body checks
// nothing and must only run on a processor with AVX2 and FMA: the kernels of
// amd64.h / fixed_size_kernels.h (fixed_small.cpp) test the lengths and the
// processor and then call it. Each takes the first elements of dst, src,
// twiddle and scratch, which hold at least N elements each (src exactly N);
// dst may begin at src's first element, scratch is a separate array.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SMALL_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SMALL_AVX2_H_

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_small {

using fftypes::Complex64;

// Body: the shape of every body.
using Body = void(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                  Complex64* scratch);

Body Forward4Radix4;
Body Inverse4Radix4;
Body Forward8Radix2;
Body Inverse8Radix2;
Body Forward8Radix4;
Body Inverse8Radix4;
Body Forward8Radix8;
Body Inverse8Radix8;
Body Forward16Radix16;
Body Inverse16Radix16;
Body Forward16Radix2;
Body Inverse16Radix2;
Body Forward16Radix4;
Body Inverse16Radix4;
Body Forward32Radix2;
Body Inverse32Radix2;
Body Forward32Radix32;
Body Inverse32Radix32;
Body Forward32Radix4Then2;
Body Inverse32Radix4Then2;
Body Forward64Radix2;
Body Inverse64Radix2;
Body Forward64Radix4;
Body Inverse64Radix4;

}  // namespace ravel::fft::asm_amd64::avx2_small

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SMALL_AVX2_H_
