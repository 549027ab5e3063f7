/*
 * Computes power-of-two Fourier transforms in passes that swap between two buffers, and builds the
 * twiddle tables those passes read. The public entry points fix precision and direction and all
 * lead to one template, which checks its arguments and the table, chooses the first output buffer
 * so that the last result needs at most one copy, and then runs the passes from the largest block
 * size down to 4. The table is built in the opposite order, smallest block first, so each pass
 * looks up its stage by block size. A table must therefore be computed before the first transform,
 * and the two loops over block sizes must stay in step.
 */
#include "ravel-fft/internal/transform/packed_stockham.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "ravel-fft/internal/transform/combine.h"

namespace ravel::fft::transform {
namespace {

using fftypes::Real;

// times(x, w, inverse): x*w, or x*conj(w) for the inverse.
template <Complex T>
inline T times(T x, T w, bool inverse) {
  return inverse ? fftypes::MulConj(x, w) : fftypes::Mul(x, w);
}

// Sums of each block go to the first half of out and twiddled differences to the second, which
// sorts the result as it goes. With n = 8 and m = 4, block 1 reads in[4..7] and writes out[2..3]
// and out[6..7]. Block 0 has by then written out[4..5], so in and out must not overlap.
template <Complex T>
bool radix2Stage(std::span<const T> in, std::span<T> out, std::span<const T> twiddle,
                 std::int64_t n, std::int64_t m, bool inverse) {
  if (m < 2) return false;
  const auto count = static_cast<std::size_t>(n);
  const auto size = static_cast<std::size_t>(m);
  const std::size_t half = size / 2;
  // The table has n entries for the full circle, so a block of size m takes every (n/m)-th one.
  // The value equals the block count, but here it serves as a stride.
  const std::size_t step = count / size;
  const std::size_t blocks = count / size;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t base = size * k;
    const std::size_t outBase = half * k;
    for (std::size_t j = 0; j < half; ++j) {
      const T a = in[base + j];
      const T b = in[base + j + half];
      out[outBase + j] = a + b;
      out[count / 2 + outBase + j] = times(a - b, twiddle[step * j], inverse);
    }
  }
  return true;
}

// Result r of each butterfly goes to quarter r of out, so the next pass finds blocks of a quarter
// of the size lying side by side. With n = m = 16, y1 for j = 2 lands in out[6], inside block 1 of
// the pass with m = 4.
template <Complex T>
bool radix4Stage(std::span<const T> in, std::span<T> out, std::span<const T> packed,
                 std::int64_t n, std::int64_t m, std::int64_t stageOffset, bool inverse) {
  if (m < 4) return false;
  const auto count = static_cast<std::size_t>(n);
  const auto size = static_cast<std::size_t>(m);
  const std::size_t span = size / 4;
  const std::size_t quarter = count / 4;
  const std::size_t blocks = count / size;
  // Nothing here checks that 3*m/4 factors follow this offset; stockhamPacked has stagesPresent
  // confirm it first, and a direct caller must ensure it.
  const T* factors = packed.data() + stageOffset;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t base = size * k;
    const std::size_t outBase = span * k;
    for (std::size_t j = 0; j < span; ++j) {
      const T w1 = factors[3 * j];
      const T w2 = factors[3 * j + 1];
      const T w3 = factors[3 * j + 2];
      const T a0 = in[base + j];
      const T a1 = in[base + j + span];
      const T a2 = in[base + j + 2 * span];
      const T a3 = in[base + j + 3 * span];
      // A four-point transform in two layers. For the forward input (0, 1, 0, 0), t0 = t1 = 0 and
      // t2 = t3 = 1, which gives y = (1, -i, -1, i). The inverse only swaps the signs of the i
      // terms in y1 and y3.
      const T t0 = a0 + a2;
      const T t1 = a0 - a2;
      const T t2 = a1 + a3;
      const T t3 = a1 - a3;
      const T y0 = t0 + t2;
      const T y2 = t0 - t2;
      const T y1 = inverse ? t1 + multiplyByI(t3) : t1 - multiplyByI(t3);
      const T y3 = inverse ? t1 - multiplyByI(t3) : t1 + multiplyByI(t3);
      out[outBase + j] = y0;
      out[quarter + outBase + j] = times(y1, w1, inverse);
      out[2 * quarter + outBase + j] = times(y2, w2, inverse);
      out[3 * quarter + outBase + j] = times(y3, w3, inverse);
    }
  }
  return true;
}

