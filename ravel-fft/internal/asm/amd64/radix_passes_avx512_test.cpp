// The AVX-512 radix-8 passes and the ladder drivers over them, run on the
// emulated copy of the bodies through the same wrappers the module uses
// (RunRadix8AVX512 with the gate ProcessorRunsAll, kernels::Radix8Driver):
// every length of both precisions and directions, in and out of place,
// against the long-double reference; bit for bit the AVX2 pass (the same
// stages); the refusals of the pass and of the drivers. Then the module's
// passes and drivers, which on a processor without AVX-512 run the portable
// stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx512.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/radix8_drivers.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Real;

template <Complex T>
using PassKernel = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                            std::span<const std::int32_t>, std::int64_t, bool, Real<T>);

template <Complex T>
struct Named;

template <>
struct Named<Complex64> {
  static constexpr auto kEmulatedPass =
      RunRadix8AVX512<Complex64, avx512_emulated::radix8Complex64, ProcessorRunsAll>;
  static constexpr PassKernel<Complex64> kPass = Radix8AVX512Complex64Asm;
  static constexpr PassKernel<Complex64> kAVX2Pass = Radix8Complex64Asm;
  static constexpr CodeletFunc<Complex64> kEmulatedForward =
      kernels::Radix8Driver<Complex64, kEmulatedPass, false, kernels::radix8AVX512Limit64>;
  static constexpr CodeletFunc<Complex64> kEmulatedInverse =
      kernels::Radix8Driver<Complex64, kEmulatedPass, true, kernels::radix8AVX512Limit64>;
  static constexpr CodeletFunc<Complex64> kForward = kernels::forwardRadix8AVX512Complex64;
  static constexpr CodeletFunc<Complex64> kInverse = kernels::inverseRadix8AVX512Complex64;
  static constexpr auto kPrepare = kernels::prepareTwiddleRadix8Complex64;
  static constexpr std::int64_t kMinimum = 64;
};

template <>
struct Named<Complex128> {
  static constexpr auto kEmulatedPass =
      RunRadix8AVX512<Complex128, avx512_emulated::radix8Complex128, ProcessorRunsAll>;
  static constexpr PassKernel<Complex128> kPass = Radix8AVX512Complex128Asm;
  static constexpr PassKernel<Complex128> kAVX2Pass = Radix8Complex128Asm;
  static constexpr CodeletFunc<Complex128> kEmulatedForward =
      kernels::Radix8Driver<Complex128, kEmulatedPass, false, kernels::radix8AVX512Limit128>;
  static constexpr CodeletFunc<Complex128> kEmulatedInverse =
      kernels::Radix8Driver<Complex128, kEmulatedPass, true, kernels::radix8AVX512Limit128>;
  static constexpr CodeletFunc<Complex128> kForward = kernels::forwardRadix8AVX512Complex128;
  static constexpr CodeletFunc<Complex128> kInverse = kernels::inverseRadix8AVX512Complex128;
  static constexpr auto kPrepare = kernels::prepareTwiddleRadix8Complex128;
  static constexpr std::int64_t kMinimum = 32;
};

template <Complex T>
std::vector<T> Prepared(std::int64_t n, bool inverse) {
  std::vector<T> t(static_cast<std::size_t>(n + 8));
  Named<T>::kPrepare(n, inverse, t);
  return t;
}

// Split(n): the radix-8 length of n (n, n/2 or n/4).
std::int64_t Split(std::int64_t n) {
  const int bits = std::countr_zero(static_cast<std::uint64_t>(n));
  return n >> (bits % 3);
}

// WithTable(fn, table): fn with its prepared table, in the shape
// CheckTransform calls (the plain table it passes is replaced).
template <Complex T>
fftypes::Kernel<T> WithTable(CodeletFunc<T> fn, std::shared_ptr<const std::vector<T>> table) {
  return [fn, table](std::span<T> d, std::span<const T> s, std::span<const T>, std::span<T> x) {
    return fn(d, s, *table, x);
  };
}

template <Complex T>
T Marker() {
  return T(Real<T>(7.25), Real<T>(-3.5));
}

template <class T>
class Radix8AVX512Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProcessorRunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  }
};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(Radix8AVX512Test, Precisions);

