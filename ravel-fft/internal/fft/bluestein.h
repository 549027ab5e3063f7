// File: ravel-fft/internal/fft/bluestein.h
//
// The Bluestein engine: the tables of a Bluestein plan and the cyclic
// convolution that its executor wraps between two chirp multiplications.
//
// With c[k] = exp(-i pi k^2 / n), the forward DFT of any length n is
//   X[k] = c[k] * sum_j (x[j] c[j]) conj(c[k - j]),
// a cyclic convolution of length m >= 2n - 1 (a power of two, 3 * 2^k or
// 15 * 2^k, chosen by plan construction) of the chirped, zero-padded input
// with the sequence b of kernels/bluestein_support.h. The filter is the
// m-point forward DFT of b, so one convolution is a forward transform, a
// point-wise product and an inverse transform scaled by 1/m. The inverse plan
// uses the conjugate chirp and its own filter.
//
// Which m-point transform runs:
//   - m a power of two with a verified BluesteinSubFFT (the registry's codelet
//     pair for m, probed once at construction): that pair;
//   - m a power of two without one: the radix-2 routines of the codelet
//     package (kernels::BluesteinConvolution);
//   - any other m: the mixed-radix engine.
// The Rader engine (rader.h) runs its convolution of length p - 1 through
// BluesteinConvolution without a sub-transform.
//
// Tables are built once (computeBluesteinTables allocates) and read-only
// afterwards. BluesteinConvolution allocates nothing and takes no lock; any
// number of calls may share one plan's tables, each with its own dst and
// scratch. A sub-transform or engine that refuses a length the tables were
// built for is a broken contract: base::Fault with a "ravelfft: " text.
#ifndef RAVEL_FFT_INTERNAL_FFT_BLUESTEIN_H_
#define RAVEL_FFT_INTERNAL_FFT_BLUESTEIN_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"

namespace ravel::fft::fft {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// BluesteinSubFFT<T>: the bound m-point codelet pair of a power-of-two
// Bluestein length. TwiddleForward and TwiddleInverse view the codelets'
// tables: prepared tables held by the tables' backings, or the tables' plain
// m-point twiddle. They stay valid while that storage lives: move a
// bluesteinTables (its buffers move with it), never copy its members apart.
template <Complex T>
struct BluesteinSubFFT {
  CodeletFunc<T> Forward = nullptr;
  CodeletFunc<T> Inverse = nullptr;
  std::span<const T> TwiddleForward;
  std::span<const T> TwiddleInverse;

  // forward(dst, src, scratch): Forward(dst, src, TwiddleForward, scratch);
  // a refusal throws base::Fault ("ravelfft: bound Bluestein sub-FFT kernel
  // rejected size <src.size()> (planner/kernel contract violation)").
  void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch) const;
  // inverse(dst, src, scratch): the same with Inverse and TwiddleInverse.
  void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch) const;
};

// bluesteinSubFFTParts<T>: a sub-transform (or none) with the backings of its
// prepared tables (empty where a direction uses the plain table).
template <Complex T>
struct bluesteinSubFFTParts {
  std::optional<BluesteinSubFFT<T>> sub;
  memory::AlignedBuffer<T> forwardBacking;
  memory::AlignedBuffer<T> inverseBacking;
};

// bluesteinTables<T>: the Bluestein members of a plan's tables.
template <Complex T>
struct bluesteinTables {
  std::vector<T> chirp;              // n: exp(-i pi k^2 / n)
  std::vector<T> chirpInv;           // n: conj(chirp)
  std::vector<T> twiddle;            // m: the plain m-point forward table
  std::vector<std::int64_t> bitrev;  // m: bit reversal when m is a power of two
  std::optional<BluesteinSubFFT<T>> sub;
  memory::AlignedBuffer<T> subTwiddleForwardBacking;
  memory::AlignedBuffer<T> subTwiddleInverseBacking;
  std::vector<T> filter;     // m: DFT of the sequence built from chirp
  std::vector<T> filterInv;  // m: DFT of the sequence built from chirpInv
};

