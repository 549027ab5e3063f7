/*
 * Runs a radix-4 transform by loading the input in digit-reversed order and then merging groups of
 * 4, 16, 64 and so on up to n inside one work array. The public entry points lead to
 * radix4Transform, which picks the forward or inverse instance of run. Checks come first, then
 * load, stages, copy-out and scaling, and that order matters because the last two act on finished
 * values.
 */
#include "ravel-fft/internal/kernels/radix4.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// run<T, kInverse>: checks, digit-reversed load, radix-4 stages, copy-out,
// scaling.
template <Complex T, bool kInverse>
bool run(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
         std::span<T> scratch) {
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  if (!math::IsPowerOf4(static_cast<std::int64_t>(n))) return false;

  // The digit-reversed load would overwrite inputs not yet read if it wrote over src, so an
  // in-place call works in scratch.
  const bool in_place = util::SameStart(dst, src);
  T* work = in_place ? scratch.data() : dst.data();
  const T* in = src.data();
  // A power of four has two trailing zero bits per base-4 digit: 64 has 6, hence 3 digits.
  const int digits = std::countr_zero(n) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    std::size_t x = i;
    for (int d = 0; d < digits; ++d) {
      // Moves the lowest digit of x to the end of r. For n = 16 and i = 6 (digits 1, 2), r becomes
      // 2 and then 4 * 2 + 1 = 9, so work[6] takes in[9].
      r = 4 * r + (x & 3);
      x >>= 2;
    }
    work[i] = in[r];
  }

  const T* tw = twiddle.data();
  for (std::size_t s = 4; s <= n; s *= 4) {
    // A group of s needs s-th roots, which are every (n / s)-th entry of the n-point table. For n
    // = 16 the stages use step 4 with quarter 1, then step 1 with quarter 4.
    const std::size_t step = n / s;
    const std::size_t quarter = s / 4;
    for (std::size_t base = 0; base < n; base += s) {
      T* p0 = work + base;
      T* p1 = p0 + quarter;
      T* p2 = p1 + quarter;
      T* p3 = p2 + quarter;
      for (std::size_t j = 0; j < quarter; ++j) {
        const T a0 = p0[j];
        const T a1 = util::MulTwiddle<T, kInverse, false>(p1[j], tw[j * step]);
        const T a2 = util::MulTwiddle<T, kInverse, false>(p2[j], tw[2 * j * step]);
        const T a3 = util::MulTwiddle<T, kInverse, false>(p3[j], tw[3 * j * step]);
        const std::array<T, 4> y = kInverse ? butterfly4Inverse<T>(a0, a1, a2, a3)
                                            : butterfly4Forward<T>(a0, a1, a2, a3);
        // The four inputs were copied into a0 to a3 first, so the results can replace them in the
        // same places.
        p0[j] = y[0];
        p1[j] = y[1];
        p2[j] = y[2];
        p3[j] = y[3];
      }
    }
  }

  // Must precede the scaling, which works on dst.
  if (in_place) std::copy(work, work + n, dst.data());
  if constexpr (kInverse) util::ScaleFirst(dst, n, util::InverseScale<T>(n));
  return true;
}

}  // namespace

template <Complex T>
bool radix4Transform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch, bool inverse) {
  // The direction becomes a template argument here, so the inner loop does not test it at run
  // time.
  return inverse ? run<T, true>(dst, src, twiddle, scratch)
                 : run<T, false>(dst, src, twiddle, scratch);
}

template bool radix4Transform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                         std::span<const Complex64>, std::span<Complex64>, bool);
template bool radix4Transform<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                          std::span<const Complex128>, std::span<Complex128>,
                                          bool);

bool forwardRadix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return radix4Forward<Complex128>(dst, src, twiddle, scratch);
}

bool inverseRadix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return radix4Inverse<Complex128>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
