/*
 * Tests the choice of the fastest transform against a fake clock, so that the expected winners and
 * times are exact numbers. The codelets and kernels built here advance a shared tick counter by a
 * chosen cost per call, and the measuring code reads that counter as its cycle counter. A
 * selection test registers rows in a fresh registry, wraps it with FakeEnv, and checks the
 * returned estimate and what a recording store received. The counters are process-wide, so the
 * fixture resets them before each typed test. Only the last test uses the real registry, kernels
 * and clock.
 */
#include "ravel-fft/internal/fft/measure.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

using registry::CodeletEntry;
using registry::SIMDLevel;

// The fake clock: codelets and kernels advance it by their cost per call;
// the planner reads it as its cycle counter (one tick per nanosecond).
std::atomic<std::int64_t> gTicks{0};
std::atomic<int> gCounterReads{0};
// Raised by Costly and Refusing but not by the kernels FakeEnv makes. A test that expects no
// timing therefore checks the counter reads as well.
std::atomic<int> gCalls{0};

// The cost is a template argument so that each cost gives a distinct function: the address in an
// estimate then shows which row and direction won.
template <Complex T, int kCost>
bool Costly(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  gTicks += kCost;
  ++gCalls;
  return true;
}

template <Complex T>
bool Refusing(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  ++gCalls;
  return false;
}

// SlowFirstTrial: 1000 ticks per call during the first timed trial of mode 1
// (calls 6 to 35: after five warm-up runs, thirty runs per trial), else 10.
std::atomic<int> gSlowFirstTrialCalls{0};
template <Complex T>
bool SlowFirstTrial(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  // The slow window is found by counting calls, so a test that benchmarks twice must reset the
  // counter in between to meet the window again.
  const int call = ++gSlowFirstTrialCalls;
  gTicks += call > 5 && call <= 35 ? 1000 : 10;
  return true;
}

// Sizes for a row's TwiddleSize hook. EightMore leaves room past the n plain entries, so
// PrepareMarker's write at index n stays in bounds: for n = 64 the table has 72 entries. NoTable's
// 0 means that the row wants no table of its own.
std::int64_t EightMore(std::int64_t n) { return n + 8; }
std::int64_t NoTable(std::int64_t) { return 0; }

// The sign of the mark tells the directions apart, so a table prepared for the wrong one is
// noticed. dst must hold more than n elements.
template <Complex T>
void PrepareMarker(std::int64_t n, bool inverse, std::span<T> dst) {
  dst[static_cast<std::size_t>(n)] = inverse ? T(-3, 0) : T(3, 0);
}

// NeedsPreparedTable: accepts only the table PrepareMarker made, the
// benchmark's input pattern and buffers of n elements.
template <Complex T>
bool NeedsPreparedTable(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                        std::span<T> scratch) {
  using R = fftypes::Real<T>;
  const std::size_t n = src.size();
  if (twiddle.size() != n + 8 || twiddle[n] != T(3, 0)) return false;
  if (dst.size() != n || scratch.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Multiples of 1/16 are exact in floating point, so the values can be compared with !=.
    // Element 15 is (15/16, 0), because the imaginary part has already wrapped.
    const T want(static_cast<R>(static_cast<double>(i % 16) / 16.0),
                 static_cast<R>(static_cast<double>((i + 1) % 16) / 16.0));
    if (src[i] != want) return false;
  }
  gTicks += 5;
  return true;
}

// Builds a row of the DIT strategy. That matters for the selections below: such a row may share an
// estimate with the DIT kernel, but not with the Stockham one.
template <Complex T>
CodeletEntry<T> Row(std::string signature, registry::CodeletFunc<T> fwd,
                    registry::CodeletFunc<T> inv, SIMDLevel level = SIMDLevel::kGeneric,
                    std::int64_t priority = 0, std::int64_t size = 64) {
  CodeletEntry<T> row;
  row.Size = size;
  row.Forward = fwd;
  row.Inverse = inv;
  row.Algorithm = KernelStrategy::kDIT;
  row.SIMDLevel = level;
  row.Signature = std::move(signature);
  row.Priority = priority;
  return row;
}

// Costs per strategy: {forward, inverse} ticks per call; a negative cost
// refuses. Strategies not listed cost 1000.
using CostTable = std::map<KernelStrategy, std::pair<int, int>>;

