#include "ravel-fft/internal/asm/amd64/mixed_radix_stages.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/mixed_radix_avx2_path.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using testutil::LongComplex;

template <class T>
using Kernel = void (*)(std::span<T>, std::span<const T>, std::span<const T>, std::int64_t,
                        bool);

struct Radix {
  int r;
  Kernel<Complex64> k64;
  Kernel<Complex128> k128;
};

constexpr Radix kRadices[] = {
    {3, MixedRadixStage3Complex64AVX2Asm, MixedRadixStage3Complex128AVX2Asm},
    {5, MixedRadixStage5Complex64AVX2Asm, MixedRadixStage5Complex128AVX2Asm},
    {7, MixedRadixStage7Complex64AVX2Asm, MixedRadixStage7Complex128AVX2Asm},
    {11, MixedRadixStage11Complex64AVX2Asm, MixedRadixStage11Complex128AVX2Asm},
};

template <class T>
Kernel<T> kernelOf(const Radix& radix) {
  if constexpr (std::same_as<T, Complex64>) {
    return radix.k64;
  } else {
    return radix.k128;
  }
}

template <class T>
constexpr std::int64_t kStep = std::same_as<T, Complex64> ? 4 : 2;

template <class T>
T Marker() {
  return T(-777.0f, 333.0f);
}

// stageTable<T>(r, span, inverse): the engine's stage table for n = r*span
// (entry k*span + j = exp(-+2 pi i kj/n)), row 0 NaN: the kernels never read
// it.
template <class T>
std::vector<T> stageTable(int r, std::int64_t span, bool inverse) {
  using F = fftypes::Real<T>;
  const std::int64_t n = r * span;
  std::vector<T> table(static_cast<std::size_t>(n));
  const F nan = std::numeric_limits<F>::quiet_NaN();
  for (std::int64_t j = 0; j < span; ++j) table[static_cast<std::size_t>(j)] = T(nan, nan);
  for (std::int64_t k = 1; k < r; ++k) {
    for (std::int64_t j = 0; j < span; ++j) {
      const long double angle =
          -2 * std::numbers::pi_v<long double> * static_cast<long double>((k * j) % n) /
          static_cast<long double>(n);
      const F im = static_cast<F>(std::sin(angle));
      table[static_cast<std::size_t>(k * span + j)] =
          T(static_cast<F>(std::cos(angle)), inverse ? -im : im);
    }
  }
  return table;
}

// referenceColumn(src, table, r, span, j, inverse): the r outputs of column j
// in long double: x_0 = src[j], x_k = src[k*span + j] * table[k*span + j],
// then the unscaled r-point DFT (exp(-+2 pi i kq/r)).
template <class T>
std::vector<LongComplex> referenceColumn(const std::vector<T>& src, const std::vector<T>& table,
                                         int r, std::int64_t span, std::int64_t j,
                                         bool inverse) {
  std::vector<LongComplex> x(static_cast<std::size_t>(r));
  for (int k = 0; k < r; ++k) {
    const auto i = static_cast<std::size_t>(k * span + j);
    const LongComplex v(src[i].real(), src[i].imag());
    x[static_cast<std::size_t>(k)] =
        k == 0 ? v : v * LongComplex(table[i].real(), table[i].imag());
  }
  std::vector<LongComplex> y(static_cast<std::size_t>(r));
  for (int q = 0; q < r; ++q) {
    LongComplex sum = 0;
    for (int k = 0; k < r; ++k) {
      const long double angle = (inverse ? 2 : -2) * std::numbers::pi_v<long double> *
                                static_cast<long double>((k * q) % r) / r;
      sum += x[static_cast<std::size_t>(k)] * LongComplex(std::cos(angle), std::sin(angle));
    }
    y[static_cast<std::size_t>(q)] = sum;
  }
  return y;
}

