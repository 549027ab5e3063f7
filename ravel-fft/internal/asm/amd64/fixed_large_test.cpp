// The single-precision AVX2 fixed-size kernels of 128 to 8192 points, through
// their portable entry points: every member, both directions, in and out of
// place against the long-double reference; bit for bit against a scalar
// model of its stage plan (which products are fused and which plain); the
// twiddle entries each member reads; the refusals; the use of scratch. And
// the plans of every power of two from 4 to 65536 on a processor with AVX2
// and FMA: they run AVX2 kernels and transform correctly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "ravel-fft/fft.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using C = Complex64;
using fixedtest::RunsAVX2;

// ---------------------------------------------------------------------------
// The stage plans, as the model and the read sets see them.

enum class Shape {
  kRadix2Rotate,  // radix 2, plain products, span 2 by an exact -i
  kRadix2,        // radix 2, fused products, span 2 by the table's w[n/4]
  kRadix4,        // radix 4 (then one radix-2 stage when log2 n is odd)
};

std::size_t Log2(std::size_t n) {
  std::size_t b = 0;
  while ((std::size_t{1} << b) < n) ++b;
  return b;
}

// The radix-4 spans of a radix-4 plan: 1, 4, 16, ... while 4s <= n.
std::vector<std::size_t> Radix4Spans(std::size_t n) {
  std::vector<std::size_t> spans;
  for (std::size_t s = 1; 4 * s <= n; s *= 4) spans.push_back(s);
  return spans;
}

// Reads(shape, n): the union of the entries the stage rules name.
std::function<bool(std::size_t)> Reads(Shape shape, std::size_t n) {
  auto read = std::make_shared<std::vector<bool>>(n, false);
  if (shape == Shape::kRadix4) {
    for (std::size_t s : Radix4Spans(n)) {
      if (s == 1) continue;
      for (std::size_t q = 1; q <= 3; ++q) {
        for (std::size_t j = 0; j < s; ++j) (*read)[q * j * n / (4 * s)] = true;
      }
    }
    if (Log2(n) % 2 == 1) {
      for (std::size_t j = 0; j < n / 2; ++j) (*read)[j] = true;
    }
  } else {
    if (shape == Shape::kRadix2) (*read)[n / 4] = true;
    for (std::size_t s = 4; s < n; s *= 2) {
      for (std::size_t j = 0; j < s; ++j) (*read)[j * n / (2 * s)] = true;
    }
  }
  return [read](std::size_t k) { return k < read->size() && (*read)[k]; };
}

// SourceIndex(shape, n, p): the sample that position p of the work buffer
// receives: bit reversal (radix 2), base-4 digit reversal (radix 4, log2 n
// even), or the even samples then the odd ones, each half in base-4 digit
// reversal (radix 4 then 2).
std::size_t Reverse(std::size_t v, std::size_t digits, std::size_t bitsPerDigit) {
  std::size_t r = 0;
  for (std::size_t d = 0; d < digits; ++d) {
    r = (r << bitsPerDigit) | (v & ((std::size_t{1} << bitsPerDigit) - 1));
    v >>= bitsPerDigit;
  }
  return r;
}
std::size_t SourceIndex(Shape shape, std::size_t n, std::size_t p) {
  const std::size_t bits = Log2(n);
  if (shape != Shape::kRadix4) return Reverse(p, bits, 1);
  if (bits % 2 == 0) return Reverse(p, bits / 2, 2);
  const std::size_t h = n / 2;
  return p / h + 2 * Reverse(p % h, (bits - 1) / 2, 2);
}

// ---------------------------------------------------------------------------
// The scalar model: the same operations in the same order, each rounded as
// the member rounds it (the test is built without contraction, so a * b + c
// is two roundings and std::fma one).

C Product(C x, C w, bool plain, bool inverse) {
  const float xr = x.real(), xi = x.imag(), wr = w.real(), wi = w.imag();
  if (plain) {  // the inverse flips the twiddle's imaginary sign first
    const float v = inverse ? -wi : wi;
    return C(xr * wr - xi * v, xi * wr + xr * v);
  }
  if (!inverse) return C(std::fma(xr, wr, -(xi * wi)), std::fma(xi, wr, xr * wi));
  return C(std::fma(xr, wr, xi * wi), std::fma(xi, wr, -(xr * wi)));
}

C RotateMinusI(C t, bool inverse) {
  return inverse ? C(-t.imag(), t.real()) : C(t.imag(), -t.real());
}

void Butterfly4(C& a0, C& a1, C& a2, C& a3, bool inverse) {
  const C t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3;
  const C t3 = RotateMinusI(a1 - a3, inverse);
  a0 = t0 + t2;
  a1 = t1 + t3;
  a2 = t0 - t2;
  a3 = t1 - t3;
}

