// File: ravel-fft/internal/asm/amd64/standins.h
//
// The one list of SIMD kernels that are still portable stand-ins: functions
// with the kernel's name and exact contract (refusals, table layout, where
// the inverse scales) that compute with portable code. A codelet row whose
// kernel (kernels::CodeletRow::Kernel) is listed runs on a stand-in; the
// registration tests print those rows. Each kernel that is written in SIMD
// code leaves this list (of a Forward/Inverse pair only the forward member
// is listed; its inverse twin shares its state).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_

#include <algorithm>
#include <array>
#include <string_view>

namespace ravel::fft::asm_amd64 {

inline constexpr auto kStandInKernels = std::to_array<std::string_view>({
    "ForwardSSE2Size4Radix4Complex64Asm",
    "ForwardSSE3Size8Radix2Complex64Asm",
    "ForwardSSE3Size8Radix8Complex64Asm",
    "ForwardSSE3Size16Radix16Complex64Asm",
    "ForwardSSE3Size16Radix2Complex64Asm",
    "ForwardSSE3Size16Radix4Complex64Asm",
    "ForwardSSE3Size32Radix2Complex64Asm",
    "ForwardSSE3Size32Radix4Then2Complex64Asm",
    "ForwardSSE3Size64Radix2Complex64Asm",
    "ForwardSSE3Size64Radix4Complex64Asm",
    "ForwardSSE3Size128Radix2Complex64Asm",
    "ForwardSSE3Size128Radix4Then2Complex64Asm",
    "ForwardSSE3Size256Radix2Complex64Asm",
    "ForwardSSE3Size256Radix4Complex64Asm",
    "ForwardSSE3Size512Radix2Complex64Asm",
    "ForwardSSE3Size512Radix4Then2Complex64Asm",
    "ForwardSSE3Size1024Radix4Complex64Asm",
    "ForwardSSE3Size2048Radix4Then2Complex64Asm",
    "ForwardSSE3Size4096Radix4Complex64Asm",
    "ForwardSSE3Size8192Radix4Then2Complex64Asm",
    "ForwardSSE3Size16384Radix4Complex64Asm",
    "ForwardSSE3Size32768Radix4Then2Complex64Asm",
    "ForwardAVX512Size8Radix8Complex64Asm",
    "ForwardAVX512Size16Radix16Complex64Asm",
    "ForwardAVX512Size32Radix4Then2Complex64Asm",
    "ForwardAVX512Size64Radix2Complex64Asm",
    "ForwardAVX512Size64Radix4Complex64Asm",
    "ForwardAVX512Size128Radix8Then2Complex64Asm",
    "ForwardAVX512Size256Radix8Then2Complex64Asm",
    "ForwardSSE2Size4Radix4Complex128Asm",
    "ForwardSSE2Size8Radix2Complex128Asm",
    "ForwardSSE2Size8Radix4Complex128Asm",
    "ForwardSSE2Size8Radix8Complex128Asm",
    "ForwardSSE2Size16Radix2Complex128Asm",
    "ForwardSSE2Size16Radix4Complex128Asm",
    "ForwardSSE2Size32Radix2Complex128Asm",
    "ForwardSSE2Size32Radix4Then2Complex128Asm",
    "ForwardSSE2Size64Radix2Complex128Asm",
    "ForwardSSE2Size64Radix4Complex128Asm",
    "ForwardSSE2Size128Radix2Complex128Asm",
    "ForwardSSE2Size128Radix4Then2Complex128Asm",
    "ForwardSSE2Size256Radix2Complex128Asm",
    "ForwardSSE2Size256Radix4Complex128Asm",
    "ForwardSSE2Size512Radix2Complex128Asm",
    "ForwardSSE2Size512Radix4Then2Complex128Asm",
    "ForwardSSE2Size1024Radix4Complex128Asm",
    "ForwardSSE2Size2048Radix4Then2Complex128Asm",
    "ForwardSSE2Size4096Radix4Complex128Asm",
    "ForwardSSE2Size8192Radix4Then2Complex128Asm",
    "ForwardSSE2Size16384Radix4Complex128Asm",
    "ForwardSSE2Size32768Radix4Then2Complex128Asm",
    "ForwardAVX512Size4Radix4Complex128Asm",
    "ForwardAVX512Size8Radix8Complex128Asm",
    "ForwardAVX512Size16Radix4Complex128Asm",
    "ForwardAVX512Size32Radix4Then2Complex128Asm",
    "ForwardAVX512Size64Radix4Complex128Asm",
    "ForwardAVX512Size128Radix4Then2Complex128Asm",
    // The AVX-512 passes under the prepared-table drivers (radix_passes.h,
    // each by its full name), and the general AVX-512 radix-2 kernel under
    // the AVX-512 radix-2 rows.
    "Radix8AVX512Complex64Asm",
    "Radix8AVX512Complex128Asm",
    "ForwardAVX512Complex64Asm",
});

// IsStandIn(kernel): whether the named kernel (forward member) is on a
// stand-in.
constexpr bool IsStandIn(std::string_view kernel) {
  return std::find(kStandInKernels.begin(), kStandInKernels.end(), kernel) !=
         kStandInKernels.end();
}

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_
