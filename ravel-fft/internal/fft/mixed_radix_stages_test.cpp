/*
 * Checks the stage tables, the leaf tables and the combine stages built on them. The radix cases
 * first compute each stage without a table and compare it with a long-double reference, then ask
 * for a stage table and, where one exists, run the table stage on the same input. Other tests
 * compare exact bits: in place against out of place, and vector columns against portable ones. The
 * processor features are set by scoped overrides, because the choice of table and code path
 * depends on them. Table identity is checked by address, also when several threads ask for a new
 * table together.
 */
#include "ravel-fft/internal/fft/mixed_radix_stages.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/mixed_radix_testing.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::fft {
namespace {

using testing::ReferenceStage;
using testing::UnitRoot;
using testutil::LongComplex;

// Holds no state. The typed suite runs each test body once with Complex64 and once with
// Complex128.
template <class T>
class MixedRadixStagesTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MixedRadixStagesTest, Precisions);

TEST(MixedRadixStageVectorizableTest, OnlyStagesThatTwiddleAtLeast64Elements) {
  // Features without AVX2 are forced here, so the answer for radix 7 does not depend on the
  // processor that runs the test.
  const cpu::ScopedFeaturesForTesting sse3(cpu::testutil::SSE3Features());
  EXPECT_FALSE(mixedRadixStageVectorizable(64, 4));  // 48 twiddled
  EXPECT_TRUE(mixedRadixStageVectorizable(128, 4));  // 96
  EXPECT_FALSE(mixedRadixStageVectorizable(72, 8));  // 63
  EXPECT_TRUE(mixedRadixStageVectorizable(80, 8));   // 70
  // Exactly at the limit: with span = n / radix, 128 - 64 = 64 here and 96 - 32 = 64 for the next
  // case, so the bound itself is included.
  EXPECT_TRUE(mixedRadixStageVectorizable(128, 2));
  EXPECT_TRUE(mixedRadixStageVectorizable(96, 3));
  EXPECT_TRUE(mixedRadixStageVectorizable(85, 5));
  EXPECT_TRUE(mixedRadixStageVectorizable(77, 11));
  // The size is not the reason for this refusal: 77 - 11 = 66 elements would be enough. The block
  // below gets true for the same stage once AVX2 is reported.
  EXPECT_FALSE(mixedRadixStageVectorizable(77, 7));  // radix 7 needs AVX2
  EXPECT_FALSE(mixedRadixStageVectorizable(1024, 6));
  EXPECT_FALSE(mixedRadixStageVectorizable(1024, 16));
  EXPECT_FALSE(mixedRadixStageVectorizable(1024, 0));
  EXPECT_FALSE(mixedRadixStageVectorizable(1024, -4));
  {
    // AVX2 alone is enough for this answer: the feature set has no FMA. The size limit still
    // holds, as 70 - 10 = 60 shows.
    const cpu::ScopedFeaturesForTesting avx2(cpu::testutil::AVX2NoFMAFeatures());
    EXPECT_TRUE(mixedRadixStageVectorizable(77, 7));
    EXPECT_FALSE(mixedRadixStageVectorizable(70, 7));  // 60 twiddled
  }
}

