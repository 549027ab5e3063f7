/*
 * Checks the twiddle tables, the group-index tables and the transform codelets against
 * hand-written layouts, exact roots and each other, in both precisions. Rows lists the codelets
 * with their table builders and lengths, RunnableRows drops those the processor cannot run, and
 * TableFor or Bound supplies the matching twiddles before a test calls the codelet. Destinations
 * are prefilled with Marker wherever a test must show that nothing was written. Group tables and
 * the 384-point pools persist for the life of a process, so tests about first use run their body
 * through ExpectInFreshProcess, while the allocation test makes warming calls before it counts.
 */
#include "ravel-fft/internal/kernels/codelets_prepared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/testutil/counting.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Real;

// ---------------------------------------------------------------------------
// Which rows this machine may run: a SIMD row runs when the processor has its
// instruction sets.

enum class Level { kPortable, kAVX2, kAVX512 };

// AVX2 and FMA are reported as separate processor features, so having one does not imply the other
// and both are asked for.
bool HasAVX2AndFMA() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool HasAVX512() { return HasAVX2AndFMA() && __builtin_cpu_supports("avx512f"); }

// Decides from the running processor, not from build flags, so one binary covers different rows on
// different machines.
bool Runnable(Level level) {
  switch (level) {
    case Level::kPortable:
      return true;
    case Level::kAVX2:
      return HasAVX2AndFMA();
    case Level::kAVX512:
      return HasAVX512();
  }
  // Reached for a value outside the enumerators; such a level counts as not runnable.
  return false;
}

// Doubles from the first length and includes the last, so PowersOfTwo(8, 65536) gives 14 lengths.
// The start must be positive, since doubling zero would never end the loop; a start above the end
// gives an empty list.
std::vector<std::int64_t> PowersOfTwo(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> v;
  for (std::int64_t n = from; n <= to; n *= 2) v.push_back(n);
  return v;
}

// ---------------------------------------------------------------------------
// Per-precision names.

template <Complex T>
struct Named;

// Lets a typed test reach the functions of its precision through T alone. The ladder builder
// differs by precision but shares twiddleSizeRadix8, while the radix-4 family has a size function
// for each precision.
template <>
struct Named<Complex64> {
  static constexpr registry::PrepareTwiddleFunc<Complex64> kRadix8 =
      prepareTwiddleRadix8Complex64;
  static constexpr registry::PrepareTwiddleFunc<Complex64> kRadix4 = prepareTwiddleRadix4AVX2;
  static constexpr registry::TwiddleSizeFunc kRadix4Size = twiddleSizeRadix4AVX2;
  // Largest distance of a rounded table entry from the exact root.
  static constexpr long double kEntryTolerance = 6.0e-8L;
};

template <>
struct Named<Complex128> {
  static constexpr registry::PrepareTwiddleFunc<Complex128> kRadix8 =
      prepareTwiddleRadix8Complex128;
  static constexpr registry::PrepareTwiddleFunc<Complex128> kRadix4 =
      prepareTwiddleRadix4AVX2Complex128;
  static constexpr registry::TwiddleSizeFunc kRadix4Size = twiddleSizeRadix4AVX2Complex128;
  // About 18 times the double epsilon of 2.2e-16, so it allows more than one rounding of an entry.
  static constexpr long double kEntryTolerance = 4.0e-15L;
};

// Fill value for memory that must stay untouched. Both parts are exact in float and double, so
// comparing with == is reliable, and they lie outside [-1, 1], so neither a root of unity nor a
// zero can be mistaken for it.
template <Complex T>
T Marker() {
  return T(Real<T>(7.25), Real<T>(-3.5));
}

// An empty span counts as untouched, which the zero-length calls to Refuses depend on.
template <Complex T>
bool AllMarker(std::span<const T> v) {
  return std::all_of(v.begin(), v.end(), [](const T& x) { return x == Marker<T>(); });
}

template <class T>
class PreparedTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
// Instantiates each TYPED_TEST once per precision. The type list goes through the alias because a
// comma inside a macro argument would split it in two.
TYPED_TEST_SUITE(PreparedTest, Precisions);

// ---------------------------------------------------------------------------
// Prepared tables: the worked layouts.

// Run: entries [start, start + count) hold W^(mult * j), j = 0 .. count - 1.
struct Run {
  std::int64_t start;
  std::int64_t count;
  // Step of the exponent along the run. In the radix-4 table for 64, the run {28, 16, 2} puts W^6
  // at entry 31, since j = 3.
  std::int64_t mult;
};

// One expected table. The runs listed for a length follow each other without gaps from entry 0 and
// cover n - 8 ladder entries or n - 4 radix-4 entries, which leaves a zero tail of 16 or 8 entries
// up to the table's end.
struct Layout {
  const char* name;
  bool ladder;  // radix-8 ladder table (n + 8), else radix-4 (n + 4)
  std::int64_t n;
  std::vector<Run> runs;  // everything else in [0, length) is zero
};

