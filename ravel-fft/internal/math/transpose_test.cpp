/*
 * Checks the in-place square transpose and the out-of-place rectangular one, for both complex
 * element types, against a plain double loop that applies the definition. Matrix builds an input
 * whose entries name their own position, the routine under test runs on it, and Transposed
 * supplies the expected result. A transpose moves values without computing, so results are
 * compared exactly. The cases run from ordinary shapes through block sizes and degenerate shapes
 * to calls that must throw base::Fault.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/fault.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::math {
namespace {

template <class T>
class TransposeTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(TransposeTest, ElementTypes);

// Matrix(rows, cols): element (r, c) = r + i c, so every position is distinct.
template <class T>
std::vector<T> Matrix(std::int64_t rows, std::int64_t cols) {
  std::vector<T> m;
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < cols; ++c) {
      // The column index runs fastest, so element (r, c) is stored at r * cols + c.
      m.emplace_back(static_cast<double>(r), static_cast<double>(c));
    }
  }
  return m;
}

// Definition: out(c, r) = in(r, c), out has `rows` columns.
template <class T>
std::vector<T> Transposed(const std::vector<T>& in, std::int64_t rows,
                          std::int64_t cols) {
  std::vector<T> out(in.size());
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < cols; ++c) {
      // With rows = 3 and cols = 2, element (1, 0) moves from index 2 to index 0 * 3 + 1 = 1.
      out[static_cast<std::size_t>(c * rows + r)] =
          in[static_cast<std::size_t>(r * cols + c)];
    }
  }
  return out;
}

TYPED_TEST(TransposeTest, SquareMatchesDefinition) {
  // Sizes 0 and 1 have nothing to swap; groups such as 7, 8, 9 and 31, 32, 33 straddle powers of
  // two, where mistakes at block edges tend to show.
  for (std::int64_t n : {0, 1, 2, 3, 7, 8, 9, 16, 31, 32, 33, 40, 64, 65}) {
    SCOPED_TRACE(n);
    const std::vector<TypeParam> in = Matrix<TypeParam>(n, n);
    std::vector<TypeParam> m = in;
    TransposeSquare<TypeParam>(m, n);
    EXPECT_EQ(m, Transposed(in, n, n));
    TransposeSquare<TypeParam>(m, n);
    EXPECT_EQ(m, in);  // twice restores
  }
}

TYPED_TEST(TransposeTest, SquareOnlyTouchesTheMatrix) {
  // Data longer than n*n: the tail is left alone.
  std::vector<TypeParam> m = Matrix<TypeParam>(5, 5);
  // Index 25, just past the 5 by 5 matrix, gets a value that no matrix entry has.
  m.emplace_back(99, 99);
  TransposeSquare<TypeParam>(m, 5);
  EXPECT_EQ(m.back(), TypeParam(99, 99));
  // Index 1 held (0, 1) before the call, so this shows that the transpose ran and the tail check
  // did not pass on a no-op.
  EXPECT_EQ(m[1], TypeParam(1, 0));
}

TYPED_TEST(TransposeTest, SquareBlockedAnyBlockSize) {
  const std::int64_t n = 37;
  const std::vector<TypeParam> in = Matrix<TypeParam>(n, n);
  // 37 is prime, so blocks of 3, 5, 8 and 36 leave a partial block at the edge, while 100 exceeds
  // the whole matrix. Blocks of 0 and -1 must still give the full result.
  for (std::int64_t block : {-1, 0, 1, 3, 5, 8, 36, 37, 100}) {
    std::vector<TypeParam> m = in;
    transposeSquareBlocked<TypeParam>(m, n, block);
    EXPECT_EQ(m, Transposed(in, n, n)) << block;
  }
}

TYPED_TEST(TransposeTest, RectMatchesDefinition) {
  for (auto [rows, cols] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5},
                                                          {5, 1},
                                                          {1, 1},
                                                          {3, 2},
                                                          {2, 3},
                                                          {40, 30},
                                                          {30, 40},
                                                          {33, 32},
                                                          {8, 129},
                                                          {64, 64}}) {
    SCOPED_TRACE(testing::Message() << rows << "x" << cols);
    const std::vector<TypeParam> src = Matrix<TypeParam>(rows, cols);
    // The fill value cannot occur in the source, so an element left unwritten shows up as a
    // mismatch.
    std::vector<TypeParam> dst(src.size(), TypeParam(-1, -1));
    TransposeRect<TypeParam>(dst, src, rows, cols);
    EXPECT_EQ(dst, Transposed(src, rows, cols));
  }
  // 3 by 2: row 0, column 1 (src[1]) lands at dst[3].
  const std::vector<TypeParam> src = Matrix<TypeParam>(3, 2);
  std::vector<TypeParam> dst(6);
  TransposeRect<TypeParam>(dst, src, 3, 2);
  EXPECT_EQ(dst[3], src[1]);
}

TYPED_TEST(TransposeTest, RectBlockedAnyBlockSize) {
  const std::vector<TypeParam> src = Matrix<TypeParam>(13, 7);
  // A block of 6 leaves one row and one column over (13 = 2 * 6 + 1, 7 = 6 + 1); 91 is the full
  // element count.
  for (std::int64_t block : {0, 1, 2, 6, 8, 91}) {
    std::vector<TypeParam> dst(src.size());
    transposeRectBlocked<TypeParam>(dst, src, 13, 7, block);
    EXPECT_EQ(dst, Transposed(src, 13, 7)) << block;
  }
}

TYPED_TEST(TransposeTest, RectDegenerateShapes) {
  std::vector<TypeParam> src = Matrix<TypeParam>(1, 5);
  std::vector<TypeParam> dst(5, TypeParam(-1, -1));
  // A zero or negative dimension is a no-op rather than a fault, even with non-empty spans.
  TransposeRect<TypeParam>(dst, src, 0, 5);
  TransposeRect<TypeParam>(dst, src, 5, -1);
  EXPECT_EQ(dst, std::vector<TypeParam>(5, TypeParam(-1, -1)));
  // A vector transposed onto itself stays as it is.
  TransposeRect<TypeParam>(src, src, 1, 5);
  EXPECT_EQ(src, (Matrix<TypeParam>(1, 5)));
  // Overlapping vector copy (shift by one) behaves like a move.
  std::vector<TypeParam> v = Matrix<TypeParam>(1, 6);
  TransposeRect<TypeParam>(std::span<TypeParam>(v).subspan(1),
                           std::span<const TypeParam>(v).first(5), 5, 1);
  // A plain forward copy would spread (0, 0) over the whole range; (0, 4) at the end shows each
  // source value was read before being overwritten.
  EXPECT_EQ(v[1], TypeParam(0, 0));
  EXPECT_EQ(v[5], TypeParam(0, 4));
}

TYPED_TEST(TransposeTest, ContractViolationsAreFaults) {
  std::vector<TypeParam> small(8);
  // Eight elements are one short of 3 * 3.
  EXPECT_THROW(TransposeSquare<TypeParam>(small, 3), base::Fault);
  std::vector<TypeParam> dst(6);
  EXPECT_THROW(TransposeRect<TypeParam>(dst, small, 3, 3), base::Fault);
  // The destination holds exactly 2 * 4 elements here, so the fault must come from the six-element
  // source.
  EXPECT_THROW(TransposeRect<TypeParam>(small, dst, 2, 4), base::Fault);
  EXPECT_THROW(TransposeRect<TypeParam>(dst, small, 1, 7), base::Fault);
  // Overflowing element counts.
  EXPECT_THROW(TransposeSquare<TypeParam>(small, std::int64_t{1} << 40),
               base::Fault);
  // The product 2^80 wraps to 0 in 64 bits, which a plain size comparison would accept.
  EXPECT_THROW(TransposeRect<TypeParam>(dst, small, std::int64_t{1} << 40,
                                        std::int64_t{1} << 40),
               base::Fault);
  // Overlapping matrices.
  std::vector<TypeParam> m(20);
  // The destination starts at element 4 and the source ends at 11, so they share elements 4 to 11.
  EXPECT_THROW(
      TransposeRect<TypeParam>(std::span<TypeParam>(m).subspan(4),
                               std::span<const TypeParam>(m).first(12), 3, 4),
      base::Fault);
  // Complete overlap is a fault for a real matrix, unlike the 1 by 5 vector above.
  EXPECT_THROW(
      TransposeRect<TypeParam>(std::span<TypeParam>(m).first(12),
                               std::span<const TypeParam>(m).first(12), 3, 4),
      base::Fault);
}

}  // namespace
}  // namespace ravel::fft::math
