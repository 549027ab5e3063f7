/*
 * Tests the whole mixed-radix engine, from the choice of radices to finished transforms. Schedules
 * are compared with fixed lists, then transforms of many lengths are checked against long-double
 * references, round trips and single bins. Buffer tests cover overlap, refusals, long twiddle
 * tables, programs and pooled scratch. For leaf codelets, fake rows are put in the process-wide
 * registry; they log each call under a mutex, so tests can compare the pointers and tables the
 * engine passed. Those tests need the rows registered and a feature override in force before the
 * engine runs.
 */
#include "ravel-fft/internal/fft/mixed_radix.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/mixed_radix_stages.h"
#include "ravel-fft/internal/fft/mixed_radix_testing.h"
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using testing::EngineFunc;
using testing::MulL;
using testing::UnitRoot;
using testutil::LongComplex;

// Holds no state; it only lets the typed suite run each body in both precisions.
template <class T>
class MixedRadixTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MixedRadixTest, Precisions);

// Divides out the five primes and looks at what is left: 2310 ends at 1, while 26 ends at 13 and
// is refused. n must be at least 1, since 0 stays divisible by 2 and the loop would not end.
bool IsSmooth(std::int64_t n) {
  for (std::int64_t p : {2, 3, 5, 7, 11}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

// ---------------------------------------------------------------------------
// Schedules

std::vector<std::int64_t> Schedule(std::int64_t n, codeletPredicate hasCodelet) {
  // Only the first count entries belong to the schedule. A refused length has count 0 and so gives
  // an empty vector.
  radixList list{};
  const std::int64_t count = mixedRadixSchedule(n, list, hasCodelet);
  return std::vector<std::int64_t>(list.begin(), list.begin() + count);
}

// Leaf codelets for 8, 16, 32, 64, 384 and every power of two 128 ... 65536.
bool TypicalLeaves(std::int64_t n) {
  // 384 is the one length here that is not a power of two. It lets the tests see a leaf that takes
  // in a factor 3.
  if (n == 8 || n == 16 || n == 32 || n == 64 || n == 384) return true;
  return n >= 128 && n <= 65536 && std::has_single_bit(static_cast<std::uint64_t>(n));
}

// A predicate that must never be asked about lengths of 5 or less.
std::atomic<int> smallAsks{0};
// Refuses every leaf, so the schedule must equal the one for a null predicate. The counter records
// questions about lengths that the scheduler should settle by itself.
bool NoLeavesButCountSmall(std::int64_t n) {
  if (n <= 5) ++smallAsks;
  return false;
}

struct ScheduleCase {
  std::int64_t n;
  // The radices from the top level down; their product is n. With leaf codelets the last entry may
  // be a leaf length, such as 16 in {3, 16} for 48.
  std::vector<std::int64_t> want;
};

TEST(MixedRadixScheduleTest, WithoutLeafCodelets) {
  // In these lists the 5s lead, followed by 7 and 11, then the factors 8 and 4, then 3, with a
  // single 2 last: 2310 gives 5, 7, 11, 3, 2. The length 1000 shows 8 after the 5s.
  const ScheduleCase cases[] = {
      {2, {2}},
      {6, {3, 2}},
      {12, {4, 3}},
      {30, {5, 3, 2}},
      {48, {4, 4, 3}},
      {24, {8, 3}},
      {60, {5, 4, 3}},
      {384, {8, 4, 4, 3}},
      {1000, {5, 5, 5, 8}},
      {3072, {8, 8, 4, 4, 3}},
      {2310, {5, 7, 11, 3, 2}},
      {121, {11, 11}},
      {16, {4, 4}},
      {32, {8, 4}},
      {8, {8}},
      {7, {7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Schedule(c.n, nullptr), c.want) << c.n;
    EXPECT_EQ(Schedule(c.n, NoLeavesButCountSmall), c.want) << c.n;
  }
  // Checked after the whole loop, which also contains the length 2, itself below the limit.
  EXPECT_EQ(smallAsks.load(), 0);
}

TEST(MixedRadixScheduleTest, WithLeafCodelets) {
  // A leaf changes the order, not just the last factor: 24 is {8, 3} without leaves but {3, 8}
  // here, so that the power of two is left whole for the codelet. For 3 * 2^17 the rest 131072 is
  // above the largest leaf, so a radix 4 comes off first and 32768 remains. 60 and 6 reach no leaf
  // length and keep their plain schedules.
  const ScheduleCase cases[] = {
      {24, {3, 8}},
      {48, {3, 16}},
      {60, {5, 4, 3}},
      {384, {384}},
      {1920, {5, 384}},
      {3072, {3, 1024}},
      {3 << 17, {3, 4, 32768}},
      {1000, {5, 5, 5, 8}},
      {8, {8}},
      {6, {3, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(Schedule(c.n, TypicalLeaves), c.want) << c.n;
}

TEST(MixedRadixScheduleTest, RefusalsAndHugeLengths) {
  // Covers lengths below 2, primes above 11 (13 and 1009) and products with such a prime: 26 = 2 *
  // 13, 153 = 9 * 17 and 17 * 1024. One bad factor refuses the whole length.
  for (std::int64_t n : {0, 1, -8, 13, 26, 153, 17 * 1024, 1009}) {
    radixList list{};
    EXPECT_EQ(mixedRadixSchedule(n, list, nullptr), 0) << n;
  }
  // Lengths near the top of the 64-bit range stay far below the list limit.
  for (std::int64_t n : {std::int64_t{1} << 62, std::int64_t{4052555153018976267}}) {  // 3^39
    const auto s = Schedule(n, nullptr);
    ASSERT_FALSE(s.empty()) << n;
    EXPECT_LT(s.size(), kMaxRadices);
    // The product cannot overflow for a correct schedule: its partial products divide n, which
    // fits in 64 bits.
    std::int64_t product = 1;
    for (std::int64_t r : s) product *= r;
    EXPECT_EQ(product, n);
  }
}

// ---------------------------------------------------------------------------
// Driver contract

template <Complex T>
T Marker() {
  // Both parts are exact in single and double precision, so an untouched element compares equal to
  // a fresh marker in either type.
  return T(-777.0f, 555.0f);
}

TYPED_TEST(MixedRadixTest, EmptyAndSingleElement) {
  using T = TypeParam;
  for (bool inverse : {false, true}) {
    // dst has two elements while the source has none or one. The source length sets the size of
    // the transform, so the elements past it must keep the marker.
    std::vector<T> dst(2, Marker<T>());
    std::vector<T> scratch(2, Marker<T>());
    const std::vector<T> none;
    EXPECT_TRUE(EngineFunc<T>(inverse)(dst, none, none, scratch));
    EXPECT_EQ(dst, std::vector<T>(2, Marker<T>()));
    const std::vector<T> one = {T(0.25f, -3.5f)};
    const std::vector<T> tw = {T(1, 0)};
    EXPECT_TRUE(EngineFunc<T>(inverse)(dst, one, tw, scratch));
    // One point is copied exactly in both directions, because the inverse factor 1/n is 1.
    EXPECT_EQ(dst[0], one[0]);
    EXPECT_EQ(dst[1], Marker<T>());
  }
}

TYPED_TEST(MixedRadixTest, RefusalsWriteNothing) {
  using T = TypeParam;
  // Runs one call that must fail and checks that dst and scratch still hold their markers. The
  // engine thus has to test lengths and schedule before its first write. twLen may not exceed n,
  // since the table is cut down from n entries.
  const auto check = [](std::size_t n, std::size_t dstLen, std::size_t twLen,
                        std::size_t scratchLen) {
    for (bool inverse : {false, true}) {
      const std::vector<T> src = testutil::Noise<T>(n, 3);
      const auto tw = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
      std::vector<T> dst(dstLen, Marker<T>());
      std::vector<T> scratch(scratchLen, Marker<T>());
      EXPECT_FALSE(EngineFunc<T>(inverse)(dst, src, tw.span().first(twLen), scratch))
          << n << " " << dstLen << " " << twLen << " " << scratchLen;
      EXPECT_EQ(dst, std::vector<T>(dstLen, Marker<T>()));
      EXPECT_EQ(scratch, std::vector<T>(scratchLen, Marker<T>()));
    }
  };
  // All buffers are long enough here, so the refusal comes from the length itself. The loop below
  // uses valid lengths and shortens one buffer at a time by a single element.
  for (std::size_t n : {13, 26, 153}) check(n, n, n, n);
  for (std::size_t n : {48, 77, 1000}) {
    check(n, n - 1, n, n);
    check(n, n, n - 1, n);
    check(n, n, n, n - 1);
  }
}

// ---------------------------------------------------------------------------
// Every 11-smooth length up to 4096 against the long-double DFT, both
// precisions, both directions, in place and out of place. The lengths come in
// chunks of similar cost; each chunk computes its references on all cores.
// One naive DFT per length serves both directions: the inverse transform of
// conj(x) is conj(DFT(x)) / n.

std::vector<std::vector<std::size_t>> SmoothChunks(int chunks) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= testutil::kNaiveLimit; ++n) {
    if (IsSmooth(static_cast<std::int64_t>(n))) lengths.push_back(n);
  }
  // A naive DFT of n points costs about n * n steps, so chunks are balanced by the sum of squares
  // rather than by the number of lengths. The later chunks hold fewer but longer transforms.
  long double total = 0;
  for (std::size_t n : lengths) total += static_cast<long double>(n) * n;
  std::vector<std::vector<std::size_t>> out(static_cast<std::size_t>(chunks));
  long double acc = 0;
  for (std::size_t n : lengths) {
    // The chunk is chosen from the cost of the lengths before this one, so the first length lands
    // in chunk 0. The min below keeps a quotient that rounds up to chunks inside the vector.
    auto c = static_cast<std::size_t>(acc / total * chunks);
    out[std::min(c, out.size() - 1)].push_back(n);
    acc += static_cast<long double>(n) * n;
  }
  return out;
}

// ForwardReferences(lengths, seed): NaiveDFT of Noise(n, seed) for each
// length, computed by a few threads.
std::vector<std::vector<LongComplex>> ForwardReferences(const std::vector<std::size_t>& lengths,
                                                        std::uint64_t seed) {
  std::vector<std::vector<LongComplex>> out(lengths.size());
  // A shared counter hands out the indices, so a thread that finishes a short length simply takes
  // the next. Each index goes to exactly one thread, and out has its full size beforehand, so the
  // writes need no lock.
  std::atomic<std::size_t> next{0};
  // hardware_concurrency may return 0 when the count is unknown; the lower bound of 1 keeps at
  // least one worker.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < lengths.size(); i = next++) {
        // The references come from double-precision noise but also serve the Complex64 checks.
        // Noise must therefore give the same signal in both precisions for one length and seed, up
        // to single-precision rounding.
        const auto x = testutil::Noise<Complex128>(lengths[i], seed);
        out[i] = testutil::NaiveDFT(std::span<const Complex128>(x), false);
      }
    });
  }
  for (auto& th : threads) th.join();
  return out;
}

