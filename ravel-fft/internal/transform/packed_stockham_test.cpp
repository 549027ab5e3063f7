/*
 * Checks the packed twiddle tables, the rule that enables the packed path for a CPU, and the
 * forward and inverse transforms that run on those tables. The two helpers at the top build the
 * plain table and pack it for radix 4, and the transform tests pass both tables in along with
 * scratch. Results are held against error bounds or, where the arithmetic is exact, against equal
 * values. Buffers are filled with marker values first, so that a missed write, or one past the end
 * or after a refusal, shows up. The last test shares one pair of tables between threads that each
 * own their scratch.
 */
#include "ravel-fft/internal/transform/packed_stockham.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/transform/transform_testing.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::transform {
namespace {

using testing::ErrorOf;
using testing::Input;
using testing::Tolerance;

// Copies the computed factors into a vector that the caller owns, so spans taken from it stay
// valid as long as that vector lives.
template <Complex T>
std::vector<T> plainTable(std::int64_t n) {
  const auto table = math::ComputeTwiddleFactors<T>(n);
  return {table.begin(), table.end()};
}

// packedFor<T>(n): the plan's table for n (radix 4 from the plain table).
template <Complex T>
PackedTwiddles<T> packedFor(std::int64_t n) {
  // plain is gone when the function returns, so the packed table has to own its values instead of
  // viewing this one.
  const auto plain = plainTable<T>(n);
  auto packed = ComputePackedTwiddles(n, 4, std::span<const T>(plain));
  // The ASSERT macros need a function that returns void, so a refusal is thrown and fails the
  // calling test. Lengths below 4 end here, since they have no radix-4 stage.
  if (!packed) throw std::runtime_error("no packed table");
  return *packed;
}

// The fixture holds no state; it only gives the typed suite a class to instantiate for each
// precision.
template <class T>
class PackedTwiddlesTest : public ::testing::Test {};
TYPED_TEST_SUITE(PackedTwiddlesTest, testing::Precisions);

TYPED_TEST(PackedTwiddlesTest, StagesOf16And32Points) {
  using T = TypeParam;
  // 32 is 2 * 16, and the factor of 2 gets no stage, so both lengths have the stages of size 4 and
  // 16: 3 * 1 + 3 * 4 = 15 values, the second stage starting at 3.
  for (const std::int64_t n : {16, 32}) {
    SCOPED_TRACE(n);
    const auto plain = plainTable<T>(n);
    const auto packed = ComputePackedTwiddles(n, 4, std::span<const T>(plain));
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->Radix, 4);
    EXPECT_EQ(packed->StageOffsets, (std::vector<std::int64_t>{0, 3}));
    ASSERT_EQ(packed->Values.size(), 15u);
    // Stage 0 has the single position j = 0, so its three exponents are 0 and the factors are
    // exactly 1.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(packed->Values[i], T(1, 0));
    // Stage 1 (size 16): the triple of j holds plain entries (n/16)*j*k.
    const std::int64_t step = n / 16;
    // For n = 32 the step is 2, so j = 3, k = 3 compares Values[3 + 9 + 2 = 14] with plain[18].
    // The comparison is exact: a packed value must equal its plain entry, not just come close to
    // it.
    for (std::int64_t j = 0; j < 4; ++j) {
      for (std::int64_t k = 1; k < 4; ++k) {
        EXPECT_EQ(packed->Values[static_cast<std::size_t>(3 + 3 * j + (k - 1))],
                  plain[static_cast<std::size_t>((step * j * k) % n)])
            << j << " " << k;
      }
    }
  }
}

