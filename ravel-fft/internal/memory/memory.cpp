/*
 * Gives the zero-filling AlignedBuffer constructor two non-template entry points, one per complex
 * precision; the caller owns the result.
 */
#include "ravel-fft/internal/memory/memory.h"

namespace ravel::fft::memory {

AlignedBuffer<fftypes::Complex64> AllocAlignedComplex64(std::int64_t n) {
  return AlignedBuffer<fftypes::Complex64>(n);
}

AlignedBuffer<fftypes::Complex128> AllocAlignedComplex128(std::int64_t n) {
  return AlignedBuffer<fftypes::Complex128>(n);
}

}  // namespace ravel::fft::memory