// CheckAgainst<T>(n, forwardRef, seed): the four modes of one length. Out of
// place, dst is longer than n (nothing beyond n may change) and src must stay
// as it was.
template <Complex T>
void CheckAgainst(std::size_t n, const std::vector<LongComplex>& forwardRef, std::uint64_t seed) {
  const std::vector<T> x = testutil::Noise<T>(n, seed);
  std::vector<T> xc(n);
  std::vector<LongComplex> inverseRef(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The inverse runs on conj(x), so its expected result follows from the forward reference by a
    // conjugate and a division by n, without a second naive DFT.
    xc[i] = std::conj(x[i]);
    inverseRef[i] = std::conj(forwardRef[i]) / static_cast<long double>(n);
  }
  const auto tw = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
  const auto tol = testutil::RMSTolerance<T>(n);
  for (bool inverse : {false, true}) {
    const std::vector<T>& input = inverse ? xc : x;
    const std::vector<LongComplex>& want = inverse ? inverseRef : forwardRef;
    SCOPED_TRACE(::testing::Message() << fftypes::TypeName<T>() << " n=" << n
                                      << " inverse=" << inverse);
    // A separate copy goes to the engine, so that a write into the source shows up in the
    // comparison with input below.
    std::vector<T> src = input;
    std::vector<T> dst(n + 3, Marker<T>());
    std::vector<T> scratch(n);
    ASSERT_TRUE(EngineFunc<T>(inverse)(dst, src, tw.span(), scratch));
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst).first(n), want), tol);
    EXPECT_EQ(src, input);
    for (std::size_t i = n; i < dst.size(); ++i) EXPECT_EQ(dst[i], Marker<T>());

    // One buffer serves as source and destination. Scratch still holds values from the previous
    // call, so the engine must not expect it to be cleared.
    std::vector<T> io = input;
    ASSERT_TRUE(EngineFunc<T>(inverse)(io, io, tw.span(), scratch));
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(io), want), tol) << "in place";
  }
}

