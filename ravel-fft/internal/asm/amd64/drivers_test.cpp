// The AVX2 whole-transform drivers (radix 2 in both precisions, radix 4 and
// radix 4 then 2 in single precision, Stockham in both precisions), through
// their entry points: every power of two each takes, both directions, in and
// out of place, against the long-double reference; in place equal bit for
// bit to out of place; scratch kept by the out-of-place calls of the drivers
// that work in dst; bit for bit the stages written out below with the
// roundings of each driver (fused products in the vector stages, plain ones
// where a Stockham pass goes one butterfly at a time); the refusal table;
// the radix-4, radix-4-then-2, radix-2 chain.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/counting.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Real;
using fixedtest::RunsAVX2;
using Table = std::vector<std::int64_t>;

template <fftypes::Complex T>
using Entry = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                       std::span<const std::int64_t>);

// How a driver treats its fifth table.
enum class FifthTable {
  kIgnored,  // neither read nor tested: the tests pass an empty one
  kTested,   // must hold n entries, never read: the tests pass n entries of -1
  kRead,     // the bit-reversal permutation of n
};

// How the stages are written out (Model below).
enum class Method { kRadix2, kRadix4, kStockham };

template <fftypes::Complex T>
struct Driver {
  const char* name;
  Entry<T> forward;
  Entry<T> inverse;
  std::size_t minimum;  // the smallest power of two above 1 it takes
  int parity;           // log2 n: 0 even only, 1 odd only, -1 any
  FifthTable table;
  Method method;
  bool keepsScratch;  // out of place, scratch is not written

  friend void PrintTo(const Driver& d, std::ostream* os) { *os << d.name; }
};

bool Takes(int parity, std::size_t minimum, std::size_t n) {
  const int bits = std::countr_zero(n);
  return n >= minimum && (parity < 0 || bits % 2 == parity);
}

Table BitReversal(std::size_t n) {
  const int bits = std::countr_zero(n);
  Table t(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    t[i] = static_cast<std::int64_t>(r);
  }
  return t;
}

Table FifthFor(FifthTable kind, std::size_t n) {
  switch (kind) {
    case FifthTable::kIgnored:
      return {};
    case FifthTable::kTested:
      return Table(n, -1);
    case FifthTable::kRead:
      return BitReversal(n);
  }
  return {};
}

// Bind(d, inverse, n): the driver as a four-span routine with the fifth
// table it is given for length n.
template <fftypes::Complex T>
fftypes::Kernel<T> Bind(const Driver<T>& d, bool inverse, std::size_t n) {
  auto table = std::make_shared<const Table>(FifthFor(d.table, n));
  const Entry<T> fn = inverse ? d.inverse : d.forward;
  return [fn, table](std::span<T> dst, std::span<const T> src, std::span<const T> tw,
                     std::span<T> scratch) { return fn(dst, src, tw, scratch, *table); };
}

