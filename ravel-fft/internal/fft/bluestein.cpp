/*
 * Builds and runs the length-m convolution at the heart of a Bluestein transform.
 * computeBluesteinTables prepares the chirps, twiddles, an optional pair of bound codelets and the
 * two filters; BluesteinConvolution then transforms its input, multiplies by a filter and
 * transforms back. A codelet pair is bound only after a trial run accepts size m, so a later
 * refusal counts as a broken contract and panics. Without a pair, powers of two go to the kernels
 * routines and other lengths to the mixed-radix engine. Codelet tables are held as spans, so the
 * storage behind them must outlive the pair.
 */
#include "ravel-fft/internal/fft/bluestein.h"

#include <algorithm>
#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/kernels/bluestein_support.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

// preparedTable<T>: one direction's codelet table: a prepared table in
// backing when the row names one for m, else the plain twiddle.
template <Complex T>
std::span<const T> preparedTable(std::int64_t m, registry::TwiddleSizeFunc size,
                                 registry::PrepareTwiddleFunc<T> prepare, bool inverse,
                                 std::span<const T> plain, memory::AlignedBuffer<T>& backing) {
  // Both functions are needed: one gives the length, the other fills the table. If either is
  // absent, or the length is not positive, the codelet gets the plain twiddles and backing stays
  // untouched.
  if (size == nullptr || prepare == nullptr) return plain;
  const std::int64_t len = size(m);
  if (len <= 0) return plain;
  // The span returned below views this buffer, so whoever owns backing must keep it alive while
  // the codelet is in use.
  backing = memory::AllocAligned<T>(len);
  prepare(m, inverse, backing.span());
  return backing.span();
}

// Ends the run when a bound codelet is null or returns false. forward and inverse return void, so
// without the panic a caller would take dst for a finished transform.
[[noreturn]] void subRejected(std::size_t size) {
  base::Panicf(
      "ravelfft: bound Bluestein sub-FFT kernel rejected size %d (planner/kernel contract "
      "violation)",
      size);
}

}  // namespace

template <Complex T>
void BluesteinSubFFT<T>::forward(std::span<T> dst, std::span<const T> src,
                                 std::span<T> scratch) const {
  // The null test comes first, so a missing codelet is reported as a refusal and never called.
  if (Forward == nullptr || !Forward(dst, src, TwiddleForward, scratch)) {
    subRejected(src.size());
  }
}

template <Complex T>
void BluesteinSubFFT<T>::inverse(std::span<T> dst, std::span<const T> src,
                                 std::span<T> scratch) const {
  if (Inverse == nullptr || !Inverse(dst, src, TwiddleInverse, scratch)) {
    subRejected(src.size());
  }
}

// Runs one mixed-radix transform in the direction fixed by kInverse and panics if it is refused. A
// supplied engine takes precedence; without one, T picks the Complex64 or Complex128 function at
// compile time, so the call for the other type is never compiled. Callers here also pass the same
// span as dst and src, so the transforms must work in place.
template <Complex T, bool kInverse>
void mixedRadixOrAbort(std::span<T> dst, std::span<const T> src, std::span<const T> twiddles,
                       std::span<T> scratch, const mixedRadixProgram<T>* engine) {
  bool done;
  if (engine != nullptr) {
    done = engine->Run(dst, src, kInverse, twiddles, scratch);
  } else if constexpr (std::same_as<T, Complex64>) {
    done = kInverse ? inverseMixedRadixComplex64(dst, src, twiddles, scratch)
                    : forwardMixedRadixComplex64(dst, src, twiddles, scratch);
  } else {
    done = kInverse ? inverseMixedRadixComplex128(dst, src, twiddles, scratch)
                    : forwardMixedRadixComplex128(dst, src, twiddles, scratch);
  }
  if (!done) {
    base::Panicf(
        "ravelfft: mixed-radix engine rejected Bluestein sub-FFT size %d (planner/engine "
        "contract violation)",
        src.size());
  }
}