constexpr int kSweepChunks = 8;

class MixedRadixSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(MixedRadixSweepTest, SmoothLengthsMatchTheReference) {
  constexpr std::uint64_t kSeed = 17;
  // Static, so the lengths are split once per process and not again for each chunk that runs in
  // it.
  static const auto chunks = SmoothChunks(kSweepChunks);
  const auto& lengths = chunks[static_cast<std::size_t>(GetParam())];
  const auto refs = ForwardReferences(lengths, kSeed);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    CheckAgainst<Complex64>(lengths[i], refs[i], kSeed);
    CheckAgainst<Complex128>(lengths[i], refs[i], kSeed);
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, MixedRadixSweepTest, ::testing::Range(0, kSweepChunks));

// A plain TEST that looks at all chunks once. The parameterised tests are registered under the
// prefix Chunks/, so the shared suite name does not clash.
TEST(MixedRadixSweepTest, ChunksCoverEverySmoothLength) {
  std::size_t count = 0;
  for (const auto& chunk : SmoothChunks(kSweepChunks)) count += chunk.size();
  // A fixed count reveals lengths lost through a change to IsSmooth, the length limit or the chunk
  // split. The sweep itself would still pass with fewer lengths.
  EXPECT_EQ(count, 363u);
}

// Above 4096 points: powers of two against the long-double radix-2 FFT,
// everything else by a round trip and single bins by direct sums.

struct LargeReference {
  // Pairs of bin index and expected value. The inverse values already contain the factor 1/n.
  std::vector<std::pair<std::size_t, LongComplex>> forward, inverse;
};

// LargeBins(n, seed): a few bins of the forward and the inverse DFT of
// Noise(n, seed) by direct long-double sums over one table of the n-th roots
// of unity.
const LargeReference& LargeBins(std::size_t n, std::uint64_t seed) {
  // The key is n alone, so callers must use one seed for a given length. Both precisions then
  // share one slow computation. The map has no lock and must stay on one thread; its nodes do not
  // move, so returned references remain valid as it grows.
  static std::map<std::size_t, LargeReference> cache;
  auto [it, fresh] = cache.try_emplace(n);
  if (!fresh) return it->second;
  const auto x = testutil::Widen(std::span<const Complex128>(testutil::Noise<Complex128>(n, seed)));
  std::vector<LongComplex> roots(n);  // exp(-2 pi i t/n)
  for (std::size_t t = 0; t < n; ++t) {
    roots[t] = UnitRoot(static_cast<std::int64_t>(t), static_cast<std::int64_t>(n), false);
  }
  // For n = 5000 these are the bins 1, 1666, 4999 and 2919: the two next to bin 0 and two inside
  // the range.
  for (std::size_t k : {std::size_t{1}, n / 3, n - 1, 7919 % n}) {
    LongComplex fwd = 0, inv = 0;
    std::size_t t = 0;  // j * k mod n
    for (std::size_t j = 0; j < n; ++j) {
      fwd += MulL(x[j], roots[t]);
      inv += MulL(x[j], std::conj(roots[t]));
      // Keeps the index j * k mod n by adding, so the product is never formed. Both t and k are
      // below n, so one subtraction is enough: with n = 5000 and k = 4999, t runs 0, 4999, 4998.
      t += k;
      if (t >= n) t -= n;
    }
    it->second.forward.emplace_back(k, fwd);
    it->second.inverse.emplace_back(k, inv / static_cast<long double>(n));
  }
  return it->second;
}

template <Complex T>
void CheckLarge(std::size_t n) {
  SCOPED_TRACE(::testing::Message() << fftypes::TypeName<T>() << " n=" << n);
  constexpr std::uint64_t kSeed = 21;
  const std::vector<T> x = testutil::Noise<T>(n, kSeed);
  const auto tw = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
  std::vector<T> fwd(n), inv(n), back(n), scratch(n);
  ASSERT_TRUE(EngineFunc<T>(false)(fwd, x, tw.span(), scratch));
  ASSERT_TRUE(EngineFunc<T>(true)(inv, x, tw.span(), scratch));
  // Transforms the forward result back, which must give x again. A round trip alone could hide an
  // error that both directions share, hence the single bins below.
  ASSERT_TRUE(EngineFunc<T>(true)(back, fwd, tw.span(), scratch));
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), testutil::Widen(x)),
            testutil::RMSTolerance<T>(n, 8));

  // By Parseval the squared bins of the forward DFT sum to n times this energy, so the mean square
  // of one bin is the energy itself. Inverse bins are n times smaller, which is why their limit
  // below is divided by n.
  long double energy = 0;
  for (const T& v : x) energy += std::norm(LongComplex(v.real(), v.imag()));
  const long double rmsForward = std::sqrt(energy);  // RMS size of a forward bin
  // The error of a single bin may lie well above the RMS error of the whole result; the factor 16
  // leaves room for that.
  const long double tol = 16 * testutil::RMSTolerance<T>(n);
  const LargeReference& ref = LargeBins(n, kSeed);
  for (const auto& [k, want] : ref.forward) {
    const LongComplex got(fwd[k].real(), fwd[k].imag());
    EXPECT_LE(std::abs(got - want), tol * rmsForward) << "forward bin " << k;
  }
  for (const auto& [k, want] : ref.inverse) {
    const LongComplex got(inv[k].real(), inv[k].imag());
    EXPECT_LE(std::abs(got - want), tol * rmsForward / static_cast<long double>(n))
        << "inverse bin " << k;
  }
  // In place computes the very same values.
  std::vector<T> same = x;
  ASSERT_TRUE(EngineFunc<T>(false)(same, same, tw.span(), scratch));
  // Exact equality, not a tolerance: working in place may change where values are stored but not
  // the arithmetic.
  EXPECT_EQ(same, fwd);
}

