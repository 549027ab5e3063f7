/*
 * Exercises the radix-8 and radix-4 passes in single and double precision, together with the
 * twiddle and radix-3 steps of size 384 and the 1024-point fast plan. Named<T> supplies the
 * functions and Driver rows of one precision, so each typed test is written once and runs for
 * both. Transforms go through the codelets with tables built by Prepared, while refusals call the
 * pass entries directly with one argument spoiled. Results are compared exactly where two routes
 * share the same arithmetic or the values are exact, and by relative RMS error where rounding may
 * differ.
 */
#include "ravel-fft/internal/asm/amd64/radix_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/testutil/counting.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Real;

// The AVX2 bodies run only on a processor with AVX2 and FMA; elsewhere the
// same calls run the portable stages, which these tests accept as well.
bool RunsAVX2() {
  // Both flags are needed, since the vector bodies use fused multiply-add as well as 256-bit
  // instructions. The fast-plan test skips itself on a false answer, because it expects an
  // algorithm name that mentions AVX2.
  const cpu::Features f = cpu::testutil::ProcessorFeatures();
  return f.HasAVX2 && f.HasFMA;
}

// Both ends are included: 32 to 65536 gives 12 lengths, 16 to 65536 gives 13. The start must be
// above zero, as doubling zero would never pass the end.
std::vector<std::int64_t> PowersOfTwo(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> v;
  for (std::int64_t n = from; n <= to; n *= 2) v.push_back(n);
  return v;
}

// Fill value for memory that must stay untouched. Both parts are exact in float and double, so an
// unwritten element compares equal to a fresh marker, which a NaN fill would not.
template <Complex T>
T Marker() {
  return T(Real<T>(7.25), Real<T>(-3.5));
}

// ---------------------------------------------------------------------------
// Per-precision names.

template <Complex T>
using Radix8Kernel = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                              std::span<const std::int32_t>, std::int64_t, bool, Real<T>);
template <Complex T>
using Radix4Kernel = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                              std::span<const std::int32_t>, std::int64_t, bool, bool, Real<T>);
template <Complex T>
using PrepareFunc = void (*)(std::int64_t, bool, std::span<T>);

// Driver: one row's codelet pair over the prepared table it takes.
template <Complex T>
struct Driver {
  const char* name;
  CodeletFunc<T> forward;
  CodeletFunc<T> inverse;
  PrepareFunc<T> prepare;
  // It is 8 for radix 8 and 4 for radix 4, because a pass refuses a table shorter than n + R. At n
  // = 1024 a radix-8 table thus has 1032 entries, of which the fused single-precision body reads 7
  // * 8 + 7 * 64 + 512 = 1016.
  std::int64_t extra;  // table entries beyond n
  std::vector<std::int64_t> sizes;
};

// Left undefined, so a precision without its own specialization fails to compile instead of
// running with wrong functions.
template <Complex T>
struct Named;

template <>
struct Named<Complex64> {
  static constexpr Radix8Kernel<Complex64> kRadix8 = Radix8Complex64Asm;
  static constexpr Radix4Kernel<Complex64> kRadix4 = Radix4Complex64Asm;
  static constexpr PrepareFunc<Complex64> kPrepare8 = kernels::prepareTwiddleRadix8Complex64;
  static constexpr PrepareFunc<Complex64> kPrepare4 = kernels::prepareTwiddleRadix4AVX2;
  static constexpr auto kTwiddle = ApplyTwiddle384Complex64Asm;
  static constexpr auto kConjTwiddle = ApplyConjTwiddle384Complex64Asm;
  static constexpr auto kRadix3Forward = Radix3Butterflies384ForwardComplex64Asm;
  static constexpr auto kRadix3Inverse = Radix3Butterflies384InverseComplex64Asm;
  // The order of the rows matters: EveryLengthTransforms takes row 1 as plain and row 2 as fused
  // radix 4, and runs both on one table and one list of sizes. The smallest sizes, 32 and 16, are
  // the shortest lengths the two passes accept.
  static std::vector<Driver<Complex64>> Drivers() {
    return {{"radix8 AVX2", kernels::forwardRadix8AVX2Complex64,
             kernels::inverseRadix8AVX2Complex64, kPrepare8, 8, PowersOfTwo(32, 65536)},
            {"radix4 AVX2", kernels::forwardRadix4AVX2Complex64,
             kernels::inverseRadix4AVX2Complex64, kPrepare4, 4, PowersOfTwo(16, 65536)},
            {"radix4 AVX2 fused", kernels::forwardRadix4AVX2FusedComplex64,
             kernels::inverseRadix4AVX2FusedComplex64, kPrepare4, 4, PowersOfTwo(16, 65536)}};
  }
};

