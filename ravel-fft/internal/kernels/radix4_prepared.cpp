// The radix-4 drivers with prepared twiddles: a size check, the group table
// of n, and one call of the radix-4 pass kernel of their precision.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

// The shape both pass kernels share. After the four arrays come the group indices, the limit from
// the size rule, the inverse flag, the fused flag and the output scale. The two flags are adjacent
// bools, so swapping them would still compile.
template <Complex T>
using radix4Kernel = bool (*)(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>,
                              std::span<const std::int32_t>, std::int64_t, bool, bool, Real<T>);

// radix4Driver<kernel, kInverse, kFused>: n outside the size rule, or arrays
// overlapping as util::Aliased describes, false; everything else is the
// kernel's (its refusals included).
template <Complex T, radix4Kernel<T> kKernel, bool kInverse, bool kFused>
bool radix4Driver(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) {
  // The size rule accepts powers of two from 16 to 65536. An empty src is therefore refused here,
  // whereas radix4Transform reports success for it.
  const auto n = static_cast<std::int64_t>(src.size());
  const radix4AVX2LimitResult rule = radix4AVX2Limit(n);
  // The size is tested first, so a refused n reaches neither the overlap check nor the index
  // lookup. The lengths of dst, twiddle and scratch are not compared here; that is left to the
  // kernel.
  if (!rule.ok || util::Aliased<T>(src.size(), dst.data(), src.data(), scratch.data())) {
    return false;
  }
  // The inverse scales by 1/n, for example 1/64 for n = 64, and the forward direction passes 1.
  const Real<T> scale = kInverse ? util::InverseScale<T>(src.size()) : Real<T>(1);
  // The index table keeps every fourth entry of the permutation, so n = 32 gives 8 indices. The
  // limit is n for even powers of two and n / 2 for odd ones: 64 passes 64, while 32 passes 16.
  // The first call for a length builds its index table, and later calls read the stored one.
  return kKernel(dst, src, twiddle, scratch, radix4GroupIndices(n), rule.limit, kInverse, kFused,
                 scale);
}

}  // namespace

// The eight entry points from here on differ only in their template arguments: element type and
// matching kernel, then direction, then the fused flag.
bool forwardRadix4AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return radix4Driver<Complex64, asm_amd64::Radix4Complex64Asm, false, false>(dst, src, twiddle,
                                                                               scratch);
}
// The direction flag changes both what the kernel is told and the scale the driver computes.
bool inverseRadix4AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return radix4Driver<Complex64, asm_amd64::Radix4Complex64Asm, true, false>(dst, src, twiddle,
                                                                              scratch);
}
// The fused flag goes to the kernel alone, so the driver's own size and overlap refusals are the
// same as in the unfused form.
bool forwardRadix4AVX2FusedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch) {
  return radix4Driver<Complex64, asm_amd64::Radix4Complex64Asm, false, true>(dst, src, twiddle,
                                                                              scratch);
}
bool inverseRadix4AVX2FusedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch) {
  return radix4Driver<Complex64, asm_amd64::Radix4Complex64Asm, true, true>(dst, src, twiddle,
                                                                             scratch);
}
// Index tables depend on n alone, so double precision shares them with single precision, and
// whichever calls first for a length builds the table.
bool forwardRadix4AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return radix4Driver<Complex128, asm_amd64::Radix4Complex128Asm, false, false>(dst, src, twiddle,
                                                                                 scratch);
}
// The scale is computed in the real type of the element, so here it is a double.
bool inverseRadix4AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return radix4Driver<Complex128, asm_amd64::Radix4Complex128Asm, true, false>(dst, src, twiddle,
                                                                                scratch);
}
bool forwardRadix4AVX2FusedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch) {
  return radix4Driver<Complex128, asm_amd64::Radix4Complex128Asm, false, true>(dst, src, twiddle,
                                                                                scratch);
}
// Sets both flags: the driver supplies the 1/n scale, and the kernel gets the fused flag as well.
bool inverseRadix4AVX2FusedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch) {
  return radix4Driver<Complex128, asm_amd64::Radix4Complex128Asm, true, true>(dst, src, twiddle,
                                                                               scratch);
}

}  // namespace ravel::fft::kernels