TYPED_TEST(MixedRadixTest, LargeLengths) {
  using T = TypeParam;
  std::size_t i = 0;  // a quick sweep: 5000, 16807 and 161051
  for (std::size_t n : {5000, 6561, 8192, 14641, 16807, 18480, 59049, 98304, 161051, 823543,
                        1 << 20}) {
    // The counter must advance for skipped lengths too, since the choice goes by position in the
    // list.
    if (base::testutil::Sampled(i++, 4)) CheckLarge<T>(n);
  }
  // 8192 is checked on each run, even when the sampling above leaves it out: forward out of place
  // and inverse in place.
  EXPECT_TRUE(testutil::CheckTransform<T>(EngineFunc<T>(false), 8192, false, false));
  EXPECT_TRUE(testutil::CheckTransform<T>(EngineFunc<T>(true), 8192, true, true));
}

// ---------------------------------------------------------------------------
// Buffers

// A dst that begins at src's first element but is longer (or overlaps src
// otherwise) is an in-place call: the input must survive until it is read.
TYPED_TEST(MixedRadixTest, OverlappingDestinationRunsInPlace) {
  using T = TypeParam;
  constexpr std::uint64_t kSeed = 1;
  for (std::size_t n : {48, 77, 1000}) {
    for (bool inverse : {false, true}) {
      for (std::size_t offset : {0, 3}) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " inverse=" << inverse
                                          << " offset=" << offset);
        const std::vector<T> x = testutil::Noise<T>(n, kSeed);
        const auto tw = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
        // With offset 0, dst is the whole buffer of 2n elements and starts at the source. With
        // offset 3, dst covers elements 3 to n + 2, so a write to dst[0] would destroy the source
        // element 3 if it had not been read yet.
        std::vector<T> buf(2 * n + offset, Marker<T>());
        std::copy(x.begin(), x.end(), buf.begin());
        std::vector<T> scratch(n);
        const std::span<T> all(buf);
        const std::span<T> dst = offset == 0 ? all : all.subspan(offset, n);
        ASSERT_TRUE(EngineFunc<T>(inverse)(dst, all.first(n), tw.span(), scratch));
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst.first(n)),
                                             testutil::NoiseReference(n, inverse, kSeed)),
                  testutil::RMSTolerance<T>(n));
        // Elements from n + offset on belong neither to the source nor to the n results. With
        // offset 0 they lie inside dst, so the engine must not write past n even where dst is
        // longer.
        for (std::size_t i = n + offset; i < buf.size(); ++i) {
          ASSERT_EQ(buf[i], Marker<T>()) << i;
        }
      }
    }
  }
}

// A twiddle table longer than the transform (its first n entries the
// transform's): no stage or leaf tables are used, the result is the same.
TYPED_TEST(MixedRadixTest, LongerTwiddleTable) {
  using T = TypeParam;
  // AVX2 and FMA are reported so that the run with the exact table may use stage and leaf tables.
  // The two runs then differ in their path through the engine.
  const cpu::ScopedFeaturesForTesting avx2(cpu::testutil::AVX2FMAFeatures());
  constexpr std::uint64_t kSeed = 1;
  for (std::size_t n : {77, 384, 1000, 2310}) {
    for (bool inverse : {false, true}) {
      const std::vector<T> x = testutil::Noise<T>(n, kSeed);
      const auto exact = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
      std::vector<T> longer(exact.begin(), exact.end());
      // The extra entries are markers far from the unit circle, so a stage that read beyond the
      // first n twiddles would spoil the result. The length n + 5 is not n * step, which is what
      // rules out the cached tables.
      longer.resize(n + 5, Marker<T>());
      std::vector<T> dst(n), scratch(n), viaTables(n);
      ASSERT_TRUE(EngineFunc<T>(inverse)(dst, x, longer, scratch));
      ASSERT_TRUE(EngineFunc<T>(inverse)(viaTables, x, exact.span(), scratch));
      const auto& want = testutil::NoiseReference(n, inverse, kSeed);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
                testutil::RMSTolerance<T>(n))
          << n;
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(viaTables), want),
                testutil::RMSTolerance<T>(n))
          << n;
    }
  }
}

// A program resolves once what the entry points look up on every call: its
// transforms give their bits exactly, in both directions, out of place and
// in place, with the scratch of ScratchLen() (the leaf codelet's behind the
// work buffer) and with just n elements (then borrowed); a twiddle table of
// another length is passed on to the entry point's own resolution. Lengths
// without a leaf (60, 2310), with leaves (96, 1000, 1920, 12288) and a whole
// transform that is one leaf (384).
TYPED_TEST(MixedRadixTest, ProgramsGiveTheEntryPointsBits) {
  using T = TypeParam;
  // Compares bytes, so zeros of different sign count as a difference. The sizes are compared
  // first, because memcmp would otherwise read past the shorter span.
  const auto same = [](std::span<const T> a, std::span<const T> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
  };
  for (const std::int64_t n : {60, 96, 384, 1000, 1920, 2310, 12288}) {
    const auto program = newMixedRadixProgram<T>(n);
    ASSERT_NE(program, nullptr) << n;
    ASSERT_EQ(program->Len(), n);
    ASSERT_GE(program->ScratchLen(), n);
    const std::size_t un = static_cast<std::size_t>(n);
    const std::vector<T> x = testutil::Noise<T>(un, 2);
    const auto tw = math::ComputeTwiddleFactors<T>(n);
    std::vector<T> longer(tw.begin(), tw.end());
    longer.resize(un + 3, Marker<T>());
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " inverse=" << inverse);
      std::vector<T> want(un), scratch(un);
      ASSERT_TRUE(EngineFunc<T>(inverse)(want, x, tw.span(), scratch));
      // ScratchLen() may be larger than n, so this buffer can hold the leaf's scratch as well. The
      // later call with only n elements must give the same bits.
      std::vector<T> got(un), wide(static_cast<std::size_t>(program->ScratchLen()));
      ASSERT_TRUE(program->Run(got, x, inverse, tw.span(), wide));
      EXPECT_TRUE(same(got, want));
      std::vector<T> inPlace = x;
      ASSERT_TRUE(program->Run(inPlace, inPlace, inverse, tw.span(), wide));
      EXPECT_TRUE(same(inPlace, want));
      ASSERT_TRUE(program->Run(got, x, inverse, tw.span(), scratch));
      EXPECT_TRUE(same(got, want));

      // The reference is computed anew with the longer table. Without the cached tables the result
      // may differ in its last bits, so it is not compared with want.
      std::vector<T> wantLonger(un);
      ASSERT_TRUE(EngineFunc<T>(inverse)(wantLonger, x, longer, scratch));
      ASSERT_TRUE(program->Run(got, x, inverse, longer, wide));
      EXPECT_TRUE(same(got, wantLonger));
    }
  }
  // One point is a valid call for the entry points but has no program. 13 has no schedule, so
  // there is no program for it either.
  EXPECT_EQ(newMixedRadixProgram<T>(1), nullptr);
  EXPECT_EQ(newMixedRadixProgram<T>(13), nullptr);
}

