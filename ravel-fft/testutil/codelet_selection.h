// File: ravel-fft/testutil/codelet_selection.h
//
// The codelet rows a registry lookup must return, per processor feature set
// (the names of cpu/testutil/feature_sets.h) and registered size, in both
// precisions: the selection tables of the codelet registration, written out
// by hand so that tests compare the registries against them.
//
//   for (const auto& w : testutil::ExpectedWinners("avx2_fma")) ...
#ifndef RAVEL_FFT_TESTUTIL_CODELET_SELECTION_H_
#define RAVEL_FFT_TESTUTIL_CODELET_SELECTION_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace ravel::fft::testutil {

// Winner: the signatures a lookup of n returns (single, double precision).
struct Winner {
  std::int64_t n;
  std::string_view single;
  std::string_view dbl;
};

// Every size with registered rows: the powers of two 4 .. 65536 and 384.
inline constexpr std::int64_t kRegisteredSizes[] = {4,    8,    16,   32,    64,    128,
                                                    256,  384,  512,  1024,  2048,  4096,
                                                    8192, 16384, 32768, 65536};

// Generic code forced (or no SIMD level usable).
inline constexpr Winner kGenericWinners[] = {
    {4, "dit4_radix4_generic", "dit4_radix4_generic"},
    {8, "dit8_radix8_generic", "dit8_radix8_generic"},
    {16, "dit16_radix16_generic", "dit16_radix16_generic"},
    {32, "dit32_radix4_then2_generic", "dit32_radix4_then2_generic"},
    {64, "dit64_radix4_generic", "dit64_radix4_generic"},
    {128, "dit128_radix4_then2_generic", "dit128_radix4_then2_generic"},
    {256, "dit256_radix8ladder_generic", "dit256_radix8ladder_generic"},
    {384, "dit384_mixed_generic", "dit384_mixed_generic"},
    {512, "dit512_radix8ladder_generic", "dit512_radix8ladder_generic"},
    {1024, "dit1024_radix8ladder_generic", "dit1024_radix4_generic"},
    {2048, "dit2048_radix8ladder_generic", "dit2048_radix8ladder_generic"},
    {4096, "dit4096_radix8ladder_generic", "dit4096_radix8ladder_generic"},
    {8192, "dit8192_radix8ladder_generic", "dit8192_radix8ladder_generic"},
    {16384, "dit16384_radix8ladder_generic", "dit16384_radix8ladder_generic"},
    {32768, "dit32768_radix4_then2_generic", "dit32768_radix4_then2_generic"},
    {65536, "dit65536_radix4_generic", "dit65536_radix4_generic"},
};

// SSE2 without SSE3: single precision keeps only the 4-point sse2 row.
inline constexpr Winner kSSE2Winners[] = {
    {4, "dit4_radix4_sse2", "dit4_radix4_sse2"},
    {8, "dit8_radix8_generic", "dit8_radix8_sse2"},
    {16, "dit16_radix16_generic", "dit16_radix4_sse2"},
    {32, "dit32_radix4_then2_generic", "dit32_radix4_then2_sse2"},
    {64, "dit64_radix4_generic", "dit64_radix4_sse2"},
    {128, "dit128_radix4_then2_generic", "dit128_radix4_then2_sse2"},
    {256, "dit256_radix8ladder_generic", "dit256_radix4_sse2"},
    {384, "dit384_mixed_generic", "dit384_mixed_generic"},
    {512, "dit512_radix8ladder_generic", "dit512_radix4_then2_sse2"},
    {1024, "dit1024_radix8ladder_generic", "dit1024_radix4_sse2"},
    {2048, "dit2048_radix8ladder_generic", "dit2048_radix4_then2_sse2"},
    {4096, "dit4096_radix8ladder_generic", "dit4096_radix4_sse2"},
    {8192, "dit8192_radix8ladder_generic", "dit8192_radix4_then2_sse2"},
    {16384, "dit16384_radix8ladder_generic", "dit16384_radix4_sse2"},
    {32768, "dit32768_radix4_then2_generic", "dit32768_radix4_then2_sse2"},
    {65536, "dit65536_radix4_generic", "dit65536_radix4_generic"},
};