// The expected layouts are spelled out here instead of being taken from the builders, so a builder
// and its test cannot share a mistake in the indexing.
std::vector<Layout> WorkedLayouts() {
  std::vector<Layout> v;
  // Seven runs of eight entries for the multiples d = 1 to 7, filling entries 0 to 55; this is why
  // the next run of a longer ladder starts at 56. The argument is n/64: 1 for 64, 2 for 128, 4 for
  // 256 and 16 for 1024.
  auto span8 = [](std::int64_t mult) {
    std::vector<Run> r;
    for (std::int64_t d = 1; d <= 7; ++d) r.push_back({8 * (d - 1), 8, mult * d});
    return r;
  };
  // Length 8 has no runs, so its whole table of 16 entries must be zero.
  v.push_back({"ladder 8", true, 8, {}});
  v.push_back({"ladder 16", true, 16, {{0, 8, 1}}});
  v.push_back({"ladder 64", true, 64, span8(1)});
  {
    // 128 is 8 * 8 * 2: the leftover factor 2 needs a single run of 64 powers, which ends at entry
    // 120, or n - 8.
    Layout l{"ladder 128", true, 128, span8(2)};
    l.runs.push_back({56, 64, 1});
    v.push_back(l);
  }
  {
    // 256 is 8 * 8 * 4: the leftover factor 4 needs three runs of 64, with multiples 1, 2 and 3,
    // ending at entry 248.
    Layout l{"ladder 256", true, 256, span8(4)};
    l.runs.push_back({56, 64, 1});
    l.runs.push_back({120, 64, 2});
    l.runs.push_back({184, 64, 3});
    v.push_back(l);
  }
  {
    // 1024 is 8 * 8 * 8 * 2. The second group of seven runs has 64 entries each and steps of 2d,
    // because 1024/512 is 2; its last run starts at 440 and ends at 504, where the 512 powers for
    // the final factor 2 begin.
    Layout l{"ladder 1024", true, 1024, span8(16)};
    for (std::int64_t d = 1; d <= 7; ++d) l.runs.push_back({56 + 64 * (d - 1), 64, 2 * d});
    l.runs.push_back({504, 512, 1});
    v.push_back(l);
  }
  v.push_back({"radix-4 16", false, 16, {{0, 4, 1}, {4, 4, 2}, {8, 4, 3}}});
  // An odd power of two leaves a factor 2 after the fours, here one run of 16 with multiple 1.
  // Length 128 ends the same way with a run of 64.
  v.push_back({"radix-4 32", false, 32, {{0, 4, 2}, {4, 4, 4}, {8, 4, 6}, {12, 16, 1}}});
  v.push_back({"radix-4 64",
               false,
               64,
               {{0, 4, 4}, {4, 4, 8}, {8, 4, 12}, {12, 16, 1}, {28, 16, 2}, {44, 16, 3}}});
  v.push_back({"radix-4 128",
               false,
               128,
               {{0, 4, 8},
                {4, 4, 16},
                {8, 4, 24},
                {12, 16, 2},
                {28, 16, 4},
                {44, 16, 6},
                {60, 64, 1}}});
  return v;
}

// Compares each table entry with the exact root or with zero, then checks the memory behind the
// table. Angles are computed in long double from an exponent reduced modulo n, so that the
// reference adds little error of its own.
TYPED_TEST(PreparedTest, TablesFollowTheWorkedLayouts) {
  using T = TypeParam;
  for (const Layout& l : WorkedLayouts()) {
    const std::int64_t length = l.n + (l.ladder ? 8 : 4);
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(l.name) + (inverse ? " inverse" : " forward"));
      // Five marker entries follow the table, so a builder that runs past its length overwrites
      // some of them and is noticed.
      std::vector<T> t(static_cast<std::size_t>(length) + 5, Marker<T>());
      (l.ladder ? Named<T>::kRadix8 : Named<T>::kRadix4)(l.n, inverse, t);
      // Records which entries a run explains; the others are required to be exactly zero further
      // down.
      std::vector<bool> used(static_cast<std::size_t>(length), false);
      // The forward transform uses exp(-2 pi i k / n) and the inverse uses the positive sign.
      const long double sign = inverse ? 1.0L : -1.0L;
      for (const Run& r : l.runs) {
        for (std::int64_t j = 0; j < r.count; ++j) {
          const auto i = static_cast<std::size_t>(r.start + j);
          // For the 1024 ladder run {56, 64, 2}, j = 3 gives exponent 6, so entry 59 must be the
          // root at angle 2 pi * 6 / 1024, with the sign of the direction.
          const long double theta = sign * 2.0L * std::numbers::pi_v<long double> *
                                    static_cast<long double>((r.mult * j) % l.n) /
                                    static_cast<long double>(l.n);
          EXPECT_NEAR(t[i].real(), std::cos(theta), Named<T>::kEntryTolerance) << "entry " << i;
          EXPECT_NEAR(t[i].imag(), std::sin(theta), Named<T>::kEntryTolerance) << "entry " << i;
          used[i] = true;
        }
      }
      for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
          EXPECT_EQ(t[i], T(0, 0)) << "entry " << i << " should be zero";
        }
      }
      EXPECT_TRUE(AllMarker<T>(std::span<const T>(t).subspan(static_cast<std::size_t>(length))))
          << "wrote beyond the table";
    }
  }
}

// Extends the check beyond the worked layouts to the powers of two up to 65536. Equality is exact,
// not within a tolerance: both directions must round to the same magnitudes. Zero imaginary parts
// pass with either sign, since 0.0 equals -0.0.
TYPED_TEST(PreparedTest, InverseTableIsTheConjugateOfTheForward) {
  using T = TypeParam;
  struct Family {
    registry::TwiddleSizeFunc size;
    registry::PrepareTwiddleFunc<T> prepare;
    std::int64_t smallest;
  };
  const Family families[] = {{twiddleSizeRadix8, Named<T>::kRadix8, 8},
                             {Named<T>::kRadix4Size, Named<T>::kRadix4, 16}};
  for (const Family& f : families) {
    for (const std::int64_t n : PowersOfTwo(f.smallest, 65536)) {
      const auto length = static_cast<std::size_t>(f.size(n));
      std::vector<T> fwd(length), inv(length);
      f.prepare(n, false, fwd);
      f.prepare(n, true, inv);
      // Mismatches are counted so that a broken table reports one failure per length instead of
      // one for each entry.
      std::size_t mismatches = 0;
      for (std::size_t i = 0; i < length; ++i) {
        if (inv[i].real() != fwd[i].real() || inv[i].imag() != -fwd[i].imag()) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0u) << "n = " << n;
    }
  }
}

