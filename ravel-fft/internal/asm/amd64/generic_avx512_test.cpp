// The AVX-512 radix-2 transforms of any power of two, run on the emulated
// copy of their bodies through the same wrapper the module's kernels use
// (RunRadix2AVX512, with the gate ProcessorRunsAll): every power of two from
// 16 in both directions and precisions, in and out of place, against the
// long-double reference; the refusals; scratch untouched out of place. Then
// the module's kernels themselves, which on a processor without AVX-512 run
// the portable transform.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/generic_avx512.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/avx512_radix2_codelet.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Complex;
using fftypes::Real;

template <Complex T>
using TableKernel = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                             std::span<const std::int64_t>);

// The emulated bodies behind the module's wrapper, and the module's kernels.
template <Complex T>
struct Pair;
template <>
struct Pair<Complex64> {
  static constexpr TableKernel<Complex64> kEmulatedForward =
      RunRadix2AVX512<Complex64, false, avx512_emulated::radix2Complex64, ProcessorRunsAll>;
  static constexpr TableKernel<Complex64> kEmulatedInverse =
      RunRadix2AVX512<Complex64, true, avx512_emulated::radix2Complex64, ProcessorRunsAll>;
  static constexpr TableKernel<Complex64> kForward = ForwardAVX512Complex64Asm;
  static constexpr TableKernel<Complex64> kInverse = InverseAVX512Complex64Asm;
};
template <>
struct Pair<Complex128> {
  static constexpr TableKernel<Complex128> kEmulatedForward =
      RunRadix2AVX512<Complex128, false, avx512_emulated::radix2Complex128, ProcessorRunsAll>;
  static constexpr TableKernel<Complex128> kEmulatedInverse =
      RunRadix2AVX512<Complex128, true, avx512_emulated::radix2Complex128, ProcessorRunsAll>;
  static constexpr TableKernel<Complex128> kForward = ForwardAVX512Complex128Asm;
  static constexpr TableKernel<Complex128> kInverse = InverseAVX512Complex128Asm;
};

// BitReversal(n): entry i is i with its log2 n bits reversed.
std::vector<std::int64_t> BitReversal(std::size_t n) {
  const int bits = std::countr_zero(n);
  std::vector<std::int64_t> t(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    t[i] = static_cast<std::int64_t>(r);
  }
  return t;
}

// Bound(fn, n): fn with the bit-reversal table of n as its fifth array.
template <Complex T>
fftypes::Kernel<T> Bound(TableKernel<T> fn, std::size_t n) {
  return [fn, table = BitReversal(n)](std::span<T> d, std::span<const T> s, std::span<const T> w,
                                      std::span<T> x) { return fn(d, s, w, x, table); };
}

template <Complex T>
T Marker() {
  return T(Real<T>(7.25), Real<T>(-3.5));
}

template <class T>
class GenericAVX512Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProcessorRunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  }
};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(GenericAVX512Test, Precisions);

// Every power of two from 16 to 65536, both directions, in and out of
// place (CheckTransform: the reference, src unchanged, dst's tail untouched);
// in place bit for bit the out-of-place result; an out-of-place call leaves
// scratch alone, an in-place one writes it.
TYPED_TEST(GenericAVX512Test, EmulatedTransformsEveryPowerOfTwo) {
  using T = TypeParam;
  std::size_t i = 0;
  for (std::size_t n = 16; n <= 65536; n *= 2) {
    if (!base::testutil::Sampled(i++)) continue;
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<std::int64_t> table = BitReversal(n);
    const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
    for (const bool inverse : {false, true}) {
      const TableKernel<T> fn = inverse ? Pair<T>::kEmulatedInverse : Pair<T>::kEmulatedForward;
      for (const bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<T>(Bound(fn, n), n, inverse, inPlace))
            << (inverse ? "inverse" : "forward") << (inPlace ? ", in place" : "");
      }
      const std::vector<T> in = testutil::Noise<T>(n, 9);
      std::vector<T> out(n), same = in, scratch(n, Marker<T>());
      ASSERT_TRUE(fn(out, in, twiddle, scratch, table));
      EXPECT_EQ(scratch, std::vector<T>(n, Marker<T>())) << "out of place wrote scratch";
      ASSERT_TRUE(fn(same, same, twiddle, scratch, table));
      EXPECT_EQ(same, out) << "in place differs from out of place";
      EXPECT_NE(scratch, std::vector<T>(n, Marker<T>())) << "in place left scratch alone";
    }
  }
}

