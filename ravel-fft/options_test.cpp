/*
 * Checks how planning options reach the planners and what the caller's wisdom store sees on the
 * way. Two fake stores, one plain and one keyed on the CPU identifier, give a fixed answer and log
 * their calls; tests build plans through MustPlan, or call wisdomAdapter directly, and then
 * compare the logs with the finished plan. The untimed planner is expected to read the store once
 * and write nothing, the measuring planner to write one entry and read nothing. Typed tests repeat
 * the measuring cases for both element types.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/executors.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/options.h"
#include "ravel-fft/plan_internal.h"

namespace ravel::fft {
namespace {

// FakeStore: answers one fixed name (or nothing) and records every call.
class FakeStore : public WisdomStore {
 public:
  // The answer does not depend on the key asked for; the default, nullopt, plays a store that
  // knows nothing.
  explicit FakeStore(std::optional<std::string> answer = std::nullopt)
      : answer_(std::move(answer)) {}

  // Counted so that a test can show that planning does not go through the whole-key lookup.
  std::optional<WisdomEntry> Lookup(const WisdomKey&) override {
    ++lookupByKeyCalls;
    return std::nullopt;
  }
  std::optional<std::string> LookupWisdom(std::int64_t size, std::uint8_t precision,
                                          std::uint64_t cpuFeatures) override {
    lookups.emplace_back(size, precision, cpuFeatures);
    return answer_;
  }
  void Store(const WisdomEntry& entry) override { stored.push_back(entry); }

  int lookupByKeyCalls = 0;
  std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint64_t>> lookups;
  std::vector<WisdomEntry> stored;

 private:
  std::optional<std::string> answer_;
};

// FakeMicroStore: the same, also keyed on the CPU identifier.
class FakeMicroStore : public MicroarchitectureWisdomStore {
 public:
  explicit FakeMicroStore(std::optional<std::string> answer = std::nullopt)
      : answer_(std::move(answer)) {}

  std::optional<WisdomEntry> Lookup(const WisdomKey&) override {
    ++lookupByKeyCalls;
    return std::nullopt;
  }
  // Keeps a count but no arguments: a planner that ends up here has ignored the identifier lookup,
  // and the tests need no more than that.
  std::optional<std::string> LookupWisdom(std::int64_t, std::uint8_t, std::uint64_t) override {
    ++plainLookups;
    return answer_;
  }
  std::optional<std::string> LookupWisdomForCPU(std::int64_t size, std::uint8_t precision,
                                                std::uint64_t cpuFeatures,
                                                const std::string& cpuIdentifier) override {
    cpuLookups.emplace_back(size, precision, cpuFeatures, cpuIdentifier);
    return answer_;
  }
  void Store(const WisdomEntry& entry) override { stored.push_back(entry); }

  int lookupByKeyCalls = 0;
  int plainLookups = 0;
  std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint64_t, std::string>> cpuLookups;
  std::vector<WisdomEntry> stored;

 private:
  std::optional<std::string> answer_;
};

// Goes through newPlanWithFeatures, not NewPlan, so that a test can choose both the options and
// the processor features. A test that checks the feature mask or the identifier passes its own
// features, to compute the expected value from the same set.
template <Complex T>
Plan<T> MustPlan(std::int64_t n, const PlanOptions& options,
                 const cpu::Features& features = cpu::DetectFeatures()) {
  auto plan = newPlanWithFeatures<T>(n, features, options);
  EXPECT_TRUE(plan) << n;
  return std::move(*plan);
}

// The plan owns this state, so the reference must not outlive the plan.
template <Complex T>
const planState<T>& State(Plan<T>& plan) {
  return planAccess::state(plan);
}

// Every field differs from its default, so one that the adapter dropped would show. The mask
// 0b10111 sets bits 0, 1, 2 and 4; no real processor has to match it, as the entry is just passed
// along.
planner::WisdomEntry PlannerEntry() {
  planner::WisdomEntry e;
  e.Key.Size = 512;
  e.Key.Precision = 1;
  e.Key.CPUFeatures = 0b10111;
  e.Key.CPUIdentifier = "amd64_GenuineIntel_f6_m158_l1d32768_l2262144";
  e.Algorithm = "stockham";
  e.Timestamp = std::chrono::system_clock::time_point(std::chrono::seconds(1234567));
  return e;
}

// ---------------------------------------------------------------------------
// Options

TEST(OptionsTest, PublicStrategyCodes) {
  // The counter is an int because a KernelStrategy is 8 bits wide: it would wrap from 255 to 0 and
  // the loop would not end.
  for (int s = 0; s < 256; ++s) {
    const bool kept = s == 1 || s == 2 || s == 3 || (s >= 5 && s <= 9);
    EXPECT_EQ(static_cast<int>(internalStrategy(static_cast<KernelStrategy>(s))), kept ? s : 0)
        << s;
  }
}

// NewPlan passes a default PlanOptions, so a changed default here would change what every plain
// plan does.
TEST(OptionsTest, DefaultOptions) {
  const PlanOptions options;
  EXPECT_EQ(options.Planner, 0);
  EXPECT_EQ(options.Strategy, 0);
  EXPECT_EQ(options.Wisdom, nullptr);
}

// An invalid planner mode and an invalid strategy plan exactly as empty
// options.
TEST(OptionsTest, InvalidModeAndStrategyPlanAsEmptyOptions) {
  // Mode 7 lies outside 1 to 3 and so takes the untimed path; strategy 4 maps to kAuto.
  PlanOptions odd;
  odd.Planner = 7;
  odd.Strategy = 4;
  // The lengths reach different kinds of plan: 97 becomes a Rader plan and 263 a Bluestein plan,
  // next to the trivial length 1, the composite 12 and three powers of two.
  for (std::int64_t n : {1, 12, 97, 263, 1024, 2048, 4096}) {
    auto a = MustPlan<Complex64>(n, PlanOptions{});
    auto b = MustPlan<Complex64>(n, odd);
    EXPECT_EQ(a.String(), b.String()) << n;
    EXPECT_EQ(a.Algorithm(), b.Algorithm()) << n;
    EXPECT_EQ(a.ForwardAlgorithm(), b.ForwardAlgorithm()) << n;
    EXPECT_EQ(a.InverseAlgorithm(), b.InverseAlgorithm()) << n;
    // typeid on a reference to a polymorphic object gives its dynamic type, so this compares the
    // executor classes actually built, which the names alone would not prove.
    const planExecutor<Complex64>& ea = *State(a).exec;
    const planExecutor<Complex64>& eb = *State(b).exec;
    EXPECT_EQ(typeid(ea), typeid(eb)) << n;
    EXPECT_EQ(State(a).scratchLen, State(b).scratchLen) << n;
  }
}

TEST(OptionsTest, NewPlanUsesEmptyOptions) {
  for (std::int64_t n : {97, 1024, 1000}) {
    auto a = NewPlan<Complex128>(n);
    ASSERT_TRUE(a);
    auto b = MustPlan<Complex128>(n, PlanOptions{});
    EXPECT_EQ(a->String(), b.String());
    EXPECT_EQ(a->Algorithm(), b.Algorithm());
  }
}

// ---------------------------------------------------------------------------
// Wisdom in the untimed planner

TEST(OptionsTest, EstimateAsksPlainStoreWithKey) {
  // Features are set by hand so that the expected mask is the same on any machine: SSE2 is bit 0
  // and AVX2 bit 2, which gives 0b101.
  cpu::Features features;
  features.HasSSE2 = true;
  features.HasAVX2 = true;
  FakeStore store("stockham");
  PlanOptions options;
  options.Wisdom = &store;
  auto plan = MustPlan<Complex128>(512, options, features);
  ASSERT_EQ(store.lookups.size(), 1u);
  EXPECT_EQ(store.lookups[0], std::make_tuple(std::int64_t{512}, std::uint8_t{1},
                                              std::uint64_t{0b101}));
  // The store's strategy name wins over the registry and the size rule.
  EXPECT_EQ(plan.String(), "Plan[complex128](512, Stockham)");
  EXPECT_EQ(plan.Algorithm(), "stockham");
  // The untimed planner asks by separate values and does not write its choice back.
  EXPECT_EQ(store.lookupByKeyCalls, 0);
  EXPECT_TRUE(store.stored.empty());
}

TEST(OptionsTest, EstimateAsksMicroStoreWithIdentifier) {
  const cpu::Features features = cpu::DetectFeatures();
  FakeMicroStore store("stockham");
  PlanOptions options;
  options.Wisdom = &store;
  auto plan = MustPlan<Complex64>(256, options, features);
  ASSERT_EQ(store.cpuLookups.size(), 1u);
  EXPECT_EQ(std::get<0>(store.cpuLookups[0]), 256);
  EXPECT_EQ(std::get<1>(store.cpuLookups[0]), 0);
  // The mask and identifier depend on the machine running the test, so the expected values are
  // computed from the same features the plan was given.
  EXPECT_EQ(std::get<2>(store.cpuLookups[0]), planner::CPUFeatureMask(features));
  EXPECT_EQ(std::get<3>(store.cpuLookups[0]), cpu::WisdomCPUIdentifier(features));
  EXPECT_EQ(store.plainLookups, 0);
  EXPECT_EQ(plan.Algorithm(), "stockham");
}

TEST(OptionsTest, StoreWithoutAnswerLeavesTheEstimate) {
  FakeStore store;
  PlanOptions options;
  options.Wisdom = &store;
  auto a = MustPlan<Complex64>(1024, options);
  auto b = MustPlan<Complex64>(1024, PlanOptions{});
  // The store was asked, so the equal plans below show that an empty answer falls back to the
  // estimate, not that the store was skipped.
  EXPECT_EQ(store.lookups.size(), 1u);
  EXPECT_EQ(a.Algorithm(), b.Algorithm());
  EXPECT_EQ(a.String(), b.String());
}

// ---------------------------------------------------------------------------
// The adapter between the measuring planner and a public store

TEST(OptionsTest, AdapterForwardsLookups) {
  // "x" names no algorithm: the adapter hands answers back without interpreting them.
  FakeStore plain("x");
  wisdomAdapter a(&plain);
  EXPECT_EQ(a.LookupWisdom(64, 1, 3), "x");
  // A plain store has no identifier lookup, so this arrives as an ordinary one with "cpu" dropped,
  // and is the second entry in the log.
  EXPECT_EQ(a.LookupWisdomForCPU(128, 0, 5, "cpu"), "x");
  ASSERT_EQ(plain.lookups.size(), 2u);
  EXPECT_EQ(plain.lookups[0], std::make_tuple(std::int64_t{64}, std::uint8_t{1},
                                              std::uint64_t{3}));
  EXPECT_EQ(plain.lookups[1], std::make_tuple(std::int64_t{128}, std::uint8_t{0},
                                              std::uint64_t{5}));

  FakeMicroStore micro("y");
  wisdomAdapter b(&micro);
  EXPECT_EQ(b.LookupWisdomForCPU(128, 0, 5, "cpu"), "y");
  ASSERT_EQ(micro.cpuLookups.size(), 1u);
  EXPECT_EQ(micro.cpuLookups[0], std::make_tuple(std::int64_t{128}, std::uint8_t{0},
                                                 std::uint64_t{5}, std::string("cpu")));
  // The plain lookup stays plain even on a micro store; the adapter has no identifier to add.
  EXPECT_EQ(b.LookupWisdom(1, 1, 1), "y");
  EXPECT_EQ(micro.plainLookups, 1);

  FakeStore none;
  wisdomAdapter c(&none);
  EXPECT_EQ(c.LookupWisdom(1, 0, 0), std::nullopt);
}

TEST(OptionsTest, AdapterStoreKeepsIdentifierOnlyForMicroStores) {
  // The same entry goes to both stores. Its identifier must survive the first Store for the
  // comparison with the micro store's copy to mean anything, which holds because the adapter
  // clears a copy.
  const planner::WisdomEntry entry = PlannerEntry();
  FakeStore plain;
  wisdomAdapter(&plain).Store(entry);
  ASSERT_EQ(plain.stored.size(), 1u);
  EXPECT_EQ(plain.stored[0].Key.Size, 512);
  EXPECT_EQ(plain.stored[0].Key.Precision, 1);
  EXPECT_EQ(plain.stored[0].Key.CPUFeatures, 0b10111u);
  EXPECT_EQ(plain.stored[0].Key.CPUIdentifier, "");
  EXPECT_EQ(plain.stored[0].Algorithm, "stockham");
  EXPECT_EQ(plain.stored[0].Timestamp, entry.Timestamp);

  FakeMicroStore micro;
  wisdomAdapter(&micro).Store(entry);
  ASSERT_EQ(micro.stored.size(), 1u);
  EXPECT_EQ(micro.stored[0].Key.CPUIdentifier, entry.Key.CPUIdentifier);
  EXPECT_EQ(micro.stored[0].Algorithm, "stockham");
}

// ---------------------------------------------------------------------------
// The measuring planner through plan construction. Which candidate wins is a
// matter of timing; the tests check what does not depend on it.

template <class T>
class MeasuredPlanTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MeasuredPlanTest, ElementTypes);

TYPED_TEST(MeasuredPlanTest, RecordsTheMeasuredChoice) {
  using T = TypeParam;
  const cpu::Features features = cpu::DetectFeatures();
  for (PlannerMode mode : {1, 2, 3}) {
    // A fresh store for each mode, so that a size of 1 counts the entries of this mode alone.
    FakeStore plain;
    PlanOptions options;
    options.Planner = mode;
    options.Wisdom = &plain;
    auto plan = MustPlan<T>(64, options, features);
    ASSERT_EQ(plain.stored.size(), 1u) << int{mode};
    const WisdomEntry& e = plain.stored[0];
    EXPECT_EQ(e.Key.Size, 64);
    EXPECT_EQ(e.Key.Precision, (std::same_as<T, Complex128> ? 1 : 0));
    EXPECT_EQ(e.Key.CPUFeatures, planner::CPUFeatureMask(features));
    EXPECT_EQ(e.Key.CPUIdentifier, "");
    // Whichever candidate won, the recorded name must be the one the plan reports.
    EXPECT_EQ(e.Algorithm, plan.Algorithm());
    EXPECT_GT(e.Timestamp.time_since_epoch().count(), 0);
    // With a measuring mode the store is written to but not consulted, so earlier wisdom does not
    // cut the timing short.
    EXPECT_TRUE(plain.lookups.empty());
    // The measured plan transforms like any other.
    std::vector<T> x(64), y(64), z(64);
    // A single 1 away from index 0 gives a spectrum whose phase turns from bin to bin, so
    // misplaced outputs or wrong twiddles would spoil the round trip. Inverse must undo Forward
    // including the scale; 1e-5 leaves room for single precision.
    x[3] = T(1, 0);
    ASSERT_TRUE(plan.Forward(y, x));
    ASSERT_TRUE(plan.Inverse(z, y));
    for (std::size_t i = 0; i < 64; ++i) EXPECT_NEAR(std::abs(z[i] - x[i]), 0.0, 1e-5);
  }
}

TYPED_TEST(MeasuredPlanTest, MicroStoreGetsTheIdentifier) {
  using T = TypeParam;
  const cpu::Features features = cpu::DetectFeatures();
  FakeMicroStore micro;
  PlanOptions options;
  options.Planner = 1;
  options.Wisdom = &micro;
  auto plan = MustPlan<T>(128, options, features);
  ASSERT_EQ(micro.stored.size(), 1u);
  EXPECT_EQ(micro.stored[0].Key.CPUIdentifier, cpu::WisdomCPUIdentifier(features));
  EXPECT_EQ(micro.stored[0].Algorithm, plan.Algorithm());
  // Neither kind of lookup may happen, as with the plain store.
  EXPECT_TRUE(micro.cpuLookups.empty());
  EXPECT_EQ(micro.plainLookups, 0);
}

// A forced strategy is answered at once: nothing timed, nothing recorded.
TYPED_TEST(MeasuredPlanTest, ForcedStrategySkipsMeasuring) {
  using T = TypeParam;
  FakeStore plain;
  PlanOptions options;
  options.Planner = 2;
  // Code 2 is Stockham. Mode 2 with a store would otherwise leave an entry, as
  // RecordsTheMeasuredChoice shows, so the empty log below comes from the forced strategy.
  options.Strategy = 2;
  options.Wisdom = &plain;
  auto plan = MustPlan<T>(1024, options);
  EXPECT_TRUE(plain.stored.empty());
  EXPECT_EQ(plan.Algorithm(), "stockham");
  EXPECT_EQ(State(plan).kernelStrategy, fftypes::KernelStrategy::kStockham);
  // With no codelet bound, transforms go directly to the routine the plan bound for the kernel.
  EXPECT_EQ(State(plan).forwardCodelet, nullptr);
}

// Lengths with a single candidate get the untimed answer, unrecorded: 1000
// (mixed radix) and the prime 97 (Bluestein, which construction turns into a
// Rader plan since nothing was forced).
TYPED_TEST(MeasuredPlanTest, SingleCandidateSkipsMeasuring) {
  using T = TypeParam;
  FakeStore plain;
  PlanOptions options;
  options.Planner = 3;
  options.Wisdom = &plain;
  auto mixed = MustPlan<T>(1000, options);
  EXPECT_EQ(mixed.Algorithm(), "mixedradix");
  EXPECT_EQ(State(mixed).kernelStrategy, fftypes::KernelStrategy::kMixedRadix);
  // 97 and 263 both come out of planning as Bluestein; construction renames the plan to "rader"
  // when RaderEligible accepts the length, which it does for 97 but not for 263.
  auto prime = MustPlan<T>(97, options);
  EXPECT_EQ(prime.Algorithm(), "rader");
  auto bluestein = MustPlan<T>(263, options);
  EXPECT_EQ(bluestein.Algorithm(), "bluestein");
  // One store served all three plans, so this covers each of them.
  EXPECT_TRUE(plain.stored.empty());
}

TYPED_TEST(MeasuredPlanTest, WithoutStoreNothingIsRecorded) {
  using T = TypeParam;
  // Wisdom stays null, so the measuring planner gets a null recorder and must still deliver a
  // working plan.
  PlanOptions options;
  options.Planner = 2;
  auto plan = MustPlan<T>(32, options);
  EXPECT_EQ(plan.Len(), 32);
  std::vector<T> x(32, T(1, 0)), y(32);
  ASSERT_TRUE(plan.Forward(y, x));
  // Bin 0 is the sum of the inputs: 32 ones give 32.
  EXPECT_NEAR(y[0].real(), 32.0, 1e-4);
}

}  // namespace
}  // namespace ravel::fft
