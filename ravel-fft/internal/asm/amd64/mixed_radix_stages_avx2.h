// File: ravel-fft/internal/asm/amd64/mixed_radix_stages_avx2.h
//
// The AVX2 bodies of the mixed-radix stage kernels (mixed_radix_stages.h),
// compiled for AVX2 and FMA in mixed_radix_stages_avx2.cpp. A body checks
// nothing and must only run on a processor with AVX2 and FMA: the kernels of
// mixed_radix_stages.cpp check the arrays and the processor first. dst, src
// and twiddle each hold at least R * span elements; dst may be src.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_AVX2_H_

#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_mixed {

using fftypes::Complex128;
using fftypes::Complex64;

// StageBody<T>: (dst, src, twiddle, span, inverse).
template <class T>
using StageBody = void(T* dst, const T* src, const T* twiddle, std::int64_t span, bool inverse);

StageBody<Complex64> Stage3Complex64;
StageBody<Complex64> Stage5Complex64;
StageBody<Complex64> Stage7Complex64;
StageBody<Complex64> Stage11Complex64;
StageBody<Complex128> Stage3Complex128;
StageBody<Complex128> Stage5Complex128;
StageBody<Complex128> Stage7Complex128;
StageBody<Complex128> Stage11Complex128;

}  // namespace ravel::fft::asm_amd64::avx2_mixed

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_AVX2_H_
