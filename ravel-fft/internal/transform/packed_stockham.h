// File: ravel-fft/internal/transform/packed_stockham.h
//
// The packed Stockham transform: a portable self-sorting power-of-two
// transform (decimation in frequency) made of an optional radix-2 pass and
// radix-4 passes that alternate between dst and scratch, with the output in
// natural order and no bit-reversal step. Each radix-4 butterfly reads its
// three twiddle factors as one contiguous triple from a PackedTwiddles table
// built at plan time (ComputePackedTwiddles); the radix-2 pass reads the plain
// n-entry table. The inverse conjugates the factors and scales by 1/n.
//
// Transform contract: n = src.size(); dst, twiddle (the plain table) and
// scratch hold at least n elements; dst may be the same array as src (then
// the first pass writes scratch); only dst[0, n) is written. n = 0: true,
// nothing written. A refusal (short arrays, no table, a table that is not of
// radix 4 or lacks a stage that n needs, n not a power of two) answers false
// before anything is written. n = 1 copies (no scaling).
//
// PackedStockhamEnabled says for which lengths, precisions and processors a
// plan builds the table.
//
// Tables are read-only after construction and may be shared by concurrent
// transforms; a transform allocates nothing and writes only dst and scratch.
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_PACKED_STOCKHAM_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_PACKED_STOCKHAM_H_

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::transform {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// PackedTwiddles<T>: the factors of every radix-Radix pass. Stage s serves
// block size Radix^(s+1); its factors begin at Values[StageOffsets[s]] and
// hold, for j = 0 .. size/Radix - 1 and within each j for k = 1 .. Radix-1,
// exp(-2 pi i j k / size). A stage depends only on its size, so a table built
// for a longer length serves a shorter one.
template <Complex T>
struct PackedTwiddles {
  std::int64_t Radix = 0;
  std::vector<std::int64_t> StageOffsets;
  std::vector<T> Values;
};

// kPackedNever: a minimum length that no length reaches.
inline constexpr std::int64_t kPackedNever = std::numeric_limits<std::int64_t>::max();

// packedStockhamMinSize[tier][wide]: the smallest length for which a plan
// builds the table; tiers 0 generic, 1 SSE2, 2 AVX2, 3 AVX-512, 4 NEON;
// column 0 single, 1 double precision.
inline constexpr std::array<std::array<std::int64_t, 2>, 5> packedStockhamMinSize = {{
    {4, 4},
    {kPackedNever, kPackedNever},
    {std::int64_t{1} << 20, std::int64_t{1} << 17},
    {kPackedNever, kPackedNever},
    {kPackedNever, kPackedNever},
}};

// packedTierFor(features): 0 with ForceGeneric, else 3 with AVX-512, 2 with
// AVX2, 4 with NEON, 1 with SSE2, otherwise 0.
int packedTierFor(const cpu::Features& features);

// PackedStockhamEnabled(n, wide, features): n reaches the minimum length of
// the processor's tier and the precision (wide: double precision).
bool PackedStockhamEnabled(std::int64_t n, bool wide, const cpu::Features& features);

// PackedTwiddleLen(n, radix): the number of values of a table for n and the
// radix: the sum of (radix-1)*size/radix over the sizes radix, radix^2, ...
// not above n (0 for n < radix or a radix below 2).
std::int64_t PackedTwiddleLen(std::int64_t n, std::int64_t radix);

// ComputePackedTwiddles(n, radix, twiddle): the table for n from the plain
// table (at least n entries); none when n <= 0, the plain table is short, the
// radix is below 2 or not a power of two, or n < radix (no stage).
std::optional<PackedTwiddles<Complex64>> ComputePackedTwiddles(
    std::int64_t n, std::int64_t radix, std::span<const Complex64> twiddle);
std::optional<PackedTwiddles<Complex128>> ComputePackedTwiddles(
    std::int64_t n, std::int64_t radix, std::span<const Complex128> twiddle);

// ForwardStockhamPacked, InverseStockhamPacked: the transform (see the file
// comment); packed may be null (the call is then refused).
bool ForwardStockhamPacked(std::span<Complex64> dst, std::span<const Complex64> src,
                           std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                           const PackedTwiddles<Complex64>* packed);
bool ForwardStockhamPacked(std::span<Complex128> dst, std::span<const Complex128> src,
                           std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                           const PackedTwiddles<Complex128>* packed);
bool InverseStockhamPacked(std::span<Complex64> dst, std::span<const Complex64> src,
                           std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                           const PackedTwiddles<Complex64>* packed);
bool InverseStockhamPacked(std::span<Complex128> dst, std::span<const Complex128> src,
                           std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                           const PackedTwiddles<Complex128>* packed);

// stockhamPackedRun(..., inverse): either direction, by precision
// (stockhamPackedComplex64 / stockhamPackedComplex128).
bool stockhamPackedRun(std::span<Complex64> dst, std::span<const Complex64> src,
                       std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                       const PackedTwiddles<Complex64>* packed, bool inverse);
bool stockhamPackedRun(std::span<Complex128> dst, std::span<const Complex128> src,
                       std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                       const PackedTwiddles<Complex128>* packed, bool inverse);
bool stockhamPackedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                             const PackedTwiddles<Complex64>* packed, bool inverse);
bool stockhamPackedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                              const PackedTwiddles<Complex128>* packed, bool inverse);

// stockhamRadix2StageComplex64/128(in, out, twiddle, n, m, inverse): one
// radix-2 pass of block size m over n elements (in and out hold n, twiddle at
// least n entries, m a power of two dividing n); false only when m < 2.
bool stockhamRadix2StageComplex64(std::span<const Complex64> in, std::span<Complex64> out,
                                  std::span<const Complex64> twiddle, std::int64_t n,
                                  std::int64_t m, bool inverse);
bool stockhamRadix2StageComplex128(std::span<const Complex128> in, std::span<Complex128> out,
                                   std::span<const Complex128> twiddle, std::int64_t n,
                                   std::int64_t m, bool inverse);

// stockhamRadix4StageComplex64/128(in, out, packed, n, m, stageOffset,
// inverse): one radix-4 pass of block size m, its factors read from
// packed[stageOffset] on (3*m/4 values); false only when m < 4.
bool stockhamRadix4StageComplex64(std::span<const Complex64> in, std::span<Complex64> out,
                                  std::span<const Complex64> packed, std::int64_t n,
                                  std::int64_t m, std::int64_t stageOffset, bool inverse);
bool stockhamRadix4StageComplex128(std::span<const Complex128> in, std::span<Complex128> out,
                                   std::span<const Complex128> packed, std::int64_t n,
                                   std::int64_t m, std::int64_t stageOffset, bool inverse);

// packedStageIndex(size): the stage of a radix-4 pass of block size size: how
// often 4 must be multiplied by 4 to reach at least size (0 for 4, 1 for 16).
std::int64_t packedStageIndex(std::int64_t size);

}  // namespace ravel::fft::transform

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_PACKED_STOCKHAM_H_