// A refused length must give size 0 and leave the destination alone. An accepted length must write
// exactly n + extra entries, or none if the destination is even one entry short.
TYPED_TEST(PreparedTest, TablesRefuseBadLengthsAndShortDestinations) {
  using T = TypeParam;
  struct Family {
    registry::TwiddleSizeFunc size;
    registry::PrepareTwiddleFunc<T> prepare;
    std::int64_t extra;
    // Covers zero, negative lengths, powers of two below the family's smallest, lengths that are
    // not powers of two, and 131072, the first power of two past the largest length used in these
    // tests.
    std::vector<std::int64_t> refused;
    std::vector<std::int64_t> accepted;
  };
  const Family families[] = {
      {twiddleSizeRadix8, Named<T>::kRadix8, 8, {0, -8, -1024, 4, 12, 1000, 131072}, {8, 1024}},
      {Named<T>::kRadix4Size, Named<T>::kRadix4, 4, {0, -16, 4, 8, 12, 48, 96, 1000, 131072},
       {16, 128}},
  };
  for (const Family& f : families) {
    for (const std::int64_t n : f.refused) {
      EXPECT_EQ(f.size(n), 0) << "n = " << n;
      // Longer than 131072 plus either family's extra, so a refusal here can come from the length
      // alone and not from a short destination.
      std::vector<T> t(131072 + 16, Marker<T>());
      f.prepare(n, false, t);
      f.prepare(n, true, t);
      EXPECT_TRUE(AllMarker<T>(t)) << "n = " << n << " wrote";
    }
    for (const std::int64_t n : f.accepted) {
      EXPECT_EQ(f.size(n), n + f.extra);
      // One entry short: untouched.
      std::vector<T> shortTable(static_cast<std::size_t>(n + f.extra - 1), Marker<T>());
      f.prepare(n, false, shortTable);
      EXPECT_TRUE(AllMarker<T>(shortTable)) << "n = " << n;
      // Longer: the zero tail ends at n + extra, the rest is untouched.
      std::vector<T> longTable(static_cast<std::size_t>(n + 20), Marker<T>());
      f.prepare(n, false, longTable);
      const std::span<const T> all(longTable);
      // The tail reaches back to n - extra. For radix-4 with n = 16, entries 12 to 19 must be zero
      // and entries 20 to 35 must keep the marker.
      EXPECT_TRUE(std::all_of(all.begin() + (n - f.extra), all.begin() + (n + f.extra),
                              [](const T& x) { return x == T(0, 0); }))
          << "n = " << n;
      EXPECT_TRUE(AllMarker<T>(all.subspan(static_cast<std::size_t>(n + f.extra)))) << "n = " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Group-index tables.

std::vector<std::int32_t> Vec(std::span<const std::int32_t> s) { return {s.begin(), s.end()}; }

std::vector<std::int32_t> Concat(std::initializer_list<std::vector<std::int32_t>> parts) {
  std::vector<std::int32_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// An arithmetic sequence: Stepped(1, 4, 8) is 1, 5, 9 and so on up to 29. Concat joins such pieces
// into the digit-reversed tables expected below.
std::vector<std::int32_t> Stepped(std::int32_t from, std::int32_t step, std::int32_t count) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < count; ++i) v.push_back(from + i * step);
  return v;
}

// A table has n/8 entries, one for each radix-8 group, naming the first input index of that group.
// Up to 64 the entries are simply in order; from 128 on they are digit-reversed.
TEST(GroupIndexTables, RadixEightExamples) {
  EXPECT_EQ(Vec(radix8GroupIndices(8)), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(Vec(radix8GroupIndices(16)), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(Vec(radix8GroupIndices(32)), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Vec(radix8GroupIndices(64)), Stepped(0, 1, 8));
  EXPECT_EQ(Vec(radix8GroupIndices(128)), Concat({Stepped(0, 2, 8), Stepped(1, 2, 8)}));
  EXPECT_EQ(Vec(radix8GroupIndices(256)),
            Concat({Stepped(0, 4, 8), Stepped(1, 4, 8), Stepped(2, 4, 8), Stepped(3, 4, 8)}));
  // For 1024 the checked values fit g = a + 8b + 64c mapping to 16a + 2b + c. Entry 9 has a = 1
  // and b = 1, giving 18, and entry 64 has c = 1, giving 1. That also explains why the first 64
  // entries are even and the rest odd.
  const std::vector<std::int32_t> g1024 = Vec(radix8GroupIndices(1024));
  ASSERT_EQ(g1024.size(), 128u);
  EXPECT_EQ(std::vector<std::int32_t>(g1024.begin(), g1024.begin() + 10),
            (std::vector<std::int32_t>{0, 16, 32, 48, 64, 80, 96, 112, 2, 18}));
  EXPECT_TRUE(std::all_of(g1024.begin(), g1024.begin() + 64, [](int v) { return v % 2 == 0; }));
  EXPECT_TRUE(std::all_of(g1024.begin() + 64, g1024.end(), [](int v) { return v % 2 == 1; }));
  EXPECT_EQ(g1024[64], 1);
  EXPECT_EQ(radix8GroupIndices(65536).size(), 8192u);
}

// The same idea with n/4 groups. At 128 the 32 entries follow g = a + 4b + 16c mapping to 8a + 2b
// + c, so entry 5 is 10 and the second half is the first half plus one.
TEST(GroupIndexTables, RadixFourExamples) {
  EXPECT_EQ(Vec(radix4GroupIndices(16)), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Vec(radix4GroupIndices(32)), (std::vector<std::int32_t>{0, 2, 4, 6, 1, 3, 5, 7}));
  EXPECT_EQ(Vec(radix4GroupIndices(64)),
            Concat({Stepped(0, 4, 4), Stepped(1, 4, 4), Stepped(2, 4, 4), Stepped(3, 4, 4)}));
  const std::vector<std::int32_t> first = {0, 8,  16, 24, 2, 10, 18, 26,
                                           4, 12, 20, 28, 6, 14, 22, 30};
  std::vector<std::int32_t> second = first;
  for (auto& v : second) v += 1;
  EXPECT_EQ(Vec(radix4GroupIndices(128)), Concat({first, second}));
}

// Every table, expanded by P(R g + k) = groups[g] + k n/R, is a permutation of
// 0 .. n - 1; the ladder's tables also keep entry g + 1 = entry g +
// max(n/64, 1) for even g (the double-precision AVX2 pass relies on it).
TEST(GroupIndexTables, ExpandToPermutations) {
  struct Family {
    const char* name;
    std::function<std::span<const std::int32_t>(std::int64_t)> get;
    std::int64_t radix;
    std::int64_t smallest;
  };
  const Family families[] = {{"radix 8", radix8GroupIndices, 8, 8},
                             {"radix 4", radix4GroupIndices, 4, 16}};
  for (const Family& f : families) {
    for (const std::int64_t n : PowersOfTwo(f.smallest, 65536)) {
      SCOPED_TRACE(std::string(f.name) + " n = " + std::to_string(n));
      const std::span<const std::int32_t> g = f.get(n);
      // Checked before expansion: n/R groups of R indices are exactly n hits, so with this size a
      // repeated index also means a missing one.
      ASSERT_EQ(static_cast<std::int64_t>(g.size()), n / f.radix);
      std::vector<int> hits(static_cast<std::size_t>(n), 0);
      for (const std::int32_t start : g) {
        for (std::int64_t k = 0; k < f.radix; ++k) {
          // With n = 128 and radix 8 the inputs of a group lie 16 apart: the group starting at 2
          // reads 2, 18, 34 and so on up to 114.
          const std::int64_t i = start + k * (n / f.radix);
          // Must stop the test on failure, because the next line uses the index to write into
          // hits.
          ASSERT_TRUE(i >= 0 && i < n);
          ++hits[static_cast<std::size_t>(i)];
        }
      }
      EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
      if (f.radix == 8) {
        // Below 64 the division gives 0, while neighbouring entries differ by 1, as in {0, 1, 2,
        // 3} for 32; the maximum covers those lengths. For 128 the step is 2.
        const std::int64_t step = std::max<std::int64_t>(n / 64, 1);
        // Visits pairs starting at an even entry. Length 8 has a single entry and so no pair to
        // check.
        for (std::size_t e = 0; e + 1 < g.size(); e += 2) ASSERT_EQ(g[e + 1], g[e] + step);
      }
    }
  }
}

// Refusal is reported as an empty span, so callers can test for it without a separate status. The
// list for radix 4 adds 8, which radix 8 accepts, and 96.
TEST(GroupIndexTables, RefusedLengthsGiveEmptyTables) {
  for (const std::int64_t n : {0, -8, 4, 12, 48, 1000, 131072}) {
    EXPECT_TRUE(radix8GroupIndices(n).empty()) << n;
  }
  for (const std::int64_t n : {0, -16, 4, 8, 12, 48, 96, 1000, 131072}) {
    EXPECT_TRUE(radix4GroupIndices(n).empty()) << n;
  }
}

// RunInFreshProcess(body): body in a new process of this test binary, where
// no table has been built yet; true when it answered true.
void ExpectInFreshProcess(const std::function<bool()>& body) {
  // The threadsafe style starts the binary again, whereas the fast style forks and would inherit
  // tables built by earlier tests. The new process repeats the calling test up to this point, so a
  // caller must not touch the tables or pools before calling here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The answer travels back as the exit status, so failed expectations inside the body would not
  // be seen; the body has to fold its checks into its result. _Exit ends the process without
  // running static destructors or exit handlers.
  EXPECT_EXIT(std::_Exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A refused length whose trailing zero bits name another size's slot (48 and
// 16, 96 and 32) leaves that slot alone, whichever is asked first.
TEST(GroupIndexTables, RefusedLengthTouchesNoSlot) {
  // Expects the table for 16 or, for any other argument, the table for 32; call it with those two
  // lengths only.
  const auto right = [](std::int64_t n) {
    const std::span<const std::int32_t> g = radix4GroupIndices(n);
    return n == 16 ? Vec(g) == std::vector<std::int32_t>{0, 1, 2, 3}
                   : Vec(g) == std::vector<std::int32_t>{0, 2, 4, 6, 1, 3, 5, 7};
  };
  // 48 is 3 * 16, so it has four trailing zero bits just like 16. Here the refused lengths come
  // first, while the slots are empty, so a bad build would be seen by the later valid requests.
  ExpectInFreshProcess([&] {
    const bool refused = radix4GroupIndices(48).empty() && radix4GroupIndices(96).empty();
    return refused && right(16) && right(32) && radix4GroupIndices(48).empty();
  });
  // The opposite order: once the slot for 16 is filled, asking for 48 must still give an empty
  // table and not the one for 16.
  ExpectInFreshProcess([&] { return right(16) && right(32) && radix4GroupIndices(48).empty(); });
}

// Many threads asking at once for sizes not built yet all get one table.
TEST(GroupIndexTables, ConcurrentFirstUseBuildsOneTable) {
  const auto body = [] {
    constexpr int kThreads = 8;
    constexpr std::int64_t kSizes[] = {2048, 8192, 32768};
    // Start gate: each thread counts itself in and spins until all eight have arrived, so that
    // their first requests overlap as closely as possible.
    std::atomic<int> ready{0};
    // Sized before the threads start, so the outer vector never moves and each thread appends to
    // its own element without a lock.
    std::vector<std::vector<const std::int32_t*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        for (const std::int64_t n : kSizes) {
          // Pointers are stored in the order radix 8, then radix 4, for each size. The loop after
          // the join walks seen[0] with i in that same order.
          seen[t].push_back(radix8GroupIndices(n).data());
          seen[t].push_back(radix4GroupIndices(n).data());
        }
      });
    }
    for (auto& th : threads) th.join();
    bool same = true;
    // Compares addresses, not contents: two equal tables built separately would fail.
    for (int t = 1; t < kThreads; ++t) same = same && seen[t] == seen[0];
    std::size_t i = 0;
    for (const std::int64_t n : kSizes) {
      // A later request must return the same address too, so the shared table is the one that was
      // kept. If same is already false the right side is skipped and i stops advancing, which is
      // harmless because the result stays false.
      same = same && seen[0][i++] == radix8GroupIndices(n).data() &&
             radix8GroupIndices(n).size() == static_cast<std::size_t>(n / 8);
      same = same && seen[0][i++] == radix4GroupIndices(n).data() &&
             radix4GroupIndices(n).size() == static_cast<std::size_t>(n / 4);
    }
    return same;
  };
  ExpectInFreshProcess(body);
  EXPECT_TRUE(body());  // and in this process, whatever was built before
}

// ---------------------------------------------------------------------------
// The codelets: every member, both directions, in and out of place.

template <Complex T>
struct Row {
  // Also a lookup key: FusedDriversMatchPlainBitForBit finds its two rows by this text.
  const char* name;
  CodeletFunc<T> forward;
  CodeletFunc<T> inverse;
  registry::TwiddleSizeFunc twiddleSize;     // null: the plain table
  registry::PrepareTwiddleFunc<T> prepare;  // null: the plain table
  Level level;
  // In ascending order, because RunsOnASmallStack takes the last one as the largest. A row with
  // several lengths must include 1024, which CallsAllocateNothing uses, and a list of just 384
  // marks the rows for the 384-point tests.
  std::vector<std::int64_t> sizes;
  std::int64_t refusedBelow;  // a valid power of two the row refuses (0: none)
};

// The argument is a tag that selects the overload by precision; its value is unused. For the rows
// with a prepare function, refusedBelow is half the smallest length, a size the table builder may
// accept although the codelet does not.
std::vector<Row<Complex64>> Rows(Complex64) {
  return {
      {"radix8 ladder portable", forwardRadix8Complex64, inverseRadix8Complex64,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex64, Level::kPortable,
       PowersOfTwo(8, 65536), 0},
      {"radix8 ladder AVX2", forwardRadix8AVX2Complex64, inverseRadix8AVX2Complex64,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex64, Level::kAVX2,
       PowersOfTwo(32, 65536), 16},
      {"radix8 ladder AVX-512", forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex64, Level::kAVX512,
       PowersOfTwo(64, 65536), 32},
      {"radix4 AVX2", forwardRadix4AVX2Complex64, inverseRadix4AVX2Complex64,
       twiddleSizeRadix4AVX2, prepareTwiddleRadix4AVX2, Level::kAVX2,
       PowersOfTwo(16, 65536), 8},
      {"radix4 AVX2 fused", forwardRadix4AVX2FusedComplex64, inverseRadix4AVX2FusedComplex64,
       twiddleSizeRadix4AVX2, prepareTwiddleRadix4AVX2, Level::kAVX2,
       PowersOfTwo(16, 65536), 8},
      {"384 portable", forwardDIT384MixedComplex64, inverseDIT384MixedComplex64, nullptr,
       nullptr, Level::kPortable, {384}, 0},
      {"384 AVX2", forwardDIT384MixedAVX2Complex64, inverseDIT384MixedAVX2Complex64, nullptr,
       nullptr, Level::kAVX2, {384}, 0},
      {"AVX-512 radix-2", forwardAVX512Radix2Complex64, inverseAVX512Radix2Complex64, nullptr,
       nullptr, Level::kAVX512, {1024, 4096, 8192, 16384}, 0},
  };
}

// Not a copy of the single-precision list: the AVX-512 ladder starts at 32 here instead of 64, and
// there is no AVX-512 radix-2 row.
std::vector<Row<Complex128>> Rows(Complex128) {
  return {
      {"radix8 ladder portable", forwardRadix8Complex128, inverseRadix8Complex128,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex128, Level::kPortable,
       PowersOfTwo(8, 65536), 0},
      {"radix8 ladder AVX2", forwardRadix8AVX2Complex128, inverseRadix8AVX2Complex128,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex128, Level::kAVX2,
       PowersOfTwo(32, 65536), 16},
      {"radix8 ladder AVX-512", forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
       twiddleSizeRadix8, prepareTwiddleRadix8Complex128, Level::kAVX512,
       PowersOfTwo(32, 65536), 16},
      {"radix4 AVX2", forwardRadix4AVX2Complex128, inverseRadix4AVX2Complex128,
       twiddleSizeRadix4AVX2Complex128, prepareTwiddleRadix4AVX2Complex128, Level::kAVX2,
       PowersOfTwo(16, 65536), 8},
      {"radix4 AVX2 fused", forwardRadix4AVX2FusedComplex128, inverseRadix4AVX2FusedComplex128,
       twiddleSizeRadix4AVX2Complex128, prepareTwiddleRadix4AVX2Complex128, Level::kAVX2,
       PowersOfTwo(16, 65536), 8},
      {"384 portable", forwardDIT384MixedComplex128, inverseDIT384MixedComplex128, nullptr,
       nullptr, Level::kPortable, {384}, 0},
      {"384 AVX2", forwardDIT384MixedAVX2Complex128, inverseDIT384MixedAVX2Complex128, nullptr,
       nullptr, Level::kAVX2, {384}, 0},
  };
}

// Skipped rows are printed, so a passing run on an older processor shows which codelets it did not
// exercise.
template <Complex T>
std::vector<Row<T>> RunnableRows() {
  std::vector<Row<T>> rows;
  for (const Row<T>& r : Rows(T{})) {
    if (Runnable(r.level)) {
      rows.push_back(r);
    } else {
      std::printf("skipped %s: this processor lacks its instruction set\n", r.name);
    }
  }
  return rows;
}

// TableFor(row, n, inverse): the twiddle table the row's codelet takes.
template <Complex T>
std::vector<T> TableFor(const Row<T>& row, std::int64_t n, bool inverse) {
  // The plain table is the same for both directions, so inverse has no effect on such rows. A
  // prepared table belongs to one direction and must not be given to the other.
  if (row.prepare == nullptr) return testutil::TwiddleTable<T>(static_cast<std::size_t>(n));
  std::vector<T> t(static_cast<std::size_t>(row.twiddleSize(n)));
  row.prepare(n, inverse, t);
  return t;
}

// Bound(row, n, inverse): the codelet with its own table, in the shape
// CheckTransform calls (it passes the plain table, which is replaced).
template <Complex T>
fftypes::Kernel<T> Bound(const Row<T>& row, std::int64_t n, bool inverse) {
  // The closure holds the table through a shared pointer, so the table lives as long as the
  // returned kernel and copies of the closure share it instead of duplicating up to 65544 entries.
  const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
  auto table = std::make_shared<const std::vector<T>>(TableFor(row, n, inverse));
  return [fn, table](std::span<T> d, std::span<const T> s, std::span<const T>,
                     std::span<T> x) { return fn(d, s, *table, x); };
}

TYPED_TEST(PreparedTest, EveryCodeletTransforms) {
  using T = TypeParam;
  std::size_t i = 0;
  for (const Row<T>& row : RunnableRows<T>()) {
    for (const std::int64_t n : row.sizes) {
      for (const bool inverse : {false, true}) {
        const fftypes::Kernel<T> fn = Bound(row, n, inverse);
        for (const bool inPlace : {false, true}) {
          // The counter advances for skipped combinations too, so which ones are sampled depends
          // on their position in the sweep and not on how many have run.
          if (!base::testutil::Sampled(i++)) continue;
          EXPECT_TRUE(testutil::CheckTransform<T>(fn, static_cast<std::size_t>(n), inverse,
                                                  inPlace))
              << row.name << " n = " << n << (inverse ? " inverse" : " forward")
              << (inPlace ? " in place" : "");
        }
      }
    }
  }
}

// The forward transform of a unit impulse is exactly all ones; the inverse of
// all ones gives the impulse back.
TYPED_TEST(PreparedTest, ImpulseAndOnes) {
  using T = TypeParam;
  for (const Row<T>& row : RunnableRows<T>()) {
    for (const std::int64_t n : row.sizes) {
      const auto un = static_cast<std::size_t>(n);
      std::vector<T> in(un, T(0, 0)), out(un), scratch(un);
      in[0] = T(1, 0);
      const std::vector<T> fwd = TableFor(row, n, false);
      ASSERT_TRUE(row.forward(out, in, fwd, scratch)) << row.name << " n = " << n;
      // Exact equality is possible because the impulse sits at index 0: each output is 1 plus
      // products with zero, so nothing is rounded.
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](const T& x) { return x == T(1, 0); }))
          << row.name << " n = " << n;
      // The inverse gets its own table, since prepared twiddles have the opposite sign in that
      // direction.
      const std::vector<T> inv = TableFor(row, n, true);
      std::fill(in.begin(), in.end(), T(1, 0));
      ASSERT_TRUE(row.inverse(out, in, inv, scratch)) << row.name << " n = " << n;
      // Shows that the inverse divides by n: the sum of n ones is n, so an unscaled result at
      // 65536 points would be 65536 instead of 1.
      EXPECT_NEAR(out[0].real(), 1.0, 1e-6) << row.name << " n = " << n;
      const auto small = [](const T& x) { return std::abs(x) < 1e-5; };
      EXPECT_TRUE(std::all_of(out.begin() + 1, out.end(), small)) << row.name << " n = " << n;
    }
  }
}

