/*
 * Checks that the dispatchers choose the intended routine, compute correct transforms and refuse
 * bad calls without writing. The test bodies are written once and run for both precisions; the
 * Precision trait supplies the dispatcher pair and, per size, the routine expected behind it. The
 * first test compares bits against that routine, the second checks results over powers of two in
 * and out of place, and the third looks for stray writes using a marker value.
 */
#include "ravel-fft/internal/kernels/dit_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/radix4.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

// Holds both directions of one routine, so a test can loop over a bool and pick the member.
template <class T>
struct Pair {
  CodeletFunc<T> forward, inverse;
};

template <class T>
struct Precision;
template <>
struct Precision<Complex64> {
  // Copied from the function variables during dynamic initialization, which works because those
  // are constant-initialized. A later assignment to the variables would not reach this copy.
  static inline const Pair<Complex64> kDispatch{ForwardDITComplex64, InverseDITComplex64};
  // Binds the direction argument, which gives the radix-4 transform the same signature as a
  // codelet and lets it stand in the list below.
  static bool Radix4Forward(std::span<Complex64> d, std::span<const Complex64> s,
                            std::span<const Complex64> w, std::span<Complex64> x) {
    return radix4TransformComplex64(d, s, w, x, false);
  }
  static bool Radix4Inverse(std::span<Complex64> d, std::span<const Complex64> s,
                            std::span<const Complex64> w, std::span<Complex64> x) {
    return radix4TransformComplex64(d, s, w, x, true);
  }
  static constexpr Pair<Complex64> kGeneral{ditForwardComplex64, ditInverseComplex64};
  // The codelet each listed size must give bit for bit.
  static std::vector<std::pair<std::size_t, Pair<Complex64>>> Listed() {
    // For 1024 and 4096 only the first-choice codelet is listed, since with full-length arrays it
    // is expected to accept. The unlisted sizes cover both remaining routes: 1, 4, 16384 and
    // 262144 are 4^0, 4^1, 4^7 and 4^9, while 2, 8192, 32768 and 131072 are odd powers of two. A
    // change to a dispatch table must be repeated here.
    return {{8, {forwardDIT8Radix8Complex64, inverseDIT8Radix8Complex64}},
            {16, {forwardDIT16Radix4Complex64, inverseDIT16Radix4Complex64}},
            {32, {forwardDIT32Radix2Complex64, inverseDIT32Radix2Complex64}},
            {64, {forwardDIT64Radix4Complex64, inverseDIT64Radix4Complex64}},
            {128, {forwardDIT128Radix2Complex64, inverseDIT128Radix2Complex64}},
            {256, {forwardDIT256Complex64, inverseDIT256Complex64}},
            {512, {forwardDIT512Complex64, inverseDIT512Complex64}},
            {1024, {forwardDIT1024Mixed32x32Complex64, inverseDIT1024Mixed32x32Complex64}},
            {2048, {forwardDIT2048Radix4Then2Complex64, inverseDIT2048Radix4Then2Complex64}},
            {4096, {forwardDIT4096SixStepComplex64, inverseDIT4096SixStepComplex64}},
            {65536, {forwardDIT65536Radix4Complex64, inverseDIT65536Radix4Complex64}},
            // Outside the table: powers of four take the radix-4 transform,
            // the rest the general radix-2 path.
            {1, {Radix4Forward, Radix4Inverse}},
            {4, {Radix4Forward, Radix4Inverse}},
            {16384, {Radix4Forward, Radix4Inverse}},
            {262144, {Radix4Forward, Radix4Inverse}},
            {2, kGeneral},
            {8192, kGeneral},
            {32768, kGeneral},
            {131072, kGeneral}};
  }
};
template <>
struct Precision<Complex128> {
  static inline const Pair<Complex128> kDispatch{ForwardDITComplex128, InverseDITComplex128};
  static bool Radix4Forward(std::span<Complex128> d, std::span<const Complex128> s,
                            std::span<const Complex128> w, std::span<Complex128> x) {
    return radix4Transform<Complex128>(d, s, w, x, false);
  }
  static bool Radix4Inverse(std::span<Complex128> d, std::span<const Complex128> s,
                            std::span<const Complex128> w, std::span<Complex128> x) {
    return radix4Transform<Complex128>(d, s, w, x, true);
  }
  static constexpr Pair<Complex128> kGeneral{ditForwardComplex128, ditInverseComplex128};
  // Mirrors the Complex64 list size for size, so both precisions are held to the same routing.
  static std::vector<std::pair<std::size_t, Pair<Complex128>>> Listed() {
    return {{8, {forwardDIT8Radix8Complex128, inverseDIT8Radix8Complex128}},
            {16, {forwardDIT16Radix4Complex128, inverseDIT16Radix4Complex128}},
            {32, {forwardDIT32Radix2Complex128, inverseDIT32Radix2Complex128}},
            {64, {forwardDIT64Radix4Complex128, inverseDIT64Radix4Complex128}},
            {128, {forwardDIT128Radix2Complex128, inverseDIT128Radix2Complex128}},
            {256, {forwardDIT256Complex128, inverseDIT256Complex128}},
            {512, {forwardDIT512Complex128, inverseDIT512Complex128}},
            {1024, {forwardDIT1024Mixed32x32Complex128, inverseDIT1024Mixed32x32Complex128}},
            {2048, {forwardDIT2048Radix4Then2Complex128, inverseDIT2048Radix4Then2Complex128}},
            {4096, {forwardDIT4096SixStepComplex128, inverseDIT4096SixStepComplex128}},
            {65536, {forwardDIT65536Radix4Complex128, inverseDIT65536Radix4Complex128}},
            {1, {Radix4Forward, Radix4Inverse}},
            {4, {Radix4Forward, Radix4Inverse}},
            {16384, {Radix4Forward, Radix4Inverse}},
            {262144, {Radix4Forward, Radix4Inverse}},
            {2, kGeneral},
            {8192, kGeneral},
            {32768, kGeneral},
            {131072, kGeneral}};
  }
};

