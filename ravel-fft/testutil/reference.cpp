/*
 * Computes reference transforms in long double and measures how far a result lies from them.
 * Single or double input is first widened, then transformed by a direct sum or a radix-2 FFT, both
 * fed from the same kind of root table. The forward direction uses a negative exponent and no
 * scaling, the inverse a positive exponent and a factor 1/n. Seeded noise and rounded twiddle
 * tables supply the inputs of the checks, and a tolerance growing with log2(n) gives the error
 * bound. Nothing is kept between calls.
 */
#include "ravel-fft/testutil/reference.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/fault.h"

namespace ravel::fft::testutil {
namespace {

// Table of exp(sign 2 pi i m/n) for m < n, each entry from its own cosl/sinl.
std::vector<LongComplex> UnitRoots(std::size_t n, bool inverse) {
  std::vector<LongComplex> w(n);
  const long double two_pi = 2.0L * std::numbers::pi_v<long double>;
  for (std::size_t m = 0; m < n; ++m) {
    const long double angle = two_pi * static_cast<long double>(m) / static_cast<long double>(n);
    const long double s = std::sin(angle);
    // For n = 4 and m = 1 the forward root is -i and the inverse root +i, up to rounding.
    w[m] = LongComplex(std::cos(angle), inverse ? s : -s);
  }
  return w;
}

// a * b spelled out (std::complex<long double>'s operator* takes a slow
// library path for its infinity recovery).
inline LongComplex MulL(LongComplex a, LongComplex b) {
  return LongComplex(a.real() * b.real() - a.imag() * b.imag(),
                     a.real() * b.imag() + a.imag() * b.real());
}

template <class T>
std::vector<LongComplex> WidenT(std::span<const T> x) {
  std::vector<LongComplex> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    out[i] = LongComplex(x[i].real(), x[i].imag());
  }
  return out;
}

// n must not be 0; the callers return early for empty input.
void ScaleBy(std::vector<LongComplex>& v, std::size_t n) {
  const long double f = 1.0L / static_cast<long double>(n);
  for (auto& e : v) e = LongComplex(e.real() * f, e.imag() * f);
}

// Returns sqrt(sum |got - want|^2 / sum |want|^2). For got = 3 + 4.5i and want = 3 + 4i that is
// sqrt(0.25 / 25) = 0.1. Differing lengths or a non-finite output give infinity, which exceeds any
// finite tolerance.
template <class T>
long double RelativeRMSErrorT(std::span<const T> got, std::span<const LongComplex> want) {
  if (got.size() != want.size()) return std::numeric_limits<long double>::infinity();
  long double err = 0, ref = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const long double gr = got[i].real(), gi = got[i].imag();
    if (!std::isfinite(gr) || !std::isfinite(gi)) {
      return std::numeric_limits<long double>::infinity();
    }
    const long double dr = gr - want[i].real(), di = gi - want[i].imag();
    err += dr * dr + di * di;
    ref += want[i].real() * want[i].real() + want[i].imag() * want[i].imag();
  }
  // Has to precede the next test, because an empty input also has ref == 0 and would divide 0 by
  // 0.
  if (got.empty()) return 0;
  // An all-zero reference allows no relative error, so the absolute RMS error is returned instead.
  if (ref == 0) return std::sqrt(err / static_cast<long double>(got.size()));
  return std::sqrt(err / ref);
}

// splitmix64: a small generator whose output is fixed by the seed alone.
std::uint64_t Next(std::uint64_t& state) {
  // The state is advanced through the reference, so successive calls give successive values of the
  // sequence.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A value in [-1, 1), a multiple of 2^-23 (exact in float).
double Uniform(std::uint64_t& state) {
  // The 24 bits run from 0 to 16777215; subtracting 2^23 gives -8388608 to 8388607, hence -1 up to
  // 1 - 2^-23.
  const auto bits = static_cast<std::int64_t>(Next(state) >> 40);  // 24 bits
  return static_cast<double>(bits - (std::int64_t{1} << 23)) / static_cast<double>(1 << 23);
}

}  // namespace

std::vector<LongComplex> Widen(std::span<const Complex64> x) { return WidenT(x); }
std::vector<LongComplex> Widen(std::span<const Complex128> x) { return WidenT(x); }

