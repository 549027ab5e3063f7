// File: ravel-fft/internal/kernels/fft16_block.h
//
// The 16-point building block as an inline template, the 32-point transform
// made of two blocks, and the two-pass matrix codelet built on them (512 =
// 16 x 32, 1024 = 32 x 32), for the codelets of codelets_radix2.h that call
// them in their inner loops (the named fft16Complex64 ... functions forward
// to Fft16). Straight-line code once inlined: the stages are expanded at
// compile time and every factor is a literal.
//
// Not a public interface: include it only from the codelets' own sources.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_FFT16_BLOCK_H_
#define RAVEL_FFT_INTERNAL_KERNELS_FFT16_BLOCK_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::kernels::block16 {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::Real;

// kRev4[j]: j with its four bits reversed, the block's argument order.
inline constexpr std::array<std::size_t, 16> kRev4 = {0, 8, 4, 12, 2, 10, 6, 14,
                                                      1, 9, 5, 13, 3, 11, 7, 15};

// Constants<T>: h = 1/sqrt(2), c = cos(pi/8), s = sin(pi/8), each the nearest
// value of the precision.
template <Complex T>
struct Constants;
template <>
struct Constants<Complex64> {
  static constexpr float h = 0x1.6a09e6p-1f;  // 0x3F3504F3
  static constexpr float c = 0x1.d906bcp-1f;  // 0x3F6C835E
  static constexpr float s = 0x1.87de2ap-2f;  // 0x3EC3EF15
};
template <>
struct Constants<Complex128> {
  static constexpr double h = 0x1.6a09e667f3bcdp-1;  // 0x3FE6A09E667F3BCD
  static constexpr double c = 0x1.d906bcf328d46p-1;  // 0x3FED906BCF328D46
  static constexpr double s = 0x1.87de2a6aea963p-2;  // 0x3FD87DE2A6AEA963
};

// Rotate<T, kInverse, K>(z): z times W^K, W = exp(-2 pi i/16) forward and its
// conjugate inverse, K = 0 ... 7, with the block's product rules.
template <Complex T, bool kInverse, std::size_t K>
[[gnu::always_inline]] inline T Rotate(T z) {
  using C = Constants<T>;
  using R = Real<T>;
  const R x = z.real();
  const R y = z.imag();
  if constexpr (K == 0) {
    return z;
  } else if constexpr (K == 4) {
    // -i forward, +i inverse: an exchange of parts.
    return kInverse ? T(-y, x) : T(y, -x);
  } else if constexpr (K == 2 || K == 6) {
    // (+-h, +-h): only x*h and y*h are formed.
    const R xh = x * C::h;
    const R yh = y * C::h;
    if constexpr (K == 2) {
      // forward h - ih, inverse h + ih
      return kInverse ? T(xh - yh, xh + yh) : T(xh + yh, yh - xh);
    } else {
      // forward -h - ih, inverse -h + ih
      return kInverse ? T(-xh - yh, xh - yh) : T(yh - xh, -xh - yh);
    }
  } else {
    // Full product with w = (wr, wi).
    constexpr R sign = kInverse ? R(-1) : R(1);
    constexpr R wr = K == 1 ? C::c : K == 3 ? C::s : K == 5 ? -C::s : -C::c;
    constexpr R wi = sign * (K == 1 ? -C::s : K == 3 ? -C::c : K == 5 ? -C::c : -C::s);
    return T(x * wr - y * wi, x * wi + y * wr);
  }
}

// Butterfly<T, kInverse, L, I>(a): butterfly I (0 ... 7) of the stage with
// span L: block b = (I / L) * 2L, m = I % L, factor W(L, m) = W^(8m / L).
template <Complex T, bool kInverse, std::size_t L, std::size_t I>
[[gnu::always_inline]] inline void Butterfly(std::array<T, 16>& a) {
  constexpr std::size_t b = (I / L) * 2 * L;
  constexpr std::size_t m = I % L;
  const T p = a[b + m];
  const T t = Rotate<T, kInverse, m * 8 / L>(a[b + m + L]);
  a[b + m] = p + t;
  a[b + m + L] = p - t;
}