TYPED_TEST(MixedRadixStagesTest, StageTableLayoutDirectionAndCache) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  // 96 - 32 = 64 twiddled elements is the smallest count that gets a table, so neither lookup
  // below may come back empty.
  constexpr std::int64_t n = 96, radix = 3, span = 32;
  const auto fwd = stageTwiddle<T>(n, radix, 1, n, false);
  const auto inv = stageTwiddle<T>(n, radix, 1, n, true);
  ASSERT_EQ(fwd.size(), 96u);
  ASSERT_EQ(inv.size(), 96u);
  // Direction is part of the key, so the two tables must have different storage. Repeated lookups
  // must return the same storage, which shows that the table was not built again.
  EXPECT_NE(fwd.data(), inv.data());
  EXPECT_EQ(stageTwiddle<T>(n, radix, 1, n, false).data(), fwd.data());
  EXPECT_EQ(stageTwiddle<T>(n, radix, 1, n, true).data(), inv.data());
  // The same stage met two levels down in a transform of 4 * 96 points.
  EXPECT_EQ(stageTwiddle<T>(n, radix, 4, 4 * n, false).data(), fwd.data());

  const auto plain = math::ComputeTwiddleFactors<T>(n);
  const R tol = std::same_as<T, Complex64> ? R(2e-7) : R(1e-15);
  for (std::int64_t j = 0; j < radix; ++j) {
    for (std::int64_t k = 0; k < span; ++k) {
      const std::size_t i = static_cast<std::size_t>(k + j * span);
      if (j == 0) {
        EXPECT_EQ(fwd[i], T(1, 0));
        EXPECT_EQ(inv[i], T(1, 0));
        continue;
      }
      // The index needs no reduction modulo n, because j * k is at most 2 * 31 = 62, below 96.
      // Equality is exact: the stage table must hold the very values of the plain table, not
      // recomputed ones.
      EXPECT_EQ(fwd[i], plain[static_cast<std::size_t>(j * k)]) << i;
      const LongComplex w = UnitRoot(j * k, n, false);
      EXPECT_NEAR(fwd[i].real(), static_cast<R>(w.real()), tol);
      EXPECT_NEAR(fwd[i].imag(), static_cast<R>(w.imag()), tol);
      // The inverse entry is the conjugate down to the sign bit of a zero.
      EXPECT_EQ(inv[i].real(), fwd[i].real());
      using Bits = std::array<unsigned char, sizeof(R)>;
      // Compared as bytes, since == treats +0 and -0 as equal and would miss a wrong sign on a
      // zero imaginary part.
      EXPECT_EQ(std::bit_cast<Bits>(inv[i].imag()), std::bit_cast<Bits>(R(-fwd[i].imag())))
          << i;
    }
  }
  // Column 0 of row 1 holds W^0, whose imaginary part is a zero: the inverse
  // entry carries the other sign of zero.
  EXPECT_EQ(inv[span].imag(), 0);
  EXPECT_NE(std::signbit(inv[span].imag()), std::signbit(fwd[span].imag()));
}

TYPED_TEST(MixedRadixStagesTest, NoStageTableWhenTheCallerTableIsNotTheWholeTransform) {
  using T = TypeParam;
  // Only tableLen == n * step counts: 129 is not 128 * 1, and in the next case 128 is not 128 * 2.
  EXPECT_TRUE(stageTwiddle<T>(128, 4, 1, 129, false).empty());  // longer table
  EXPECT_TRUE(stageTwiddle<T>(128, 4, 2, 128, false).empty());
  // Here and in the next case the product does match (0 = 128 * 0 and -128 = 128 * -1), so only
  // the rule step > 0 can refuse them.
  EXPECT_TRUE(stageTwiddle<T>(128, 4, 0, 0, false).empty());
  EXPECT_TRUE(stageTwiddle<T>(128, 4, -1, -128, false).empty());
  EXPECT_TRUE(stageTwiddle<T>(0, 4, 1, 0, false).empty());
  EXPECT_TRUE(stageTwiddle<T>(64, 4, 1, 64, false).empty());  // not vectorizable
  // The true product is 2^80, which is 0 when cut to 64 bits and would then equal the given length
  // 0. The comparison must therefore not rely on a wrapped product.
  EXPECT_TRUE(stageTwiddle<T>(std::int64_t{1} << 40, 4, std::int64_t{1} << 40, 0, false).empty());
  EXPECT_FALSE(stageTwiddle<T>(128, 4, 1, 128, false).empty());
}