// checkStage<T>(radix, span, inverse, src, table): runs the kernel out of place
// (dst longer than r*span, pre-filled with the marker) and in place; the
// computed columns match the reference, every other element of dst keeps the
// marker, src is unchanged, and in place gives the same bits.
template <class T>
void checkStage(const Radix& radix, std::int64_t span, bool inverse, const std::vector<T>& src,
                const std::vector<T>& table) {
  const int r = radix.r;
  const auto n = static_cast<std::size_t>(r * span);
  const std::int64_t m = span - span % kStep<T>;
  std::vector<T> dst(n + 5, Marker<T>());
  const std::vector<T> srcBefore = src;
  kernelOf<T>(radix)(dst, src, table, span, inverse);
  EXPECT_EQ(src, srcBefore);
  std::vector<T> got;
  std::vector<LongComplex> want;
  for (std::int64_t j = 0; j < span; ++j) {
    const auto y = referenceColumn(src, table, r, span, j, inverse);
    for (int q = 0; q < r; ++q) {
      const T v = dst[static_cast<std::size_t>(q * span + j)];
      if (j < m) {
        got.push_back(v);
        want.push_back(y[static_cast<std::size_t>(q)]);
      } else {
        EXPECT_EQ(v, Marker<T>()) << "column " << j << " row " << q << " was written";
      }
    }
  }
  for (std::size_t i = n; i < dst.size(); ++i) EXPECT_EQ(dst[i], Marker<T>()) << i;
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(got), want),
            testutil::RMSTolerance<T>(static_cast<std::size_t>(r), 4));

  std::vector<T> inPlace = src;
  for (std::int64_t j = m; j < span; ++j) {
    for (int q = 0; q < r; ++q) inPlace[static_cast<std::size_t>(q * span + j)] = Marker<T>();
  }
  kernelOf<T>(radix)(inPlace, inPlace, table, span, inverse);
  EXPECT_EQ(inPlace, std::vector<T>(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(n)));
}

template <class T>
class MixedRadixStageKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProcessorRunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MixedRadixStageKernelTest, Precisions);

// Spans 1 to 13 with the engine's stage tables: columns below span rounded
// down to the step are the twiddled DFT, the rest of dst is untouched (all of
// it below one step), and dst = src gives the same bits.
TYPED_TEST(MixedRadixStageKernelTest, SpansComputeWholeStepsOnly) {
  using T = TypeParam;
  for (const Radix& radix : kRadices) {
    for (std::int64_t span = 1; span <= 13; ++span) {
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "radix " << radix.r << " span " << span
                                          << (inverse ? " inverse" : " forward"));
        const auto n = static_cast<std::size_t>(radix.r * span);
        checkStage<T>(radix, span, inverse, testutil::Noise<T>(n, 7 + span),
                      stageTable<T>(radix.r, span, inverse));
      }
    }
  }
}

// With every entry of rows 1..r-1 equal to one the kernel is the plain
// r-point DFT of each column: forward, and the unscaled inverse.
TYPED_TEST(MixedRadixStageKernelTest, UnitTableGivesThePlainDFT) {
  using T = TypeParam;
  for (const Radix& radix : kRadices) {
    constexpr std::int64_t span = 8;
    const auto n = static_cast<std::size_t>(radix.r * span);
    std::vector<T> ones = stageTable<T>(radix.r, span, false);
    for (std::size_t i = span; i < n; ++i) ones[i] = T(1, 0);
    const std::vector<T> src = testutil::Noise<T>(n, 3);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "radix " << radix.r << " inverse " << inverse);
      std::vector<T> dst(n);
      kernelOf<T>(radix)(dst, src, ones, span, inverse);
      for (std::int64_t j = 0; j < span; ++j) {
        std::vector<T> column, out;
        for (int q = 0; q < radix.r; ++q) {
          column.push_back(src[static_cast<std::size_t>(q * span + j)]);
          out.push_back(dst[static_cast<std::size_t>(q * span + j)]);
        }
        std::vector<LongComplex> want = testutil::NaiveDFT(std::span<const T>(column), inverse);
        if (inverse) {
          for (LongComplex& w : want) w *= static_cast<long double>(radix.r);
        }
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(out), want),
                  testutil::RMSTolerance<T>(static_cast<std::size_t>(radix.r), 4))
            << "column " << j;
      }
    }
  }
}