// The environment keeps a pointer to reg, so the registry must outlive it, while the costs are
// copied into the lambda. With a frequency of 0 the conversion falls back to one cycle per
// nanosecond, which makes ticks and nanoseconds the same number.
template <Complex T>
measureEnvironment<T> FakeEnv(const registry::CodeletRegistry<T>& reg, CostTable costs) {
  measureEnvironment<T> env;
  env.registry = &reg;
  env.selectKernels = [costs](KernelStrategy s, const cpu::Features&) {
    const auto it = costs.find(s);
    const std::pair<int, int> c = it == costs.end() ? std::pair{1000, 1000} : it->second;
    const auto make = [](int cost) {
      return fftypes::Kernel<T>(
          [cost](std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
            if (cost < 0) return false;
            gTicks += cost;
            return true;
          });
    };
    return Kernels<T>{make(c.first), make(c.second)};
  };
  env.readCycleCounter = [] {
    ++gCounterReads;
    return gTicks.load();
  };
  env.counterFrequencyHz = [] { return std::int64_t{0}; };
  env.cyclesPerNanosecond = [] { return std::uint64_t{1}; };
  return env;
}

// RecordingStore: a recorder that keeps what it is given.
class RecordingStore : public WisdomRecorder {
 public:
  // Finds nothing and counts the query. The tests expect a count of 0, since measuring stores
  // results without asking for earlier ones.
  std::optional<std::string> LookupWisdom(std::int64_t, std::uint8_t, std::uint64_t) override {
    ++lookups;
    return std::nullopt;
  }
  void Store(const planner::WisdomEntry& entry) override { entries.push_back(entry); }

  std::vector<planner::WisdomEntry> entries;
  int lookups = 0;
};

// MicroRecordingStore: a recorder that also keys on the CPU identifier.
class MicroRecordingStore final : public RecordingStore,
                                  public planner::MicroarchitectureWisdomStore {
 public:
  std::optional<std::string> LookupWisdomForCPU(std::int64_t, std::uint8_t, std::uint64_t,
                                                const std::string&) override {
    ++lookups;
    return std::nullopt;
  }
};

cpu::Features GenericFeatures() { return cpu::Features{}; }

// A fixed processor, so that the expected feature mask does not depend on the machine running the
// tests.
cpu::Features AVX2Features() {
  cpu::Features f;
  f.HasSSE = f.HasSSE2 = f.HasSSE3 = f.HasAVX = f.HasAVX2 = f.HasFMA = true;
  f.Architecture = "amd64";
  f.CPUVendor = "GenuineIntel";
  f.CPUFamily = 6;
  f.CPUModel = 158;
  return f;
}

// Each test gets its own registry, so a row registered by one cannot become a candidate in
// another.
template <class T>
class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTicks = 0;
    gCounterReads = 0;
    gCalls = 0;
    gSlowFirstTrialCalls = 0;
  }
  std::unique_ptr<registry::CodeletRegistry<T>> reg_ = registry::NewCodeletRegistry<T>();
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MeasureTest, ElementTypes);

// The numbers are warm-up runs, runs per trial and trials, so mode 1 makes 5 + 5 * 30 = 155 calls
// per candidate and direction. The modes outside 1 to 3 tried here share one default.
TEST(MeasureConfigTest, Modes) {
  EXPECT_EQ(getMeasureConfig(1), (measureConfig{5, 30, 5}));
  EXPECT_EQ(getMeasureConfig(2), (measureConfig{5, 50, 7}));
  EXPECT_EQ(getMeasureConfig(3), (measureConfig{10, 100, 9}));
  EXPECT_EQ(getMeasureConfig(0), (measureConfig{3, 30, 5}));
  EXPECT_EQ(getMeasureConfig(4), (measureConfig{3, 30, 5}));
  EXPECT_EQ(getMeasureConfig(255), (measureConfig{3, 30, 5}));
}