// Lengths(d, largest): the powers of two the driver takes, up to largest.
template <fftypes::Complex T>
std::vector<std::size_t> Lengths(const Driver<T>& d, std::size_t largest) {
  std::vector<std::size_t> out;
  for (std::size_t n = 2; n <= largest; n *= 2) {
    if (Takes(d.parity, d.minimum, n)) out.push_back(n);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The stages written out one butterfly at a time from the drivers' formulas,
// with each driver's roundings: a fused product (x w with p = (x.im w.im,
// x.re w.im) rounded, then re = fma(x.re, w.re, -p.re), im = fma(x.im, w.re,
// p.im); the conjugate with the signs of p exchanged) or a plain one (four
// rounded products, one rounded sum each).

template <fftypes::Complex T>
T Fused(T x, T w, bool conj) {
  using R = Real<T>;
  const R pr = x.imag() * w.imag(), pi = x.real() * w.imag();
  if (conj) return T(std::fma(x.real(), w.real(), pr), std::fma(x.imag(), w.real(), -pi));
  return T(std::fma(x.real(), w.real(), -pr), std::fma(x.imag(), w.real(), pi));
}

template <fftypes::Complex T>
T Plain(T x, T w, bool conj) {
  if (conj) {
    return T(x.real() * w.real() + x.imag() * w.imag(), x.imag() * w.real() - x.real() * w.imag());
  }
  return T(x.real() * w.real() - x.imag() * w.imag(), x.imag() * w.real() + x.real() * w.imag());
}

template <fftypes::Complex T>
T Add(T a, T b) {
  return T(a.real() + b.real(), a.imag() + b.imag());
}
template <fftypes::Complex T>
T Sub(T a, T b) {
  return T(a.real() - b.real(), a.imag() - b.imag());
}
template <fftypes::Complex T>
T MinusI(T a) {
  return T(a.imag(), -a.real());
}

std::size_t DigitReversal(std::size_t i, int digits) {
  std::size_t r = 0;
  for (int k = 0; k < digits; ++k, i /= 4) r = 4 * r + i % 4;
  return r;
}

template <fftypes::Complex T>
void ModelRadix2(std::vector<T>& x, const std::vector<T>& w, bool inv) {
  const std::size_t n = x.size();
  for (std::size_t s = 1; s < n; s *= 2) {
    const std::size_t t = n / (2 * s);
    for (std::size_t g = 0; g < n; g += 2 * s) {
      for (std::size_t j = 0; j < s; ++j) {
        const T a = x[g + j], p = Fused(x[g + j + s], w[j * t], inv);
        x[g + j] = Add(a, p);
        x[g + j + s] = Sub(a, p);
      }
    }
  }
}

template <fftypes::Complex T>
void ModelRadix4(std::vector<T>& x, const std::vector<T>& w, bool inv, std::size_t last) {
  const std::size_t n = x.size();
  for (std::size_t s = 1; s <= last; s *= 4) {
    const std::size_t t = n / (4 * s);
    for (std::size_t g = 0; g < n; g += 4 * s) {
      for (std::size_t j = 0; j < s; ++j) {
        const T x0 = x[g + j], x1 = Fused(x[g + j + s], w[j * t], inv);
        const T x2 = Fused(x[g + j + 2 * s], w[2 * j * t], inv);
        const T x3 = Fused(x[g + j + 3 * s], w[3 * j * t], inv);
        const T t0 = Add(x0, x2), t1 = Sub(x0, x2), t2 = Add(x1, x3);
        const T r = MinusI(Sub(x1, x3));
        x[g + j] = Add(t0, t2);
        x[g + j + s] = inv ? Sub(t1, r) : Add(t1, r);
        x[g + j + 2 * s] = Sub(t0, t2);
        x[g + j + 3 * s] = inv ? Add(t1, r) : Sub(t1, r);
      }
    }
  }
}

// lanes: the complex values per vector; narrower passes use plain products.
template <fftypes::Complex T>
std::vector<T> ModelStockham(std::vector<T> in, const std::vector<T>& w, bool inv,
                             std::size_t lanes) {
  const std::size_t n = in.size();
  std::vector<T> out(n);
  for (std::size_t s = n / 2; s >= 1; s /= 2) {
    const std::size_t g = n / (2 * s);
    for (std::size_t k = 0; k < g; ++k) {
      for (std::size_t j = 0; j < s; ++j) {
        const T a = in[2 * k * s + j], b = in[2 * k * s + s + j];
        out[k * s + j] = Add(a, b);
        const T d = Sub(a, b);
        out[n / 2 + k * s + j] = s >= lanes ? Fused(d, w[j * g], inv) : Plain(d, w[j * g], inv);
      }
    }
    std::swap(in, out);
  }
  return in;
}

template <fftypes::Complex T>
std::vector<T> Model(const Driver<T>& d, const std::vector<T>& src, const std::vector<T>& w,
                     bool inv) {
  using R = Real<T>;
  const std::size_t n = src.size();
  const int bits = std::countr_zero(n);
  std::vector<T> x(n);
  switch (d.method) {
    case Method::kRadix2: {
      const Table perm = BitReversal(n);
      for (std::size_t i = 0; i < n; ++i) x[i] = src[static_cast<std::size_t>(perm[i])];
      ModelRadix2(x, w, inv);
      break;
    }
    case Method::kRadix4:
      if (bits % 2 == 0) {
        for (std::size_t i = 0; i < n; ++i) x[i] = src[DigitReversal(i, bits / 2)];
        ModelRadix4(x, w, inv, n / 4);
      } else {
        const int k = (bits - 1) / 2;
        for (std::size_t i = 0; i < n; ++i) {
          x[i] = src[2 * DigitReversal(i, k) + (i >> (2 * k))];
        }
        ModelRadix4(x, w, inv, n / 8);
        for (std::size_t j = 0; j < n / 2; ++j) {
          const T a = x[j], p = Fused(x[j + n / 2], w[j], inv);
          x[j] = Add(a, p);
          x[j + n / 2] = Sub(a, p);
        }
      }
      break;
    case Method::kStockham:
      x = ModelStockham(src, w, inv, 32 / sizeof(T));
      break;
  }
  if (inv) {
    const R scale = R(1) / static_cast<R>(n);
    for (T& v : x) v = T(v.real() * scale, v.imag() * scale);
  }
  return x;
}

template <fftypes::Complex T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// ---------------------------------------------------------------------------
// The checks, shared by both precisions.

constexpr std::size_t kLargest = 65536;
constexpr std::size_t kLargestModel = 4096;

template <fftypes::Complex T>
void ExpectMatchesReference(const Driver<T>& d) {
  std::size_t i = 0;
  for (std::size_t n : Lengths(d, kLargest)) {
    if (!base::testutil::Sampled(i++, 3)) continue;
    for (bool inverse : {false, true}) {
      const fftypes::Kernel<T> fn = Bind(d, inverse, n);
      for (bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, inverse, inPlace))
            << d.name << (inverse ? " inverse" : " forward") << (inPlace ? " in place" : "");
      }
    }
  }
}

