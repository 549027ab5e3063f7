#include "ravel-fft/internal/kernels/codelets_radix2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Real;

// ---------------------------------------------------------------------------
// The table: every codelet of the family, with the twiddle entries its
// definition reads and whether an infinite real part at X[0] reaches the
// outputs without meeting a product (then every imaginary part stays finite).

bool ReadsNone(std::size_t) { return false; }
bool ReadsAll(std::size_t) { return true; }
bool Reads16Radix2(std::size_t k) { return k >= 1 && k <= 7; }
bool Reads16Radix4(std::size_t k) { return k <= 4 || k == 6 || k == 9; }
bool Reads32Radix2(std::size_t k) { return k >= 1 && k <= 15; }
bool Reads32Radix4Then2(std::size_t k) { return k < 16 || k == 18; }
bool Reads64Radix2(std::size_t k) { return k >= 1 && k <= 31; }
bool ReadsBelow64(std::size_t k) { return k < 64; }
bool ReadsBelow128(std::size_t k) { return k < 128; }
bool ReadsBelow256(std::size_t k) { return k < 256; }
// Product of a factor below `a` and a factor below `b`.
bool IsProduct(std::size_t k, std::size_t a, std::size_t b) {
  if (k == 0) return true;
  for (std::size_t i = 1; i < a; ++i) {
    if (k % i == 0 && k / i < b) return true;
  }
  return false;
}
bool Reads512Radix8(std::size_t k) {
  return k == 64 || k == 128 || k == 192 || IsProduct(k, 8, 64);
}
bool Reads512Mixed16x32(std::size_t k) {
  return (k % 16 == 0 && k / 16 <= 15) || IsProduct(k, 16, 32);
}
bool Reads1024Mixed32x32(std::size_t k) {
  return (k % 32 == 0 && k / 32 <= 15) || IsProduct(k, 32, 32);
}
// The six-step codelet hands entries 64j to its 64-point radix-4 rows, which
// read the j below 16, the even ones to 30 and the multiples of 3 to 45.
bool Reads64Radix4(std::size_t j) {
  return j < 16 || (j % 2 == 0 && j <= 30) || (j % 3 == 0 && j <= 45);
}
bool Reads4096SixStep(std::size_t k) {
  return (k % 64 == 0 && Reads64Radix4(k / 64)) || IsProduct(k, 64, 64);
}

struct Family {
  const char* name;
  std::size_t n;
  CodeletFunc<Complex64> forward64, inverse64;
  CodeletFunc<Complex128> forward128, inverse128;
  bool (*reads)(std::size_t);
  bool inf_passes;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"DIT16Radix16", 16, forwardDIT16Radix16Complex64, inverseDIT16Radix16Complex64,
       forwardDIT16Radix16Complex128, inverseDIT16Radix16Complex128, ReadsNone, true},
      {"DIT16Radix2", 16, forwardDIT16Radix2Complex64, inverseDIT16Radix2Complex64,
       forwardDIT16Radix2Complex128, inverseDIT16Radix2Complex128, Reads16Radix2, true},
      {"DIT16Radix4", 16, forwardDIT16Radix4Complex64, inverseDIT16Radix4Complex64,
       forwardDIT16Radix4Complex128, inverseDIT16Radix4Complex128, Reads16Radix4, true},
      {"DIT32Radix2", 32, forwardDIT32Radix2Complex64, inverseDIT32Radix2Complex64,
       forwardDIT32Radix2Complex128, inverseDIT32Radix2Complex128, Reads32Radix2, true},
      {"DIT32Radix4Then2", 32, forwardDIT32Radix4Then2Complex64, inverseDIT32Radix4Then2Complex64,
       forwardDIT32Radix4Then2Complex128, inverseDIT32Radix4Then2Complex128, Reads32Radix4Then2,
       true},
      {"DIT32Radix32", 32, forwardDIT32Radix32Complex64, inverseDIT32Radix32Complex64,
       forwardDIT32Radix32Complex128, inverseDIT32Radix32Complex128, ReadsAll, false},
      {"DIT64Radix2", 64, forwardDIT64Radix2Complex64, inverseDIT64Radix2Complex64,
       forwardDIT64Radix2Complex128, inverseDIT64Radix2Complex128, Reads64Radix2, true},
      {"DIT128Radix2", 128, forwardDIT128Radix2Complex64, inverseDIT128Radix2Complex64,
       forwardDIT128Radix2Complex128, inverseDIT128Radix2Complex128, ReadsBelow64, true},
      {"DIT256", 256, forwardDIT256Complex64, inverseDIT256Complex64, forwardDIT256Complex128,
       inverseDIT256Complex128, ReadsBelow128, true},
      {"DIT512", 512, forwardDIT512Complex64, inverseDIT512Complex64, forwardDIT512Complex128,
       inverseDIT512Complex128, ReadsBelow256, true},
      {"DIT512Radix8", 512, forwardDIT512Radix8Complex64, inverseDIT512Radix8Complex64,
       forwardDIT512Radix8Complex128, inverseDIT512Radix8Complex128, Reads512Radix8, true},
      {"DIT512Mixed16x32", 512, forwardDIT512Mixed16x32Complex64, inverseDIT512Mixed16x32Complex64,
       forwardDIT512Mixed16x32Complex128, inverseDIT512Mixed16x32Complex128, Reads512Mixed16x32,
       false},
      {"DIT1024Mixed32x32", 1024, forwardDIT1024Mixed32x32Complex64,
       inverseDIT1024Mixed32x32Complex64, forwardDIT1024Mixed32x32Complex128,
       inverseDIT1024Mixed32x32Complex128, Reads1024Mixed32x32, false},
      {"DIT4096SixStep", 4096, forwardDIT4096SixStepComplex64, inverseDIT4096SixStepComplex64,
       forwardDIT4096SixStepComplex128, inverseDIT4096SixStepComplex128, Reads4096SixStep, false},
  };
  return families;
}