// The argument is sorted in place. An even count gives the lower middle value: 4, 1, 3, 2 sorts to
// 1, 2, 3, 4 and yields 2, not 2.5. Empty input gives 0.
TEST(MeasureMedianTest, LowerMiddleAfterSorting) {
  std::vector<std::int64_t> odd = {5, 1, 3};
  EXPECT_EQ(medianInt64(odd), 3);
  EXPECT_EQ(odd, (std::vector<std::int64_t>{1, 3, 5}));
  std::vector<std::int64_t> even = {4, 1, 3, 2};
  EXPECT_EQ(medianInt64(even), 2);
  std::vector<std::int64_t> one = {9};
  EXPECT_EQ(medianInt64(one), 9);
  EXPECT_EQ(medianInt64({}), 0);
}

// The arguments are ticks, counter frequency in Hz and cycles per nanosecond. A nonzero frequency
// takes precedence over the cycles, and with both 0 the ticks are kept as they are. Results below
// 1 become 1, which keeps them distinct from the 0 that marks a refused candidate.
TEST(MeasureTicksTest, Conversions) {
  EXPECT_EQ(ticksToNanoseconds(3000000000, 3000000000, 7), 1000000000);  // frequency first
  // Multiplying these ticks by 10^9 first would give 10^24, far beyond the 64-bit limit of about
  // 9.2 * 10^18, so the conversion has to avoid that product.
  EXPECT_EQ(ticksToNanoseconds(1000000000000000, 1000000000, 0), 1000000000000000);
  EXPECT_EQ(ticksToNanoseconds(10, 0, 3), 3);
  EXPECT_EQ(ticksToNanoseconds(10, 0, 0), 10);
  EXPECT_EQ(ticksToNanoseconds(2, 0, 3), 1);  // below 1
  EXPECT_EQ(ticksToNanoseconds(0, 0, 0), 1);
  EXPECT_EQ(ticksToNanoseconds(-5, 0, 2), 1);
}

// Powers of two, including 1, get two or five strategies depending on the mode. The other lengths
// get a single one.
TEST(MeasureStrategiesTest, ByModeAndLength) {
  using K = KernelStrategy;
  const std::vector<K> two = {K::kDIT, K::kStockham};
  const std::vector<K> five = {K::kDIT, K::kStockham, K::kSixStep, K::kSplitRadix, K::kFourStep};
  EXPECT_EQ(selectStrategiesToTest(1, 1024), two);
  EXPECT_EQ(selectStrategiesToTest(0, 1024), two);
  EXPECT_EQ(selectStrategiesToTest(7, 1), two);
  EXPECT_EQ(selectStrategiesToTest(2, 1024), five);
  EXPECT_EQ(selectStrategiesToTest(3, 2), five);
  EXPECT_EQ(selectStrategiesToTest(1, 1000), std::vector<K>{K::kMixedRadix});
  EXPECT_EQ(selectStrategiesToTest(3, 21), std::vector<K>{K::kMixedRadix});
  // 14 = 2 * 7 goes to Bluestein although 21 = 3 * 7 above goes to mixed radix, so a factor of 7
  // does not settle the choice alone.
  EXPECT_EQ(selectStrategiesToTest(2, 14), std::vector<K>{K::kBluestein});
  EXPECT_EQ(selectStrategiesToTest(2, 97), std::vector<K>{K::kBluestein});
  EXPECT_EQ(selectStrategiesToTest(1, 0), std::vector<K>{K::kBluestein});
  EXPECT_EQ(selectStrategiesToTest(1, -64), std::vector<K>{K::kBluestein});
}

