/*
 * Checks the r-point butterflies for six radices, in both directions and both precisions. Run
 * hides the different calling forms behind one vector-in, vector-out call, so the typed tests can
 * loop over radix and direction without knowing which kernel they reach. The checks go from loose
 * to strict: error against a long-double DFT, then algebraic identities with exact answers, then
 * byte comparison with sums rebuilt from the coefficient tables. Two separate tests pin those
 * tables and the radix-3 and radix-8 constants. Inputs come from fixed seeds or literals, and no
 * test changes state that another one reads.
 */
#include "ravel-fft/internal/kernels/butterflies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::kernels {
namespace {

// Each entry needs a case in both Run specializations: a radix without one gets an empty vector
// back, and several tests index the result without checking its size.
constexpr int kRadices[] = {3, 4, 5, 7, 8, 11};

// Run<T>(r, inverse, x): the r-point butterfly of the package interface on
// x (r elements), through its calling form.
template <Complex T>
std::vector<T> Run(int r, bool inverse, const std::vector<T>& x);

// Radices 3, 4, 5 and 8 take their inputs by value and return an array; 7 and 11 work in place on
// an array. x must hold exactly r elements, because the by-value cases index it unchecked and the
// in-place cases copy all of x into a fixed array of r.
template <>
std::vector<Complex64> Run<Complex64>(int r, bool inverse, const std::vector<Complex64>& x) {
  const auto& a = x;
  // The kernels return arrays whose length is part of the type, so copying into a vector gives all
  // the cases one return type.
  auto out = [](const auto& arr) { return std::vector<Complex64>(arr.begin(), arr.end()); };
  switch (r) {
    case 3:
      return out(inverse ? Butterfly3InverseComplex64(a[0], a[1], a[2])
                         : Butterfly3ForwardComplex64(a[0], a[1], a[2]));
    case 4:
      return out(inverse ? Butterfly4InverseComplex64(a[0], a[1], a[2], a[3])
                         : Butterfly4ForwardComplex64(a[0], a[1], a[2], a[3]));
    case 5:
      return out(inverse ? Butterfly5InverseComplex64(a[0], a[1], a[2], a[3], a[4])
                         : Butterfly5ForwardComplex64(a[0], a[1], a[2], a[3], a[4]));
    case 7: {
      // The in-place kernel overwrites its argument, so it works on a local copy; x is const and
      // callers compare against it afterwards.
      std::array<Complex64, 7> v;
      std::copy(a.begin(), a.end(), v.begin());
      inverse ? Butterfly7InverseComplex64(v) : Butterfly7ForwardComplex64(v);
      return out(v);
    }
    case 8:
      return out(inverse
                     ? Butterfly8InverseComplex64(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])
                     : Butterfly8ForwardComplex64(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
    case 11: {
      std::array<Complex64, 11> v;
      std::copy(a.begin(), a.end(), v.begin());
      inverse ? Butterfly11InverseComplex64(v) : Butterfly11ForwardComplex64(v);
      return out(v);
    }
  }
  // Reached only for a radix with no case above; the empty result is then the caller's to notice.
  return {};
}

// Must keep the same cases as the Complex64 version, since the typed tests run the same radices in
// both precisions.
template <>
std::vector<Complex128> Run<Complex128>(int r, bool inverse, const std::vector<Complex128>& x) {
  const auto& a = x;
  auto out = [](const auto& arr) { return std::vector<Complex128>(arr.begin(), arr.end()); };
  switch (r) {
    case 3:
      return out(inverse ? Butterfly3InverseComplex128(a[0], a[1], a[2])
                         : Butterfly3ForwardComplex128(a[0], a[1], a[2]));
    case 4:
      return out(inverse ? Butterfly4InverseComplex128(a[0], a[1], a[2], a[3])
                         : Butterfly4ForwardComplex128(a[0], a[1], a[2], a[3]));
    case 5:
      return out(inverse ? Butterfly5InverseComplex128(a[0], a[1], a[2], a[3], a[4])
                         : Butterfly5ForwardComplex128(a[0], a[1], a[2], a[3], a[4]));
    case 7: {
      std::array<Complex128, 7> v;
      std::copy(a.begin(), a.end(), v.begin());
      inverse ? Butterfly7InverseComplex128(v) : Butterfly7ForwardComplex128(v);
      return out(v);
    }
    case 8:
      return out(inverse
                     ? Butterfly8InverseComplex128(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])
                     : Butterfly8ForwardComplex128(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
    case 11: {
      std::array<Complex128, 11> v;
      std::copy(a.begin(), a.end(), v.begin());
      inverse ? Butterfly11InverseComplex128(v) : Butterfly11ForwardComplex128(v);
      return out(v);
    }
  }
  return {};
}

// Takes x by value, so the caller's vector is untouched. A zero imaginary part changes sign here,
// which is why results built on this are compared with == and not by bytes.
template <Complex T>
std::vector<T> Conj(std::vector<T> x) {
  for (T& v : x) v = T(v.real(), -v.imag());
  return x;
}

template <class T>
class ButterflyTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(ButterflyTest, Precisions);

// Every radix and direction equals the r-point DFT of the long-double
// oracle (the inverse unscaled, so the oracle's 1/r is undone).
TYPED_TEST(ButterflyTest, MatchesTheDFT) {
  using T = TypeParam;
  for (int r : kRadices) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const auto x = testutil::Noise<T>(static_cast<std::size_t>(r), seed);
      for (bool inverse : {false, true}) {
        const auto got = Run<T>(r, inverse, x);
        auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
        if (inverse) {
          for (auto& w : want) w *= static_cast<long double>(r);
        }
        // Both error and limit are relative to the whole output vector, not to single elements.
        // The factor passed is 2.0 for one transform; the round-trip test passes 4.0 because it
        // runs two.
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(got), want),
                  testutil::RMSTolerance<T>(static_cast<std::size_t>(r), 2.0))
            << "radix " << r << (inverse ? " inverse" : " forward") << " seed " << seed;
      }
    }
  }
}

