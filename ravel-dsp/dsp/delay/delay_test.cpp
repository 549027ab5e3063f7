#include "ravel-dsp/dsp/delay/delay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace ravel::dsp::delay {
namespace {

TEST(DelayNewTest, NonPositiveSizesFailWithTheGivenSize) {
  struct Case {
    int size;
    const char* message;
  };
  for (const Case& c : {Case{0, "delay size must be > 0: 0"},
                        Case{-3, "delay size must be > 0: -3"},
                        Case{INT_MIN, "delay size must be > 0: -2147483648"}}) {
    auto line = New(c.size);
    ASSERT_FALSE(line.has_value()) << c.size;
    EXPECT_EQ(line.error().Message(), c.message);
  }
}

TEST(DelayNewTest, OptionsRunInOrderAfterTheDefaultsAndEmptyOnesAreSkipped) {
  std::vector<int> seen;
  auto line = New(4, {[&](Line& l) {
                        seen.push_back(1);
                        EXPECT_EQ(l.Len(), 4);
                        EXPECT_EQ(l.Read(0), 0.0);
                        l.Write(7);
                      },
                      Option{}, [&](Line&) { seen.push_back(2); }});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(line->Read(1), 7.0);  // what the first option wrote
}

// Feeding 1, 2, 3, ... and reading at delay 0 before each write, a line of
// length n answers n zeros and then the stream again, n samples late.
class DelayStreamTest : public ::testing::TestWithParam<int> {};

TEST_P(DelayStreamTest, ReadBeforeWriteDelaysByTheLength) {
  const int n = GetParam();
  auto line = New(n);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->Len(), n);
  const int total = 3 * n + 5;
  for (int i = 1; i <= total; ++i) {
    const double want = i <= n ? 0.0 : static_cast<double>(i - n);
    ASSERT_EQ(line->Read(0), want) << "sample " << i;
    line->Write(i);
  }

  line->Reset();
  EXPECT_EQ(line->Len(), n);
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(line->Read(0), 0.0) << "after reset, sample " << i;
    line->Write(-i);
  }
  EXPECT_EQ(line->Read(0), -1.0);  // the first write after the reset
}

INSTANTIATE_TEST_SUITE_P(Lengths, DelayStreamTest,
                         ::testing::Values(1, 2, 3, 768));

// Read(d) for any d: the sample written k writes ago, k = d mod len taken in
// 1..len (0 when fewer than k samples were written). The oracle keeps the
// whole history and reduces with 64-bit arithmetic.
double ExpectedRead(const std::vector<double>& history, int len, int delay) {
  int64_t k = static_cast<int64_t>(delay) % len;
  if (k < 0) k += len;
  if (k == 0) k = len;
  const int64_t index = static_cast<int64_t>(history.size()) - k;
  return index >= 0 ? history[static_cast<std::size_t>(index)] : 0.0;
}

TEST(DelayReadTest, AnyDelayNamesASlotByEuclideanModulo) {
  for (int len : {1, 5, 768}) {
    auto line = New(len);
    ASSERT_TRUE(line.has_value());
    std::vector<double> history;
    const std::vector<int> delays = {0,       1,        len - 1, len,
                                     len + 1, 2 * len + 3, -1,   -len,
                                     -len - 1, -3 * len + 2, INT_MAX, INT_MIN,
                                     INT_MIN + 1};
    // Check before the line is full, at exactly one turn, and after wrapping.
    for (int writes : {len / 2, len, 2 * len + len / 3 + 1}) {
      while (static_cast<int>(history.size()) < writes) {
        const double v = 0.5 + static_cast<double>(history.size());
        history.push_back(v);
        line->Write(v);
      }
      for (int d : delays) {
        EXPECT_EQ(line->Read(d), ExpectedRead(history, len, d))
            << "len " << len << ", writes " << writes << ", delay " << d;
      }
    }
  }
}

TEST(DelayLineTest, MovedFromLineIsHarmless) {
  auto made = New(3);
  ASSERT_TRUE(made.has_value());
  Line line = std::move(*made);
  line.Write(1);
  line.Write(2);
  EXPECT_EQ(line.Read(2), 1.0);

  // The moved-from line has no ring: it reads 0 and ignores writes.
  Line& empty = *made;
  EXPECT_EQ(empty.Len(), 0);  // NOLINT(bugprone-use-after-move)
  empty.Write(5);
  EXPECT_EQ(empty.Read(0), 0.0);
  EXPECT_EQ(empty.Read(-7), 0.0);
  empty.Reset();
}

static_assert(noexcept(std::declval<Line&>().Write(0.0)));
static_assert(noexcept(std::declval<const Line&>().Read(0)));
static_assert(noexcept(std::declval<Line&>().Reset()));

}  // namespace
}  // namespace ravel::dsp::delay