TYPED_TEST(MixedRadixStagesTest, LeafTableIsThePlainTableCachedOnce) {
  using T = TypeParam;
  const auto t = leafTwiddle<T>(48);
  const auto plain = math::ComputeTwiddleFactors<T>(48);
  ASSERT_EQ(t.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(t[i], plain[i]) << i;
  EXPECT_EQ(leafTwiddle<T>(48).data(), t.data());
  // A length below 1 gives an empty span instead of a fault.
  EXPECT_TRUE(leafTwiddle<T>(0).empty());
}

// One stage of each radix, with and without a stage table, against the
// long-double oracle. Where a table exists, the stage without one (which the
// recursion would use for a longer caller table) agrees as well.
struct StageCase {
  // Must be a multiple of radix, because the span is taken as n / radix.
  std::int64_t n;
  std::int64_t radix;
  std::int64_t step;  // the caller's table has n * step entries
};

// Lengths lie on both sides of the table limit: {80, 8} twiddles 70 elements and gets a table,
// {72, 8} twiddles 63 and does not. {77, 7} gets one only in the AVX2 round. Steps above 1 make
// the caller's table longer than the stage, as {25, 5, 4} does with 100 entries.
const StageCase kStageCases[] = {
    {128, 2, 1}, {16, 2, 3},  {96, 3, 1},  {27, 3, 2},  {128, 4, 1}, {64, 4, 1},
    {85, 5, 1},  {25, 5, 4},  {77, 7, 1},  {49, 7, 2},  {80, 8, 1},  {72, 8, 1},
    {77, 11, 1}, {22, 11, 5}, {121, 11, 1},
};

template <Complex T>
std::vector<T> Input(std::int64_t n, std::uint64_t seed) {
  return testutil::Noise<T>(static_cast<std::size_t>(n), seed);
}

// RunNoTable: the stage the recursion uses without a table.
template <Complex T>
void RunNoTable(std::span<T> dst, std::span<const T> input, std::span<const T> twiddle,
                const StageCase& c, bool inverse) {
  const std::int64_t span = c.n / c.radix;
  // The two stages share no radix: 2, 3, 4 and 5 belong to the inline stage, 7, 8 and 11 to the
  // wide one. A radix sent to the wrong stage faults.
  if (c.radix <= 5) {
    mixedRadixInlineStage<T>(dst, input, twiddle, span, c.step, c.radix, inverse);
  } else {
    mixedRadixWideScalarStage<T>(dst, input, twiddle, span, c.step, c.radix, inverse);
  }
}

TYPED_TEST(MixedRadixStagesTest, EveryRadixMatchesTheOracle) {
  using T = TypeParam;
  for (const auto& features :
       {cpu::testutil::SSE3Features(), cpu::testutil::AVX2FMAFeatures()}) {
    const cpu::ScopedFeaturesForTesting scoped(features);
    for (const StageCase& c : kStageCases) {
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " radix=" << c.radix << " step="
                                          << c.step << " inverse=" << inverse
                                          << " avx2=" << features.HasAVX2);
        const std::int64_t span = c.n / c.radix;
        const auto un = static_cast<std::size_t>(c.n);
        const std::vector<T> input = Input<T>(c.n, 11);
        const std::vector<LongComplex> want =
            ReferenceStage<T>(input, c.n, span, c.radix, inverse);
        const auto twiddle = math::ComputeTwiddleFactors<T>(c.n * c.step);
        const auto tol = testutil::RMSTolerance<T>(un, 4);

        std::vector<T> plainOut(un);
        RunNoTable<T>(plainOut, input, twiddle.span(), c, inverse);
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(plainOut), want), tol);

        const auto table = stageTwiddle<T>(c.n, c.radix, c.step,
                                           static_cast<std::int64_t>(twiddle.size()), inverse);
        // The stage without a table has already been checked at this point, so a case that gets no
        // table is complete.
        if (table.empty()) continue;
        // The table stage gets its own copy, because its portable path multiplies the twiddles
        // into the input. The in-place run below still needs the unchanged input.
        std::vector<T> scratchIn = input;
        std::vector<T> tableOut(un);
        mixedRadixStage<T>(tableOut, scratchIn, table, c.n, span, c.radix, inverse);
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(tableOut), want), tol);

        // In place (dst is the input) gives the very same bits.
        std::vector<T> inPlace = input;
        mixedRadixStage<T>(inPlace, inPlace, table, c.n, span, c.radix, inverse);
        EXPECT_EQ(inPlace, tableOut);
      }
    }
  }
}

TYPED_TEST(MixedRadixStagesTest, StagesWithoutTableWorkInPlace) {
  using T = TypeParam;
  for (const StageCase& c : kStageCases) {
    for (bool inverse : {false, true}) {
      const auto un = static_cast<std::size_t>(c.n);
      const std::vector<T> input = Input<T>(c.n, 5);
      const auto twiddle = math::ComputeTwiddleFactors<T>(c.n * c.step);
      std::vector<T> out(un);
      RunNoTable<T>(out, input, twiddle.span(), c, inverse);
      std::vector<T> inPlace = input;
      RunNoTable<T>(inPlace, inPlace, twiddle.span(), c, inverse);
      EXPECT_EQ(inPlace, out) << "n=" << c.n << " radix=" << c.radix;
    }
  }
}

