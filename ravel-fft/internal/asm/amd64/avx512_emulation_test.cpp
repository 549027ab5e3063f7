// The emulated copy of the AVX-512 bodies against the real instructions: on
// a processor with AVX-512 every body runs both ways on the same random data
// and the outputs must agree bit for bit (the emulation is only a stand-in
// for the tests if it computes exactly what the hardware does). Elsewhere the
// test is skipped with a message (after running each row's emulated side
// once); the emulated bodies are checked against the long-double reference
// by their own tests.
//
// One row per body and case: a body file adds its rows to Cases().
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h"
#include "ravel-fft/internal/asm/amd64/generic_avx512.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx512.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// A case: run(native) computes on fixed random data with the native body
// (true) or the emulated one (false) and returns every byte it wrote.
struct CrossCase {
  std::string name;
  std::function<std::vector<unsigned char>(bool native)> run;
};

template <Complex T>
std::vector<unsigned char> Bytes(const std::vector<T>& v) {
  std::vector<unsigned char> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// FixedSizeCase: a fixed-size body of N points (FixedSizeBody, processor.h)
// on noise with the plain N-point table, out of place and in place (dst =
// src), dst and scratch both compared.
template <Complex T>
CrossCase FixedSizeCase(std::string name, std::size_t n, FixedSizeBody<T>* native,
                        FixedSizeBody<T>* emulated) {
  return {std::move(name), [=](bool useNative) {
            FixedSizeBody<T>* body = useNative ? native : emulated;
            const std::vector<T> src = testutil::Noise<T>(n, 17);
            const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
            std::vector<T> dst(n), scratch(n), same = src, scratch2(n);
            body(dst.data(), src.data(), twiddle.data(), scratch.data());
            body(same.data(), same.data(), twiddle.data(), scratch2.data());
            std::vector<unsigned char> out = Bytes(dst);
            for (const auto* v : {&scratch, &same, &scratch2}) {
              const std::vector<unsigned char> b = Bytes(*v);
              out.insert(out.end(), b.begin(), b.end());
            }
            return out;
          }};
}

// Radix2Case: a radix-2 body of any power of two with the bit-reversal
// table of n, in and out of place.
template <Complex T>
CrossCase Radix2Case(std::string name, std::size_t n, bool inverse, Radix2AVX512Body<T>* native,
                     Radix2AVX512Body<T>* emulated) {
  return {std::move(name), [=](bool useNative) {
            Radix2AVX512Body<T>* body = useNative ? native : emulated;
            std::vector<std::int64_t> table(n);
            const int bits = std::countr_zero(n);
            for (std::size_t i = 0; i < n; ++i) {
              std::size_t r = 0;
              for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
              table[i] = static_cast<std::int64_t>(r);
            }
            const std::vector<T> src = testutil::Noise<T>(n, 19);
            const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
            std::vector<T> dst(n), scratch(n), same = src;
            body(dst.data(), src.data(), twiddle.data(), scratch.data(), table.data(), n, inverse);
            body(same.data(), same.data(), twiddle.data(), scratch.data(), table.data(), n,
                 inverse);
            std::vector<unsigned char> out = Bytes(dst);
            const std::vector<unsigned char> b = Bytes(same);
            out.insert(out.end(), b.begin(), b.end());
            return out;
          }};
}

// Radix8Case: a radix-8 pass body with the prepared table and group table
// of n and the direction's scale (the first stage scales when it is not 1).
template <Complex T>
CrossCase Radix8Case(std::string name, std::size_t n, bool inverse, Radix8Body<T>* native,
                     Radix8Body<T>* emulated) {
  return {std::move(name), [=](bool useNative) {
            using R = fftypes::Real<T>;
            Radix8Body<T>* body = useNative ? native : emulated;
            const auto sn = static_cast<std::int64_t>(n);
            std::vector<T> table(n + 8);
            if constexpr (std::is_same_v<T, Complex64>) {
              kernels::prepareTwiddleRadix8Complex64(sn, inverse, table);
            } else {
              kernels::prepareTwiddleRadix8Complex128(sn, inverse, table);
            }
            const std::size_t m = n >> (std::countr_zero(n) % 3);
            const R scale = inverse ? R(1) / static_cast<R>(n) : R(1);
            const std::vector<T> src = testutil::Noise<T>(n, 23);
            std::vector<T> work(n);
            body(reinterpret_cast<R*>(work.data()), reinterpret_cast<const R*>(src.data()),
                 kernels::radix8GroupIndices(sn).data(), reinterpret_cast<const R*>(table.data()),
                 n, m, inverse, scale);
            return Bytes(work);
          }};
}

std::vector<CrossCase> Cases() {
  std::vector<CrossCase> cases;
  // The radix-2 transform bodies.
  for (const std::size_t n : {16, 32, 64, 1024, 8192}) {
    for (const bool inverse : {false, true}) {
      const std::string dir = inverse ? " inverse" : " forward";
      cases.push_back(Radix2Case<Complex64>("radix2Complex64 n = " + std::to_string(n) + dir, n,
                                            inverse, avx512::radix2Complex64,
                                            avx512_emulated::radix2Complex64));
      cases.push_back(Radix2Case<Complex128>("radix2Complex128 n = " + std::to_string(n) + dir,
                                             n, inverse, avx512::radix2Complex128,
                                             avx512_emulated::radix2Complex128));
    }
  }
  // The fixed-size codelets (fixed_avx512_bodies.h).
#define RAVEL_FFT_FIXED_CASE(T, n, body) \
  cases.push_back(FixedSizeCase<T>(#body, n, avx512::body, avx512_emulated::body))
  RAVEL_FFT_FIXED_CASE(Complex64, 8, Forward8Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 8, Inverse8Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 16, Forward16Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 16, Inverse16Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 32, Forward32Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 32, Inverse32Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 64, Forward64Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 64, Inverse64Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 128, Forward128Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 128, Inverse128Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 256, Forward256Complex64);
  RAVEL_FFT_FIXED_CASE(Complex64, 256, Inverse256Complex64);
  RAVEL_FFT_FIXED_CASE(Complex128, 4, Forward4Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 4, Inverse4Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 8, Forward8Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 8, Inverse8Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 16, Forward16Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 16, Inverse16Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 32, Forward32Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 32, Inverse32Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 64, Forward64Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 64, Inverse64Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 128, Forward128Complex128);
  RAVEL_FFT_FIXED_CASE(Complex128, 128, Inverse128Complex128);
#undef RAVEL_FFT_FIXED_CASE
  for (std::size_t n = 32; n <= 65536; n *= 2) {
    for (const bool inverse : {false, true}) {
      const std::string dir = inverse ? " inverse" : " forward";
      if (n >= 64) {
        cases.push_back(Radix8Case<Complex64>("radix8Complex64 n = " + std::to_string(n) + dir,
                                              n, inverse, avx512::radix8Complex64,
                                              avx512_emulated::radix8Complex64));
      }
      cases.push_back(Radix8Case<Complex128>("radix8Complex128 n = " + std::to_string(n) + dir,
                                             n, inverse, avx512::radix8Complex128,
                                             avx512_emulated::radix8Complex128));
    }
  }
  return cases;
}

TEST(AVX512Emulation, NativeAndEmulatedBodiesAgreeBitForBit) {
  const std::vector<CrossCase> cases = Cases();
  ASSERT_FALSE(cases.empty());
  if (!ProcessorRunsAVX512()) {
    // Each row still runs its emulated side once, so a broken row shows here.
    if (ProcessorRunsAVX2()) {
      for (const CrossCase& c : cases) EXPECT_FALSE(c.run(false).empty()) << c.name;
    }
    GTEST_SKIP() << "this processor lacks AVX-512: the " << cases.size()
                 << " native-against-emulated cases did not run";
  }
  for (const CrossCase& c : cases) EXPECT_TRUE(c.run(true) == c.run(false)) << c.name;
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
