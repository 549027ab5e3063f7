/*
 * Tests that AlignedBuffer delivers aligned, zeroed storage, hands it over on a move and refuses
 * impossible lengths. The typed tests repeat this for complex, double and integer elements,
 * through AllocAligned or the constructor. The last test covers the two named allocators and the
 * conversions to spans.
 */
#include "ravel-fft/internal/memory/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>

namespace ravel::fft::memory {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

bool Aligned(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
}

template <class T>
class AlignedBufferTest : public ::testing::Test {};
using Elements = ::testing::Types<Complex64, Complex128, double, std::int64_t>;
TYPED_TEST_SUITE(AlignedBufferTest, Elements);

TYPED_TEST(AlignedBufferTest, AlignedAndZeroFilled) {
  // Counts such as 7 and 4097 give byte sizes that are not multiples of 64, so alignment cannot be
  // a side effect of the size.
  for (std::int64_t n : {1, 2, 3, 7, 64, 1000, 4097}) {
    AlignedBuffer<TypeParam> b = AllocAligned<TypeParam>(n);
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n));
    EXPECT_FALSE(b.empty());
    EXPECT_TRUE(Aligned(b.data())) << n;
    for (const TypeParam& v : b) EXPECT_EQ(v, TypeParam{});
  }
}

TYPED_TEST(AlignedBufferTest, NonPositiveLengthsAreEmpty) {
  for (std::int64_t n : {0, -1, -1000}) {
    AlignedBuffer<TypeParam> b = AllocAligned<TypeParam>(n);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size(), 0u);
    // A null pointer shows that no storage was allocated.
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_TRUE(b.span().empty());
  }
}

TYPED_TEST(AlignedBufferTest, MovesOwnership) {
  AlignedBuffer<TypeParam> a(16);
  a[3] = TypeParam(1);
  // Taken before the moves, so that equal addresses later prove the storage was handed over and
  // not copied.
  const TypeParam* p = a.data();
  AlignedBuffer<TypeParam> b(std::move(a));
  EXPECT_EQ(b.data(), p);
  EXPECT_EQ(b.size(), 16u);
  EXPECT_EQ(b[3], TypeParam(1));
  EXPECT_TRUE(a.empty());  // NOLINT: moved-from state is specified
  // c already owns four elements, which the move assignment has to release before it takes over
  // b's storage.
  AlignedBuffer<TypeParam> c(4);
  c = std::move(b);
  EXPECT_EQ(c.data(), p);
  EXPECT_TRUE(b.empty());  // NOLINT
  c = AlignedBuffer<TypeParam>();
  EXPECT_TRUE(c.empty());
}

TYPED_TEST(AlignedBufferTest, HugeLengthThrowsBadAlloc) {
  // 2^63 - 1 elements of 8 or more bytes exceed a 64-bit size_t, so the constructor throws before
  // multiplying; a wrapped product could request too little memory.
  EXPECT_THROW(
      AllocAligned<TypeParam>(std::numeric_limits<std::int64_t>::max()),
      std::bad_alloc);
}

TEST(AlignedBufferTest, SpansAndNamedAllocators) {
  AlignedBuffer<Complex64> (*alloc64)(std::int64_t) = AllocAlignedComplex64;
  AlignedBuffer<Complex128> (*alloc128)(std::int64_t) = AllocAlignedComplex128;
  AlignedBuffer<Complex64> a = alloc64(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(Aligned(a.data()));
  EXPECT_EQ(a[0], Complex64(0, 0));
  EXPECT_TRUE(alloc64(0).empty());
  AlignedBuffer<Complex128> b = alloc128(10);
  std::span<Complex128> writable = b;
  writable[9] = Complex128(2, 3);
  const AlignedBuffer<Complex128>& cb = b;
  std::span<const Complex128> view = cb;
  EXPECT_EQ(view.size(), 10u);
  EXPECT_EQ(view[9], Complex128(2, 3));
  EXPECT_EQ(cb.span().data(), b.data());
}

}  // namespace
}  // namespace ravel::fft::memory
