// File: ravel-fft/internal/transform/transform_testing.h
//
// Helpers shared by the tests of this folder (header only; not part of the
// library): the element types of the typed suites, the power-of-two lengths
// of the sweeps, and long-double references computed once per length and
// direction for the deterministic inputs that every test uses.
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_TESTING_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_TESTING_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::transform::testing {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using testutil::LongComplex;

using Precisions = ::testing::Types<Complex64, Complex128>;

// PowersOfTwo(limit): 1, 2, 4, ... up to limit.
inline std::vector<std::size_t> PowersOfTwo(std::size_t limit = 65536) {
  std::vector<std::size_t> out;
  for (std::size_t n = 1; n <= limit; n *= 2) out.push_back(n);
  return out;
}

// Input<T>(n): the test input of length n (the same values in both
// precisions).
template <Complex T>
std::vector<T> Input(std::size_t n) {
  return testutil::Noise<T>(n, 0x5eed + n);
}

// Reference(n, inverse): the long-double transform of Input(n), computed
// once per (n, inverse) for the whole test binary.
inline const std::vector<LongComplex>& Reference(std::size_t n, bool inverse) {
  static std::map<std::pair<std::size_t, bool>, std::vector<LongComplex>> cache;
  auto it = cache.find({n, inverse});
  if (it == cache.end()) {
    const auto x = Input<Complex128>(n);
    it = cache.emplace(std::pair{n, inverse},
                       testutil::ReferenceTransform(std::span<const Complex128>(x), inverse))
             .first;
  }
  return it->second;
}

// ErrorOf(got, n, inverse): relative RMS error of the first n elements of got
// against Reference(n, inverse).
template <Complex T>
long double ErrorOf(std::span<const T> got, std::size_t n, bool inverse) {
  return testutil::RelativeRMSError(got.first(n), Reference(n, inverse));
}

// Tolerance<T>(n): a few machine epsilons times log2 n.
template <Complex T>
long double Tolerance(std::size_t n) {
  return testutil::RMSTolerance<T>(n, 4.0);
}

}  // namespace ravel::fft::transform::testing

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_TESTING_H_
