// The element-wise kernels called directly: the rounding of each position
// (fused vector steps, separately rounded single-precision tail, fused
// double-precision tail), aliasing, the count taken from dst, short factors,
// and part-by-part scaling.
#include "ravel-fft/internal/asm/amd64/elementwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Complex;
using fftypes::Real;

template <class T>
bool SameBits(std::span<const T> a, std::span<const T> b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return SameBits<T>(std::span<const T>(a), std::span<const T>(b));
}

const std::vector<std::size_t> kLengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000};

// Where the AVX2 bodies ran: the kernels take the portable path with the
// same rounding on other processors, so every expectation holds either way.
void SayWhichBodies() {
  if (!ProcessorRunsAVX2()) {
    std::printf("[ note     ] no AVX2 and FMA here: the AVX2 kernels ran their portable path\n");
  }
}

// Pseudo-random parts in [-2, 2) with full mantissas, so that fused and
// separate roundings often differ.
template <Complex T>
std::vector<T> Values(std::size_t n, unsigned seed) {
  using R = Real<T>;
  std::vector<T> v(n);
  unsigned long long x = 0x9E3779B97F4A7C15ull * (seed + 1);
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<R>(static_cast<long double>(x >> 11) * 0x1p-53L * 4 - 2);
  };
  for (T& e : v) {
    const R re = next();
    e = T(re, next());
  }
  return v;
}

// Expected(p, q, fused): p q by the rule, with the final multiply-add fused
// or with its product rounded first.
template <Complex T>
T Expected(T p, T q, bool fused) {
  using R = Real<T>;
  const R tre = q.imag() * p.imag();
  const R tim = q.real() * p.imag();
  if (fused) return T(std::fma(q.real(), p.real(), -tre), std::fma(q.imag(), p.real(), tim));
  const R ure = q.real() * p.real();
  const R uim = q.imag() * p.real();
  return T(ure - tre, uim + tim);
}

// fusedBelow<T>(n): the elements that the vector steps compute.
template <Complex T>
std::size_t FusedBelow(std::size_t n) {
  return std::same_as<T, Complex64> ? n - n % 4 : n;
}

template <Complex T>
struct Kernels;
template <>
struct Kernels<Complex64> {
  static constexpr auto mul = &ComplexMulArrayComplex64AVX2Asm;
  static constexpr auto mulInPlace = &ComplexMulArrayInPlaceComplex64AVX2Asm;
  static constexpr auto scaleAVX2 = &ScaleComplex64AVX2Asm;
  static constexpr auto scaleSSE2 = &ScaleComplex64SSE2Asm;
};
template <>
struct Kernels<Complex128> {
  static constexpr auto mul = &ComplexMulArrayComplex128AVX2Asm;
  static constexpr auto mulInPlace = &ComplexMulArrayInPlaceComplex128AVX2Asm;
  static constexpr auto scaleAVX2 = &ScaleComplex128AVX2Asm;
  static constexpr auto scaleSSE2 = &ScaleComplex128SSE2Asm;
};

template <class T>
class ElementwiseTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(ElementwiseTest, Precisions);

// Values chosen so that the two roundings differ by design: (1 + e)^2 - 1
// keeps its e^2 term only when fused. Even elements differ in the real part,
// odd ones in the imaginary part. Single precision: e = 2^-12, fused gives
// 2^-11 + 2^-24, separate 2^-11; double: e = 2^-27, 2^-26 + 2^-54 against
// 2^-26. The other part is exact either way.
TYPED_TEST(ElementwiseTest, FusedVectorStepsAndTheTailRounding) {
  using T = TypeParam;
  using R = Real<T>;
  constexpr bool kSingle = std::same_as<T, Complex64>;
  const R e = kSingle ? R(0x1p-12) : R(0x1p-27);
  const R fused = kSingle ? R(0x1p-11 + 0x1p-24) : R(0x1p-26 + 0x1p-54);
  const R separate = kSingle ? R(0x1p-11) : R(0x1p-26);
  const R exact = 2 + 2 * e;
  SayWhichBodies();
  for (std::size_t n : kLengths) {
    std::vector<T> p(n), q(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (i % 2 == 0) {
        p[i] = T(1 + e, 1);
        q[i] = T(1 + e, 1);
      } else {
        p[i] = T(1 + e, -1);
        q[i] = T(1, 1 + e);
      }
    }
    std::vector<T> dst(n);
    Kernels<T>::mul(dst, p, q);
    for (std::size_t i = 0; i < n; ++i) {
      // Single precision: the last n mod 4 elements round separately.
      const R want = i < FusedBelow<T>(n) ? fused : separate;
      const T expect = i % 2 == 0 ? T(want, exact) : T(exact, want);
      EXPECT_EQ(dst[i], expect) << "n=" << n << " i=" << i;
    }
  }
}

