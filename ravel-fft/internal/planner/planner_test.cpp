/*
 * Checks the planner in two layers: first the pure functions that resolve a strategy, test a
 * length and map names and feature bits, then whole estimates. The estimate tests fill a private
 * registry with rows whose codelets are numbered stubs, pass an in-memory wisdom store where
 * needed, and compare the returned names, strategy and function pointers. Much of the work lies in
 * telling which step produced an answer, so rows, stored names and forced strategies are chosen to
 * give a different result for each route. The last tests use the process-wide registry and the row
 * conversion directly.
 */
#include "ravel-fft/internal/planner/planner.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ravel-fft/internal/cpu/testutil/feature_sets.h"

namespace ravel::fft::planner {
namespace {

using registry::CodeletEntry;
using registry::CodeletRegistry;
using registry::SIMDLevel;
namespace fs = cpu::testutil;

// Lets the tables use plain numbers, including codes such as 4 and 42 that StrategyAlgorithmName
// answers with "unknown".
constexpr KernelStrategy S(std::uint32_t v) {
  return static_cast<KernelStrategy>(v);
}

// ---------------------------------------------------------------------------
// Strategy resolution

struct ResolveCase {
  // May be zero or negative; such lengths must still resolve to some strategy.
  std::int64_t n;
  std::uint32_t requested;
  std::uint32_t want;
};

// Empty on purpose: the fixture only carries the table parameter, so a new case needs a new row
// and no new code.
class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, Table) {
  const ResolveCase& c = GetParam();
  EXPECT_EQ(ResolveKernelStrategyWithDefault(c.n, S(c.requested)), S(c.want))
      << "n=" << c.n << " s=" << c.requested;
  // The planner's own name for the resolution must agree with the one the engines call, or a plan
  // could report a strategy other than the one that runs.
  EXPECT_EQ(resolveKernelStrategy(c.n, S(c.requested)), S(c.want));
}

// Pairs of rows fix the order of the rules. 36 is a perfect square, but it is also mixed-radix
// eligible, and that test comes first, so a request for 3 gives 9. 169 is 13 squared; the factor
// 13 rules mixed radix out, so 3 survives. Next to 3037000499 squared, the value one higher must
// fail: doubles of that size are 1024 apart, so a square root in floating point cannot separate
// the two without an exact integer check.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTest,
    ::testing::Values(
        // Auto: by size (DIT up to 1024, Stockham above).
        ResolveCase{1024, 0, 1}, ResolveCase{2048, 0, 2}, ResolveCase{1, 0, 1},
        ResolveCase{0, 0, 1},
        // Mixed-radix eligible lengths: everything but 5 and 6 becomes 9.
        ResolveCase{12, 0, 9}, ResolveCase{12, 1, 9}, ResolveCase{12, 2, 9},
        ResolveCase{12, 3, 9}, ResolveCase{12, 4, 9}, ResolveCase{12, 7, 9},
        ResolveCase{12, 8, 9}, ResolveCase{12, 9, 9}, ResolveCase{12, 42, 9},
        ResolveCase{12, 5, 5}, ResolveCase{12, 6, 6}, ResolveCase{1000, 3, 9},
        ResolveCase{36, 3, 9},
        // Six-step needs a perfect square.
        ResolveCase{4096, 3, 3}, ResolveCase{1024, 3, 3}, ResolveCase{1, 3, 3},
        ResolveCase{2048, 3, 2}, ResolveCase{512, 3, 1}, ResolveCase{0, 3, 1},
        ResolveCase{13, 3, 1}, ResolveCase{169, 3, 3}, ResolveCase{-4, 3, 1},
        ResolveCase{std::int64_t{1} << 62, 3, 3},
        // Near the top of the range: the square root needs no overflow.
        ResolveCase{9223372030926249001, 3, 3},  // 3037000499 squared
        ResolveCase{9223372030926249002, 3, 2},
        ResolveCase{9223372036854775807, 3, 2},
        // Four-step needs a power of two of at least 4.
        ResolveCase{2, 8, 1}, ResolveCase{1, 8, 1}, ResolveCase{4, 8, 8},
        ResolveCase{8192, 8, 8}, ResolveCase{13, 8, 1}, ResolveCase{26, 8, 1},
        // Mixed radix for a length that did not qualify: by size.
        ResolveCase{1024, 9, 1}, ResolveCase{4096, 9, 2}, ResolveCase{13, 9, 1},
        ResolveCase{14, 9, 1},
        // Everything else unchanged.
        ResolveCase{1024, 1, 1}, ResolveCase{4096, 1, 1}, ResolveCase{16, 2, 2},
        ResolveCase{64, 4, 4}, ResolveCase{13, 5, 5}, ResolveCase{13, 6, 6},
        ResolveCase{1024, 7, 7}, ResolveCase{13, 7, 7}, ResolveCase{8, 42, 42},
        ResolveCase{13, 1, 1}));

