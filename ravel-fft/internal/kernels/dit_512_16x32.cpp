// The 512-point 16 x 32 codelets (block16::Matrix): input index p + 16v (p <
// 16, v < 32), output index q + 32m. Forward: 32-point column transforms (two
// 16-point blocks each) times tw[p*k] into scratch, then 16-point row
// transforms into dst. Inverse: the transposed decomposition, 16-point
// transforms of src's stride-32 columns times conj(tw[q*m]) into scratch,
// then 32-point transforms written to dst, scaled in that last write.
#include <cstddef>

#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/fft16_block.h"

namespace ravel::fft::kernels {
namespace {

template <fftypes::Complex T, bool kInverse>
bool Codelet(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  return block16::Matrix<T, kInverse, 16, 32, false>(dst, src, twiddle, scratch);
}

}  // namespace

bool forwardDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) {
  return Codelet<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) {
  return Codelet<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) {
  return Codelet<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) {
  return Codelet<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
