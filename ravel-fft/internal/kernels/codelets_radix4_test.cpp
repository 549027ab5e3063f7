#include "ravel-fft/internal/kernels/codelets_radix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Real;

// ReadSet: the twiddle entries a codelet reads, from its stage table.
enum class ReadSet {
  kNone,         // 4 points: all factors are +-1, +-i
  kEight,        // 8 points: entries 1, 2, 3
  kRadix4,       // n = 4^L: j, 2j, 3j for j < n/4 (earlier stages read multiples)
  kRadix4Then2,  // n = 2 * 4^k: j < n/2 (radix 2), 6j for j < n/8 (last radix 4)
};

bool Reads(ReadSet set, std::size_t n, std::size_t k) {
  switch (set) {
    case ReadSet::kNone:
      return false;
    case ReadSet::kEight:
      return k >= 1 && k <= 3;
    case ReadSet::kRadix4:
      return k < n / 4 || (k % 2 == 0 && k < n / 2) || (k % 3 == 0 && k < 3 * n / 4);
    case ReadSet::kRadix4Then2:
      return k < n / 2 || (k % 6 == 0 && k < 3 * n / 4);
  }
  return true;
}

// ScratchUse: what a call leaves in scratch.
enum class ScratchUse {
  // Untouched unless dst begins at src's first element; then the result
  // before the inverse's 1/n (which is applied to dst after the copy).
  kInPlaceUnscaled,
  // As kInPlaceUnscaled, but the inverse scales before the copy, so scratch
  // holds the scaled result.
  kInPlaceScaled,
  // Written by every call: the stages alternate between scratch and dst.
  kAlways,
};

template <Complex T>
struct Row {
  std::string_view name;
  CodeletFunc<T> forward;
  CodeletFunc<T> inverse;
  std::size_t n;
  ReadSet reads;
  ScratchUse scratch;
};

// Family: one codelet in both precisions. Only the 16384-point pair leaves
// scratch differently in the two precisions.
struct Family {
  std::string_view name;
  std::size_t n;
  CodeletFunc<Complex64> forward64, inverse64;
  CodeletFunc<Complex128> forward128, inverse128;
  ReadSet reads;
  ScratchUse scratch64, scratch128;
};

