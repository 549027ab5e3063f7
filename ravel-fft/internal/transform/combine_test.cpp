/*
 * Checks the twiddle table of a decomposition tree and the combine steps that read it. The table
 * tests compare TwiddleFactorsRecursive and fillTwiddles with plain tables and long-double angles,
 * on trees from PlanDecomposition. The combine tests build a node with splitNode, take the first
 * r*s entries of its table as the block, and hand it with r slots to runCombine, which picks the
 * step for the radix and direction.
 */
#include "ravel-fft/internal/transform/combine.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/transform/decompose.h"
#include "ravel-fft/internal/transform/transform_testing.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::transform {
namespace {

using testutil::LongComplex;

// Must stay ascending, because the planner searches this list by bisection and reads its first
// entry as the smallest leaf.
const std::vector<std::int64_t> kLeaves = {4, 8, 16, 32, 64, 128, 256, 512};

// Compares parts with ==, so 0.0 and -0.0 count as equal and a NaN on either side fails. A failed
// ASSERT leaves only this helper, and the calling test goes on.
template <Complex T>
void expectSameBits(std::span<const T> got, std::span<const T> want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].real(), want[i].real()) << i;
    ASSERT_EQ(got[i].imag(), want[i].imag()) << i;
  }
}

// splitNode(r, s): a split node of radix r over a leaf of s.
std::unique_ptr<DecomposeStrategy> splitNode(std::int64_t r, std::int64_t s) {
  // UseCodelet keeps its default of false, which is what marks this node as a split. The leaf
  // below it may have a length outside kLeaves, such as 1.
  auto node = std::make_unique<DecomposeStrategy>();
  node->Size = r * s;
  node->SplitFactor = r;
  node->SubSize = s;
  node->NumSubs = r;
  node->Recursive = newLeafStrategy(s);
  return node;
}

template <class T>
class TwiddleTableTest : public ::testing::Test {};
TYPED_TEST_SUITE(TwiddleTableTest, testing::Precisions);

TYPED_TEST(TwiddleTableTest, SingleLeafIsThePlainTable) {
  using T = TypeParam;
  // 1 and 2 lie below the smallest leaf and still plan as single leaves; 64 and 512 are listed
  // leaves.
  for (std::int64_t n : {1, 2, 64, 512}) {
    const auto tree = PlanDecomposition(n, kLeaves, 32768);
    const auto table = TwiddleFactorsRecursive<T>(tree.get());
    const auto plain = math::ComputeTwiddleFactors<T>(n);
    expectSameBits<T>(table.span(), plain.span());
  }
  EXPECT_TRUE(TwiddleFactorsRecursive<T>(nullptr).empty());
}

TYPED_TEST(TwiddleTableTest, LayoutOf1024Points) {
  using T = TypeParam;
  const auto tree = PlanDecomposition(1024, kLeaves, 32768);
  const auto table = TwiddleFactorsRecursive<T>(tree.get());
  // The planner splits 1024 by 4 into leaves of 256, so the table is a block of 1024 entries plus
  // four leaf tables of 256.
  ASSERT_EQ(table.size(), 2048u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % 64, 0u);
  // The block: entry rho*256 + k is exp(-2 pi i rho k / 1024); row 0 is ones.
  // (The angle is formed in double precision, so a few double ulps of it
  // remain.)
  const long double eps = 8 * std::numeric_limits<fftypes::Real<T>>::epsilon();
  for (std::size_t rho = 0; rho < 4; ++rho) {
    for (std::size_t k = 0; k < 256; ++k) {
      const T got = table[rho * 256 + k];
      if (rho == 0) {
        ASSERT_EQ(got, T(1, 0)) << k;
        continue;
      }
      const long double angle =
          -2 * std::numbers::pi_v<long double> * static_cast<long double>(rho * k) / 1024;
      ASSERT_NEAR(got.real(), std::cos(angle), eps) << rho << " " << k;
      ASSERT_NEAR(got.imag(), std::sin(angle), eps) << rho << " " << k;
    }
  }
  // Then four identical copies of the 256-point leaf table.
  const auto leaf = math::ComputeTwiddleFactors<T>(256);
  for (std::size_t copy = 0; copy < 4; ++copy) {
    expectSameBits<T>(table.span().subspan(1024 + 256 * copy, 256), leaf.span());
  }
}