std::vector<C> Model(Shape shape, std::size_t n, bool inverse, const std::vector<C>& src,
                     const std::vector<C>& w) {
  std::vector<C> x(n);
  for (std::size_t p = 0; p < n; ++p) x[p] = src[SourceIndex(shape, n, p)];
  const bool plain = shape == Shape::kRadix2Rotate;
  if (shape == Shape::kRadix4) {
    for (std::size_t s : Radix4Spans(n)) {
      for (std::size_t g = 0; g < n; g += 4 * s) {
        for (std::size_t j = 0; j < s; ++j) {
          C a[4];
          for (std::size_t q = 0; q < 4; ++q) {
            a[q] = x[g + j + q * s];
            if (s > 1 && q > 0) a[q] = Product(a[q], w[q * j * n / (4 * s)], false, inverse);
          }
          Butterfly4(a[0], a[1], a[2], a[3], inverse);
          for (std::size_t q = 0; q < 4; ++q) x[g + j + q * s] = a[q];
        }
      }
    }
    if (Log2(n) % 2 == 1) {
      for (std::size_t j = 0; j < n / 2; ++j) {
        const C a = x[j], b = Product(x[j + n / 2], w[j], false, inverse);
        x[j] = a + b;
        x[j + n / 2] = a - b;
      }
    }
  } else {
    for (std::size_t s = 1; s < n; s *= 2) {
      for (std::size_t g = 0; g < n; g += 2 * s) {
        for (std::size_t j = 0; j < s; ++j) {
          C b = x[g + j + s];
          if (s == 2 && j == 1) {
            b = plain ? RotateMinusI(b, inverse) : Product(b, w[n / 4], false, inverse);
          } else if (s >= 4) {
            b = Product(b, w[j * n / (2 * s)], plain, inverse);
          }
          const C a = x[g + j];
          x[g + j] = a + b;
          x[g + j + s] = a - b;
        }
      }
    }
  }
  if (inverse) {
    const float scale = 1.0f / static_cast<float>(n);
    for (C& v : x) v = C(v.real() * scale, v.imag() * scale);
  }
  return x;
}

// ---------------------------------------------------------------------------
// The members.

struct Case {
  fixedtest::Member<C> m;
  Shape shape;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.m.name; }

std::vector<Case> Cases() {
  const auto row = [](const char* name, fftypes::CodeletFunc<C> forward,
                      fftypes::CodeletFunc<C> inverse, std::size_t n, Shape shape) {
    return Case{{name, forward, inverse, n, Reads(shape, n)}, shape};
  };
  return {
      row("Size128Radix2", ForwardAVX2Size128Radix2Complex64Asm,
          InverseAVX2Size128Radix2Complex64Asm, 128, Shape::kRadix2Rotate),
      row("Size128Radix4Then2", ForwardAVX2Size128Radix4Then2Complex64Asm,
          InverseAVX2Size128Radix4Then2Complex64Asm, 128, Shape::kRadix4),
      row("Size256Radix2", ForwardAVX2Size256Radix2Complex64Asm,
          InverseAVX2Size256Radix2Complex64Asm, 256, Shape::kRadix2),
      row("Size256Radix4", ForwardAVX2Size256Radix4Complex64Asm,
          InverseAVX2Size256Radix4Complex64Asm, 256, Shape::kRadix4),
      row("Size512Radix2", ForwardAVX2Size512Radix2Complex64Asm,
          InverseAVX2Size512Radix2Complex64Asm, 512, Shape::kRadix2),
      row("Size512Radix4Then2", ForwardAVX2Size512Radix4Then2Complex64Asm,
          InverseAVX2Size512Radix4Then2Complex64Asm, 512, Shape::kRadix4),
      row("Size2048Radix4Then2", ForwardAVX2Size2048Radix4Then2Complex64Asm,
          InverseAVX2Size2048Radix4Then2Complex64Asm, 2048, Shape::kRadix4),
      row("Size8192Radix4Then2", ForwardAVX2Size8192Radix4Then2Complex64Asm,
          InverseAVX2Size8192Radix4Then2Complex64Asm, 8192, Shape::kRadix4),
  };
}

class FixedLargeAVX2Test : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
  const fixedtest::Member<C>& member() const { return GetParam().m; }
};

INSTANTIATE_TEST_SUITE_P(Members, FixedLargeAVX2Test, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.m.name); });

TEST_P(FixedLargeAVX2Test, MatchesTheReferenceInAndOutOfPlace) {
  fixedtest::ExpectMatchesReference(member());
}

