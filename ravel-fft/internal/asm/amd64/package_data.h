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

// The radix-3 constants of the 384-point butterflies: -1/2 and sqrt(3)/2.
inline constexpr float r3Half384 = -0x1p-1f;
inline constexpr float r3Sqrt3Half384 = 0x1.bb67aep-1f;
inline constexpr double r3Half384f64 = -0x1p-1;
inline constexpr double r3Sqrt3Half384f64 = 0x1.bb67ae8584caap-1;
static_assert(r3Sqrt3Half384f64 == 0.8660254037844386);
static_assert(r3Sqrt3Half384 == static_cast<float>(r3Sqrt3Half384f64));

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_PACKAGE_DATA_H_