template <Complex T, bool kInverse, std::size_t L, std::size_t... I>
[[gnu::always_inline]] inline void Stage(std::array<T, 16>& a, std::index_sequence<I...>) {
  (Butterfly<T, kInverse, L, I>(a), ...);
}

// Fft16<T, kInverse>(a): the building block (bit-reversed arguments, natural
// results, unscaled).
template <Complex T, bool kInverse>
[[gnu::always_inline]] inline std::array<T, 16> Fft16(std::array<T, 16> a) {
  constexpr auto kEight = std::make_index_sequence<8>{};
  Stage<T, kInverse, 1>(a, kEight);
  Stage<T, kInverse, 2>(a, kEight);
  Stage<T, kInverse, 4>(a, kEight);
  Stage<T, kInverse, 8>(a, kEight);
  return a;
}

// Fft32<T, kInverse>(u, tw, stride): the 32-point transform of u[0 .. 31]
// (natural order): E and O are the blocks of the even and the odd values, t =
// O[k] * tw[stride * k] (conjugated inverse; k = 0 without a product), U[k] =
// E[k] + t, U[k + 16] = E[k] - t. tw[stride * k] is the 32-point root
// exp(-2 pi i k/32).
template <Complex T, bool kInverse>
[[gnu::always_inline]] inline std::array<T, 32> Fft32(const std::array<T, 32>& u, const T* tw,
                                                      std::size_t stride) {
  std::array<T, 16> e;
  std::array<T, 16> o;
  for (std::size_t j = 0; j < 16; ++j) {
    e[j] = u[2 * kRev4[j]];
    o[j] = u[2 * kRev4[j] + 1];
  }
  e = Fft16<T, kInverse>(e);
  o = Fft16<T, kInverse>(o);
  std::array<T, 32> out;
  out[0] = e[0] + o[0];
  out[16] = e[0] - o[0];
  for (std::size_t k = 1; k < 16; ++k) {
    const T t =
        kInverse ? fftypes::MulConj(o[k], tw[stride * k]) : fftypes::Mul(o[k], tw[stride * k]);
    out[k] = e[k] + t;
    out[k + 16] = e[k] - t;
  }
  return out;
}

// Line<T, kInverse, L>(x, stride, tw, tw_stride): the L-point transform (L =
// 16 or 32) of x[stride * v], v = 0 ... L-1, natural results. The 16 points go
// to one block in bit-reversed order; the 32 points go to Fft32 with its roots
// at tw[tw_stride * k].
template <Complex T, bool kInverse, std::size_t L>
[[gnu::always_inline]] inline std::array<T, L> Line(const T* x, std::size_t stride, const T* tw,
                                                    std::size_t tw_stride) {
  static_assert(L == 16 || L == 32);
  std::array<T, L> u;
  if constexpr (L == 16) {
    for (std::size_t j = 0; j < 16; ++j) u[j] = x[stride * kRev4[j]];
    return Fft16<T, kInverse>(u);
  } else {
    for (std::size_t v = 0; v < 32; ++v) u[v] = x[stride * v];
    return Fft32<T, kInverse>(u, tw, tw_stride);
  }
}

// The matrix codelets: n = kCols * kRows points, input index a + kCols * b
// (column a < kCols, row b < kRows), output index q + kRows * p. The table
// holds the n forward roots, so the 32-point roots are entries (n / 32) * k.

