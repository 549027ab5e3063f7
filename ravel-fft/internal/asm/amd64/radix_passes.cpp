// The radix-8 and radix-4 passes and the size-384 steps: their checks and
// the choice of body. On a processor with AVX2 and FMA every call that passes
// the checks runs the AVX2 body of radix_passes_avx2.cpp; elsewhere (a
// direct caller on an older processor) it runs the same stages in portable
// code, which gives the same transform within rounding (no fused products),
// so no call ever executes an instruction the processor lacks.
//
// The AVX-512 radix-8 passes likewise run the AVX-512 bodies of
// radix_passes_avx512.cpp on a processor with AVX-512 (and AVX2 and FMA),
// the portable stages elsewhere.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx2.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx512.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_run.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_single_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"

namespace ravel::fft::asm_amd64 {
namespace {

// portableRadix4: the radix-4 stages in portable code.
template <Complex T>
void portableRadix4(T* work, const T* src, const std::int32_t* groups, const T* tw,
                    std::size_t n, std::size_t m, bool inverse, Real<T> scale) {
  // The run-time flag becomes a template argument here, so each direction is its own instantiation
  // and the flag is tested once per pass. The ladder takes no fused flag.
  if (inverse) {
    prepared::runRadix4Ladder<true>(work, src, groups, tw, n, m, scale);
  } else {
    prepared::runRadix4Ladder<false>(work, src, groups, tw, n, m, scale);
  }
}

// Shape shared by the AVX2 radix-4 bodies: arrays as interleaved reals, then n, m, inverse, fused,
// scale. The two bools sit side by side, so swapping them would still compile.
template <Complex T>
using radix4Body = void (*)(Real<T>*, const Real<T>*, const std::int32_t*, const Real<T>*,
                            std::size_t, std::size_t, bool, bool, Real<T>);

// Checks, picks the work area, runs one of the two bodies, then copies back if needed. The body
// comes in as a pointer because each precision has its own function, while the portable path is
// chosen by T alone.
template <Complex T>
bool radix4Pass(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                std::span<T> scratch, std::span<const std::int32_t> groups, std::int64_t limit,
                bool inverse, bool fused, Real<T> scale, radix4Body<T> avx2Body) {
  // Must come first: the bodies take bare pointers without lengths, and the cast of limit below
  // would turn a negative value into a huge m. 16 is the smallest n accepted. For n = 32 the limit
  // has to be 16, which leaves a radix-2 last stage; for n = 64 it is 64 and no such stage runs.
  if (!passAccepts<4>(dst, src, twiddle, scratch, groups, limit, 16)) return false;
  const std::size_t n = src.size();
  const auto m = static_cast<std::size_t>(limit);
  // An in-place call needs a separate work area because the first stage stores each group's four
  // outputs side by side while reading its inputs n/4 apart. With n = 16 in double precision, the
  // first step reads elements 0, 1, 4, 5, 8, 9, 12 and 13 and stores eight values, which would
  // overwrite inputs that the next step still has to read.
  T* work = workOf(dst, src, scratch);
  if (ProcessorRunsAVX2()) {
    // Parts changes only the pointer type: n and m still count complex elements, and the body
    // doubles its indices itself.
    avx2Body(Parts(work), Parts(src.data()), groups.data(), Parts(twiddle.data()), n, m, inverse,
             fused, scale);
  } else {
    // Fused or not, the results are the same.
    portableRadix4(work, src.data(), groups.data(), twiddle.data(), n, m, inverse, scale);
  }
  // Copies n elements, not dst.size(), so whatever a longer dst holds past n stays as it was.
  if (work != dst.data()) std::copy_n(work, n, dst.data());
  return true;
}

// Size-384 steps. A short array is a broken contract: the codelets pass 384
// elements and the plan's 384-point table.
constexpr std::size_t k384 = 384;
// The last k is 127, so row 2 reaches entry 254. The AVX2 step picks the 2k entries one by one
// (248, 250, 252, 254 in its last single-precision vector), so it needs no slack beyond them.
constexpr std::size_t k384TwiddleRead = 255;  // entries k and 2k, k < 128

// A minimum, not an exact length: a longer dst is accepted and only its first 384 elements are
// worked on. The steps return void, so unlike the passes they cannot refuse by answering false.
template <Complex T>
void check384(std::span<T> dst) {
  if (dst.size() < k384) base::Panic("ravelfft: size-384 step: dst shorter than 384 elements");
}

template <Complex T>
void check384(std::span<T> dst, std::span<const T> twiddle) {
  check384(dst);
  if (twiddle.size() < k384TwiddleRead) {
    base::Panic("ravelfft: size-384 twiddle step: twiddle shorter than 255 entries");
  }
}

// Conjugation is a template argument for the portable step but a run-time bool for the AVX2 body,
// which turns it into a sign mask XORed onto each twiddle. One AVX2 function per precision
// therefore serves both forms.
template <bool kConj, Complex T>
void twiddleStep(std::span<T> dst, std::span<const T> twiddle,
                 void (*avx2Body)(Real<T>*, const Real<T>*, bool)) {
  check384(dst, twiddle);
  if (ProcessorRunsAVX2()) {
    avx2Body(Parts(dst.data()), Parts(twiddle.data()), kConj);
  } else {
    prepared::twiddleStep384<kConj>(dst.data(), twiddle.data());
  }
}

// The direction only sets the sign of the rotated difference of rows 1 and 2, so the inverse gives
// the forward results with those two rows exchanged. A column 1, 1, 1 becomes 3, 0, 0 either way.
// No factor 1/3 is applied, so forward then inverse returns three times the input.
template <bool kInverse, Complex T>
void radix3Step(std::span<T> dst, void (*avx2Body)(Real<T>*, bool)) {
  check384(dst);
  if (ProcessorRunsAVX2()) {
    avx2Body(Parts(dst.data()), kInverse);
  } else {
    prepared::radix3Step384<kInverse>(dst.data());
  }
}

}  // namespace

bool Radix8Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        float scale) {
  // The body and the processor test are template arguments; the final 32 is the smallest n. At n =
  // 32 the limit is 8, leaving a radix-4 last stage; at n = 128 it is 64, leaving radix-2.
  return RunRadix8Pass<Complex64, avx2::radix8SingleComplex64, ProcessorRunsAVX2>(
      dst, src, twiddle, scratch, groups, limit, inverse, scale, 32);
}