TYPED_TEST(PackedTwiddlesTest, CountsAndRefusals) {
  using T = TypeParam;
  // n - 1 values for powers of four, n/2 - 1 for twice a power of four.
  for (const std::int64_t n : {4, 8, 64, 128, 1024, 65536}) {
    const auto packed = packedFor<T>(n);
    const bool four = math::IsPowerOf4(n);
    // 64 gives 3 + 12 + 48 = 63 values. 128 also gives 63, because its stages are those of 64.
    const std::int64_t values = four ? n - 1 : n / 2 - 1;
    EXPECT_EQ(static_cast<std::int64_t>(packed.Values.size()), values) << n;
    EXPECT_EQ(PackedTwiddleLen(n, 4), values) << n;
    // Halving the exponent of two counts the factors of 4: 1024 = 2^10 has 5 stages, and 128 is
    // first halved to 2^6 and has 3.
    const int stages = std::countr_zero(static_cast<std::uint64_t>(four ? n : n / 2)) / 2;
    EXPECT_EQ(packed.StageOffsets.size(), static_cast<std::size_t>(stages)) << n;
  }
  const auto plain = plainTable<T>(64);
  const std::span<const T> tw(plain);
  EXPECT_FALSE(ComputePackedTwiddles(2, 4, tw).has_value());   // no stage
  EXPECT_FALSE(ComputePackedTwiddles(0, 4, tw).has_value());
  EXPECT_FALSE(ComputePackedTwiddles(-4, 4, tw).has_value());
  EXPECT_FALSE(ComputePackedTwiddles(128, 4, tw).has_value());  // table too short
  // 3 is not a power of two, and a radix of 1 would leave the block size unchanged from stage to
  // stage.
  EXPECT_FALSE(ComputePackedTwiddles(64, 3, tw).has_value());
  EXPECT_FALSE(ComputePackedTwiddles(64, 1, tw).has_value());
  // Other powers of two are accepted: radix 2 for 8 points has 1 + 2 + 4.
  const auto radix2 = ComputePackedTwiddles(8, 2, tw.first(8));
  ASSERT_TRUE(radix2.has_value());
  // The stages of size 2, 4 and 8 hold 1, 2 and 4 values, so they start at 0, 1 and 3 and end at
  // 7.
  EXPECT_EQ(radix2->StageOffsets, (std::vector<std::int64_t>{0, 1, 3}));
  EXPECT_EQ(radix2->Values.size(), 7u);
  EXPECT_EQ(PackedTwiddleLen(8, 2), 7);
  // A length below the radix has no stage, and the count is then 0 instead of an error.
  EXPECT_EQ(PackedTwiddleLen(3, 4), 0);
  // The largest length neither overflows nor loops: 1 + 2 + ... + 2^61.
  EXPECT_EQ(PackedTwiddleLen(std::numeric_limits<std::int64_t>::max(), 2),
            (std::int64_t{1} << 62) - 1);
}

// The expected index is the number of factors of 4 needed to reach the size, less one, and not
// below 0. 65536 = 4^8 gives 7.
TEST(PackedStageIndexTest, StageOfEachBlockSize) {
  EXPECT_EQ(packedStageIndex(4), 0);
  EXPECT_EQ(packedStageIndex(16), 1);
  EXPECT_EQ(packedStageIndex(64), 2);
  EXPECT_EQ(packedStageIndex(65536), 7);
  // Sizes that are no power of 4 count up to the next one: 5 needs two factors and gives 1, as 16
  // does. The largest value lies between 4^31 and 4^32 and gives 31.
  EXPECT_EQ(packedStageIndex(1), 0);
  EXPECT_EQ(packedStageIndex(5), 1);
  EXPECT_EQ(packedStageIndex(std::numeric_limits<std::int64_t>::max()), 31);
}

