// File: ravel-fft/internal/asm/amd64/mixed_radix_stages.h
//
// The AVX2 combine-stage kernels of the mixed-radix engine, one per radix
// (3, 5, 7, 11) and precision. A stage of radix R and span s joins R rows of
// s elements (row k = elements k*s to k*s + s - 1 of src, the k-th
// sub-transform): for each column j it forms x_0 = src[j] and x_k = src[k*s
// + j] * twiddle[k*s + j], and writes the unscaled R-point DFT of the column
// (forward, or inverse when `inverse`) to dst[q*s + j], q = 0..R-1. twiddle
// is the engine's stage table, already conjugated for the inverse (its row 0
// is never read). Only the columns below s rounded down to 4 (single
// precision) or 2 (double precision) are computed; the rest of dst is left
// for the caller's portable tail, and a span without a full step does
// nothing. dst may be the same array as src. Nothing is allocated or kept.
//
// dst, src and twiddle must each hold at least R * s elements (a shorter
// array, or a negative span, is a contract violation: base::Fault). The
// arithmetic runs in AVX2 with fused multiply-adds on a processor with AVX2
// and FMA; elsewhere the same columns are computed by the portable
// butterflies (same values within rounding), so a direct call never executes
// an instruction the processor lacks.
//
// RegisterMixedRadixStageKernels(): installs the eight kernels as the
// engine's stage kernels (fft::RegisterMixedRadixStageKernels64/128, static
// tables). Run once by the codelet registries' start-up fill; it looks at no
// processor feature (the engine's gate does).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

using MixedRadixStageSignature64 = void(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle, std::int64_t span,
                                        bool inverse);
using MixedRadixStageSignature128 = void(std::span<Complex128> dst,
                                         std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle, std::int64_t span,
                                         bool inverse);

MixedRadixStageSignature64 MixedRadixStage3Complex64AVX2Asm;
MixedRadixStageSignature64 MixedRadixStage5Complex64AVX2Asm;
MixedRadixStageSignature64 MixedRadixStage7Complex64AVX2Asm;
MixedRadixStageSignature64 MixedRadixStage11Complex64AVX2Asm;
MixedRadixStageSignature128 MixedRadixStage3Complex128AVX2Asm;
MixedRadixStageSignature128 MixedRadixStage5Complex128AVX2Asm;
MixedRadixStageSignature128 MixedRadixStage7Complex128AVX2Asm;
MixedRadixStageSignature128 MixedRadixStage11Complex128AVX2Asm;

void RegisterMixedRadixStageKernels();

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_MIXED_RADIX_STAGES_H_