// Zero in, zero out; an impulse z gives r copies of z exactly.
TYPED_TEST(ButterflyTest, ZeroAndImpulseAreExact) {
  using T = TypeParam;
  // Both parts are short binary fractions, exact in float and double, so the literal itself brings
  // in no rounding. With the other inputs zero, each weighted sum is zero and adding z leaves z
  // unchanged, so equality can be demanded.
  const T z(0.375, -1.25);
  for (int r : kRadices) {
    for (bool inverse : {false, true}) {
      std::vector<T> x(static_cast<std::size_t>(r));
      // Equality treats -0 and +0 as the same, so a kernel may return either zero here.
      for (const T& y : Run<T>(r, inverse, x)) EXPECT_EQ(y, T(0, 0)) << r;
      x[0] = z;
      const auto got = Run<T>(r, inverse, x);
      // An empty result would skip the loop below and pass unnoticed, so the size is asserted
      // first.
      ASSERT_EQ(got.size(), x.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k], z) << "radix " << r << " inverse " << inverse << " k " << k;
      }
    }
  }
}

// A constant x gives y0 = r*x; the other outputs are exactly zero for radix
// 3, 4 and 8 and within rounding of zero for 5, 7 and 11.
TYPED_TEST(ButterflyTest, ConstantInput) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  // Chosen so that r*c is exact in float too: for r = 11 it is (16.5, -2.75), and the partial sums
  // on the way are exact as well.
  const T c(1.5, -0.25);
  for (int r : kRadices) {
    for (bool inverse : {false, true}) {
      const std::vector<T> x(static_cast<std::size_t>(r), c);
      const auto got = Run<T>(r, inverse, x);
      EXPECT_EQ(got[0], T(c.real() * static_cast<R>(r), c.imag() * static_cast<R>(r))) << r;
      // Radix 3 weights the sum 2c by -0.5, giving -c, which cancels c exactly; radix 4 and 8
      // subtract equal values. The cosines of 5, 7 and 11 are rounded, so their weighted sum only
      // nearly cancels.
      const bool exact = r == 3 || r == 4 || r == 8;
      // For r = 11 the limit is 44 epsilon, for r = 5 it is 20 epsilon. A bound of zero turns the
      // comparisons below into a test for exact zero.
      const R bound = exact ? R(0) : static_cast<R>(4 * r) * std::numeric_limits<R>::epsilon();
      for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_LE(std::abs(got[k].real()), bound) << "radix " << r << " k " << k;
        EXPECT_LE(std::abs(got[k].imag()), bound) << "radix " << r << " k " << k;
      }
    }
  }
}