// Each feature set extends the one before it, so the tier has to come from the strongest flag
// present and not from the first one found.
TEST(PackedStockhamEnabledTest, MinimumLengthsByTierAndPrecision) {
  cpu::Features generic;
  cpu::Features sse2;
  sse2.HasSSE = sse2.HasSSE2 = sse2.HasSSE3 = true;
  cpu::Features avx2 = sse2;
  avx2.HasAVX = avx2.HasAVX2 = avx2.HasFMA = true;
  cpu::Features avx512 = avx2;
  avx512.HasAVX512 = true;
  // All flags stay set here, so the answers for this set show that ForceGeneric outranks them:
  // tier 0 and the same minimum of 4 as the generic set.
  cpu::Features forced = avx512;
  forced.ForceGeneric = true;
  cpu::Features neon;
  neon.HasNEON = true;
  EXPECT_EQ(packedTierFor(generic), 0);
  EXPECT_EQ(packedTierFor(sse2), 1);
  EXPECT_EQ(packedTierFor(avx2), 2);
  EXPECT_EQ(packedTierFor(avx512), 3);
  EXPECT_EQ(packedTierFor(neon), 4);
  EXPECT_EQ(packedTierFor(forced), 0);

  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  for (const bool wide : {false, true}) {
    EXPECT_FALSE(PackedStockhamEnabled(3, wide, generic));
    EXPECT_TRUE(PackedStockhamEnabled(4, wide, generic));
    EXPECT_TRUE(PackedStockhamEnabled(4, wide, forced));
    // These tiers refuse even lengths far above the AVX2 minimums, so the packed path is off for
    // them and not merely postponed to longer inputs.
    for (const std::int64_t n : {std::int64_t{4}, std::int64_t{1} << 30, huge - 1}) {
      EXPECT_FALSE(PackedStockhamEnabled(n, wide, sse2)) << n;
      EXPECT_FALSE(PackedStockhamEnabled(n, wide, avx512)) << n;
      EXPECT_FALSE(PackedStockhamEnabled(n, wide, neon)) << n;
    }
  }
  // On AVX2 the minimum depends on the wide flag: 2^20 without it, 2^17 with it. Both sides of
  // each limit are tested.
  EXPECT_FALSE(PackedStockhamEnabled((1 << 20) - 1, false, avx2));
  EXPECT_TRUE(PackedStockhamEnabled(1 << 20, false, avx2));
  EXPECT_FALSE(PackedStockhamEnabled((1 << 17) - 1, true, avx2));
  EXPECT_TRUE(PackedStockhamEnabled(1 << 17, true, avx2));
}

template <class T>
class PackedStockhamTest : public ::testing::Test {};
TYPED_TEST_SUITE(PackedStockhamTest, testing::Precisions);

// Callers name T explicitly, which lets vectors convert to the span parameters; deduction from a
// vector argument would fail.
template <Complex T>
bool runPacked(bool inverse, std::span<T> dst, std::span<const T> src, std::span<const T> tw,
               std::span<T> scratch, const PackedTwiddles<T>* packed) {
  return inverse ? InverseStockhamPacked(dst, src, tw, scratch, packed)
                 : ForwardStockhamPacked(dst, src, tw, scratch, packed);
}

TYPED_TEST(PackedStockhamTest, EveryPowerOfTwoBothDirectionsInAndOutOfPlace) {
  using T = TypeParam;
  // One table built for the longest length serves every shorter one, so 1 and
  // 2 (which get no table of their own) are covered too.
  const auto longest = packedFor<T>(65536);
  // A longer table can stand in because a stage's factors depend on its block size and not on n:
  // entry (n/16)*j*k of a table for n is the angle j*k/16 of a turn for any n.
  for (const std::size_t n : testing::PowersOfTwo()) {
    const auto count = static_cast<std::int64_t>(n);
    const auto plain = plainTable<T>(count);
    const auto own = n >= 4 ? packedFor<T>(count) : longest;
    const auto x = Input<T>(n);
    // Scratch is not cleared between the runs below, so each run starts with leftovers of the one
    // before and must not depend on them.
    std::vector<T> scratch(n);
    for (const auto* packed : {&own, &longest}) {
      for (const bool inverse : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " inverse=" << inverse
                                          << (packed == &own ? " own table" : " long table"));
        // The fill of 7 + 7i makes an element that no pass wrote count as an error.
        std::vector<T> dst(n, T(7, 7));
        ASSERT_TRUE(runPacked<T>(inverse, dst, x, plain, scratch, packed));
        EXPECT_LE(ErrorOf<T>(dst, n, inverse), Tolerance<T>(n)) << "out of place";
        // The transform overwrites its source here, so it works on a copy and x stays intact for
        // the next round.
        std::vector<T> buf = x;
        ASSERT_TRUE(runPacked<T>(inverse, buf, buf, plain, scratch, packed));
        EXPECT_LE(ErrorOf<T>(buf, n, inverse), Tolerance<T>(n)) << "in place";
      }
    }
  }
}