template <class T>
class DITDispatchTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(DITDispatchTest, Precisions);

// Runs fn out of place with a twiddle table and scratch of exactly the transform's length. dst
// starts zeroed, so a refused call returns zeros; the caller has to look at *ok to tell that from
// a result.
template <class T>
std::vector<T> Run(CodeletFunc<T> fn, const std::vector<T>& x, bool* ok) {
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(x.size());
  std::vector<T> dst(x.size()), scratch(x.size());
  *ok = fn(std::span<T>(dst), std::span<const T>(x), twiddle, scratch);
  return dst;
}

// Each size reaches exactly its routine: the dispatcher's output has the
// named routine's bits.
TYPED_TEST(DITDispatchTest, EachSizeGivesItsRoutinesBits) {
  using T = TypeParam;
  // The list is built afresh per precision, and SCOPED_TRACE adds the size to any failure message
  // inside the loop.
  for (const auto& [n, pair] : Precision<T>::Listed()) {
    SCOPED_TRACE(n);
    const std::vector<T> x = testutil::Noise<T>(n, 11);
    for (bool inverse : {false, true}) {
      bool ok_dispatch = false, ok_direct = false;
      const auto got = Run<T>(inverse ? Precision<T>::kDispatch.inverse
                                      : Precision<T>::kDispatch.forward,
                              x, &ok_dispatch);
      const auto want = Run<T>(inverse ? pair.inverse : pair.forward, x, &ok_direct);
      // Without this check two refusals would pass the comparison, since both outputs would still
      // be the zeros they started as.
      ASSERT_TRUE(ok_dispatch && ok_direct);
      // Compares bytes, not values: another algorithm for the same size could be just as accurate
      // yet round differently, and memcmp also tells -0 from +0.
      EXPECT_EQ(std::memcmp(got.data(), want.data(), n * sizeof(T)), 0) << "inverse " << inverse;
    }
  }
}