const std::vector<Family>& Families() {
  using S = ScratchUse;
  using R = ReadSet;
  static const std::vector<Family> families = {
      {"DIT4Radix4", 4, forwardDIT4Radix4Complex64, inverseDIT4Radix4Complex64,
       forwardDIT4Radix4Complex128, inverseDIT4Radix4Complex128, R::kNone, S::kInPlaceScaled,
       S::kInPlaceScaled},
      {"DIT8Radix2", 8, forwardDIT8Radix2Complex64, inverseDIT8Radix2Complex64,
       forwardDIT8Radix2Complex128, inverseDIT8Radix2Complex128, R::kEight, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT8Radix4", 8, forwardDIT8Radix4Complex64, inverseDIT8Radix4Complex64,
       forwardDIT8Radix4Complex128, inverseDIT8Radix4Complex128, R::kEight, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT8Radix8", 8, forwardDIT8Radix8Complex64, inverseDIT8Radix8Complex64,
       forwardDIT8Radix8Complex128, inverseDIT8Radix8Complex128, R::kEight, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT64Radix4", 64, forwardDIT64Radix4Complex64, inverseDIT64Radix4Complex64,
       forwardDIT64Radix4Complex128, inverseDIT64Radix4Complex128, R::kRadix4,
       S::kInPlaceUnscaled, S::kInPlaceUnscaled},
      {"DIT256Radix4", 256, forwardDIT256Radix4Complex64, inverseDIT256Radix4Complex64,
       forwardDIT256Radix4Complex128, inverseDIT256Radix4Complex128, R::kRadix4,
       S::kInPlaceUnscaled, S::kInPlaceUnscaled},
      {"DIT1024Radix4", 1024, forwardDIT1024Radix4Complex64, inverseDIT1024Radix4Complex64,
       forwardDIT1024Radix4Complex128, inverseDIT1024Radix4Complex128, R::kRadix4,
       S::kInPlaceUnscaled, S::kInPlaceUnscaled},
      {"DIT4096Radix4", 4096, forwardDIT4096Radix4Complex64, inverseDIT4096Radix4Complex64,
       forwardDIT4096Radix4Complex128, inverseDIT4096Radix4Complex128, R::kRadix4,
       S::kInPlaceUnscaled, S::kInPlaceUnscaled},
      // The double-precision 16384-point pair alternates between dst and
      // scratch.
      {"DIT16384Radix4", 16384, forwardDIT16384Radix4Complex64, inverseDIT16384Radix4Complex64,
       forwardDIT16384Radix4Complex128, inverseDIT16384Radix4Complex128, R::kRadix4,
       S::kInPlaceScaled, S::kAlways},
      {"DIT65536Radix4", 65536, forwardDIT65536Radix4Complex64, inverseDIT65536Radix4Complex64,
       forwardDIT65536Radix4Complex128, inverseDIT65536Radix4Complex128, R::kRadix4, S::kAlways,
       S::kAlways},
      {"DIT128Radix4Then2", 128, forwardDIT128Radix4Then2Complex64,
       inverseDIT128Radix4Then2Complex64, forwardDIT128Radix4Then2Complex128,
       inverseDIT128Radix4Then2Complex128, R::kRadix4Then2, S::kAlways, S::kAlways},
      {"DIT512Radix4Then2", 512, forwardDIT512Radix4Then2Complex64,
       inverseDIT512Radix4Then2Complex64, forwardDIT512Radix4Then2Complex128,
       inverseDIT512Radix4Then2Complex128, R::kRadix4Then2, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT2048Radix4Then2", 2048, forwardDIT2048Radix4Then2Complex64,
       inverseDIT2048Radix4Then2Complex64, forwardDIT2048Radix4Then2Complex128,
       inverseDIT2048Radix4Then2Complex128, R::kRadix4Then2, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT8192Radix4Then2", 8192, forwardDIT8192Radix4Then2Complex64,
       inverseDIT8192Radix4Then2Complex64, forwardDIT8192Radix4Then2Complex128,
       inverseDIT8192Radix4Then2Complex128, R::kRadix4Then2, S::kInPlaceUnscaled,
       S::kInPlaceUnscaled},
      {"DIT32768Radix4Then2", 32768, forwardDIT32768Radix4Then2Complex64,
       inverseDIT32768Radix4Then2Complex64, forwardDIT32768Radix4Then2Complex128,
       inverseDIT32768Radix4Then2Complex128, R::kRadix4Then2, S::kAlways, S::kAlways},
  };
  return families;
}

// Rows<T>(): the table in one precision.
template <Complex T>
std::vector<Row<T>> Rows() {
  std::vector<Row<T>> rows;
  for (const Family& f : Families()) {
    if constexpr (std::same_as<T, Complex64>) {
      rows.push_back({f.name, f.forward64, f.inverse64, f.n, f.reads, f.scratch64});
    } else {
      rows.push_back({f.name, f.forward128, f.inverse128, f.n, f.reads, f.scratch128});
    }
  }
  return rows;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <Complex T>
std::string Trace(const Row<T>& row, bool inverse) {
  return std::string(inverse ? "inverse" : "forward") + std::string(row.name) +
         (std::same_as<T, fftypes::Complex64> ? "Complex64" : "Complex128");
}

template <class T>
class CodeletsRadix4Test : public ::testing::Test {};
using Precisions = ::testing::Types<fftypes::Complex64, fftypes::Complex128>;
TYPED_TEST_SUITE(CodeletsRadix4Test, Precisions);

// Every member, both directions, in and out of place, against the
// long-double reference; the tail of a longer dst stays untouched and src
// unchanged.
TYPED_TEST(CodeletsRadix4Test, MatchesReference) {
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
      EXPECT_TRUE(testutil::CheckTransform<T>(fn, row.n, inverse, false));
      EXPECT_TRUE(testutil::CheckTransform<T>(fn, row.n, inverse, true));
      EXPECT_TRUE(testutil::CheckInPlaceLongerDst<T>(fn, row.n, inverse));
    }
  }
}

