// The 32768-point SSE adapters: the codelet shape around the 32768-point
// radix-4-then-2 SIMD kernels, which take the permutation table as a fifth
// span. The adapters check nothing; the kernel's answer is theirs.
#include <span>

#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {

// Each function passes its four spans unchanged to one assembly kernel and adds the permutation
// table that the kernel needs but the codelet signature has no place for. The kernel is picked by
// direction and element type: SSE3 for Complex64, SSE2 for Complex128. No state is kept between
// calls, and the bool returned is the kernel's own.
bool forwardDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) {
  return asm_amd64::ForwardSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch,
                                                                bitrevSize32768Radix4Then2);
}

// Takes the same table as the forward call, since the input order depends on the length and the
// radix sequence, not on the direction.
bool inverseDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) {
  return asm_amd64::InverseSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch,
                                                                bitrevSize32768Radix4Then2);
}

// A 16-byte SSE register holds one Complex128 but two Complex64, so each precision has its own
// kernel.
bool forwardDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) {
  return asm_amd64::ForwardSSE2Size32768Radix4Then2Complex128Asm(dst, src, twiddle, scratch,
                                                                 bitrevSize32768Radix4Then2);
}

bool inverseDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) {
  // The table must match the kernel's radix-4-then-2 stage order; one made for another order would
  // put the inputs in the wrong slots.
  return asm_amd64::InverseSSE2Size32768Radix4Then2Complex128Asm(dst, src, twiddle, scratch,
                                                                 bitrevSize32768Radix4Then2);
}

}  // namespace ravel::fft::kernels