// The inverse of a unit impulse is exactly 1/n, of all ones the impulse.
TYPED_TEST(GenericAVX512Test, EmulatedExactCases) {
  using T = TypeParam;
  for (const std::size_t n : {std::size_t{16}, std::size_t{1024}}) {
    const std::vector<std::int64_t> table = BitReversal(n);
    const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
    std::vector<T> impulse(n, T(0, 0)), out(n), scratch(n);
    impulse[0] = T(1, 0);
    ASSERT_TRUE(Pair<T>::kEmulatedInverse(out, impulse, twiddle, scratch, table));
    EXPECT_EQ(out, std::vector<T>(n, T(Real<T>(1) / static_cast<Real<T>>(n), 0)));
    ASSERT_TRUE(Pair<T>::kEmulatedForward(out, impulse, twiddle, scratch, table));
    EXPECT_EQ(out, std::vector<T>(n, T(1, 0)));
  }
}

// The driver checks, in their order: n = 0 true with nothing touched; a
// short dst, twiddle (even n/2 entries), scratch or table false; n = 1 a
// copy (the inverse unscaled); not a power of two, or below 16, false.
// Every refusal writes nothing.
struct RefusalCase {
  const char* name;
  std::size_t n;
  std::size_t dst, twiddle, scratch, table;
  bool accepted;
};

const RefusalCase kRefusals[] = {
    {"n = 0, all empty", 0, 0, 0, 0, 0, true},
    {"n = 1", 1, 1, 1, 1, 1, true},
    {"n = 1, empty scratch", 1, 1, 1, 0, 1, false},
    {"n = 1, empty table", 1, 1, 1, 1, 0, false},
    {"n = 2", 2, 2, 2, 2, 2, false},
    {"n = 8", 8, 8, 8, 8, 8, false},
    {"n = 48", 48, 48, 48, 48, 48, false},
    {"n = 1000", 1000, 1000, 1000, 1000, 1000, false},
    {"n = 64 accepted", 64, 64, 64, 64, 64, true},
    {"dst n - 1", 64, 63, 64, 64, 64, false},
    {"twiddle n - 1", 64, 64, 63, 64, 64, false},
    {"twiddle n / 2", 64, 64, 32, 64, 64, false},
    {"scratch n - 1", 64, 64, 64, 63, 64, false},
    {"table n - 1", 64, 64, 64, 64, 63, false},
};

TYPED_TEST(GenericAVX512Test, EmulatedRefusalsWriteNothing) {
  using T = TypeParam;
  for (const RefusalCase& c : kRefusals) {
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inverse ? " inverse" : " forward"));
      const std::vector<T> src = testutil::Noise<T>(c.n, 3);
      const std::vector<T> full = testutil::TwiddleTable<T>(c.n == 0 ? 1 : c.n);
      const std::vector<T> twiddle(full.begin(),
                                   full.begin() + static_cast<std::ptrdiff_t>(c.twiddle));
      std::vector<std::int64_t> table = BitReversal(c.n == 0 ? 1 : c.n);
      table.resize(c.table);
      std::vector<T> dst(c.dst, Marker<T>()), scratch(c.scratch, Marker<T>());
      const TableKernel<T> fn = inverse ? Pair<T>::kEmulatedInverse : Pair<T>::kEmulatedForward;
      EXPECT_EQ(fn(dst, src, twiddle, scratch, table), c.accepted);
      EXPECT_EQ(scratch, std::vector<T>(c.scratch, Marker<T>()));
      if (c.n == 1 && c.accepted) {
        EXPECT_EQ(dst, src);
      } else if (!c.accepted || c.n == 0) {
        EXPECT_EQ(dst, std::vector<T>(c.dst, Marker<T>()));
      }
    }
  }
}