// Inverse after forward returns r times the input; for radix 4 on small
// integers every step is exact.
TYPED_TEST(ButterflyTest, InverseAfterForwardScalesByR) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  for (int r : kRadices) {
    const auto x = testutil::Noise<T>(static_cast<std::size_t>(r), 99);
    const auto back = Run<T>(r, true, Run<T>(r, false, x));
    std::vector<testutil::LongComplex> want;
    for (const T& v : x) want.emplace_back(v.real() * r, v.imag() * r);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), want),
              testutil::RMSTolerance<T>(static_cast<std::size_t>(r), 4.0))
        << r;
  }
  // Traced: the forward transform gives (-1, 9), (11, -7), (-11, -5), (5, -5). Their sum, the
  // inverse's element 0, is (4, -8), which is 4 times (1, -2).
  const std::vector<T> ints = {T(1, -2), T(3, 5), T(-7, 4), T(2, 2)};
  const auto back = Run<T>(4, true, Run<T>(4, false, ints));
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(back[k], T(ints[k].real() * R(4), ints[k].imag() * R(4)));
  }
}

// The inverse of x is the conjugate of the forward transform of conj(x):
// the two directions differ only in the sign of i (== ignores zero signs).
TYPED_TEST(ButterflyTest, InverseIsConjugatedForward) {
  using T = TypeParam;
  for (int r : kRadices) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      const auto x = testutil::Noise<T>(static_cast<std::size_t>(r), seed);
      const auto inv = Run<T>(r, true, x);
      // Exact equality is possible because rounding to nearest is symmetric in sign: flipping the
      // signs of the operands flips the result and changes no other bit.
      const auto fwd = Conj(Run<T>(r, false, Conj(x)));
      for (std::size_t k = 0; k < inv.size(); ++k) {
        EXPECT_EQ(inv[k], fwd[k]) << "radix " << r << " seed " << seed << " k " << k;
      }
    }
  }
}

// The 4-point template gives bit for bit what the named operations give.
TYPED_TEST(ButterflyTest, Butterfly4TemplateIsBitIdentical) {
  using T = TypeParam;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const auto x = testutil::Noise<T>(4, seed);
    for (bool inverse : {false, true}) {
      const auto want = Run<T>(4, inverse, x);
      const std::array<T, 4> got = inverse ? butterfly4Inverse<T>(x[0], x[1], x[2], x[3])
                                           : butterfly4Forward<T>(x[0], x[1], x[2], x[3]);
      // Comparing bytes is stricter than ==: it also tells -0 from +0, so the template must
      // perform equivalent operations down to the signs of zeros.
      EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(got)), 0) << seed;
    }
  }
}

// The in-place forms overwrite every element, element 0 included: with
// x0 = 0 and the rest equal to 1, y0 = r - 1 and y_k = -1.
TYPED_TEST(ButterflyTest, InPlaceFormsOverwriteEveryElement) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  // These are the two radices that Run serves through an in-place kernel.
  for (int r : {7, 11}) {
    for (bool inverse : {false, true}) {
      std::vector<T> x(static_cast<std::size_t>(r), T(1, 0));
      // Element 0 differs from the rest so that a skipped write shows: a stale element 0 would
      // read 0 instead of r - 1, and any other stale element 1 instead of -1.
      x[0] = T(0, 0);
      const auto got = Run<T>(r, inverse, x);
      EXPECT_EQ(got[0], T(static_cast<R>(r - 1), 0));
      // With all inputs 1 these outputs would be 0; taking away x0 = 1, which has weight 1 in each
      // output, leaves -1. The tolerance is wide enough for single precision.
      for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].real(), -1.0, 1e-5) << k;
        EXPECT_NEAR(got[k].imag(), 0.0, 1e-5) << k;
      }
    }
  }
}