// Member<T>: one routine of the table in one precision and direction.
template <Complex T>
struct Member {
  std::string name;
  CodeletFunc<T> fn;
  std::size_t n;
  bool inverse;
  bool (*reads)(std::size_t);
  bool inf_passes;  // inverse members only
};

template <Complex T>
std::vector<Member<T>> Members() {
  std::vector<Member<T>> out;
  for (const Family& f : Families()) {
    const std::string suffix = std::same_as<T, Complex64> ? "Complex64" : "Complex128";
    CodeletFunc<T> fwd, inv;
    if constexpr (std::same_as<T, Complex64>) {
      fwd = f.forward64;
      inv = f.inverse64;
    } else {
      fwd = f.forward128;
      inv = f.inverse128;
    }
    out.push_back({"forward" + std::string(f.name) + suffix, fwd, f.n, false, f.reads, false});
    out.push_back(
        {"inverse" + std::string(f.name) + suffix, inv, f.n, true, f.reads, f.inf_passes});
  }
  return out;
}

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
class CodeletsRadix2Test : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(CodeletsRadix2Test, Precisions);

// Accuracy against the long-double reference, out of place and in place
// (dst the same span as src), with dst's tail and src checked.
TYPED_TEST(CodeletsRadix2Test, TransformsWithinReferenceTolerance) {
  using T = TypeParam;
  for (const Member<T>& m : Members<T>()) {
    for (bool in_place : {false, true}) {
      EXPECT_TRUE(testutil::CheckTransform<T>(m.fn, m.n, m.inverse, in_place))
          << m.name << (in_place ? " in place" : " out of place");
    }
  }
}

// DependsOnEntryZero(m): a table whose entry 0 is not exactly 1 changes the
// result (the codelet multiplies by entry 0 as stored instead of skipping it).
template <Complex T>
bool DependsOnEntryZero(const Member<T>& m) {
  using R = Real<T>;
  const auto src = testutil::Noise<T>(m.n, 7);
  auto tw = testutil::TwiddleTable<T>(m.n);
  std::vector<T> a(m.n), b(m.n), scratch(m.n);
  if (!m.fn(a, src, tw, scratch)) return false;
  tw[0] = T(R(1) + R(0x1p-10), R(0x1p-10));
  if (!m.fn(b, src, tw, scratch)) return false;
  return std::memcmp(a.data(), b.data(), m.n * sizeof(T)) != 0;
}

