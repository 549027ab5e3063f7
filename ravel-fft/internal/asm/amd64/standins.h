// File: ravel-fft/internal/asm/amd64/standins.h
//
// The one list of SIMD kernels that are still portable stand-ins: functions
// with the kernel's name and exact contract (refusals, table layout, where
// the inverse scales) that would compute with portable code. A codelet row
// whose kernel (kernels::CodeletRow::Kernel) is listed runs on a stand-in;
// the registration tests print those rows and run them on any processor.
// Every kernel a row names is now written in SIMD code, so the list is
// empty (of a Forward/Inverse pair only the forward member would be
// listed).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_

#include <algorithm>
#include <array>
#include <string_view>

namespace ravel::fft::asm_amd64 {

// Empty: every kernel a codelet row names is written in SIMD code.
inline constexpr std::array<std::string_view, 0> kStandInKernels{};

// IsStandIn(kernel): whether the named kernel (forward member) is on a
// stand-in.
constexpr bool IsStandIn(std::string_view kernel) {
  return std::find(kStandInKernels.begin(), kStandInKernels.end(), kernel) !=
         kStandInKernels.end();
}

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_STANDINS_H_