// Refusals: false with dst and scratch untouched.
template <Complex T>
::testing::AssertionResult Refuses(CodeletFunc<T> fn, std::size_t srcLen, std::size_t dstLen,
                                   std::span<const T> twiddle, std::size_t scratchLen) {
  // The lengths are free so that a caller can shorten one array at a time and tie a refusal to it.
  // Both writable arrays start as markers, which exposes a codelet that writes first and checks
  // afterwards.
  const std::vector<T> src = testutil::Noise<T>(srcLen, 3);
  std::vector<T> dst(dstLen, Marker<T>()), scratch(scratchLen, Marker<T>());
  if (fn(dst, src, twiddle, scratch)) return ::testing::AssertionFailure() << "accepted";
  if (!AllMarker<T>(dst)) return ::testing::AssertionFailure() << "wrote dst";
  if (!AllMarker<T>(scratch)) return ::testing::AssertionFailure() << "wrote scratch";
  return ::testing::AssertionSuccess();
}

TYPED_TEST(PreparedTest, PreparedCodeletsRefuseBeforeWriting) {
  using T = TypeParam;
  for (const Row<T>& row : RunnableRows<T>()) {
    if (row.prepare == nullptr) continue;
    // Table length beyond n, 8 for the ladder or 4 for radix-4. 64 serves as the probe because
    // each prepared row supports it.
    const std::int64_t extra = row.twiddleSize(64) - 64;
    for (const std::int64_t n : {std::int64_t{64}, std::int64_t{1024}}) {
      SCOPED_TRACE(std::string(row.name) + " n = " + std::to_string(n));
      const auto un = static_cast<std::size_t>(n);
      for (const bool inverse : {false, true}) {
        const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
        const std::vector<T> table = TableFor(row, n, inverse);
        const std::span<const T> full(table);
        EXPECT_TRUE(Refuses<T>(fn, un, un - 1, full, un)) << "dst short";
        EXPECT_TRUE(Refuses<T>(fn, un, un, full, un - 1)) << "scratch short";
        EXPECT_TRUE(Refuses<T>(fn, un, un, full.first(table.size() - 1), un)) << "table short";
        // A plain table must be refused as well, so a caller who skips the prepare step gets false
        // instead of a wrong transform.
        const std::vector<T> plain = testutil::TwiddleTable<T>(un);
        EXPECT_TRUE(Refuses<T>(fn, un, un, plain, un)) << "plain table";
      }
    }
    // Lengths outside the rule, with every other array long enough.
    std::vector<std::int64_t> bad = {12, 48, 1000, 131072};
    // For the AVX2 ladder this adds 16, for which a valid table of 24 entries exists, so the
    // codelet itself must enforce its higher minimum.
    if (row.refusedBelow != 0) bad.push_back(row.refusedBelow);
    for (const std::int64_t n : bad) {
      const auto un = static_cast<std::size_t>(n);
      // The zeros are never meant to be read. With the table at n + extra entries, the length n is
      // the one remaining reason to refuse.
      const std::vector<T> table(un + static_cast<std::size_t>(extra), T(0, 0));
      EXPECT_TRUE(Refuses<T>(row.forward, un, un, table, un)) << row.name << " n = " << n;
      EXPECT_TRUE(Refuses<T>(row.inverse, un, un, table, un)) << row.name << " n = " << n;
    }
  }
}