template <>
struct Named<Complex128> {
  static constexpr Radix8Kernel<Complex128> kRadix8 = Radix8Complex128Asm;
  static constexpr Radix4Kernel<Complex128> kRadix4 = Radix4Complex128Asm;
  static constexpr PrepareFunc<Complex128> kPrepare8 = kernels::prepareTwiddleRadix8Complex128;
  static constexpr PrepareFunc<Complex128> kPrepare4 =
      kernels::prepareTwiddleRadix4AVX2Complex128;
  static constexpr auto kTwiddle = ApplyTwiddle384Complex128Asm;
  static constexpr auto kConjTwiddle = ApplyConjTwiddle384Complex128Asm;
  static constexpr auto kRadix3Forward = Radix3Butterflies384ForwardComplex128Asm;
  static constexpr auto kRadix3Inverse = Radix3Butterflies384InverseComplex128Asm;
  // Rows must keep the same order as in the single-precision list, since the same test body
  // indexes them.
  static std::vector<Driver<Complex128>> Drivers() {
    return {{"radix8 AVX2", kernels::forwardRadix8AVX2Complex128,
             kernels::inverseRadix8AVX2Complex128, kPrepare8, 8, PowersOfTwo(32, 65536)},
            {"radix4 AVX2", kernels::forwardRadix4AVX2Complex128,
             kernels::inverseRadix4AVX2Complex128, kPrepare4, 4, PowersOfTwo(16, 65536)},
            {"radix4 AVX2 fused", kernels::forwardRadix4AVX2FusedComplex128,
             kernels::inverseRadix4AVX2FusedComplex128, kPrepare4, 4, PowersOfTwo(16, 65536)}};
  }
};

// The vector starts as zeros and has its full length before prepare fills it. The direction goes
// into the table itself, so a forward table must not be handed to an inverse codelet.
template <Complex T>
std::vector<T> Prepared(PrepareFunc<T> prepare, std::int64_t extra, std::int64_t n,
                        bool inverse) {
  std::vector<T> t(static_cast<std::size_t>(n + extra));
  prepare(n, inverse, t);
  return t;
}

template <class T>
class RadixPassesTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(RadixPassesTest, Precisions);

// ---------------------------------------------------------------------------
// The passes through their drivers, with the tables a plan prepares.