// In place gives the out-of-place bits; out of place, scratch is kept where
// the driver works in dst; both equal the written-out stages bit for bit.
// The table is noise rather than roots of unity, so that every product
// (even those by w[0] and w[n/4]) shows how it was rounded.
template <fftypes::Complex T>
void ExpectStagesAndBuffers(const Driver<T>& d) {
  using R = Real<T>;
  const T marker(R(7.25), R(-3.5));
  for (std::size_t n : Lengths(d, kLargestModel)) {
    const std::vector<T> src = testutil::Noise<T>(n, 11);
    const std::vector<T> w = testutil::Noise<T>(n, 12);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << d.name << " n=" << n << (inverse ? " inverse" : ""));
      const fftypes::Kernel<T> fn = Bind(d, inverse, n);
      std::vector<T> dst(n), in = src, scratch(n, marker);
      ASSERT_TRUE(fn(dst, src, w, scratch));
      EXPECT_TRUE(SameBits(dst, Model(d, src, w, inverse)));
      if (d.keepsScratch) {
        EXPECT_EQ(scratch, std::vector<T>(n, marker));
      }
      ASSERT_TRUE(fn(in, in, w, scratch));
      EXPECT_TRUE(SameBits(in, dst));
    }
  }
}

struct Refusal {
  const char* what;
  std::size_t n;
  std::size_t dst, twiddle, scratch, table;  // lengths
};

