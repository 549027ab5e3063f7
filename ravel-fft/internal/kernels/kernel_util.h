// File: ravel-fft/internal/kernels/kernel_util.h
//
// Small inline helpers shared by the portable transforms of this folder: the
// two product rules, the entry checks (lengths and overlapping arrays), the
// in-place test and the inverse scaling. Everything is written out so that
// the order and grouping of every operation is fixed (the build disables
// contraction into fused multiply-add).
#ifndef RAVEL_FFT_INTERNAL_KERNELS_KERNEL_UTIL_H_
#define RAVEL_FFT_INTERNAL_KERNELS_KERNEL_UTIL_H_

#include <cstddef>
#include <cstdint>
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

// Overlap(a, b, n): the first n elements from a and from b share memory,
// that is, the addresses differ by less than n elements (compared as
// integers, so unrelated arrays are fine to pass). With d = a - b + n
// elements in bytes, modulo 2^64, that is 0 < d < 2n, tested as one
// unsigned compare of d - 1; n = 0 never overlaps.
template <class T>
inline bool Overlap(const T* a, const T* b, std::size_t n) {
  const std::uintptr_t bytes = n * sizeof(T);
  const std::uintptr_t d =
      reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(b) + bytes;
  return (n != 0) & (d - 1 < 2 * bytes - 1);
}

// Clash(a, b, n): the first n elements from a and from b share memory
// without beginning at the same element.
template <class T>
inline bool Clash(const T* a, const T* b, std::size_t n) {
  return (a != b) & Overlap(a, b, n);
}

// Aliased(n, dst, src, scratch): the first n elements of the three arrays
// overlap in a way the transforms do not serve: dst and src share memory
// without beginning at the same element, or scratch shares memory with dst
// or with src. dst and src beginning at the same element is the in-place
// call, which is served (through scratch where a transform needs it). A few
// integer operations and one branch, before anything is written.
template <class T>
inline bool Aliased(std::size_t n, const T* dst, const T* src, const T* scratch) {
  return Clash(dst, src, n) | Overlap(scratch, dst, n) | Overlap(scratch, src, n);
}

// ScratchClash(n, dst, src, scratch): scratch overlaps dst or src without
// beginning at the same element. Alone it is the refusal of a transform that
// reads all of src into locals before it stores anything, stores only its
// result (into dst, or into scratch and then copies it to dst), so that dst
// may lie anywhere over src and scratch at dst or src.
template <class T>
inline bool ScratchClash(std::size_t n, const T* dst, const T* src, const T* scratch) {
  return Clash(scratch, dst, n) | Clash(scratch, src, n);
}

// ScratchOverlap(n, dst, src, scratch): scratch shares memory with dst or
// src. Alone it is the refusal of a transform whose first stage reads all of
// src into scratch and whose later stages work in scratch and dst, so that
// dst may lie anywhere over src.
template <class T>
inline bool ScratchOverlap(std::size_t n, const T* dst, const T* src, const T* scratch) {
  return Overlap(scratch, dst, n) | Overlap(scratch, src, n);
}

// EntryCheck(dst, src, twiddle, scratch): the first steps every transform of
// this folder takes. An empty transform is done; spans shorter than n, or
// arrays overlapping as Aliased describes, refuse (nothing written); a single
// point is copied, as it is its own transform (forward and inverse, 1/n being
// 1). Otherwise nullopt: n = src.size() is at least 2 and the transform goes
// on.
template <Complex T>
inline std::optional<bool> EntryCheck(std::span<T> dst, std::span<const T> src,
                                      std::span<const T> twiddle, std::span<T> scratch) {
  const std::size_t n = src.size();
  if (n == 0) return true;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n) return false;
  if (Aliased<T>(n, dst.data(), src.data(), scratch.data())) return false;
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  return std::nullopt;
}

// TooShort(n, dst, src, twiddle, scratch): one of the four spans holds fewer
// than n elements. Alone it is the refusal of a codelet that reads all of src
// into locals before it writes dst and never touches scratch, so any overlap
// is served.
template <Complex T>
inline bool TooShort(std::size_t n, std::span<T> dst, std::span<const T> src,
                     std::span<const T> twiddle, std::span<T> scratch) {
  return dst.size() < n || twiddle.size() < n || scratch.size() < n || src.size() < n;
}

// Unserved(n, dst, src, twiddle, scratch): the fixed-size codelets' refusal,
// checked before anything is written: TooShort, or the arrays overlap as
// Aliased describes.
template <Complex T>
inline bool Unserved(std::size_t n, std::span<T> dst, std::span<const T> src,
                     std::span<const T> twiddle, std::span<T> scratch) {
  return TooShort(n, dst, src, twiddle, scratch) ||
         Aliased<T>(n, dst.data(), src.data(), scratch.data());
}

// UnservedReadingFirst(n, dst, src, twiddle, scratch): the refusal of the
// codelets that read all of src (into locals, or by a copy into scratch)
// before they write dst: TooShort, or ScratchClash.
template <Complex T>
inline bool UnservedReadingFirst(std::size_t n, std::span<T> dst, std::span<const T> src,
                                 std::span<const T> twiddle, std::span<T> scratch) {
  return TooShort(n, dst, src, twiddle, scratch) ||
         ScratchClash<T>(n, dst.data(), src.data(), scratch.data());
}

// UnservedLoadingScratch(n, dst, src, twiddle, scratch): the refusal of the
// codelets whose first stage reads all of src into scratch: TooShort, or
// ScratchOverlap.
template <Complex T>
inline bool UnservedLoadingScratch(std::size_t n, std::span<T> dst, std::span<const T> src,
                                   std::span<const T> twiddle, std::span<T> scratch) {
  return TooShort(n, dst, src, twiddle, scratch) ||
         ScratchOverlap<T>(n, dst.data(), src.data(), scratch.data());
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
