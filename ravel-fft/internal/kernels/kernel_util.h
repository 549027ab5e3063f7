// File: ravel-fft/internal/kernels/kernel_util.h
//
// Small inline helpers shared by the portable transforms of this folder: the
// two product rules, the in-place test and the inverse scaling. Everything is
// written out so that the order and grouping of every operation is fixed (the
// build disables contraction into fused multiply-add).
#ifndef RAVEL_FFT_INTERNAL_KERNELS_KERNEL_UTIL_H_
#define RAVEL_FFT_INTERNAL_KERNELS_KERNEL_UTIL_H_

#include <cstddef>
#include <optional>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels::util {

using fftypes::Complex;
using fftypes::Real;

// MulTwiddle<T, kConj, kWiden>(a, w): a times w (times conj(w) when kConj).
// With kWiden the parts of single-precision operands are converted to double,
// the four products, the subtraction and the addition are done in double, and
// each part is rounded once to single precision; double precision is
// unaffected by kWiden. Without kWiden every step is in the element
// precision. a*conj(w) is spelled (ar*wr + ai*wi, ai*wr - ar*wi), which is
// bit for bit the full product with the negated imaginary part of w.
template <Complex T, bool kConj, bool kWiden>
inline T MulTwiddle(T a, T w) {
  using R = Real<T>;
  if constexpr (kWiden) {
    const double ar = a.real(), ai = a.imag(), wr = w.real(), wi = w.imag();
    if constexpr (kConj) {
      return T(static_cast<R>(ar * wr + ai * wi), static_cast<R>(ai * wr - ar * wi));
    } else {
      return T(static_cast<R>(ar * wr - ai * wi), static_cast<R>(ar * wi + ai * wr));
    }
  } else {
    if constexpr (kConj) {
      return fftypes::MulConj(a, w);
    } else {
      return fftypes::Mul(a, w);
    }
  }
}

// EntryCheck(dst, src, twiddle, scratch): the first steps every transform of
// this folder takes. An empty transform is done; spans shorter than n refuse
// (nothing written); a single point is copied, as it is its own transform
// (forward and inverse, 1/n being 1). Otherwise nullopt: n = src.size() is at
// least 2 and the transform goes on.
template <Complex T>
inline std::optional<bool> EntryCheck(std::span<T> dst, std::span<const T> src,
                                      std::span<const T> twiddle, std::span<T> scratch) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n) return false;
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  return std::nullopt;
}

// TooShort(n, dst, src, twiddle, scratch): one of the four spans holds fewer
// than n elements, the fixed-size codelets' refusal (checked before anything
// is written).
template <Complex T>
inline bool TooShort(std::size_t n, std::span<T> dst, std::span<const T> src,
                     std::span<const T> twiddle, std::span<T> scratch) {
  return dst.size() < n || twiddle.size() < n || scratch.size() < n || src.size() < n;
}

// SameStart(dst, src): dst begins at src's first element, so writing dst
// before src has been read in full would destroy the input. Such a call runs
// in place through scratch (this covers dst and src being the same array).
template <Complex T>
inline bool SameStart(std::span<T> dst, std::span<const T> src) {
  return static_cast<const T*>(dst.data()) == src.data();
}

// InverseScale<T>(n): 1.0/n in double precision, rounded once to the element
// precision.
template <Complex T>
inline Real<T> InverseScale(std::size_t n) {
  return static_cast<Real<T>>(1.0 / static_cast<double>(n));
}

// ScaleFirst(dst, n, s): multiplies the real and the imaginary part of
// dst[0, n) by s; elements beyond n are left alone.
template <Complex T>
inline void ScaleFirst(std::span<T> dst, std::size_t n, Real<T> s) {
  T* d = dst.data();
  for (std::size_t i = 0; i < n; ++i) d[i] = T(d[i].real() * s, d[i].imag() * s);
}

}  // namespace ravel::fft::kernels::util

#endif  // RAVEL_FFT_INTERNAL_KERNELS_KERNEL_UTIL_H_