bool Radix8Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         double scale) {
  return RunRadix8Pass<Complex128, avx2::radix8Complex128, ProcessorRunsAVX2>(
      dst, src, twiddle, scratch, groups, limit, inverse, scale, 32);
}

bool Radix8AVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, float scale) {
  // No minimum is passed here, unlike in the AVX2 entries. By the header's rule 32 points are
  // refused in this precision but accepted by the double-precision AVX-512 pass.
  return RunRadix8AVX512<Complex64, avx512::radix8Complex64>(dst, src, twiddle, scratch, groups,
                                                              limit, inverse, scale);
}

bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale) {
  return RunRadix8AVX512<Complex128, avx512::radix8Complex128>(dst, src, twiddle, scratch,
                                                                groups, limit, inverse, scale);
}

bool Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        bool fused, float scale) {
  return radix4Pass<Complex64>(dst, src, twiddle, scratch, groups, limit, inverse, fused, scale,
                               avx2::radix4SingleComplex64);
}

bool Radix4Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         bool fused, double scale) {
  // This body fuses from m = 16 up, so with fused set n = 32 already joins its only later radix-4
  // stage with the radix-2 one. At n = 64, m equals n and the flag changes nothing.
  return radix4Pass<Complex128>(dst, src, twiddle, scratch, groups, limit, inverse, fused, scale,
                                avx2::radix4Complex128);
}

void ApplyTwiddle384Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> twiddle) {
  twiddleStep<false>(dst, twiddle, avx2::twiddle384Complex64);
}
void ApplyConjTwiddle384Complex64Asm(std::span<Complex64> dst,
                                     std::span<const Complex64> twiddle) {
  // Same table and same body as the plain form; only the flag differs, so no conjugated table has
  // to be kept.
  twiddleStep<true>(dst, twiddle, avx2::twiddle384Complex64);
}
void ApplyTwiddle384Complex128Asm(std::span<Complex128> dst,
                                  std::span<const Complex128> twiddle) {
  twiddleStep<false>(dst, twiddle, avx2::twiddle384Complex128);
}
void ApplyConjTwiddle384Complex128Asm(std::span<Complex128> dst,
                                      std::span<const Complex128> twiddle) {
  twiddleStep<true>(dst, twiddle, avx2::twiddle384Complex128);
}
void Radix3Butterflies384ForwardComplex64Asm(std::span<Complex64> dst) {
  radix3Step<false>(dst, avx2::radix3Step384Complex64);
}
void Radix3Butterflies384InverseComplex64Asm(std::span<Complex64> dst) {
  radix3Step<true>(dst, avx2::radix3Step384Complex64);
}
void Radix3Butterflies384ForwardComplex128Asm(std::span<Complex128> dst) {
  radix3Step<false>(dst, avx2::radix3Step384Complex128);
}
void Radix3Butterflies384InverseComplex128Asm(std::span<Complex128> dst) {
  radix3Step<true>(dst, avx2::radix3Step384Complex128);
}

}  // namespace ravel::fft::asm_amd64