struct EligibleCase {
  std::int64_t n;
  bool want;
};

// Holds only the parameter; the suite runs once for each length below.
class EligibleTest : public ::testing::TestWithParam<EligibleCase> {};

TEST_P(EligibleTest, Table) {
  EXPECT_EQ(MixedRadixEligible(GetParam().n), GetParam().want) << GetParam().n;
}

// Worked values for the padding rule: 7 pads to 16 and leaves 16 - 14 = 2, less than 4, so it
// fails; 11 pads to 32 and leaves 32 - 22 = 10, at least 6, so it passes. 26 fails earlier, on its
// factor 13. The largest 64-bit value is divisible by 7 but also by 73, so its size alone must not
// make it eligible.
INSTANTIATE_TEST_SUITE_P(
    Cases, EligibleTest,
    ::testing::Values(EligibleCase{56, true}, EligibleCase{21, true},
                      EligibleCase{14, false}, EligibleCase{7, false},
                      EligibleCase{11, true}, EligibleCase{2310, true},
                      EligibleCase{1, true}, EligibleCase{12, true},
                      EligibleCase{1000, true}, EligibleCase{1024, true},
                      EligibleCase{13, false}, EligibleCase{26, false},
                      EligibleCase{0, false}, EligibleCase{-12, false},
                      // 7^22 is above 2^61 and no multiple of 8.
                      EligibleCase{3909821048582988049, true},
                      EligibleCase{9223372036854775807, false}));

TEST(MixedRadixTest, SevenAndElevenRule) {
  EXPECT_TRUE(mixedRadix7And11Wins(56));   // multiple of 8
  EXPECT_TRUE(mixedRadix7And11Wins(21));   // P = 64, 64 - 42 = 22 >= 11
  EXPECT_FALSE(mixedRadix7And11Wins(14));  // P = 32, 32 - 28 = 4 < 7
  EXPECT_FALSE(mixedRadix7And11Wins(1));   // P = 1: 1 - 2 < 1
  // Zero leaves no remainder when divided by 8, so the multiple-of-8 rule must not be reached for
  // it.
  EXPECT_FALSE(mixedRadix7And11Wins(0));
  // Above 2^61 the padded length would be 2^63, which a signed 64-bit integer cannot hold, so the
  // answer has to come before P is computed.
  EXPECT_TRUE(mixedRadix7And11Wins(3909821048582988049));  // above 2^61
}

TEST(StrategyNameTest, TableBothWays) {
  const std::map<std::uint32_t, std::string> names = {
      {1, "dit_fallback"}, {2, "stockham"},  {3, "sixstep"},
      {5, "bluestein"},    {6, "recursive"}, {7, "splitradix"},
      {8, "fourstep"},     {9, "mixedradix"}};
  // Running past 9 and through the gaps at 0 and 4 covers the codes without a name as well as the
  // named ones.
  for (std::uint32_t s = 0; s <= 12; ++s) {
    auto it = names.find(s);
    const std::string want = it == names.end() ? "unknown" : it->second;
    EXPECT_EQ(StrategyAlgorithmName(S(s)), want) << s;
    // The way back is checked for named codes only: "unknown" stands for many codes, so it cannot
    // map to one and must give nullopt.
    if (it != names.end()) {
      EXPECT_EQ(AlgorithmNameStrategy(want), S(s));
    }
  }
  EXPECT_EQ(AlgorithmNameStrategy("unknown"), std::nullopt);
  EXPECT_EQ(AlgorithmNameStrategy(""), std::nullopt);
  // Matching is case-sensitive; a stored name with other capitals is not a strategy name.
  EXPECT_EQ(AlgorithmNameStrategy("Stockham"), std::nullopt);
}