TYPED_TEST(PackedStockhamTest, PassesAlternateBetweenDstAndScratch) {
  using T = TypeParam;
  // The stages of 4, 16 and 64 in this one table cover all the cases below.
  const auto packed = packedFor<T>(64);
  struct Case {
    std::size_t n;
    int passes;  // radix-2 pass included
  };
  // The count is one pass per factor of 4, plus one when a factor of 2 is left over: 32 = 2 * 4 *
  // 4 takes three.
  for (const Case c : {Case{2, 1}, Case{4, 1}, Case{8, 2}, Case{16, 2}, Case{32, 3},
                       Case{64, 3}}) {
    const auto plain = plainTable<T>(static_cast<std::int64_t>(c.n));
    const auto x = Input<T>(c.n);
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << c.n << " in place=" << inPlace);
      const std::vector<T> fresh(c.n, T(-3, -3));
      std::vector<T> scratch = fresh;
      std::vector<T> dst = inPlace ? x : fresh;
      // In place, src must view dst itself, so that the call sees both begin at the same address.
      const std::span<const T> src = inPlace ? std::span<const T>(dst) : std::span<const T>(x);
      ASSERT_TRUE(ForwardStockhamPacked(std::span<T>(dst), src, plain, scratch, &packed));
      EXPECT_LE(ErrorOf<T>(dst, c.n, false), Tolerance<T>(c.n));
      // Out of place the passes write dst, scratch, dst, ...; in place scratch,
      // dst, scratch, ... So the last pass wrote scratch (and a copy to dst
      // followed) exactly when the count of passes and the mode differ in
      // parity; a single pass out of place leaves scratch untouched.
      const bool lastInScratch = (c.passes % 2 == 0) != inPlace;
      // n = 8 out of place writes dst, then scratch, so the result is copied and the two buffers
      // agree. In place it writes scratch, then dst, and no copy follows.
      if (lastInScratch) {
        EXPECT_EQ(scratch, dst);
      } else if (c.passes == 1) {
        EXPECT_EQ(scratch, fresh);
      } else {
        // Scratch still holds the output of an earlier pass here, which is not the finished
        // transform.
        EXPECT_NE(scratch, dst);
      }
    }
  }
}

TYPED_TEST(PackedStockhamTest, SmallLengthsMatchTheDefinitionExactly) {
  using T = TypeParam;
  // With small integers and the exact factors of 4 points (1, -i, -1, i)
  // every step of the single radix-4 pass is exact.
  const auto packed = packedFor<T>(16);
  const std::vector<T> x4 = {T(1, 0), T(2, 1), T(0, -1), T(3, 2)};
  std::vector<T> got(4), scratch(4);
  const auto plain4 = plainTable<T>(4);
  ASSERT_TRUE(ForwardStockhamPacked(std::span<T>(got), x4, plain4, scratch, &packed));
  // X_k = sum x_j (-i)^(jk).
  const std::vector<T> want4 = {T(6, 2), T(0, 2), T(-4, -4), T(2, 0)};
  // X_1, for example, is 1 + (1 - 2i) + i + (-2 + 3i) = 2i. Zeros of either sign compare equal, so
  // the sign of a zero does not matter.
  EXPECT_EQ(got, want4);
  // The inverse sums and then multiplies by 1/4, which binary floating point holds exactly: x_0 =
  // (6 + 0 - 4 + 2)/4 = 1.
  ASSERT_TRUE(InverseStockhamPacked(std::span<T>(got), want4, plain4, scratch, &packed));
  EXPECT_EQ(got, x4);
  // n = 1 copies, the inverse without scaling.
  const std::vector<T> one = {T(3, 4)};
  std::vector<T> dst(1);
  ASSERT_TRUE(InverseStockhamPacked(std::span<T>(dst), one, plain4, scratch, &packed));
  EXPECT_EQ(dst[0], T(3, 4));
  // n = 0 answers true and writes nothing.
  std::vector<T> untouched = {T(9, 9)};
  // The length is that of src, so an empty src means n = 0 although dst has room for one element.
  EXPECT_TRUE(ForwardStockhamPacked(std::span<T>(untouched), std::span<const T>(), plain4,
                                    scratch, &packed));
  EXPECT_EQ(untouched[0], T(9, 9));
}

