// The AVX-512 radix-2 codelets: the bit-reversal table of the call's length
// and one call of the AVX-512 radix-2 kernel of the direction.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/kernels/avx512_radix2_codelet.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {

// The result is a view of a table, not a copy. A length without a case, such as 2048 or 1000,
// gives an empty span, so a caller must test for that before indexing. Adding a length needs both
// a table and a case here.
std::span<const std::int64_t> avx512CodeletBitrev(std::int64_t n) {
  switch (n) {
    case 1024:
      return bitrevSize1024Radix2;
    case 4096:
      return bitrevSize4096Radix2;
    case 8192:
      return bitrevSize8192Radix2;
    case 16384:
      return bitrevSize16384Radix2;
    default:
      return {};
  }
}

// The direction enters only through the kernel named as template argument, which fixes the call at
// compile time; the four spans pass through unchanged.
bool forwardAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return AVX512Radix2Codelet<asm_amd64::ForwardAVX512Complex64Asm>(dst, src, twiddle, scratch);
}

bool inverseAVX512Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return AVX512Radix2Codelet<asm_amd64::InverseAVX512Complex64Asm>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