// Tries both codelets at size m and reports whether both accept it. Success here is what lets
// forward and inverse treat a later refusal as a panic.
template <Complex T>
bool VerifyBluesteinSub(const BluesteinSubFFT<T>* sub, std::int64_t m, std::span<T> probe,
                        std::span<T> scratch) {
  if (sub == nullptr || sub->Forward == nullptr || sub->Inverse == nullptr) return false;
  // Short buffers give false rather than a panic, so the caller simply ends up without a bound
  // pair. scratch is passed on whole, not cut to m.
  if (m < 0 || probe.size() < static_cast<std::uint64_t>(m) ||
      scratch.size() < static_cast<std::uint64_t>(m)) {
    return false;
  }
  const std::span<T> p = probe.first(static_cast<std::size_t>(m));
  // Only the return values matter, not the output, so zeros will do. The first m elements of probe
  // are overwritten.
  std::fill(p.begin(), p.end(), T{});
  if (!sub->Forward(p, p, sub->TwiddleForward, scratch)) return false;
  return sub->Inverse(p, p, sub->TwiddleInverse, scratch);
}

// Binds the estimate's two codelets with their tables. The result is all or nothing: parts.sub is
// set only if both directions exist and pass the trial, and otherwise parts comes back empty.
template <Complex T>
bluesteinSubFFTParts<T> newBluesteinSubFFTFrom(const planner::PlanEstimate<T>& estimate,
                                               std::int64_t m, std::span<const T> twiddle,
                                               std::span<T> probe, std::span<T> scratch) {
  bluesteinSubFFTParts<T> parts;
  if (estimate.ForwardCodelet == nullptr || estimate.InverseCodelet == nullptr) return parts;
  BluesteinSubFFT<T> sub;
  sub.Forward = estimate.ForwardCodelet;
  sub.Inverse = estimate.InverseCodelet;
  // Each direction gets its own table and backing, because the prepare function is told the
  // direction. With no prepared table, the codelet views the caller's twiddle, which must then
  // outlive the pair.
  sub.TwiddleForward = preparedTable<T>(m, estimate.ForwardTwiddleSize,
                                        estimate.ForwardPrepareTwiddle, false, twiddle,
                                        parts.forwardBacking);
  sub.TwiddleInverse = preparedTable<T>(m, estimate.InverseTwiddleSize,
                                        estimate.InversePrepareTwiddle, true, twiddle,
                                        parts.inverseBacking);
  if (!VerifyBluesteinSub<T>(&sub, m, probe, scratch)) {
    // Any prepared tables are released, since no codelet will read them.
    parts.forwardBacking = {};
    parts.inverseBacking = {};
    return parts;
  }
  parts.sub = sub;
  return parts;
}

template <Complex T>
bluesteinSubFFTParts<T> newBluesteinSubFFT(std::int64_t m, std::span<const T> twiddle,
                                           const cpu::Features& features, std::span<T> probe,
                                           std::span<T> scratch) {
  const planner::PlanEstimate<T> estimate =
      planner::EstimatePlan<T>(m, nullptr, fftypes::KernelStrategy::kAuto, features);
  return newBluesteinSubFFTFrom<T>(estimate, m, twiddle, probe, scratch);
}

// Lays the chirp out as a sequence of m points and returns its forward transform, ready for
// pointwise multiplication in BluesteinConvolution.
template <Complex T>
std::vector<T> ComputeBluesteinFilter(std::int64_t n, std::int64_t m, std::span<const T> chirp,
                                      std::span<const T> twiddles, std::span<T> scratch,
                                      const std::optional<BluesteinSubFFT<T>>& sub) {
  if (!math::IsPowerOf2(m)) {
    std::vector<T> b = kernels::BuildBluesteinSequence<T>(n, m, chirp);
    // sub is not consulted for such an m; computeBluesteinTables binds one only for powers of two.
    mixedRadixOrAbort<T, false>(b, b, twiddles, scratch);
    return b;
  }
  if (!sub.has_value()) {
    return kernels::ComputeBluesteinFilter<T>(n, m, chirp, twiddles, scratch);
  }
  std::vector<T> b = kernels::BuildBluesteinSequence<T>(n, m, chirp);
  // The transform runs in place, with b as both source and destination.
  sub->forward(b, b, scratch);
  return b;
}

