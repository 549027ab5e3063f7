/*
 * Tests the recursive FFT end to end and checks its twiddle-table, scratch and leaf-lookup
 * contracts. A Plan bundles a decomposition tree with the table and scratch sized for it, and run
 * sends a call to the forward or inverse transform with a chosen codelet registry. The registries
 * hold leaf routines that count, refuse, spoil or record, so a test can tell from counters which
 * path a leaf took and from the error against a long-double reference whether the result is right.
 * Those counters are static per element type and shared by the tests, so tests compare a value
 * read before a run with one read after it.
 */
#include "ravel-fft/internal/transform/recursive.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/internal/transform/combine.h"
#include "ravel-fft/internal/transform/decompose.h"
#include "ravel-fft/internal/transform/transform_testing.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::transform {
namespace {

using registry::CodeletEntry;
using registry::CodeletRegistry;
using testing::ErrorOf;
using testing::Input;
using testing::Tolerance;
using testutil::LongComplex;

// Leaf sizes offered to the planner and also the sizes registered in most test registries, so a
// planned leaf of 4 or more that is a power of two finds a row there.
const std::vector<std::int64_t> kLeaves = {4, 8, 16, 32, 64, 128, 256, 512};
constexpr std::int64_t kCache = 32768;

// ---------------------------------------------------------------------------
// Leaf routines registered by these tests, into registries of their own (the
// process-wide registries are left alone).

template <Complex T>
struct Calls {
  // Atomic because the concurrent test runs counted leaves from several threads at once. Relaxed
  // increments are enough, since the number is only a tally and no other data is published through
  // it.
  static inline std::atomic<int> dit{0};
  static inline std::atomic<int> refused{0};
  static inline std::atomic<int> prepared{0};
};

// countingDIT: the kernels' radix-2 transform, counted.
template <Complex T, bool kInverse>
bool countingDIT(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch) {
  // Counts the call before running it, so a kernel that returned false would still be counted. The
  // kernel's own result is passed back unchanged.
  Calls<T>::dit.fetch_add(1, std::memory_order_relaxed);
  if constexpr (std::same_as<T, Complex64>) {
    return kInverse ? kernels::ditInverseComplex64(dst, src, twiddle, scratch)
                    : kernels::ditForwardComplex64(dst, src, twiddle, scratch);
  } else {
    return kInverse ? kernels::ditInverseComplex128(dst, src, twiddle, scratch)
                    : kernels::ditForwardComplex128(dst, src, twiddle, scratch);
  }
}

// refusing: a codelet that declines every call.
template <Complex T>
bool refusing(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  // Refuses without touching dst, as a codelet that declines must leave the whole leaf to the
  // fallback.
  Calls<T>::refused.fetch_add(1, std::memory_order_relaxed);
  return false;
}

// spoiling: a codelet that must never run (it writes NaN and claims success).
template <Complex T>
bool spoiling(std::span<T> dst, std::span<const T> src, std::span<const T>, std::span<T>) {
  // The NaN output and the counter back each other up: one wrongly chosen spoiling row both ruins
  // the error check and moves this count.
  Calls<T>::prepared.fetch_add(1, std::memory_order_relaxed);
  for (std::size_t i = 0; i < src.size(); ++i) dst[i] = T(NAN, NAN);
  return true;
}
// Asks for eight more elements than the n that a leaf has in the plan's table, so a row with this
// function cannot be served from that table.
std::int64_t someTwiddleSize(std::int64_t n) { return n + 8; }
// Does nothing; a row is marked as needing prepared twiddles by having this function set at all.
template <Complex T>
void somePrepare(std::int64_t, bool, std::span<T>) {}

// naiveLeaf: a direct DFT in long double for short leaves of any length.
template <Complex T, bool kInverse>
bool naiveLeaf(std::span<T> dst, std::span<const T> src, std::span<const T>, std::span<T>) {
  // The bound of 64 is the size of the local array. Longer input or a short dst is declined before
  // anything is written.
  const std::size_t n = src.size();
  if (n > 64 || dst.size() < n) return false;
  std::array<LongComplex, 64> out{};
  // With the factor pi below this gives the angle -2 pi jk/n forward and +2 pi jk/n for the
  // inverse.
  const long double sign = kInverse ? 2 : -2;
  // Sums go to the local array and dst is written only after the last read of src, so the leaf
  // also works when both spans are the same memory. Reducing j*k modulo n keeps the angle within
  // one turn: for n = 3 and j = k = 2 the product 4 becomes 1, giving -2 pi/3 forward.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j < n; ++j) {
      const long double angle =
          sign * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
      out[k] += LongComplex(src[j].real(), src[j].imag()) *
                LongComplex(std::cos(angle), std::sin(angle));
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    // The inverse leaf divides by its own length only. In a 4 x 3 tree it contributes 1/3, and the
    // remaining 1/4 of the overall 1/12 belongs to the split above.
    const LongComplex v = kInverse ? out[k] / static_cast<long double>(n) : out[k];
    dst[k] = T(static_cast<fftypes::Real<T>>(v.real()), static_cast<fftypes::Real<T>>(v.imag()));
  }
  return true;
}