TEST(WisdomKeyTest, FeatureMaskAndPrecision) {
  cpu::Features f;
  EXPECT_EQ(CPUFeatureMask(f), 0u);
  f.HasSSE2 = true;
  EXPECT_EQ(CPUFeatureMask(f), 1u);
  f.HasSSE3 = true;
  f.HasAVX2 = true;
  // Bits 0, 1 and 2 are set: 1 + 2 + 4 = 7.
  EXPECT_EQ(CPUFeatureMask(f), 7u);
  f.HasFMA = true;  // not part of the mask
  f.HasSSE41 = true;
  f.HasAVX = true;
  EXPECT_EQ(CPUFeatureMask(f), 7u);
  f.HasAVX512 = true;
  f.HasNEON = true;
  // Bits 3 and 4 add 8 and 16 to the earlier 7. These values are part of the wisdom key, so moving
  // a bit would make stored wisdom miss or match the wrong processor.
  EXPECT_EQ(CPUFeatureMask(f), 31u);
  EXPECT_EQ(WisdomPrecision<Complex64>(), 0);
  EXPECT_EQ(WisdomPrecision<Complex128>(), 1);
}

// ---------------------------------------------------------------------------
// Estimation

template <int K, class T>
bool Stub(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  // K is there to make each instantiation a separate function, so that comparing pointers shows
  // which row and which direction an estimate was built from.
  return K >= 0;
}
template <int K>
std::int64_t SizeStub(std::int64_t n) {
  // K marks the function in the same way as in Stub; the tests compare its address and do not
  // depend on the size it returns.
  return n + K;
}
template <int K, class T>
void PrepareStub(std::int64_t, bool, std::span<T>) {}

// Builds a plain row: stub 1 forward, stub 2 inverse, strategy DIT and no twiddle functions. Tests
// that need to recognise another row replace these fields after the call. A priority of -1 gives
// the disabled row used below.
template <class T>
CodeletEntry<T> Row(std::int64_t size, SIMDLevel level, std::string signature,
                    std::int64_t priority = 0) {
  CodeletEntry<T> e;
  e.Size = size;
  e.Forward = Stub<1, T>;
  e.Inverse = Stub<2, T>;
  e.Algorithm = KernelStrategy::kDIT;
  e.SIMDLevel = level;
  e.Signature = std::move(signature);
  e.Priority = priority;
  return e;
}

// CountingStore: answers from a fixed table and counts the calls.
class CountingStore : public WisdomStore {
 public:
  // Keyed by length alone, so one answer serves both precisions and all feature masks; the key the
  // planner really sent has to be read from asked.
  std::map<std::int64_t, std::string> answers;
  // Lets a test prove that the planner did not consult the store at all.
  int calls = 0;
  std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint64_t>> asked;

  std::optional<std::string> LookupWisdom(std::int64_t size,
                                          std::uint8_t precision,
                                          std::uint64_t cpuFeatures) override {
    ++calls;
    asked.emplace_back(size, precision, cpuFeatures);
    auto it = answers.find(size);
    // A missing length gives nullopt, while a stored empty string is returned as it is; the
    // planner has to cope with both.
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
};

// CPUStore: also offers the per-CPU lookup, which must be preferred.
class CPUStore : public CountingStore, public MicroarchitectureWisdomStore {
 public:
  // Counted apart from calls, so a test can see which of the two lookups was used.
  int cpuCalls = 0;
  std::string identifier;