// Every case answers false and leaves dst and scratch as they were; n = 0
// answers true and writes nothing; n = 1 copies in both directions.
template <fftypes::Complex T>
void ExpectRefusalTable(const Driver<T>& d) {
  using R = Real<T>;
  const T marker(R(7.25), R(-3.5));
  const std::size_t m = Lengths(d, 1024).front();  // its smallest length
  const std::size_t table = d.table == FifthTable::kIgnored ? 0 : m;
  std::vector<Refusal> cases = {
      {"short dst", m, m - 1, m, m, table},
      {"short twiddle", m, m, m - 1, m, table},
      {"half twiddle", m, m, m / 2, m, table},
      {"short scratch", m, m, m, m - 1, table},
      {"n = 1, empty scratch", 1, 1, 1, 0, 1},
      {"n = 1, empty dst", 1, 0, 1, 1, 1},
      {"not a power of two", 3 * m / 2, 2 * m, 2 * m, 2 * m, 2 * m},
      {"not a power of two", m + 1, 2 * m, 2 * m, 2 * m, 2 * m},
      {"not a power of two", 1000, 1024, 1024, 1024, 1024},
  };
  if (d.table != FifthTable::kIgnored) {
    cases.push_back({"short table", m, m, m, m, m - 1});
    cases.push_back({"n = 1, empty table", 1, 1, 1, 1, 0});
  }
  for (std::size_t n = 2; n < 1024; n *= 2) {
    if (!Takes(d.parity, d.minimum, n)) {
      cases.push_back({"a power of two it does not take", n, n, n, n, n});
    }
  }
  for (const Refusal& c : cases) {
    for (const Entry<T> fn : {d.forward, d.inverse}) {
      SCOPED_TRACE(::testing::Message() << d.name << ": " << c.what << ", n=" << c.n);
      const std::vector<T> src = testutil::Noise<T>(c.n, 3);
      const std::vector<T> twiddle(c.twiddle, T(R(1), R(0)));
      const Table fifth(c.table, 0);
      std::vector<T> dst(c.dst, marker), scratch(c.scratch, marker);
      EXPECT_FALSE(fn(dst, src, twiddle, scratch, fifth));
      EXPECT_EQ(dst, std::vector<T>(c.dst, marker));
      EXPECT_EQ(scratch, std::vector<T>(c.scratch, marker));
    }
  }
  for (const Entry<T> fn : {d.forward, d.inverse}) {
    std::vector<T> dst(4, marker);
    EXPECT_TRUE(fn(dst, {}, {}, {}, {})) << d.name << ": n = 0";
    EXPECT_EQ(dst, std::vector<T>(4, marker));
    const std::vector<T> one = {T(R(0.75), R(-2))};
    std::vector<T> scratch(1, marker);
    dst.assign(3, marker);
    const Table fifth(d.table == FifthTable::kIgnored ? 0 : 1, 0);
    EXPECT_TRUE(fn(dst, one, one, scratch, fifth)) << d.name << ": n = 1";
    EXPECT_EQ(dst, (std::vector<T>{one[0], marker, marker}));
  }
}

// No call allocates or locks, also on a small stack, in and out of place.
template <fftypes::Complex T>
void ExpectNoAllocationOnASmallStack(const Driver<T>& d) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer stacks are larger";
#endif
  const std::size_t n = Lengths(d, 8192).back();
  const fftypes::Kernel<T> forward = Bind(d, false, n), inverse = Bind(d, true, n);
  const std::vector<T> src = testutil::Noise<T>(n, 4);
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
  std::vector<T> dst(n), scratch(n);
  testutil::RunOnSmallStack([&] {
    base::testutil::CountingScope counting;
    EXPECT_TRUE(forward(dst, src, twiddle, scratch));
    EXPECT_TRUE(inverse(dst, dst, twiddle, scratch));
    counting.Stop();
    if (base::testutil::kCountingAvailable) {
      EXPECT_EQ(counting.allocations(), 0);
      EXPECT_EQ(counting.locks(), 0);
    }
  });
  // Forward, then inverse: the input again.
  const auto want = testutil::Widen(std::span<const T>(src));
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
            testutil::RMSTolerance<T>(n));
}

// ---------------------------------------------------------------------------
// The table.

std::vector<Driver<Complex64>> Drivers64() {
  return {
      {"Radix2", ForwardAVX2Complex64Asm, InverseAVX2Complex64Asm, 16, -1, FifthTable::kIgnored,
       Method::kRadix2, true},
      {"Radix4", ForwardAVX2Complex64Radix4Asm, InverseAVX2Complex64Radix4Asm, 64, 0,
       FifthTable::kIgnored, Method::kRadix4, true},
      {"Radix4Mixed", ForwardAVX2Complex64Radix4MixedAsm, InverseAVX2Complex64Radix4MixedAsm, 64,
       1, FifthTable::kIgnored, Method::kRadix4, true},
      {"Stockham", ForwardAVX2StockhamComplex64Asm, InverseAVX2StockhamComplex64Asm, 16, -1,
       FifthTable::kTested, Method::kStockham, false},
  };
}

// The double-precision Stockham pair takes four spans.
bool ForwardStockham128(std::span<Complex128> d, std::span<const Complex128> s,
                        std::span<const Complex128> w, std::span<Complex128> x,
                        std::span<const std::int64_t>) {
  return ForwardAVX2StockhamComplex128Asm(d, s, w, x);
}
bool InverseStockham128(std::span<Complex128> d, std::span<const Complex128> s,
                        std::span<const Complex128> w, std::span<Complex128> x,
                        std::span<const std::int64_t>) {
  return InverseAVX2StockhamComplex128Asm(d, s, w, x);
}

