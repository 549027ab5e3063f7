// The radix-8 and radix-4 passes and the size-384 steps: their checks and
// the choice of body. On a processor with AVX2 and FMA every call that passes
// the checks runs the AVX2 body of radix_passes_avx2.cpp; elsewhere (a
// direct caller on an older processor) it runs the same stages in portable
// code, which gives the same transform within rounding (no fused products),
// so no call ever executes an instruction the processor lacks.
//
// The AVX-512 passes and the single-precision AVX-512 radix-2 pair are still
// portable stand-ins here (standins.h): they keep their kernel's contract
// exactly (the same refusals, the table layouts n + 8, the scale applied to
// the first stage's outputs, the inverse radix-2 scaled by 1/n at the end)
// and compute in portable code.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"

namespace ravel::fft::asm_amd64 {
namespace {

namespace prepared = kernels::prepared;
using fftypes::Complex;
using fftypes::Real;

constexpr std::size_t kLargest = 65536;

// splitOf<R>(n): the radix-R length m of a power of two n: the largest power
// of R dividing n (radix 8: n, n/2 or n/4; radix 4: n or n/2).
template <int R>
std::size_t splitOf(std::size_t n) {
  const int bits = std::countr_zero(n);
  if constexpr (R == 8) {
    return n >> (bits % 3);
  } else {
    return n >> (bits % 2);
  }
}

// passAccepts<R>: every check of a radix-R pass; false means refuse, nothing
// written. Besides the lengths the pass checks what its callers promise
// (n a power of two up to 65536, m the split of n), so that a wrong call can
// never make it read outside the prepared table.
template <int R, Complex T>
bool passAccepts(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch, std::span<const std::int32_t> groups, std::int64_t m,
                 std::size_t minimum) {
  const std::size_t n = src.size();
  if (n < minimum || n > kLargest || (n & (n - 1)) != 0) return false;
  if (m < 0 || static_cast<std::size_t>(m) != splitOf<R>(n)) return false;
  return dst.size() >= n && scratch.size() >= n && twiddle.size() >= n + R &&
         groups.size() >= n / R;
}

// workOf(dst, src, scratch): scratch when dst begins at src's first element
// (the result is then copied into dst at the end), else dst.
template <Complex T>
T* workOf(std::span<T> dst, std::span<const T> src, std::span<T> scratch) {
  return static_cast<const T*>(dst.data()) == src.data() ? scratch.data() : dst.data();
}

template <Complex T>
Real<T>* parts(T* p) {
  return reinterpret_cast<Real<T>*>(p);
}
template <Complex T>
const Real<T>* parts(const T* p) {
  return reinterpret_cast<const Real<T>*>(p);
}

// portableRadix8 / portableRadix4: the same stages in portable code.
template <Complex T>
void portableRadix8(T* work, const T* src, const std::int32_t* groups, const T* tw,
                    std::size_t n, std::size_t m, bool inverse, Real<T> scale) {
  constexpr auto kAt = prepared::LadderScale::kFirstOutputs;
  if (inverse) {
    prepared::runRadix8Ladder<true, kAt>(work, src, groups, tw, n, m, scale);
  } else {
    prepared::runRadix8Ladder<false, kAt>(work, src, groups, tw, n, m, scale);
  }
}

template <Complex T>
void portableRadix4(T* work, const T* src, const std::int32_t* groups, const T* tw,
                    std::size_t n, std::size_t m, bool inverse, Real<T> scale) {
  if (inverse) {
    prepared::runRadix4Ladder<true>(work, src, groups, tw, n, m, scale);
  } else {
    prepared::runRadix4Ladder<false>(work, src, groups, tw, n, m, scale);
  }
}

// radix8Pass: the checks, then the AVX2 body (avx2Body non-null and the
// processor able to run it) or the portable stages, then the copy out of
// scratch for an in-place call.
template <Complex T>
using radix8Body = void (*)(Real<T>*, const Real<T>*, const std::int32_t*, const Real<T>*,
                            std::size_t, std::size_t, bool, Real<T>);

template <Complex T>
bool radix8Pass(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                std::span<T> scratch, std::span<const std::int32_t> groups, std::int64_t limit,
                bool inverse, Real<T> scale, std::size_t minimum, radix8Body<T> avx2Body) {
  if (!passAccepts<8>(dst, src, twiddle, scratch, groups, limit, minimum)) return false;
  const std::size_t n = src.size();
  const auto m = static_cast<std::size_t>(limit);
  T* work = workOf(dst, src, scratch);
  if (avx2Body != nullptr && ProcessorRunsAVX2()) {
    avx2Body(parts(work), parts(src.data()), groups.data(), parts(twiddle.data()), n, m, inverse,
             scale);
  } else {
    portableRadix8(work, src.data(), groups.data(), twiddle.data(), n, m, inverse, scale);
  }
  if (work != dst.data()) std::copy_n(work, n, dst.data());
  return true;
}

template <Complex T>
using radix4Body = void (*)(Real<T>*, const Real<T>*, const std::int32_t*, const Real<T>*,
                            std::size_t, std::size_t, bool, bool, Real<T>);

template <Complex T>
bool radix4Pass(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                std::span<T> scratch, std::span<const std::int32_t> groups, std::int64_t limit,
                bool inverse, bool fused, Real<T> scale, radix4Body<T> avx2Body) {
  if (!passAccepts<4>(dst, src, twiddle, scratch, groups, limit, 16)) return false;
  const std::size_t n = src.size();
  const auto m = static_cast<std::size_t>(limit);
  T* work = workOf(dst, src, scratch);
  if (ProcessorRunsAVX2()) {
    avx2Body(parts(work), parts(src.data()), groups.data(), parts(twiddle.data()), n, m, inverse,
             fused, scale);
  } else {
    // Fused or not, the results are the same.
    portableRadix4(work, src.data(), groups.data(), twiddle.data(), n, m, inverse, scale);
  }
  if (work != dst.data()) std::copy_n(work, n, dst.data());
  return true;
}

// Size-384 steps. A short array is a broken contract: the codelets pass 384
// elements and the plan's 384-point table.
constexpr std::size_t k384 = 384;
constexpr std::size_t k384TwiddleRead = 255;  // entries k and 2k, k < 128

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

template <bool kConj, Complex T>
void twiddleStep(std::span<T> dst, std::span<const T> twiddle,
                 void (*avx2Body)(Real<T>*, const Real<T>*, bool)) {
  check384(dst, twiddle);
  if (ProcessorRunsAVX2()) {
    avx2Body(parts(dst.data()), parts(twiddle.data()), kConj);
  } else {
    prepared::twiddleStep384<kConj>(dst.data(), twiddle.data());
  }
}

template <bool kInverse, Complex T>
void radix3Step(std::span<T> dst, void (*avx2Body)(Real<T>*, bool)) {
  check384(dst);
  if (ProcessorRunsAVX2()) {
    avx2Body(parts(dst.data()), kInverse);
  } else {
    prepared::radix3Step384<kInverse>(dst.data());
  }
}

// radix2WithTable<kInverse>: the AVX-512 radix-2 kernels' contract: n = 0
// true; dst, twiddle, scratch or the table shorter than n false; n = 1 a
// copy; n not a power of two or below 16 false; then work[i] = src[table[i]],
// radix-2 stages with twiddle[(n / span) j] (conjugated for the inverse), the
// copy out of scratch for an in-place call, and the inverse's 1/n (computed
// in single precision) on dst[0, n).
template <bool kInverse>
bool radix2WithTable(std::span<Complex64> dst, std::span<const Complex64> src,
                     std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                     std::span<const std::int64_t> table) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n || table.size() < n) {
    return false;
  }
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  if (!std::has_single_bit(n) || n < 16) return false;
  const bool inPlace = static_cast<const Complex64*>(dst.data()) == src.data();
  Complex64* work = inPlace ? scratch.data() : dst.data();
  for (std::size_t i = 0; i < n; ++i) work[i] = src[static_cast<std::size_t>(table[i])];
  for (std::size_t span = 1; span < n; span *= 2) {
    const std::size_t stride = n / (2 * span);
    for (std::size_t g = 0; g < n; g += 2 * span) {
      for (std::size_t j = 0; j < span; ++j) {
        const Complex64 a = work[g + j];
        const Complex64 w = twiddle[j * stride];
        const Complex64 p = kInverse ? fftypes::MulConj(work[g + j + span], w)
                                     : fftypes::Mul(work[g + j + span], w);
        work[g + j] = a + p;
        work[g + j + span] = a - p;
      }
    }
  }
  if (inPlace) std::copy_n(work, n, dst.data());
  if constexpr (kInverse) {
    const float s = 1.0f / static_cast<float>(n);
    for (std::size_t i = 0; i < n; ++i) dst[i] = Complex64(dst[i].real() * s, dst[i].imag() * s);
  }
  return true;
}

}  // namespace

