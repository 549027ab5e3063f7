#include "ravel-fft/internal/kernels/radix4.h"

namespace ravel::fft::kernels {

// The single-precision radix-4 transform computes every step in single
// precision, which is exactly what the template does for Complex64.
bool radix4TransformComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              bool inverse) {
  return radix4Transform<Complex64>(dst, src, twiddle, scratch, inverse);
}

}  // namespace ravel::fft::kernels
