// File: ravel-fft/internal/asm/amd64/fixed_double_sse2.h
//
// The SSE2 bodies of the double-precision fixed-size kernels of 4 to 32768
// points (fixed_double_sse2.cpp, compiled for SSE2 only). A body checks
// nothing: the kernels of fixed_size_kernels.h (fixed_double_sse.cpp) test
// every length first and then call it. Each takes the first elements of dst,
// src, twiddle and scratch, which hold at least N elements each (src exactly
// N); dst may begin at src's first element, scratch is a separate array. The
// 32768-point bodies also take the first of at least 32768 source indices.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_SSE2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_SSE2_H_

#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::sse2_double {

using fftypes::Complex128;

// Body: the shape of every body but the 32768-point ones (TableBody).
using Body = void(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                  Complex128* scratch);
using TableBody = void(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                       Complex128* scratch, const std::int64_t* table);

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
Body Forward1024Radix4;
Body Inverse1024Radix4;
Body Forward2048Radix4Then2;
Body Inverse2048Radix4Then2;
Body Forward4096Radix4;
Body Inverse4096Radix4;
Body Forward8192Radix4Then2;
Body Inverse8192Radix4Then2;
Body Forward16384Radix4;
Body Inverse16384Radix4;
TableBody Forward32768Radix4Then2;
TableBody Inverse32768Radix4Then2;

}  // namespace ravel::fft::asm_amd64::sse2_double

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_DOUBLE_SSE2_H_
