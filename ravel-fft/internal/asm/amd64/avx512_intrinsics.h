// File: ravel-fft/internal/asm/amd64/avx512_intrinsics.h
//
// The one include of every *_avx512.cpp kernel file, first of all its
// includes. It gives the file the x86 AVX-512 intrinsics and the namespace its
// bodies live in:
//
//   module build        <immintrin.h>, the real instructions (the file is
//                       compiled with -mavx512f -mavx2 -mfma);
//                       RAVEL_FFT_AVX512_NS is avx512.
//   RAVEL_FFT_AVX512_EMULATED (the tests' second copy, compiled with
//                       -mavx2 -mfma only): the same intrinsic names, carried
//                       by SIMD Everywhere's portable implementation (fused
//                       operations stay fused on AVX2 + FMA), plus the shims
//                       of avx512_shims.h for intrinsics it lacks;
//                       RAVEL_FFT_AVX512_NS is avx512_emulated.
//
// A kernel file defines its bodies in
// namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS (helpers in an unnamed
// namespace inside it), so the two copies never share a symbol; the emulated
// copy is linked into the kernel tests only, never into the module.
//
// RAVEL_FFT_AVX512_INLINE (before a helper of the unnamed namespace) and
// RAVEL_FFT_AVX512_UNROLL (before a loop of fixed count, at most 16 rounds)
// make straight-line bodies: in the module build the helper is forced inline
// and the loop fully unrolled. The emulated copy leaves both to the
// compiler: it runs the same operations in the same order, so it gives the
// same bits, and forced, its portable intrinsics take many times longer to
// compile (minutes per file under the sanitizers).
//
// Kernels use AVX-512 Foundation intrinsics only (the 32/64-bit integer
// exclusive or with casts, not _mm512_xor_ps, which needs DQ): the module
// build rejects anything else, the emulated build would not.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_INTRINSICS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_INTRINSICS_H_

#if defined(RAVEL_FFT_AVX512_EMULATED)

#if defined(__AVX512F__)
#error "the emulated AVX-512 copy must be compiled without -mavx512f"
#endif
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "ravel-fft/internal/asm/amd64/avx512_shims.h"

#define RAVEL_FFT_AVX512_NS avx512_emulated
#define RAVEL_FFT_AVX512_INLINE
#define RAVEL_FFT_AVX512_UNROLL

#else

#include <immintrin.h>

#define RAVEL_FFT_AVX512_NS avx512
#define RAVEL_FFT_AVX512_INLINE [[gnu::always_inline]] inline
#define RAVEL_FFT_AVX512_UNROLL _Pragma("GCC unroll 16")

#endif

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_INTRINSICS_H_