template <Complex T>
void BluesteinConvolution(std::span<T> dst, std::span<const T> x, std::span<const T> filter,
                          std::span<const T> twiddles, std::span<T> scratch,
                          std::span<const std::int64_t> bitrev,
                          const std::optional<BluesteinSubFFT<T>>& sub,
                          const mixedRadixProgram<T>* engine) {
  // The filter's length sets the transform size; dst and x may be longer, and only their first m
  // elements are used. The size check must come before first(m), which is undefined on a shorter
  // span.
  const std::size_t m = filter.size();
  if (dst.size() < m || x.size() < m) {
    base::Panicf("ravelfft: Bluestein convolution of %d points given buffers of %d and %d", m,
                 dst.size(), x.size());
  }
  const std::span<T> d = dst.first(m);
  const std::span<const T> in = x.first(m);
  const bool pow2 = math::IsPowerOf2(static_cast<std::int64_t>(m));
  // With no bound pair, m = 16 is handed whole to the kernels routine, while m = 12 goes on to the
  // mixed-radix path below. bitrev is read only in this branch.
  if (pow2 && !sub.has_value()) {
    kernels::BluesteinConvolution<T>(d, in, filter, twiddles, scratch, bitrev);
    return;
  }
  if (sub.has_value()) {
    sub->forward(d, in, scratch);
  } else {
    mixedRadixOrAbort<T, false>(d, in, twiddles, scratch, engine);
  }
  // The filter is already a spectrum, so this pointwise product stands for the convolution; the
  // inverse transform that follows must come after it and leaves the result in d.
  ComplexMulArrayInPlace(d, filter);
  if (sub.has_value()) {
    sub->inverse(d, d, scratch);
  } else {
    mixedRadixOrAbort<T, true>(d, d, twiddles, scratch, engine);
  }
}

// Builds all the tables for n input points and convolution length m. probe and scratch are working
// space: if either is shorter than a power-of-two m, the trial fails and t.sub stays empty.
template <Complex T>
bluesteinTables<T> computeBluesteinTables(std::int64_t n, std::int64_t m,
                                          const cpu::Features& features, std::span<T> probe,
                                          std::span<T> scratch) {
  bluesteinTables<T> t;
  t.chirp = kernels::ComputeChirpSequence<T>(n);
  // std::transform writes into existing elements, so the destination is sized first.
  t.chirpInv.resize(t.chirp.size());
  std::transform(t.chirp.begin(), t.chirp.end(), t.chirpInv.begin(),
                 [](T c) { return std::conj(c); });

  const memory::AlignedBuffer<T> tw = math::ComputeTwiddleFactors<T>(m);
  // From here on t.twiddle must not be resized or reassigned: a bound codelet without a prepared
  // table views its storage.
  t.twiddle.assign(tw.begin(), tw.end());

  if (math::IsPowerOf2(m)) {
    t.bitrev = math::ComputePermutationIndices(m, 2);
    bluesteinSubFFTParts<T> parts =
        newBluesteinSubFFT<T>(m, std::span<const T>(t.twiddle), features, probe, scratch);
    t.sub = parts.sub;
    // The prepared tables travel with t.sub, whose spans may point into them.
    t.subTwiddleForwardBacking = std::move(parts.forwardBacking);
    t.subTwiddleInverseBacking = std::move(parts.inverseBacking);
  }

  // Both filters are transformed through t.sub when it is set, so they have to come after the
  // binding above.
  t.filter = ComputeBluesteinFilter<T>(n, m, t.chirp, t.twiddle, scratch, t.sub);
  t.filterInv = ComputeBluesteinFilter<T>(n, m, t.chirpInv, t.twiddle, scratch, t.sub);
  return t;
}