// The rounding of the kernels, bit for bit, against a scalar model of the
// stage: the twiddle product rounds x.im * w.im and x.im * w.re and fuses
// the rest; t_q accumulates with one fused multiply-add per term from x_0;
// u_q starts from a rounded product and fuses each later term; the
// coefficients are the single-precision values correctly rounded and, in
// double precision, the stored values below.
template <class F>
struct Coefficients {
  std::vector<F> c, s;  // index m - 1 for m = 1 .. (r-1)/2
};

template <class F>
Coefficients<F> coefficientsOf(int r) {
  if constexpr (std::same_as<F, double>) {
    switch (r) {
      case 3:
        return {{-0.5}, {0.8660254037844386}};
      case 5:
        return {{0.30901699437494745, -0.8090169943749475},
                {0.9510565162951535, 0.5877852522924732}};
      case 7:
        return {{0.6234898018587336, -0.22252093395631434, -0.900968867902419},
                {0.7818314824680298, 0.9749279121818237, 0.43388373911755823}};
      default:
        return {{0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285,
                 -0.9594929736144974},
                {0.5406408174555976, 0.9096319953545183, 0.9898214418809328, 0.7557495743542584,
                 0.2817325568414296}};
    }
  } else {
    Coefficients<F> out;
    for (int m = 1; m <= (r - 1) / 2; ++m) {
      const long double angle = 2 * std::numbers::pi_v<long double> * m / r;
      out.c.push_back(static_cast<F>(std::cos(angle)));
      out.s.push_back(static_cast<F>(std::sin(angle)));
    }
    return out;
  }
}

template <class T>
std::vector<T> modelStage(const std::vector<T>& src, const std::vector<T>& tw, int r,
                          std::int64_t span, bool inverse) {
  using F = fftypes::Real<T>;
  const Coefficients<F> co = coefficientsOf<F>(r);
  const int h = (r - 1) / 2;
  const std::int64_t m = span - span % kStep<T>;
  std::vector<T> dst(src.size());
  for (std::int64_t j = 0; j < m; ++j) {
    std::vector<F> xr(static_cast<std::size_t>(r)), xi(static_cast<std::size_t>(r));
    xr[0] = src[static_cast<std::size_t>(j)].real();
    xi[0] = src[static_cast<std::size_t>(j)].imag();
    for (int k = 1; k < r; ++k) {
      const T x = src[static_cast<std::size_t>(k * span + j)];
      const T w = tw[static_cast<std::size_t>(k * span + j)];
      const F tr = x.imag() * w.imag();
      const F ti = x.imag() * w.real();
      xr[static_cast<std::size_t>(k)] = std::fma(w.real(), x.real(), -tr);
      xi[static_cast<std::size_t>(k)] = std::fma(w.imag(), x.real(), ti);
    }
    std::vector<F> ar(static_cast<std::size_t>(h + 1)), ai(ar), br(ar), bi(ar);
    for (int k = 1; k <= h; ++k) {
      const auto p = static_cast<std::size_t>(k), q = static_cast<std::size_t>(r - k);
      ar[p] = xr[p] + xr[q];
      ai[p] = xi[p] + xi[q];
      br[p] = xr[p] - xr[q];
      bi[p] = xi[p] - xi[q];
    }
    for (int q = 1; q <= h; ++q) {
      F tr = xr[0], ti = xi[0], ur = 0, ui = 0;
      for (int k = 1; k <= h; ++k) {
        const int mm = (k * q) % r;
        const int idx = mm <= h ? mm : r - mm;
        const F c = co.c[static_cast<std::size_t>(idx - 1)];
        const F s = mm <= h ? co.s[static_cast<std::size_t>(idx - 1)]
                            : -co.s[static_cast<std::size_t>(idx - 1)];
        const auto kk = static_cast<std::size_t>(k);
        tr = std::fma(ar[kk], c, tr);
        ti = std::fma(ai[kk], c, ti);
        if (k == 1) {
          ur = br[kk] * s;
          ui = bi[kk] * s;
        } else {
          ur = std::fma(br[kk], s, ur);
          ui = std::fma(bi[kk], s, ui);
        }
      }
      // omega u: -i u = (u.im, -u.re) forward, +i u = (-u.im, u.re) inverse.
      const F wr = inverse ? -ui : ui;
      const F wi = inverse ? ur : -ur;
      dst[static_cast<std::size_t>(q * span + j)] = T(tr + wr, ti + wi);
      dst[static_cast<std::size_t>((r - q) * span + j)] = T(tr - wr, ti - wi);
    }
    F sr, si;
    if (r == 5) {
      sr = (ar[1] + ar[2]) + xr[0];
      si = (ai[1] + ai[2]) + xi[0];
    } else {
      sr = xr[0];
      si = xi[0];
      for (int k = 1; k <= h; ++k) {
        sr += ar[static_cast<std::size_t>(k)];
        si += ai[static_cast<std::size_t>(k)];
      }
    }
    dst[static_cast<std::size_t>(j)] = T(sr, si);
  }
  return dst;
}

