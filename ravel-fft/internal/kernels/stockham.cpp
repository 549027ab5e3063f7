/*
 * Computes power-of-two complex Fourier transforms in log2(n) passes that alternate between two
 * buffers, with one worker template, run, behind every entry point. run lets util::EntryCheck
 * settle or refuse the call, rejects lengths that are not powers of two, makes the butterfly
 * passes, brings the result into dst if the last pass ended elsewhere, and scales it for the
 * inverse. The routines after it only choose the element type, the direction and the rounding of
 * the products. The function variables at the end reach run through two such routines each.
 */
#include "ravel-fft/internal/kernels/stockham.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// run<T, kInverse, kWiden>: the checks, the stage loop, the final copy and
// (for the inverse) the scaling.
template <Complex T, bool kInverse, bool kWiden>
bool run(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
         std::span<T> scratch) {
  // The condition tests whether a result is present, not whether it is true: a present false is a
  // refusal and must end the call too.
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  if (!math::IsPowerOf2(static_cast<std::int64_t>(n))) return false;

  const bool in_place = util::SameStart(dst, src);
  const T* tw = twiddle.data();
  const T* in = src.data();
  // A pass must not write the buffer it reads. With n = 8 and step = 2, block 0 puts its
  // differences in out[4..5], where block 1's input would still be waiting.
  T* out = in_place ? scratch.data() : dst.data();
  T* next = in_place ? dst.data() : scratch.data();
  const std::size_t n2 = n / 2;
  // Stage s reads step = 2^s blocks of length m = n/step from `in`; block k's
  // sums go to out[k*half, (k+1)*half), its twiddled differences to the same
  // positions of the upper half.
  for (std::size_t step = 1; step < n; step *= 2) {
    const std::size_t m = n / step;
    const std::size_t half = m / 2;
    for (std::size_t k = 0; k < step; ++k) {
      const T* a = in + k * m;
      const T* b = a + half;
      T* lo = out + k * half;
      T* hi = out + n2 + k * half;
      for (std::size_t j = 0; j < half; ++j) {
        const T x = a[j];
        const T y = b[j];
        lo[j] = x + y;
        // Striding lets one n-entry table serve every pass: with n = 8 and step = 2, j = 0 and 1
        // read tw[0] and tw[2], the factors of a 4-point block. The index stays below half * step
        // = n / 2.
        hi[j] = util::MulTwiddle<T, kInverse, kWiden>(x - y, tw[j * step]);
      }
    }
    in = out;
    std::swap(out, next);
  }
  // The parity of log2(n) decides where the last pass ends. Out of place, n = 8 writes dst,
  // scratch, dst and needs no copy, while n = 4 ends in scratch; in place it is the other way
  // round.
  if (in != dst.data()) std::copy(in, in + n, dst.data());
  if constexpr (kInverse) util::ScaleFirst(dst, n, util::InverseScale<T>(n));
  return true;
}

}  // namespace

template <Complex T>
bool stockhamForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  return run<T, false, true>(dst, src, twiddle, scratch);
}

template <Complex T>
bool stockhamInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  return run<T, true, true>(dst, src, twiddle, scratch);
}

// The template bodies are visible only in this file, so callers link to these instances; another
// element type needs a line here and an extern declaration in the header.
template bool stockhamForward<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                         std::span<const Complex64>, std::span<Complex64>);
template bool stockhamForward<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                          std::span<const Complex128>, std::span<Complex128>);
template bool stockhamInverse<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                         std::span<const Complex64>, std::span<Complex64>);
template bool stockhamInverse<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                          std::span<const Complex128>, std::span<Complex128>);

// Calls run directly because stockhamInverse<Complex64> would widen the products and could change
// the last bits of the result.
bool stockhamInverseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return run<Complex64, true, false>(dst, src, twiddle, scratch);
}

bool stockhamInverseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch) {
  return run<Complex128, true, false>(dst, src, twiddle, scratch);
}

bool forwardStockhamComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return stockhamForward<Complex64>(dst, src, twiddle, scratch);
}

bool inverseStockhamComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return stockhamInverseComplex64(dst, src, twiddle, scratch);
}

bool forwardStockhamComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch) {
  return stockhamForward<Complex128>(dst, src, twiddle, scratch);
}

bool inverseStockhamComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle,
                               std::span<Complex128> scratch) {
  return stockhamInverseComplex128(dst, src, twiddle, scratch);
}

// constinit makes the build fail if an initialiser stops being a compile-time constant.
constinit CodeletFunc<Complex64> ForwardStockhamComplex64 = forwardStockhamComplex64;
constinit CodeletFunc<Complex64> InverseStockhamComplex64 = inverseStockhamComplex64;
constinit CodeletFunc<Complex128> ForwardStockhamComplex128 = forwardStockhamComplex128;
constinit CodeletFunc<Complex128> InverseStockhamComplex128 = inverseStockhamComplex128;

}  // namespace ravel::fft::kernels