// Builds a row that the leaf lookup can use: TwiddleSize, PrepareTwiddle, SIMDLevel and Priority
// keep their defaults, and callers that want a special row change the returned copy before
// registering it.
template <Complex T>
CodeletEntry<T> row(std::int64_t size, fftypes::CodeletFunc<T> forward,
                    fftypes::CodeletFunc<T> inverse) {
  CodeletEntry<T> entry;
  entry.Size = size;
  entry.Forward = forward;
  entry.Inverse = inverse;
  entry.Algorithm = fftypes::KernelStrategy::kDIT;
  entry.Signature = "test_leaf";
  return entry;
}

// Registries: empty (every leaf takes the portable fallback), counted radix-2
// codelets at every leaf size, rows that refuse, rows that need prepared
// twiddles, direct DFTs for odd leaves, and an AVX-512 row.
template <Complex T>
struct Registries {
  std::unique_ptr<CodeletRegistry<T>> empty = registry::NewCodeletRegistry<T>();
  std::unique_ptr<CodeletRegistry<T>> dit = registry::NewCodeletRegistry<T>();
  std::unique_ptr<CodeletRegistry<T>> refuse = registry::NewCodeletRegistry<T>();
  std::unique_ptr<CodeletRegistry<T>> prepared = registry::NewCodeletRegistry<T>();
  std::unique_ptr<CodeletRegistry<T>> odd = registry::NewCodeletRegistry<T>();
  std::unique_ptr<CodeletRegistry<T>> avx512 = registry::NewCodeletRegistry<T>();

  Registries() {
    for (const std::int64_t n : kLeaves) {
      dit->Register(row<T>(n, countingDIT<T, false>, countingDIT<T, true>));
      refuse->Register(row<T>(n, refusing<T>, refusing<T>));
      // Two rows per size, each with a different one of the two twiddle hooks. A lookup that
      // tested only one hook would accept the other row and run spoiling.
      auto withSize = row<T>(n, spoiling<T>, spoiling<T>);
      withSize.TwiddleSize = someTwiddleSize;
      prepared->Register(withSize);
      auto withPrepare = row<T>(n, spoiling<T>, spoiling<T>);
      withPrepare.PrepareTwiddle = somePrepare<T>;
      withPrepare.Priority = 1;  // found before the row above
      prepared->Register(withPrepare);
      // Uses the same functions as the dit registry, so the dit counter shows whether this row
      // ran; only the required level differs.
      auto wide = row<T>(n, countingDIT<T, false>, countingDIT<T, true>);
      wide.SIMDLevel = registry::SIMDLevel::kAVX512;
      avx512->Register(wide);
    }
    // Only 3 and 5 are registered here. Trees with leaves of 2, 4, 8 or 16 that use this registry
    // run those leaves through the fallback.
    for (const std::int64_t n : {3, 5}) {
      odd->Register(row<T>(n, naiveLeaf<T, false>, naiveLeaf<T, true>));
    }
  }
};

// Built on first use, once per element type, and handed out as const. Initialization of a
// function-local static is thread-safe, and later calls return the same instance.
template <Complex T>
const Registries<T>& registries() {
  static const Registries<T> instance;
  return instance;
}

// Default features, with no SIMD level switched on, so that results do not depend on the processor
// running the tests.
const cpu::Features kPlainFeatures{};

