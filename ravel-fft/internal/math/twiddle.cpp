// The plain table of forward twiddle factors.
#include <cmath>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::math {
namespace {

// -2 pi in double precision (-6.283185307179586).
constexpr double kMinusTwoPi = -0x1.921fb54442d18p+2;

}  // namespace

// Entry k is e^(-2 pi i k / n), clockwise from 1: n = 4 gives 1, -i, -1, i up to rounding.
template <Complex T>
memory::AlignedBuffer<T> ComputeTwiddleFactors(std::int64_t n) {
  using R = fftypes::Real<T>;
  if (n < 1) return {};
  memory::AlignedBuffer<T> table(n);
  const double dn = static_cast<double>(n);
  for (std::int64_t k = 0; k < n; ++k) {
    // The angle, sine and cosine are computed in double for both element types; narrowing to R
    // comes last, so Complex64 entries do not accumulate float error.
    const double theta = (static_cast<double>(k) * kMinusTwoPi) / dn;
    table[static_cast<std::size_t>(k)] =
        T(static_cast<R>(std::cos(theta)), static_cast<R>(std::sin(theta)));
  }
  return table;
}

// The template body is visible in this file alone, so other translation units link against these
// instantiations.
template memory::AlignedBuffer<Complex64> ComputeTwiddleFactors<Complex64>(
    std::int64_t n);
template memory::AlignedBuffer<Complex128> ComputeTwiddleFactors<Complex128>(
    std::int64_t n);

memory::AlignedBuffer<Complex64> ComputeTwiddleFactorsComplex64(
    std::int64_t n) {
  return ComputeTwiddleFactors<Complex64>(n);
}

memory::AlignedBuffer<Complex128> ComputeTwiddleFactorsComplex128(
    std::int64_t n) {
  return ComputeTwiddleFactors<Complex128>(n);
}

}  // namespace ravel::fft::math