// Every length of every pass, both directions: within the reference's
// tolerance out of place and in place (CheckTransform also checks that src
// stays unchanged and dst's tail untouched); in place bit for bit the result
// out of place; fused and plain radix 4 bit for bit the same; the inverse of
// the forward returns the input.
TYPED_TEST(RadixPassesTest, EveryLengthTransforms) {
  using T = TypeParam;
  const std::vector<Driver<T>> drivers = Named<T>::Drivers();
  std::size_t i = 0;
  for (const Driver<T>& d : drivers) {
    for (const std::int64_t n : d.sizes) {
      // The index runs on across drivers and sizes, and advances for skipped pairs too, so the
      // sampling sees one continuous sequence and not a restart for each driver.
      if (!base::testutil::Sampled(i++)) continue;
      SCOPED_TRACE(std::string(d.name) + " n = " + std::to_string(n));
      const auto un = static_cast<std::size_t>(n);
      // Shared ownership lets the bound kernel below be copied without copying a table of up to
      // 65544 entries, and keeps the table alive as long as a copy of the kernel exists.
      const auto fwdTable = std::make_shared<const std::vector<T>>(
          Prepared<T>(d.prepare, d.extra, n, false));
      const auto invTable =
          std::make_shared<const std::vector<T>>(Prepared<T>(d.prepare, d.extra, n, true));
      for (const bool inverse : {false, true}) {
        const CodeletFunc<T> fn = inverse ? d.inverse : d.forward;
        const auto table = inverse ? invTable : fwdTable;
        // Adapts the codelet to the checker's signature: the third span the checker passes is
        // ignored, and the prepared table of the matching direction takes its place.
        const fftypes::Kernel<T> bound = [fn, table](std::span<T> x, std::span<const T> s,
                                                     std::span<const T>, std::span<T> w) {
          return fn(x, s, *table, w);
        };
        for (const bool inPlace : {false, true}) {
          EXPECT_TRUE(testutil::CheckTransform<T>(bound, un, inverse, inPlace))
              << (inverse ? "inverse" : "forward") << (inPlace ? " in place" : "");
        }
        // With dst and src the same array, a pass such as RunRadix8Pass works in scratch and
        // copies the result back at the end. The arithmetic is the same as out of place and only
        // the buffer differs, so exact equality is required.
        const std::vector<T> in = testutil::Noise<T>(un, 5);
        std::vector<T> out(un), scratch(un), same = in;
        ASSERT_TRUE(fn(out, in, *table, scratch));
        ASSERT_TRUE(fn(same, same, *table, scratch));
        EXPECT_EQ(same, out) << "in place differs from out of place";
      }
      // No division by n is needed here, because the inverse codelet already applies the scale.
      // Two roundings of the data remain, hence a tolerance instead of equality.
      const std::vector<T> in = testutil::Noise<T>(un, 6);
      std::vector<T> spectrum(un), back(un), scratch(un);
      ASSERT_TRUE(d.forward(spectrum, in, *fwdTable, scratch));
      ASSERT_TRUE(d.inverse(back, spectrum, *invTable, scratch));
      EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const T>(in))),
                testutil::RMSTolerance<T>(un))
          << "inverse of forward";
    }
  }
  // Fused against plain, bit for bit (drivers 1 and 2 share the sizes).
  for (const std::int64_t n : drivers[1].sizes) {
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> in = testutil::Noise<T>(un, 7);
    for (const bool inverse : {false, true}) {
      // The literal 4 is the extra of the radix-4 rows, and one table serves both codelets. This
      // loop is not sampled, so every radix-4 length is compared in both directions.
      const std::vector<T> table = Prepared<T>(drivers[1].prepare, 4, n, inverse);
      std::vector<T> plain(un), fused(un), scratch(un);
      ASSERT_TRUE((inverse ? drivers[1].inverse : drivers[1].forward)(plain, in, table, scratch));
      ASSERT_TRUE((inverse ? drivers[2].inverse : drivers[2].forward)(fused, in, table, scratch));
      EXPECT_EQ(plain, fused) << "n = " << n << (inverse ? " inverse" : " forward");
    }
  }
}