// stagesPresent(packed, first): every radix-4 pass from block size first down
// to 4 finds its stage, with all 3*m/4 of its factors inside Values.
template <Complex T>
bool stagesPresent(const PackedTwiddles<T>& packed, std::size_t first) {
  const std::size_t stages = packed.StageOffsets.size();
  const std::size_t values = packed.Values.size();
  for (std::size_t m = first; m >= 4; m /= 4) {
    const auto stage = static_cast<std::size_t>(packedStageIndex(static_cast<std::int64_t>(m)));
    if (stage >= stages) return false;
    const std::int64_t offset = packed.StageOffsets[stage];
    // The order of the tests matters: the sign is checked before the cast, and the offset against
    // the size before the unsigned subtraction, which would otherwise wrap. A table for 16 has
    // offsets 0 and 3 and 15 values, so the stage for m = 16 just fits with 15 - 3 = 12.
    if (offset < 0 || static_cast<std::size_t>(offset) > values ||
        values - static_cast<std::size_t>(offset) < 3 * (m / 4)) {
      return false;
    }
  }
  return true;
}

template <Complex T>
bool stockhamPacked(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch, const PackedTwiddles<T>* packed, bool inverse) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  // The null test must stand before packed->Radix is read.
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n || packed == nullptr ||
      packed->Radix != 4 || !std::has_single_bit(n)) {
    return false;
  }
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  // Dividing out the fours shows whether a radix-2 pass is needed: 64 leaves 1, while 32 leaves 2
  // and continues with blocks of 16. For n = 2 first becomes 1, so no radix-4 stage is asked of
  // the table.
  std::size_t rest = n;
  while (rest % 4 == 0) rest /= 4;
  if (rest != 1 && rest != 2) return false;
  const std::size_t first = rest == 2 ? n / 2 : n;
  // Every pass is checked before the first one runs, so a refusal writes
  // nothing.
  if (!stagesPresent(*packed, first)) return false;

  const auto count = static_cast<std::int64_t>(n);
  // In place means dst is exactly src (same first element, same length); the
  // first pass then writes scratch.
  const bool inPlace = dst.size() == n && static_cast<const T*>(dst.data()) == src.data();
  const std::span<T> buffers[2] = {dst.first(n), scratch.first(n)};
  // Index of the buffer that the next pass writes, 0 for dst and 1 for scratch; each pass flips
  // it, so a pass never writes the buffer it reads.
  std::size_t next = inPlace ? 1 : 0;
  std::span<const T> in = src;
  if (rest == 2) {
    // One block spans the whole array. The result can be ignored, because m is at least 2 here and
    // at least 4 in the loop below.
    radix2Stage<T>(in, buffers[next], twiddle, count, count, inverse);
    in = buffers[next];
    next ^= 1;
  }
  const std::span<const T> values = packed->Values;
  for (std::size_t m = first; m >= 4; m /= 4) {
    const auto stage = static_cast<std::size_t>(packedStageIndex(static_cast<std::int64_t>(m)));
    radix4Stage<T>(in, buffers[next], values, count, static_cast<std::int64_t>(m),
                   packed->StageOffsets[stage], inverse);
    in = buffers[next];
    next ^= 1;
  }
  // The parity of the passes decides where the result ends. For n = 16 there are two: out of place
  // they write dst, then scratch, and a copy is needed; in place they write scratch, then dst, and
  // none is.
  if (in.data() != dst.data()) std::copy_n(in.data(), n, dst.data());
  if (inverse) {
    // n is a power of two, so 1/n is computed exactly in double.
    const auto scale = static_cast<Real<T>>(1.0 / static_cast<double>(n));
    for (T& x : dst.first(n)) x = T(x.real() * scale, x.imag() * scale);
  }
  return true;
}