// Kernels come first in the list. Mode 1 then adds the single best row, while modes 2 and 3 add
// the usable rows in order of rank.
TYPED_TEST(MeasureTest, CandidateListsFollowModeAndLevel) {
  using T = TypeParam;
  auto& reg = *this->reg_;
  reg.Register(Row<T>("fakeA", &Costly<T, 1>, &Costly<T, 1>));
  reg.Register(Row<T>("fakeB", &Costly<T, 1>, &Costly<T, 1>, SIMDLevel::kAVX2));
  reg.Register(Row<T>("fakeC", &Costly<T, 1>, &Costly<T, 1>, SIMDLevel::kGeneric, -1));
  reg.Register(Row<T>("fakeD", &Costly<T, 1>, &Costly<T, 1>, SIMDLevel::kGeneric, 5));

  const auto names = [&](PlannerMode mode, const cpu::Features& f) {
    const std::vector<KernelStrategy> s = selectStrategiesToTest(mode, 64);
    std::vector<std::string> out;
    for (const measureCandidate<T>& c : measureCandidates<T>(reg, mode, 64, s, f)) {
      out.push_back(c.algorithm + (c.entry ? "*" : ""));
    }
    return out;
  };
  using V = std::vector<std::string>;
  // Level outranks priority: with AVX2, fakeB at priority 0 comes ahead of fakeD at 5. fakeC is
  // absent even from the longer lists because its priority is negative.
  EXPECT_EQ(names(1, AVX2Features()), (V{"dit_fallback", "stockham", "fakeB*"}));
  EXPECT_EQ(names(1, GenericFeatures()), (V{"dit_fallback", "stockham", "fakeD*"}));
  EXPECT_EQ(names(2, AVX2Features()), (V{"dit_fallback", "stockham", "sixstep", "splitradix",
                                         "fourstep", "fakeB*", "fakeD*", "fakeA*"}));
  cpu::Features forced = AVX2Features();
  // ForceGeneric overrides the CPU flags, which are still set, so fakeB drops out.
  forced.ForceGeneric = true;
  EXPECT_EQ(names(3, forced), (V{"dit_fallback", "stockham", "sixstep", "splitradix",
                                 "fourstep", "fakeD*", "fakeA*"}));

  // With no strategies given the row is still offered, and its strategy comes from its Algorithm
  // field.
  const std::vector<measureCandidate<T>> rows =
      measureCandidates<T>(reg, 1, 64, {}, AVX2Features());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].strategy, KernelStrategy::kDIT);
  EXPECT_EQ(rows[0].entry->Signature, "fakeB");
  const KernelStrategy odd[] = {KernelStrategy{4}};
  EXPECT_EQ(measureCandidates<T>(reg, 1, 32, odd, AVX2Features())[0].algorithm, "unknown");
}

// fakeA wins forward with 10 against 50 and 40. Stockham's inverse at 5 would beat the row's 20,
// but a DIT row is not combined with a kernel of another strategy, so the row serves both
// directions.
TYPED_TEST(MeasureTest, ForwardRowKeepsItsInverseAgainstAnotherStrategy) {
  using T = TypeParam;
  this->reg_->Register(Row<T>("fakeA", &Costly<T, 10>, &Costly<T, 20>));
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {50, 50}},
                                            {KernelStrategy::kStockham, {40, 5}}});
  RecordingStore store;
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 1, &store, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(e.Algorithm, "fakeA");
  EXPECT_EQ(e.ForwardAlgorithm, "fakeA");
  EXPECT_EQ(e.InverseAlgorithm, "fakeA");
  EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);
  EXPECT_EQ(e.ForwardCodelet, (&Costly<T, 10>));
  EXPECT_EQ(e.InverseCodelet, (&Costly<T, 20>));
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].Algorithm, "fakeA");
  EXPECT_EQ(store.lookups, 0);
}

// Mode 2 times both rows and each direction takes its own winner: fakeA forward with 10 against
// 30, fakeD inverse with 8 against 20. The joined name puts forward first.
TYPED_TEST(MeasureTest, DifferentRowsPerDirection) {
  using T = TypeParam;
  CodeletEntry<T> d = Row<T>("fakeD", &Costly<T, 30>, &Costly<T, 8>, SIMDLevel::kGeneric, 5);
  d.TwiddleSize = &NoTable;
  d.PrepareTwiddle = &PrepareMarker<T>;
  this->reg_->Register(Row<T>("fakeA", &Costly<T, 10>, &Costly<T, 20>));
  this->reg_->Register(d);
  const auto env = FakeEnv<T>(*this->reg_, {});
  RecordingStore store;
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 2, &store, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(e.Algorithm, "fakeA/fakeD");
  EXPECT_EQ(e.ForwardAlgorithm, "fakeA");
  EXPECT_EQ(e.InverseAlgorithm, "fakeD");
  EXPECT_EQ(e.ForwardCodelet, (&Costly<T, 10>));
  EXPECT_EQ(e.InverseCodelet, (&Costly<T, 8>));
  // The table hooks must travel with the row of their direction, or a codelet would be handed a
  // table laid out for another one.
  EXPECT_EQ(e.ForwardTwiddleSize, nullptr);
  EXPECT_EQ(e.InverseTwiddleSize, &NoTable);
  EXPECT_EQ(e.InversePrepareTwiddle, &PrepareMarker<T>);
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].Algorithm, "fakeA/fakeD");
}

