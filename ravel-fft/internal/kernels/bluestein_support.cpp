/*
 * Supplies the parts of Bluestein's algorithm, which computes an n-point DFT as a cyclic
 * convolution of a padded length m. The chirp comes first, then its conjugate laid out cyclically
 * over m slots, then the forward transform of that layout, which is the filter. Each convolution
 * transforms its input, multiplies it by this filter and transforms back. Forward and inverse
 * sub-transforms of both stages go through one helper, which tries the size dispatcher before the
 * radix-2 routine and panics if neither takes the call. Nothing is kept between calls: tables and
 * scratch come from the caller.
 */
#include "ravel-fft/internal/kernels/bluestein_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/dit.h"

namespace ravel::fft::kernels {
namespace {

// ditDispatcher<T, kInverse>(): the size dispatcher of the element's
// precision, read at each call.
template <Complex T, bool kInverse>
CodeletFunc<T> ditDispatcher() {
  // The branch has to be if constexpr: the two precisions give different pointer types, and only
  // one of them converts to CodeletFunc<T>.
  if constexpr (std::same_as<T, Complex64>) {
    return kInverse ? InverseDITComplex64 : ForwardDITComplex64;
  } else {
    return kInverse ? InverseDITComplex128 : ForwardDITComplex128;
  }
}

// Lengths up to this go to the size dispatcher first.
constexpr std::size_t kDispatcherLimit = 4096;

// Has no result to check: on return dst holds the transform, since a refusal by both routines ends
// in the panic. The length that picks the route is src.size().
template <Complex T, bool kInverse>
void subTransform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  if (src.size() <= kDispatcherLimit) {
    const CodeletFunc<T> dispatcher = ditDispatcher<T, kInverse>();
    // A routine that answers false has written nothing, by the CodeletFunc contract. The fallback
    // therefore still finds its input intact, even when dst and src are the same span.
    if (dispatcher != nullptr && dispatcher(dst, src, twiddle, scratch)) return;
  }
  const bool done = kInverse ? ditInverseBitrev<T>(dst, src, twiddle, scratch, bitrev)
                             : ditForwardBitrev<T>(dst, src, twiddle, scratch, bitrev);
  if (!done) {
    // The convolution would go on with whatever dst held: a wrong result
    // reported as a finished transform.
    base::Panicf(
        "ravelfft: radix-2 Bluestein sub-FFT rejected size %d (caller contract violation)",
        src.size());
  }
}

}  // namespace

// Element k is exp(-i pi k^2 / n). For n = 4, kk runs 0, 1, 4, 1 (9 reduced by 8), giving the
// angles 0, -pi/4, -pi, -pi/4.
template <Complex T>
std::vector<T> ComputeChirpSequence(std::int64_t n) {
  if (n < 1) return {};
  using R = fftypes::Real<T>;
  std::vector<T> chirp(static_cast<std::size_t>(n));
  // Angles are computed in double for both precisions; only the finished cosine and sine are
  // rounded to R.
  const double invN = 1.0 / static_cast<double>(n);
  // exp(-i pi k^2 / n) has period 2n in k^2, so the exponent is kept as
  // k^2 mod 2n, exactly, and the angle stays within (-2 pi, 0]: the
  // unreduced k^2 would make it as large as n pi, and the rounding of so
  // large an angle grows with n. The residue follows k by
  // (k + 1)^2 = k^2 + 2k + 1; every term is below 2n, so the sum stays
  // below 4n and fits in 64 bits for every length a plan accepts.
  const std::uint64_t twoN = 2 * static_cast<std::uint64_t>(n);
  std::uint64_t kk = 0;  // k*k mod 2n
  for (std::int64_t k = 0; k < n; ++k) {
    const double theta = static_cast<double>(kk) * -3.141592653589793 * invN;
    chirp[static_cast<std::size_t>(k)] =
        T(static_cast<R>(std::cos(theta)), static_cast<R>(std::sin(theta)));
    kk += 2 * static_cast<std::uint64_t>(k) + 1;
    // One subtraction is enough to bring kk back below 2n, because the sum before it is below 4n.
    if (kk >= twoN) kk -= twoN;
  }
  return chirp;
}