// Walks the stages from block size radix upwards. For n = 32 and radix 4, size 4 has step 8 and
// adds 3 values, and size 16 has step 2 and adds 12, so the offsets are 0 and 3. In the second
// stage j = 1 copies plain entries 2, 4 and 6.
template <Complex T>
std::optional<PackedTwiddles<T>> computePacked(std::int64_t n, std::int64_t radix,
                                               std::span<const T> twiddle) {
  if (n <= 0 || static_cast<std::int64_t>(twiddle.size()) < n || radix < 2 ||
      !std::has_single_bit(static_cast<std::uint64_t>(radix))) {
    return std::nullopt;
  }
  PackedTwiddles<T> table;
  table.Radix = radix;
  // PackedTwiddleLen runs the same loop over sizes, so the values are appended without
  // reallocation; a change to one loop needs the same change in the other.
  table.Values.reserve(static_cast<std::size_t>(PackedTwiddleLen(n, radix)));
  for (std::int64_t size = radix; size <= n; size *= radix) {
    table.StageOffsets.push_back(static_cast<std::int64_t>(table.Values.size()));
    // Index step*j*k: below step*size = n for j < size/radix and k < radix,
    // so no reduction modulo n is needed.
    const std::size_t step = static_cast<std::size_t>(n / size);
    for (std::size_t j = 0, base = 0; j < static_cast<std::size_t>(size / radix);
         ++j, base += step) {
      for (std::size_t k = 1, at = base; k < static_cast<std::size_t>(radix); ++k, at += base) {
        table.Values.push_back(twiddle[at]);
      }
    }
    if (size > n / radix) break;  // the next size would pass n (or overflow)
  }
  if (table.StageOffsets.empty()) return std::nullopt;
  return table;
}

}  // namespace

// The tier is a row of packedStockhamMinSize, not a rank. AVX-512 is tested before AVX2, so a
// processor with both gets row 3, whose minimum is kPackedNever, although AVX2 alone would enable
// long lengths.
int packedTierFor(const cpu::Features& features) {
  if (features.ForceGeneric) return 0;
  if (features.HasAVX512) return 3;
  if (features.HasAVX2) return 2;
  if (features.HasNEON) return 4;
  if (features.HasSSE2) return 1;
  return 0;
}

// With AVX2 as the tier, n = 2^18 is enabled in double precision (minimum 2^17) but not in single
// (2^20).
bool PackedStockhamEnabled(std::int64_t n, bool wide, const cpu::Features& features) {
  const auto tier = static_cast<std::size_t>(packedTierFor(features));
  return n >= packedStockhamMinSize[tier][wide ? 1 : 0];
}

// For n = 64 and radix 4 the stages add 3 + 12 + 48 = 63 values.
std::int64_t PackedTwiddleLen(std::int64_t n, std::int64_t radix) {
  if (radix < 2) return 0;
  std::int64_t values = 0;
  for (std::int64_t size = radix; size <= n; size *= radix) {
    values += (radix - 1) * (size / radix);
    // Comparing with n / radix before multiplying keeps size from overflowing when n is near the
    // top of the range.
    if (size > n / radix) break;
  }
  return values;
}

// Sizes between powers of four round up: 4 and below give 0, 5 to 16 give 1, and 64 gives 2.
std::int64_t packedStageIndex(std::int64_t size) {
  std::int64_t stage = 0;
  for (std::int64_t reach = 4; reach < size; ++stage) {
    // reach cannot be multiplied again without overflow, and size is still larger, so the next
    // stage is the answer.
    if (reach > std::numeric_limits<std::int64_t>::max() / 4) return stage + 1;
    reach *= 4;
  }
  return stage;
}

std::optional<PackedTwiddles<Complex64>> ComputePackedTwiddles(
    std::int64_t n, std::int64_t radix, std::span<const Complex64> twiddle) {
  return computePacked<Complex64>(n, radix, twiddle);
}