TYPED_TEST(PackedStockhamTest, RoundTripReturnsTheInput) {
  using T = TypeParam;
  // 8 and 32768 = 2 * 4^7 need the extra radix-2 pass, while 4096 = 4^6 runs on radix-4 passes
  // alone.
  for (const std::size_t n : {std::size_t{8}, std::size_t{4096}, std::size_t{32768}}) {
    const auto count = static_cast<std::int64_t>(n);
    const auto plain = plainTable<T>(count);
    const auto packed = packedFor<T>(count);
    const auto x = Input<T>(n);
    std::vector<T> spectrum(n), back(n), scratch(n);
    ASSERT_TRUE(ForwardStockhamPacked(std::span<T>(spectrum), x, plain, scratch, &packed));
    ASSERT_TRUE(InverseStockhamPacked(std::span<T>(back), spectrum, plain, scratch, &packed));
    // A round trip cannot notice an error that one direction makes and the other undoes, so it
    // adds to the tests of each direction and does not replace them.
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back),
                                         testutil::Widen(std::span<const T>(x))),
              Tolerance<T>(n))
        << n;
  }
}

TYPED_TEST(PackedStockhamTest, LongerDstReceivesAndScalesOnlyTheFirstN) {
  using T = TypeParam;
  const std::size_t n = 256;
  const auto plain = plainTable<T>(n);
  const auto packed = packedFor<T>(n);
  const auto x = Input<T>(n);
  std::vector<T> scratch(n);
  for (const bool inverse : {false, true}) {
    std::vector<T> dst(n + 5, T(2, -2));
    ASSERT_TRUE(runPacked<T>(inverse, dst, x, plain, scratch, &packed));
    EXPECT_LE(ErrorOf<T>(dst, n, inverse), Tolerance<T>(n));
    // An inverse that scaled all of dst would shrink these five markers by 1/256.
    for (std::size_t i = n; i < dst.size(); ++i) EXPECT_EQ(dst[i], T(2, -2)) << i;
    // dst beginning at src but longer than n.
    std::vector<T> buf(n + 5, T(2, -2));
    std::copy(x.begin(), x.end(), buf.begin());
    // src is cut to n because its size sets the length, and 261 would not be a power of two.
    // Sharing the start address must be enough to count as in place, since the two sizes differ.
    ASSERT_TRUE(runPacked<T>(inverse, std::span<T>(buf), std::span<const T>(buf).first(n), plain,
                             scratch, &packed));
    EXPECT_LE(ErrorOf<T>(buf, n, inverse), Tolerance<T>(n));
    for (std::size_t i = n; i < buf.size(); ++i) EXPECT_EQ(buf[i], T(2, -2)) << i;
  }
}

TYPED_TEST(PackedStockhamTest, RefusalsWriteNothing) {
  using T = TypeParam;
  const std::size_t n = 64;
  const auto plain = plainTable<T>(n);
  const auto packed = packedFor<T>(n);
  const auto x = Input<T>(n);
  const std::vector<T> fresh(n, T(1, 2));

  // Only the Radix field changes; offsets and values stay usable, so the refusal has to come from
  // that field.
  auto radix2 = packed;
  radix2.Radix = 2;
  // This table has the stages of 4 and 16 only.
  const auto tooShort = packedFor<T>(16);  // lacks the stage of 64
  auto truncated = packed;                 // the last stage is cut short
  // The stage of 64 needs the values [15, 63), and 62 remain.
  truncated.Values.pop_back();
  auto wild = packed;                      // an offset past the values
  wild.StageOffsets[1] = 1000;
  auto negative = packed;
  // Converted to an unsigned index without a check, -1 would become a huge position.
  negative.StageOffsets[0] = -1;

  struct Case {
    const char* what;
    std::size_t dstSize, srcSize, twiddleSize, scratchSize;
    const PackedTwiddles<T>* packed;
  };
  // Each row breaks one condition and keeps the others, so the refusal can be traced to it. In the
  // row with 48 elements, for example, every buffer is long enough and only the length is wrong.
  const Case cases[] = {
      {"no table", n, n, n, n, nullptr},
      {"radix 2 table", n, n, n, n, &radix2},
      {"missing stage", n, n, n, n, &tooShort},
      {"truncated stage", n, n, n, n, &truncated},
      {"offset past the values", n, n, n, n, &wild},
      {"negative offset", n, n, n, n, &negative},
      {"short dst", n - 1, n, n, n, &packed},
      {"short twiddle", n, n, n - 1, n, &packed},
      {"short scratch", n, n, n, n - 1, &packed},
      {"not a power of two", n, 48, n, n, &packed},
      {"short dst for n = 1", 0, 1, n, n, &packed},
  };
  for (const Case& c : cases) {
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.what << " inverse=" << inverse);
      std::vector<T> dst(fresh.begin(), fresh.begin() + c.dstSize);
      std::vector<T> scratch(fresh.begin(), fresh.begin() + c.scratchSize);
      EXPECT_FALSE(runPacked<T>(inverse, dst, std::span<const T>(x).first(c.srcSize),
                                std::span<const T>(plain).first(c.twiddleSize), scratch,
                                c.packed));
      // Both buffers must still hold their fill, which means the checks come before the first pass
      // and not between passes.
      EXPECT_EQ(dst, std::vector<T>(fresh.begin(), fresh.begin() + c.dstSize));
      EXPECT_EQ(scratch, std::vector<T>(fresh.begin(), fresh.begin() + c.scratchSize));
    }
  }
}