  std::optional<std::string> LookupWisdomForCPU(
      std::int64_t size, std::uint8_t, std::uint64_t,
      const std::string& cpuIdentifier) override {
    // Reads the shared table directly rather than through LookupWisdom; otherwise calls would rise
    // too and hide which lookup the planner chose.
    ++cpuCalls;
    identifier = cpuIdentifier;
    auto it = answers.find(size);
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
};

// Runs every typed test for both precisions. The base class depends on the type parameter, so test
// bodies must reach its members through this->.
template <class T>
class EstimateTest : public ::testing::Test {
 protected:
  // Rows for 512, 1024 and 2048 at the generic and AVX2 levels, one of them
  // with prepared twiddles; a disabled and an unusable row for wisdom tests.
  void Fill() {
    for (std::int64_t n : {512, 1024, 2048}) {
      const std::string s = std::to_string(n);
      reg.Register(
          Row<T>(n, SIMDLevel::kGeneric, "dit" + s + "_radix2_generic"));
      CodeletEntry<T> avx =
          Row<T>(n, SIMDLevel::kAVX2, "dit" + s + "_ladder_avx2");
      // Stubs 3 and 4 replace 1 and 2, so the AVX2 row can be told from the generic row of the
      // same length by its pointers.
      avx.Forward = Stub<3, T>;
      avx.Inverse = Stub<4, T>;
      avx.TwiddleSize = SizeStub<8>;
      avx.PrepareTwiddle = PrepareStub<1, T>;
      reg.Register(avx);
    }
    // Only 1024 has an AVX-512 row, which makes it the length for tests of rows the processor
    // cannot run.
    reg.Register(Row<T>(1024, SIMDLevel::kAVX512, "dit1024_radix2_avx512"));
    reg.Register(Row<T>(1024, SIMDLevel::kGeneric, "dit1024_off_generic", -1));
  }

  // The defaults describe the common case: no wisdom, nothing forced, and a processor with AVX2
  // and FMA. On it the AVX2 rows win and the AVX-512 row is unusable.
  PlanEstimate<T> Estimate(std::int64_t n, WisdomStore* wisdom = nullptr,
                           std::uint32_t forced = 0,
                           const cpu::Features& f = fs::AVX2FMAFeatures()) {
    return estimatePlanWithRegistry(reg, n, wisdom, S(forced), f);
  }