// The three candidates all measure 10 * 30 = 300. A later one must be strictly faster to replace
// the best so far, so the DIT kernel, first in the list, stays.
TYPED_TEST(MeasureTest, TiesKeepTheEarlierCandidate) {
  using T = TypeParam;
  this->reg_->Register(Row<T>("fakeA", &Costly<T, 10>, &Costly<T, 10>));
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {10, 10}},
                                            {KernelStrategy::kStockham, {10, 10}}});
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 1, nullptr, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(e.Algorithm, "dit_fallback");
  EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);
  EXPECT_EQ(e.ForwardCodelet, nullptr);
  EXPECT_EQ(e.InverseCodelet, nullptr);
}

TYPED_TEST(MeasureTest, MedianDampsASlowTrial) {
  using T = TypeParam;
  // The row's first trial costs 100 times its usual time; its median still
  // beats DIT's steady 12.
  this->reg_->Register(Row<T>("fakeM", &SlowFirstTrial<T>, &Costly<T, 10>));
  // The row's forward trials take 30000, 300, 300, 300 and 300, so its median is 300 against DIT's
  // 12 * 30 = 360. A mean would be 6240 and would lose.
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {12, 12}},
                                            {KernelStrategy::kStockham, {500, 500}}});
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 1, nullptr, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(e.Algorithm, "fakeM");
  // Warm-up happens once per direction, not before each trial.
  EXPECT_EQ(gSlowFirstTrialCalls.load(), 5 + 5 * 30);
}

// Both kernels refuse forward, which leaves fakeA. The DIT kernel wins the inverse with 1 against
// 20, and the pair is allowed because the row is a DIT row too. The null inverse codelet stands
// for the kernel.
TYPED_TEST(MeasureTest, RefusalsDropACandidateFromOneDirection) {
  using T = TypeParam;
  this->reg_->Register(Row<T>("fakeA", &Costly<T, 10>, &Costly<T, 20>));
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {-1, 1}},
                                            {KernelStrategy::kStockham, {-1, -1}}});
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 1, nullptr, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(e.Algorithm, "fakeA/dit_fallback");
  EXPECT_EQ(e.ForwardCodelet, (&Costly<T, 10>));
  EXPECT_EQ(e.InverseCodelet, nullptr);
  EXPECT_EQ(e.Strategy, KernelStrategy::kDIT);
}

// Inverse times alone are not enough: without a forward time the measurement is dropped and
// nothing is stored.
TYPED_TEST(MeasureTest, NoForwardTimeFallsBackToTheUntimedPlanner) {
  using T = TypeParam;
  this->reg_->Register(Row<T>("fakeR", &Refusing<T>, &Costly<T, 1>));
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {-1, 1}},
                                            {KernelStrategy::kStockham, {-1, 1}}});
  RecordingStore store;
  const planner::PlanEstimate<T> e =
      measureAndSelectWith<T>(env, 64, 1, &store, KernelStrategy::kAuto, GenericFeatures());
  // The untimed planner over the same registry takes its row.
  EXPECT_EQ(e.Algorithm, "fakeR");
  EXPECT_EQ(e.ForwardCodelet, &Refusing<T>);
  EXPECT_TRUE(store.entries.empty());
}