// ColumnPass<T, kInverse, kCols, kRows>(work, src, tw): for each column a of
// src, the kRows-point transform U times tw[a * q] (conjugated inverse; entry
// 0 multiplied too), stored in column a of work (forward) or in row a
// (inverse). A column of src is read in full before anything of it is
// stored, so work may be src in the forward.
template <Complex T, bool kInverse, std::size_t kCols, std::size_t kRows>
inline void ColumnPass(T* work, const T* src, const T* tw) {
  constexpr std::size_t kTwStride = kCols * kRows / 32;
  for (std::size_t a = 0; a < kCols; ++a) {
    const std::array<T, kRows> y = Line<T, kInverse, kRows>(src + a, kCols, tw, kTwStride);
    for (std::size_t q = 0; q < kRows; ++q) {
      const T v = util::MulTwiddle<T, kInverse, false>(y[q], tw[a * q]);
      if constexpr (kInverse) {
        work[kRows * a + q] = v;
      } else {
        work[a + kCols * q] = v;
      }
    }
  }
}

// LinePass<T, kInverse, kCols, kRows>(out, work, tw): for each q < kRows, the
// kCols-point transform of the q-th line of work (row q forward, column q
// inverse: where ColumnPass put it), stored in column q of out, each part
// scaled by 1/n separately in the inverse (so an infinite part leaves the
// other part alone). A line is read in full before anything is stored, so
// out may be work in the inverse (it then writes the column it read).
template <Complex T, bool kInverse, std::size_t kCols, std::size_t kRows>
inline void LinePass(T* out, const T* work, const T* tw) {
  constexpr std::size_t kN = kCols * kRows;
  constexpr std::size_t kTwStride = kN / 32;
  [[maybe_unused]] const Real<T> s = util::InverseScale<T>(kN);
  for (std::size_t q = 0; q < kRows; ++q) {
    const T* line = kInverse ? work + q : work + kCols * q;
    const std::array<T, kCols> y =
        Line<T, kInverse, kCols>(line, kInverse ? kRows : 1, tw, kTwStride);
    for (std::size_t p = 0; p < kCols; ++p) {
      if constexpr (kInverse) {
        out[q + kRows * p] = T(y[p].real() * s, y[p].imag() * s);
      } else {
        out[q + kRows * p] = y[p];
      }
    }
  }
}

// Matrix<T, kInverse, kCols, kRows, kResultInWork>(dst, src, twiddle,
// scratch): the codelet. The forward runs ColumnPass into scratch, then
// LinePass into dst. The inverse runs the transposed decomposition (kRows
// columns of kCols) and so undoes the forward's index maps; with
// kResultInWork its last pass writes scratch in place and the result is
// copied to dst unless dst begins at scratch's first element, otherwise the
// last pass writes dst. Any span shorter than n: false, nothing written; so
// also for arrays the passes cannot share: the forward takes scratch at src
// or apart from it, and dst apart from scratch (src is read in full by the
// first pass, so dst may overlap it anywhere); the inverse takes scratch
// apart from src, and dst at scratch or apart from it.
template <Complex T, bool kInverse, std::size_t kCols, std::size_t kRows, bool kResultInWork>
bool Matrix(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
            std::span<T> scratch) {
  constexpr std::size_t kN = kCols * kRows;
  T* work = scratch.data();
  const bool unserved =
      kInverse ? util::Overlap<T>(work, src.data(), kN) || util::Clash<T>(dst.data(), work, kN)
               : util::Overlap<T>(dst.data(), work, kN) || util::Clash<T>(work, src.data(), kN);
  if (util::TooShort(kN, dst, src, twiddle, scratch) || unserved) return false;
  const T* tw = twiddle.data();
  if constexpr (!kInverse) {
    ColumnPass<T, false, kCols, kRows>(work, src.data(), tw);
    LinePass<T, false, kCols, kRows>(dst.data(), work, tw);
  } else if constexpr (kResultInWork) {
    ColumnPass<T, true, kRows, kCols>(work, src.data(), tw);
    LinePass<T, true, kRows, kCols>(work, work, tw);
    if (dst.data() != work) std::copy(work, work + kN, dst.data());
  } else {
    ColumnPass<T, true, kRows, kCols>(work, src.data(), tw);
    LinePass<T, true, kRows, kCols>(dst.data(), work, tw);
  }
  return true;
}

}  // namespace ravel::fft::kernels::block16

#endif  // RAVEL_FFT_INTERNAL_KERNELS_FFT16_BLOCK_H_