  // GoogleTest builds a new fixture for each test, so rows registered in one test cannot change
  // the choice in another.
  CodeletRegistry<T> reg;
};

using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(EstimateTest, ElementTypes);

// Checks all ten fields, because plan construction runs the strategy's executor only when no
// codelet is present; a leftover codelet or twiddle function would mean a row had leaked in.
template <class T>
void ExpectStrategyOnly(const PlanEstimate<T>& e, std::uint32_t strategy,
                        const std::string& name) {
  EXPECT_EQ(e.Strategy, S(strategy));
  EXPECT_EQ(e.Algorithm, name);
  EXPECT_EQ(e.ForwardAlgorithm, name);
  EXPECT_EQ(e.InverseAlgorithm, name);
  EXPECT_EQ(e.ForwardCodelet, nullptr);
  EXPECT_EQ(e.InverseCodelet, nullptr);
  EXPECT_EQ(e.ForwardTwiddleSize, nullptr);
  EXPECT_EQ(e.InverseTwiddleSize, nullptr);
  EXPECT_EQ(e.ForwardPrepareTwiddle, nullptr);
  EXPECT_EQ(e.InversePrepareTwiddle, nullptr);
}

// Fill is not called, so the registry is empty and the last step decides. Lengths 0 and -8 are
// neither powers of two nor eligible and leave early as Bluestein. A forced 4 passes through
// resolution unchanged and is reported as "unknown".
TYPED_TEST(EstimateTest, WithoutCodeletsStrategyBySize) {
  ExpectStrategyOnly(this->Estimate(1024), 1, "dit_fallback");
  ExpectStrategyOnly(this->Estimate(2048), 2, "stockham");
  ExpectStrategyOnly(this->Estimate(12), 9, "mixedradix");
  ExpectStrategyOnly(this->Estimate(13), 5, "bluestein");
  ExpectStrategyOnly(this->Estimate(0), 5, "bluestein");
  ExpectStrategyOnly(this->Estimate(-8), 5, "bluestein");
  ExpectStrategyOnly(this->Estimate(64, nullptr, 4), 4, "unknown");
}

TYPED_TEST(EstimateTest, RegistryRowUnderEachFeatureSet) {
  using T = TypeParam;
  this->Fill();
  // The AVX2 row needs FMA as well, and the AVX-512 row needs AVX2 as well; a set lacking the
  // second feature falls back to the generic row.
  const std::map<std::string, std::string> want = {
      {"generic_forced", "dit1024_radix2_generic"},
      {"sse2", "dit1024_radix2_generic"},
      {"sse3", "dit1024_radix2_generic"},
      {"avx2_no_fma", "dit1024_radix2_generic"},
      {"avx2_fma", "dit1024_ladder_avx2"},
      {"avx512", "dit1024_radix2_avx512"},
      {"avx512_no_avx2", "dit1024_radix2_generic"}};
  for (const auto& set : fs::AllFeatureSets()) {
    SCOPED_TRACE(set.name);
    const PlanEstimate<T> e = this->Estimate(1024, nullptr, 0, set.features);
    // at() throws for a name missing from the map, so a feature set added to the shared list needs
    // an entry in want too.
    EXPECT_EQ(e.Algorithm, want.at(set.name));
    EXPECT_EQ(e.ForwardAlgorithm, e.Algorithm);
    EXPECT_EQ(e.InverseAlgorithm, e.Algorithm);
    EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);
  }
  const PlanEstimate<T> avx = this->Estimate(2048);
  EXPECT_EQ(avx.Algorithm, "dit2048_ladder_avx2");
  EXPECT_EQ(avx.ForwardCodelet, (Stub<3, T>));
  EXPECT_EQ(avx.InverseCodelet, (Stub<4, T>));
  EXPECT_EQ(avx.ForwardTwiddleSize, SizeStub<8>);
  EXPECT_EQ(avx.InverseTwiddleSize, SizeStub<8>);
  EXPECT_EQ(avx.ForwardPrepareTwiddle, (PrepareStub<1, T>));
  EXPECT_EQ(avx.InversePrepareTwiddle, (PrepareStub<1, T>));
}

TYPED_TEST(EstimateTest, ForcedStrategyAndTheRegistry) {
  this->Fill();
  // Rows carry DIT: forcing 1 keeps them, forcing another strategy does not.
  EXPECT_EQ(this->Estimate(1024, nullptr, 1).Algorithm, "dit1024_ladder_avx2");
  // No row carries strategy 2, so the registry step yields nothing and the forced strategy is
  // returned without codelets.
  ExpectStrategyOnly(this->Estimate(1024, nullptr, 2), 2, "stockham");
  ExpectStrategyOnly(this->Estimate(1024, nullptr, 7), 7, "splitradix");
  // 9 on a power of two resolves by size, but still refuses the DIT row.
  ExpectStrategyOnly(this->Estimate(1024, nullptr, 9), 1, "dit_fallback");
  // 4096 is 64 squared, so six-step stands. 2048 is no square and resolves by size to Stockham,
  // yet its DIT rows are still refused because 3 was forced.
  ExpectStrategyOnly(this->Estimate(4096, nullptr, 3), 3, "sixstep");
  ExpectStrategyOnly(this->Estimate(2048, nullptr, 3), 2, "stockham");
  // Bluestein lengths ignore forcing and wisdom alike.
  CountingStore store;
  store.answers[13] = "stockham";
  ExpectStrategyOnly(this->Estimate(13, &store, 2), 5, "bluestein");
  // Bluestein is settled before the wisdom step, so the store must not even be asked.
  EXPECT_EQ(store.calls, 0);
}

TYPED_TEST(EstimateTest, WisdomNamingARow) {
  using T = TypeParam;
  this->Fill();
  CountingStore store;
  store.answers[1024] = "dit1024_radix2_generic";
  PlanEstimate<T> e = this->Estimate(1024, &store);
  EXPECT_EQ(e.Algorithm, "dit1024_radix2_generic");
  EXPECT_EQ(e.ForwardCodelet, (Stub<1, T>));
  // An assertion that stops the test, since the next check reads element 0.
  ASSERT_EQ(store.asked.size(), 1u);
  EXPECT_EQ(store.asked[0],
            std::make_tuple(std::int64_t{1024}, WisdomPrecision<T>(),
                            CPUFeatureMask(fs::AVX2FMAFeatures())));

  // A row the processor lacks: no codelet from wisdom, the registry decides.
  store.answers[1024] = "dit1024_radix2_avx512";
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");
  // A disabled row is never bound.
  store.answers[1024] = "dit1024_off_generic";
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");
  // A forced strategy that contradicts the row.
  store.answers[1024] = "dit1024_radix2_generic";
  // The forced 2 rejects the DIT row twice, once as wisdom and once as the registry's choice,
  // which leaves the bare strategy.
  ExpectStrategyOnly(this->Estimate(1024, &store, 2), 2, "stockham");
  // Unknown names and empty answers are ignored.
  store.answers[1024] = "no_such_row";
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");
  store.answers[1024] = "";
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");
}

TYPED_TEST(EstimateTest, WisdomStopsAtTheFirstRowWithTheName) {
  using T = TypeParam;
  // Two rows with one name: the first (AVX-512) is unusable, so the name
  // binds nothing even though a later row would run.
  this->reg.Register(Row<T>(256, SIMDLevel::kAVX512, "dit256_twin"));
  this->reg.Register(Row<T>(256, SIMDLevel::kGeneric, "dit256_twin"));
  // Gives the fallback its own name. Had the search gone on to the second twin, the answer would
  // be "dit256_twin"; "dit256_sse2" shows that the registry decided instead.
  this->reg.Register(Row<T>(256, SIMDLevel::kSSE2, "dit256_sse2"));
  CountingStore store;
  store.answers[256] = "dit256_twin";
  EXPECT_EQ(this->Estimate(256, &store).Algorithm, "dit256_sse2");
}

TYPED_TEST(EstimateTest, WisdomNamingAStrategy) {
  this->Fill();
  CountingStore store;
  // "stockham" for 512 skips the registry although a row exists.
  store.answers[512] = "stockham";
  // By size 512 would be DIT, so Stockham here can only come from the stored name.
  ExpectStrategyOnly(this->Estimate(512, &store), 2, "stockham");
  // The strategy is resolved for the length.
  store.answers[1024] = "mixedradix";
  // 9 does not apply to a power of two and becomes DIT by size. The result is still a bare
  // strategy: wisdom that names a strategy does not go back to the DIT rows.
  ExpectStrategyOnly(this->Estimate(1024, &store), 1, "dit_fallback");
  store.answers[12] = "stockham";
  ExpectStrategyOnly(this->Estimate(12, &store), 9, "mixedradix");
  // A matching forced strategy keeps it; a different one ignores it.
  ExpectStrategyOnly(this->Estimate(512, &store, 2), 2, "stockham");
  // Stockham contradicts the forced 1, so the stored name is dropped and the registry offers its
  // DIT row.
  EXPECT_EQ(this->Estimate(512, &store, 1).Algorithm, "dit512_ladder_avx2");
}

TYPED_TEST(EstimateTest, DirectionalWisdom) {
  using T = TypeParam;
  this->Fill();
  CountingStore store;

  store.answers[1024] = "dit1024_radix2_generic/dit1024_ladder_avx2";
  PlanEstimate<T> e = this->Estimate(1024, &store);
  EXPECT_EQ(e.Algorithm, "dit1024_radix2_generic/dit1024_ladder_avx2");
  EXPECT_EQ(e.ForwardAlgorithm, "dit1024_radix2_generic");
  EXPECT_EQ(e.InverseAlgorithm, "dit1024_ladder_avx2");
  EXPECT_EQ(e.ForwardCodelet, (Stub<1, T>));
  EXPECT_EQ(e.InverseCodelet, (Stub<4, T>));
  // Twiddle functions follow their own direction: the generic forward row has none, while the AVX2
  // inverse row brings its pair.
  EXPECT_EQ(e.ForwardTwiddleSize, nullptr);
  EXPECT_EQ(e.ForwardPrepareTwiddle, nullptr);
  EXPECT_EQ(e.InverseTwiddleSize, SizeStub<8>);
  EXPECT_EQ(e.InversePrepareTwiddle, (PrepareStub<1, T>));
  EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);