// computeBluesteinTables<T>(n, m, features, probe, scratch): the tables for
// length n padded to m (n >= 1, m >= 2n - 1, a length the engines take).
// probe and scratch are work buffers of at least m elements (their contents
// are overwritten). Steps: chirps; the m-point twiddle; for a power-of-two m
// the bit reversal and the sub-transform (newBluesteinSubFFT); both filters.
template <Complex T>
bluesteinTables<T> computeBluesteinTables(std::int64_t n, std::int64_t m,
                                          const cpu::Features& features, std::span<T> probe,
                                          std::span<T> scratch);

// newBluesteinSubFFT<T>(m, twiddle, features, probe, scratch): the planner's
// untimed estimate for m (no wisdom, nothing forced), then
// newBluesteinSubFFTFrom.
template <Complex T>
bluesteinSubFFTParts<T> newBluesteinSubFFT(std::int64_t m, std::span<const T> twiddle,
                                           const cpu::Features& features, std::span<T> probe,
                                           std::span<T> scratch);

// newBluesteinSubFFTFrom<T>(estimate, m, twiddle, probe, scratch): none
// unless the estimate has both codelets; prepared tables per direction as
// fast plans make them (a 64-byte aligned table when both twiddle functions
// exist and the size is above 0, else the plain twiddle); kept only when
// VerifyBluesteinSub passes.
template <Complex T>
bluesteinSubFFTParts<T> newBluesteinSubFFTFrom(const planner::PlanEstimate<T>& estimate,
                                               std::int64_t m, std::span<const T> twiddle,
                                               std::span<T> probe, std::span<T> scratch);

// VerifyBluesteinSub<T>(sub, m, probe, scratch): false when sub or one of its
// codelets is missing or probe or scratch is shorter than m; otherwise zeroes
// probe[0, m), runs Forward and then Inverse in place on it and passes only
// when both accept.
template <Complex T>
bool VerifyBluesteinSub(const BluesteinSubFFT<T>* sub, std::int64_t m, std::span<T> probe,
                        std::span<T> scratch);

// ComputeBluesteinFilter<T>(n, m, chirp, twiddles, scratch, sub): the
// unscaled m-point DFT of the Bluestein sequence of chirp: by the mixed-radix
// engine for m not a power of two, by kernels::ComputeBluesteinFilter without
// a sub-transform, else by the sub-transform's forward. twiddles is the plain
// m-point table, scratch at least m elements.
template <Complex T>
std::vector<T> ComputeBluesteinFilter(std::int64_t n, std::int64_t m, std::span<const T> chirp,
                                      std::span<const T> twiddles, std::span<T> scratch,
                                      const std::optional<BluesteinSubFFT<T>>& sub);

// BluesteinConvolution<T>(dst, x, filter, twiddles, scratch, bitrev, sub,
// engine): dst[0, m) = the cyclic convolution of x[0, m) with the sequence
// whose DFT is filter, m = filter.size(). dst and x may be the same array;
// scratch holds at least m elements; bitrev is the bit reversal of m or
// empty. engine, when given, is the mixed-radix program of m that runs the
// transforms of an m that is not a power of two (the entry points
// otherwise); with scratch of its ScratchLen() they borrow nothing. A dst or
// x shorter than m is a contract violation (base::Fault).
template <Complex T>
void BluesteinConvolution(std::span<T> dst, std::span<const T> x, std::span<const T> filter,
                          std::span<const T> twiddles, std::span<T> scratch,
                          std::span<const std::int64_t> bitrev,
                          const std::optional<BluesteinSubFFT<T>>& sub,
                          const mixedRadixProgram<T>* engine = nullptr);

// mixedRadixOrAbort<T, kInverse>(dst, src, twiddles, scratch, engine): the
// mixed-radix engine's transform (engine's Run when given, else the entry
// point); a refusal throws base::Fault ("ravelfft: mixed-radix engine
// rejected Bluestein sub-FFT size <src.size()> (planner/engine contract
// violation)"). Shared with the Rader engine.
template <Complex T, bool kInverse>
void mixedRadixOrAbort(std::span<T> dst, std::span<const T> src, std::span<const T> twiddles,
                       std::span<T> scratch, const mixedRadixProgram<T>* engine = nullptr);

