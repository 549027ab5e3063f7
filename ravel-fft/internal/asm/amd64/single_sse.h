// File: ravel-fft/internal/asm/amd64/single_sse.h
//
// The SSE bodies of the single-precision SSE kernels: the SSE3 fixed-size
// transforms of 8 to 32768 points (single_sse3.cpp, compiled for SSE3), the
// 4-point SSE2 transform and the generic SSE2 radix-2 transform
// (single_sse2.cpp), and the generic SSE3 radix-2 transform
// (single_generic_sse3.cpp). A body checks nothing: the kernels of amd64.h
// and fixed_size_kernels.h (single_sse.cpp) test every length and the
// processor first. Each takes the first elements of dst, src, twiddle and
// scratch, which hold at least n elements each (src exactly n); dst may
// begin at src's first element, scratch is a separate array.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_SSE_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_SSE_H_

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

// SSE3 fixed-size bodies (need SSE2 and SSE3).
namespace sse3_single {

using fftypes::Complex64;
using Body = void(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                  Complex64* scratch);
// TableBody: the 32768-point shape; table holds the radix-4-then-2
// permutation of 32768 entries, read as work[j] = src[table[j]].
using TableBody = void(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                       Complex64* scratch, const std::int64_t* table);

Body Forward8Radix2, Inverse8Radix2;
Body Forward8Radix4, Inverse8Radix4;
Body Forward8Radix8, Inverse8Radix8;
Body Forward16Radix16, Inverse16Radix16;
Body Forward16Radix2, Inverse16Radix2;
Body Forward16Radix4, Inverse16Radix4;
Body Forward32Radix2, Inverse32Radix2;
Body Forward32Radix32, Inverse32Radix32;
Body Forward32Radix4Then2, Inverse32Radix4Then2;
Body Forward64Radix2, Inverse64Radix2;
Body Forward64Radix4, Inverse64Radix4;
Body Forward128Radix2, Inverse128Radix2;
Body Forward128Radix4Then2, Inverse128Radix4Then2;
Body Forward256Radix2, Inverse256Radix2;
Body Forward256Radix4, Inverse256Radix4;
Body Forward512Radix2, Inverse512Radix2;
Body Forward512Radix4Then2, Inverse512Radix4Then2;
Body Forward1024Radix4, Inverse1024Radix4;
Body Forward2048Radix4Then2, Inverse2048Radix4Then2;
Body Forward4096Radix4, Inverse4096Radix4;
Body Forward8192Radix4Then2, Inverse8192Radix4Then2;
Body Forward16384Radix4, Inverse16384Radix4;
TableBody Forward32768Radix4Then2, Inverse32768Radix4Then2;

// GenericBody: the generic radix-2 shape, n a power of two of at least 2.
using GenericBody = void(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                         Complex64* scratch, std::size_t n);
GenericBody ForwardGeneric, InverseGeneric;

}  // namespace sse3_single

// SSE2 bodies (need nothing past x86-64).
namespace sse2_single {

using fftypes::Complex64;
using sse3_single::Body;
using sse3_single::GenericBody;

Body Forward4Radix4, Inverse4Radix4;
GenericBody ForwardGeneric, InverseGeneric;

}  // namespace sse2_single

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_SSE_H_
