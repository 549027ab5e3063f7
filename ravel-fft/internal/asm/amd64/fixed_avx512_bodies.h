// File: ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h
//
// The AVX-512 bodies of the fixed-size kernels (fixed_single_avx512.cpp:
// single precision, 8 to 256 points; fixed_double_avx512.cpp: double
// precision, 4 to 128 points). A body checks nothing: the kernels of
// fixed_size_kernels.h (fixed_avx512_kernels.cpp) test the four lengths and
// the processor and then call it, so it must only run on a processor with
// AVX-512 Foundation. Each takes the first elements of dst, src, twiddle and
// scratch, which hold at least N elements each (src exactly N); dst may
// begin at src's first element, scratch is a separate array.
//
// Every body exists twice: in namespace avx512 (the module's native code)
// and in namespace avx512_emulated (the same source compiled for the tests
// against the portable implementation of the intrinsics, never linked into
// the module).
//
// The two 64-point single-precision methods (radix 2 and radix 4) run the
// same operations on the same values, so one body serves both kernels.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_BODIES_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_BODIES_H_

#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

#define RAVEL_FFT_AVX512_FIXED_BODIES                       \
  FixedSizeBody<fftypes::Complex64> Forward8Complex64;      \
  FixedSizeBody<fftypes::Complex64> Inverse8Complex64;      \
  FixedSizeBody<fftypes::Complex64> Forward16Complex64;     \
  FixedSizeBody<fftypes::Complex64> Inverse16Complex64;     \
  FixedSizeBody<fftypes::Complex64> Forward32Complex64;     \
  FixedSizeBody<fftypes::Complex64> Inverse32Complex64;     \
  FixedSizeBody<fftypes::Complex64> Forward64Complex64;     \
  FixedSizeBody<fftypes::Complex64> Inverse64Complex64;     \
  FixedSizeBody<fftypes::Complex64> Forward128Complex64;    \
  FixedSizeBody<fftypes::Complex64> Inverse128Complex64;    \
  FixedSizeBody<fftypes::Complex64> Forward256Complex64;    \
  FixedSizeBody<fftypes::Complex64> Inverse256Complex64;    \
  FixedSizeBody<fftypes::Complex128> Forward4Complex128;    \
  FixedSizeBody<fftypes::Complex128> Inverse4Complex128;    \
  FixedSizeBody<fftypes::Complex128> Forward8Complex128;    \
  FixedSizeBody<fftypes::Complex128> Inverse8Complex128;    \
  FixedSizeBody<fftypes::Complex128> Forward16Complex128;   \
  FixedSizeBody<fftypes::Complex128> Inverse16Complex128;   \
  FixedSizeBody<fftypes::Complex128> Forward32Complex128;   \
  FixedSizeBody<fftypes::Complex128> Inverse32Complex128;   \
  FixedSizeBody<fftypes::Complex128> Forward64Complex128;   \
  FixedSizeBody<fftypes::Complex128> Inverse64Complex128;   \
  FixedSizeBody<fftypes::Complex128> Forward128Complex128;  \
  FixedSizeBody<fftypes::Complex128> Inverse128Complex128;

namespace ravel::fft::asm_amd64::avx512 {
RAVEL_FFT_AVX512_FIXED_BODIES
}  // namespace ravel::fft::asm_amd64::avx512

namespace ravel::fft::asm_amd64::avx512_emulated {
RAVEL_FFT_AVX512_FIXED_BODIES
}  // namespace ravel::fft::asm_amd64::avx512_emulated

#undef RAVEL_FFT_AVX512_FIXED_BODIES

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_BODIES_H_