TEST(MixedRadixPoolTest, ScratchBuffersKeepTheirStorage) {
  // Kept only to compare addresses after the buffer has gone back; it is not read through.
  const Complex64* first = nullptr;
  {
    mrScratch<Complex64> a = getMRScratch64(100);
    ASSERT_EQ(a.span().size(), 100u);
    std::fill(a.span().begin(), a.span().end(), Complex64(3, 4));
    first = a.span().data();
  }
  {
    // The buffer came back grown; a smaller request reuses it as it is.
    mrScratch<Complex64> b = getMRScratch64(40);
    ASSERT_EQ(b.span().size(), 40u);
    EXPECT_EQ(b.span().data(), first);
    // The old contents are still there, so a pooled buffer is not cleared. Whoever takes one must
    // write an element before reading it.
    EXPECT_EQ(b.span()[39], Complex64(3, 4));
    // A second buffer while the first is out is another one.
    mrScratch<Complex64> c = getMRScratch64(10);
    EXPECT_NE(c.span().data(), b.span().data());
  }
  // Zero and negative requests give an empty span, not a fault.
  EXPECT_EQ(getMRScratch128(0).span().size(), 0u);
  EXPECT_EQ(getMRScratch128(-5).span().size(), 0u);
  EXPECT_EQ(getMRScratch128(7).span().size(), 7u);
}

// CheckAllModes<T>(n): CheckTransform in both directions, in place and out of
// place.
template <Complex T>
void CheckAllModes(std::size_t n) {
  for (bool inverse : {false, true}) {
    for (bool inPlace : {false, true}) {
      EXPECT_TRUE(testutil::CheckTransform<T>(EngineFunc<T>(inverse), n, inverse, inPlace))
          << fftypes::TypeName<T>() << " n=" << n << " inverse=" << inverse
          << " in place=" << inPlace;
    }
  }
}

// ---------------------------------------------------------------------------
// Leaf codelets
//
// Stand-in rows, registered once per process. Their level is NEON, which no
// processor this library runs on reports: only a feature override with
// HasNEON makes the registry hand them out, so no other test sees them. They
// compute the DFT directly in long double from the table they are given
// (conjugated for the inverse unless the row prepares its own table), keep the
// codelet contract (inverse scaled by 1/n, dst may be src) and record their
// calls. A length's bit in declineMask makes its rows decline.

struct LeafCall {
  std::size_t n;
  bool inverse;
  // Untyped, so that both precisions share one log. The tests only compare these addresses and
  // never read through them, because the buffers may be gone by then.
  const void* src;
  const void* dst;
  const void* table;
  std::size_t tableSize;
};

struct LeafState {
  // Guards calls, since leaves may run on several threads at once. The mask is atomic instead and
  // is read without the lock.
  std::mutex mu;
  std::vector<LeafCall> calls;
  // The bit for a length is its number of trailing zero bits: bit 3 for 8, bit 5 for 32. Lengths
  // with equally many trailing zeros share a bit, so 72 goes with 8.
  std::atomic<std::uint64_t> declineMask{0};
};

LeafState& Leaves() {
  static LeafState state;
  return state;
}

std::vector<LeafCall> LeafCalls() {
  // Returns a copy made under the lock, so a test can walk through it while later transforms add
  // to the log.
  std::lock_guard lock(Leaves().mu);
  return Leaves().calls;
}

void ClearLeafCalls() {
  std::lock_guard lock(Leaves().mu);
  Leaves().calls.clear();
}

template <Complex T, bool kInverse, bool kPrepared>
bool fakeLeaf(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
              std::span<T> scratch) {
  const std::size_t n = src.size();
  {
    std::lock_guard lock(Leaves().mu);
    // Logged before any refusal, so a call that declines is recorded too. The fallback test relies
    // on this to show that the codelet was asked.
    Leaves().calls.push_back({n, kInverse, src.data(), dst.data(), twiddle.data(), twiddle.size()});
  }
  // Zero must leave before the shift below, because countr_zero(0) is 64 and a shift by 64 bits is
  // undefined. With the upper limit the shift is at most 15.
  if (n == 0 || n > 63 * 1024) return false;
  if ((Leaves().declineMask.load() >> std::countr_zero(n)) & 1) return false;
  if (dst.size() < n || scratch.size() < n || twiddle.size() < (kPrepared ? n + 4 : n)) {
    return false;
  }
  const long double scale = kInverse ? 1.0L / static_cast<long double>(n) : 1.0L;
  for (std::size_t k = 0; k < n; ++k) {
    LongComplex acc = 0;
    for (std::size_t j = 0; j < n; ++j) {
      // Reduces the exponent to the table: for n = 64, j = k = 63 gives 3969 % 64 = 1. In a
      // prepared table the four markers after the first n entries are thus never read.
      const T w = twiddle[(j * k) % n];
      // A plain table holds forward twiddles, so the inverse flips the imaginary part here. A
      // prepared table was already built for its direction, and a second flip would undo that.
      const LongComplex wl(w.real(), (kInverse && !kPrepared) ? -w.imag() : w.imag());
      acc += MulL(LongComplex(src[j].real(), src[j].imag()), wl);
    }
    // Results collect in scratch because dst may be src, and each bin still needs the full input.
    // For the same reason scratch must not overlap src.
    scratch[k] = T(static_cast<fftypes::Real<T>>(acc.real() * scale),
                   static_cast<fftypes::Real<T>>(acc.imag() * scale));
  }
  std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n), dst.begin());
  return true;
}