// The contract beyond accuracy: refusals write nothing; in place with a
// longer dst is right and leaves the tail alone; entries outside the read set
// change nothing, and entry 0, where it is read, is multiplied as stored.
TYPED_TEST(CodeletsRadix2Test, KeepsTheCodeletContract) {
  using T = TypeParam;
  for (const Member<T>& m : Members<T>()) {
    EXPECT_TRUE(testutil::CheckRefusals<T>(m.fn, m.n)) << m.name;
    EXPECT_TRUE(testutil::CheckInPlaceLongerDst<T>(m.fn, m.n, m.inverse)) << m.name;
    EXPECT_TRUE(testutil::CheckTwiddleReadSet<T>(m.fn, m.n, m.inverse, m.reads)) << m.name;
    EXPECT_EQ(DependsOnEntryZero(m), m.reads(0)) << m.name;
  }
}

// A unit impulse at index 0 gives exactly 1 everywhere (forward) and exactly
// 1/n (inverse): every product it meets is with a zero or with entry 0.
TYPED_TEST(CodeletsRadix2Test, ImpulseGivesExactConstants) {
  using T = TypeParam;
  using R = Real<T>;
  for (const Member<T>& m : Members<T>()) {
    std::vector<T> src(m.n), dst(m.n), scratch(m.n);
    src[0] = T(1, 0);
    const auto tw = testutil::TwiddleTable<T>(m.n);
    ASSERT_TRUE(m.fn(dst, src, tw, scratch)) << m.name;
    const R want = m.inverse ? R(1) / static_cast<R>(m.n) : R(1);
    std::size_t wrong = 0;
    for (const T& v : dst) wrong += (v.real() != want || v.imag() != 0);
    EXPECT_EQ(wrong, 0u) << m.name;
  }
}

// Inverse scaling multiplies the two parts separately: an infinite part never
// turns the other part into NaN. (a) A constant spectrum whose sum overflows
// only in the last additions: the real part of dst[0] may be infinite, every
// other part stays finite. (b) X[0] = (inf, 0) over noise, for the codelets
// whose butterflies never multiply the element carrying it: every real part
// is +inf, every imaginary part finite.
TYPED_TEST(CodeletsRadix2Test, InverseKeepsAFinitePartFinite) {
  using T = TypeParam;
  using R = Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  for (const Member<T>& m : Members<T>()) {
    if (!m.inverse) continue;
    const auto tw = testutil::TwiddleTable<T>(m.n);
    std::vector<T> dst(m.n), scratch(m.n);

    const R big = std::numeric_limits<R>::max() * (R(1.5) / static_cast<R>(m.n));
    const std::vector<T> flat(m.n, T(big, 0));
    ASSERT_TRUE(m.fn(dst, flat, tw, scratch)) << m.name;
    std::size_t bad = std::isfinite(dst[0].imag()) ? 0 : 1;
    for (std::size_t k = 1; k < m.n; ++k) {
      bad += !std::isfinite(dst[k].real()) || !std::isfinite(dst[k].imag());
    }
    EXPECT_EQ(bad, 0u) << m.name << " on an overflowing constant";

    if (!m.inf_passes) continue;
    std::vector<T> spectrum = testutil::Noise<T>(m.n, 4);
    spectrum[0] = T(inf, 0);
    ASSERT_TRUE(m.fn(dst, spectrum, tw, scratch)) << m.name;
    bad = 0;
    for (const T& v : dst) bad += v.real() != inf || !std::isfinite(v.imag());
    EXPECT_EQ(bad, 0u) << m.name << " with X[0] = (inf, 0)";
  }
}

// No call allocates.
TYPED_TEST(CodeletsRadix2Test, AllocatesNothing) {
  using T = TypeParam;
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "allocation counting unavailable";
  for (const Member<T>& m : Members<T>()) {
    const auto src = testutil::Noise<T>(m.n, 2);
    const auto tw = testutil::TwiddleTable<T>(m.n);
    std::vector<T> dst(m.n), scratch(m.n);
    const long allocations = base::testutil::CountAllocations([&] {
      m.fn(dst, src, tw, scratch);
      m.fn(dst, dst, tw, scratch);
    });
    EXPECT_EQ(allocations, 0) << m.name;
  }
}