TYPED_TEST(TwiddleTableTest, LengthIsSizeTimesLevelsPlusOne) {
  using T = TypeParam;
  struct Case {
    std::int64_t n;
    std::int64_t length;
  };
  // Each level of the tree adds n entries in total, since r children of length n/r together store
  // n. 4096 splits into 1024 and then 256, three levels, giving 3 * 4096 = 12288; 512 is itself a
  // leaf and gives 512.
  for (const Case c : {Case{512, 512}, Case{1024, 2048}, Case{4096, 12288},
                       Case{16384, 65536}, Case{65536, 327680}}) {
    const auto tree = PlanDecomposition(c.n, kLeaves, 32768);
    EXPECT_EQ(estimateTwiddleSize(tree.get()), c.length) << c.n;
    std::vector<T> buffer(static_cast<std::size_t>(c.length) + 7);
    EXPECT_EQ(fillTwiddles<T>(buffer, *tree, 0), c.length);
    // The return value is an absolute offset, not a count. The seven extra elements of the buffer
    // leave room for the end of the shifted table.
    EXPECT_EQ(fillTwiddles<T>(buffer, *tree, 7), 7 + c.length);
    // The table written from offset 7 is the same table.
    const auto whole = TwiddleFactorsRecursive<T>(tree.get());
    expectSameBits<T>(std::span<const T>(buffer).subspan(7), whole.span());
  }
  EXPECT_EQ(estimateTwiddleSize(nullptr), 0);
  // A split node without a child counts its own length.
  EXPECT_EQ(estimateTwiddleSize(PlanDecomposition(10, kLeaves, 32768).get()), 10);
}

TYPED_TEST(TwiddleTableTest, ShortBufferReceivesOnlyWhatFits) {
  using T = TypeParam;
  const auto tree = PlanDecomposition(4096, kLeaves, 32768);
  const auto whole = TwiddleFactorsRecursive<T>(tree.get());
  // 100 cuts inside row 0 of the root block; 5000 cuts 904 entries into the first child's table,
  // which begins at 4096. The returned offset stays 12288, so it does not tell a caller that
  // entries were dropped.
  for (std::size_t length : {std::size_t{0}, std::size_t{100}, std::size_t{5000}}) {
    std::vector<T> buffer(length, T(7, 7));
    EXPECT_EQ(fillTwiddles<T>(buffer, *tree, 0), 12288);
    expectSameBits<T>(buffer, whole.span().first(length));
  }
}

template <class T>
class CombineTest : public ::testing::Test {};
TYPED_TEST_SUITE(CombineTest, testing::Precisions);

// runCombine(inverse, r, dst, subs, block): the combine step of radix r, the
// way the recursive transform calls it.
template <Complex T>
void runCombine(bool inverse, std::size_t r, std::span<T> dst, std::span<const T> subs,
                std::span<const T> block) {
  const std::size_t s = subs.size() / r;
  const auto slot = [&](std::size_t i) { return subs.subspan(i * s, s); };
  const auto row = [&](std::size_t i) { return block.subspan(i * s, s); };
  const auto ss = static_cast<std::int64_t>(s);
  const auto rr = static_cast<std::int64_t>(r);
  // Radices 2 and 4 take separate slots and the rows from 1 on, while 8 and the general step take
  // the whole slot array and the whole block, row 0 included.
  if (r == 2) {
    inverse ? combineRadix2Conj<T>(dst, slot(0), slot(1), row(1))
            : combineRadix2<T>(dst, slot(0), slot(1), row(1));
  } else if (r == 4) {
    inverse ? combineRadix4Conj<T>(dst, slot(0), slot(1), slot(2), slot(3), row(1), row(2), row(3))
            : combineRadix4<T>(dst, slot(0), slot(1), slot(2), slot(3), row(1), row(2), row(3));
  } else if (r == 8) {
    inverse ? combineRadix8Conj<T>(dst, subs, block, ss) : combineRadix8<T>(dst, subs, block, ss);
  } else {
    inverse ? combineGeneralConj<T>(dst, subs, block, ss, rr)
            : combineGeneral<T>(dst, subs, block, ss, rr);
  }
}

TYPED_TEST(CombineTest, MergesSubTransformsIntoTheWholeTransform) {
  using T = TypeParam;
  // For x of length n = r*s, slot rho holds the s-point transform of x[rho],
  // x[rho + r], ... (from the long-double oracle); the combine (and 1/r for
  // the inverse) must give the n-point transform.
  struct Case {
    std::size_t r, s;
  };
  // Radices 3, 5 and 6 go through the general step. With s = 1 the only column is k = 0, whose
  // twiddles are all 1, so those cases test the bare r-point butterfly.
  for (const Case c : {Case{2, 64}, Case{4, 64}, Case{8, 16}, Case{3, 8}, Case{5, 4},
                       Case{6, 16}, Case{2, 1}, Case{4, 1}, Case{8, 1}}) {
    const std::size_t n = c.r * c.s;
    // splitNode is used because PlanDecomposition tries only radices 4 and 2.
    const auto node = splitNode(static_cast<std::int64_t>(c.r), static_cast<std::int64_t>(c.s));
    const auto table = TwiddleFactorsRecursive<T>(node.get());
    const auto block = table.span().first(n);
    const auto x = testutil::Noise<T>(n, 40 + n);
    const auto wide = testutil::Widen(std::span<const T>(x));
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "r=" << c.r << " s=" << c.s << " inverse=" << inverse);
      std::vector<T> subs(n);
      for (std::size_t rho = 0; rho < c.r; ++rho) {
        std::vector<LongComplex> part(c.s);
        for (std::size_t j = 0; j < c.s; ++j) part[j] = wide[rho + c.r * j];
        const auto sub = testutil::NaiveDFT(std::span<const LongComplex>(part), inverse);
        for (std::size_t k = 0; k < c.s; ++k) {
          // The oracle's long-double result is rounded once to T, so the error measured below
          // comes from that rounding, the table and the combine step.
          subs[rho * c.s + k] = T(static_cast<fftypes::Real<T>>(sub[k].real()),
                                  static_cast<fftypes::Real<T>>(sub[k].imag()));
        }
      }
      std::vector<T> dst(n);
      runCombine<T>(inverse, c.r, dst, subs, block);
      // Combine steps do not scale. The slots must already carry 1/s from the inverse oracle, so
      // that this 1/r makes the total 1/(r*s) = 1/n.
      if (inverse) {
        const auto f = static_cast<fftypes::Real<T>>(1.0 / static_cast<double>(c.r));
        for (T& v : dst) v = T(v.real() * f, v.imag() * f);
      }
      const auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
                testutil::RMSTolerance<T>(n, 4.0));
    }
  }
}