// SSE3 without a usable AVX2 or AVX-512 level.
inline constexpr Winner kSSE3Winners[] = {
    {4, "dit4_radix4_sse2", "dit4_radix4_sse2"},
    {8, "dit8_radix8_sse3", "dit8_radix8_sse2"},
    {16, "dit16_radix16_sse3", "dit16_radix4_sse2"},
    {32, "dit32_radix4_then2_sse3", "dit32_radix4_then2_sse2"},
    {64, "dit64_radix4_sse3", "dit64_radix4_sse2"},
    {128, "dit128_radix4_then2_sse3", "dit128_radix4_then2_sse2"},
    {256, "dit256_radix4_sse3", "dit256_radix4_sse2"},
    {384, "dit384_mixed_generic", "dit384_mixed_generic"},
    {512, "dit512_radix4_then2_sse3", "dit512_radix4_then2_sse2"},
    {1024, "dit1024_radix4_sse3", "dit1024_radix4_sse2"},
    {2048, "dit2048_radix4_then2_sse3", "dit2048_radix4_then2_sse2"},
    {4096, "dit4096_radix4_sse3", "dit4096_radix4_sse2"},
    {8192, "dit8192_radix4_then2_sse3", "dit8192_radix4_then2_sse2"},
    {16384, "dit16384_radix4_sse3", "dit16384_radix4_sse2"},
    {32768, "dit32768_radix4_then2_sse3", "dit32768_radix4_then2_sse2"},
    {65536, "dit65536_radix4_generic", "dit65536_radix4_generic"},
};

// AVX2 and FMA without AVX-512.
inline constexpr Winner kAVX2Winners[] = {
    {4, "dit4_radix4_avx2", "dit4_radix4_avx2"},
    {8, "dit8_radix2_avx2", "dit8_radix8_avx2"},
    {16, "dit16_radix2_avx2", "dit16_radix4_avx2"},
    {32, "dit32_radix2_avx2", "dit32_radix4_avx2"},
    {64, "dit64_radix2_avx2", "dit64_radix4_avx2"},
    {128, "dit128_radix4fused_avx2", "dit128_radix4fused_avx2"},
    {256, "dit256_radix8ladder_avx2", "dit256_radix4_avx2"},
    {384, "dit384_mixed_avx2", "dit384_mixed_avx2"},
    {512, "dit512_radix8ladder_avx2", "dit512_radix8ladder_avx2"},
    {1024, "dit1024_radix8ladder_avx2", "dit1024_radix4_avx2"},
    {2048, "dit2048_radix8ladder_avx2", "dit2048_radix8ladder_avx2"},
    {4096, "dit4096_radix4_avx2", "dit4096_radix4_avx2"},
    {8192, "dit8192_radix4_avx2", "dit8192_radix4_avx2"},
    {16384, "dit16384_radix4_avx2", "dit16384_radix4_avx2"},
    {32768, "dit32768_radix4_avx2", "dit32768_radix8ladder_avx2"},
    {65536, "dit65536_radix4_avx2", "dit65536_radix4_avx2"},
};

// AVX-512 with AVX2 and FMA.
inline constexpr Winner kAVX512Winners[] = {
    {4, "dit4_radix4_avx2", "dit4_radix4_avx2"},
    {8, "dit8_radix8_avx512", "dit8_radix8_avx512"},
    {16, "dit16_radix16_avx512", "dit16_radix4_avx512"},
    {32, "dit32_radix4_then2_avx512", "dit32_radix4_then2_avx512"},
    {64, "dit64_radix2_avx512", "dit64_radix4_avx512"},
    {128, "dit128_radix8_then2_avx512", "dit128_radix4_then2_avx512"},
    {256, "dit256_radix8ladder_avx512", "dit256_radix8ladder_avx512"},
    {384, "dit384_mixed_avx2", "dit384_mixed_avx2"},
    {512, "dit512_radix8ladder_avx512", "dit512_radix8ladder_avx512"},
    {1024, "dit1024_radix8ladder_avx512", "dit1024_radix8ladder_avx512"},
    {2048, "dit2048_radix8ladder_avx512", "dit2048_radix8ladder_avx512"},
    {4096, "dit4096_radix8ladder_avx512", "dit4096_radix8ladder_avx512"},
    {8192, "dit8192_radix8ladder_avx512", "dit8192_radix8ladder_avx512"},
    {16384, "dit16384_radix8ladder_avx512", "dit16384_radix8ladder_avx512"},
    {32768, "dit32768_radix8ladder_avx512", "dit32768_radix8ladder_avx512"},
    {65536, "dit65536_radix4_avx2", "dit65536_radix4_avx2"},
};

// ExpectedWinners(featureSet): the table of a named feature set; empty for
// an unknown name. AVX2 without FMA and AVX-512 without AVX2 use neither
// the AVX2 nor the AVX-512 level: they get the SSE3 table.
inline std::span<const Winner> ExpectedWinners(std::string_view featureSet) {
  if (featureSet == "generic_forced") return kGenericWinners;
  if (featureSet == "sse2") return kSSE2Winners;
  if (featureSet == "sse3" || featureSet == "avx2_no_fma" || featureSet == "avx512_no_avx2") {
    return kSSE3Winners;
  }
  if (featureSet == "avx2_fma") return kAVX2Winners;
  if (featureSet == "avx512") return kAVX512Winners;
  return {};
}

}  // namespace ravel::fft::testutil

#endif  // RAVEL_FFT_TESTUTIL_CODELET_SELECTION_H_