// Sums all n terms for each of the n outputs, so the cost is n^2, but any length works. Empty
// input gives empty output.
std::vector<LongComplex> NaiveDFT(std::span<const LongComplex> x, bool inverse) {
  const std::size_t n = x.size();
  std::vector<LongComplex> out(n);
  if (n == 0) return out;
  const std::vector<LongComplex> w = UnitRoots(n, inverse);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    std::size_t m = 0;  // (j * k) mod n, advanced by k each step
    for (std::size_t j = 0; j < n; ++j) {
      const LongComplex p = MulL(x[j], w[m]);
      re += p.real();
      im += p.imag();
      m += k;
      // Both m and k are below n, so their sum is below 2n and one subtraction suffices. For n = 8
      // and k = 3, m runs 0, 3, 6, 1, 4, 7, 2, 5, without ever forming the product j * k.
      if (m >= n) m -= n;
    }
    out[k] = LongComplex(re, im);
  }
  if (inverse) ScaleBy(out, n);
  return out;
}

std::vector<LongComplex> NaiveDFT(std::span<const Complex64> x, bool inverse) {
  // The named vector must outlive the call, as the span only views it; the other widening
  // overloads follow the same pattern.
  const auto wide = Widen(x);
  return NaiveDFT(std::span<const LongComplex>(wide), inverse);
}

std::vector<LongComplex> NaiveDFT(std::span<const Complex128> x, bool inverse) {
  const auto wide = Widen(x);
  return NaiveDFT(std::span<const LongComplex>(wide), inverse);
}

// Iterative decimation in time: the input is stored in bit-reversed order, then merged in blocks
// of 2, 4, ... up to n. For n = 1 no merging takes place and the value is returned as it is.
std::vector<LongComplex> ReferenceFFT(std::span<const LongComplex> x, bool inverse) {
  const std::size_t n = x.size();
  if (n == 0) return {};
  if (!IsPowerOfTwo(n)) base::Panic("testutil: ReferenceFFT needs a power-of-two length");
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  std::vector<LongComplex> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    // Reverses the low `bits` bits of i: with n = 8, index 1 (001) goes to 4 (100) and 3 (011) to
    // 6 (110).
    for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    a[r] = x[i];
  }
  const std::vector<LongComplex> w = UnitRoots(n, inverse);
  for (std::size_t size = 2; size <= n; size *= 2) {
    // One table of n roots serves every stage: for n = 16 and size 4 the step is 4, so j = 1 picks
    // w[4], the 4-point root.
    const std::size_t half = size / 2, step = n / size;
    for (std::size_t base = 0; base < n; base += size) {
      for (std::size_t j = 0; j < half; ++j) {
        // u and t are both taken before either slot is overwritten.
        const LongComplex u = a[base + j];
        const LongComplex t = MulL(a[base + j + half], w[j * step]);
        a[base + j] = u + t;
        a[base + j + half] = u - t;
      }
    }
  }
  if (inverse) ScaleBy(a, n);
  return a;
}

std::vector<LongComplex> ReferenceFFT(std::span<const Complex64> x, bool inverse) {
  const auto wide = Widen(x);
  return ReferenceFFT(std::span<const LongComplex>(wide), inverse);
}

std::vector<LongComplex> ReferenceFFT(std::span<const Complex128> x, bool inverse) {
  const auto wide = Widen(x);
  return ReferenceFFT(std::span<const LongComplex>(wide), inverse);
}

std::vector<LongComplex> ReferenceTransform(std::span<const LongComplex> x, bool inverse) {
  // The power-of-two test keeps ReferenceFFT from panicking; a length such as 384 takes the direct
  // sum whatever the limit is.
  if (x.size() <= kNaiveLimit || !IsPowerOfTwo(x.size())) return NaiveDFT(x, inverse);
  return ReferenceFFT(x, inverse);
}

std::vector<LongComplex> ReferenceTransform(std::span<const Complex64> x, bool inverse) {
  const auto wide = Widen(x);
  return ReferenceTransform(std::span<const LongComplex>(wide), inverse);
}

std::vector<LongComplex> ReferenceTransform(std::span<const Complex128> x, bool inverse) {
  const auto wide = Widen(x);
  return ReferenceTransform(std::span<const LongComplex>(wide), inverse);
}