  // Equal names collapse to one.
  store.answers[1024] = "dit1024_ladder_avx2/dit1024_ladder_avx2";
  e = this->Estimate(1024, &store);
  EXPECT_EQ(e.Algorithm, "dit1024_ladder_avx2");
  EXPECT_EQ(e.ForwardCodelet, (Stub<3, T>));
  EXPECT_EQ(e.InverseCodelet, (Stub<4, T>));

  // A strategy name for one direction: no codelet there.
  store.answers[1024] = "dit_fallback/dit1024_radix2_generic";
  // The pair is accepted because both sides agree on a strategy: "dit_fallback" resolves to DIT
  // for 1024, and the inverse row carries DIT.
  e = this->Estimate(1024, &store);
  EXPECT_EQ(e.Algorithm, "dit_fallback/dit1024_radix2_generic");
  EXPECT_EQ(e.ForwardCodelet, nullptr);
  EXPECT_EQ(e.InverseCodelet, (Stub<2, T>));
  EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);

  // Strategies are resolved per direction before they are compared.
  store.answers[2048] = "mixedradix/stockham";
  // For 2048, 9 resolves by size to 2, the same as the other half. The names reported are those of
  // the resolved strategies, so they are equal and collapse to "stockham".
  ExpectStrategyOnly(this->Estimate(2048, &store), 2, "stockham");

  // Different strategies: the pair is ignored, then the whole name is tried
  // (and matches nothing), so the registry decides.
  store.answers[1024] = "dit1024_radix2_generic/stockham";
  // The forward row carries DIT and the inverse names Stockham; one estimate has a single Strategy
  // field and cannot hold both.
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");

  // One direction that does not bind: the pair is ignored.
  store.answers[1024] = "dit1024_radix2_avx512/dit1024_radix2_generic";
  EXPECT_EQ(this->Estimate(1024, &store).Algorithm, "dit1024_ladder_avx2");

  // A forced strategy applies to both directions.
  store.answers[2048] = "stockham/stockham";
  ExpectStrategyOnly(this->Estimate(2048, &store, 2), 2, "stockham");
  // Both halves name Stockham against a forced 1, so the pair is refused and the DIT row is used.
  EXPECT_EQ(this->Estimate(2048, &store, 1).Algorithm, "dit2048_ladder_avx2");
}