TYPED_TEST(PreparedTest, PlainTableCodeletsRefuseShortArrays) {
  using T = TypeParam;
  for (const Row<T>& row : RunnableRows<T>()) {
    if (row.prepare != nullptr) continue;
    for (const std::int64_t n : row.sizes) {
      EXPECT_TRUE(testutil::CheckRefusals<T>(row.forward, static_cast<std::size_t>(n)))
          << row.name;
      EXPECT_TRUE(testutil::CheckRefusals<T>(row.inverse, static_cast<std::size_t>(n)))
          << row.name;
    }
  }
}

TEST(AVX512Radix2, OnlyItsFourLengths) {
  for (const std::int64_t n : {1024, 4096, 8192, 16384}) {
    EXPECT_EQ(avx512CodeletBitrev(n).size(), static_cast<std::size_t>(n));
  }
  // 2048 is the telling case: a power of two between two accepted lengths, so a plain range check
  // would let it through.
  for (const std::int64_t n : {0, 16, 512, 2048, 32768}) {
    EXPECT_TRUE(avx512CodeletBitrev(n).empty()) << n;
    const auto un = static_cast<std::size_t>(n);
    // For n = 0 the table still gets one entry, while the other arrays are empty.
    const std::vector<Complex64> table =
        testutil::TwiddleTable<Complex64>(std::max<std::size_t>(un, 1));
    // Called without asking whether the processor has AVX-512, so on a machine without it the
    // refusal has to happen before the first such instruction.
    EXPECT_TRUE(Refuses<Complex64>(forwardAVX512Radix2Complex64, un, un, table, un)) << n;
    EXPECT_TRUE(Refuses<Complex64>(inverseAVX512Radix2Complex64, un, un, table, un)) << n;
  }
}