// The templates are defined in this source file, so other source files can link only against the
// instantiations listed here. A new element type needs its own lines, and mixedRadixOrAbort needs
// one for each direction.
template struct BluesteinSubFFT<Complex64>;
template struct BluesteinSubFFT<Complex128>;
template bluesteinTables<Complex64> computeBluesteinTables<Complex64>(
    std::int64_t, std::int64_t, const cpu::Features&, std::span<Complex64>,
    std::span<Complex64>);
template bluesteinTables<Complex128> computeBluesteinTables<Complex128>(
    std::int64_t, std::int64_t, const cpu::Features&, std::span<Complex128>,
    std::span<Complex128>);
template bluesteinSubFFTParts<Complex64> newBluesteinSubFFT<Complex64>(
    std::int64_t, std::span<const Complex64>, const cpu::Features&, std::span<Complex64>,
    std::span<Complex64>);
template bluesteinSubFFTParts<Complex128> newBluesteinSubFFT<Complex128>(
    std::int64_t, std::span<const Complex128>, const cpu::Features&, std::span<Complex128>,
    std::span<Complex128>);
template bluesteinSubFFTParts<Complex64> newBluesteinSubFFTFrom<Complex64>(
    const planner::PlanEstimate<Complex64>&, std::int64_t, std::span<const Complex64>,
    std::span<Complex64>, std::span<Complex64>);
template bluesteinSubFFTParts<Complex128> newBluesteinSubFFTFrom<Complex128>(
    const planner::PlanEstimate<Complex128>&, std::int64_t, std::span<const Complex128>,
    std::span<Complex128>, std::span<Complex128>);
template bool VerifyBluesteinSub<Complex64>(const BluesteinSubFFT<Complex64>*, std::int64_t,
                                            std::span<Complex64>, std::span<Complex64>);
template bool VerifyBluesteinSub<Complex128>(const BluesteinSubFFT<Complex128>*, std::int64_t,
                                             std::span<Complex128>, std::span<Complex128>);
template std::vector<Complex64> ComputeBluesteinFilter<Complex64>(
    std::int64_t, std::int64_t, std::span<const Complex64>, std::span<const Complex64>,
    std::span<Complex64>, const std::optional<BluesteinSubFFT<Complex64>>&);
template std::vector<Complex128> ComputeBluesteinFilter<Complex128>(
    std::int64_t, std::int64_t, std::span<const Complex128>, std::span<const Complex128>,
    std::span<Complex128>, const std::optional<BluesteinSubFFT<Complex128>>&);
template void BluesteinConvolution<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                              std::span<const Complex64>,
                                              std::span<const Complex64>, std::span<Complex64>,
                                              std::span<const std::int64_t>,
                                              const std::optional<BluesteinSubFFT<Complex64>>&,
                                              const mixedRadixProgram<Complex64>*);
template void BluesteinConvolution<Complex128>(
    std::span<Complex128>, std::span<const Complex128>, std::span<const Complex128>,
    std::span<const Complex128>, std::span<Complex128>, std::span<const std::int64_t>,
    const std::optional<BluesteinSubFFT<Complex128>>&,
    const mixedRadixProgram<Complex128>*);
template void mixedRadixOrAbort<Complex64, false>(std::span<Complex64>,
                                                  std::span<const Complex64>,
                                                  std::span<const Complex64>,
                                                  std::span<Complex64>,
    const mixedRadixProgram<Complex64>*);
template void mixedRadixOrAbort<Complex64, true>(std::span<Complex64>,
                                                 std::span<const Complex64>,
                                                 std::span<const Complex64>,
                                                 std::span<Complex64>,
    const mixedRadixProgram<Complex64>*);
template void mixedRadixOrAbort<Complex128, false>(std::span<Complex128>,
                                                   std::span<const Complex128>,
                                                   std::span<const Complex128>,
                                                   std::span<Complex128>,
    const mixedRadixProgram<Complex128>*);
template void mixedRadixOrAbort<Complex128, true>(std::span<Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<Complex128>,
    const mixedRadixProgram<Complex128>*);

}  // namespace ravel::fft::fft