// Runs the same selection with a plain store and with one that also keys on the processor. Only
// the second gets a CPU identifier in its key.
TYPED_TEST(MeasureTest, RecordsTheKeyOfThisProcessor) {
  using T = TypeParam;
  const auto env = FakeEnv<T>(*this->reg_, {{KernelStrategy::kDIT, {10, 10}},
                                            {KernelStrategy::kStockham, {20, 20}}});
  const cpu::Features f = AVX2Features();
  // AVX2Features also sets SSE, AVX and FMA, but these add no bit to the expected mask.
  const std::uint64_t mask = 0b00111;  // SSE2, SSE3, AVX2
  for (const bool micro : {false, true}) {
    MicroRecordingStore microStore;
    RecordingStore plainStore;
    RecordingStore& store = micro ? microStore : plainStore;
    const auto before = std::chrono::system_clock::now();
    const planner::PlanEstimate<T> e =
        measureAndSelectWith<T>(env, 128, 1, &store, KernelStrategy::kAuto, f);
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(e.Algorithm, "dit_fallback");
    ASSERT_EQ(store.entries.size(), 1u);
    const planner::WisdomEntry& w = store.entries[0];
    EXPECT_EQ(w.Key.Size, 128);
    EXPECT_EQ(w.Key.Precision, (std::same_as<T, Complex128> ? 1 : 0));
    EXPECT_EQ(w.Key.CPUFeatures, mask);
    EXPECT_EQ(w.Key.CPUIdentifier, micro ? cpu::WisdomCPUIdentifier(f) : "");
    EXPECT_EQ(w.Algorithm, "dit_fallback");
    EXPECT_GE(w.Timestamp, before);
    EXPECT_LE(w.Timestamp, after);
    EXPECT_EQ(store.lookups, 0);
  }
}

// A forced strategy leaves nothing to compare, so even mode 3 answers without timing or recording.
TYPED_TEST(MeasureTest, ForcedStrategyIsAnsweredUntimed) {
  using T = TypeParam;
  this->reg_->Register(Row<T>("fakeA", &Costly<T, 10>, &Costly<T, 20>));
  const auto env = FakeEnv<T>(*this->reg_, {});
  RecordingStore store;
  const auto run = [&](std::int64_t n, KernelStrategy s) {
    return measureAndSelectWith<T>(env, n, 3, &store, s, GenericFeatures());
  };
  const planner::PlanEstimate<T> stockham = run(1024, KernelStrategy::kStockham);
  EXPECT_EQ(stockham.Strategy, KernelStrategy::kStockham);
  EXPECT_EQ(stockham.Algorithm, "stockham");
  EXPECT_EQ(stockham.ForwardCodelet, nullptr);
  // A row of the forced strategy is taken, one of another is not.
  const planner::PlanEstimate<T> dit = run(64, KernelStrategy::kDIT);
  EXPECT_EQ(dit.Algorithm, "fakeA");
  EXPECT_EQ(dit.InverseCodelet, (&Costly<T, 20>));
  const planner::PlanEstimate<T> other = run(64, KernelStrategy::kSplitRadix);
  EXPECT_EQ(other.Algorithm, "splitradix");
  EXPECT_EQ(other.ForwardCodelet, nullptr);
  // The forced code is resolved for the length.
  const planner::PlanEstimate<T> mixed = run(64, KernelStrategy::kMixedRadix);
  // For 64, a power of two, forced mixed radix resolves to DIT. The answer is the plain kernel and
  // not fakeA, although that is a DIT row of this length.
  EXPECT_EQ(mixed.Strategy, KernelStrategy::kDIT);
  EXPECT_EQ(mixed.Algorithm, "dit_fallback");

  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(gCounterReads.load(), 0);
  EXPECT_EQ(gCalls.load(), 0);
}