extern template struct BluesteinSubFFT<Complex64>;
extern template struct BluesteinSubFFT<Complex128>;
extern template bluesteinTables<Complex64> computeBluesteinTables<Complex64>(
    std::int64_t, std::int64_t, const cpu::Features&, std::span<Complex64>,
    std::span<Complex64>);
extern template bluesteinTables<Complex128> computeBluesteinTables<Complex128>(
    std::int64_t, std::int64_t, const cpu::Features&, std::span<Complex128>,
    std::span<Complex128>);
extern template bluesteinSubFFTParts<Complex64> newBluesteinSubFFT<Complex64>(
    std::int64_t, std::span<const Complex64>, const cpu::Features&, std::span<Complex64>,
    std::span<Complex64>);
extern template bluesteinSubFFTParts<Complex128> newBluesteinSubFFT<Complex128>(
    std::int64_t, std::span<const Complex128>, const cpu::Features&, std::span<Complex128>,
    std::span<Complex128>);
extern template bluesteinSubFFTParts<Complex64> newBluesteinSubFFTFrom<Complex64>(
    const planner::PlanEstimate<Complex64>&, std::int64_t, std::span<const Complex64>,
    std::span<Complex64>, std::span<Complex64>);
extern template bluesteinSubFFTParts<Complex128> newBluesteinSubFFTFrom<Complex128>(
    const planner::PlanEstimate<Complex128>&, std::int64_t, std::span<const Complex128>,
    std::span<Complex128>, std::span<Complex128>);
extern template bool VerifyBluesteinSub<Complex64>(const BluesteinSubFFT<Complex64>*,
                                                   std::int64_t, std::span<Complex64>,
                                                   std::span<Complex64>);
extern template bool VerifyBluesteinSub<Complex128>(const BluesteinSubFFT<Complex128>*,
                                                    std::int64_t, std::span<Complex128>,
                                                    std::span<Complex128>);
extern template std::vector<Complex64> ComputeBluesteinFilter<Complex64>(
    std::int64_t, std::int64_t, std::span<const Complex64>, std::span<const Complex64>,
    std::span<Complex64>, const std::optional<BluesteinSubFFT<Complex64>>&);
extern template std::vector<Complex128> ComputeBluesteinFilter<Complex128>(
    std::int64_t, std::int64_t, std::span<const Complex128>, std::span<const Complex128>,
    std::span<Complex128>, const std::optional<BluesteinSubFFT<Complex128>>&);
extern template void BluesteinConvolution<Complex64>(
    std::span<Complex64>, std::span<const Complex64>, std::span<const Complex64>,
    std::span<const Complex64>, std::span<Complex64>, std::span<const std::int64_t>,
    const std::optional<BluesteinSubFFT<Complex64>>&,
    const mixedRadixProgram<Complex64>*);
extern template void BluesteinConvolution<Complex128>(
    std::span<Complex128>, std::span<const Complex128>, std::span<const Complex128>,
    std::span<const Complex128>, std::span<Complex128>, std::span<const std::int64_t>,
    const std::optional<BluesteinSubFFT<Complex128>>&,
    const mixedRadixProgram<Complex128>*);
extern template void mixedRadixOrAbort<Complex64, false>(std::span<Complex64>,
                                                         std::span<const Complex64>,
                                                         std::span<const Complex64>,
                                                         std::span<Complex64>,
    const mixedRadixProgram<Complex64>*);
extern template void mixedRadixOrAbort<Complex64, true>(std::span<Complex64>,
                                                        std::span<const Complex64>,
                                                        std::span<const Complex64>,
                                                        std::span<Complex64>,
    const mixedRadixProgram<Complex64>*);
extern template void mixedRadixOrAbort<Complex128, false>(std::span<Complex128>,
                                                          std::span<const Complex128>,
                                                          std::span<const Complex128>,
                                                          std::span<Complex128>,
    const mixedRadixProgram<Complex128>*);
extern template void mixedRadixOrAbort<Complex128, true>(std::span<Complex128>,
                                                         std::span<const Complex128>,
                                                         std::span<const Complex128>,
                                                         std::span<Complex128>,
    const mixedRadixProgram<Complex128>*);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_BLUESTEIN_H_