// The odd-radix cores give y0 and the pairs that the directions combine.
TEST(ButterflyCoreTest, CoresCombineIntoBothDirections) {
  const auto x = testutil::Noise<Complex128>(11, 5);
  std::array<Complex128, 11> a;
  std::copy(x.begin(), x.end(), a.begin());
  const auto core = butterfly11CoreComplex128(a);
  // Each direction gets its own copy of a, because the kernels overwrite their argument.
  auto fwd = a;
  Butterfly11ForwardComplex128(fwd);
  auto inv = a;
  Butterfly11InverseComplex128(inv);
  EXPECT_EQ(core.y0, fwd[0]);
  // k = 1 to 5 together with 11 - k = 10 to 6 covers the outputs other than y0. The two directions
  // share m and q and differ only in which of k and 11 - k receives the sum and which the
  // difference.
  for (std::size_t k = 1; k <= 5; ++k) {
    EXPECT_EQ(core.m[k - 1] + core.q[k - 1], fwd[k]);
    EXPECT_EQ(core.m[k - 1] - core.q[k - 1], fwd[11 - k]);
    EXPECT_EQ(core.m[k - 1] - core.q[k - 1], inv[k]);
    EXPECT_EQ(core.m[k - 1] + core.q[k - 1], inv[11 - k]);
  }
  const auto x5 = testutil::Noise<Complex64>(5, 6);
  const auto c5 = butterfly5CoreComplex64(x5[0], x5[1], x5[2], x5[3], x5[4]);
  const auto f5 = Butterfly5ForwardComplex64(x5[0], x5[1], x5[2], x5[3], x5[4]);
  EXPECT_EQ(c5.y0, f5[0]);
  // Entry 1 of m and q belongs to k = 2, so it feeds outputs 2 and 5 - 2 = 3.
  EXPECT_EQ(c5.m[1] + c5.q[1], f5[2]);
  EXPECT_EQ(c5.m[1] - c5.q[1], f5[3]);
}

// The coefficient patterns of the odd radices, written out per (radix, k):
// the cosine index weighting t_j and the signed sine index weighting u_j,
// for j = 1, 2, ... (index p names entry p - 1; a negative sine index is
// the negated entry).
struct Pattern {
  int r;
  int k;
  // The indices follow from j*k mod r, folded into 1..(r-1)/2: a remainder p above that range
  // becomes r - p, which keeps the cosine and negates the sine. For r = 7, k = 2, j = 2 the
  // remainder is 4, so the cosine index is 3 and the sine index -3.
  std::vector<int> cos_index;
  std::vector<int> sin_index;
};