// The fused radix-4 drivers give bit for bit the results of the plain ones.
TYPED_TEST(PreparedTest, FusedDriversMatchPlainBitForBit) {
  using T = TypeParam;
  const std::vector<Row<T>> rows = RunnableRows<T>();
  const auto find = [&](std::string_view name) {
    return std::find_if(rows.begin(), rows.end(), [&](const Row<T>& r) { return r.name == name; });
  };
  const auto plain = find("radix4 AVX2"), fused = find("radix4 AVX2 fused");
  // Rows were already filtered by processor, so a missing name normally means that AVX2 or FMA is
  // absent. Renaming either row in Rows would also end here, as a skip and not as a failure.
  if (plain == rows.end() || fused == rows.end()) GTEST_SKIP() << "no AVX2 and FMA";
  for (const std::int64_t n : plain->sizes) {
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> in = testutil::Noise<T>(un, 9);
    for (const bool inverse : {false, true}) {
      // One table serves both drivers, because both rows name the same prepare function; any
      // difference then comes from the drivers alone.
      const std::vector<T> table = TableFor(*plain, n, inverse);
      std::vector<T> a(un), b(un), scratch(un);
      ASSERT_TRUE((inverse ? plain->inverse : plain->forward)(a, in, table, scratch));
      ASSERT_TRUE((inverse ? fused->inverse : fused->forward)(b, in, table, scratch));
      EXPECT_EQ(a, b) << "n = " << n << (inverse ? " inverse" : " forward");
    }
  }
}