// The AVX-512 radix-2 codelets on the emulated kernels: their four lengths
// in both directions, in and out of place, and with overlapping arrays
// (refused or served); every other length refused
// (although the kernel could take it) and a short dst refused, nothing
// written; in place, scratch ends with the unscaled result.
TEST(AVX512Radix2CodeletTest, EmulatedCodelets) {
  if (!ProcessorRunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  constexpr fftypes::CodeletFunc<Complex64> forward =
      kernels::AVX512Radix2Codelet<Pair<Complex64>::kEmulatedForward>;
  constexpr fftypes::CodeletFunc<Complex64> inverse =
      kernels::AVX512Radix2Codelet<Pair<Complex64>::kEmulatedInverse>;
  for (const std::size_t n : {1024, 4096, 8192, 16384}) {
    for (const bool inv : {false, true}) {
      for (const bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<Complex64>(inv ? inverse : forward, n, inv, inPlace))
            << n << (inv ? " inverse" : " forward") << (inPlace ? ", in place" : "");
      }
      EXPECT_TRUE(testutil::CheckAliasing<Complex64>(inv ? inverse : forward, n))
          << n << (inv ? " inverse" : " forward");
    }
  }
  const Complex64 marker = Marker<Complex64>();
  for (const std::size_t n : {16, 512, 2048, 32768}) {
    const std::vector<Complex64> src = testutil::Noise<Complex64>(n, 2);
    const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(n);
    std::vector<Complex64> dst(n, marker), scratch(n, marker);
    EXPECT_FALSE(forward(dst, src, twiddle, scratch)) << n;
    EXPECT_FALSE(inverse(dst, src, twiddle, scratch)) << n;
    EXPECT_EQ(dst, std::vector<Complex64>(n, marker)) << n;
    EXPECT_EQ(scratch, std::vector<Complex64>(n, marker)) << n;
  }
  {
    const std::vector<Complex64> src = testutil::Noise<Complex64>(1024, 2);
    const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(1024);
    std::vector<Complex64> dst(1023, marker), scratch(1024, marker);
    EXPECT_FALSE(forward(dst, src, twiddle, scratch));
    EXPECT_EQ(dst, std::vector<Complex64>(1023, marker));
    EXPECT_EQ(scratch, std::vector<Complex64>(1024, marker));
  }
  const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(4096);
  for (const bool inv : {false, true}) {
    std::vector<Complex64> x = testutil::Noise<Complex64>(4096, 3), scratch(4096);
    ASSERT_TRUE((inv ? inverse : forward)(x, x, twiddle, scratch));
    const float s = inv ? 1.0f / 4096.0f : 1.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(x[i], Complex64(scratch[i].real() * s, scratch[i].imag() * s)) << i;
    }
  }
}

// The module's kernels: the same refusals, and a transform on every
// processor (the AVX-512 body here only where the processor has AVX-512).
TYPED_TEST(GenericAVX512Test, ModuleKernelsTransform) {
  using T = TypeParam;
  for (const std::size_t n : {std::size_t{16}, std::size_t{512}, std::size_t{4096}}) {
    for (const bool inverse : {false, true}) {
      const TableKernel<T> fn = inverse ? Pair<T>::kInverse : Pair<T>::kForward;
      EXPECT_TRUE(testutil::CheckTransform<T>(Bound(fn, n), n, inverse, true)) << n;
      const std::vector<T> src = testutil::Noise<T>(n, 4);
      const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
      const std::vector<std::int64_t> shortTable(n - 1, 0);
      std::vector<T> dst(n, Marker<T>()), scratch(n, Marker<T>());
      EXPECT_FALSE(fn(dst, src, twiddle, scratch, shortTable));
      EXPECT_EQ(dst, std::vector<T>(n, Marker<T>()));
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