std::optional<PackedTwiddles<Complex128>> ComputePackedTwiddles(
    std::int64_t n, std::int64_t radix, std::span<const Complex128> twiddle) {
  return computePacked<Complex128>(n, radix, twiddle);
}

bool stockhamPackedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                             const PackedTwiddles<Complex64>* packed, bool inverse) {
  return stockhamPacked<Complex64>(dst, src, twiddle, scratch, packed, inverse);
}

bool stockhamPackedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                              const PackedTwiddles<Complex128>* packed, bool inverse) {
  return stockhamPacked<Complex128>(dst, src, twiddle, scratch, packed, inverse);
}

// Overloads on the element type let the direction wrappers below make the same call for both
// precisions.
bool stockhamPackedRun(std::span<Complex64> dst, std::span<const Complex64> src,
                       std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                       const PackedTwiddles<Complex64>* packed, bool inverse) {
  return stockhamPackedComplex64(dst, src, twiddle, scratch, packed, inverse);
}

bool stockhamPackedRun(std::span<Complex128> dst, std::span<const Complex128> src,
                       std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                       const PackedTwiddles<Complex128>* packed, bool inverse) {
  return stockhamPackedComplex128(dst, src, twiddle, scratch, packed, inverse);
}

bool ForwardStockhamPacked(std::span<Complex64> dst, std::span<const Complex64> src,
                           std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                           const PackedTwiddles<Complex64>* packed) {
  return stockhamPackedRun(dst, src, twiddle, scratch, packed, false);
}

bool ForwardStockhamPacked(std::span<Complex128> dst, std::span<const Complex128> src,
                           std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                           const PackedTwiddles<Complex128>* packed) {
  return stockhamPackedRun(dst, src, twiddle, scratch, packed, false);
}

// The final flag selects conjugated factors and the 1/n scaling, so a forward transform followed
// by this one gives back the input up to rounding.
bool InverseStockhamPacked(std::span<Complex64> dst, std::span<const Complex64> src,
                           std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                           const PackedTwiddles<Complex64>* packed) {
  return stockhamPackedRun(dst, src, twiddle, scratch, packed, true);
}

bool InverseStockhamPacked(std::span<Complex128> dst, std::span<const Complex128> src,
                           std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                           const PackedTwiddles<Complex128>* packed) {
  return stockhamPackedRun(dst, src, twiddle, scratch, packed, true);
}

// Runs a single pass without the length checks of stockhamPacked, so the caller answers for the
// array sizes and for keeping in and out apart.
bool stockhamRadix2StageComplex64(std::span<const Complex64> in, std::span<Complex64> out,
                                  std::span<const Complex64> twiddle, std::int64_t n,
                                  std::int64_t m, bool inverse) {
  return radix2Stage<Complex64>(in, out, twiddle, n, m, inverse);
}

bool stockhamRadix2StageComplex128(std::span<const Complex128> in, std::span<Complex128> out,
                                   std::span<const Complex128> twiddle, std::int64_t n,
                                   std::int64_t m, bool inverse) {
  return radix2Stage<Complex128>(in, out, twiddle, n, m, inverse);
}

// packed is the whole Values array, and stageOffset must be the entry of StageOffsets for m: in a
// radix-4 table m = 16 is stage 1, at offset 3.
bool stockhamRadix4StageComplex64(std::span<const Complex64> in, std::span<Complex64> out,
                                  std::span<const Complex64> packed, std::int64_t n,
                                  std::int64_t m, std::int64_t stageOffset, bool inverse) {
  return radix4Stage<Complex64>(in, out, packed, n, m, stageOffset, inverse);
}

bool stockhamRadix4StageComplex128(std::span<const Complex128> in, std::span<Complex128> out,
                                   std::span<const Complex128> packed, std::int64_t n,
                                   std::int64_t m, std::int64_t stageOffset, bool inverse) {
  return radix4Stage<Complex128>(in, out, packed, n, m, stageOffset, inverse);
}

}  // namespace ravel::fft::transform
