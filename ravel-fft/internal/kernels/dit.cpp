/*
 * Computes forward and inverse transforms of power-of-two length with radix-2 butterflies, in
 * single and double precision. The public functions all end in run, which validates, loads the
 * input in bit-reversed order into a work buffer, combines it there stage by stage, then copies
 * and scales where needed. The work buffer is dst, or scratch when dst and src start together. The
 * entry points differ in precision, direction and whether the caller brings a permutation table;
 * without one, run derives the order itself.
 */
#include "ravel-fft/internal/kernels/dit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// run<T, kInverse>: checks, permuted load, radix-2 stages, copy-out, scaling.
template <Complex T, bool kInverse>
bool run(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
         std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  // A value in done is the final answer, be it a refusal or a trivial length; an empty optional
  // means the transform still has to be computed.
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  if (!math::IsPowerOf2(static_cast<std::int64_t>(n))) return false;

  // The load reads src out of order, so loading straight into a dst that is also src would destroy
  // elements not yet read: for n = 8, work[1] is written at i = 1, but in[1] is read at i = 4.
  const bool in_place = util::SameStart(dst, src);
  T* work = in_place ? scratch.data() : dst.data();
  const T* in = src.data();

  // A table longer than n is accepted and its tail ignored. Entries are checked for range, not for
  // uniqueness, so the caller must supply a true permutation.
  if (bitrev.size() >= n) {
    const std::int64_t* p = bitrev.data();
    for (std::size_t i = 0; i < n; ++i) {
      // The check runs during the load, so a bad entry i is found after work[0, i) has been
      // written.
      if (p[i] < 0 || static_cast<std::size_t>(p[i]) >= n) {
        base::Panicf("ravelfft: permutation entry %d out of range for length %d", p[i], n);
      }
      work[i] = in[p[i]];
    }
  } else {
    // r runs through the bit reversals of 0, 1, 2, ...: adding one at the top
    // bit with the carry moving down.
    std::size_t r = 0;
    // For n = 8, r takes the values 0, 4, 2, 6, 1, 5, 3, 7. The step from 6 (binary 110) clears
    // bit 4, then bit 2, and sets bit 1.
    for (std::size_t i = 0; i < n; ++i) {
      work[i] = in[r];
      std::size_t bit = n >> 1;
      // After the last index r is all ones: each bit is cleared, bit reaches 0 and the loop ends,
      // which is why bit != 0 is tested.
      while (bit != 0 && (r & bit) != 0) {
        r ^= bit;
        bit >>= 1;
      }
      r |= bit;
    }
  }

  const T* tw = twiddle.data();
  // Each pass joins pairs of finished size/2 transforms. One table serves all stages through step:
  // for n = 8, size 4 has step 2 and reads tw[0] and tw[2], while size 8 has step 1 and reads
  // tw[0] to tw[3].
  for (std::size_t size = 2; size <= n; size *= 2) {
    const std::size_t half = size / 2;
    const std::size_t step = n / size;
    for (std::size_t base = 0; base < n; base += size) {
      T* lo = work + base;
      T* hi = lo + half;
      for (std::size_t j = 0; j < half; ++j) {
        // Both inputs are taken by value because the two results overwrite them.
        const T a = lo[j];
        const T b = util::MulTwiddle<T, kInverse, true>(hi[j], tw[j * step]);
        lo[j] = a + b;
        hi[j] = a - b;
      }
    }
  }

  // The copy must precede the scaling, which works on dst; scratch keeps the unscaled result.
  if (in_place) std::copy(work, work + n, dst.data());
  if constexpr (kInverse) util::ScaleFirst(dst, n, util::InverseScale<T>(n));
  return true;
}

}  // namespace

template <Complex T>
bool ditForwardBitrev(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  return run<T, false>(dst, src, twiddle, scratch, bitrev);
}

template <Complex T>
bool ditInverseBitrev(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, std::span<const std::int64_t> bitrev) {
  return run<T, true>(dst, src, twiddle, scratch, bitrev);
}

// The template body is visible in this file alone, so these instantiations supply the symbols
// other translation units link to. Another precision needs its own pair here.
template bool ditForwardBitrev<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                          std::span<const Complex64>, std::span<Complex64>,
                                          std::span<const std::int64_t>);
template bool ditForwardBitrev<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                           std::span<const Complex128>, std::span<Complex128>,
                                           std::span<const std::int64_t>);
template bool ditInverseBitrev<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                          std::span<const Complex64>, std::span<Complex64>,
                                          std::span<const std::int64_t>);
template bool ditInverseBitrev<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                           std::span<const Complex128>, std::span<Complex128>,
                                           std::span<const std::int64_t>);

bool DITForwardBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev) {
  return ditForwardBitrev<Complex64>(dst, src, twiddle, scratch, bitrev);
}

bool DITForwardBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev) {
  return ditForwardBitrev<Complex128>(dst, src, twiddle, scratch, bitrev);
}

bool DITInverseBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev) {
  return ditInverseBitrev<Complex64>(dst, src, twiddle, scratch, bitrev);
}

bool DITInverseBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev) {
  return ditInverseBitrev<Complex128>(dst, src, twiddle, scratch, bitrev);
}

// The empty span has size 0, below any length that reaches the load, so run generates the
// permutation.
bool DITForward(std::span<Complex64> dst, std::span<const Complex64> src,
                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return ditForwardBitrev<Complex64>(dst, src, twiddle, scratch, {});
}

bool DITForward(std::span<Complex128> dst, std::span<const Complex128> src,
                std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return ditForwardBitrev<Complex128>(dst, src, twiddle, scratch, {});
}

bool ditForwardComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return run<Complex64, false>(dst, src, twiddle, scratch, {});
}

bool ditInverseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return run<Complex64, true>(dst, src, twiddle, scratch, {});
}

bool ditForwardComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return run<Complex128, false>(dst, src, twiddle, scratch, {});
}

bool ditInverseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return run<Complex128, true>(dst, src, twiddle, scratch, {});
}

}  // namespace ravel::fft::kernels