TYPED_TEST(PackedStockhamTest, StagesRefuseBlocksTooSmall) {
  using T = TypeParam;
  const auto packed = packedFor<T>(16);
  const auto plain = plainTable<T>(16);
  std::vector<T> in(16, T(1, 1)), out(16, T(4, 4));
  const std::vector<T> before = out;
  // The stage functions carry the precision in their names, so the branch is chosen at compile
  // time.
  if constexpr (std::same_as<T, Complex64>) {
    EXPECT_FALSE(stockhamRadix2StageComplex64(in, out, plain, 16, 1, false));
    EXPECT_FALSE(stockhamRadix4StageComplex64(in, out, packed.Values, 16, 2, 0, false));
    EXPECT_TRUE(stockhamRadix4StageComplex64(in, out, packed.Values, 16, 4, 0, false));
  } else {
    EXPECT_FALSE(stockhamRadix2StageComplex128(in, out, plain, 16, 1, false));
    EXPECT_FALSE(stockhamRadix4StageComplex128(in, out, packed.Values, 16, 2, 0, false));
    EXPECT_TRUE(stockhamRadix4StageComplex128(in, out, packed.Values, 16, 4, 0, false));
  }
  // The four sums equal the fill of 4 + 4i, so the difference comes from the twelve zeros. Output
  // k of the four transforms lies in out[4k] to out[4k + 3].
  EXPECT_NE(out, before);
  // Four 4-point transforms of (1+i, 1+i, 1+i, 1+i): (4+4i, 0, 0, 0) each,
  // laid out by output quarter.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], i < 4 ? T(4, 4) : T(0, 0)) << i;
}

template <class T>
class PackedStockhamConcurrentTest : public ::testing::Test {};
TYPED_TEST_SUITE(PackedStockhamConcurrentTest, testing::Precisions);

TYPED_TEST(PackedStockhamConcurrentTest, SharedTablesWithSeparateScratch) {
  using T = TypeParam;
  const std::size_t n = 16384;
  const auto plain = plainTable<T>(n);
  const auto packed = packedFor<T>(n);
  const auto x = Input<T>(n);
  std::vector<T> want(n), scratch(n);
  ASSERT_TRUE(ForwardStockhamPacked(std::span<T>(want), x, plain, scratch, &packed));
  constexpr int kThreads = 4;
  // All result vectors get their full size before a thread starts, so nothing is reallocated while
  // threads write.
  std::vector<std::vector<T>> results(kThreads, std::vector<T>(n));
  // char and not bool: vector<bool> packs several flags into one word, and threads setting
  // neighbouring flags would race.
  std::vector<char> ok(kThreads, 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run; the tables and x
    // are shared by reference and only read.
    threads.emplace_back([&, t] {
      std::vector<T> own(n);
      for (int round = 0; round < 8; ++round) {
        // The &= keeps a failure of an early round from being hidden by later successes.
        ok[t] &= ForwardStockhamPacked(std::span<T>(results[t]), x, plain, own, &packed);
      }
    });
  }
  // All threads must be joined before ok and results are read, and before the vectors they refer
  // to are destroyed.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]);
    // The same operations on the same input must give equal values, so no tolerance is allowed
    // here.
    EXPECT_EQ(results[t], want) << t;
  }
}

}  // namespace
}  // namespace ravel::fft::transform
