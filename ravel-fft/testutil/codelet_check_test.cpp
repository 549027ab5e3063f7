/*
 * Tests the checks themselves, from both sides: a working transform has to pass them, and routines
 * or read sets with a known fault have to be rejected. The small-stack helper gets a test of its
 * own.
 */
#include "ravel-fft/testutil/codelet_check.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ravel-fft/internal/kernels/dit.h"

namespace ravel::fft::testutil {
namespace {

using fftypes::Complex64;

// The checks pass on a routine that keeps the contract ...
TEST(CodeletCheck, PassesTheGeneralRadix2Transform) {
  EXPECT_TRUE(CheckRefusals<Complex64>(kernels::ditForwardComplex64, 64));
  // A 64-point radix-2 transform needs only the first half of the table, entries 0 to 31.
  EXPECT_TRUE(CheckTwiddleReadSet<Complex64>(kernels::ditForwardComplex64, 64, false,
                                             [](std::size_t k) { return k < 32; }));
  EXPECT_TRUE(CheckInPlaceLongerDst<Complex64>(kernels::ditInverseComplex64, 64, true));
}

// ... and catch the faults they exist for.
TEST(CodeletCheck, CatchesBrokenRoutines) {
  auto writes_then_refuses = [](std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64>, std::span<Complex64>) {
    // Replaces the marker in dst[0] and then always answers false, so the refusal itself is right
    // but the bytes have changed.
    if (!dst.empty()) dst[0] = Complex64(1, 1);
    return src.size() == 64 && false;
  };
  EXPECT_FALSE(CheckRefusals<Complex64>(writes_then_refuses, 64));
  // The set is too small here: entries 16 to 31 become NaN although the transform uses them.
  EXPECT_FALSE(CheckTwiddleReadSet<Complex64>(kernels::ditForwardComplex64, 64, false,
                                              [](std::size_t k) { return k < 16; }));
  auto ignores_in_place = [](std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64>, std::span<Complex64>) {
    // In place, dst[0] takes src[63] first, so by i = 63 the old src[0] is gone. The tail stays
    // untouched, which leaves the RMS error to reveal the fault.
    for (std::size_t i = 0; i < src.size(); ++i) dst[i] = src[src.size() - 1 - i];
    return true;
  };
  EXPECT_FALSE(CheckInPlaceLongerDst<Complex64>(ignores_in_place, 64, false));
}

TEST(CodeletCheck, RunsOnASmallStack) {
  std::atomic<bool> ran{false};
  RunOnSmallStack([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace ravel::fft::testutil