// Every power of two from 1 to 262144, both directions, in and out of place.
TYPED_TEST(DITDispatchTest, EveryPowerOfTwoIsRight) {
  using T = TypeParam;
  std::size_t i = 0;
  // i counts sizes and advances in the loop header, so it stays in step with n even when continue
  // skips one.
  for (std::size_t n = 1; n <= 262144; n *= 2, ++i) {
    // Sizes up to 4096, i = 0 to 12, run every time. The larger ones, i = 13 to 18, run only when
    // Sampled accepts their index, which limits the time spent on long transforms.
    if (n > 4096 && !base::testutil::Sampled(i, 3)) continue;
    for (bool inverse : {false, true}) {
      const CodeletFunc<T> fn =
          inverse ? Precision<T>::kDispatch.inverse : Precision<T>::kDispatch.forward;
      for (bool in_place : {false, true}) {
        // EXPECT, not ASSERT, so one failing combination does not hide the results of the
        // remaining ones.
        EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, inverse, in_place));
      }
    }
  }
}

TYPED_TEST(DITDispatchTest, RefusalsAndEmptyCalls) {
  using T = TypeParam;
  // An arbitrary nonzero value that fills dst before a call; an element that no longer equals it
  // was written.
  const T marker(7, -7);
  for (const CodeletFunc<T> fn :
       {Precision<T>::kDispatch.forward, Precision<T>::kDispatch.inverse}) {
    // Lengths that are not powers of two, even those with a codelet of
    // their own elsewhere (384).
    for (std::size_t n : {3u, 12u, 384u, 1000u}) {
      // The twiddle table and scratch have full length here, so the refusal must come from n
      // itself and not from a short array.
      const std::vector<T> x = testutil::Noise<T>(n, 2), tw = testutil::TwiddleTable<T>(n);
      std::vector<T> dst(n, marker), scratch(n);
      EXPECT_FALSE(fn(std::span<T>(dst), std::span<const T>(x), tw, scratch)) << n;
      EXPECT_EQ(dst, std::vector<T>(n, marker)) << n;
    }
    // n = 0: done, nothing written, whatever the other lengths.
    std::vector<T> dst(4, marker);
    // The length is taken from the empty src, so dst's four elements must not be mistaken for work
    // to do.
    EXPECT_TRUE(fn(std::span<T>(dst), std::span<const T>(), std::span<const T>(),
                   std::span<T>()));
    EXPECT_EQ(dst, std::vector<T>(4, marker));
    // n = 1 copies; with an empty scratch it refuses.
    const std::vector<T> one = {T(3, 4)};
    std::vector<T> out(1, marker), scratch1(1);
    // The same one-element vector serves as src and twiddle. Its value is no unit factor, so a
    // stray multiplication would show: (3+4i) squared is -7+24i, not 3+4i. The inverse must give
    // the same output, as 1/n is 1.
    EXPECT_TRUE(fn(std::span<T>(out), std::span<const T>(one), one, scratch1));
    EXPECT_EQ(out[0], T(3, 4));
    // The successful call replaced the marker, so it is put back before testing that a refusal
    // writes nothing.
    out[0] = marker;
    // Length 1 has no table row, so false here means that the radix-4 transform and the general
    // one behind it both refused.
    EXPECT_FALSE(fn(std::span<T>(out), std::span<const T>(one), one, std::span<T>()));
    EXPECT_EQ(out[0], marker);
    // 1024 and 4096 with a scratch one short: both codelets of the size
    // refuse and dst stays untouched.
    for (std::size_t n : {1024u, 4096u}) {
      const std::vector<T> x = testutil::Noise<T>(n, 2), tw = testutil::TwiddleTable<T>(n);
      // Scratch has 1023 or 4095 elements while the other arrays are full length, which isolates
      // scratch as the cause. These are the two sizes with a second codelet, so an intact dst also
      // shows that the first attempt wrote nothing before the second was tried.
      std::vector<T> d(n, marker), s(n - 1);
      EXPECT_FALSE(fn(std::span<T>(d), std::span<const T>(x), tw, s)) << n;
      EXPECT_EQ(d, std::vector<T>(n, marker)) << n;
    }
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