bool Radix8Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        float scale) {
  return radix8Pass<Complex64>(dst, src, twiddle, scratch, groups, limit, inverse, scale, 32,
                               avx2::radix8Complex64);
}

bool Radix8Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         double scale) {
  return radix8Pass<Complex128>(dst, src, twiddle, scratch, groups, limit, inverse, scale, 32,
                                avx2::radix8Complex128);
}

// Stand-ins: the AVX-512 passes, in portable code.
bool Radix8AVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, float scale) {
  return radix8Pass<Complex64>(dst, src, twiddle, scratch, groups, limit, inverse, scale, 64,
                               nullptr);
}

bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale) {
  return radix8Pass<Complex128>(dst, src, twiddle, scratch, groups, limit, inverse, scale, 32,
                                nullptr);
}

bool Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        bool fused, float scale) {
  return radix4Pass<Complex64>(dst, src, twiddle, scratch, groups, limit, inverse, fused, scale,
                               avx2::radix4Complex64);
}

bool Radix4Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         bool fused, double scale) {
  return radix4Pass<Complex128>(dst, src, twiddle, scratch, groups, limit, inverse, fused, scale,
                                avx2::radix4Complex128);
}

void ApplyTwiddle384Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> twiddle) {
  twiddleStep<false>(dst, twiddle, avx2::twiddle384Complex64);
}
void ApplyConjTwiddle384Complex64Asm(std::span<Complex64> dst,
                                     std::span<const Complex64> twiddle) {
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

// Stand-ins: the single-precision AVX-512 radix-2 pair, in portable code.
bool ForwardAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return radix2WithTable<false>(dst, src, twiddle, scratch, bitrev);
}

bool InverseAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev) {
  return radix2WithTable<true>(dst, src, twiddle, scratch, bitrev);
}

}  // namespace ravel::fft::asm_amd64