// The whole table on a thread with a host audio thread's smallest stack.
TYPED_TEST(CodeletsRadix2Test, RunsOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer runtimes need larger stacks";
#else
  using T = TypeParam;
  const std::vector<Member<T>> members = Members<T>();
  testutil::RunOnSmallStack([&] {
    for (const Member<T>& m : members) {
      const auto src = testutil::Noise<T>(m.n, 6);
      const auto tw = testutil::TwiddleTable<T>(m.n);
      std::vector<T> dst(m.n), scratch(m.n);
      EXPECT_TRUE(m.fn(dst, src, tw, scratch)) << m.name;
      EXPECT_TRUE(m.fn(dst, dst, tw, scratch)) << m.name;
    }
  });
#endif
}

// ---------------------------------------------------------------------------
// The 16-point building block: exact values.

template <Complex T>
std::array<T, 16> Block(const std::array<T, 16>& a, bool inverse) {
  if constexpr (std::same_as<T, Complex64>) {
    return inverse ? fft16Complex64Inverse(a) : fft16Complex64(a);
  } else {
    return inverse ? fft16Complex128Inverse(a) : fft16Complex128(a);
  }
}

TYPED_TEST(CodeletsRadix2Test, BlockExactCases) {
  using T = TypeParam;
  using R = Real<T>;
  for (bool inverse : {false, true}) {
    std::array<T, 16> ones;
    ones.fill(T(1, 0));
    const std::array<T, 16> y = Block(ones, inverse);
    EXPECT_TRUE(SameBits(y[0], T(16, 0)));
    for (std::size_t k = 1; k < 16; ++k) EXPECT_EQ(y[k], T(0, 0)) << k;

    // Argument 1 is sample x8: (-1)^k.
    std::array<T, 16> x8{};
    x8[1] = T(1, 0);
    const std::array<T, 16> alt = Block(x8, inverse);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(alt[k], T(k % 2 ? -1 : 1, 0)) << k;

    // Argument 8 is sample x1: the stage-4 factors and their negatives.
    std::array<T, 16> x1{};
    x1[8] = T(1, 0);
    const std::array<T, 16> f = Block(x1, inverse);
    R h, c, s;
    if constexpr (std::same_as<T, Complex64>) {
      h = 0x1.6a09e6p-1f, c = 0x1.d906bcp-1f, s = 0x1.87de2ap-2f;
    } else {
      h = 0x1.6a09e667f3bcdp-1, c = 0x1.d906bcf328d46p-1, s = 0x1.87de2a6aea963p-2;
    }
    const std::array<T, 8> forward = {T(1, 0),  T(c, -s),  T(h, -h),  T(s, -c),
                                      T(0, -1), T(-s, -c), T(-h, -h), T(-c, -s)};
    for (std::size_t k = 0; k < 8; ++k) {
      const T want = inverse ? std::conj(forward[k]) : forward[k];
      EXPECT_EQ(f[k], want) << k;
      EXPECT_EQ(f[k + 8], -want) << k + 8;
    }
  }
}

// Arguments in natural order are read as bit-reversed samples; forward, then
// inverse on the bit-reversed results, gives back 16 times the input.
TYPED_TEST(CodeletsRadix2Test, BlockRoundTrip) {
  using T = TypeParam;
  const auto x = testutil::Noise<T>(16, 8);
  std::array<T, 16> a;
  for (std::size_t j = 0; j < 16; ++j) a[j] = x[bitrevSize16Radix2[j]];
  const std::array<T, 16> y = Block(a, false);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(y),
                                       testutil::NaiveDFT(std::span<const T>(x), false)),
            testutil::RMSTolerance<T>(16));
  std::array<T, 16> b;
  for (std::size_t j = 0; j < 16; ++j) b[j] = y[bitrevSize16Radix2[j]];
  const std::array<T, 16> back = Block(b, true);
  std::vector<testutil::LongComplex> want(16);
  for (std::size_t j = 0; j < 16; ++j) want[j] = testutil::LongComplex(x[j]) * 16.0L;
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), want),
            testutil::RMSTolerance<T>(16));
}