// Every power of two from the pass's minimum to 65536, both directions,
// through the emulated drivers: within the reference's tolerance in and out
// of place (src unchanged, dst's tail untouched); overlapping arrays refused
// or served; in place bit for bit the out-of-place result; scratch untouched
// out of place; the inverse of the forward gives the input back.
TYPED_TEST(Radix8AVX512Test, EmulatedDriversTransformEveryLength) {
  using T = TypeParam;
  std::size_t i = 0;
  for (std::int64_t n = Named<T>::kMinimum; n <= 65536; n *= 2) {
    if (!base::testutil::Sampled(i++)) continue;
    SCOPED_TRACE("n = " + std::to_string(n));
    const auto un = static_cast<std::size_t>(n);
    const auto fwd = std::make_shared<const std::vector<T>>(Prepared<T>(n, false));
    const auto inv = std::make_shared<const std::vector<T>>(Prepared<T>(n, true));
    for (const bool inverse : {false, true}) {
      const CodeletFunc<T> fn = inverse ? Named<T>::kEmulatedInverse : Named<T>::kEmulatedForward;
      const auto table = inverse ? inv : fwd;
      for (const bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<T>(WithTable(fn, table), un, inverse, inPlace))
            << (inverse ? "inverse" : "forward") << (inPlace ? ", in place" : "");
      }
      EXPECT_TRUE(testutil::CheckAliasing<T>(WithTable(fn, table), un))
          << (inverse ? "inverse" : "forward");
      const std::vector<T> in = testutil::Noise<T>(un, 5);
      std::vector<T> out(un), same = in, scratch(un, Marker<T>());
      ASSERT_TRUE(fn(out, in, *table, scratch));
      EXPECT_EQ(scratch, std::vector<T>(un, Marker<T>())) << "out of place wrote scratch";
      ASSERT_TRUE(fn(same, same, *table, scratch));
      EXPECT_EQ(same, out) << "in place differs from out of place";
    }
    const std::vector<T> in = testutil::Noise<T>(un, 6);
    std::vector<T> spectrum(un), back(un), scratch(un);
    ASSERT_TRUE(Named<T>::kEmulatedForward(spectrum, in, *fwd, scratch));
    ASSERT_TRUE(Named<T>::kEmulatedInverse(back, spectrum, *inv, scratch));
    EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const T>(in))),
              testutil::RMSTolerance<T>(un))
        << "inverse of forward";
  }
}

// The scale rides on the first stage's outputs: the inverse of all ones is
// the unit impulse exactly, the forward of the impulse all ones.
TYPED_TEST(Radix8AVX512Test, EmulatedExactCases) {
  using T = TypeParam;
  for (const std::int64_t n : {Named<T>::kMinimum, std::int64_t{128}, std::int64_t{1024},
                               std::int64_t{4096}}) {
    const auto un = static_cast<std::size_t>(n);
    std::vector<T> ones(un, T(1, 0)), impulse(un, T(0, 0)), out(un), scratch(un);
    impulse[0] = T(1, 0);
    ASSERT_TRUE(Named<T>::kEmulatedInverse(out, ones, Prepared<T>(n, true), scratch));
    EXPECT_EQ(out, impulse) << n;
    ASSERT_TRUE(Named<T>::kEmulatedForward(out, impulse, Prepared<T>(n, false), scratch));
    EXPECT_EQ(out, ones) << n;
  }
}

// The AVX-512 pass runs the stages of the AVX2 pass with the same roundings:
// on this processor's AVX2 body the outputs agree bit for bit, for every
// length and both directions.
TYPED_TEST(Radix8AVX512Test, EmulatedPassGivesTheAVX2PassBits) {
  using T = TypeParam;
  for (std::int64_t n = Named<T>::kMinimum; n <= 65536; n *= 2) {
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> in = testutil::Noise<T>(un, 8);
    const std::span<const std::int32_t> groups = kernels::radix8GroupIndices(n);
    for (const bool inverse : {false, true}) {
      const std::vector<T> table = Prepared<T>(n, inverse);
      const Real<T> scale = inverse ? Real<T>(1) / static_cast<Real<T>>(n) : Real<T>(1);
      std::vector<T> a(un), b(un), scratch(un);
      ASSERT_TRUE(Named<T>::kAVX2Pass(a, in, table, scratch, groups, Split(n), inverse, scale));
      ASSERT_TRUE(
          Named<T>::kEmulatedPass(b, in, table, scratch, groups, Split(n), inverse, scale));
      EXPECT_EQ(a, b) << "n = " << n << (inverse ? " inverse" : " forward");
    }
  }
}

// Refusals of the pass: each row breaks one check of an accepted call (n =
// 1024, m = 512 unless the row says otherwise) and must write nothing.
struct RefusalCase {
  const char* name;
  std::int64_t n, m;
  std::int64_t dst, scratch, twiddle, groups;  // offsets from what the call needs
  bool accepted;
};

template <Complex T>
std::vector<RefusalCase> PassRefusals() {
  const std::int64_t low = Named<T>::kMinimum;
  return {
      {"accepted", 1024, 512, 0, 0, 0, 0, true},
      {"smallest n", low, Split(low), 0, 0, 0, 0, true},
      {"n below the minimum", low / 2, Split(low / 2), 0, 0, 0, 0, false},
      {"n not a power of two", 96, 32, 0, 0, 0, 0, false},
      {"n above 65536", 131072, 131072, 0, 0, 0, 0, false},
      {"m = n", 1024, 1024, 0, 0, 0, 0, false},
      {"m = n/4", 1024, 256, 0, 0, 0, 0, false},
      {"dst n - 1", 1024, 512, -1, 0, 0, 0, false},
      {"scratch n - 1", 1024, 512, 0, -1, 0, 0, false},
      {"twiddle n + 7", 1024, 512, 0, 0, -1, 0, false},
      {"groups n/8 - 1", 1024, 512, 0, 0, 0, -1, false},
  };
}