// Four entries more than a plain table, so a test can tell the two apart by size: 68 against 64.
std::int64_t fakeTwiddleSize(std::int64_t n) { return n + 4; }

// The prepared layout of the stand-in: n entries exp(-+2 pi i k/n) of the
// direction, then four markers.
template <Complex T>
void fakePrepare(std::int64_t n, bool inverse, std::span<T> dst) {
  for (std::int64_t k = 0; k < n; ++k) {
    const double angle = (inverse ? 6.283185307179586 : -6.283185307179586) *
                         static_cast<double>(k) / static_cast<double>(n);
    dst[static_cast<std::size_t>(k)] = T(static_cast<fftypes::Real<T>>(std::cos(angle)),
                                         static_cast<fftypes::Real<T>>(std::sin(angle)));
  }
  // The markers lie off the unit circle. A leaf that used one as a twiddle would give a clearly
  // wrong result.
  for (std::size_t i = static_cast<std::size_t>(n); i < dst.size(); ++i) dst[i] = T(9, 9);
}

// Sizes of the stand-in rows.
constexpr std::int64_t kNeonLeaves[] = {8, 16, 32};
constexpr std::int64_t kNeonPrepared = 64;
// Gets a forward codelet but no inverse, to show that the engine does not take a row serving one
// direction only.
constexpr std::int64_t kNeonForwardOnly = 72;
// Lengths the engine never asks for (not 11-smooth): for the level gate.
constexpr std::int64_t kAVX2Row = 1009;
constexpr std::int64_t kGenericRow = 1013;

template <Complex T>
registry::CodeletEntry<T> FakeRow(std::int64_t size, registry::SIMDLevel level, bool prepared) {
  registry::CodeletEntry<T> row;
  row.Size = size;
  row.Algorithm = fftypes::KernelStrategy::kDIT;
  row.SIMDLevel = level;
  // The size is part of the signature, so the rows registered for one precision have different
  // names.
  row.Signature = "mixed_radix_test_leaf" + std::to_string(size);
  row.KernelType = registry::KernelType::kDIT;
  // Only prepared rows get TwiddleSize and PrepareTwiddle. The template flag of the codelet must
  // match this choice, since it decides the required table length and whether the inverse
  // conjugates.
  if (prepared) {
    row.Forward = fakeLeaf<T, false, true>;
    row.Inverse = fakeLeaf<T, true, true>;
    row.TwiddleSize = fakeTwiddleSize;
    row.PrepareTwiddle = fakePrepare<T>;
  } else {
    row.Forward = fakeLeaf<T, false, false>;
    row.Inverse = fakeLeaf<T, true, false>;
  }
  return row;
}

template <Complex T>
void RegisterFakeRows() {
  auto& reg = registry::RegistryOf<T>();
  for (std::int64_t n : kNeonLeaves) reg.Register(FakeRow<T>(n, registry::SIMDLevel::kNEON, false));
  reg.Register(FakeRow<T>(kNeonPrepared, registry::SIMDLevel::kNEON, true));
  registry::CodeletEntry<T> forwardOnly =
      FakeRow<T>(kNeonForwardOnly, registry::SIMDLevel::kNEON, false);
  forwardOnly.Inverse = nullptr;
  reg.Register(forwardOnly);
  reg.Register(FakeRow<T>(kAVX2Row, registry::SIMDLevel::kAVX2, false));
  reg.Register(FakeRow<T>(kGenericRow, registry::SIMDLevel::kGeneric, false));
}

void EnsureFakeRows() {
  static std::once_flag once;
  // The registry is shared by the whole process, while this runs before each leaf test. call_once
  // registers the rows a single time and lets other callers go on only when both precisions are
  // complete.
  std::call_once(once, [] {
    RegisterFakeRows<Complex64>();
    RegisterFakeRows<Complex128>();
  });
}

cpu::Features NeonFeatures() {
  cpu::Features f = cpu::testutil::SSE2Features();
  f.HasNEON = true;
  return f;
}

template <Complex T>
const registry::CodeletEntry<T>* Codelet(std::int64_t n) {
  if constexpr (std::same_as<T, Complex64>) {
    return mixedRadixCodelet64(n);
  } else {
    return mixedRadixCodelet128(n);
  }
}

template <Complex T>
codeletPredicate Schedulable() {
  if constexpr (std::same_as<T, Complex64>) {
    return codeletSchedulable64;
  } else {
    return codeletSchedulable128;
  }
}

template <class T>
class MixedRadixLeafTest : public ::testing::Test {
 protected:
  // The log and the mask are process-wide and outlive the fixture object, so each test starts by
  // clearing them.
  void SetUp() override {
    EnsureFakeRows();
    ClearLeafCalls();
    Leaves().declineMask = 0;
  }
  // The mask is cleared again because the concurrency test uses the same rows without this fixture
  // and would otherwise inherit declining leaves.
  void TearDown() override { Leaves().declineMask = 0; }
};
TYPED_TEST_SUITE(MixedRadixLeafTest, Precisions);

