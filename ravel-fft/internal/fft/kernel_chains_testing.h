// File: ravel-fft/internal/fft/kernel_chains_testing.h
//
// Test support: the kernels the tier routines must try, written out from
// the selection rules (forward names; the inverse routines try the inverse
// twins): the size-specific chains per length and what the generic
// adapters call after them.
#ifndef RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_TESTING_H_
#define RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_TESTING_H_

#include <bit>
#include <cstddef>
#include <string>
#include <vector>

namespace ravel::fft::fft::chaintest {

using Names = std::vector<std::string>;

// What the generic AVX2 adapters call for n once a chain is exhausted.
inline Names GenericAVX2Single(std::size_t n) {
  Names names;
  const bool pow2 = n != 0 && (n & (n - 1)) == 0;
  if (n >= 64 && pow2 && std::countr_zero(n) % 2 == 0)
    names.push_back("ForwardAVX2Complex64Radix4Asm");
  if (n >= 64 && pow2) names.push_back("ForwardAVX2Complex64Radix4MixedAsm");
  names.push_back("ForwardAVX2Complex64Asm");
  return names;
}

inline const Names kGenericAVX2Double = {"ForwardAVX2Complex128Asm"};
inline const Names kGenericSSE3 = {"ForwardSSE3Complex64Asm"};

struct ChainCase {
  std::size_t n;
  Names members;  // forward names, in order
};

// The size-specific chains, forward direction.
inline const std::vector<ChainCase> kAVX2Chains64 = {
    {8, {"ForwardAVX2Size8Radix4Complex64Asm", "ForwardAVX2Size8Radix2Complex64Asm"}},
    {16, {"ForwardAVX2Size16Radix4Complex64Asm", "ForwardAVX2Size16Radix2Complex64Asm"}},
    {32,
     {"ForwardAVX2Size32Radix32Complex64Asm", "ForwardAVX2Size32Radix4Then2Complex64Asm",
      "ForwardAVX2Size32Radix2Complex64Asm"}},
    {64, {"ForwardAVX2Size64Radix4Complex64Asm", "ForwardAVX2Size64Radix2Complex64Asm"}},
    {128, {"ForwardAVX2Size128Radix4Then2Complex64Asm", "ForwardAVX2Size128Radix2Complex64Asm"}},
    {256, {"ForwardAVX2Size256Radix4Complex64Asm", "ForwardAVX2Size256Radix2Complex64Asm"}},
    {512, {"ForwardAVX2Size512Radix4Then2Complex64Asm", "ForwardAVX2Size512Radix2Complex64Asm"}},
    {2048, {"ForwardAVX2Size2048Radix4Then2Complex64Asm"}},
    {8192, {"ForwardAVX2Size8192Radix4Then2Complex64Asm"}},
    // Lengths without a chain go straight to the generic adapter.
    {1, {}},
    {2, {}},
    {4, {}},
    {1024, {}},
    {4096, {}},
};

inline const std::vector<ChainCase> kAVX2Chains128 = {
    {4, {"ForwardAVX2Size4Radix4Complex128Asm"}},
    {8,
     {"ForwardAVX2Size8Radix4Complex128Asm", "ForwardAVX2Size8Radix8Complex128Asm",
      "ForwardAVX2Size8Radix2Complex128Asm"}},
    {16, {"ForwardAVX2Size16Radix4Complex128Asm", "ForwardAVX2Size16Radix2Complex128Asm"}},
    {32, {"ForwardAVX2Size32Radix4Then2Complex128Asm", "ForwardAVX2Size32Complex128Asm"}},
    {64, {"ForwardAVX2Size64Radix4Complex128Asm", "ForwardAVX2Size64Radix2Complex128Asm"}},
    {512, {"ForwardAVX2Size512Radix4Then2Complex128Asm", "ForwardAVX2Size512Radix2Complex128Asm"}},
    {2, {}},
    {128, {}},
    {256, {}},
    {1024, {}},
};

inline const std::vector<ChainCase> kSSE3Chains64 = {
    {4, {"ForwardSSE2Size4Radix4Complex64Asm"}},
    {8, {"ForwardSSE3Size8Radix8Complex64Asm", "ForwardSSE3Size8Radix4Complex64Asm"}},
    {16, {"ForwardSSE3Size16Radix16Complex64Asm"}},
    {32,
     {"ForwardSSE3Size32Radix32Complex64Asm", "ForwardSSE3Size32Radix4Then2Complex64Asm",
      "ForwardSSE3Size32Radix2Complex64Asm"}},
    {64, {"ForwardSSE3Size64Radix4Complex64Asm", "ForwardSSE3Size64Radix2Complex64Asm"}},
    {128, {"ForwardSSE3Size128Radix4Then2Complex64Asm", "ForwardSSE3Size128Radix2Complex64Asm"}},
    {256, {"ForwardSSE3Size256Radix4Complex64Asm"}},
    {512, {"ForwardSSE3Size512Radix4Then2Complex64Asm", "ForwardSSE3Size512Radix2Complex64Asm"}},
    {1024, {"ForwardSSE3Size1024Radix4Complex64Asm"}},
    {2048, {"ForwardSSE3Size2048Radix4Then2Complex64Asm"}},
    {4096, {"ForwardSSE3Size4096Radix4Complex64Asm"}},
    {8192, {"ForwardSSE3Size8192Radix4Then2Complex64Asm"}},
    {16384, {"ForwardSSE3Size16384Radix4Complex64Asm"}},
    {1, {}},
    {2, {}},
    {32768, {}},
};

// ChainFor(cases, n): the members listed for n (empty for a length without
// a chain).
inline Names ChainFor(const std::vector<ChainCase>& cases, std::size_t n) {
  for (const ChainCase& c : cases) {
    if (c.n == n) return c.members;
  }
  return {};
}

}  // namespace ravel::fft::fft::chaintest

#endif  // RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_TESTING_H_