const std::vector<Pattern>& Patterns() {
  // Rows stop at k = (r-1)/2, since output r - k uses the same weights with the sine part
  // subtracted.
  static const std::vector<Pattern> patterns = {
      {5, 1, {1, 2}, {1, 2}},
      {5, 2, {2, 1}, {2, -1}},
      {7, 1, {1, 2, 3}, {1, 2, 3}},
      {7, 2, {2, 3, 1}, {2, -3, -1}},
      {7, 3, {3, 1, 2}, {3, -1, 2}},
      {11, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {11, 2, {2, 4, 5, 3, 1}, {2, 4, -5, -3, -1}},
      {11, 3, {3, 5, 2, 1, 4}, {3, -5, -2, 1, 4}},
      {11, 4, {4, 3, 1, 5, 2}, {4, -3, 1, 5, -2}},
      {11, 5, {5, 1, 4, 2, 3}, {5, -1, 4, -2, 3}},
  };
  return patterns;
}

// Each output of the odd radices is, bit for bit, the sum of its pattern's
// weighted terms in the order j = 1, 2, ..., with a0 added last for m_k.
TYPED_TEST(ButterflyTest, OddRadicesFollowTheCoefficientPatterns) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  // Copies the tables of radix r into vectors of R. The constexpr branch keeps the other
  // precision's tables out of each instantiation; a radix other than 5 or 7 is taken as 11.
  auto tables = [](int r) -> std::pair<std::vector<R>, std::vector<R>> {
    if constexpr (std::same_as<T, Complex64>) {
      if (r == 5)
        return {{radix5Cos64.begin(), radix5Cos64.end()}, {radix5Sin64.begin(), radix5Sin64.end()}};
      if (r == 7)
        return {{radix7Cos64.begin(), radix7Cos64.end()}, {radix7Sin64.begin(), radix7Sin64.end()}};
      return {{radix11Cos64.begin(), radix11Cos64.end()},
              {radix11Sin64.begin(), radix11Sin64.end()}};
    } else {
      if (r == 5)
        return {{radix5Cos128.begin(), radix5Cos128.end()},
                {radix5Sin128.begin(), radix5Sin128.end()}};
      if (r == 7)
        return {{radix7Cos128.begin(), radix7Cos128.end()},
                {radix7Sin128.begin(), radix7Sin128.end()}};
      return {{radix11Cos128.begin(), radix11Cos128.end()},
              {radix11Sin128.begin(), radix11Sin128.end()}};
    }
  };
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    for (const Pattern& p : Patterns()) {
      const auto [c, s] = tables(p.r);
      const auto a = testutil::Noise<T>(static_cast<std::size_t>(p.r), seed);
      R mre = 0, mim = 0, qre = 0, qim = 0;
      for (std::size_t j = 1; j <= p.cos_index.size(); ++j) {
        const T t = a[j] + a[p.r - j];
        const T u = a[j] - a[p.r - j];
        const R cw = c[p.cos_index[j - 1] - 1];
        const int si = p.sin_index[j - 1];
        // For si = -3 this reads s[2] and negates it.
        const R sw = si > 0 ? s[si - 1] : -s[-si - 1];
        // The first term is assigned, not added to the initial zero: 0 + (-0) gives +0, which
        // would lose a sign that the byte comparison sees.
        if (j == 1) {
          mre = cw * t.real(), mim = cw * t.imag(), qre = sw * u.real(), qim = sw * u.imag();
        } else {
          // Floating-point addition is not associative, so adding the terms in another order could
          // change the last bits and fail the comparisons below.
          mre = mre + cw * t.real(), mim = mim + cw * t.imag();
          qre = qre + sw * u.real(), qim = qim + sw * u.imag();
        }
      }
      const T m(mre + a[0].real(), mim + a[0].imag());
      // For a sine sum of 2 + 3i this gives 3 - 2i: the parts swap and the new imaginary part is
      // negated.
      const T q(qim, -qre);  // -i times the sine sum
      const T want_k = m + q;
      const T want_rk = m - q;
      const auto fwd = Run<T>(p.r, false, a);
      const auto inv = Run<T>(p.r, true, a);
      const auto k = static_cast<std::size_t>(p.k);
      const auto rk = static_cast<std::size_t>(p.r - p.k);
      EXPECT_EQ(std::memcmp(&fwd[k], &want_k, sizeof(T)), 0) << p.r << " k=" << p.k;
      EXPECT_EQ(std::memcmp(&fwd[rk], &want_rk, sizeof(T)), 0) << p.r << " k=" << p.k;
      // The inverse has the sign of i reversed, so the expected values for k and r - k trade
      // places.
      EXPECT_EQ(std::memcmp(&inv[k], &want_rk, sizeof(T)), 0) << p.r << " k=" << p.k;
      EXPECT_EQ(std::memcmp(&inv[rk], &want_k, sizeof(T)), 0) << p.r << " k=" << p.k;
      // y0 = a0 + t1 + t2 + ... from left to right.
      T y0 = a[0];
      for (std::size_t j = 1; j <= p.cos_index.size(); ++j) y0 = y0 + (a[j] + a[p.r - j]);
      EXPECT_EQ(std::memcmp(&fwd[0], &y0, sizeof(T)), 0) << p.r;
      EXPECT_EQ(std::memcmp(&inv[0], &y0, sizeof(T)), 0) << p.r;
    }
  }
}