// Any of the four spans one element short: false, and nothing written.
TYPED_TEST(CodeletsRadix4Test, ShortSpansAreRefused) {
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      EXPECT_TRUE(testutil::CheckRefusals<T>(inverse ? row.inverse : row.forward, row.n));
    }
  }
}

// Twiddle entries outside a member's read set, filled with NaN, change no bit.
TYPED_TEST(CodeletsRadix4Test, ReadsOnlyItsTwiddleEntries) {
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      const ReadSet set = row.reads;
      const std::size_t n = row.n;
      EXPECT_TRUE(
          testutil::CheckTwiddleReadSet<T>(inverse ? row.inverse : row.forward, n, inverse,
                                           [=](std::size_t k) { return Reads(set, n, k); }));
    }
  }
}

// Exact cases: an impulse at 0 gives exactly 1 everywhere forward and exactly
// 1/n everywhere inverse; the inverse of all ones is exactly the impulse.
TYPED_TEST(CodeletsRadix4Test, ImpulseAndConstantAreExact) {
  using T = TypeParam;
  using R = Real<T>;
  for (const Row<T>& row : Rows<T>()) {
    SCOPED_TRACE(Trace(row, false));
    const std::size_t n = row.n;
    const auto tw = testutil::TwiddleTable<T>(n);
    std::vector<T> impulse(n), ones(n, T(1, 0)), dst(n), scratch(n);
    impulse[0] = T(1, 0);
    const R inv_n = static_cast<R>(1.0 / static_cast<double>(n));

    ASSERT_TRUE(row.forward(dst, impulse, tw, scratch));
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(dst[k], T(1, 0)) << "forward, bin " << k;
    ASSERT_TRUE(row.inverse(dst, impulse, tw, scratch));
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(dst[k], T(inv_n, 0)) << "inverse, bin " << k;
    ASSERT_TRUE(row.inverse(dst, ones, tw, scratch));
    ASSERT_EQ(dst[0], T(1, 0));
    for (std::size_t k = 1; k < n; ++k) ASSERT_EQ(dst[k], T(0, 0)) << "inverse of ones, " << k;
  }
}

// An inverse of a spectrum (inf, 0), 0, 0, ...: the infinite part never meets
// a product, and the 1/n scale multiplies each part on its own, so every
// output is (inf, 0) with no NaN.
TYPED_TEST(CodeletsRadix4Test, InfinitePartKeepsTheOtherFinite) {
  using T = TypeParam;
  using R = Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  for (const Row<T>& row : Rows<T>()) {
    SCOPED_TRACE(Trace(row, true));
    const std::size_t n = row.n;
    const auto tw = testutil::TwiddleTable<T>(n);
    std::vector<T> src(n), dst(n), scratch(n);
    src[0] = T(inf, 0);
    ASSERT_TRUE(row.inverse(dst, src, tw, scratch));
    for (std::size_t k = 0; k < n; ++k) {
      ASSERT_EQ(dst[k].real(), inf) << k;
      ASSERT_EQ(dst[k].imag(), 0) << k;
    }
  }
}

// Members that keep their stages in dst leave scratch alone on an ordinary
// call. In place, scratch ends with what the last pass wrote before the copy:
// the result, or for an inverse that scales dst after the copy the result
// before the 1/n.
TYPED_TEST(CodeletsRadix4Test, ScratchOnlyInPlace) {
  using T = TypeParam;
  using R = Real<T>;
  for (const Row<T>& row : Rows<T>()) {
    if (row.scratch == ScratchUse::kAlways) continue;
    const std::size_t n = row.n;
    const auto tw = testutil::TwiddleTable<T>(n);
    const auto x = testutil::Noise<T>(n, 9);
    const std::vector<T> marker(n, T(7, -3));
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
      std::vector<T> dst(n), scratch = marker;
      ASSERT_TRUE(fn(dst, x, tw, scratch));
      EXPECT_TRUE(SameBytes(scratch, marker));

      std::vector<T> data = x;
      ASSERT_TRUE(fn(data, data, tw, scratch));
      if (inverse && row.scratch == ScratchUse::kInPlaceUnscaled) {
        const R s = static_cast<R>(1.0 / static_cast<double>(n));
        for (T& v : scratch) v = T(v.real() * s, v.imag() * s);
      }
      EXPECT_TRUE(SameBytes(scratch, data));
    }
  }
}