// Plan: a tree with its table and scratch, as a recursive plan holds them.
template <Complex T>
struct Plan {
  // Owned here, while table and scratch are derived from it in the constructor. Changing the tree
  // afterwards would leave both with the wrong size or contents.
  std::unique_ptr<DecomposeStrategy> tree;
  memory::AlignedBuffer<T> twiddle;
  std::vector<T> scratch;

  explicit Plan(std::unique_ptr<DecomposeStrategy> t) : tree(std::move(t)) {
    twiddle = TwiddleFactorsRecursive<T>(tree.get());
    scratch.assign(static_cast<std::size_t>(ScratchSizeRecursive(tree.get())), T());
  }
  explicit Plan(std::int64_t n) : Plan(PlanDecomposition(n, kLeaves, kCache)) {}

  // Uses the plan's single scratch buffer, so two threads must not call run on the same Plan.
  // Concurrent callers need to pass their own scratch to the transform directly.
  void run(bool inverse, std::span<T> dst, std::span<const T> src, const CodeletRegistry<T>& reg,
           const cpu::Features& features = kPlainFeatures) {
    if (inverse) {
      RecursiveInverse(dst, src, tree.get(), twiddle.span(), std::span<T>(scratch), reg,
                       features);
    } else {
      RecursiveForward(dst, src, tree.get(), twiddle.span(), std::span<T>(scratch), reg,
                       features);
    }
  }
};

// splitNode(r, child): a split node of radix r over child.
std::unique_ptr<DecomposeStrategy> splitNode(std::int64_t r,
                                             std::unique_ptr<DecomposeStrategy> child) {
  // The child must not be null, and its Size is read before the pointer is moved into the node.
  // For r = 4 over a leaf of 256 the node gets SubSize 256, Size 1024 and NumSubs 4.
  auto node = std::make_unique<DecomposeStrategy>();
  node->SubSize = child->Size;
  node->Size = r * child->Size;
  node->SplitFactor = r;
  node->NumSubs = r;
  node->Recursive = std::move(child);
  return node;
}

template <class T>
class RecursiveTest : public ::testing::Test {};
// Each typed test is instantiated for Complex64 and Complex128, and each type has its own counters
// and registries.
TYPED_TEST_SUITE(RecursiveTest, testing::Precisions);

// checkBothWays: the plan's transform in both directions, out of place and in
// place, against the long-double reference.
template <Complex T>
void checkBothWays(Plan<T>& plan, std::size_t n, const CodeletRegistry<T>& reg,
                   long double tolerance) {
  // One call makes four transforms, two directions times two placements; tests that count leaf
  // calls rely on that number.
  const auto x = Input<T>(n);
  for (const bool inverse : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "n=" << n << " inverse=" << inverse);
    // The filler value makes an output element that was skipped show up as a large error, which a
    // zero might not.
    std::vector<T> dst(n, T(123, 456));
    plan.run(inverse, dst, x, reg);
    EXPECT_LE(ErrorOf<T>(dst, n, inverse), tolerance) << "out of place";
    // A fresh copy for each direction, because the in-place run overwrites its input.
    std::vector<T> buf = x;
    plan.run(inverse, buf, buf, reg);
    EXPECT_LE(ErrorOf<T>(buf, n, inverse), tolerance) << "in place";
  }
}

TYPED_TEST(RecursiveTest, EveryPowerOfTwoThroughFallbackLeaves) {
  using T = TypeParam;
  for (const std::size_t n : testing::PowersOfTwo()) {
    Plan<T> plan(static_cast<std::int64_t>(n));
    checkBothWays<T>(plan, n, *registries<T>().empty, Tolerance<T>(n));
  }
}

TYPED_TEST(RecursiveTest, EveryPowerOfTwoThroughRegisteredLeaves) {
  using T = TypeParam;
  for (const std::size_t n : testing::PowersOfTwo()) {
    Plan<T> plan(static_cast<std::int64_t>(n));
    // Read anew for each n, so the check below concerns this length alone and not the calls made
    // for earlier ones.
    const int before = Calls<T>::dit.load();
    checkBothWays<T>(plan, n, *registries<T>().dit, Tolerance<T>(n));
    // Leaves of 4 and more come from the registry (1 and 2 are not in it).
    if (n >= 4) {
      EXPECT_GT(Calls<T>::dit.load(), before) << n;
    } else {
      EXPECT_EQ(Calls<T>::dit.load(), before) << n;
    }
  }
}