std::vector<Driver<Complex128>> Drivers128() {
  return {
      {"Radix2", ForwardAVX2Complex128Asm, InverseAVX2Complex128Asm, 8, -1, FifthTable::kRead,
       Method::kRadix2, true},
      {"Stockham", ForwardStockham128, InverseStockham128, 16, -1, FifthTable::kIgnored,
       Method::kStockham, false},
  };
}

template <class D>
std::string NameOf(const ::testing::TestParamInfo<D>& info) {
  return info.param.name;
}

class AVX2Drivers64Test : public ::testing::TestWithParam<Driver<Complex64>> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
};

class AVX2Drivers128Test : public ::testing::TestWithParam<Driver<Complex128>> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
};

TEST_P(AVX2Drivers64Test, MatchesTheReference) { ExpectMatchesReference(GetParam()); }
TEST_P(AVX2Drivers64Test, StagesAndBuffers) { ExpectStagesAndBuffers(GetParam()); }
TEST_P(AVX2Drivers64Test, RefusalsWriteNothing) { ExpectRefusalTable(GetParam()); }
TEST_P(AVX2Drivers64Test, NoAllocation) { ExpectNoAllocationOnASmallStack(GetParam()); }
TEST_P(AVX2Drivers128Test, MatchesTheReference) { ExpectMatchesReference(GetParam()); }
TEST_P(AVX2Drivers128Test, StagesAndBuffers) { ExpectStagesAndBuffers(GetParam()); }
TEST_P(AVX2Drivers128Test, RefusalsWriteNothing) { ExpectRefusalTable(GetParam()); }
TEST_P(AVX2Drivers128Test, NoAllocation) { ExpectNoAllocationOnASmallStack(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, AVX2Drivers64Test, ::testing::ValuesIn(Drivers64()),
                         NameOf<Driver<Complex64>>);
INSTANTIATE_TEST_SUITE_P(Table, AVX2Drivers128Test, ::testing::ValuesIn(Drivers128()),
                         NameOf<Driver<Complex128>>);

// The single-precision chain: radix 4, then radix 4 then 2, then radix 2,
// each with an empty fifth table. From 64 up exactly one radix-4 driver
// takes each power of two; 16 and 32 reach the radix-2 driver; with a dst
// one short all three refuse.
TEST(AVX2DriverChain64Test, EveryPowerOfTwoHasOneTaker) {
  if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  for (bool inverse : {false, true}) {
    const Entry<Complex64> chain[] = {
        inverse ? InverseAVX2Complex64Radix4Asm : ForwardAVX2Complex64Radix4Asm,
        inverse ? InverseAVX2Complex64Radix4MixedAsm : ForwardAVX2Complex64Radix4MixedAsm,
        inverse ? InverseAVX2Complex64Asm : ForwardAVX2Complex64Asm};
    std::size_t i = 0;
    for (std::size_t n = 16; n <= (1u << 20); n *= 2) {
      if (!base::testutil::Sampled(i++, 4)) continue;
      SCOPED_TRACE(::testing::Message() << "n=" << n << (inverse ? " inverse" : ""));
      const std::vector<Complex64> src = testutil::Noise<Complex64>(n, 5);
      const std::vector<Complex64> w = testutil::TwiddleTable<Complex64>(n);
      std::vector<Complex64> dst(n), scratch(n), shortDst(n - 1);
      std::vector<int> takers;
      for (int k = 0; k < 3; ++k) {
        if (chain[k](dst, src, w, scratch, {})) takers.push_back(k);
        EXPECT_FALSE(chain[k](shortDst, src, w, scratch, {}));
      }
      const int bits = std::countr_zero(n);
      if (n < 64) {
        EXPECT_EQ(takers, std::vector<int>{2});
      } else {
        ASSERT_EQ(takers.size(), 2u);
        EXPECT_EQ(takers[0], bits % 2 == 0 ? 0 : 1);
        EXPECT_EQ(takers[1], 2);
      }
      const auto want = testutil::ReferenceTransform(std::span<const Complex64>(src), inverse);
      ASSERT_TRUE(chain[takers[0]](dst, src, w, scratch, {}));
      EXPECT_LE(testutil::RelativeRMSError(dst, want), testutil::RMSTolerance<Complex64>(n));
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
