// The AVX-512 fixed-size kernels of both precisions. Their bodies run here
// through the emulated copy (the same sources compiled against the portable
// intrinsics), behind the same length checks as the module's kernels: every
// member, both directions, in and out of place against the long-double
// reference; the twiddle entries each member reads; the refusals, also of
// overlapping arrays; which members use scratch; that every fixed-size row
// of the AVX-512 tables is among the members; the 64-point single-precision
// body against a scalar model of the radix-2 plan, bit for bit. The module's
// own kernels must transform on this processor too (without AVX-512 through
// portable code).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h"
#include "ravel-fft/internal/asm/amd64/fixed_avx512_roots.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

namespace emu = avx512_emulated;
using fixedtest::RunsAVX2;

// Emulated<T, N, body, portable>: the kernels' wrapper around the emulated
// body, on any processor (the emulated copy needs AVX2 and FMA only).
template <fftypes::Complex T, std::size_t N, FixedSizeBody<T>* kBody,
          fftypes::CodeletFunc<T> kPortable>
bool Emulated(std::span<T> d, std::span<const T> s, std::span<const T> w, std::span<T> x) {
  return RunFixedSize<T, N, kBody, kPortable, ProcessorRunsAll, kAVX512Overlap<T, N>>(d, s, w, x);
}

std::function<bool(std::size_t)> None() {
  return [](std::size_t) { return false; };
}
std::function<bool(std::size_t)> Below(std::size_t n) {
  return [n](std::size_t k) { return k < n; };
}
std::function<bool(std::size_t)> In16() {
  return [](std::size_t k) { return k <= 4 || k == 6 || k == 9; };
}
std::function<bool(std::size_t)> Below16And18() {
  return [](std::size_t k) { return k < 16 || k == 18; };
}

// Case: one pair, emulated (the member under test) and as the module's
// kernels (native where the processor has AVX-512, portable elsewhere).
template <fftypes::Complex T>
struct Case {
  fixedtest::Member<T> emulated;
  fftypes::CodeletFunc<T> forward;
  fftypes::CodeletFunc<T> inverse;
};
using AnyCase = std::variant<Case<Complex64>, Case<Complex128>>;