TYPED_TEST(RecursiveTest, OtherRadicesAndOddLeaves) {
  using T = TypeParam;
  const auto& reg = *registries<T>().odd;
  // Hand-built chains reach the radix-8 and general combine steps.
  struct Case {
    std::vector<std::int64_t> radices;  // from the root down
    std::int64_t leaf;
  };
  for (const Case& c : {Case{{8}, 8}, Case{{3}, 4}, Case{{5, 2}, 4}, Case{{2, 8}, 16},
                        Case{{6, 4}, 8}, Case{{1}, 8}, Case{{4}, 3}, Case{{4, 4}, 3},
                        Case{{3}, 5}, Case{{8, 8, 8}, 2}}) {
    auto tree = newLeafStrategy(c.leaf);
    // The radices are listed from the root, so the tree is built from the back. For {5, 2} over a
    // leaf of 4, the leaf is wrapped by 2 to give 8 points and then by 5 to give 40.
    for (auto it = c.radices.rbegin(); it != c.radices.rend(); ++it) {
      tree = splitNode(*it, std::move(tree));
    }
    // The size is taken before the tree is moved into the plan, which leaves the local pointer
    // null.
    const auto n = static_cast<std::size_t>(tree->Size);
    Plan<T> plan(std::move(tree));
    checkBothWays<T>(plan, n, reg, Tolerance<T>(n));
  }
  // The planned tree of 48 is 4 x 4 x 3.
  Plan<T> planned(48);
  checkBothWays<T>(planned, 48, reg, Tolerance<T>(48));
}

TYPED_TEST(RecursiveTest, UnitImpulseAndAllOnes) {
  using T = TypeParam;
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{256},
                              std::size_t{2048}, std::size_t{4096}}) {
    SCOPED_TRACE(n);
    Plan<T> plan(static_cast<std::int64_t>(n));
    std::vector<T> impulse(n), ones(n, T(1, 0)), dst(n);
    impulse[0] = T(1, 0);
    plan.run(false, dst, impulse, *registries<T>().empty);
    // Exact equality instead of a tolerance: the expected outputs are just 0 and 1, and these
    // lengths are powers of two, so scaling by 1/n is exact in binary floating point.
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(dst[k], T(1, 0)) << k;
    plan.run(true, dst, ones, *registries<T>().dit);
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(dst[k], impulse[k]) << k;
  }
  // n = 1 copies in both directions.
  Plan<T> one(1);
  const std::vector<T> x = {T(3, -4)};
  std::vector<T> dst(1);
  one.run(false, dst, x, *registries<T>().empty);
  EXPECT_EQ(dst[0], x[0]);
  one.run(true, dst, x, *registries<T>().empty);
  EXPECT_EQ(dst[0], x[0]);
}

TYPED_TEST(RecursiveTest, RoundTripReturnsTheInput) {
  using T = TypeParam;
  const std::size_t n = 16384;
  Plan<T> plan(static_cast<std::int64_t>(n));
  const auto x = Input<T>(n);
  std::vector<T> spectrum(n), back(n);
  plan.run(false, spectrum, x, *registries<T>().dit);
  plan.run(true, back, spectrum, *registries<T>().dit);
  // The input itself is the reference here, widened to long double. Errors of both directions add
  // up but must still fit the tolerance of one transform.
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back),
                                       testutil::Widen(std::span<const T>(x))),
            Tolerance<T>(n));
}

TYPED_TEST(RecursiveTest, LeafLookupSkipsRowsWithPreparedTwiddles) {
  using T = TypeParam;
  const auto& regs = registries<T>();
  // A null result is how the lookup tells the caller to use the portable fallback.
  EXPECT_EQ(leafCodelet<T>(*regs.empty, 256, kPlainFeatures), nullptr);
  const auto* found = leafCodelet<T>(*regs.dit, 256, kPlainFeatures);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Size, 256);
  // The best row has PrepareTwiddle, the next TwiddleSize: neither is used.
  ASSERT_NE(regs.prepared->Lookup(256, kPlainFeatures), nullptr);
  EXPECT_EQ(leafCodelet<T>(*regs.prepared, 256, kPlainFeatures), nullptr);

  const int before = Calls<T>::prepared.load();
  // Runs whole transforms as well, since the lookup result alone would not show that the recursion
  // honours it.
  Plan<T> plan(4096);
  checkBothWays<T>(plan, 4096, *regs.prepared, Tolerance<T>(4096));
  EXPECT_EQ(Calls<T>::prepared.load(), before);
}

