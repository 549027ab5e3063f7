// File: ravel-fft/internal/fft/mixed_radix_avx2_path.h
//
// The SIMD combine stage of the mixed-radix engine: for a stage of radix 3,
// 5, 7 or 11 that has a stage table, a 256-bit kernel does the columns below
// span rounded down to the vector width (4 single-precision, 2
// double-precision columns per step) with the twiddle products fused into the
// butterfly, and the portable tail here finishes the remaining columns. Unlike
// the portable table stage, neither the kernel nor the tail modifies the
// stage's input.
//
// The kernels use fused multiply-add, so the gate needs both HasAVX2 and
// HasFMA (read through cpu::DetectFeatures() at every call, so a test
// override steers it). A kernel cannot decline a call: once started it must
// do its columns. So the gate is also closed for a radix whose kernel has not
// been registered.
//
// Plugging kernels in: the SIMD kernel set (asm_amd64's
// mixed_radix_stages.h, bodies in an *_avx2.cpp source) defines functions of
// the MixedRadixStageKernel shape for the four radices and both precisions,
// puts them in two static MixedRadixStageKernels tables and calls
// RegisterMixedRadixStageKernels64 and RegisterMixedRadixStageKernels128 with
// those tables from the start-up registration, which runs when the codelet
// registries are created (registry::Registry64(); the module's start-up
// creates them first, and the gate and registeredMixedRadixStageKernels make
// sure they exist before they read the table, so no stage runs ahead of the
// registration). A later registration replaces the installed table (tests
// install stand-ins that way and put the previous table back). Each kernel
// must: for every
// column k below m (m = span rounded down to 4, or to 2 for double
// precision), form a_0 = input[k], a_j = input[k + j*span] * table[k +
// j*span], and store y_q = sum_j a_j exp(-+2 pi i jq/r) (minus for the
// forward, plus for the inverse, unscaled) at dst[k + q*span]; leave the other
// columns alone; check no lengths (the gate did); and write a position only
// after its last read of it (rows 1..r-1 of the columns in hand first, row 0
// last), because dst may be the same buffer as input.
//
// Thread safety: registration publishes the table with one atomic store; the
// gate reads it with one atomic load. Registered tables must live until the
// module is unloaded (static storage).
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_AVX2_PATH_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_AVX2_PATH_H_

#include <concepts>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// MixedRadixStageKernel<T>: (dst, input, table, span, inverse); see the file
// comment. dst, input and table hold radix * span elements.
template <Complex T>
using MixedRadixStageKernel = void (*)(std::span<T> dst, std::span<const T> input,
                                       std::span<const T> table, std::int64_t span,
                                       bool inverse);

// MixedRadixStageKernels<T>: one kernel per radix; an absent kernel keeps the
// gate closed for its radix.
template <Complex T>
struct MixedRadixStageKernels {
  MixedRadixStageKernel<T> Stage3 = nullptr;
  MixedRadixStageKernel<T> Stage5 = nullptr;
  MixedRadixStageKernel<T> Stage7 = nullptr;
  MixedRadixStageKernel<T> Stage11 = nullptr;
};

// RegisterMixedRadixStageKernels64(kernels), ...128: installs the kernel
// table of a precision (nullptr removes it, closing the gate again). The
// table is used by every stage that starts afterwards.
void RegisterMixedRadixStageKernels64(const MixedRadixStageKernels<Complex64>* kernels);
void RegisterMixedRadixStageKernels128(const MixedRadixStageKernels<Complex128>* kernels);

// registeredMixedRadixStageKernels<T>(): the installed table (after the
// start-up registration has run), or nullptr.
template <Complex T>
const MixedRadixStageKernels<T>* registeredMixedRadixStageKernels();

// mixedRadixStageLanes<T>: the columns a kernel takes per step.
template <Complex T>
inline constexpr std::int64_t mixedRadixStageLanes = std::same_as<T, Complex64> ? 4 : 2;

// mixedRadixStageAsm<T>(dst, input, table, n, span, radix, inverse): true
// when the SIMD stage did the whole stage (kernel columns, then the tail);
// false, having written nothing, when span < 4, dst, input or table holds
// fewer than n elements, the processor lacks AVX2 or FMA, the radix is not 3,
// 5, 7 or 11, or no kernel is registered for it.
template <Complex T>
bool mixedRadixStageAsm(std::span<T> dst, std::span<const T> input, std::span<const T> table,
                        std::int64_t n, std::int64_t span, std::int64_t radix, bool inverse);
bool mixedRadixStageAsm64(std::span<Complex64> dst, std::span<const Complex64> input,
                          std::span<const Complex64> table, std::int64_t n, std::int64_t span,
                          std::int64_t radix, bool inverse);
bool mixedRadixStageAsm128(std::span<Complex128> dst, std::span<const Complex128> input,
                           std::span<const Complex128> table, std::int64_t n, std::int64_t span,
                           std::int64_t radix, bool inverse);

// mixedRadixStageTail<T>(dst, input, table, span, radix, inverse, from): the
// portable completion of a stage for columns from..span-1: a_j = input[k +
// j*span] * table[k + j*span] for j >= 1 (input not modified), the butterfly
// of the radix (3, 5, 7 or 11) and direction, outputs to dst[k + q*span]. Any
// other radix leaves the columns untouched.
template <Complex T>
void mixedRadixStageTail(std::span<T> dst, std::span<const T> input, std::span<const T> table,
                         std::int64_t span, std::int64_t radix, bool inverse, std::int64_t from);
void mixedRadixStageTail64(std::span<Complex64> dst, std::span<const Complex64> input,
                           std::span<const Complex64> table, std::int64_t span,
                           std::int64_t radix, bool inverse, std::int64_t from);
void mixedRadixStageTail128(std::span<Complex128> dst, std::span<const Complex128> input,
                            std::span<const Complex128> table, std::int64_t span,
                            std::int64_t radix, bool inverse, std::int64_t from);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_AVX2_PATH_H_