TYPED_TEST(MixedRadixLeafTest, OnlyRowsOfTheAVX2LevelOrAboveServeAsLeaves) {
  using T = TypeParam;
  using cpu::testutil::AllFeatureSets;
  for (const auto& named : AllFeatureSets()) {
    const cpu::ScopedFeaturesForTesting scoped(named.features);
    // AVX2 by itself is not enough: FMA must be there and ForceGeneric must be off. The expected
    // value is worked out from the flags, so a feature set added later is covered as well.
    const bool avx2 = !named.features.ForceGeneric && named.features.HasAVX2 &&
                      named.features.HasFMA;
    EXPECT_EQ(Codelet<T>(kAVX2Row) != nullptr, avx2) << named.name;
    // The generic row is registered and visible to the registry under these sets, yet the engine
    // must not take it as a leaf.
    EXPECT_EQ(Codelet<T>(kGenericRow), nullptr) << named.name;
    const auto* sixteen = Codelet<T>(16);  // the NEON stand-in stays hidden
    EXPECT_TRUE(sixteen == nullptr || sixteen->SIMDLevel != registry::SIMDLevel::kNEON)
        << named.name;
  }
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const auto* row = Codelet<T>(16);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Size, 16);
  EXPECT_NE(Codelet<T>(kNeonPrepared), nullptr);
  // One schedule serves both directions, so a row without an inverse cannot be a leaf at all.
  EXPECT_EQ(Codelet<T>(kNeonForwardOnly), nullptr);  // no inverse
  EXPECT_EQ(Codelet<T>(kGenericRow), nullptr);
  EXPECT_EQ(Codelet<T>(24), nullptr);
  cpu::Features forced = NeonFeatures();
  // ForceGeneric wins over HasNEON: the row of length 16 found above is no longer offered.
  forced.ForceGeneric = true;
  const cpu::ScopedFeaturesForTesting generic(forced);
  EXPECT_EQ(Codelet<T>(16), nullptr);
}

TYPED_TEST(MixedRadixLeafTest, SchedulesEndInRegisteredLeaves) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const codeletPredicate has = Schedulable<T>();
  EXPECT_EQ(Schedule(48, has), (std::vector<std::int64_t>{3, 16}));
  EXPECT_EQ(Schedule(24, has), (std::vector<std::int64_t>{3, 8}));
  EXPECT_EQ(Schedule(16, has), (std::vector<std::int64_t>{16}));
  // The largest leaf is not always taken: 64 would leave a radix 2, while 32 leaves a radix 4.
  EXPECT_EQ(Schedule(128, has), (std::vector<std::int64_t>{4, 32}));
  EXPECT_EQ(Schedule(40, has), (std::vector<std::int64_t>{5, 8}));
  EXPECT_EQ(Schedule(192, has), (std::vector<std::int64_t>{3, 64}));
  EXPECT_EQ(Schedule(12, has), (std::vector<std::int64_t>{4, 3}));
  // Without the override the stand-ins are invisible.
  const cpu::ScopedFeaturesForTesting plain(cpu::testutil::SSE3Features());
  EXPECT_EQ(Schedule(48, Schedulable<T>()), (std::vector<std::int64_t>{4, 4, 3}));
}

TYPED_TEST(MixedRadixLeafTest, TransformsThroughLeaves) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  for (std::size_t n : {8, 16, 24, 40, 48, 64, 96, 128, 192, 320, 768, 1000, 2560}) {
    ClearLeafCalls();
    CheckAllModes<T>(n);
    // Correct results alone could also come from the radix stages. The log shows that a leaf was
    // called.
    EXPECT_FALSE(LeafCalls().empty()) << n;
  }
}

// Runs the engine on Noise(n) with the given table and checks the result.
template <Complex T>
void RunAndCheck(std::size_t n, bool inverse, bool inPlace, std::span<const T> twiddle,
                 std::vector<T>& io, std::vector<T>& out, std::vector<T>& scratch) {
  // io, out and scratch belong to the caller, so their addresses can be compared with the logged
  // ones afterwards. The assignments may move the storage, so callers must read data() after this
  // call, not before.
  io = testutil::Noise<T>(n, 1);
  out.assign(n, T());
  scratch.assign(n, T());
  std::span<T> dst = inPlace ? std::span<T>(io) : std::span<T>(out);
  ASSERT_TRUE(EngineFunc<T>(inverse)(dst, io, twiddle, scratch));
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), testutil::NoiseReference(n, inverse, 1)),
            testutil::RMSTolerance<T>(n));
}

TYPED_TEST(MixedRadixLeafTest, WholeTransformLeafReadsTheSourceDirectly) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const auto tw = math::ComputeTwiddleFactors<T>(16);
  std::vector<T> io, out, scratch;
  for (bool inPlace : {false, true}) {
    ClearLeafCalls();
    RunAndCheck<T>(16, true, inPlace, tw.span(), io, out, scratch);
    const auto calls = LeafCalls();
    // The schedule of 16 is one leaf, so there is a single call and no gathering: the source goes
    // straight to the codelet. In place the leaf writes to scratch, and the result must still end
    // up in io, which the check inside RunAndCheck confirms.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].n, 16u);
    EXPECT_TRUE(calls[0].inverse);
    EXPECT_EQ(calls[0].src, io.data());
    EXPECT_EQ(calls[0].dst, inPlace ? scratch.data() : out.data());
    // The forward table is handed over even for the inverse; a row without a prepared table
    // conjugates it by itself.
    EXPECT_EQ(calls[0].table, leafTwiddle<T>(16).data());
  }
}

TYPED_TEST(MixedRadixLeafTest, StridedLeavesGatherIntoTheWorkBuffer) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const auto tw = math::ComputeTwiddleFactors<T>(48);
  std::vector<T> io, out, scratch;
  for (bool inPlace : {false, true}) {
    for (bool inverse : {false, true}) {
      ClearLeafCalls();
      RunAndCheck<T>(48, inverse, inPlace, tw.span(), io, out, scratch);
      const auto calls = LeafCalls();
      // 48 splits into 3 * 16, so three leaves run, one for each residue of the input index modulo
      // 3. The loop expects them in the order 0, 1, 2, each 16 elements further into the buffers.
      ASSERT_EQ(calls.size(), 3u);
      for (std::size_t j = 0; j < 3; ++j) {
        // Child j writes the top level's work buffer (scratch) and gathers into
        // its own work buffer, the matching part of the top level's dst (in
        // place: scratch too, so the codelet's dst is its src).
        const T* childDst = scratch.data() + 16 * j;
        const T* childWork = (inPlace ? scratch.data() : out.data()) + 16 * j;
        EXPECT_EQ(calls[j].dst, childDst) << j;
        EXPECT_EQ(calls[j].src, childWork) << j;
        EXPECT_EQ(calls[j].table, leafTwiddle<T>(16).data()) << j;
        EXPECT_EQ(calls[j].inverse, inverse);
      }
    }
  }
}