// The tables hold cos and sin of (k*2pi)/r evaluated in double precision
// (within rounding of the long-double value), and the single-precision
// tables those doubles rounded to float, not float evaluations.
TEST(ButterflyCoefficientTest, TablesAreRoundedDoubleEvaluations) {
  struct Case {
    int r;
    std::span<const double> cos128, sin128;
    std::span<const float> cos64, sin64;
  };
  const Case cases[] = {
      {5, radix5Cos128, radix5Sin128, radix5Cos64, radix5Sin64},
      {7, radix7Cos128, radix7Sin128, radix7Cos64, radix7Sin64},
      {11, radix11Cos128, radix11Sin128, radix11Cos64, radix11Sin64},
  };
  const double two_pi = 6.283185307179586;
  for (const Case& c : cases) {
    // For r = 11 this asks for 5 entries, where entry i holds the angle multiple i + 1. The loop
    // below uses this size for the four tables alike.
    ASSERT_EQ(c.cos128.size(), static_cast<std::size_t>((c.r - 1) / 2));
    for (std::size_t i = 0; i < c.cos128.size(); ++i) {
      // The multiplication comes before the division; the other order may round differently and
      // move the last bit of the angle.
      const double angle = (static_cast<double>(i + 1) * two_pi) / c.r;
      const long double exact_angle =
          2.0L * 3.141592653589793238462643383279L * static_cast<long double>(i + 1) / c.r;
      EXPECT_NEAR(c.cos128[i], static_cast<double>(std::cos(exact_angle)), 1e-15);
      EXPECT_NEAR(c.sin128[i], static_cast<double>(std::sin(exact_angle)), 1e-15);
      EXPECT_EQ(c.cos64[i], static_cast<float>(c.cos128[i])) << c.r << " " << i;
      EXPECT_EQ(c.sin64[i], static_cast<float>(c.sin128[i])) << c.r << " " << i;
      // angle is a double, so the cosine is evaluated in double and rounded to float once.
      // Together with the check of cos64 against cos128, this ties the float table to both the
      // stored double and a fresh evaluation.
      EXPECT_EQ(c.cos64[i], static_cast<float>(std::cos(angle))) << c.r << " " << i;
      EXPECT_EQ(c.sin64[i], static_cast<float>(std::sin(angle))) << c.r << " " << i;
    }
  }
}

TEST(ButterflyCoefficientTest, Radix3AndRadix8ConstantsHaveTheirBits) {
  // The forward and inverse patterns differ only in the top bit, the sign. Comparing bits rejects
  // even a neighbouring float.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(radix3CoefFwd64.imag()), 0xbf5db3d7u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(radix3CoefInv64.imag()), 0x3f5db3d7u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(radix3CoefFwd128.imag()), 0xbfebb67ae8584caaull);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(radix3CoefInv128.imag()), 0x3febb67ae8584caaull);
  EXPECT_EQ(radix3CoefFwd64.real(), 0.0f);
  EXPECT_EQ(radix3CoefFwd128.real(), 0.0);
  EXPECT_EQ(radix3Half64, Complex64(-0.5f, 0.0f));
  EXPECT_EQ(radix3Half128, Complex128(-0.5, 0.0));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(radix8Sqrt1By2_64), 0x3f3504f3u);
  EXPECT_EQ(radix8Sqrt1By2_128, 0.7071067811865476);
}

// Not-a-number inputs propagate by the ordinary rules.
TYPED_TEST(ButterflyTest, NaNPropagates) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (int r : kRadices) {
    std::vector<T> x(static_cast<std::size_t>(r), T(1, 1));
    // Every output of a DFT depends on x[1], so one bad element must reach all r outputs.
    x[1] = T(nan, 0);
    const auto got = Run<T>(r, false, x);
    for (std::size_t k = 0; k < got.size(); ++k) {
      // Either part is enough: the NaN enters through the real part alone, and a multiplication by
      // i can move it into the imaginary part.
      EXPECT_TRUE(std::isnan(got[k].real()) || std::isnan(got[k].imag())) << r << " " << k;
    }
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