// ---------------------------------------------------------------------------
// 384 points.

// Portable384<T>(inverse): the portable 384-point codelet of a direction.
template <Complex T>
CodeletFunc<T> Portable384(bool inverse) {
  // The branch must be settled at compile time: the other branch returns functions of the wrong
  // type and would not compile for this T.
  if constexpr (std::same_as<T, Complex64>) {
    return inverse ? inverseDIT384MixedComplex64 : forwardDIT384MixedComplex64;
  } else {
    return inverse ? inverseDIT384MixedComplex128 : forwardDIT384MixedComplex128;
  }
}

template <Complex T>
std::vector<T> Run384(CodeletFunc<T> fn, const std::vector<T>& in) {
  std::vector<T> out(384), scratch(384);
  const std::vector<T> tw = testutil::TwiddleTable<T>(384);
  // A non-fatal check, because the fatal form needs a function returning void. After a refusal the
  // caller still receives an output array to compare.
  EXPECT_TRUE(fn(out, in, tw, scratch));
  return out;
}

TYPED_TEST(PreparedTest, PortableAndAVX2384AgreeAndAliasingWorks) {
  using T = TypeParam;
  const std::vector<T> in = testutil::Noise<T>(384, 11);
  const std::vector<T> tw = testutil::TwiddleTable<T>(384);
  for (const Row<T>& row : RunnableRows<T>()) {
    if (row.sizes != std::vector<std::int64_t>{384}) continue;
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (inverse ? " inverse" : " forward"));
      const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
      const std::vector<T> want = Run384(fn, in);
      const std::vector<T> portable = Run384(Portable384<T>(inverse), in);
      // Compared within a tolerance, since the portable and AVX2 codelets may round differently.
      // The aliasing checks below use the same codelet throughout and therefore demand equality.
      EXPECT_LE(testutil::RelativeRMSError(want, testutil::Widen(std::span<const T>(portable))),
                testutil::RMSTolerance<T>(384));
      // dst the same array as scratch.
      {
        std::vector<T> buf(384);
        EXPECT_TRUE(fn(buf, in, tw, buf));
        EXPECT_EQ(buf, want);
      }
      // scratch the same array as src (src then holds intermediate values).
      {
        // Works on a copy, because the call overwrites its source here and in must stay intact for
        // the later cases.
        std::vector<T> buf = in, out(384);
        EXPECT_TRUE(fn(out, buf, tw, buf));
        EXPECT_EQ(out, want);
      }
      // dst the same array as src.
      {
        std::vector<T> buf = in, scratch(384);
        EXPECT_TRUE(fn(buf, buf, tw, scratch));
        EXPECT_EQ(buf, want);
      }
    }
  }
}

