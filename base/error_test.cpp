/*
 * Pins down how Is matches errors: by sentinel address or shared detail, through nested wrapping,
 * and never by equal text.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include "base/format.h"

namespace base {
namespace {

inline constexpr Sentinel kErrA{"error a"};
inline constexpr Sentinel kErrB{"error b"};

TEST(ErrorTest, SentinelIdentityIsTheAddressNotTheText) {
  // Same characters as kErrA but another object, so its address differs and Is answers false.
  static constexpr Sentinel kSameText{"error a"};
  Error a = kErrA;
  EXPECT_TRUE(a.Is(kErrA));
  EXPECT_FALSE(a.Is(kSameText));
  EXPECT_EQ(a.Message(), "error a");
}

TEST(ErrorTest, WrappingKeepsTheChain) {
  Error inner = Errorf("step count %d: %w", -1, kErrA);
  Error outer = Errorf("builder errors: %w", inner);
  EXPECT_EQ(outer.Message(), "builder errors: step count -1: error a");
  EXPECT_TRUE(outer.Is(kErrA));
  EXPECT_TRUE(outer.Is(inner));
  EXPECT_FALSE(outer.Is(kErrB));
  // The search runs from a wrapper down to what it wraps, so the inner error does not find the
  // outer.
  EXPECT_FALSE(inner.Is(outer));
}

TEST(ErrorTest, ErrorfWithoutWrapIsANewIdentity) {
  Error e1 = Errorf("plain %d", 1);
  Error e2 = Errorf("plain %d", 1);
  EXPECT_TRUE(e1.Is(e1));
  // Equal text, but the two calls made two separate details.
  EXPECT_FALSE(e1.Is(e2));
  EXPECT_FALSE(e1.Is(kErrA));
}

TEST(ErrorTest, JoinPrintsOneMessagePerLineAndWrapsAll) {
  EXPECT_FALSE(Error::Join({}).has_value());
  auto joined = Error::Join({Error(kErrA), Errorf("%q: %w", "x", kErrB)});
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->Message(), "error a\n\"x\": error b");
  EXPECT_TRUE(joined->Is(kErrA));
  EXPECT_TRUE(joined->Is(kErrB));
}

TEST(ErrorTest, MultipleWrapVerbsWrapEveryArgument) {
  Error e = Errorf("%w and %w", kErrA, kErrB);
  EXPECT_TRUE(e.Is(kErrA));
  EXPECT_TRUE(e.Is(kErrB));
  // Each %w adds one direct entry, hence two.
  EXPECT_EQ(e.Wrapped().size(), 2u);
}

}  // namespace
}  // namespace base