// The 256-bit columns of the stages without a table give the portable
// columns' bits exactly, for every radix, spans with and without a partial
// last step, twiddle steps 1 and 3, both directions, and in place.
TYPED_TEST(MixedRadixStagesTest, StagesWithoutTableSameBitsWithAVX2) {
  using T = TypeParam;
  // On any other processor both runs below would take the portable columns, and equal bits would
  // show nothing.
  if (!asm_amd64::ProcessorRunsAVX2()) GTEST_SKIP() << "processor lacks AVX2 and FMA";
  for (std::int64_t radix : {2, 3, 4, 5, 7, 8, 11}) {
    // Spans 1 to 13 reach the different column remainders. With span 7, single precision does one
    // step of four, then a pair, then one column; double precision does three pairs and one
    // column.
    for (std::int64_t span = 1; span <= 13; ++span) {
      for (std::int64_t step : {1, 3}) {
        for (bool inverse : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "radix=" << radix << " span=" << span
                                            << " step=" << step << " inverse=" << inverse);
          const StageCase c{radix * span, radix, step};
          const auto un = static_cast<std::size_t>(c.n);
          const std::vector<T> input = Input<T>(c.n, 17 + static_cast<std::uint64_t>(span));
          const auto twiddle = math::ComputeTwiddleFactors<T>(c.n * c.step);
          std::vector<T> portable(un);
          {
            // The inner block ends this override before the next one begins, so the two runs see
            // different features.
            const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::SSE3Features());
            RunNoTable<T>(portable, input, twiddle.span(), c, inverse);
          }
          const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
          std::vector<T> simd(un);
          RunNoTable<T>(simd, input, twiddle.span(), c, inverse);
          // Bytes are compared because == would accept zeros of different sign.
          EXPECT_EQ(std::memcmp(simd.data(), portable.data(), un * sizeof(T)), 0);
          std::vector<T> inPlace = input;
          RunNoTable<T>(inPlace, inPlace, twiddle.span(), c, inverse);
          EXPECT_EQ(std::memcmp(inPlace.data(), portable.data(), un * sizeof(T)), 0);
        }
      }
    }
  }
}

TYPED_TEST(MixedRadixStagesTest, UnexecutableRadicesFault) {
  using T = TypeParam;
  // The 96 elements cover each call below (6 * 16, 5 * 19 and 8 * 12), so the radix alone is what
  // makes the calls invalid.
  std::vector<T> buf(96);
  const auto twiddle = math::ComputeTwiddleFactors<T>(96);
  try {
    mixedRadixStage<T>(buf, buf, twiddle.span(), 96, 16, 6, false);
    ADD_FAILURE() << "no fault";
  } catch (const base::Fault& f) {
    EXPECT_STREQ(f.what(), "ravelfft: mixed-radix stage reached an unvectorizable radix");
  }
  try {
    // Radix 5 is valid for the inline stage but not here, just as radix 8 further down is valid
    // here but not for the inline stage. Neither stage hands a radix on to the other.
    mixedRadixWideScalarStage<T>(buf, buf, twiddle.span(), 19, 1, 5, false);
    ADD_FAILURE() << "no fault";
  } catch (const base::Fault& f) {
    EXPECT_STREQ(f.what(),
                 "ravelfft: mixed-radix driver cannot execute radix 5 (scheduler/driver "
                 "contract violation)");
  }
  EXPECT_THROW(mixedRadixInlineStage<T>(buf, buf, twiddle.span(), 12, 1, 8, false), base::Fault);
}

// Threads that meet on a stage or leaf table nobody built before all get the
// one stored table.
TEST(MixedRadixStagesConcurrentTest, FirstUsesShareOneTable) {
  constexpr int kThreads = 8;
  // Keys no other test of this binary builds.
  constexpr std::int64_t kStageN = 78125, kLeafN = 5103;
  std::vector<const Complex64*> stage64(kThreads), leaf64(kThreads);
  std::vector<const Complex128*> stage128(kThreads), leaf128(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Releases the threads together, so that their first lookups can overlap while no table is
      // stored yet.
      start.arrive_and_wait();
      stage64[t] = stageTwiddle64(kStageN, 5, 1, kStageN, true).data();
      stage128[t] = stageTwiddle128(kStageN, 5, 1, kStageN, true).data();
      leaf64[t] = leafTwiddle64(kLeafN).data();
      leaf128[t] = leafTwiddle128(kLeafN).data();
    });
  }
  // The joins make the threads' pointer writes visible here. During the run each thread writes
  // only its own element, so the vectors need no lock.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    // The later lookup returns the stored table. If each thread's pointer equals it, the threads
    // also agree with one another and none kept a private copy.
    EXPECT_EQ(stage64[t], stageTwiddle64(kStageN, 5, 1, kStageN, true).data()) << t;
    EXPECT_EQ(stage128[t], stageTwiddle128(kStageN, 5, 1, kStageN, true).data()) << t;
    EXPECT_EQ(leaf64[t], leafTwiddle64(kLeafN).data()) << t;
    EXPECT_EQ(leaf128[t], leafTwiddle128(kLeafN).data()) << t;
  }
  // Rules out a pass in which both sides got an empty span with a null pointer.
  EXPECT_NE(stage64[0], nullptr);
  EXPECT_NE(leaf128[0], nullptr);
}

}  // namespace
}  // namespace ravel::fft::fft