TYPED_TEST(RecursiveTest, RefusingCodeletLeavesTheLeafToTheFallback) {
  using T = TypeParam;
  const int before = Calls<T>::refused.load();
  Plan<T> plan(2048);
  checkBothWays<T>(plan, 2048, *registries<T>().refuse, Tolerance<T>(2048));
  // 4 leaves per transform, 4 transforms.
  EXPECT_EQ(Calls<T>::refused.load() - before, 16);
}

TYPED_TEST(RecursiveTest, LookupsUseTheGivenFeatures) {
  using T = TypeParam;
  const auto& reg = *registries<T>().avx512;
  Plan<T> plan(1024);
  const auto x = Input<T>(1024);
  std::vector<T> dst(1024);
  int before = Calls<T>::dit.load();
  plan.run(false, dst, x, reg, kPlainFeatures);
  EXPECT_EQ(Calls<T>::dit.load(), before);  // the row's level is not offered
  EXPECT_LE(ErrorOf<T>(dst, 1024, false), Tolerance<T>(1024));
  cpu::Features wide;  // the AVX-512 level needs AVX2 and FMA as well
  wide.HasAVX512 = true;
  wide.HasAVX2 = true;
  wide.HasFMA = true;
  before = Calls<T>::dit.load();
  plan.run(false, dst, x, reg, wide);
  // 1024 points split as 4 x 256, so one forward transform makes four leaf calls once the features
  // admit the row.
  EXPECT_EQ(Calls<T>::dit.load() - before, 4);
  EXPECT_LE(ErrorOf<T>(dst, 1024, false), Tolerance<T>(1024));
}

// The layout of one 1024-point transform as the leaves see it.
template <Complex T>
struct LeafCall {
  std::ptrdiff_t twiddle;  // offset into the plan's table
  std::ptrdiff_t scratch;  // offset into the plan's scratch
  std::size_t scratchSize;
};
template <Complex T>
struct Recorder {
  // The state is static because the codelet signature has no parameter for a context. Both bases
  // must be set and calls cleared before a run, and since nothing guards the vector, only one
  // thread may record.
  static inline const T* twiddleBase = nullptr;
  static inline const T* scratchBase = nullptr;
  static inline std::vector<LeafCall<T>> calls;
};
template <Complex T>
bool recordingLeaf(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                   std::span<T> scratch) {
  // The differences are meaningful only if the spans lie in the buffers the bases point to, so the
  // plan run must be the one whose bases were set.
  Recorder<T>::calls.push_back({twiddle.data() - Recorder<T>::twiddleBase,
                                scratch.data() - Recorder<T>::scratchBase, scratch.size()});
  return countingDIT<T, false>(dst, src, twiddle, scratch);
}