// The stage plan bit for bit: the fused and the plain products where the
// member has them, the exact -i of the 128-point radix-2 pair, the inverse
// scale on each part.
TEST_P(FixedLargeAVX2Test, EqualsTheScalarModelOfItsPlanBitForBit) {
  const Case& c = GetParam();
  const std::vector<C> src = testutil::Noise<C>(c.m.n, 11);
  const std::vector<C> twiddle = testutil::TwiddleTable<C>(c.m.n);
  for (bool inverse : {false, true}) {
    std::vector<C> dst(c.m.n), scratch(c.m.n);
    ASSERT_TRUE((inverse ? c.m.inverse : c.m.forward)(dst, src, twiddle, scratch));
    const std::vector<C> want = Model(c.shape, c.m.n, inverse, src, twiddle);
    std::size_t differ = 0;
    for (std::size_t k = 0; k < c.m.n; ++k) {
      if (std::memcmp(&dst[k], &want[k], sizeof(C)) != 0) ++differ;
    }
    EXPECT_EQ(differ, 0u) << (inverse ? "inverse" : "forward");
  }
}

TEST_P(FixedLargeAVX2Test, ReadsOnlyItsTwiddleEntries) {
  fixedtest::ExpectReadsExactlyItsTwiddles(member());
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(FixedLargeAVX2Test, RefusesWrongLengthsBeforeWriting) {
  fixedtest::ExpectRefusals(member());
}

TEST_P(FixedLargeAVX2Test, ScratchOnlyAsTheInPlaceWorkBuffer) {
  fixedtest::ExpectScratchOnlyAsTheInPlaceWorkBuffer(member());
}

// An impulse at index 0 gives exactly n ones forward and n values 1/n
// inverse.
TEST_P(FixedLargeAVX2Test, ImpulseIsExact) {
  fixedtest::ExpectExactImpulse(member());
}

// No call allocates or locks, also on a small stack.
TEST_P(FixedLargeAVX2Test, AllocatesNothingOnASmallStack) {
  fixedtest::ExpectNoAllocationOnASmallStack(member());
}

// ---------------------------------------------------------------------------
// Plans of every power of two.

template <class T>
std::span<const kernels::CodeletRow<T>> AVX2Rows() {
  if constexpr (std::is_same_v<T, Complex64>) {
    return kernels::avx2DITCodeletRows64();
  } else {
    return kernels::avx2DITCodeletRows128();
  }
}

template <class T>
class AVX2PlansTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(AVX2PlansTest, Precisions);

// With AVX2 and FMA (and no AVX-512, whose rows would lead), the fast plan
// and the general plan of every power of two from 4 to 65536 name an AVX2
// row whose kernel is written in AVX2 code, and transform correctly. The one
// AVX2 row without a kernel of its own is the double-precision 4-point row,
// which by design runs the portable 4-point pair.
TYPED_TEST(AVX2PlansTest, EveryPowerOfTwoRunsAnAVX2Kernel) {
  using T = TypeParam;
  const cpu::Features f = cpu::testutil::ProcessorFeatures();
  if (!f.HasAVX2 || !f.HasFMA) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  if (f.HasAVX512) GTEST_SKIP() << "the AVX-512 rows lead on this processor";
  const auto rows = AVX2Rows<T>();
  const auto find = [&](std::size_t n, const std::string& signature) {
    const kernels::CodeletRow<T>* found = nullptr;
    for (const auto& row : rows) {
      if (row.Size == static_cast<std::int64_t>(n) && row.Signature == signature) found = &row;
    }
    return found;
  };
  for (std::size_t n = 4; n <= 65536; n *= 2) {
    SCOPED_TRACE(n);
    auto fast = NewFastPlan<T>(static_cast<std::int64_t>(n));
    auto plan = NewPlan<T>(static_cast<std::int64_t>(n));
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(plan.has_value());
    for (const std::string& algorithm : {fast->Algorithm(), plan->Algorithm()}) {
      const kernels::CodeletRow<T>* row = find(n, algorithm);
      ASSERT_NE(row, nullptr) << algorithm << " is not an AVX2 row";
      const bool portableByDesign = std::is_same_v<T, Complex128> && n == 4;
      EXPECT_NE(row->Kernel.empty(), !portableByDesign) << algorithm;
    }
    const std::vector<T> in = testutil::Noise<T>(n, 9);
    std::vector<T> out(n), out2(n), back(n);
    fast->Forward(out, in);
    fast->Inverse(back, out);
    ASSERT_TRUE(plan->Forward(out2, in).has_value());
    const auto& want = testutil::NoiseReference(n, false, 9);
    EXPECT_LE(testutil::RelativeRMSError(out, want), testutil::RMSTolerance<T>(n));
    EXPECT_LE(testutil::RelativeRMSError(out2, want), testutil::RMSTolerance<T>(n));
    EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const T>(in))),
              testutil::RMSTolerance<T>(n));
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