// The 4-point codelet on the second unit vector and back, exactly; its
// twiddle table is never read.
TYPED_TEST(CodeletsRadix4Test, FourPointValues) {
  using T = TypeParam;
  const auto rows = Rows<T>();
  const auto it = std::find_if(rows.begin(), rows.end(), [](const Row<T>& r) { return r.n == 4; });
  ASSERT_NE(it, rows.end());
  const Row<T>& four = *it;
  const std::vector<T> tw(4, T(3, 5));  // never read
  std::vector<T> dst(4), scratch(4);
  const std::vector<T> e1 = {T(0, 0), T(1, 0), T(0, 0), T(0, 0)};
  const std::vector<T> spectrum = {T(1, 0), T(0, -1), T(-1, 0), T(0, 1)};
  ASSERT_TRUE(four.forward(dst, e1, tw, scratch));
  EXPECT_EQ(dst, spectrum);
  ASSERT_TRUE(four.inverse(dst, spectrum, tw, scratch));
  EXPECT_EQ(dst, e1);
}

// DefiningForm<T>(x, tw, inverse, then2, scale_in_last): the radix-4 and
// radix-4-then-2 transforms in their defining form, with an array per stage:
// the digit-reversed load (for n = 2 * 4^k the even inputs, then the odd
// ones) fused with a twiddle-free stage, radix-4 stages
// out = (x0 + p2) + (p1 + p3), (u.re + v.im, u.im - v.re), (x0 + p2) - (p1 + p3),
// (u.re - v.im, u.im + v.re) with u = x0 - p2, v = p1 - p3 (the inverse
// swaps the signs of i and conjugates w), products (wr xr - wi xi,
// wi xr + wr xi), an optional radix-2 stage, and 1/n either on each part of
// the result or on x0 and the products of the last radix-4 stage.
template <Complex T>
std::vector<T> DefiningForm(const std::vector<T>& x, const std::vector<T>& tw, bool inverse,
                            bool then2, bool scale_in_last) {
  using R = Real<T>;
  const std::size_t n = x.size();
  const std::size_t h = then2 ? n / 2 : n;
  std::size_t digits = 0;
  while ((std::size_t{1} << (2 * digits)) < h) ++digits;
  const R scale = static_cast<R>(1.0 / static_cast<double>(n));
  auto product = [&](T w, T v) {
    const R wr = w.real(), wi = inverse ? -w.imag() : w.imag();
    return T(wr * v.real() - wi * v.imag(), wi * v.real() + wr * v.imag());
  };
  auto butterfly = [&](T x0, T p1, T p2, T p3, T* out, std::size_t m) {
    const T a = x0 + p2, u = x0 - p2, b = p1 + p3, v = p1 - p3;
    const T minus_i(u.real() + v.imag(), u.imag() - v.real());
    const T plus_i(u.real() - v.imag(), u.imag() + v.real());
    out[0] = a + b;
    out[m] = inverse ? plus_i : minus_i;
    out[2 * m] = a - b;
    out[3 * m] = inverse ? minus_i : plus_i;
  };
  std::vector<T> cur(n), next(n);
  for (std::size_t t = 0; t < n; ++t) {
    std::size_t r = 0, rest = t % h;
    for (std::size_t d = 0; d < digits; ++d, rest /= 4) r = 4 * r + rest % 4;
    next[t] = x[then2 ? t / h + 2 * r : r];
  }
  for (std::size_t g = 0; g < n; g += 4) {
    butterfly(next[g], next[g + 1], next[g + 2], next[g + 3], &cur[g], 1);
  }
  for (std::size_t m = 4; 4 * m <= h; m *= 4) {
    const std::size_t d = n / (4 * m);
    const bool scaled = inverse && scale_in_last && 4 * m == h;
    for (std::size_t b = 0; b < n; b += 4 * m) {
      for (std::size_t j = 0; j < m; ++j) {
        T x0 = cur[b + j];
        T p1 = product(tw[j * d], cur[b + j + m]);
        T p2 = product(tw[2 * j * d], cur[b + j + 2 * m]);
        T p3 = product(tw[3 * j * d], cur[b + j + 3 * m]);
        if (scaled) {
          for (T* z : {&x0, &p1, &p2, &p3}) *z = T(z->real() * scale, z->imag() * scale);
        }
        butterfly(x0, p1, p2, p3, &next[b + j], m);
      }
    }
    cur.swap(next);
  }
  if (then2) {
    for (std::size_t j = 0; j < n / 2; ++j) {
      const T p = product(tw[j], cur[j + n / 2]);
      next[j] = cur[j] + p;
      next[j + n / 2] = cur[j] - p;
    }
    cur.swap(next);
  }
  if (inverse && !scale_in_last) {
    for (T& z : cur) z = T(z.real() * scale, z.imag() * scale);
  }
  return cur;
}

