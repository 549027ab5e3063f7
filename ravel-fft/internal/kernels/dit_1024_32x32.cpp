// The 1024-point 32 x 32 codelets: two passes of 32-point transforms, each
// made of two 16-point blocks, with the intermediate matrix in scratch (the
// passes are block16::Matrix). The inverse's second pass runs in place in
// scratch, which is then copied to dst unless dst is scratch itself.
#include <cstddef>

#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/fft16_block.h"

namespace ravel::fft::kernels {
namespace {

constexpr std::size_t kSide = 32;

template <fftypes::Complex T, bool kInverse>
bool Codelet(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  return block16::Matrix<T, kInverse, kSide, kSide, true>(dst, src, twiddle, scratch);
}

}  // namespace

void stage1ForwardDIT1024Radix32x32Complex64(std::span<Complex64> out,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> tw) {
  block16::ColumnPass<Complex64, false, kSide, kSide>(out.data(), src.data(), tw.data());
}
void stage1ForwardDIT1024Radix32x32Complex128(std::span<Complex128> out,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> tw) {
  block16::ColumnPass<Complex128, false, kSide, kSide>(out.data(), src.data(), tw.data());
}

bool forwardDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Codelet<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Codelet<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Codelet<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Codelet<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