std::vector<AnyCase> Cases() {
  using C64 = Case<Complex64>;
  std::vector<AnyCase> v;
  v.push_back(
      C64{{"Single8",
           Emulated<Complex64, 8, emu::Forward8Complex64, kernels::forwardDIT8Radix8Complex64>,
           Emulated<Complex64, 8, emu::Inverse8Complex64, kernels::inverseDIT8Radix8Complex64>, 8,
           None(), false},
          ForwardAVX512Size8Radix8Complex64Asm,
          InverseAVX512Size8Radix8Complex64Asm});
  v.push_back(
      C64{{"Single16",
           Emulated<Complex64, 16, emu::Forward16Complex64, kernels::forwardDIT16Radix16Complex64>,
           Emulated<Complex64, 16, emu::Inverse16Complex64, kernels::inverseDIT16Radix16Complex64>,
           16, None(), false},
          ForwardAVX512Size16Radix16Complex64Asm,
          InverseAVX512Size16Radix16Complex64Asm});
  v.push_back(C64{
      {"Single32",
       Emulated<Complex64, 32, emu::Forward32Complex64, kernels::forwardDIT32Radix4Then2Complex64>,
       Emulated<Complex64, 32, emu::Inverse32Complex64, kernels::inverseDIT32Radix4Then2Complex64>,
       32, Below16And18(), false},
      ForwardAVX512Size32Radix4Then2Complex64Asm,
      InverseAVX512Size32Radix4Then2Complex64Asm});
  v.push_back(
      C64{{"Single64Radix2",
           Emulated<Complex64, 64, emu::Forward64Complex64, kernels::forwardDIT64Radix2Complex64>,
           Emulated<Complex64, 64, emu::Inverse64Complex64, kernels::inverseDIT64Radix2Complex64>,
           64, [](std::size_t k) { return k == 8 || k == 24; }, false},
          ForwardAVX512Size64Radix2Complex64Asm,
          InverseAVX512Size64Radix2Complex64Asm});
  v.push_back(
      C64{{"Single64Radix4",
           Emulated<Complex64, 64, emu::Forward64Complex64, kernels::forwardDIT64Radix4Complex64>,
           Emulated<Complex64, 64, emu::Inverse64Complex64, kernels::inverseDIT64Radix4Complex64>,
           64, [](std::size_t k) { return k == 8 || k == 24; }, false},
          ForwardAVX512Size64Radix4Complex64Asm,
          InverseAVX512Size64Radix4Complex64Asm});
  v.push_back(C64{
      {"Single128",
       Emulated<Complex64, 128, emu::Forward128Complex64, kernels::forwardDIT128Radix2Complex64>,
       Emulated<Complex64, 128, emu::Inverse128Complex64, kernels::inverseDIT128Radix2Complex64>,
       128, Below(64), false},
      ForwardAVX512Size128Radix8Then2Complex64Asm,
      InverseAVX512Size128Radix8Then2Complex64Asm});
  v.push_back(
      C64{{"Single256",
           Emulated<Complex64, 256, emu::Forward256Complex64, kernels::forwardDIT256Complex64>,
           Emulated<Complex64, 256, emu::Inverse256Complex64, kernels::inverseDIT256Complex64>, 256,
           Below(128), true},
          ForwardAVX512Size256Radix8Then2Complex64Asm,
          InverseAVX512Size256Radix8Then2Complex64Asm});
  using C128 = Case<Complex128>;
  v.push_back(
      C128{{"Double4",
            Emulated<Complex128, 4, emu::Forward4Complex128, kernels::forwardDIT4Radix4Complex128>,
            Emulated<Complex128, 4, emu::Inverse4Complex128, kernels::inverseDIT4Radix4Complex128>,
            4, None(), false},
           ForwardAVX512Size4Radix4Complex128Asm,
           InverseAVX512Size4Radix4Complex128Asm});
  v.push_back(
      C128{{"Double8",
            Emulated<Complex128, 8, emu::Forward8Complex128, kernels::forwardDIT8Radix8Complex128>,
            Emulated<Complex128, 8, emu::Inverse8Complex128, kernels::inverseDIT8Radix8Complex128>,
            8, None(), false},
           ForwardAVX512Size8Radix8Complex128Asm,
           InverseAVX512Size8Radix8Complex128Asm});
  v.push_back(C128{
      {"Double16",
       Emulated<Complex128, 16, emu::Forward16Complex128, kernels::forwardDIT16Radix4Complex128>,
       Emulated<Complex128, 16, emu::Inverse16Complex128, kernels::inverseDIT16Radix4Complex128>,
       16, In16(), false},
      ForwardAVX512Size16Radix4Complex128Asm,
      InverseAVX512Size16Radix4Complex128Asm});
  v.push_back(C128{{"Double32",
                    Emulated<Complex128, 32, emu::Forward32Complex128,
                             kernels::forwardDIT32Radix4Then2Complex128>,
                    Emulated<Complex128, 32, emu::Inverse32Complex128,
                             kernels::inverseDIT32Radix4Then2Complex128>,
                    32, Below16And18(), false},
                   ForwardAVX512Size32Radix4Then2Complex128Asm,
                   InverseAVX512Size32Radix4Then2Complex128Asm});
  v.push_back(C128{
      {"Double64",
       Emulated<Complex128, 64, emu::Forward64Complex128, kernels::forwardDIT64Radix4Complex128>,
       Emulated<Complex128, 64, emu::Inverse64Complex128, kernels::inverseDIT64Radix4Complex128>,
       64, None(), false},
      ForwardAVX512Size64Radix4Complex128Asm,
      InverseAVX512Size64Radix4Complex128Asm});
  v.push_back(C128{{"Double128",
                    Emulated<Complex128, 128, emu::Forward128Complex128,
                             kernels::forwardDIT128Radix4Then2Complex128>,
                    Emulated<Complex128, 128, emu::Inverse128Complex128,
                             kernels::inverseDIT128Radix4Then2Complex128>,
                    128, None(), true},
                   ForwardAVX512Size128Radix4Then2Complex128Asm,
                   InverseAVX512Size128Radix4Then2Complex128Asm});
  return v;
}

std::string Name(const AnyCase& c) {
  return std::visit([](const auto& k) { return std::string(k.emulated.name); }, c);
}

class FixedAVX512Test : public ::testing::TestWithParam<AnyCase> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  }
  template <class F>
  void Visit(F f) {
    std::visit([&](const auto& c) { f(c); }, GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Members, FixedAVX512Test, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return Name(info.param); });

TEST_P(FixedAVX512Test, MatchesTheReferenceInAndOutOfPlace) {
  Visit([](const auto& c) { fixedtest::ExpectMatchesReference(c.emulated); });
}

// Out of place scratch keeps its bytes; in place only the members with a
// work buffer write it, and the result is bit for bit the out-of-place one.
template <fftypes::Complex T>
void ExpectScratchOnlyInPlaceWhereUsed(const fixedtest::Member<T>& m) {
  using R = fftypes::Real<T>;
  const T marker(R(7.25), R(-3.5));
  const std::vector<T> src = testutil::Noise<T>(m.n, 5);
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(m.n);
  const std::vector<T> untouched(m.n, marker);
  for (const auto fn : {m.forward, m.inverse}) {
    std::vector<T> dst(m.n), scratch = untouched;
    ASSERT_TRUE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(scratch, untouched) << "out of place";
    std::vector<T> same = src;
    ASSERT_TRUE(fn(same, same, twiddle, scratch));
    EXPECT_EQ(same, dst);
    if (m.usesScratch) {
      EXPECT_NE(scratch, untouched) << "in place works in scratch";
    } else {
      EXPECT_EQ(scratch, untouched) << "in place";
    }
  }
}