TYPED_TEST(MixedRadixStageKernelTest, RoundsAsTheScalarModel) {
  using T = TypeParam;
  for (const Radix& radix : kRadices) {
    for (std::int64_t span : {4, 6, 9}) {
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "radix " << radix.r << " span " << span
                                          << (inverse ? " inverse" : " forward"));
        const auto n = static_cast<std::size_t>(radix.r * span);
        const std::vector<T> src = testutil::Noise<T>(n, 11);
        // A table of arbitrary values (not unit roots) makes every rounding
        // of the products visible.
        std::vector<T> table = testutil::Noise<T>(n, 12);
        const std::vector<T> want = modelStage(src, table, radix.r, span, inverse);
        std::vector<T> dst(n);
        kernelOf<T>(radix)(dst, src, table, span, inverse);
        const std::int64_t m = span - span % kStep<T>;
        for (std::int64_t j = 0; j < m; ++j) {
          for (int q = 0; q < radix.r; ++q) {
            const auto i = static_cast<std::size_t>(q * span + j);
            EXPECT_EQ(dst[i], want[i]) << "column " << j << " row " << q;
          }
        }
      }
    }
  }
}

// The kernels trust the engine's gate for the lengths, but a call with
// arrays shorter than radix * span is a contract violation, never a read or
// write past an array.
TYPED_TEST(MixedRadixStageKernelTest, ShortArraysAreAFault) {
  using T = TypeParam;
  const Kernel<T> kernel = kernelOf<T>(kRadices[1]);
  std::vector<T> dst(40), src(40), table(40);
  EXPECT_THROW(kernel(std::span<T>(dst).first(39), src, table, 8, false), base::Fault);
  EXPECT_THROW(kernel(dst, std::span<const T>(src).first(39), table, 8, false), base::Fault);
  EXPECT_THROW(kernel(dst, src, std::span<const T>(table).first(39), 8, false), base::Fault);
  EXPECT_THROW(kernel(dst, src, table, -1, false), base::Fault);
  EXPECT_NO_THROW(kernel(dst, src, table, 8, false));
}