// Calls from many threads at once (the pools under contention) give the
// results of a single call.
TYPED_TEST(PreparedTest, Concurrent384CallsShareThePools) {
  using T = TypeParam;
  const std::vector<T> in = testutil::Noise<T>(384, 13);
  for (const Row<T>& row : RunnableRows<T>()) {
    if (row.sizes != std::vector<std::int64_t>{384}) continue;
    const std::vector<T> want = Run384(row.forward, in);
    // The expected inverse is computed from the transformed values, not from the original input,
    // since a round trip differs from the input by rounding.
    const std::vector<T> wantBack = Run384(row.inverse, want);
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        // Each thread owns its table and buffers, and the input and expected results are only
        // read, so the codelets' internal pools are what the threads contend for.
        const std::vector<T> tw = testutil::TwiddleTable<T>(384);
        std::vector<T> a(384), b(384), scratch(384);
        for (int i = 0; i < 50; ++i) {
          // The output a feeds the inverse, so one wrong forward result can count twice. Each
          // thread makes 50 round trips, 400 in total for a row.
          if (!row.forward(a, in, tw, scratch) || a != want) wrong.fetch_add(1);
          if (!row.inverse(b, a, tw, scratch) || b != wantBack) wrong.fetch_add(1);
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0) << row.name;
  }
}

// A refused 384-point call takes no pooled array: in a process whose pools
// are still empty it allocates nothing, while the first real call does.
TEST(DIT384, RefusalTakesNoPooledArray) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under sanitizers";
  ExpectInFreshProcess([] {
    const std::vector<Complex64> tw = testutil::TwiddleTable<Complex64>(384);
    // The arrays are allocated before counting starts, so the counts cover the codelets alone. The
    // short scratch has 383 entries, one too few.
    std::vector<Complex64> src(384, Complex64(1, 0)), dst(384), scratch(384), shortScratch(383);
    bool refused = true;
    // The AVX2 codelet is called without a processor check, so its refusal must also come before
    // any AVX2 instruction.
    const long refusedAllocations = base::testutil::CountAllocations([&] {
      refused = !forwardDIT384MixedComplex64(dst, src, tw, shortScratch) &&
                !inverseDIT384MixedComplex64(dst, src, tw, shortScratch) &&
                !forwardDIT384MixedAVX2Complex64(dst, src, tw, shortScratch);
    });
    const long firstAllocations = base::testutil::CountAllocations(
        [&] { forwardDIT384MixedComplex64(dst, src, tw, scratch); });
    // The last condition guards the test itself: if the first real call allocated nothing, the
    // pools were already filled or the counter was not working, and the zero would prove nothing.
    return refused && refusedAllocations == 0 && firstAllocations > 0;
  });
}

// Every codelet runs on a host's smallest audio-thread stack.
TYPED_TEST(PreparedTest, RunsOnASmallStack) {
  using T = TypeParam;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer runtimes need larger stacks";
#endif
  bool ok = true;
  const std::vector<Row<T>> rows = RunnableRows<T>();
  std::vector<std::vector<T>> tables;
  // Built outside the small stack at each row's largest length, so the cost of preparing tables is
  // not part of the check. Tables and rows share their index.
  for (const Row<T>& row : rows) tables.push_back(TableFor(row, row.sizes.back(), false));
  testutil::RunOnSmallStack([&] {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto n = static_cast<std::size_t>(rows[r].sizes.back());
      // The elements of these vectors live on the heap, so what loads the small stack is the
      // codelet's own frames.
      std::vector<T> src(n, T(1, 0)), dst(n), scratch(n);
      ok = ok && rows[r].forward(dst, src, tables[r], scratch);
    }
  });
  EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------------------
// No allocation and no lock once warm.

TYPED_TEST(PreparedTest, CallsAllocateNothing) {
  using T = TypeParam;
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under sanitizers";
  for (const Row<T>& row : RunnableRows<T>()) {
    // Rows with a single length are the 384-point ones; the others are measured at 1024.
    const std::int64_t n = row.sizes.size() > 1 ? 1024 : row.sizes[0];
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> fwd = TableFor(row, n, false), inv = TableFor(row, n, true);
    std::vector<T> a = testutil::Noise<T>(un, 5), b(un), scratch(un);
    // Both directions run once before counting, because first use may build tables or fill pools,
    // and those allocations are allowed.
    ASSERT_TRUE(row.forward(b, a, fwd, scratch));  // warm: group tables, pools
    ASSERT_TRUE(row.inverse(a, b, inv, scratch));
    base::testutil::CountingScope counting;
    // Two calls out of place and two in place, so a temporary copy made only for aliased arrays
    // would be counted as well.
    const bool ok = row.forward(b, a, fwd, scratch) && row.inverse(a, b, inv, scratch) &&
                    row.forward(a, a, fwd, scratch) && row.inverse(a, a, inv, scratch);
    // Counting stops before the expectations, since the test framework may allocate or lock on its
    // own.
    counting.Stop();
    EXPECT_TRUE(ok) << row.name;
    EXPECT_EQ(counting.allocations(), 0) << row.name;
    EXPECT_EQ(counting.locks(), 0) << row.name;
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