// The first stage applies the scale to its outputs: an inverse transform of
// all ones is the unit impulse, exactly.
TYPED_TEST(RadixPassesTest, InverseOfOnesIsTheImpulse) {
  using T = TypeParam;
  for (const Driver<T>& d : Named<T>::Drivers()) {
    // The lengths reach different last stages. For radix 8, 32 = 8 * 4 and 2048 = 512 * 4 end in
    // radix 4, while 1024 = 512 * 2 ends in radix 2. For radix 4, 1024 is a pure power of 4, and
    // 32 and 2048 leave a factor of 2.
    for (const std::int64_t n : {std::int64_t{32}, std::int64_t{1024}, std::int64_t{2048}}) {
      const auto un = static_cast<std::size_t>(n);
      const std::vector<T> table = Prepared<T>(d.prepare, d.extra, n, true);
      const std::vector<T> ones(un, T(1, 0));
      std::vector<T> out(un), scratch(un);
      ASSERT_TRUE(d.inverse(out, ones, table, scratch));
      std::vector<T> want(un, T(0, 0));
      want[0] = T(1, 0);
      // Equality holds because every value on the way is zero or a power of two. With radix 8 at n
      // = 1024, each first-stage group gives 8/1024 = 1/128 in its first output and zeros
      // elsewhere; the next stages make 1/16 and 1/2, and the join gives 1. A negative zero still
      // compares equal to zero.
      EXPECT_EQ(out, want) << d.name << " n = " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Refusals: each failing check answers false and writes nothing.

struct RefusalCase {
  // Also decides the expected answer: the test treats a row as valid only if this text ends in
  // "accepted", so renaming a row can change what is checked.
  const char* name;
  int radix;
  std::int64_t n;      // len(src)
  std::int64_t m;      // the split passed
  std::int64_t dst;    // lengths, as offsets from what the call needs: 0 = enough
  std::int64_t scratch;
  std::int64_t twiddle;
  std::int64_t groups;
};

// The base calls (radix 8 at 1024 with m 512, radix 4 at 512 with m 256)
// are accepted; every other row breaks exactly one check.
const RefusalCase kRefusals[] = {
    {"radix 8 accepted", 8, 1024, 512, 0, 0, 0, 0},
    {"radix 8 n below 32", 8, 16, 8, 0, 0, 0, 0},
    {"radix 8 n not a power of two", 8, 96, 32, 0, 0, 0, 0},
    {"radix 8 n above 65536", 8, 131072, 32768, 0, 0, 0, 0},
    {"radix 8 m = n", 8, 1024, 1024, 0, 0, 0, 0},
    {"radix 8 m = n/4", 8, 1024, 256, 0, 0, 0, 0},
    {"radix 8 m negative", 8, 1024, -512, 0, 0, 0, 0},
    {"radix 8 dst n - 1", 8, 1024, 512, -1, 0, 0, 0},
    {"radix 8 scratch n - 1", 8, 1024, 512, 0, -1, 0, 0},
    {"radix 8 twiddle n + 7", 8, 1024, 512, 0, 0, -1, 0},
    {"radix 8 twiddle n", 8, 1024, 512, 0, 0, -8, 0},
    {"radix 8 groups n/8 - 1", 8, 1024, 512, 0, 0, 0, -1},
    {"radix 4 accepted", 4, 512, 256, 0, 0, 0, 0},
    {"radix 4 n below 16", 4, 8, 8, 0, 0, 0, 0},
    {"radix 4 n not a power of two", 4, 48, 16, 0, 0, 0, 0},
    {"radix 4 n above 65536", 4, 131072, 65536, 0, 0, 0, 0},
    {"radix 4 m = n", 4, 512, 512, 0, 0, 0, 0},
    {"radix 4 m = n/4", 4, 512, 128, 0, 0, 0, 0},
    {"radix 4 dst n - 1", 4, 512, 256, -1, 0, 0, 0},
    {"radix 4 scratch n - 1", 4, 512, 256, 0, -1, 0, 0},
    {"radix 4 twiddle n + 3", 4, 512, 256, 0, 0, -1, 0},
    {"radix 4 groups n/4 - 1", 4, 512, 256, 0, 0, 0, -1},
};

TYPED_TEST(RadixPassesTest, RefusalsWriteNothing) {
  using T = TypeParam;
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    const bool accepted = std::string(c.name).ends_with("accepted");
    const auto n = static_cast<std::size_t>(c.n);
    const std::int64_t r = c.radix;
    // Real tables where n has them, zeros otherwise.
    std::vector<T> tw(static_cast<std::size_t>(c.n + r + c.twiddle), T(0, 0));
    std::vector<std::int32_t> groups(static_cast<std::size_t>(c.n / r + c.groups), 0);
    const std::span<const std::int32_t> realGroups =
        r == 8 ? kernels::radix8GroupIndices(c.n) : kernels::radix4GroupIndices(c.n);
    // If the kernels have no groups for n, the zero-filled arrays stay in place. They still have
    // the lengths the row asks for, which is what the checks look at.
    if (!realGroups.empty()) {
      std::vector<T> full = Prepared<T>(r == 8 ? Named<T>::kPrepare8 : Named<T>::kPrepare4, r,
                                        c.n, false);
      // Copies by the size of the target, not of the full table, because a row may have shortened
      // it. The offsets in the rows are zero or negative, so the full table of n + r entries
      // always suffices.
      std::copy_n(full.begin(), tw.size(), tw.begin());
      std::copy_n(realGroups.begin(), groups.size(), groups.begin());
    }
    const std::vector<T> src = testutil::Noise<T>(n, 3);
    std::vector<T> dst(static_cast<std::size_t>(c.n + c.dst), Marker<T>());
    std::vector<T> scratch(static_cast<std::size_t>(c.n + c.scratch), Marker<T>());
    const bool ok = r == 8 ? Named<T>::kRadix8(dst, src, tw, scratch, groups, c.m, false, 1)
                           : Named<T>::kRadix4(dst, src, tw, scratch, groups, c.m, false, false, 1);
    EXPECT_EQ(ok, accepted);
    // An accepted call writes its result, so the marker comparison applies to refused calls alone.
    // Scratch is compared as well as dst, since a refusal must come before any work.
    if (accepted) continue;
    EXPECT_EQ(dst, std::vector<T>(dst.size(), Marker<T>()));
    EXPECT_EQ(scratch, std::vector<T>(scratch.size(), Marker<T>()));
  }
}

// ---------------------------------------------------------------------------
// Size-384 steps.

template <Complex T>
std::vector<T> Unit384() {
  return std::vector<T>(384, T(1, 0));
}

TYPED_TEST(RadixPassesTest, Radix3ForwardThenInverseTriples) {
  using T = TypeParam;
  // Neither direction divides by 3, so the round trip triples the input. The expected values are
  // scaled in long double to keep their own rounding negligible, and the tolerance is that of
  // length 3, because each value passes only through 3-point butterflies.
  const std::vector<T> in = testutil::Noise<T>(384, 21);
  std::vector<T> x = in;
  Named<T>::kRadix3Forward(x);
  Named<T>::kRadix3Inverse(x);
  std::vector<testutil::LongComplex> want = testutil::Widen(std::span<const T>(in));
  for (testutil::LongComplex& v : want) v *= 3.0L;
  EXPECT_LE(testutil::RelativeRMSError(x, want), testutil::RMSTolerance<T>(3));
}

TYPED_TEST(RadixPassesTest, UnitTwiddlesLeaveDataBitForBit) {
  using T = TypeParam;
  const std::vector<T> in = testutil::Noise<T>(384, 22);
  const std::vector<T> unit = Unit384<T>();
  // The conjugate of 1 is 1 again, and a product with 1 + 0i adds only a zero to each part, so
  // both variants must return the input exactly.
  for (const bool conj : {false, true}) {
    std::vector<T> x = in;
    (conj ? Named<T>::kConjTwiddle : Named<T>::kTwiddle)(x, unit);
    EXPECT_EQ(x, in) << (conj ? "conjugate" : "plain");
  }
}

// The steps agree with the portable steps: the radix-3 butterflies (no fused
// products) bit for bit, the twiddle products within rounding. Only entries
// 0 to 254 of the table are read, and nothing past dst[383] is written.
TYPED_TEST(RadixPassesTest, StepsMatchThePortableSteps) {
  using T = TypeParam;
  const std::vector<T> in = testutil::Noise<T>(384, 23);
  const std::vector<T> full = testutil::TwiddleTable<T>(384);
  constexpr Real<T> kNaN = std::numeric_limits<Real<T>>::quiet_NaN();
  std::vector<T> shortTable(full.begin(), full.end());
  // A read beyond the span would pick up a NaN, which spreads into the result and fails the error
  // bound. Entry 254 is the last one needed: 384 = 3 * 128, so the largest exponent is 2 * 127 =
  // 254.
  for (std::size_t k = 255; k < shortTable.size(); ++k) shortTable[k] = T(kNaN, kNaN);
  const std::span<const T> tw255(shortTable.data(), 255);
  for (const bool flag : {false, true}) {
    SCOPED_TRACE(flag ? "inverse / conjugate" : "forward / plain");
    // The 16 elements after the first 384 are guards: they keep the marker unless a step writes
    // too far, which the loop at the end detects.
    std::vector<T> got(400, Marker<T>());
    std::copy(in.begin(), in.end(), got.begin());
    std::vector<T> want = in;
    (flag ? Named<T>::kRadix3Inverse : Named<T>::kRadix3Forward)(got);
    if (flag) {
      kernels::prepared::radix3Step384<true>(want.data());
    } else {
      kernels::prepared::radix3Step384<false>(want.data());
    }
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));

    (flag ? Named<T>::kConjTwiddle : Named<T>::kTwiddle)(got, tw255);
    // Got and want are equal at this point, so any difference after this step comes from the
    // twiddle products alone. The portable step reads the full table without NaNs.
    if (flag) {
      kernels::prepared::twiddleStep384<true>(want.data(), full.data());
    } else {
      kernels::prepared::twiddleStep384<false>(want.data(), full.data());
    }
    const std::span<const T> head(got.data(), 384);
    EXPECT_LE(testutil::RelativeRMSError(head, testutil::Widen(std::span<const T>(want))),
              testutil::RMSTolerance<T>(2));
    for (std::size_t k = 384; k < got.size(); ++k) ASSERT_EQ(got[k], Marker<T>()) << k;
  }
}