TYPED_TEST(EstimateTest, SlashAtTheEdgesIsNotSplit) {
  using T = TypeParam;
  this->reg.Register(Row<T>(64, SIMDLevel::kGeneric, "/x"));
  this->reg.Register(Row<T>(128, SIMDLevel::kGeneric, "x/"));
  // Priority 5 against 0 makes "plain" a rival in the registry. Getting "/x" and "x/" back
  // therefore shows that the whole stored name was matched as a Signature.
  this->reg.Register(Row<T>(128, SIMDLevel::kGeneric, "plain", 5));
  this->reg.Register(Row<T>(64, SIMDLevel::kGeneric, "plain", 5));
  CountingStore store;
  store.answers[64] = "/x";
  store.answers[128] = "x/";
  EXPECT_EQ(this->Estimate(64, &store).Algorithm, "/x");
  EXPECT_EQ(this->Estimate(128, &store).Algorithm, "x/");
  // Only the first slash splits: "a/b/c" binds "a" and "b/c".
  this->reg.Register(Row<T>(32, SIMDLevel::kGeneric, "a"));
  this->reg.Register(Row<T>(32, SIMDLevel::kGeneric, "b/c"));
  store.answers[32] = "a/b/c";
  // The reported name is put together again from the two halves. A split at the last slash would
  // look for "a/b" and "c", which no row has.
  EXPECT_EQ(this->Estimate(32, &store).Algorithm, "a/b/c");
  EXPECT_EQ(this->Estimate(32, &store).InverseAlgorithm, "b/c");
}

