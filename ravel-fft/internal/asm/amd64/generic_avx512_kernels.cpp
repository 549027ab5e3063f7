// The AVX-512 radix-2 transforms of any power of two: the checks and the
// choice of body (generic_avx512.h). On a processor with AVX-512 a call that
// passes the checks runs the body of generic_avx512.cpp; elsewhere the
// portable radix-2 transform of the same direction, so a direct call never
// executes an instruction the processor lacks.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/generic_avx512.h"

namespace ravel::fft::asm_amd64 {

bool ForwardAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return RunRadix2AVX512<Complex64, false, avx512::radix2Complex64>(dst, src, twiddle, scratch,
                                                                    bitrev);
}
bool InverseAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return RunRadix2AVX512<Complex64, true, avx512::radix2Complex64>(dst, src, twiddle, scratch,
                                                                   bitrev);
}
bool ForwardAVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                                std::span<const Complex128> twiddle,
                                std::span<Complex128> scratch,
                                std::span<const std::int64_t> bitrev) {
  return RunRadix2AVX512<Complex128, false, avx512::radix2Complex128>(dst, src, twiddle,
                                                                      scratch, bitrev);
}
bool InverseAVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                                std::span<const Complex128> twiddle,
                                std::span<Complex128> scratch,
                                std::span<const std::int64_t> bitrev) {
  return RunRadix2AVX512<Complex128, true, avx512::radix2Complex128>(dst, src, twiddle,
                                                                     scratch, bitrev);
}

}  // namespace ravel::fft::asm_amd64