// Lays out conj(chirp) so that index -k lands on slot m - k, as a cyclic convolution of length m
// needs. For n = 3 and m = 8, slots 0, 1, 2 hold the values, 7 and 6 repeat those of 1 and 2, and
// 3 to 5 stay zero.
template <Complex T>
std::vector<T> BuildBluesteinSequence(std::int64_t n, std::int64_t m, std::span<const T> chirp) {
  if (n < 1) base::Panicf("ravelfft: Bluestein sequence needs n >= 1, got %d", n);
  // m >= 2n - 1, written so that nothing overflows.
  if (m < 1 || static_cast<std::uint64_t>(n) > (static_cast<std::uint64_t>(m) + 1) / 2) {
    // With n = 3, m = 5 passes, as (5 + 1) / 2 = 3; m = 4 ends here, as 5 / 2 truncates to 2.
    base::Panicf("ravelfft: Bluestein padded length %d is shorter than 2n - 1 for n = %d", m, n);
  }
  // A longer chirp is accepted; only its first n values are read.
  if (chirp.size() < static_cast<std::uint64_t>(n)) {
    base::Panicf("ravelfft: Bluestein chirp holds %d values, need %d", chirp.size(), n);
  }
  // The vector starts out all zero, and the gap between the two halves relies on that.
  std::vector<T> b(static_cast<std::size_t>(m));
  const std::size_t nn = static_cast<std::size_t>(n);
  const std::size_t mm = static_cast<std::size_t>(m);
  b[0] = std::conj(chirp[0]);
  for (std::size_t k = 1; k < nn; ++k) {
    const T c = std::conj(chirp[k]);
    b[k] = c;
    // The lowest mirrored slot is m - n + 1, which is at least n because m >= 2n - 1, so the two
    // halves never overwrite each other.
    b[mm - k] = c;
  }
  return b;
}

// The twiddles and scratch must fit the padded length m, not n, since the transform runs over all
// of b.
template <Complex T>
std::vector<T> ComputeBluesteinFilter(std::int64_t n, std::int64_t m, std::span<const T> chirp,
                                      std::span<const T> twiddles, std::span<T> scratch) {
  std::vector<T> b = BuildBluesteinSequence<T>(n, m, chirp);
  // Runs in place, with b as both input and output. No bit-reversal table is supplied here, so the
  // radix-2 fallback gets an empty one.
  bluesteinSubForward<T>(b, b, twiddles, scratch, {});
  return b;
}

// Leaves in dst the cyclic convolution of x with the sequence behind the filter. x needs the
// length of dst: the transforms take their size from src, the product loop from dst. Multiplying
// by the chirp before and after is left to the caller.
template <Complex T>
void BluesteinConvolution(std::span<T> dst, std::span<const T> x, std::span<const T> filter,
                          std::span<const T> twiddles, std::span<T> scratch,
                          std::span<const std::int64_t> bitrev) {
  // Checked before the first transform, so a short filter panics with dst still unwritten. Extra
  // filter values are ignored.
  if (filter.size() < dst.size()) {
    base::Panicf("ravelfft: Bluestein filter holds %d values, the convolution %d", filter.size(),
                 dst.size());
  }
  bluesteinSubForward<T>(dst, x, twiddles, scratch, bitrev);
  T* d = dst.data();
  const T* f = filter.data();
  for (std::size_t i = 0; i < dst.size(); ++i) d[i] = fftypes::Mul(d[i], f[i]);
  // No scaling follows, because the inverse already includes the division by the transform length.
  // It takes the same forward twiddles as the first transform.
  bluesteinSubInverse<T>(dst, dst, twiddles, scratch, bitrev);
}

template <Complex T>
void bluesteinSubForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  subTransform<T, false>(dst, src, twiddle, scratch, bitrev);
}

template <Complex T>
void bluesteinSubInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  subTransform<T, true>(dst, src, twiddle, scratch, bitrev);
}

// The template bodies exist only in this source file, so other files can link only to the
// instantiations listed here. A changed signature has to be repeated in both precisions.
template std::vector<Complex64> ComputeChirpSequence<Complex64>(std::int64_t);
template std::vector<Complex128> ComputeChirpSequence<Complex128>(std::int64_t);
template std::vector<Complex64> BuildBluesteinSequence<Complex64>(std::int64_t, std::int64_t,
                                                                  std::span<const Complex64>);
template std::vector<Complex128> BuildBluesteinSequence<Complex128>(std::int64_t, std::int64_t,
                                                                    std::span<const Complex128>);
template std::vector<Complex64> ComputeBluesteinFilter<Complex64>(std::int64_t, std::int64_t,
                                                                  std::span<const Complex64>,
                                                                  std::span<const Complex64>,
                                                                  std::span<Complex64>);
template std::vector<Complex128> ComputeBluesteinFilter<Complex128>(
    std::int64_t, std::int64_t, std::span<const Complex128>, std::span<const Complex128>,
    std::span<Complex128>);
template void BluesteinConvolution<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                              std::span<const Complex64>,
                                              std::span<const Complex64>, std::span<Complex64>,
                                              std::span<const std::int64_t>);
template void BluesteinConvolution<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                               std::span<const Complex128>,
                                               std::span<const Complex128>, std::span<Complex128>,
                                               std::span<const std::int64_t>);
template void bluesteinSubForward<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                             std::span<const Complex64>, std::span<Complex64>,
                                             std::span<const std::int64_t>);
template void bluesteinSubForward<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                              std::span<const Complex128>, std::span<Complex128>,
                                              std::span<const std::int64_t>);
template void bluesteinSubInverse<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                             std::span<const Complex64>, std::span<Complex64>,
                                             std::span<const std::int64_t>);
template void bluesteinSubInverse<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                              std::span<const Complex128>, std::span<Complex128>,
                                              std::span<const std::int64_t>);

}  // namespace ravel::fft::kernels
