// The 4-point codelets: one radix-4 butterfly, straight-line, no table. All
// four inputs are read before anything is written; in place (dst begins at
// src's first element) the results pass through scratch[0, 4).
#include <array>
#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

template <Complex T, bool kInverse>
bool Dit4(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
          std::span<T> scratch) {
  constexpr std::size_t n = 4;
  if (util::UnservedReadingFirst(n, dst, src, twiddle, scratch)) return false;
  const T x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
  std::array<T, 4> y =
      kInverse ? butterfly4Inverse<T>(x0, x1, x2, x3) : butterfly4Forward<T>(x0, x1, x2, x3);
  if constexpr (kInverse) {
    // Each part times 1/4 on its own: an infinite part stays infinite and the
    // other part keeps its value (a product with 1/4 + 0i would give NaN).
    const Real<T> quarter = 0.25;
    for (T& v : y) v = T(v.real() * quarter, v.imag() * quarter);
  }
  T* work = util::SameStart(dst, src) ? scratch.data() : dst.data();
  for (std::size_t i = 0; i < n; ++i) work[i] = y[i];
  if (work != dst.data()) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = work[i];
  }
  return true;
}

}  // namespace

bool forwardDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit4<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit4<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit4<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit4<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
