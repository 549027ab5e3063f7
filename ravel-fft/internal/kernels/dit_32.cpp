// The 32-point radix-4-then-2 and direct-sum codelets (the radix-2 form is
// in dit_radix2_fixed.cpp).
#include <algorithm>
#include <array>
#include <cstddef>

#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;

// Computes 32-point transforms in two ways that share one contract. Radix4Then2 reorders the
// input, then runs two radix-4 stages and one radix-2 stage; Radix32 sums all 32 products for each
// output. Both build the result in a work area, which is scratch when dst starts where src does
// and dst otherwise, then copy back if needed and finally scale the inverse. The exported
// functions only fix the element type and direction.
constexpr std::size_t kN = 32;

// Radix4Then2: permuted load into the work area (dst, or scratch in place),
// then every stage in place there.
template <Complex T, bool kInverse>
bool Radix4Then2(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch) {
  // A refusal returns here, before dst or scratch has been written.
  if (util::Unserved(kN, dst, src, twiddle, scratch)) return false;
  const bool in_place = util::SameStart(dst, src);
  T* work = in_place ? scratch.data() : dst.data();
  const T* tw = twiddle.data();
  // The load is out of order, so writing straight into a dst that is also src would overwrite
  // elements still to be read; hence scratch in place.
  for (std::size_t i = 0; i < kN; ++i) work[i] = src[bitrev32Radix4Then2[i]];

  // Eight groups of four neighbours. The twiddles of this stage are all 1, so none are applied.
  for (std::size_t q = 0; q < kN; q += 4) {
    const std::array<T, 4> y =
        butterfly4<T, kInverse>(work[q], work[q + 1], work[q + 2], work[q + 3]);
    for (std::size_t r = 0; r < 4; ++r) work[q + r] = y[r];
  }
  // Two blocks of 16, each joining four 4-point results. The table is for 32 points, so a 16-point
  // twiddle sits at twice its index: j = 3 in block 0 multiplies work[7], work[11] and work[15] by
  // tw[6], tw[12] and tw[18].
  for (std::size_t b = 0; b < kN; b += 16) {
    for (std::size_t j = 0; j < 4; ++j) {
      const T x0 = work[b + j];
      T x1 = work[b + j + 4];
      T x2 = work[b + j + 8];
      T x3 = work[b + j + 12];
      // At j = 0 all three factors would be tw[0], so the products are skipped.
      if (j != 0) {
        x1 = util::MulTwiddle<T, kInverse, false>(x1, tw[2 * j]);
        x2 = util::MulTwiddle<T, kInverse, false>(x2, tw[4 * j]);
        x3 = util::MulTwiddle<T, kInverse, false>(x3, tw[6 * j]);
      }
      const std::array<T, 4> y = butterfly4<T, kInverse>(x0, x1, x2, x3);
      for (std::size_t r = 0; r < 4; ++r) work[b + j + 4 * r] = y[r];
    }
  }
  // Joins the two 16-point halves: i = 5 combines work[5] with work[21] times tw[5] and writes the
  // sum and difference back to the same two slots.
  for (std::size_t i = 0; i < 16; ++i) {
    const T u = work[i];
    const T t = util::MulTwiddle<T, kInverse, false>(work[i + 16], tw[i]);
    work[i] = u + t;
    work[i + 16] = u - t;
  }
  if (in_place) std::copy(work, work + kN, dst.data());
  // Scaling by 1/32 comes after the copy back, so one call on dst covers both paths.
  if constexpr (kInverse) util::ScaleFirst(dst, kN, util::InverseScale<T>(kN));
  return true;
}

// Radix32: one accumulated sum per output, terms in index order.
template <Complex T, bool kInverse>
bool Radix32(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  if (util::Unserved(kN, dst, src, twiddle, scratch)) return false;
  const bool in_place = util::SameStart(dst, src);
  // Each output reads every input, so in place the first store into dst would already spoil src
  // for k = 1.
  T* work = in_place ? scratch.data() : dst.data();
  const T* tw = twiddle.data();
  // Costs 32 x 32 products. The exponent wraps at the table length: j = 5, k = 13 gives 65 % 32 =
  // 1, so tw[1]. Changing the order of the terms can change the rounding.
  for (std::size_t k = 0; k < kN; ++k) {
    T acc(0, 0);
    for (std::size_t j = 0; j < kN; ++j)
      acc += util::MulTwiddle<T, kInverse, false>(src[j], tw[(j * k) % kN]);
    work[k] = acc;
  }
  if (in_place) std::copy(work, work + kN, dst.data());
  if constexpr (kInverse) util::ScaleFirst(dst, kN, util::InverseScale<T>(kN));
  return true;
}

}  // namespace

bool forwardDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) {
  return Radix4Then2<Complex64, false>(dst, src, twiddle, scratch);
}
// The result is already divided by 32, so callers must not scale it again.
bool inverseDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) {
  return Radix4Then2<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) {
  return Radix4Then2<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) {
  return Radix4Then2<Complex128, true>(dst, src, twiddle, scratch);
}

// Unlike the staged form, this one reads all 32 twiddle entries.
bool forwardDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix32<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix32<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix32<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix32<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
