// File: ravel-fft/internal/kernels/codelets_prepared.h
//
// The codelets that take a prepared twiddle table instead of the plan's
// plain one, their tables, and the 384-point and AVX-512 radix-2 codelets
// that sit on them, in single (Complex64) and double (Complex128) precision:
//
//   radix-8 ladder   powers of two 8 .. 65536: a first radix-8 pass gathered
//                    through the group-index table, radix-8 passes of span
//                    8, 64, ..., then one radix-2 or radix-4 pass when log2 n
//                    is not a multiple of 3; table of n + 8 entries;
//   radix-4 drivers  powers of two 16 .. 65536: radix-4 stages, then one
//                    radix-2 stage when log2 n is odd; table of n + 4 entries;
//   384 points       one radix-3 step over three 128-point rows, twiddles,
//                    three 128-point radix-4 transforms, an interleave;
//   AVX-512 radix 2  1024, 4096, 8192 and 16384 points with the plain table.
//
// Prepared tables. A row that names a TwiddleSize and a PrepareTwiddle
// function (twiddleSizeRadix8 / prepareTwiddleRadix8..., twiddleSizeRadix4AVX2
// / prepareTwiddleRadix4AVX2...) takes one table per direction: the forward
// codelet the one prepared with inverse false, the inverse codelet the one
// prepared with inverse true; the codelets multiply by the entries as stored.
// Entries are computed in double precision and rounded once. An inverse table
// is the entry-by-entry conjugate of the forward one. The last 16 (ladder) or
// 8 (radix-4) entries are zero and never read.
//
// Every codelet has the CodeletFunc shape (dst, src, twiddle, scratch) with
// n = src.size(). A refusal answers false before anything is written. dst may
// begin at src's first element (in place): the routine then works in scratch.
// Only dst[0, n) is written; an inverse scales exactly those n results by
// 1/n. Other overlaps (dst and src at different starts, scratch over dst or
// src) are refused, nothing written.
//
// The SIMD drivers (names with AVX2 / AVX512) check the size and hand the
// whole transform to one kernel of asm/amd64/radix_passes.h; they use the
// instruction sets their names carry and never test the processor: only call
// them where the registry would (AVX2 and FMA, or AVX-512 with both).
//
// The group-index tables are built once per size on first use (a run-once
// guard per size, safe under concurrent first use) and read without locks
// afterwards. Apart from that first build, and the 384-point codelets'
// first use of their pools, no call allocates or locks.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_CODELETS_PREPARED_H_
#define RAVEL_FFT_INTERNAL_KERNELS_CODELETS_PREPARED_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// Radix-8 ladder: size rule, prepared table, group indices.

// radix8LimitResult: the size rule's answer. limit is the length covered by
// the radix-8 passes (a power of 8), tail the last pass's radix (1, 2 or 4),
// n = limit * tail. All zero with ok false for a refused n.
struct radix8LimitResult {
  std::int64_t limit = 0;
  std::int64_t tail = 0;
  bool ok = false;
};

// radix8Limit(n): ok exactly for powers of two 8 <= n <= 65536.
radix8LimitResult radix8Limit(std::int64_t n);
// radix8SizeOK(n): radix8Limit(n).ok.
bool radix8SizeOK(std::int64_t n);

// twiddleSizeRadix8(n): n + 8 for an n the size rule accepts, else 0.
std::int64_t twiddleSizeRadix8(std::int64_t n);

// prepareTwiddleRadix8Complex64(n, inverse, dst): fills dst[0, n + 8) with
// the ladder's table for n and the direction: for each radix-8 pass of span
// m = 8, 64, ... (8m <= limit) seven runs of m entries, run d entry j =
// W^(d j n / (8m)); then the last pass's runs (tail 2: one run W^j of n/2
// entries; tail 4: three runs W^(d j) of n/4 entries); then zeros. W =
// exp(-2 pi i / n) forward, exp(+2 pi i / n) inverse. Writes nothing for a
// refused n or a dst shorter than n + 8; entries beyond n + 7 are untouched.
void prepareTwiddleRadix8Complex64(std::int64_t n, bool inverse, std::span<Complex64> dst);
void prepareTwiddleRadix8Complex128(std::int64_t n, bool inverse, std::span<Complex128> dst);

// radix8GroupIndices(n): the shared table of n/8 group starts of the first
// pass (entry g = P(8g), P the ladder's input permutation), or an empty span
// for a refused n. Built once per size; read-only for callers.
std::span<const std::int32_t> radix8GroupIndices(std::int64_t n);

// ---------------------------------------------------------------------------
// Radix-8 ladder codelets. twiddle must be the prepared table of this n and
// the codelet's direction. Refused (false, nothing written): n outside the
// size rule (or below the driver's smallest size: 32 for AVX2 and for the
// double-precision AVX-512 pair, 64 for the single-precision AVX-512 pair),
// dst or scratch shorter than n, twiddle shorter than n + 8.
//
// The portable codelets scale the inputs of the first pass by 1/n; the SIMD
// drivers pass 1/n to their kernel, which scales the first pass's outputs.

