// File: ravel-fft/internal/kernels/prepared_passes.h
//
// The arithmetic of the prepared-table transforms, written once as templates
// over the element type and shared by the portable codelets of
// codelets_prepared.h and the portable bodies of the SIMD kernels that are
// not written in SIMD code yet (asm/amd64/radix_passes.cpp):
//
//   runRadix8Ladder   the radix-8 ladder (first pass through the group
//                     table, radix-8 passes, radix-2 or radix-4 last pass);
//   runRadix4Ladder   the radix-4 stages with one radix-2 stage for odd
//                     log2 n;
//   radix3Step384, twiddleStep384
//                     the radix-3 half of the 384-point transform, in place
//                     on three rows of 128.
//
// Callers have checked every length; these run on raw pointers into spans
// of at least n elements. Products are four products and two sums in the
// element precision (no fused multiply-add).
//
// Everything here has internal linkage (an unnamed namespace): a file built
// with instruction-set flags that includes this header gets its own copies,
// and the linker can never hand such a copy to portable code.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_PREPARED_PASSES_H_
#define RAVEL_FFT_INTERNAL_KERNELS_PREPARED_PASSES_H_

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels::prepared {
namespace {

using fftypes::Complex;
using fftypes::Mul;
using fftypes::MulConj;
using fftypes::Real;

// RotateQ<kInverse>(z): z times -i (forward) or +i (inverse), exact.
template <bool kInverse, Complex T>
inline T RotateQ(T z) {
  if constexpr (kInverse) {
    return T(-z.imag(), z.real());
  } else {
    return T(z.imag(), -z.real());
  }
}

// Scaled(z, s): both parts multiplied by s.
template <Complex T>
inline T Scaled(T z, Real<T> s) {
  return T(z.real() * s, z.imag() * s);
}

// kSqrtHalf<R>: 1/sqrt(2) rounded to R.
template <class R>
inline constexpr R kSqrtHalf = static_cast<R>(0x1.6a09e667f3bcdp-1);

// Radix8Butterfly<kInverse>(x): the 8-point DFT of x[0..7] in place, with
// the root exp(-2 pi i/8) (forward) or exp(+2 pi i/8) (inverse), in three
// radix-2 levels: q = -i or +i; V o1 = (q o1 + o1) h, V^3 o3 = (q o3 - o3) h.
template <bool kInverse, Complex T>
inline void Radix8Butterfly(T* x) {
  using R = Real<T>;
  constexpr R h = kSqrtHalf<R>;
  const T a0 = x[0] + x[4], a1 = x[0] - x[4];
  const T a2 = x[2] + x[6], a3 = x[2] - x[6];
  const T a4 = x[1] + x[5], a5 = x[1] - x[5];
  const T a6 = x[3] + x[7], a7 = x[3] - x[7];
  const T qa3 = RotateQ<kInverse>(a3), qa7 = RotateQ<kInverse>(a7);
  const T e0 = a0 + a2, e2 = a0 - a2, e1 = a1 + qa3, e3 = a1 - qa3;
  const T o0 = a4 + a6, o2 = a4 - a6, o1 = a5 + qa7, o3 = a5 - qa7;
  const T t1 = Scaled(RotateQ<kInverse>(o1) + o1, h);
  const T t2 = RotateQ<kInverse>(o2);
  const T t3 = Scaled(RotateQ<kInverse>(o3) - o3, h);
  x[0] = e0 + o0;
  x[4] = e0 - o0;
  x[1] = e1 + t1;
  x[5] = e1 - t1;
  x[2] = e2 + t2;
  x[6] = e2 - t2;
  x[3] = e3 + t3;
  x[7] = e3 - t3;
}

// Radix4Butterfly<kInverse>(x0..x3, y): X0 = S02 + S13, X1 = D02 + q D13,
// X2 = S02 - S13, X3 = D02 - q D13.
template <bool kInverse, Complex T>
inline void Radix4Butterfly(T x0, T x1, T x2, T x3, T* y0, T* y1, T* y2, T* y3) {
  const T s02 = x0 + x2, d02 = x0 - x2, s13 = x1 + x3;
  const T qd13 = RotateQ<kInverse>(x1 - x3);
  *y0 = s02 + s13;
  *y1 = d02 + qd13;
  *y2 = s02 - s13;
  *y3 = d02 - qd13;
}

// LadderScale: where a ladder applies its factor. The portable codelets
// scale the inputs of the first pass (inverse only); the SIMD kernels' form
// scales the first pass's outputs, in both directions.
enum class LadderScale { kInputs, kFirstOutputs };

// runRadix8Ladder<kInverse, kScaleAt>(work, src, groups, tw, n, limit, scale):
// the whole ladder of n = limit * tail points into work[0, n) with the
// prepared table tw of the direction. work must not overlap src.
template <bool kInverse, LadderScale kScaleAt, Complex T>
void runRadix8Ladder(T* work, const T* src, const std::int32_t* groups, const T* tw,
                     std::size_t n, std::size_t limit, Real<T> scale) {
  const std::size_t eighth = n / 8;
  // First pass: group g gathers src[groups[g] + k n/8], no twiddles.
  for (std::size_t g = 0; g < eighth; ++g) {
    const std::size_t s = static_cast<std::size_t>(groups[g]);
    T x[8];
    for (std::size_t k = 0; k < 8; ++k) {
      x[k] = src[s + k * eighth];
      if constexpr (kScaleAt == LadderScale::kInputs && kInverse) x[k] = Scaled(x[k], scale);
    }
    Radix8Butterfly<kInverse>(x);
    for (std::size_t k = 0; k < 8; ++k) {
      if constexpr (kScaleAt == LadderScale::kFirstOutputs) x[k] = Scaled(x[k], scale);
      work[8 * g + k] = x[k];
    }
  }
  // Radix-8 passes of span m = 8, 64, ... while 8m <= limit.
  std::size_t offset = 0;
  for (std::size_t m = 8; 8 * m <= limit; m *= 8) {
    for (std::size_t b = 0; b < n; b += 8 * m) {
      for (std::size_t j = 0; j < m; ++j) {
        T x[8];
        x[0] = work[b + j];
        for (std::size_t k = 1; k < 8; ++k) {
          x[k] = Mul(work[b + j + k * m], tw[offset + (k - 1) * m + j]);
        }
        Radix8Butterfly<kInverse>(x);
        for (std::size_t k = 0; k < 8; ++k) work[b + j + k * m] = x[k];
      }
    }
    offset += 7 * m;
  }
  // Last pass from table index limit - 8.
  if (2 * limit == n) {
    const std::size_t half = n / 2;
    for (std::size_t j = 0; j < half; ++j) {
      const T a = work[j];
      const T t = Mul(work[half + j], tw[offset + j]);
      work[j] = a + t;
      work[half + j] = a - t;
    }
  } else if (4 * limit == n) {
    const std::size_t p = n / 4;
    for (std::size_t j = 0; j < p; ++j) {
      const T a = work[j];
      const T t1 = Mul(work[p + j], tw[offset + j]);
      const T t2 = Mul(work[2 * p + j], tw[offset + p + j]);
      const T t3 = Mul(work[3 * p + j], tw[offset + 2 * p + j]);
      // -q (t1 - t3) is -i (t1 - t3) forward and +i (t1 - t3) inverse.
      const T r = RotateQ<kInverse>(t1 - t3);
      work[j] = a + t1 + t2 + t3;
      work[p + j] = (a - t2) + r;
      work[2 * p + j] = (a + t2) - (t1 + t3);
      work[3 * p + j] = (a - t2) - r;
    }
  }
}

// runRadix4Ladder<kInverse>(work, src, groups, tw, n, limit, scale): the
// radix-4 transform of n points (limit = n, or n/2 with a closing radix-2
// stage) into work[0, n), the first stage's outputs multiplied by scale.
// work must not overlap src. The fused order of the SIMD kernels gives the
// same results as this one.
template <bool kInverse, Complex T>
void runRadix4Ladder(T* work, const T* src, const std::int32_t* groups, const T* tw,
                     std::size_t n, std::size_t limit, Real<T> scale) {
  const std::size_t quarter = n / 4;
  for (std::size_t g = 0; g < quarter; ++g) {
    const std::size_t s = static_cast<std::size_t>(groups[g]);
    T y[4];
    Radix4Butterfly<kInverse>(src[s], src[s + quarter], src[s + 2 * quarter],
                              src[s + 3 * quarter], &y[0], &y[1], &y[2], &y[3]);
    for (std::size_t k = 0; k < 4; ++k) work[4 * g + k] = Scaled(y[k], scale);
  }
  std::size_t offset = 0;
  for (std::size_t m = 16; m <= limit; m *= 4) {
    const std::size_t q = m / 4;
    const T* t1 = tw + offset;
    const T* t2 = t1 + q;
    const T* t3 = t2 + q;
    for (std::size_t b = 0; b < n; b += m) {
      for (std::size_t j = 0; j < q; ++j) {
        T* x = work + b + j;
        Radix4Butterfly<kInverse>(x[0], Mul(x[q], t1[j]), Mul(x[2 * q], t2[j]),
                                  Mul(x[3 * q], t3[j]), &x[0], &x[q], &x[2 * q], &x[3 * q]);
      }
    }
    offset += 3 * q;
  }
  if (limit < n) {
    const std::size_t half = n / 2;
    for (std::size_t j = 0; j < half; ++j) {
      const T u = work[j];
      const T v = Mul(work[half + j], tw[offset + j]);
      work[j] = u + v;
      work[half + j] = u - v;
    }
  }
}

// radix3Step384<kInverse>(s): for each column k < 128 of the rows s[0, 128),
// s[128, 256), s[256, 384): the unscaled 3-point DFT with the root
// exp(-2 pi i/3) (forward) or exp(+2 pi i/3) (inverse):
// t = b + c, d = b - c, m = a + t (-1/2), u = (q d) (sqrt(3)/2);
// a + t, m + u, m - u.
template <bool kInverse, Complex T>
void radix3Step384(T* s) {
  using R = Real<T>;
  constexpr R half = static_cast<R>(-0.5);
  constexpr R root = static_cast<R>(0x1.bb67ae8584caap-1);  // sqrt(3)/2
  for (std::size_t k = 0; k < 128; ++k) {
    const T a = s[k], b = s[128 + k], c = s[256 + k];
    const T t = b + c, d = b - c;
    const T m = a + Scaled(t, half);
    const T u = Scaled(RotateQ<kInverse>(d), root);
    s[k] = a + t;
    s[128 + k] = m + u;
    s[256 + k] = m - u;
  }
}

// twiddleStep384<kConj>(s, tw): row 1 times tw[k], row 2 times tw[2k]
// (conjugated when kConj), k < 128; row 0 unchanged.
template <bool kConj, Complex T>
void twiddleStep384(T* s, const T* tw) {
  for (std::size_t k = 0; k < 128; ++k) {
    if constexpr (kConj) {
      s[128 + k] = MulConj(s[128 + k], tw[k]);
    } else {
      s[128 + k] = Mul(s[128 + k], tw[k]);
    }
  }
  for (std::size_t k = 0; k < 128; ++k) {
    if constexpr (kConj) {
      s[256 + k] = MulConj(s[256 + k], tw[2 * k]);
    } else {
      s[256 + k] = Mul(s[256 + k], tw[2 * k]);
    }
  }
}

}  // namespace
}  // namespace ravel::fft::kernels::prepared

#endif  // RAVEL_FFT_INTERNAL_KERNELS_PREPARED_PASSES_H_