// The start-up registration (run with the codelet registries, in this
// binary as in the module) installs these kernels as the engine's stage
// kernels.
TEST(MixedRadixStageRegistrationTest, StartUpInstallsTheKernels) {
  const auto* k64 = fft::registeredMixedRadixStageKernels<Complex64>();
  const auto* k128 = fft::registeredMixedRadixStageKernels<Complex128>();
  ASSERT_NE(k64, nullptr);
  ASSERT_NE(k128, nullptr);
  EXPECT_EQ(k64->Stage3, &MixedRadixStage3Complex64AVX2Asm);
  EXPECT_EQ(k64->Stage5, &MixedRadixStage5Complex64AVX2Asm);
  EXPECT_EQ(k64->Stage7, &MixedRadixStage7Complex64AVX2Asm);
  EXPECT_EQ(k64->Stage11, &MixedRadixStage11Complex64AVX2Asm);
  EXPECT_EQ(k128->Stage3, &MixedRadixStage3Complex128AVX2Asm);
  EXPECT_EQ(k128->Stage5, &MixedRadixStage5Complex128AVX2Asm);
  EXPECT_EQ(k128->Stage7, &MixedRadixStage7Complex128AVX2Asm);
  EXPECT_EQ(k128->Stage11, &MixedRadixStage11Complex128AVX2Asm);
}

// Counting wrappers around the real kernels, so the engine sweep can show
// that its stages reach them.
std::atomic<int> gStageCalls{0};

template <class T, Kernel<T> kKernel>
void counted(std::span<T> dst, std::span<const T> src, std::span<const T> table,
             std::int64_t span, bool inverse) {
  gStageCalls.fetch_add(1, std::memory_order_relaxed);
  kKernel(dst, src, table, span, inverse);
}

constexpr fft::MixedRadixStageKernels<Complex64> kCounting64{
    counted<Complex64, MixedRadixStage3Complex64AVX2Asm>,
    counted<Complex64, MixedRadixStage5Complex64AVX2Asm>,
    counted<Complex64, MixedRadixStage7Complex64AVX2Asm>,
    counted<Complex64, MixedRadixStage11Complex64AVX2Asm>};
constexpr fft::MixedRadixStageKernels<Complex128> kCounting128{
    counted<Complex128, MixedRadixStage3Complex128AVX2Asm>,
    counted<Complex128, MixedRadixStage5Complex128AVX2Asm>,
    counted<Complex128, MixedRadixStage7Complex128AVX2Asm>,
    counted<Complex128, MixedRadixStage11Complex128AVX2Asm>};

template <class T>
const fft::MixedRadixStageKernels<T>* countingKernels() {
  if constexpr (std::same_as<T, Complex64>) {
    return &kCounting64;
  } else {
    return &kCounting128;
  }
}

template <class T>
void registerKernels(const fft::MixedRadixStageKernels<T>* kernels) {
  if constexpr (std::same_as<T, Complex64>) {
    fft::RegisterMixedRadixStageKernels64(kernels);
  } else {
    fft::RegisterMixedRadixStageKernels128(kernels);
  }
}

// Every 11-smooth length up to 4096 through a plan, forward and inverse,
// under AVX2 with FMA, against the long-double reference; the stages of
// radix 3, 5, 7 and 11 go through the kernels.
TYPED_TEST(MixedRadixStageKernelTest, EveryElevenSmoothLengthThroughAPlan) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
  const fft::MixedRadixStageKernels<T>* startup = fft::registeredMixedRadixStageKernels<T>();
  registerKernels<T>(countingKernels<T>());
  gStageCalls.store(0);
  std::size_t index = 0;
  for (std::int64_t n = 1; n <= 4096; ++n) {
    if (!math::IsMixedRadixSmooth(n)) continue;
    if (!base::testutil::Sampled(index++)) continue;
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    auto plan = NewPlan<T>(n);
    ASSERT_TRUE(plan);
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> src = testutil::Noise<T>(un, 1);
    for (bool inverse : {false, true}) {
      std::vector<T> dst(un);
      ASSERT_TRUE(inverse ? plan->Inverse(dst, src) : plan->Forward(dst, src));
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst),
                                           testutil::NoiseReference(un, inverse, 1)),
                testutil::RMSTolerance<T>(un, 4))
          << (inverse ? "inverse" : "forward");
    }
  }
  registerKernels<T>(startup);
  EXPECT_GT(gStageCalls.load(), 0);
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
