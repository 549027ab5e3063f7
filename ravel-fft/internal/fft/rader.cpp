/*
 * Builds the tables that turn a DFT of prime length p into a cyclic convolution of length L = p -
 * 1, and decides for which lengths that route is taken. ComputeRaderTables lists the powers of a
 * primitive root once and derives both permutations and both root sequences from that list. It
 * then passes the sequences through raderFilterFFT, so the stored filters are already spectra. The
 * twiddle table has to exist before that last step, because the filter transforms read it.
 */
#include "ravel-fft/internal/fft/rader.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/fft/bluestein.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

// mulMod(a, b, p): a * b mod p without overflow (a, b < p).
std::int64_t mulMod(std::int64_t a, std::int64_t b, std::int64_t p) {
  const unsigned __int128 product =
      static_cast<unsigned __int128>(static_cast<std::uint64_t>(a)) *
      static_cast<std::uint64_t>(b);
  return static_cast<std::int64_t>(product % static_cast<std::uint64_t>(p));
}

}  // namespace

bool raderConvolutionWins(std::int64_t L) {
  if (L < 1) return false;
  if (math::IsPowerOf2(L)) return true;
  // The lowest set bit gives t: L = 112 has four trailing zero bits, so t = 16 and rest = 7. The 7
  // survives the division loop, and 16 >= 16 with 7 <= 33 gives true.
  const std::int64_t t = std::int64_t{1} << std::countr_zero(static_cast<std::uint64_t>(L));
  std::int64_t rest = L / t;
  for (const std::int64_t f : {3, 5}) {
    while (rest % f == 0) rest /= f;
  }
  if (rest == 1) return L >= 96 && t >= 8;
  if (L >= 2048) return t >= 4;
  return t >= 16 && L / t <= 33;
}

bool RaderEligible(std::int64_t n) {
  if (n <= 6) return false;
  const std::int64_t L = n - 1;
  // The primality test runs only for lengths that pass the other two.
  return math::IsMixedRadixSmooth(L) && raderConvolutionWins(L) && math::IsPrime(n);
}

template <Complex T>
void raderFilterFFT(std::span<T> buf, std::span<const T> twiddle, std::span<T> scratch) {
  if (math::IsPowerOf2(static_cast<std::int64_t>(buf.size()))) {
    if (!kernels::DITForward(buf, buf, twiddle, scratch)) {
      base::Panicf(
          "ravelfft: DIT driver rejected Rader filter FFT size %d (planner/engine contract "
          "violation)",
          buf.size());
    }
    return;
  }
  mixedRadixOrAbort<T, false>(buf, buf, twiddle, scratch);
}

template <Complex T>
RaderTables<T> ComputeRaderTables(std::int64_t p, std::span<T> scratch) {
  if (!math::IsPrime(p)) base::Panicf("ravelfft: Rader length %d is not a prime", p);
  using R = fftypes::Real<T>;
  const std::int64_t g = math::PrimitiveRoot(p);
  const std::int64_t L = p - 1;
  const std::size_t len = static_cast<std::size_t>(L);

  std::vector<std::int64_t> pw(len);
  pw[0] = 1;
  for (std::size_t i = 1; i < len; ++i) pw[i] = mulMod(pw[i - 1], g, p);

  RaderTables<T> t;
  t.permOut = pw;
  t.permIn.resize(len);
  t.permIn[0] = 1;
  // g^L = 1 mod p, so g^(L-q) is the inverse of g^q. With p = 7 and g = 3, pw is 1 3 2 6 4 5 and
  // permIn becomes 1 5 4 6 2 3. Entry 0 is set apart because pw[len] does not exist.
  for (std::size_t q = 1; q < len; ++q) t.permIn[q] = pw[len - q];

  t.filter.resize(len);
  t.filterInv.resize(len);
  const double pd = static_cast<double>(p);
  for (std::size_t r = 0; r < len; ++r) {
    const double angle = -6.283185307179586 * static_cast<double>(pw[r]) / pd;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    t.filter[r] = T(static_cast<R>(c), static_cast<R>(s));
    t.filterInv[r] = T(static_cast<R>(c), static_cast<R>(-s));
  }

  const memory::AlignedBuffer<T> tw = math::ComputeTwiddleFactors<T>(L);
  t.twiddle.assign(tw.begin(), tw.end());
  if (math::IsPowerOf2(L)) t.bitrev = math::ComputePermutationIndices(L, 2);

  // A short scratch is handed on at its own size, so the engine refuses it and raderFilterFFT
  // raises the fault.
  const std::span<T> work = scratch.size() >= len ? scratch.first(len) : scratch;
  raderFilterFFT<T>(t.filter, t.twiddle, work);
  raderFilterFFT<T>(t.filterInv, t.twiddle, work);
  return t;
}

template RaderTables<Complex64> ComputeRaderTables<Complex64>(std::int64_t,
                                                              std::span<Complex64>);
template RaderTables<Complex128> ComputeRaderTables<Complex128>(std::int64_t,
                                                                std::span<Complex128>);
template void raderFilterFFT<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                        std::span<Complex64>);
template void raderFilterFFT<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                         std::span<Complex128>);

}  // namespace ravel::fft::fft
