/*
 * Checks the stream helpers at the points where data ends: before the first byte, partway through
 * a request and at a limit.
 */
#include "base/io.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// OneByteReader hands out its data one byte per call, as slow streams do.
class OneByteReader final : public Reader {
 public:
  explicit OneByteReader(std::vector<uint8_t> data) : data_(std::move(data)) {}
  std::expected<size_t, Error> Read(std::span<uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    if (pos_ >= data_.size()) return Unexpected(ErrEOF);
    buffer[0] = data_[pos_++];
    return 1;
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

TEST(IoTest, ReadFullDistinguishesNothingFromPartOfTheData) {
  const uint8_t data[3] = {1, 2, 3};
  uint8_t buf[4];
  // A view of length zero: the end comes before any byte, so ReadFull must answer plain ErrEOF.
  MemoryReader empty(std::span<const uint8_t>(data, 0));
  auto r0 = ReadFull(empty, buf);
  ASSERT_FALSE(r0);
  EXPECT_TRUE(r0.error().Is(ErrEOF));

  MemoryReader three(data);
  auto r1 = ReadFull(three, buf);
  ASSERT_FALSE(r1);
  EXPECT_TRUE(r1.error().Is(ErrUnexpectedEOF));

  OneByteReader slow({9, 8, 7, 6});
  // Four reads of one byte each must add up to a full buffer.
  ASSERT_TRUE(ReadFull(slow, buf));
  EXPECT_EQ(buf[3], 6);
}

TEST(IoTest, LimitedReaderStopsAtItsLimit) {
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  MemoryReader inner(data);
  LimitedReader limited(inner, 4);
  uint8_t buf[6];
  auto n = limited.Read(buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 4u);
  EXPECT_TRUE(limited.Read(buf).error().Is(ErrEOF));
  // The limit of 4 leaves 2 of the 6 bytes unread, so no read-ahead took place.
  EXPECT_EQ(inner.remaining(), 2u);
}

TEST(IoTest, DiscardCountsExactly) {
  const uint8_t data[5] = {};
  MemoryReader r(data);
  ASSERT_TRUE(Discard(r, 3));
  EXPECT_EQ(r.remaining(), 2u);
  // Two bytes are left: they are dropped, then the end arrives with one still wanted, hence
  // ErrUnexpectedEOF.
  auto more = Discard(r, 3);
  ASSERT_FALSE(more);
  EXPECT_TRUE(more.error().Is(ErrUnexpectedEOF));
  MemoryReader r2(data);
  ASSERT_TRUE(DiscardAll(r2));
  EXPECT_EQ(r2.remaining(), 0u);
}

}  // namespace
}  // namespace base
