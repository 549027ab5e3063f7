// File: ravel-fft/internal/kernels/avx512_radix2_codelet.h
//
// AVX512Radix2Codelet<kKernel>: the AVX-512 radix-2 codelets
// (forwardAVX512Radix2Complex64 / inverseAVX512Radix2Complex64 of
// codelets_prepared.h) as one template over the radix-2 kernel they hand
// the call to: the bit-reversal table of len(src) from avx512CodeletBitrev
// (1024, 4096, 8192 and 16384 points; any other length is refused, nothing
// written), then the kernel with that table as its fifth array, its answer
// unchanged (the kernel checks every length). Kept in a header so that the
// kernel tests can run the codelets on the emulated AVX-512 copy.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_AVX512_RADIX2_CODELET_H_
#define RAVEL_FFT_INTERNAL_KERNELS_AVX512_RADIX2_CODELET_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"

namespace ravel::fft::kernels {

// Radix2TableKernel: the shape of the kernel (dst, src, twiddle, scratch,
// bitrev).
using Radix2TableKernel = bool(std::span<fftypes::Complex64> dst,
                               std::span<const fftypes::Complex64> src,
                               std::span<const fftypes::Complex64> twiddle,
                               std::span<fftypes::Complex64> scratch,
                               std::span<const std::int64_t> bitrev);

template <Radix2TableKernel* kKernel>
bool AVX512Radix2Codelet(std::span<fftypes::Complex64> dst,
                         std::span<const fftypes::Complex64> src,
                         std::span<const fftypes::Complex64> twiddle,
                         std::span<fftypes::Complex64> scratch) {
  const std::span<const std::int64_t> table =
      avx512CodeletBitrev(static_cast<std::int64_t>(src.size()));
  if (table.empty()) return false;
  return kKernel(dst, src, twiddle, scratch, table);
}

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_AVX512_RADIX2_CODELET_H_