// A short dst or twiddle table is a broken contract: a fault, and nothing
// written.
TYPED_TEST(RadixPassesTest, ShortArraysFault) {
  using T = TypeParam;
  const std::vector<T> full = testutil::TwiddleTable<T>(384);
  // A call that returns normally records a failure without ending the test, so the remaining cases
  // still run. Only base::Fault is caught; another exception type escapes and fails the test.
  const auto expectFault = [](auto call, const char* what) {
    try {
      call();
      ADD_FAILURE() << what << ": no fault";
    } catch (const base::Fault& f) {
      EXPECT_TRUE(std::string(f.what()).starts_with("ravelfft: ")) << f.what();
    }
  };
  std::vector<T> shortDst(383, Marker<T>());
  std::vector<T> dst(384, Marker<T>());
  // Holds entries 0 to 253, one short of the 255 that the steps need.
  const std::span<const T> tw254(full.data(), 254);
  expectFault([&] { Named<T>::kTwiddle(shortDst, full); }, "twiddle, dst 383");
  expectFault([&] { Named<T>::kConjTwiddle(shortDst, full); }, "conjugate twiddle, dst 383");
  expectFault([&] { Named<T>::kRadix3Forward(shortDst); }, "forward radix 3, dst 383");
  expectFault([&] { Named<T>::kRadix3Inverse(shortDst); }, "inverse radix 3, dst 383");
  expectFault([&] { Named<T>::kTwiddle(dst, tw254); }, "twiddle, table 254");
  expectFault([&] { Named<T>::kConjTwiddle(dst, tw254); }, "conjugate twiddle, table 254");
  // The six calls share these two arrays, so one comparison at the end catches a write made by any
  // of them.
  EXPECT_EQ(shortDst, std::vector<T>(383, Marker<T>()));
  EXPECT_EQ(dst, std::vector<T>(384, Marker<T>()));
}

