// File: ravel-fft/internal/asm/amd64/radix_passes_run.h
//
// What every radix pass of radix_passes.h does around its SIMD body, shared
// by the portable kernel files and the tests that run a pass on another body
// (the emulated AVX-512 copy):
//
//   passAccepts<R>(dst, src, twiddle, scratch, groups, m, minimum)
//       every refusal of a radix-R pass: n below minimum, not a power of two
//       or above 65536, m not the split of n (radix 8: the largest power of 8
//       dividing n; radix 4: of 4), dst or scratch shorter than n, twiddle
//       shorter than n + R, groups shorter than n/R;
//   workOf(dst, src, scratch)   scratch when dst begins at src's first
//       element, else dst;
//   RunRadix8Pass<T, kBody, kGate>(..., minimum)
//       the checks, then kBody in the work array when kGate() says this
//       processor runs it (else the same stages in portable code, the same
//       transform within rounding), then the copy out of scratch for an
//       in-place call.
//
// Internal linkage throughout (like kernels/prepared_passes.h, which it
// calls): each including file gets its own copies.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_RUN_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_RUN_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"

namespace ravel::fft::asm_amd64 {
namespace {

namespace prepared = kernels::prepared;
using fftypes::Complex;
using fftypes::Parts;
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

// portableRadix8: the radix-8 stages in portable code.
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

// Radix8Body<T>: a SIMD body of a radix-8 pass (work, src, groups, twiddle,
// n, m, inverse, scale) on interleaved parts; it checks nothing.
template <Complex T>
using Radix8Body = void(Real<T>* work, const Real<T>* src, const std::int32_t* groups,
                        const Real<T>* twiddle, std::size_t n, std::size_t m, bool inverse,
                        Real<T> scale);

template <Complex T, Radix8Body<T>* kBody, bool (*kGate)()>
bool RunRadix8Pass(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                   std::span<T> scratch, std::span<const std::int32_t> groups, std::int64_t limit,
                   bool inverse, Real<T> scale, std::size_t minimum) {
  if (!passAccepts<8>(dst, src, twiddle, scratch, groups, limit, minimum)) return false;
  const std::size_t n = src.size();
  const auto m = static_cast<std::size_t>(limit);
  T* work = workOf(dst, src, scratch);
  if (kGate()) {
    kBody(Parts(work), Parts(src.data()), groups.data(), Parts(twiddle.data()), n, m, inverse,
          scale);
  } else {
    portableRadix8(work, src.data(), groups.data(), twiddle.data(), n, m, inverse, scale);
  }
  if (work != dst.data()) std::copy_n(work, n, dst.data());
  return true;
}

}  // namespace
}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_RUN_H_
