// File: ravel-fft/internal/fft/mixed_radix_testing.h
//
// Test support for the mixed-radix engine's tests: a long-double oracle of
// one combine stage, and small helpers to name the engine by precision.
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_TESTING_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_TESTING_H_

#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::fft::testing {

using testutil::LongComplex;

// UnitRoot(t, n, inverse): exp(-+2 pi i t/n) in long double (minus for the
// forward direction).
inline LongComplex UnitRoot(std::int64_t t, std::int64_t n, bool inverse) {
  const long double angle = 2.0L * std::numbers::pi_v<long double> *
                            static_cast<long double>(t % n) / static_cast<long double>(n);
  const long double s = std::sin(angle);
  return {std::cos(angle), inverse ? s : -s};
}

inline LongComplex MulL(LongComplex a, LongComplex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// ReferenceStage(input, n, span, radix, inverse): the combine stage in long
// double: out[k + q*span] = sum_j input[k + j*span] W_n^(jk) W_r^(jq), with
// the inverse signs for the inverse; unscaled.
template <Complex T>
std::vector<LongComplex> ReferenceStage(std::span<const T> input, std::int64_t n,
                                        std::int64_t span, std::int64_t radix, bool inverse) {
  std::vector<LongComplex> out(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < span; ++k) {
    for (std::int64_t q = 0; q < radix; ++q) {
      LongComplex acc = 0;
      for (std::int64_t j = 0; j < radix; ++j) {
        const T x = input[static_cast<std::size_t>(k + j * span)];
        const LongComplex a(x.real(), x.imag());
        acc += MulL(MulL(a, UnitRoot(j * k, n, inverse)), UnitRoot(j * q, radix, inverse));
      }
      out[static_cast<std::size_t>(k + q * span)] = acc;
    }
  }
  return out;
}

// EngineFunc<T>(inverse): the engine's entry point of a precision and
// direction.
template <Complex T>
fftypes::CodeletFunc<T> EngineFunc(bool inverse) {
  if constexpr (std::same_as<T, Complex64>) {
    return inverse ? inverseMixedRadixComplex64 : forwardMixedRadixComplex64;
  } else {
    return inverse ? inverseMixedRadixComplex128 : forwardMixedRadixComplex128;
  }
}

}  // namespace ravel::fft::fft::testing

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_TESTING_H_