TYPED_TEST(CombineTest, SlotZeroAloneIsCopiedIntoEveryBlock) {
  using T = TypeParam;
  for (const std::size_t r : {2u, 3u, 4u, 5u, 8u}) {
    const std::size_t s = 16;
    const auto node = splitNode(static_cast<std::int64_t>(r), static_cast<std::int64_t>(s));
    const auto table = TwiddleFactorsRecursive<T>(node.get());
    // Slots 1 to r-1 stay zero, so each of their products with a finite twiddle is a zero and
    // adding it leaves slot 0 unchanged. That is why equality can be exact here, with no
    // tolerance.
    std::vector<T> subs(r * s);
    const auto slot0 = testutil::Noise<T>(s, 9);
    std::copy(slot0.begin(), slot0.end(), subs.begin());
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "r=" << r << " inverse=" << inverse);
      std::vector<T> dst(r * s, T(99, 99));
      runCombine<T>(inverse, r, dst, subs, table.span().first(r * s));
      for (std::size_t b = 0; b < r; ++b) {
        expectSameBits<T>(std::span<const T>(dst).subspan(b * s, s), slot0);
      }
    }
  }
}

TYPED_TEST(CombineTest, RowZeroIsNeverRead) {
  using T = TypeParam;
  // Row 0 of a block is stored but unused: spoiling it changes nothing.
  for (const std::size_t r : {2u, 4u, 8u, 3u}) {
    const std::size_t s = 8;
    const auto node = splitNode(static_cast<std::int64_t>(r), static_cast<std::int64_t>(s));
    const auto table = TwiddleFactorsRecursive<T>(node.get());
    std::vector<T> block(table.begin(), table.begin() + r * s);
    const auto subs = testutil::Noise<T>(r * s, 3);
    std::vector<T> want(r * s), got(r * s);
    runCombine<T>(false, r, want, subs, block);
    // A NaN spreads through the sums and products it enters, and expectSameBits rejects it, so a
    // read of row 0 that reaches dst fails the test.
    for (std::size_t k = 0; k < s; ++k) block[k] = T(NAN, NAN);
    runCombine<T>(false, r, got, subs, block);
    expectSameBits<T>(got, want);
  }
}

TEST(ComplexHelpersTest, SwapAndNegateExactly) {
  EXPECT_EQ(multiplyByI(Complex64(1, 2)), Complex64(-2, 1));
  EXPECT_EQ(multiplyByNegI(Complex64(1, 2)), Complex64(2, -1));
  EXPECT_EQ(conj(Complex64(1, 2)), Complex64(1, -2));
  EXPECT_EQ(multiplyByI(Complex128(3, -5)), Complex128(5, 3));
  EXPECT_EQ(multiplyByNegI(Complex128(3, -5)), Complex128(-5, -3));
  EXPECT_EQ(conj(Complex128(3, -5)), Complex128(3, 5));
  // Infinities are moved, not multiplied (no NaN appears).
  const Complex128 inf = multiplyByI(Complex128(INFINITY, 0));
  // A full product (0 + 1i)(inf + 0i) would form 0 * inf, which is NaN.
  EXPECT_EQ(inf.real(), -0.0);
  EXPECT_EQ(inf.imag(), INFINITY);
  EXPECT_EQ(makeComplexFromAngle<Complex128>(0.0), Complex128(1, 0));
  const Complex64 quarter = makeComplexFromAngle<Complex64>(-std::numbers::pi / 2);
  // The double pi / 2 is not exactly a quarter turn, so the cosine comes out near 6e-17 instead of
  // 0 and needs a tolerance, while the sine rounds to exactly -1.
  EXPECT_NEAR(quarter.real(), 0.0f, 1e-7f);
  EXPECT_EQ(quarter.imag(), -1.0f);
}

}  // namespace
}  // namespace ravel::fft::transform
