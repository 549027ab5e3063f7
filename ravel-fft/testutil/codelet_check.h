// File: ravel-fft/testutil/codelet_check.h
//
// Checks of the codelet contract beyond accuracy (CheckTransform in
// transform_check.h covers accuracy, the untouched tail of a longer dst and
// the unchanged src):
//
//   CheckRefusals(fn, n)         each of dst, src, twiddle, scratch one element
//                                short: false, and dst, src and scratch keep
//                                their bytes (marker buffers);
//   CheckTwiddleReadSet(fn, n, inverse, reads)
//                                the routine reads exactly the entries k of
//                                the plain n-point table with reads(k) true:
//                                with every other entry NaN the output is bit
//                                for bit the one with the full table, and
//                                changing any one entry of the set changes
//                                the output (a set of more than max(256,
//                                2^20/n) entries is probed at its first and
//                                last, evenly spaced ones to that count and
//                                every multiple of n/16 in it);
//   CheckAliasing(fn, n)         dst, src and scratch laid over one another
//                                (the same array; dst one element or half the
//                                length before or after src; scratch at,
//                                just past or half way into dst or src):
//                                each call either refuses with every byte of
//                                the three unchanged, or answers true with
//                                dst holding the separate-array result bit
//                                for bit; arrays laid end to end (touching,
//                                not overlapping) must give that result;
//   CheckInPlaceLongerDst(fn, n, inverse)
//                                dst begins at src's first element but holds
//                                n + 3 elements: the transform is right and
//                                dst[n, n + 3) untouched;
//   RunOnSmallStack(body, bytes) runs body on a thread whose stack holds
//                                `bytes` (default 128 KiB) and joins it.
//
// Example:
//   EXPECT_TRUE(testutil::CheckRefusals<Complex64>(forwardDIT1024Radix4Complex64, 1024));
#ifndef RAVEL_FFT_TESTUTIL_CODELET_CHECK_H_
#define RAVEL_FFT_TESTUTIL_CODELET_CHECK_H_

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::testutil {

template <fftypes::Complex T>
::testing::AssertionResult CheckRefusals(const fftypes::Kernel<T>& fn, std::size_t n);

template <fftypes::Complex T>
::testing::AssertionResult CheckTwiddleReadSet(const fftypes::Kernel<T>& fn, std::size_t n,
                                               bool inverse,
                                               const std::function<bool(std::size_t)>& reads);

template <fftypes::Complex T>
::testing::AssertionResult CheckAliasing(const fftypes::Kernel<T>& fn, std::size_t n);

template <fftypes::Complex T>
::testing::AssertionResult CheckInPlaceLongerDst(const fftypes::Kernel<T>& fn, std::size_t n,
                                                 bool inverse, double ulps = 4.0);

// kSmallStack: the stack of a host's audio thread at its smallest.
inline constexpr std::size_t kSmallStack = 128 * 1024;

void RunOnSmallStack(const std::function<void()>& body, std::size_t bytes = kSmallStack);

}  // namespace ravel::fft::testutil

#endif  // RAVEL_FFT_TESTUTIL_CODELET_CHECK_H_
