// File: ravel-fft/testutil/transform_check.h
//
// One call that checks a transform routine of the codelet contract against
// the long-double references of reference.h.
//
// CheckTransform<T>(fn, n, inverse, in_place) runs fn on Noise<T>(n, seed)
// with the plain forward twiddle table of n entries and a scratch of n
// elements, then checks that fn answered true, that the relative RMS error
// against the reference (inverse scaled by 1/n) is within
// RMSTolerance<T>(n, ulps), that no element of dst beyond n was written (dst
// is longer than n and pre-filled with a marker), and, out of place, that src
// is unchanged. Above kNaiveLimit points it also compares three bins with
// direct sums. The references (per n, inverse, seed) and the twiddle tables
// (per n and precision) are cached for the life of the test binary
// (thread-safe), so many routines can be swept over the same lengths cheaply.
//
// Example:
//   EXPECT_TRUE(testutil::CheckTransform<Complex64>(kernels::ditForwardComplex64,
//                                                   1024, false, true));
#ifndef RAVEL_FFT_TESTUTIL_TRANSFORM_CHECK_H_
#define RAVEL_FFT_TESTUTIL_TRANSFORM_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::testutil {

// NoiseReference(n, inverse, seed): ReferenceTransform of Noise(n, seed) (the
// same values in both precisions), computed once and cached.
const std::vector<LongComplex>& NoiseReference(std::size_t n, bool inverse, std::uint64_t seed);

// CheckTransform<T>(fn, n, inverse, in_place, ulps, seed): see the file
// comment. In place means dst and src are the same span of exactly n
// elements (the marker check then does not apply).
template <Complex T>
::testing::AssertionResult CheckTransform(const fftypes::Kernel<T>& fn, std::size_t n,
                                          bool inverse, bool in_place, double ulps = 4.0,
                                          std::uint64_t seed = 1);

extern template ::testing::AssertionResult CheckTransform<Complex64>(
    const fftypes::Kernel<Complex64>&, std::size_t, bool, bool, double, std::uint64_t);
extern template ::testing::AssertionResult CheckTransform<Complex128>(
    const fftypes::Kernel<Complex128>&, std::size_t, bool, bool, double, std::uint64_t);

}  // namespace ravel::fft::testutil

#endif  // RAVEL_FFT_TESTUTIL_TRANSFORM_CHECK_H_