TYPED_TEST(EstimateTest, StoreWithCPULookupIsAskedByIdentifier) {
  this->Fill();
  // Fixes the cache sizes, because the identifier expected below ends in them: 32768 after l1d and
  // 262144 after l2.
  cpu::SetCachesForTesting(cpu::CacheInfo{32768, 262144});
  CPUStore store;
  store.answers[512] = "stockham";
  ExpectStrategyOnly(this->Estimate(512, &store), 2, "stockham");
  EXPECT_EQ(store.cpuCalls, 1);
  EXPECT_EQ(store.calls, 0);
  EXPECT_EQ(store.identifier, "amd64_GenuineIntel_f6_m158_l1d32768_l2262144");
  // Removes the override so that it does not reach later tests. The checks above do not stop the
  // test on failure, so this line is still reached.
  cpu::SetCachesForTesting(std::nullopt);
}

TEST(EstimatePlanTest, ReadsTheProcessWideRegistry) {
  // A length no codelet library registers.
  constexpr std::int64_t n = std::int64_t{1} << 40;
  // This registration stays for the rest of the process, hence the unusual length. 2^40 is also a
  // power of two, so it gets past the early Bluestein exit.
  registry::Registry64().Register(
      Row<Complex64>(n, SIMDLevel::kGeneric, "dit_huge_generic"));
  EXPECT_EQ(EstimatePlan<Complex64>(n, nullptr, KernelStrategy::kAuto,
                                    cpu::Features{})
                .Algorithm,
            "dit_huge_generic");
  // The row went into the single-precision registry only. Double precision finds nothing for this
  // length and falls back to Stockham by size.
  EXPECT_EQ(EstimatePlan<Complex128>(n, nullptr, KernelStrategy::kAuto,
                                     cpu::Features{})
                .Algorithm,
            "stockham");
}

TEST(EstimateFromEntryTest, CopiesTheRow) {
  CodeletEntry<Complex64> row =
      Row<Complex64>(8, SIMDLevel::kSSE3, "dit8_radix8_sse3");
  // A value other than Row's default DIT shows that Strategy is taken from the row and is neither
  // fixed nor resolved.
  row.Algorithm = S(42);
  row.TwiddleSize = SizeStub<4>;
  row.PrepareTwiddle = PrepareStub<2, Complex64>;
  const PlanEstimate<Complex64> e = estimateFromEntry(row);
  EXPECT_EQ(e.Algorithm, "dit8_radix8_sse3");
  EXPECT_EQ(e.ForwardAlgorithm, "dit8_radix8_sse3");
  EXPECT_EQ(e.InverseAlgorithm, "dit8_radix8_sse3");
  EXPECT_EQ(e.Strategy, S(42));
  EXPECT_EQ(e.ForwardCodelet, (Stub<1, Complex64>));
  EXPECT_EQ(e.InverseCodelet, (Stub<2, Complex64>));
  EXPECT_EQ(e.ForwardTwiddleSize, SizeStub<4>);
  EXPECT_EQ(e.InversePrepareTwiddle, (PrepareStub<2, Complex64>));
  // strategyEstimate does not resolve its argument: 0 stays 0 and has no name, so callers must
  // resolve the strategy first.
  ExpectStrategyOnly(strategyEstimate<Complex128>(S(0)), 0, "unknown");
}

}  // namespace
}  // namespace ravel::fft::planner
