// File: ravel-fft/internal/asm/amd64/radix_passes.h
//
// The multi-stage radix-8 and radix-4 passes and the size-384 steps: the
// kernels under the prepared-table codelets of kernels/codelets_prepared.h.
//
// Radix passes: (dst, src, twiddle, scratch, groups, limit, inverse[, fused],
// scale) with n = src.size(). They answer false, before writing anything,
// when n is below the pass's minimum (Radix8Complex64Asm 32,
// Radix8AVX512Complex64Asm 64, the double-precision radix-8 passes 32, the
// radix-4 passes 16), not a power of two or above 65536, limit is not the
// size rule's value for n (radix 8: the largest power of 8 dividing n;
// radix 4: of 4), dst or scratch is shorter than n, twiddle shorter than
// n + 8 (radix 8) or n + 4 (radix 4), or groups shorter than n/8 (n/4).
// Otherwise they transform src[0, n) into dst[0, n) and answer true: the
// first stage gathers src[groups[g] + k n/R], applies the radix-R butterfly of
// the direction and multiplies its R outputs by scale (the inverse codelets
// pass 1/n); then the later radix-R stages up to limit from the prepared
// table (the layouts of codelets_prepared.h), then a radix-2 (or, radix 8,
// radix-4) last stage when limit < n. The work area is dst, or scratch when
// dst begins at src's first element (copied into dst at the end). The
// callers guarantee what the passes do not test: groups and twiddle the
// tables of n (and of the call's direction); the AVX2 passes stay inside
// their arrays even with a group table of another rule. The fused flag of the radix-4
// passes joins the last radix-4 stage with the radix-2 stage into one sweep;
// the results are bit for bit the same.
//
// Size-384 steps, in place on a 384-element array seen as three rows of 128:
// the twiddle steps multiply row 1 by twiddle[k] and row 2 by twiddle[2k]
// (conjugated in the Conj form; twiddle the plain 384-point table, of which
// entries 0 to 254 are read); the butterfly steps take the unscaled 3-point
// DFT down each column. A dst shorter than 384 elements, or a twiddle table
// shorter than 255 entries, is a broken contract: base::Fault ("ravelfft:
// ..."), before anything is written.
//
// The AVX2 kernels (Radix8Complex64Asm, Radix8Complex128Asm,
// Radix4Complex64Asm, Radix4Complex128Asm and the eight size-384 steps) run
// AVX2 and FMA code on a processor that has both, and the same stages in
// portable code on one that does not (same results within rounding), so a
// direct call never executes an instruction the processor lacks. The AVX2
// forms fuse the twiddle products (one multiply and one fused
// multiply-alternating-add); the radix-3 butterflies never fuse. The
// AVX-512 passes likewise run their AVX-512 bodies (radix_passes_avx512.h,
// the same stages and roundings as the AVX2 passes, eight or four values per
// vector) on a processor with AVX-512, AVX2 and FMA, and the portable stages
// elsewhere.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

bool Radix8Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        float scale);
bool Radix8Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         double scale);
bool Radix8AVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, float scale);
bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale);

bool Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        bool fused, float scale);
bool Radix4Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         bool fused, double scale);

void ApplyTwiddle384Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> twiddle);
void ApplyConjTwiddle384Complex64Asm(std::span<Complex64> dst,
                                     std::span<const Complex64> twiddle);
void ApplyTwiddle384Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> twiddle);
void ApplyConjTwiddle384Complex128Asm(std::span<Complex128> dst,
                                      std::span<const Complex128> twiddle);
void Radix3Butterflies384ForwardComplex64Asm(std::span<Complex64> dst);
void Radix3Butterflies384InverseComplex64Asm(std::span<Complex64> dst);
void Radix3Butterflies384ForwardComplex128Asm(std::span<Complex128> dst);
void Radix3Butterflies384InverseComplex128Asm(std::span<Complex128> dst);

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_H_