// Every length of kLengths, arbitrary values, each form: out of place, into
// a, into b, in place, and in place squaring; dst is a window of a larger
// array whose elements outside it stay as they were.
TYPED_TEST(ElementwiseTest, ProductsFollowTheRuleInEveryForm) {
  using T = TypeParam;
  const T guard(-1234, 5678);
  constexpr std::size_t kPad = 3;
  for (std::size_t n : kLengths) {
    const std::vector<T> a = Values<T>(n, 1), b = Values<T>(n, 2);
    std::vector<T> want(n), square(n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool fused = i < FusedBelow<T>(n);
      want[i] = Expected(a[i], b[i], fused);
      square[i] = Expected(a[i], a[i], fused);
    }
    auto run = [&](const std::string& form, auto call, const std::vector<T>& init,
                   const std::vector<T>& expect) {
      std::vector<T> buf(n + 2 * kPad, guard);
      std::copy(init.begin(), init.end(), buf.begin() + kPad);
      const std::span<T> dst(buf.data() + kPad, n);
      call(dst);
      EXPECT_TRUE(SameBits<T>(dst, std::span<const T>(expect))) << form << " n=" << n;
      for (std::size_t k = 0; k < kPad; ++k) {
        EXPECT_EQ(buf[k], guard) << form << " n=" << n;
        EXPECT_EQ(buf[kPad + n + k], guard) << form << " n=" << n;
      }
    };
    run("out_of_place", [&](std::span<T> d) { Kernels<T>::mul(d, a, b); }, std::vector<T>(n, guard),
        want);
    run("dst_is_a", [&](std::span<T> d) { Kernels<T>::mul(d, d, b); }, a, want);
    run("dst_is_b", [&](std::span<T> d) { Kernels<T>::mul(d, a, d); }, b, want);
    run("in_place", [&](std::span<T> d) { Kernels<T>::mulInPlace(d, b); }, a, want);
    run("in_place_square", [&](std::span<T> d) { Kernels<T>::mulInPlace(d, d); }, a, square);
  }
}

// The count is dst's length: longer factors are read only up to it; a
// shorter factor is a broken contract, reported before anything is written.
TYPED_TEST(ElementwiseTest, CountIsTheDestinationsLength) {
  using T = TypeParam;
  const T mark(7, -7);
  for (std::size_t n : {std::size_t{1}, std::size_t{5}, std::size_t{8}}) {
    const std::vector<T> full = Values<T>(n + 1, 3), other = Values<T>(n + 1, 4);
    const std::span<const T> shortFactor(full.data(), n - 1);
    std::vector<T> dst(n, mark);
    const std::vector<T> before = dst;
    auto expectFault = [&](auto call, const char* form) {
      try {
        call();
        ADD_FAILURE() << form << " n=" << n << ": no fault";
      } catch (const base::Fault& f) {
        EXPECT_STREQ(f.what(),
                     "ravelfft: complex multiplication source shorter than destination");
      }
      EXPECT_TRUE(SameBits(dst, before)) << form << " n=" << n;
    };
    expectFault([&] { Kernels<T>::mul(dst, shortFactor, other); }, "short_a");
    expectFault([&] { Kernels<T>::mul(dst, other, shortFactor); }, "short_b");
    expectFault([&] { Kernels<T>::mulInPlace(dst, shortFactor); }, "short_src");

    // Factors one longer than dst: the extra element plays no part.
    Kernels<T>::mul(dst, full, other);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(dst[i], Expected(full[i], other[i], i < FusedBelow<T>(n))) << "n=" << n;
    }
  }
  // An empty dst reads nothing, even from empty factors.
  std::vector<T> none;
  Kernels<T>::mul(none, {}, {});
  Kernels<T>::mulInPlace(none, {});
  Kernels<T>::scaleAVX2(none, 2);
  Kernels<T>::scaleSSE2(none, 2);
}

// Both scale kernels, every length: one rounded product per part; scaling by
// 0 gives signed zeros for finite parts and NaN for infinite ones, without
// touching the other part of the element; nothing outside dst is written.
TYPED_TEST(ElementwiseTest, ScalingPartByPart) {
  using T = TypeParam;
  using R = Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  const T guard(-1234, 5678);
  struct Form {
    const char* name;
    void (*scale)(std::span<T>, R);
  };
  const Form forms[] = {{"avx2", Kernels<T>::scaleAVX2}, {"sse2", Kernels<T>::scaleSSE2}};
  for (const Form& form : forms) {
    for (std::size_t n : kLengths) {
      const std::vector<T> v = Values<T>(n, 5);
      for (R s : {R(0.3), R(-1.5), R(0)}) {
        std::vector<T> buf(n + 2, guard);
        std::copy(v.begin(), v.end(), buf.begin() + 1);
        form.scale(std::span<T>(buf.data() + 1, n), s);
        for (std::size_t i = 0; i < n; ++i) {
          const R re = v[i].real() * s, im = v[i].imag() * s;
          EXPECT_TRUE(SameBits(std::vector<T>{buf[i + 1]}, std::vector<T>{T(re, im)}))
              << form.name << " n=" << n << " i=" << i << " s=" << s;
        }
        EXPECT_EQ(buf[0], guard);
        EXPECT_EQ(buf[n + 1], guard);
      }
      // Infinite parts at every position of the vector steps and the tail.
      std::vector<T> w(n);
      for (std::size_t i = 0; i < n; ++i) {
        switch (i % 3) {
          case 0: w[i] = T(inf, 2); break;
          case 1: w[i] = T(-3, -inf); break;
          default: w[i] = T(-inf, inf); break;
        }
      }
      form.scale(w, 0);
      for (std::size_t i = 0; i < n; ++i) {
        const R re = w[i].real(), im = w[i].imag();
        switch (i % 3) {
          case 0:
            EXPECT_TRUE(std::isnan(re) && im == 0 && !std::signbit(im)) << form.name << i;
            break;
          case 1:
            EXPECT_TRUE(re == 0 && std::signbit(re) && std::isnan(im)) << form.name << i;
            break;
          default:
            EXPECT_TRUE(std::isnan(re) && std::isnan(im)) << form.name << i;
            break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