// The module's kernels transform on every processor: without AVX-512 (as
// here) through portable code, with it through the native bodies (whose
// bits avx512_emulation_test.cpp compares with the emulated ones).
template <fftypes::Complex T>
void ExpectModuleKernelsTransform(const Case<T>& c) {
  for (bool inverse : {false, true}) {
    const auto fn = inverse ? c.inverse : c.forward;
    EXPECT_TRUE(testutil::CheckTransform<T>(fn, c.emulated.n, inverse, false));
    EXPECT_TRUE(testutil::CheckTransform<T>(fn, c.emulated.n, inverse, true));
    EXPECT_TRUE(testutil::CheckRefusals<T>(fn, c.emulated.n));
  }
}

TEST_P(FixedAVX512Test, ReadsOnlyItsTwiddleEntries) {
  Visit([](const auto& c) { fixedtest::ExpectReadsExactlyItsTwiddles(c.emulated); });
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(FixedAVX512Test, RefusesWrongLengthsBeforeWriting) {
  Visit([](const auto& c) { fixedtest::ExpectRefusals(c.emulated); });
}

TEST_P(FixedAVX512Test, OverlappingArraysAreRefusedOrServed) {
  Visit([](const auto& c) { fixedtest::ExpectOverlapsRefusedOrServed(c.emulated); });
}

TEST_P(FixedAVX512Test, ScratchOnlyAsTheInPlaceWorkBuffer) {
  Visit([](const auto& c) { ExpectScratchOnlyInPlaceWhereUsed(c.emulated); });
}

// An impulse at index 0 gives exactly n ones forward and n values 1/n
// inverse.
TEST_P(FixedAVX512Test, ImpulseIsExact) {
  Visit([](const auto& c) { fixedtest::ExpectExactImpulse(c.emulated); });
}

TEST_P(FixedAVX512Test, AllocatesNothingOnASmallStack) {
  Visit([](const auto& c) { fixedtest::ExpectNoAllocationOnASmallStack(c.emulated); });
}

TEST_P(FixedAVX512Test, ModuleKernelsTransformOnThisProcessor) {
  Visit([](const auto& c) { ExpectModuleKernelsTransform(c); });
}

// Every fixed-size row of the AVX-512 registration tables has its pair among
// the cases, so the emulated checks above cover the whole family.
template <fftypes::Complex T>
void ExpectEveryFixedSizeRowHasACase(std::span<const kernels::CodeletRow<T>> rows) {
  const std::vector<AnyCase> cases = Cases();
  for (const kernels::CodeletRow<T>& row : rows) {
    if (row.Kernel.find("Size") == std::string_view::npos) continue;
    bool found = false;
    for (const AnyCase& any : cases) {
      const Case<T>* c = std::get_if<Case<T>>(&any);
      found = found || (c != nullptr && c->forward == row.Forward && c->inverse == row.Inverse);
    }
    EXPECT_TRUE(found) << row.Signature;
  }
}

TEST(FixedAVX512CoverageTest, EveryRegisteredFixedSizeRowHasACase) {
  ExpectEveryFixedSizeRowHasACase<Complex64>(kernels::avx512DITCodeletRows64());
  ExpectEveryFixedSizeRowHasACase<Complex128>(kernels::avx512DITCodeletRows128());
}

// The 64-point single-precision plan, as the radix-2 pair describes it: rows
// in bit-reversed order through three radix-2 levels per column, the cross
// factors, then the same for the rows of the transposed matrix, with every
// product in the fused form of the kernels (swapped value times the
// imaginary part rounded, then one fused step with the real part). The body
// is written as radix-4 butterflies over the even and the odd rows; both
// pairs run it, so it must give these bits in both directions.
class Radix2Plan64 {
 public:
  Radix2Plan64(bool inverse, Complex64 w8, Complex64 w8cubed)
      : inverse_(inverse), w8_(w8), w8cubed_(w8cubed) {}

  std::vector<Complex64> Transform(const std::vector<Complex64>& x) const {
    Complex64 y[8][8];  // y[k1][c]: column c at frequency k1
    for (std::size_t c = 0; c < 8; ++c) {
      Complex64 col[8];
      for (std::size_t r = 0; r < 8; ++r) col[r] = x[8 * r + c];
      Eight(col);
      y[0][c] = col[0];
      for (std::size_t k1 = 1; k1 < 8; ++k1) {
        const avx512_roots::Root w = avx512_roots::RootOf(64, k1 * c);
        y[k1][c] = Product(col[k1], Complex64(static_cast<float>(w.re), static_cast<float>(w.im)));
      }
    }
    std::vector<Complex64> out(64);
    for (std::size_t k1 = 0; k1 < 8; ++k1) {
      Eight(y[k1]);
      for (std::size_t k2 = 0; k2 < 8; ++k2) {
        const Complex64 v = y[k1][k2];
        out[k1 + 8 * k2] = inverse_ ? Complex64(v.real() * 0x1p-6f, v.imag() * 0x1p-6f) : v;
      }
    }
    return out;
  }

 private:
  // x w (forward) or x conj(w) (inverse).
  Complex64 Product(Complex64 x, Complex64 w) const {
    const float t0 = x.imag() * w.imag();
    const float t1 = x.real() * w.imag();
    if (inverse_) return {std::fma(x.real(), w.real(), t0), std::fma(x.imag(), w.real(), -t1)};
    return {std::fma(x.real(), w.real(), -t0), std::fma(x.imag(), w.real(), t1)};
  }
  // x times -i (forward) or +i (inverse).
  Complex64 Rotate(Complex64 x) const {
    return inverse_ ? Complex64(-x.imag(), x.real()) : Complex64(x.imag(), -x.real());
  }
  // The 8-point transform in place: three radix-2 levels over the values in
  // the order 0, 4, 2, 6, 1, 5, 3, 7.
  void Eight(Complex64 (&v)[8]) const {
    Complex64 s[4], d[4];  // level 1: s[j] = v[j] + v[j + 4], d[j] = v[j] - v[j + 4]
    for (std::size_t j = 0; j < 4; ++j) {
      s[j] = v[j] + v[j + 4];
      d[j] = v[j] - v[j + 4];
    }
    // Level 2: the 4-point transforms of the even (e) and the odd (o) values.
    const Complex64 e[4] = {s[0] + s[2], d[0] + Rotate(d[2]), s[0] - s[2], d[0] - Rotate(d[2])};
    const Complex64 o[4] = {s[1] + s[3], d[1] + Rotate(d[3]), s[1] - s[3], d[1] - Rotate(d[3])};
    // Level 3: the factors 1, W8, -i, W8^3.
    const Complex64 t[4] = {o[0], Product(o[1], w8_), Rotate(o[2]), Product(o[3], w8cubed_)};
    for (std::size_t k = 0; k < 4; ++k) {
      v[k] = e[k] + t[k];
      v[k + 4] = e[k] - t[k];
    }
  }

  bool inverse_;
  Complex64 w8_, w8cubed_;
};

TEST(FixedAVX512SixtyFourTest, BodyGivesTheBitsOfTheRadix2Plan) {
  if (!RunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  using Fn = fftypes::CodeletFunc<Complex64>;
  struct Kernel {
    const char* name;
    Fn forward, inverse;
  };
  std::vector<Kernel> runs = {
      {"emulated body",
       Emulated<Complex64, 64, emu::Forward64Complex64, kernels::forwardDIT64Radix2Complex64>,
       Emulated<Complex64, 64, emu::Inverse64Complex64, kernels::inverseDIT64Radix2Complex64>}};
  if (ProcessorRunsAVX512()) {
    runs.push_back({"radix-2 pair", ForwardAVX512Size64Radix2Complex64Asm,
                    InverseAVX512Size64Radix2Complex64Asm});
    runs.push_back({"radix-4 pair", ForwardAVX512Size64Radix4Complex64Asm,
                    InverseAVX512Size64Radix4Complex64Asm});
  }
  // The plain table and one of noise: the body takes W8 and W8^3 from
  // entries 8 and 24, whatever they hold.
  for (const std::vector<Complex64>& twiddle :
       {testutil::TwiddleTable<Complex64>(64), testutil::Noise<Complex64>(64, 9)}) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      const std::vector<Complex64> src = testutil::Noise<Complex64>(64, seed);
      for (bool inverse : {false, true}) {
        const std::vector<Complex64> want =
            Radix2Plan64(inverse, twiddle[8], twiddle[24]).Transform(src);
        for (const Kernel& k : runs) {
          std::vector<Complex64> got(64), scratch(64);
          ASSERT_TRUE((inverse ? k.inverse : k.forward)(got, src, twiddle, scratch));
          EXPECT_EQ(std::memcmp(got.data(), want.data(), 64 * sizeof(Complex64)), 0)
              << k.name << (inverse ? ", inverse" : ", forward") << ", seed " << seed;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
