// File: ravel-fft/internal/fft/mixed_radix_butterfly.h
//
// Column helpers shared by the mixed-radix stages: the r-point butterfly of a
// column held in an array, by radix and direction, and the loop that runs it
// over the columns of a stage. Internal to the engine's stage files.
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_BUTTERFLY_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_BUTTERFLY_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/butterflies.h"

namespace ravel::fft::fft::mixed_radix_detail {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// columnButterfly<T, R, kInverse>(a): the unscaled R-point DFT of a (forward
// sign exp(-2 pi i jq/R), or + for the inverse). Radix 2 is a sum and a
// difference in both directions; radix 3, 4, 5 and 8 call the by-value
// butterflies; radix 7 and 11 the in-place array butterflies.
template <Complex T, int R, bool kInverse>
inline std::array<T, R> columnButterfly(const std::array<T, R>& a) {
  constexpr bool k64 = std::same_as<T, Complex64>;
  if constexpr (R == 2) {
    return {a[0] + a[1], a[0] - a[1]};
  } else if constexpr (R == 3) {
    if constexpr (k64) {
      return kInverse ? kernels::Butterfly3InverseComplex64(a[0], a[1], a[2])
                      : kernels::Butterfly3ForwardComplex64(a[0], a[1], a[2]);
    } else {
      return kInverse ? kernels::Butterfly3InverseComplex128(a[0], a[1], a[2])
                      : kernels::Butterfly3ForwardComplex128(a[0], a[1], a[2]);
    }
  } else if constexpr (R == 4) {
    if constexpr (k64) {
      return kInverse ? kernels::Butterfly4InverseComplex64(a[0], a[1], a[2], a[3])
                      : kernels::Butterfly4ForwardComplex64(a[0], a[1], a[2], a[3]);
    } else {
      return kInverse ? kernels::Butterfly4InverseComplex128(a[0], a[1], a[2], a[3])
                      : kernels::Butterfly4ForwardComplex128(a[0], a[1], a[2], a[3]);
    }
  } else if constexpr (R == 5) {
    if constexpr (k64) {
      return kInverse ? kernels::Butterfly5InverseComplex64(a[0], a[1], a[2], a[3], a[4])
                      : kernels::Butterfly5ForwardComplex64(a[0], a[1], a[2], a[3], a[4]);
    } else {
      return kInverse ? kernels::Butterfly5InverseComplex128(a[0], a[1], a[2], a[3], a[4])
                      : kernels::Butterfly5ForwardComplex128(a[0], a[1], a[2], a[3], a[4]);
    }
  } else if constexpr (R == 8) {
    if constexpr (k64) {
      return kInverse ? kernels::Butterfly8InverseComplex64(a[0], a[1], a[2], a[3], a[4], a[5],
                                                            a[6], a[7])
                      : kernels::Butterfly8ForwardComplex64(a[0], a[1], a[2], a[3], a[4], a[5],
                                                            a[6], a[7]);
    } else {
      return kInverse ? kernels::Butterfly8InverseComplex128(a[0], a[1], a[2], a[3], a[4],
                                                             a[5], a[6], a[7])
                      : kernels::Butterfly8ForwardComplex128(a[0], a[1], a[2], a[3], a[4],
                                                             a[5], a[6], a[7]);
    }
  } else if constexpr (R == 7) {
    std::array<T, 7> x = a;
    if constexpr (k64) {
      if constexpr (kInverse) {
        kernels::Butterfly7InverseComplex64(x);
      } else {
        kernels::Butterfly7ForwardComplex64(x);
      }
    } else {
      if constexpr (kInverse) {
        kernels::Butterfly7InverseComplex128(x);
      } else {
        kernels::Butterfly7ForwardComplex128(x);
      }
    }
    return x;
  } else {
    static_assert(R == 11, "no butterfly of this radix");
    std::array<T, 11> x = a;
    if constexpr (k64) {
      if constexpr (kInverse) {
        kernels::Butterfly11InverseComplex64(x);
      } else {
        kernels::Butterfly11ForwardComplex64(x);
      }
    } else {
      if constexpr (kInverse) {
        kernels::Butterfly11InverseComplex128(x);
      } else {
        kernels::Butterfly11ForwardComplex128(x);
      }
    }
    return x;
  }
}

// twiddled<T, kInverse>(in, tw, k, j, span, step): element (row j, column
// k) of a stage input, in[k + j*span], times its twiddle W_n^(jk) =
// tw[j*k*step] (conjugated for the inverse); row 0 as it is. The product is
// the one of fftypes::Mul / MulConj.
template <Complex T, bool kInverse>
inline T twiddled(const T* in, const T* tw, std::int64_t k, std::int64_t j, std::int64_t span,
                  std::int64_t step) {
  if (j == 0) return in[k];
  const T w = tw[j * k * step];
  const T a = in[k + j * span];
  return kInverse ? fftypes::MulConj(a, w) : fftypes::Mul(a, w);
}

// runColumns<T, R, kInverse>(dst, span, from, load): for every column k from
// `from` to span - 1, loads a_j = load(k, j) for j = 0..R-1, runs the
// butterfly and stores y_q at dst[k + q*span]. All loads of a column happen
// before its stores, so load may read dst's own positions.
template <Complex T, int R, bool kInverse, class Load>
inline void runColumns(std::span<T> dst, std::int64_t span, std::int64_t from, Load&& load) {
  T* out = dst.data();
  for (std::int64_t k = from; k < span; ++k) {
    std::array<T, R> a;
#pragma GCC unroll 11
    for (int j = 0; j < R; ++j) a[j] = load(k, static_cast<std::int64_t>(j));
    const std::array<T, R> y = columnButterfly<T, R, kInverse>(a);
#pragma GCC unroll 11
    for (int q = 0; q < R; ++q) out[k + q * span] = y[q];
  }
}

// withRadix(radix, inverse, f): calls f.template operator()<R, kInverse>()
// for the radix (2, 3, 4, 5, 7, 8 or 11) and direction; false for any other
// radix (f not called).
template <class F>
inline bool withRadix(std::int64_t radix, bool inverse, F&& f) {
  const auto dir = [&]<int R>() {
    if (inverse) {
      f.template operator()<R, true>();
    } else {
      f.template operator()<R, false>();
    }
  };
  switch (radix) {
    case 2:
      dir.template operator()<2>();
      return true;
    case 3:
      dir.template operator()<3>();
      return true;
    case 4:
      dir.template operator()<4>();
      return true;
    case 5:
      dir.template operator()<5>();
      return true;
    case 7:
      dir.template operator()<7>();
      return true;
    case 8:
      dir.template operator()<8>();
      return true;
    case 11:
      dir.template operator()<11>();
      return true;
    default:
      return false;
  }
}

}  // namespace ravel::fft::fft::mixed_radix_detail

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_BUTTERFLY_H_
