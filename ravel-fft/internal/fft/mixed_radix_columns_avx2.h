// File: ravel-fft/internal/fft/mixed_radix_columns_avx2.h
//
// The 256-bit form of the table-less combine stages (the inline stage of
// radix 2, 3, 4, 5 and the wide scalar stage of radix 7 and 11, see
// mixed_radix_stages.h), compiled for AVX2 in mixed_radix_columns_avx2.cpp.
// A step takes four single-precision or two double-precision columns; each
// lane performs the IEEE operations of the portable column (the twiddle
// product of fftypes::Mul / MulConj, then the butterfly of
// kernels/butterflies.h) in the same order, unfused, so the results are the
// portable stage's bit for bit.
//
// mixedRadixColumnsAVX2Complex64/128(dst, input, twiddle, span, step, radix,
// inverse): computes the columns below span rounded down to the step width
// (single precision: then one step of two columns in a 128-bit register if
// two are left) and returns how many it did (0 for radix 8 or any radix it lacks; the
// caller finishes the rest). Column k's twiddles are twiddle[j * k * step].
// All inputs of the columns in hand are read before they are written, so dst
// may be input. Must only run on a processor with AVX2 and FMA (the caller
// checks); it checks no lengths.
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_COLUMNS_AVX2_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_COLUMNS_AVX2_H_

#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

std::int64_t mixedRadixColumnsAVX2Complex64(fftypes::Complex64* dst,
                                            const fftypes::Complex64* input,
                                            const fftypes::Complex64* twiddle, std::int64_t span,
                                            std::int64_t step, std::int64_t radix, bool inverse);
std::int64_t mixedRadixColumnsAVX2Complex128(fftypes::Complex128* dst,
                                             const fftypes::Complex128* input,
                                             const fftypes::Complex128* twiddle,
                                             std::int64_t span, std::int64_t step,
                                             std::int64_t radix, bool inverse);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_COLUMNS_AVX2_H_