TYPED_TEST(RecursiveTest, TwiddleOffsetsAndScratchRegionsOf1024Points) {
  using T = TypeParam;
  auto reg = registry::NewCodeletRegistry<T>();
  // The recorder fills both direction slots but computes a forward transform, so this registry
  // suits forward runs only.
  reg->Register(row<T>(256, recordingLeaf<T>, recordingLeaf<T>));
  Plan<T> plan(1024);
  Recorder<T>::twiddleBase = plan.twiddle.data();
  Recorder<T>::scratchBase = plan.scratch.data();
  Recorder<T>::calls.clear();
  const auto x = Input<T>(1024);
  std::vector<T> dst(1024);
  // Calls the inner function rather than run because it returns the table offset just past the
  // last element used, which the public entry does not expose here.
  const std::int64_t end =
      recursiveForwardWithTwiddle(std::span<T>(dst), std::span<const T>(x), plan.tree.get(),
                                  plan.twiddle.span(), 0, std::span<T>(plan.scratch), *reg,
                                  kPlainFeatures);
  // The root takes 1024 elements and each of its four leaves 256, so 1024 + 4 x 256 = 2048.
  EXPECT_EQ(end, 2048);
  EXPECT_EQ(end, static_cast<std::int64_t>(plan.twiddle.size()));
  ASSERT_EQ(Recorder<T>::calls.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // The root's block comes first and the leaves follow in order, at 1024, 1280, 1536 and 1792.
    EXPECT_EQ(Recorder<T>::calls[i].twiddle, static_cast<std::ptrdiff_t>(1024 + 256 * i));
    // Scratch, unlike the table, is reused: all four leaves get the same region after 1024
    // elements of sub-results and 256 of sub-input. Its 256 elements end at 1536, the full scratch
    // size.
    EXPECT_EQ(Recorder<T>::calls[i].scratch, 1280);
    EXPECT_EQ(Recorder<T>::calls[i].scratchSize, 256u);
  }
  EXPECT_LE(ErrorOf<T>(dst, 1024, false), Tolerance<T>(1024));

  const ScratchRegions<T> regions = splitScratch(std::span<T>(plan.scratch), *plan.tree);
  EXPECT_EQ(regions.subResults.data(), plan.scratch.data());
  EXPECT_EQ(regions.subResults.size(), 1024u);
  EXPECT_EQ(regions.subInput.data(), plan.scratch.data() + 1024);
  EXPECT_EQ(regions.subInput.size(), 256u);
  EXPECT_EQ(regions.childScratch.data(), plan.scratch.data() + 1280);
  EXPECT_EQ(regions.childScratch.size(), 256u);
}

TYPED_TEST(RecursiveTest, TableMayStartAtAnOffset) {
  using T = TypeParam;
  Plan<T> plan(4096);
  // Reading any of the five leading elements would carry NaN into the result, and NaN never
  // compares equal, so the comparison with want would fail.
  std::vector<T> shifted(5, T(NAN, NAN));
  shifted.insert(shifted.end(), plan.twiddle.begin(), plan.twiddle.end());
  const auto x = Input<T>(4096);
  for (const bool inverse : {false, true}) {
    std::vector<T> want(4096), got(4096);
    plan.run(inverse, want, x, *registries<T>().dit);
    const std::int64_t end =
        inverse ? recursiveInverseWithTwiddle(std::span<T>(got), std::span<const T>(x),
                                              plan.tree.get(), std::span<const T>(shifted), 5,
                                              std::span<T>(plan.scratch), *registries<T>().dit,
                                              kPlainFeatures)
                : recursiveForwardWithTwiddle(std::span<T>(got), std::span<const T>(x),
                                              plan.tree.get(), std::span<const T>(shifted), 5,
                                              std::span<T>(plan.scratch), *registries<T>().dit,
                                              kPlainFeatures);
    // The tree is 4 x 4 x 256. A 1024-point subtree needs 2048 elements, so the whole needs 4096 +
    // 4 x 2048 = 12288, and the returned offset includes the starting 5.
    EXPECT_EQ(end, 5 + 12288);
    // Bitwise-like agreement is expected because the same steps run on the same values; moving the
    // table must not change any rounding.
    EXPECT_EQ(got, want);
  }
}

TYPED_TEST(RecursiveTest, OnlyTheFirstSizeElementsOfDstAreWritten) {
  using T = TypeParam;
  for (const std::size_t n : {std::size_t{256}, std::size_t{4096}}) {
    Plan<T> plan(static_cast<std::int64_t>(n));
    const auto x = Input<T>(n);
    for (const bool inverse : {false, true}) {
      // Three marked elements past n catch a write that runs over, while the error check reads
      // only the first n.
      std::vector<T> dst(n + 3, T(5, 6));
      plan.run(inverse, dst, x, *registries<T>().empty);
      EXPECT_LE(ErrorOf<T>(dst, n, inverse), Tolerance<T>(n));
      for (std::size_t i = n; i < n + 3; ++i) EXPECT_EQ(dst[i], T(5, 6)) << n << " " << i;
    }
  }
}