bool forwardRadix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseRadix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardRadix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool inverseRadix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// radix8AVX2Limit, radix8AVX512Limit64, radix8AVX512Limit128: the size rule
// with the smallest n raised to the driver's minimum (32, 64, 32).
radix8LimitResult radix8AVX2Limit(std::int64_t n);
radix8LimitResult radix8AVX512Limit64(std::int64_t n);
radix8LimitResult radix8AVX512Limit128(std::int64_t n);

bool forwardRadix8AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseRadix8AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardRadix8AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseRadix8AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool forwardRadix8AVX512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch);
bool inverseRadix8AVX512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch);
bool forwardRadix8AVX512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseRadix8AVX512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// Radix-4 drivers with prepared twiddles: size rule, table, group indices.

// radix4AVX2LimitResult: limit is n for a power of four, n/2 otherwise (a
// radix-2 stage over the whole array then follows the radix-4 stages).
struct radix4AVX2LimitResult {
  std::int64_t limit = 0;
  bool ok = false;
};

// radix4AVX2Limit(n): ok exactly for powers of two 16 <= n <= 65536.
radix4AVX2LimitResult radix4AVX2Limit(std::int64_t n);
bool radix4AVX2SizeOK(std::int64_t n);

// twiddleSizeRadix4AVX2(n), twiddleSizeRadix4AVX2Complex128(n): n + 4 for an
// accepted n, else 0.
std::int64_t twiddleSizeRadix4AVX2(std::int64_t n);
std::int64_t twiddleSizeRadix4AVX2Complex128(std::int64_t n);

// prepareTwiddleRadix4AVX2(n, inverse, dst), prepareTwiddleRadix4AVX2Complex128:
// fill dst[0, n + 4): for each twiddled radix-4 stage of span m = 16, 64, ...
// (m <= limit), q = m/4, three runs of q entries, run r entry j =
// W^(r j n / m); then, when limit < n, one run W^j of n/2 entries; then
// zeros. Writes nothing for a refused n or a dst shorter than n + 4.
void prepareTwiddleRadix4AVX2(std::int64_t n, bool inverse, std::span<Complex64> dst);
void prepareTwiddleRadix4AVX2Complex128(std::int64_t n, bool inverse, std::span<Complex128> dst);

// radix4GroupIndices(n): the shared table of n/4 group starts of the first
// stage, or an empty span for a refused n (which touches no size's slot).
std::span<const std::int32_t> radix4GroupIndices(std::int64_t n);

// The eight drivers: n outside the size rule false; every other refusal
// (dst or scratch shorter than n, twiddle shorter than n + 4) comes from the
// kernel, before anything is written. The Fused pairs join the last radix-4
// stage and the radix-2 stage into one pass; results are the same.
bool forwardRadix4AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseRadix4AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardRadix4AVX2FusedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch);
bool inverseRadix4AVX2FusedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch);
bool forwardRadix4AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseRadix4AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool forwardRadix4AVX2FusedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch);
bool inverseRadix4AVX2FusedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// 384 points = 3 x 128. twiddle is the plain 384-point table (entries k and
// 2k for k < 128 are read). Refused, before anything is written or any
// pooled array is taken, when dst, src, twiddle or scratch holds fewer than
// 384 elements, or when scratch overlaps dst or src without beginning at the
// same element (all of src is read, into scratch or a pooled array, before
// dst is written, so dst may lie anywhere over src). The 128-point
// sub-transforms never refuse what these
// codelets pass them; if one did, that is a broken contract (base::Fault).
// The two 384-element and 128-element work arrays come from pools shared by
// all calls of a precision (allocated on first use only).
//
// forwardDIT384Mixed..., inverseDIT384Mixed...: portable code throughout
// (the "dit384_mixed_generic" rows; safe on every processor).
// forwardDIT384MixedAVX2..., inverseDIT384MixedAVX2...: the same steps on
// the size-384 step kernels and the radix-4 AVX2 driver (the
// "dit384_mixed_avx2" rows; AVX2 and FMA only).
bool forwardDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool forwardDIT384MixedAVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch);
bool inverseDIT384MixedAVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch);
bool forwardDIT384MixedAVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch);
bool inverseDIT384MixedAVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch);

// dit384Sub128TwiddleC64(inverse), dit384Sub128TwiddleC128(inverse): the
// prepared 128-point radix-4 tables (132 entries) of the 384-point codelets,
// built once on first use and read-only afterwards.
std::span<const Complex64> dit384Sub128TwiddleC64(bool inverse);
std::span<const Complex128> dit384Sub128TwiddleC128(bool inverse);

// ---------------------------------------------------------------------------
// AVX-512 radix-2 codelets (single precision). For src of exactly 1024,
// 4096, 8192 or 16384 elements they hand the four spans and that length's
// bit-reversal table to the AVX-512 radix-2 kernel of their direction and
// answer what it answers; any other length: false, nothing written. twiddle
// is the plain n-point table.

// avx512CodeletBitrev(n): the bit-reversal table of n for those four
// lengths, an empty span for any other n.
std::span<const std::int64_t> avx512CodeletBitrev(std::int64_t n);

bool forwardAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch);
bool inverseAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_CODELETS_PREPARED_H_