// Each length has one possible strategy and no registered row, so there is nothing to compare and
// no result to store.
TYPED_TEST(MeasureTest, SingleCandidateIsAnsweredUntimed) {
  using T = TypeParam;
  const auto env = FakeEnv<T>(*this->reg_, {});
  RecordingStore store;
  const planner::PlanEstimate<T> mixed =
      measureAndSelectWith<T>(env, 1000, 2, &store, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(mixed.Strategy, KernelStrategy::kMixedRadix);
  EXPECT_EQ(mixed.Algorithm, "mixedradix");
  const planner::PlanEstimate<T> prime =
      measureAndSelectWith<T>(env, 97, 1, &store, KernelStrategy::kAuto, GenericFeatures());
  EXPECT_EQ(prime.Strategy, KernelStrategy::kBluestein);
  EXPECT_EQ(prime.Algorithm, "bluestein");
  EXPECT_EQ(prime.ForwardAlgorithm, "bluestein");
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(gCounterReads.load(), 0);
}

TYPED_TEST(MeasureTest, CandidateTransformPreparesCodeletTables) {
  using T = TypeParam;
  constexpr std::int64_t n = 64;
  const auto plain = math::ComputeTwiddleFactors<T>(n);
  const auto env = FakeEnv<T>(*this->reg_, {});

  measureCandidate<T> prepared;
  prepared.entry = Row<T>("prep", &NeedsPreparedTable<T>, &Costly<T, 1>);
  prepared.entry->TwiddleSize = &EightMore;
  prepared.entry->PrepareTwiddle = &PrepareMarker<T>;
  for (const bool inverse : {false, true}) {
    const candidateRoutine<T> r =
        candidateTransform<T>(env, n, prepared, plain.span(), GenericFeatures(), inverse);
    ASSERT_EQ(r.twiddle.size(), static_cast<std::size_t>(n + 8));
    // The table is a view into backing, so it must not be used after the candidateRoutine that
    // holds it is gone.
    EXPECT_EQ(r.twiddle.data(), r.backing.data());
    EXPECT_EQ(r.twiddle[n], inverse ? T(-3, 0) : T(3, 0));
  }
  // The routine receives that table, the fixed input pattern and n-element
  // buffers (it refuses anything else, which would give 0).
  EXPECT_EQ(benchmarkCandidateDirection<T>(env, n, prepared, 3, 30, 5, GenericFeatures(), false),
            5 * 30);

  // A size of 0 leaves PrepareTwiddle unused although it is still set, and the caller's plain
  // table is passed on without a copy.
  measureCandidate<T> plainRow = prepared;
  plainRow.entry->TwiddleSize = &NoTable;
  const candidateRoutine<T> r =
      candidateTransform<T>(env, n, plainRow, plain.span(), GenericFeatures(), false);
  EXPECT_EQ(r.twiddle.data(), plain.data());
  EXPECT_TRUE(r.backing.empty());

  measureCandidate<T> strategy;
  strategy.algorithm = "stockham";
  strategy.strategy = KernelStrategy::kStockham;
  const candidateRoutine<T> s =
      candidateTransform<T>(env, n, strategy, plain.span(), GenericFeatures(), true);
  EXPECT_EQ(s.twiddle.data(), plain.data());
  ASSERT_TRUE(static_cast<bool>(s.routine));
}

TYPED_TEST(MeasureTest, BenchmarkTakesTheMedianTrialAndAtLeastOneTrial) {
  using T = TypeParam;
  const auto env = FakeEnv<T>(*this->reg_, {});
  measureCandidate<T> c;
  c.entry = Row<T>("slow", &SlowFirstTrial<T>, &SlowFirstTrial<T>);
  // Mode 1 settings: the first trial costs 30000, the others 300.
  EXPECT_EQ(benchmarkCandidateDirection<T>(env, 64, c, 5, 30, 5, GenericFeatures(), false), 300);
  // The reset brings the slow window back. Zero trials are raised to one, which falls inside the
  // window and costs 30 * 1000 = 30000, with one clock read before it and one after.
  gSlowFirstTrialCalls = 0;
  gCounterReads = 0;
  EXPECT_EQ(benchmarkCandidateDirection<T>(env, 64, c, 5, 30, 0, GenericFeatures(), false),
            30000);
  EXPECT_EQ(gCounterReads.load(), 2);
  measureCandidate<T> refusing;
  refusing.entry = Row<T>("no", &Refusing<T>, &Refusing<T>);
  EXPECT_EQ(benchmarkCandidateDirection<T>(env, 64, refusing, 3, 30, 5, GenericFeatures(), true),
            0);
}

TYPED_TEST(MeasureTest, RealKernelsAndClock) {
  using T = TypeParam;
  // The process's registry, kernels and counter: only the consistency of the
  // answer is checked, never a time.
  RecordingStore store;
  const planner::PlanEstimate<T> e =
      MeasureAndSelect<T>(64, 1, &store, KernelStrategy::kAuto, cpu::DetectFeatures());
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].Algorithm, e.Algorithm);
  EXPECT_FALSE(e.Algorithm.empty());
  // Without a forward codelet the winner must be one of the two kernels that mode 1 tries for a
  // power of two.
  if (e.ForwardCodelet == nullptr) {
    EXPECT_TRUE(e.Strategy == KernelStrategy::kDIT || e.Strategy == KernelStrategy::kStockham);
  }
}

}  // namespace
}  // namespace ravel::fft::fft