// The radix-4 and radix-4-then-2 members give the bits of their defining form
// (the 16384- and 65536-point inverses scale inside their last stage), in
// and out of place.
TYPED_TEST(CodeletsRadix4Test, SameBitsAsTheDefiningForm) {
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    if (row.reads != ReadSet::kRadix4 && row.reads != ReadSet::kRadix4Then2) continue;
    const std::size_t n = row.n;
    const bool then2 = row.reads == ReadSet::kRadix4Then2;
    const bool scale_in_last = n == 16384 || n == 65536;
    const auto tw = testutil::TwiddleTable<T>(n);
    const auto x = testutil::Noise<T>(n, 12);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
      const std::vector<T> want = DefiningForm(x, tw, inverse, then2, scale_in_last);
      std::vector<T> got(n), in_place = x, scratch(n);
      ASSERT_TRUE(fn(got, x, tw, scratch));
      ASSERT_TRUE(fn(in_place, in_place, tw, scratch));
      EXPECT_TRUE(SameBytes(got, want));
      EXPECT_TRUE(SameBytes(in_place, want));
    }
  }
}

// The whole table on a thread with a host audio thread's smallest stack, bit
// for bit as on the main thread.
TYPED_TEST(CodeletsRadix4Test, RunsOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer runtimes need larger stacks";
#else
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(Trace(row, inverse));
      const CodeletFunc<T> fn = inverse ? row.inverse : row.forward;
      const std::size_t n = row.n;
      const auto tw = testutil::TwiddleTable<T>(n);
      const auto x = testutil::Noise<T>(n, 4);
      std::vector<T> want(n), got(n), in_place = x, scratch(n);
      ASSERT_TRUE(fn(want, x, tw, scratch));
      bool ok = false, ok_in_place = false;
      testutil::RunOnSmallStack([&] {
        ok = fn(got, x, tw, scratch);
        ok_in_place = fn(in_place, in_place, tw, scratch);
      });
      EXPECT_TRUE(ok && ok_in_place);
      EXPECT_TRUE(SameBytes(got, want));
      EXPECT_TRUE(SameBytes(in_place, want));
    }
  }
#endif
}

// No call allocates, in or out of place.
TYPED_TEST(CodeletsRadix4Test, CallsDoNotAllocate) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  using T = TypeParam;
  for (const Row<T>& row : Rows<T>()) {
    const std::size_t n = row.n;
    const auto tw = testutil::TwiddleTable<T>(n);
    std::vector<T> x = testutil::Noise<T>(n, 2), dst(n), scratch(n);
    const long count = base::testutil::CountAllocations([&] {
      for (CodeletFunc<T> fn : {row.forward, row.inverse}) {
        fn(dst, x, tw, scratch);
        fn(x, x, tw, scratch);
      }
    });
    EXPECT_EQ(count, 0) << row.name;
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