TYPED_TEST(RecursiveTest, BrokenCallsFaultBeforeWriting) {
  using T = TypeParam;
  const auto& reg = *registries<T>().empty;
  Plan<T> plan(1024);
  const auto x = Input<T>(1024);
  const std::vector<T> untouched(1024, T(8, 9));
  std::vector<T> dst = untouched;
  std::vector<T> scratch(plan.scratch.size());
  const auto tw = plan.twiddle.span();
  const auto* tree = plan.tree.get();
  // Restores dst before each call so that one case cannot hide or cause a failure in the next. The
  // span d views dst, so dst has to keep its length and storage throughout.
  const auto expectFault = [&](auto&& call, const char* what) {
    dst = untouched;
    EXPECT_THROW(call(), base::Fault) << what;
    EXPECT_EQ(dst, untouched) << what;
  };
  const std::span<T> d(dst);
  const std::span<const T> s(x);
  const std::span<T> sc(scratch);
  expectFault([&] { RecursiveForward(d, s, nullptr, tw, sc, reg, kPlainFeatures); }, "no tree");
  expectFault([&] { RecursiveForward(d, s.first(1000), tree, tw, sc, reg, kPlainFeatures); },
              "short src");
  expectFault([&] { RecursiveInverse(d.first(1023), s, tree, tw, sc, reg, kPlainFeatures); },
              "short dst");
  // One element below the 2048 that the 1024-point tree needs.
  expectFault([&] { RecursiveForward(d, s, tree, tw.first(2047), sc, reg, kPlainFeatures); },
              "short table");
  // The table has the full length, but starting at 1 leaves only 2047 elements.
  expectFault(
      [&] { recursiveForwardWithTwiddle(d, s, tree, tw, 1, sc, reg, kPlainFeatures); },
      "table offset");
  // One element below the 1536 needed: 1024 for sub-results, 256 for sub-input and 256 for the
  // leaf.
  expectFault([&] { RecursiveInverse(d, s, tree, tw, sc.first(1535), reg, kPlainFeatures); },
              "short scratch");
  // 10 = 2 x (no child): planned, but it cannot run.
  Plan<T> ten(10);
  expectFault([&] { ten.run(false, d.first(10), s.first(10), reg); }, "split without child");
  // Sizes that do not multiply up.
  auto bad = splitNode(4, newLeafStrategy(256));
  // The node still claims 1024 points, but 4 x 255 is 1020 and the child has 256. Building the
  // plan must succeed with such a node, as the fault is expected from run.
  bad->SubSize = 255;
  Plan<T> badPlan(std::move(bad));
  expectFault([&] { badPlan.run(false, d, s, reg); }, "inconsistent sizes");
  // A leaf that no routine can take (3, with no codelet for it).
  Plan<T> twelve(12);
  // Only the throw is checked for this case, not whether dst stayed unchanged.
  EXPECT_THROW(twelve.run(false, d.first(12), s.first(12), reg), base::Fault);
}

template <class T>
class RecursiveConcurrentTest : public ::testing::Test {};
TYPED_TEST_SUITE(RecursiveConcurrentTest, testing::Precisions);

TYPED_TEST(RecursiveConcurrentTest, SharedTreeTableAndRegistryWithSeparateScratch) {
  using T = TypeParam;
  const std::size_t n = 8192;
  Plan<T> plan(static_cast<std::int64_t>(n));
  const auto x = Input<T>(n);
  const auto& reg = *registries<T>().dit;
  // Computed on one thread first, as the value every concurrent run must reproduce.
  std::vector<T> want(n);
  plan.run(false, want, x, reg);
  constexpr int kThreads = 4;
  std::vector<std::vector<T>> results(kThreads, std::vector<T>(n));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it. Everything else is
    // captured by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      // Scratch is written during a transform, so each thread has its own; the input, tree, table
      // and registry are only read.
      std::vector<T> scratch(plan.scratch.size());
      // Repeating the transform makes it likelier that the threads really overlap. Each round
      // overwrites the same result, which is compared after the joins.
      for (int round = 0; round < 8; ++round) {
        RecursiveForward(std::span<T>(results[t]), std::span<const T>(x), plan.tree.get(),
                         plan.twiddle.span(), std::span<T>(scratch), reg, kPlainFeatures);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[t], want) << t;
}

}  // namespace
}  // namespace ravel::fft::transform
