// File: ravel-fft/internal/asm/amd64/package_data.h
//
// The read-only constants of the SIMD kernels: sign masks and roots, written
// as bit patterns and hexadecimal floats so every kernel reads the exact same
// values. The vector masks are plain arrays of lanes aligned to their own
// size (never SIMD-typed objects at namespace scope, which a processor
// without the instruction set could not even construct); a kernel loads them
// with an aligned load of its own set. Shared by any number of threads.
//
// The static input permutations of the fixed-size kernels are not repeated
// here: every kernel reads the one table of its (n, rule) in
// ravel-fft/internal/kernels/permutation_tables.h.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_PACKAGE_DATA_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_PACKAGE_DATA_H_

#include <cstdint>

namespace ravel::fft::asm_amd64 {

inline constexpr std::uint32_t kSign32 = 0x80000000u;
inline constexpr std::uint64_t kSign64 = 0x8000000000000000u;

// Eight 32-bit lanes: the sign bit in the even lanes (the real parts of four
// single-precision values) or in the odd lanes (the imaginary parts).
alignas(32) inline constexpr std::uint32_t r8NegEven[8] = {kSign32, 0, kSign32, 0,
                                                           kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint32_t r8NegOdd[8] = {0, kSign32, 0, kSign32,
                                                          0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t r4NegEven[8] = {kSign32, 0, kSign32, 0,
                                                           kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint32_t r4NegOdd[8] = {0, kSign32, 0, kSign32,
                                                          0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t conjMask384[8] = {0, kSign32, 0, kSign32,
                                                             0, kSign32, 0, kSign32};

// Four 64-bit lanes: the sign bit in lanes 0 and 2 (the real parts of two
// double-precision values) or in lanes 1 and 3 (the imaginary parts).
alignas(32) inline constexpr std::uint64_t r8dNegEven[4] = {kSign64, 0, kSign64, 0};
alignas(32) inline constexpr std::uint64_t r8dNegOdd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t r4dNegEven[4] = {kSign64, 0, kSign64, 0};
alignas(32) inline constexpr std::uint64_t r4dNegOdd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t conjMask384f64[4] = {0, kSign64, 0, kSign64};

// The square root of 1/2 of the radix-8 passes, rounded to each precision.
inline constexpr float r8Root2f32 = 0x1.6a09e6p-1f;
inline constexpr double r8Root2f64 = 0x1.6a09e667f3bcdp-1;
static_assert(r8Root2f32 == static_cast<float>(r8Root2f64));
static_assert(r8Root2f64 == 0.7071067811865476);

// The AVX-512 radix-8 passes: sixteen 32-bit lanes (eight single-precision
// values) or eight 64-bit lanes (four double-precision values), the sign bit
// in the real parts (even lanes) or the imaginary parts (odd lanes); the
// square root of 1/2 as in the AVX2 passes.
alignas(64) inline constexpr std::uint32_t r8zNegEven[16] = {
    kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0};
alignas(64) inline constexpr std::uint32_t r8zNegOdd[16] = {
    0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32, 0, kSign32};
alignas(64) inline constexpr std::uint64_t r8eNegEven[8] = {kSign64, 0, kSign64, 0,
                                                            kSign64, 0, kSign64, 0};
alignas(64) inline constexpr std::uint64_t r8eNegOdd[8] = {0, kSign64, 0, kSign64,
                                                           0, kSign64, 0, kSign64};
inline constexpr float r8zRoot2f32 = r8Root2f32;
inline constexpr double r8eRoot2f64 = r8Root2f64;

// The radix-3 constants of the 384-point butterflies: -1/2 and sqrt(3)/2.
inline constexpr float r3Half384 = -0x1p-1f;
inline constexpr float r3Sqrt3Half384 = 0x1.bb67aep-1f;
inline constexpr double r3Half384f64 = -0x1p-1;
inline constexpr double r3Sqrt3Half384f64 = 0x1.bb67ae8584caap-1;
static_assert(r3Sqrt3Half384f64 == 0.8660254037844386);
static_assert(r3Sqrt3Half384 == static_cast<float>(r3Sqrt3Half384f64));

// The sign masks of the mixed-radix stages: the multiplication by -i (odd
// lanes, forward) or +i (even lanes, inverse) after a real/imaginary swap.
// One pair per radix and precision; all hold the same lanes.
alignas(32) inline constexpr std::uint32_t stage3_negodd[8] = {0, kSign32, 0, kSign32,
                                                               0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t stage3_negeven[8] = {kSign32, 0, kSign32, 0,
                                                                kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint32_t stage5_negodd[8] = {0, kSign32, 0, kSign32,
                                                               0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t stage5_negeven[8] = {kSign32, 0, kSign32, 0,
                                                                kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint32_t stage7_negodd[8] = {0, kSign32, 0, kSign32,
                                                               0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t stage7_negeven[8] = {kSign32, 0, kSign32, 0,
                                                                kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint32_t stage11_negodd[8] = {0, kSign32, 0, kSign32,
                                                                0, kSign32, 0, kSign32};
alignas(32) inline constexpr std::uint32_t stage11_negeven[8] = {kSign32, 0, kSign32, 0,
                                                                 kSign32, 0, kSign32, 0};
alignas(32) inline constexpr std::uint64_t stage3d_negodd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t stage3d_negeven[4] = {kSign64, 0, kSign64, 0};
alignas(32) inline constexpr std::uint64_t stage5d_negodd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t stage5d_negeven[4] = {kSign64, 0, kSign64, 0};
alignas(32) inline constexpr std::uint64_t stage7d_negodd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t stage7d_negeven[4] = {kSign64, 0, kSign64, 0};
alignas(32) inline constexpr std::uint64_t stage11d_negodd[4] = {0, kSign64, 0, kSign64};
alignas(32) inline constexpr std::uint64_t stage11d_negeven[4] = {kSign64, 0, kSign64, 0};

// Lanes256<F, L>: one value in every lane of a 256-bit vector, as plain
// aligned data.
template <class F, int L>
struct alignas(32) Lanes256 {
  F lane[L];
};
template <class F, int L>
constexpr Lanes256<F, L> broadcast256(F v) {
  Lanes256<F, L> out{};
  for (F& x : out.lane) x = v;
  return out;
}

// The radix-11 stage constants cos(2 pi k/11) and sin(2 pi k/11), k = 1 to
// 5: single precision correctly rounded; double precision the stored values
// the kernels are defined with (c3, c4, s3, s4 and s5 are not the correctly
// rounded doubles).
inline constexpr Lanes256<float, 8> stage11_c1 = broadcast256<float, 8>(0x1.aeb8c8p-1f);
inline constexpr Lanes256<float, 8> stage11_c2 = broadcast256<float, 8>(0x1.a9628ep-2f);
inline constexpr Lanes256<float, 8> stage11_c3 = broadcast256<float, 8>(-0x1.2375f6p-3f);
inline constexpr Lanes256<float, 8> stage11_c4 = broadcast256<float, 8>(-0x1.4f49e8p-1f);
inline constexpr Lanes256<float, 8> stage11_c5 = broadcast256<float, 8>(-0x1.eb42aap-1f);
inline constexpr Lanes256<float, 8> stage11_s1 = broadcast256<float, 8>(0x1.14ceep-1f);
inline constexpr Lanes256<float, 8> stage11_s2 = broadcast256<float, 8>(0x1.d1bb48p-1f);
inline constexpr Lanes256<float, 8> stage11_s3 = broadcast256<float, 8>(0x1.fac9ep-1f);
inline constexpr Lanes256<float, 8> stage11_s4 = broadcast256<float, 8>(0x1.82f19cp-1f);
inline constexpr Lanes256<float, 8> stage11_s5 = broadcast256<float, 8>(0x1.207e8p-2f);
inline constexpr Lanes256<double, 4> stage11d_c1 = broadcast256<double, 4>(0x1.aeb8c8764f0bap-1);
inline constexpr Lanes256<double, 4> stage11d_c2 = broadcast256<double, 4>(0x1.a9628d9c712b6p-2);
inline constexpr Lanes256<double, 4> stage11d_c3 = broadcast256<double, 4>(-0x1.2375f640f44d6p-3);
inline constexpr Lanes256<double, 4> stage11d_c4 = broadcast256<double, 4>(-0x1.4f49e7f775886p-1);
inline constexpr Lanes256<double, 4> stage11d_c5 = broadcast256<double, 4>(-0x1.eb42a9bcd5057p-1);
inline constexpr Lanes256<double, 4> stage11d_s1 = broadcast256<double, 4>(0x1.14cedf8bb580bp-1);
inline constexpr Lanes256<double, 4> stage11d_s2 = broadcast256<double, 4>(0x1.d1bb48eee2c13p-1);
inline constexpr Lanes256<double, 4> stage11d_s3 = broadcast256<double, 4>(0x1.fac9e043842f0p-1);
inline constexpr Lanes256<double, 4> stage11d_s4 = broadcast256<double, 4>(0x1.82f19bb3a28a2p-1);
inline constexpr Lanes256<double, 4> stage11d_s5 = broadcast256<double, 4>(0x1.207e7fd768dbep-2);

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_PACKAGE_DATA_H_