// ---------------------------------------------------------------------------
// The plug-in's road: the 1024-point single-precision fast plan.

TEST(FastPlan1024, TakesTheAVX2LadderOnThisProcessor) {
  if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  auto plan = NewFastPlan<Complex64>(1024);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->Algorithm(), "dit1024_radix8ladder_avx2");
  const std::vector<Complex64> in = testutil::Noise<Complex64>(1024, 31);
  std::vector<Complex64> spectrum(1024), back(1024);
  {
    // The plan and all vectors exist before counting begins, so only the two transforms are
    // measured. Counting stops before the expectations, whose own allocations would otherwise be
    // counted.
    base::testutil::CountingScope counting;
    plan->Forward(spectrum, in);
    plan->Inverse(back, spectrum);
    counting.Stop();
    if (base::testutil::kCountingAvailable) {
      EXPECT_EQ(counting.allocations(), 0);
      EXPECT_EQ(counting.locks(), 0);
    }
  }
  // The reference is built from the same length and seed, 31, as the input above; the two must be
  // changed together.
  EXPECT_LE(testutil::RelativeRMSError(spectrum, testutil::NoiseReference(1024, false, 31)),
            testutil::RMSTolerance<Complex64>(1024));
  EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const Complex64>(in))),
            testutil::RMSTolerance<Complex64>(1024));
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
