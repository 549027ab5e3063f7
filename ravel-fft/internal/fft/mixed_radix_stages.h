// File: ravel-fft/internal/fft/mixed_radix_stages.h
//
// Combine stages of the mixed-radix engine and their twiddle tables.
//
// A stage joins r sub-transforms of length span into one transform of length
// n = r * span. Input and output hold r rows of span elements; element (row
// j, column k) is at k + j * span, row j being the result of child j. Every
// element is multiplied by W_n^(jk), W_n = exp(-2 pi i / n), and every column
// goes through an r-point butterfly (unscaled; the inverse uses conjugate
// twiddles and the inverse butterfly). Outputs of a column go to the
// positions of its inputs, and every stage reads all inputs of a column
// before it writes any output, so dst may be the same buffer as the input.
//
// Three portable stages exist: the table stage (a precomputed stage table,
// one elementwise product over rows 1..r-1, then the butterflies; it first
// offers the stage to the SIMD path of mixed_radix_avx2_path.h), the inline
// stage (radix 2, 3, 4, 5: twiddles read from the caller's table per column)
// and the wide scalar stage (radix 7, 8, 11: the same with array butterflies).
// On a processor with AVX2 and FMA (and features that allow them) the last
// two run their columns of radix 2, 3, 4, 5, 7 and 11 four (single
// precision; a last pair in 128 bits) or two (double precision) at a time in
// vector registers (mixed_radix_columns_avx2.h), with the same bits as the
// portable columns.
//
// Stage tables are built only where they pay: n - span >= 64 twiddled
// elements, radix 2, 3, 4, 5, 8 or 11, and radix 7 only with span >= 4 on a
// processor with AVX2; and only when the caller's table is the plain table of
// the whole transform (exactly n * step entries). They are cached process-wide
// per (n, radix, direction), as are the plain leaf tables per length: both
// caches only grow, the first stored table of a key is the one every caller
// gets, and stored tables are never changed while the module lives. A hit
// takes no lock and allocates nothing.
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_STAGES_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_STAGES_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// stageTwiddleKey: the key of a stage table.
struct stageTwiddleKey {
  std::int64_t n = 0;
  std::int64_t radix = 0;
  bool inverse = false;

  bool operator==(const stageTwiddleKey&) const = default;
};

// mixedRadixStageVectorizable(n, radix): whether a stage table is worth
// building for a stage of length n and this radix (see the file comment).
bool mixedRadixStageVectorizable(std::int64_t n, std::int64_t radix);

// stageTwiddle<T>(n, radix, step, tableLen, inverse): the cached stage table
// (n elements: row 0 all ones, entry k + j*span = W_n^(jk), conjugated for
// the inverse by flipping the sign bit of the imaginary part), or an empty
// span when none is used: n <= 0, step <= 0, tableLen != n * step, or the
// stage is not vectorizable. step is the recursion's twiddle step and
// tableLen the length of the caller's table.
template <Complex T>
std::span<const T> stageTwiddle(std::int64_t n, std::int64_t radix, std::int64_t step,
                                std::int64_t tableLen, bool inverse);
std::span<const Complex64> stageTwiddle64(std::int64_t n, std::int64_t radix, std::int64_t step,
                                          std::int64_t tableLen, bool inverse);
std::span<const Complex128> stageTwiddle128(std::int64_t n, std::int64_t radix,
                                            std::int64_t step, std::int64_t tableLen,
                                            bool inverse);

// leafTwiddle<T>(n): the cached plain n-point table (math::ComputeTwiddleFactors);
// empty for n < 1.
template <Complex T>
std::span<const T> leafTwiddle(std::int64_t n);
std::span<const Complex64> leafTwiddle64(std::int64_t n);
std::span<const Complex128> leafTwiddle128(std::int64_t n);

// mixedRadixStage<T>(dst, input, table, n, span, radix, inverse): the table
// stage. If the SIMD path takes the stage, it is done (input untouched).
// Otherwise input[span, n) is multiplied in place by table[span, n) and the
// butterflies of the radix (2, 3, 4, 5, 7, 8 or 11) write dst. Any other
// radix is a contract violation (base::Fault "ravelfft: mixed-radix stage
// reached an unvectorizable radix"). dst, input and table hold n elements.
template <Complex T>
void mixedRadixStage(std::span<T> dst, std::span<T> input, std::span<const T> table,
                     std::int64_t n, std::int64_t span, std::int64_t radix, bool inverse);
void mixedRadixStageComplex64(std::span<Complex64> dst, std::span<Complex64> input,
                              std::span<const Complex64> table, std::int64_t n,
                              std::int64_t span, std::int64_t radix, bool inverse);
void mixedRadixStageComplex128(std::span<Complex128> dst, std::span<Complex128> input,
                               std::span<const Complex128> table, std::int64_t n,
                               std::int64_t span, std::int64_t radix, bool inverse);

// mixedRadixWideScalarStage<T>(dst, input, twiddle, span, step, radix,
// inverse): the stage for radix 7, 8 and 11 without a table. Column k's
// twiddles are twiddle[j * k * step] (conjugated for the inverse); input is
// only read. Any other radix is a contract violation (base::Fault "ravelfft:
// mixed-radix driver cannot execute radix <r> (scheduler/driver contract
// violation)").
template <Complex T>
void mixedRadixWideScalarStage(std::span<T> dst, std::span<const T> input,
                               std::span<const T> twiddle, std::int64_t span, std::int64_t step,
                               std::int64_t radix, bool inverse);
void mixedRadixWideScalarStageComplex64(std::span<Complex64> dst,
                                        std::span<const Complex64> input,
                                        std::span<const Complex64> twiddle, std::int64_t span,
                                        std::int64_t step, std::int64_t radix, bool inverse);
void mixedRadixWideScalarStageComplex128(std::span<Complex128> dst,
                                         std::span<const Complex128> input,
                                         std::span<const Complex128> twiddle, std::int64_t span,
                                         std::int64_t step, std::int64_t radix, bool inverse);

// mixedRadixInlineStage<T>(dst, input, twiddle, span, step, radix, inverse):
// the stage for radix 2, 3, 4 and 5 without a table, twiddles as in the wide
// scalar stage; input is only read. Any other radix is the same contract
// violation as above.
template <Complex T>
void mixedRadixInlineStage(std::span<T> dst, std::span<const T> input,
                           std::span<const T> twiddle, std::int64_t span, std::int64_t step,
                           std::int64_t radix, bool inverse);

// mixedRadixRadixFault(radix): throws the driver's contract-violation fault
// for a radix that no stage executes.
[[noreturn]] void mixedRadixRadixFault(std::int64_t radix);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_STAGES_H_