TYPED_TEST(MixedRadixLeafTest, LongerTableGivesLeavesAGatheredCopy) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const auto exact = math::ComputeTwiddleFactors<T>(48);
  std::vector<T> longer(exact.begin(), exact.end());
  // 49 entries are not 16 * 3, so the cached leaf table may not be used. The leaf gets 16 entries
  // picked from the long table with step 3, since W_48^(3t) = W_16^t, and the marker at the end is
  // not among them.
  longer.push_back(Marker<T>());
  std::vector<T> io, out, scratch;
  ClearLeafCalls();
  RunAndCheck<T>(48, false, false, longer, io, out, scratch);
  const auto calls = LeafCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const LeafCall& c : calls) {
    EXPECT_NE(c.table, leafTwiddle<T>(16).data());
    EXPECT_EQ(c.tableSize, 16u);
  }
}

TYPED_TEST(MixedRadixLeafTest, PreparedTablesComeFromTheCache) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  const auto* row = Codelet<T>(kNeonPrepared);
  ASSERT_NE(row, nullptr);
  const auto tw = math::ComputeTwiddleFactors<T>(192);
  std::vector<T> io, out, scratch;
  for (bool inverse : {false, true}) {
    for (bool inPlace : {false, true}) {
      ClearLeafCalls();
      RunAndCheck<T>(192, inverse, inPlace, tw.span(), io, out, scratch);
      // Asks the cache with the same row, length and direction as the engine. Equal addresses show
      // that the leaves got the stored table and that the engine made no copy of its own.
      const auto prepared = kernels::GetPreparedTwiddle<T>(*row, kNeonPrepared, inverse);
      ASSERT_EQ(prepared.size(), static_cast<std::size_t>(kNeonPrepared + 4));
      const auto calls = LeafCalls();
      ASSERT_EQ(calls.size(), 3u);
      for (const LeafCall& c : calls) {
        EXPECT_EQ(c.table, prepared.data());
        EXPECT_EQ(c.tableSize, prepared.size());
      }
    }
  }
}

// A leaf codelet may decline; the leaf length is then done by radices alone
// (8 by the radix-8 stage, 32 by 8 and 4).
TYPED_TEST(MixedRadixLeafTest, DecliningLeavesFallBackToRadices) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting neon(NeonFeatures());
  // Bits 3 and 5 are the trailing zero counts of 8 and 32. The leaves for 16 and 64 keep working.
  Leaves().declineMask = (std::uint64_t{1} << 3) | (std::uint64_t{1} << 5);  // 8 and 32
  for (std::size_t n : {8, 24, 32, 96, 1000}) {
    ClearLeafCalls();
    CheckAllModes<T>(n);
    EXPECT_FALSE(LeafCalls().empty()) << n;  // the codelet was asked
  }
}

// ---------------------------------------------------------------------------
// Concurrency: transforms on many threads at once, with and without leaf
// codelets; every result is checked against the reference.

TEST(MixedRadixConcurrentTest, TransformsOnManyThreads) {
  EnsureFakeRows();
  constexpr int kThreads = 8;
  const std::size_t lengths[] = {48, 77, 192, 360, 1000, 1536, 2310};
  // Asks for each reference once before a thread starts, so that no thread is the first to need
  // one.
  for (std::size_t n : lengths) {
    testutil::NoiseReference(n, false, 1);
    testutil::NoiseReference(n, true, 1);
  }
  for (bool leaves : {false, true}) {
    // Holds the override only in the round with leaves. It is declared before the threads and
    // lives to the end of the round, so the features change back only after the joins.
    std::optional<cpu::ScopedFeaturesForTesting> scoped;
    if (leaves) scoped.emplace(NeonFeatures());
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value, because the loop changes it while threads run. The rest may be
      // captured by reference, since the threads are joined before those objects go away.
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round) {
          for (std::size_t i = 0; i < std::size(lengths); ++i) {
            // Each thread starts at a different place in the list, so different lengths run side
            // by side. With 7 lengths and 8 threads, threads 0 and 7 start at the same one and
            // also share a length.
            const std::size_t n = lengths[(i + static_cast<std::size_t>(t)) % std::size(lengths)];
            // Neighbouring threads run opposite directions, and each thread switches between
            // rounds: thread 0 does forward, inverse, forward.
            const bool inverse = (t + round) % 2 == 1;
            const auto x = testutil::Noise<Complex64>(n, 1);
            const auto tw = math::ComputeTwiddleFactors<Complex64>(static_cast<std::int64_t>(n));
            std::vector<Complex64> dst(n), scratch(n);
            const bool ok = EngineFunc<Complex64>(inverse)(dst, x, tw.span(), scratch);
            const auto err = testutil::RelativeRMSError(std::span<const Complex64>(dst),
                                                        testutil::NoiseReference(n, inverse, 1));
            // Each thread counts in its own element, so no lock is needed. The elements must be
            // separate objects such as int; a vector<bool> packs its values into shared words, and
            // concurrent writes would conflict.
            if (!ok || err > testutil::RMSTolerance<Complex64>(n)) ++failures[t];
            const auto x2 = testutil::Noise<Complex128>(n, 1);
            const auto tw2 = math::ComputeTwiddleFactors<Complex128>(static_cast<std::int64_t>(n));
            std::vector<Complex128> io(x2), scratch2(n);
            // Double precision runs in place and single precision out of place, so both ways of
            // using the buffers are active at the same time.
            const bool ok2 = EngineFunc<Complex128>(inverse)(io, io, tw2.span(), scratch2);
            const auto err2 = testutil::RelativeRMSError(std::span<const Complex128>(io),
                                                         testutil::NoiseReference(n, inverse, 1));
            if (!ok2 || err2 > testutil::RMSTolerance<Complex128>(n)) ++failures[t];
          }
        }
      });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(failures[t], 0) << "thread " << t << " leaves " << leaves;
    }
  }
}

}  // namespace
}  // namespace ravel::fft::fft