TYPED_TEST(Radix8AVX512Test, EmulatedPassRefusalsWriteNothing) {
  using T = TypeParam;
  for (const RefusalCase& c : PassRefusals<T>()) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<std::size_t>(c.n);
    std::vector<T> tw(n + static_cast<std::size_t>(8 + c.twiddle), T(0, 0));
    std::vector<std::int32_t> groups(n / 8 + static_cast<std::size_t>(c.groups), 0);
    const std::span<const std::int32_t> real = kernels::radix8GroupIndices(c.n);
    if (!real.empty()) {
      const std::vector<T> full = Prepared<T>(c.n, false);
      std::copy_n(full.begin(), tw.size(), tw.begin());
      std::copy_n(real.begin(), groups.size(), groups.begin());
    }
    const std::vector<T> src = testutil::Noise<T>(n, 3);
    std::vector<T> dst(n + static_cast<std::size_t>(c.dst), Marker<T>());
    std::vector<T> scratch(n + static_cast<std::size_t>(c.scratch), Marker<T>());
    EXPECT_EQ(Named<T>::kEmulatedPass(dst, src, tw, scratch, groups, c.m, false, 1), c.accepted);
    if (c.accepted) continue;
    EXPECT_EQ(dst, std::vector<T>(dst.size(), Marker<T>()));
    EXPECT_EQ(scratch, std::vector<T>(scratch.size(), Marker<T>()));
  }
}

// Refusals of the drivers: lengths outside the rule (below the minimum, not
// a power of two, above 65536) and the plain n-entry table.
TYPED_TEST(Radix8AVX512Test, EmulatedDriverRefusalsWriteNothing) {
  using T = TypeParam;
  for (const std::int64_t n : {Named<T>::kMinimum / 2, std::int64_t{8}, std::int64_t{12},
                               std::int64_t{1000}, std::int64_t{131072}}) {
    const auto un = static_cast<std::size_t>(n);
    const std::vector<T> src = testutil::Noise<T>(un, 3), tw(un + 8, T(1, 0));
    for (const CodeletFunc<T> fn : {Named<T>::kEmulatedForward, Named<T>::kEmulatedInverse}) {
      std::vector<T> dst(un, Marker<T>()), scratch(un, Marker<T>());
      EXPECT_FALSE(fn(dst, src, tw, scratch)) << n;
      EXPECT_EQ(dst, std::vector<T>(un, Marker<T>())) << n;
      EXPECT_EQ(scratch, std::vector<T>(un, Marker<T>())) << n;
    }
  }
  const std::vector<T> src = testutil::Noise<T>(256, 3), plain = testutil::TwiddleTable<T>(256);
  std::vector<T> dst(256, Marker<T>()), scratch(256, Marker<T>());
  EXPECT_FALSE(Named<T>::kEmulatedForward(dst, src, plain, scratch));
  EXPECT_EQ(dst, std::vector<T>(256, Marker<T>()));
}

// The module's passes and drivers: on this processor they transform (the
// AVX-512 bodies only where it has AVX-512) and keep the pass's minimum.
TYPED_TEST(Radix8AVX512Test, ModuleDriversTransform) {
  using T = TypeParam;
  for (const std::int64_t n : {Named<T>::kMinimum, std::int64_t{1024}, std::int64_t{32768}}) {
    const auto un = static_cast<std::size_t>(n);
    for (const bool inverse : {false, true}) {
      const auto table = std::make_shared<const std::vector<T>>(Prepared<T>(n, inverse));
      const CodeletFunc<T> fn = inverse ? Named<T>::kInverse : Named<T>::kForward;
      EXPECT_TRUE(testutil::CheckTransform<T>(WithTable(fn, table), un, inverse, true)) << n;
    }
  }
  const std::int64_t below = Named<T>::kMinimum / 2;
  const auto ub = static_cast<std::size_t>(below);
  const std::vector<T> src = testutil::Noise<T>(ub, 3);
  std::vector<T> dst(ub), scratch(ub);
  EXPECT_FALSE(Named<T>::kForward(dst, src, Prepared<T>(below, false), scratch));
  std::vector<std::int32_t> groups(ub / 8, 0);
  EXPECT_FALSE(Named<T>::kPass(dst, src, Prepared<T>(below, false), scratch, groups, Split(below),
                               false, 1));
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