// ---------------------------------------------------------------------------
// The 1024-point shared arrays the codelet allows: forward with src = scratch,
// inverse with dst = scratch (no copy).
TYPED_TEST(CodeletsRadix2Test, Mixed32x32SharedScratch) {
  using T = TypeParam;
  constexpr std::size_t n = 1024;
  const auto x = testutil::Noise<T>(n, 11);
  const auto tw = testutil::TwiddleTable<T>(n);
  CodeletFunc<T> fwd, inv;
  if constexpr (std::same_as<T, Complex64>) {
    fwd = forwardDIT1024Mixed32x32Complex64, inv = inverseDIT1024Mixed32x32Complex64;
  } else {
    fwd = forwardDIT1024Mixed32x32Complex128, inv = inverseDIT1024Mixed32x32Complex128;
  }
  for (bool inverse : {false, true}) {
    std::vector<T> want(n), scratch(n);
    ASSERT_TRUE((inverse ? inv : fwd)(want, x, tw, scratch));
    std::vector<T> shared = x;
    std::vector<T> dst(n);
    if (inverse) {
      ASSERT_TRUE(inv(shared, x, tw, shared));
      EXPECT_EQ(0, std::memcmp(shared.data(), want.data(), n * sizeof(T))) << "dst = scratch";
    } else {
      ASSERT_TRUE(fwd(dst, shared, tw, shared));
      EXPECT_EQ(0, std::memcmp(dst.data(), want.data(), n * sizeof(T))) << "src = scratch";
    }
  }
}

// The radix-8 codelet reads all of src before it writes dst, so a dst that
// overlaps src at another start still receives the transform.
TYPED_TEST(CodeletsRadix2Test, Radix8ToleratesShiftedOverlap) {
  using T = TypeParam;
  constexpr std::size_t n = 512;
  const auto x = testutil::Noise<T>(n, 13);
  const auto tw = testutil::TwiddleTable<T>(n);
  for (bool inverse : {false, true}) {
    CodeletFunc<T> fn;
    if constexpr (std::same_as<T, Complex64>) {
      fn = inverse ? inverseDIT512Radix8Complex64 : forwardDIT512Radix8Complex64;
    } else {
      fn = inverse ? inverseDIT512Radix8Complex128 : forwardDIT512Radix8Complex128;
    }
    std::vector<T> want(n), scratch(n);
    ASSERT_TRUE(fn(want, x, tw, scratch));
    for (std::size_t shift : {1u, 100u}) {
      std::vector<T> buf(n + shift);
      std::copy(x.begin(), x.end(), buf.begin() + shift);
      ASSERT_TRUE(
          fn(std::span<T>(buf.data(), n), std::span<const T>(buf.data() + shift, n), tw, scratch));
      EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), n * sizeof(T))) << shift;
    }
  }
}

// ---------------------------------------------------------------------------
// The unscaled 64-point inverse: the scaled inverse 64-point radix-4 codelet
// without its division, bit for bit, and 64 x after the forward.
TYPED_TEST(CodeletsRadix2Test, Unscaled64PointInverse) {
  using T = TypeParam;
  using R = Real<T>;
  CodeletFunc<T> noscale, scaled, forward;
  if constexpr (std::same_as<T, Complex64>) {
    noscale = inverseDIT64Radix4Complex64NoScale, scaled = inverseDIT64Radix4Complex64,
    forward = forwardDIT64Radix4Complex64;
  } else {
    noscale = inverseDIT64Radix4Complex128NoScale, scaled = inverseDIT64Radix4Complex128,
    forward = forwardDIT64Radix4Complex128;
  }
  const auto x = testutil::Noise<T>(64, 12);
  const auto tw = testutil::TwiddleTable<T>(64);
  std::vector<T> a(64), b(64), spectrum(64), scratch(64);
  ASSERT_TRUE(noscale(a, x, tw, scratch));
  ASSERT_TRUE(scaled(b, x, tw, scratch));
  for (std::size_t k = 0; k < 64; ++k) {
    EXPECT_TRUE(SameBits(T(a[k].real() / R(64), a[k].imag() / R(64)), b[k])) << k;
  }
  EXPECT_TRUE(testutil::CheckRefusals<T>(noscale, 64));
  EXPECT_TRUE(testutil::CheckTwiddleReadSet<T>(noscale, 64, true, Reads64Radix4));

  ASSERT_TRUE(forward(spectrum, x, tw, scratch));
  ASSERT_TRUE(noscale(spectrum, spectrum, tw, scratch));
  std::vector<testutil::LongComplex> want(64);
  for (std::size_t j = 0; j < 64; ++j) want[j] = testutil::LongComplex(x[j]) * 64.0L;
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(spectrum), want),
            testutil::RMSTolerance<T>(64));
}

}  // namespace
}  // namespace ravel::fft::kernels