// Computes output k alone with the same sum as NaiveDFT, taking each root as it goes instead of
// building a table, so one bin costs n steps.
LongComplex DirectBin(std::span<const LongComplex> x, std::size_t k, bool inverse) {
  const std::size_t n = x.size();
  // Also rejects empty input, for which no k is in range.
  if (k >= n) base::Panic("testutil: DirectBin index out of range");
  const long double two_pi = 2.0L * std::numbers::pi_v<long double>;
  long double re = 0, im = 0;
  std::size_t m = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const long double angle = two_pi * static_cast<long double>(m) / static_cast<long double>(n);
    const long double s = std::sin(angle);
    const LongComplex p = MulL(x[j], LongComplex(std::cos(angle), inverse ? s : -s));
    re += p.real();
    im += p.imag();
    m += k;
    if (m >= n) m -= n;
  }
  if (inverse) {
    const long double f = 1.0L / static_cast<long double>(n);
    re *= f;
    im *= f;
  }
  return LongComplex(re, im);
}

LongComplex DirectBin(std::span<const Complex64> x, std::size_t k, bool inverse) {
  const auto wide = Widen(x);
  return DirectBin(std::span<const LongComplex>(wide), k, inverse);
}

LongComplex DirectBin(std::span<const Complex128> x, std::size_t k, bool inverse) {
  const auto wide = Widen(x);
  return DirectBin(std::span<const LongComplex>(wide), k, inverse);
}

template <Complex T>
std::vector<T> Noise(std::size_t n, std::uint64_t seed) {
  using R = fftypes::Real<T>;
  std::uint64_t state = seed * 0x2545f4914f6cdd1dULL + 1;
  std::vector<T> out(n);
  for (auto& e : out) {
    // Drawn in two statements because the evaluation order of constructor arguments is
    // unspecified, and swapped draws would change the noise. The values are exact in float, so
    // both precisions get the same input from one seed.
    const double re = Uniform(state);
    const double im = Uniform(state);
    e = T(static_cast<R>(re), static_cast<R>(im));
  }
  return out;
}

// Entry k is exp(-2 pi i k/n), rounded once from long double. The table is the forward one even
// when it is handed to an inverse routine.
template <Complex T>
std::vector<T> TwiddleTable(std::size_t n) {
  using R = fftypes::Real<T>;
  const std::vector<LongComplex> w = UnitRoots(n, /*inverse=*/false);
  std::vector<T> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = T(static_cast<R>(w[k].real()), static_cast<R>(w[k].imag()));
  }
  return out;
}

long double RelativeRMSError(std::span<const Complex64> got, std::span<const LongComplex> want) {
  return RelativeRMSErrorT(got, want);
}
long double RelativeRMSError(std::span<const Complex128> got, std::span<const LongComplex> want) {
  return RelativeRMSErrorT(got, want);
}
long double RelativeRMSError(std::span<const LongComplex> got, std::span<const LongComplex> want) {
  return RelativeRMSErrorT(got, want);
}

template <Complex T>
long double RMSTolerance(std::size_t n, double ulps) {
  long double log2n = 0;
  // Counts halvings, that is floor(log2 n): 10 for 1024 and 8 for 384. With 4 ulps, 1024 points
  // are allowed 40 epsilon of the element's real type.
  for (std::size_t m = n; m > 1; m /= 2) log2n += 1;
  // Without this floor, lengths 0 and 1 would get a tolerance of zero.
  if (log2n < 1) log2n = 1;
  return static_cast<long double>(ulps) *
         static_cast<long double>(std::numeric_limits<fftypes::Real<T>>::epsilon()) * log2n;
}

// The template bodies live in this source file, so each element type that other files use needs
// its instantiation here.
template std::vector<Complex64> Noise<Complex64>(std::size_t, std::uint64_t);
template std::vector<Complex128> Noise<Complex128>(std::size_t, std::uint64_t);
template std::vector<Complex64> TwiddleTable<Complex64>(std::size_t);
template std::vector<Complex128> TwiddleTable<Complex128>(std::size_t);
template long double RMSTolerance<Complex64>(std::size_t, double);
template long double RMSTolerance<Complex128>(std::size_t, double);

}  // namespace ravel::fft::testutil
