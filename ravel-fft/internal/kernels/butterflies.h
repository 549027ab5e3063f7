// File: ravel-fft/internal/kernels/butterflies.h
//
// Small-radix butterflies: the r-point DFT of 3, 4, 5, 7, 8 or 11 complex
// values, forward and inverse, in both precisions. They are the building
// blocks of the mixed-radix engine's combine stages and of the radix-4
// codelets.
//
// Every butterfly maps x0 ... x(r-1) to y0 ... y(r-1) in natural order:
// forward y_k = sum_j x_j W^(jk) with W = exp(-2 pi i / r); the inverse uses
// W^(-jk) and is NOT divided by r (the caller scales). Radix 3, 4, 5 and 8
// take their r inputs by value and return the r outputs as an array; radix 7
// and 11 work in place on a fixed-size array (all of it is read before any
// element is written, element 0 included).
//
// Arithmetic is entirely in the element precision: single-precision values
// are never widened, no fused multiply-add is used (the build disables
// contraction), and the order and grouping of every operation is fixed, so
// results are defined bit for bit. -i*z is (z.im, -z.re) and +i*z is
// (-z.im, z.re), formed by exchanging components; a real coefficient times a
// complex value scales both parts; a "full" complex product keeps its zero
// parts (so an infinite input may give NaN where a shortcut would not).
//
// The coefficients are compile-time constants: the radix-5, 7 and 11 tables
// hold cos and sin of (k * 2pi) / r as evaluated in double precision, and
// the single-precision tables those same doubles rounded to float (not
// single-precision evaluations). Pure functions without state, allocation or
// locks: any thread may call them at any time.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_BUTTERFLIES_H_
#define RAVEL_FFT_INTERNAL_KERNELS_BUTTERFLIES_H_

#include <array>
#include <concepts>
#include <cstddef>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// Coefficients

// radixNCos128[k-1], radixNSin128[k-1]: cos and sin of (double(k) * 2pi) / N
// in double precision, k = 1 ... (N-1)/2.
inline constexpr std::array<double, 2> radix5Cos128 = {0x1.3c6ef372fe950p-2, -0x1.9e3779b97f4a7p-1};
inline constexpr std::array<double, 2> radix5Sin128 = {0x1.e6f0e134454ffp-1, 0x1.2cf2304755a5fp-1};
inline constexpr std::array<double, 3> radix7Cos128 = {0x1.3f3a0e28bedd2p-1, -0x1.c7b90e3024580p-3,
                                                       -0x1.cd4bca9cb5c70p-1};
inline constexpr std::array<double, 3> radix7Sin128 = {0x1.904c37505de4bp-1, 0x1.f329c0558e969p-1,
                                                       0x1.bc4c04d71abc3p-2};
inline constexpr std::array<double, 5> radix11Cos128 = {
    0x1.aeb8c8764f0bap-1, 0x1.a9628d9c712b6p-2, -0x1.2375f640f44d6p-3, -0x1.4f49e7f775886p-1,
    -0x1.eb42a9bcd5057p-1};
inline constexpr std::array<double, 5> radix11Sin128 = {0x1.14cedf8bb580bp-1, 0x1.d1bb48eee2c13p-1,
                                                        0x1.fac9e043842f0p-1, 0x1.82f19bb3a28a1p-1,
                                                        0x1.207e7fd768dbfp-2};

namespace butterfly_detail {
template <std::size_t N>
constexpr std::array<float, N> RoundToFloat(const std::array<double, N>& d) {
  std::array<float, N> f{};
  for (std::size_t i = 0; i < N; ++i) f[i] = static_cast<float>(d[i]);
  return f;
}
}  // namespace butterfly_detail

// radixNCos64, radixNSin64: the double-precision entries rounded to the
// nearest float.
inline constexpr std::array<float, 2> radix5Cos64 = butterfly_detail::RoundToFloat(radix5Cos128);
inline constexpr std::array<float, 2> radix5Sin64 = butterfly_detail::RoundToFloat(radix5Sin128);
inline constexpr std::array<float, 3> radix7Cos64 = butterfly_detail::RoundToFloat(radix7Cos128);
inline constexpr std::array<float, 3> radix7Sin64 = butterfly_detail::RoundToFloat(radix7Sin128);
inline constexpr std::array<float, 5> radix11Cos64 = butterfly_detail::RoundToFloat(radix11Cos128);
inline constexpr std::array<float, 5> radix11Sin64 = butterfly_detail::RoundToFloat(radix11Sin128);

// Radix-3 constants: H = -1/2 and the forward (0 - i sqrt(3)/2) and inverse
// (0 + i sqrt(3)/2) coefficients, sqrt(3)/2 rounded to the precision.
inline constexpr Complex64 radix3Half64(-0.5f, 0.0f);
inline constexpr Complex128 radix3Half128(-0.5, 0.0);
inline constexpr Complex64 radix3CoefFwd64(0.0f, -0x1.bb67aep-1f);
inline constexpr Complex64 radix3CoefInv64(0.0f, 0x1.bb67aep-1f);
inline constexpr Complex128 radix3CoefFwd128(0.0, -0x1.bb67ae8584caap-1);
inline constexpr Complex128 radix3CoefInv128(0.0, 0x1.bb67ae8584caap-1);

// Radix-8 constant h = 1/sqrt(2) in each precision.
inline constexpr float radix8Sqrt1By2_64 = 0x1.6a09e6p-1f;
inline constexpr double radix8Sqrt1By2_128 = 0x1.6a09e667f3bcdp-1;

// ---------------------------------------------------------------------------
// Templates over both precisions (the named functions below forward here).

namespace butterfly_detail {

template <Complex T>
inline T MinusI(T z) {
  return T(z.imag(), -z.real());
}
template <Complex T>
inline T PlusI(T z) {
  return T(-z.imag(), z.real());
}
template <Complex T>
inline T Scale(fftypes::Real<T> c, T z) {
  return T(c * z.real(), c * z.imag());
}

// OddTables<T, R>: the cosine and sine tables of radix R in T's precision.
template <Complex T, std::size_t R>
struct OddTables;
template <>
struct OddTables<Complex64, 5> {
  static constexpr const std::array<float, 2>& kCos = radix5Cos64;
  static constexpr const std::array<float, 2>& kSin = radix5Sin64;
};
template <>
struct OddTables<Complex64, 7> {
  static constexpr const std::array<float, 3>& kCos = radix7Cos64;
  static constexpr const std::array<float, 3>& kSin = radix7Sin64;
};
template <>
struct OddTables<Complex64, 11> {
  static constexpr const std::array<float, 5>& kCos = radix11Cos64;
  static constexpr const std::array<float, 5>& kSin = radix11Sin64;
};
template <>
struct OddTables<Complex128, 5> {
  static constexpr const std::array<double, 2>& kCos = radix5Cos128;
  static constexpr const std::array<double, 2>& kSin = radix5Sin128;
};
template <>
struct OddTables<Complex128, 7> {
  static constexpr const std::array<double, 3>& kCos = radix7Cos128;
  static constexpr const std::array<double, 3>& kSin = radix7Sin128;
};
template <>
struct OddTables<Complex128, 11> {
  static constexpr const std::array<double, 5>& kCos = radix11Cos128;
  static constexpr const std::array<double, 5>& kSin = radix11Sin128;
};

}  // namespace butterfly_detail

// OddCore<T, R>: what the odd-radix cores return: y0 and, for k = 1 ... K
// (K = (R-1)/2), m[k-1] = a0 + sum_j c(jk) t_j and q[k-1] = -i sum_j s(jk) u_j.
template <Complex T, std::size_t R>
struct OddCore {
  static constexpr std::size_t K = (R - 1) / 2;
  T y0;
  std::array<T, K> m;
  std::array<T, K> q;
};

// butterflyOddCore<T, R>(a): the core of the odd radix R (5, 7 or 11) on the
// R inputs a[0 ... R-1], which it only reads. With t_j = a_j + a_(R-j) and
// u_j = a_j - a_(R-j): y0 = a0 + t1 + ... + tK from left to right; the
// weighted terms of m_k and q_k are summed for j = 1, 2, ..., K in that order,
// and a0 is added to m_k last. c(p) and s(p) for p = jk mod R are the table
// entries c_p, s_p when p <= K and c_(R-p), -s_(R-p) otherwise.
template <Complex T, std::size_t R>
inline OddCore<T, R> butterflyOddCore(const std::array<T, R>& a) {
  static_assert(R == 5 || R == 7 || R == 11, "odd radices 5, 7 and 11 only");
  using Tables = butterfly_detail::OddTables<T, R>;
  using Re = fftypes::Real<T>;
  constexpr std::size_t K = (R - 1) / 2;
  std::array<T, K> t;
  std::array<T, K> u;
#pragma GCC unroll 8
  for (std::size_t j = 1; j <= K; ++j) {
    t[j - 1] = a[j] + a[R - j];
    u[j - 1] = a[j] - a[R - j];
  }
  OddCore<T, R> core;
  T y0 = a[0];
#pragma GCC unroll 8
  for (std::size_t j = 0; j < K; ++j) y0 = y0 + t[j];
  core.y0 = y0;
#pragma GCC unroll 8
  for (std::size_t k = 1; k <= K; ++k) {
    // j = 1 gives p = k <= K: the first terms carry +c_k and +s_k.
    T msum = butterfly_detail::Scale<T>(Tables::kCos[k - 1], t[0]);
    T qsum = butterfly_detail::Scale<T>(Tables::kSin[k - 1], u[0]);
#pragma GCC unroll 8
    for (std::size_t j = 2; j <= K; ++j) {
      const std::size_t p = (j * k) % R;
      if (p <= K) {
        msum = msum + butterfly_detail::Scale<T>(Tables::kCos[p - 1], t[j - 1]);
        qsum = qsum + butterfly_detail::Scale<T>(Tables::kSin[p - 1], u[j - 1]);
      } else {
        msum = msum + butterfly_detail::Scale<T>(Tables::kCos[R - p - 1], t[j - 1]);
        qsum =
            qsum + butterfly_detail::Scale<T>(static_cast<Re>(-Tables::kSin[R - p - 1]), u[j - 1]);
      }
    }
    core.m[k - 1] = msum + a[0];
    core.q[k - 1] = butterfly_detail::MinusI(qsum);
  }
  return core;
}

// butterflyOdd<T, R, kInverse>(a): the R-point DFT from the core: forward
// y_k = m_k + q_k and y_(R-k) = m_k - q_k; the inverse swaps the signs.
template <Complex T, std::size_t R, bool kInverse>
inline std::array<T, R> butterflyOdd(const std::array<T, R>& a) {
  const OddCore<T, R> core = butterflyOddCore<T, R>(a);
  std::array<T, R> y;
  y[0] = core.y0;
#pragma GCC unroll 8
  for (std::size_t k = 1; k <= OddCore<T, R>::K; ++k) {
    const T m = core.m[k - 1];
    const T q = core.q[k - 1];
    if constexpr (kInverse) {
      y[k] = m - q;
      y[R - k] = m + q;
    } else {
      y[k] = m + q;
      y[R - k] = m - q;
    }
  }
  return y;
}

// butterfly3<T, kInverse>(a0, a1, a2): t1 = a1 + a2, t2 = a1 - a2,
// y0 = a0 + t1, base = a0 + H*t1 and p = coef*t2 (full complex products),
// y1 = base + p, y2 = base - p.
template <Complex T, bool kInverse>
inline std::array<T, 3> butterfly3(T a0, T a1, T a2) {
  T half;
  T coef;
  if constexpr (std::same_as<T, Complex64>) {
    half = radix3Half64;
    coef = kInverse ? radix3CoefInv64 : radix3CoefFwd64;
  } else {
    half = radix3Half128;
    coef = kInverse ? radix3CoefInv128 : radix3CoefFwd128;
  }
  const T t1 = a1 + a2;
  const T t2 = a1 - a2;
  const T y0 = a0 + t1;
  const T base = a0 + fftypes::Mul(half, t1);
  const T p = fftypes::Mul(coef, t2);
  return {y0, base + p, base - p};
}

// butterfly4<T, kInverse>(a0, a1, a2, a3): additions and exchanges only, so
// the result is exact whenever the sums are.
template <Complex T, bool kInverse>
inline std::array<T, 4> butterfly4(T a0, T a1, T a2, T a3) {
  const T t0 = a0 + a2;
  const T t1 = a0 - a2;
  const T t2 = a1 + a3;
  const T t3 = a1 - a3;
  if constexpr (kInverse) {
    return {t0 + t2, t1 + butterfly_detail::PlusI(t3), t0 - t2, t1 + butterfly_detail::MinusI(t3)};
  } else {
    return {t0 + t2, t1 + butterfly_detail::MinusI(t3), t0 - t2, t1 + butterfly_detail::PlusI(t3)};
  }
}

// butterfly4Forward<T>, butterfly4Inverse<T>: the 4-point template that the
// radix-4 codelets call; bit-identical to Butterfly4{Forward,Inverse}Complex*.
template <Complex T>
inline std::array<T, 4> butterfly4Forward(T a0, T a1, T a2, T a3) {
  return butterfly4<T, false>(a0, a1, a2, a3);
}
template <Complex T>
inline std::array<T, 4> butterfly4Inverse(T a0, T a1, T a2, T a3) {
  return butterfly4<T, true>(a0, a1, a2, a3);
}

// butterfly8<T, kInverse>(x0 ... x7): 4-point butterflies of the same
// direction on the even and the odd inputs, the odd half rotated by the
// powers of the eighth root (each odd power costs one addition, one
// subtraction and two multiplications by h; no complex product), then
// y_k = e_k + t_k and y_(k+4) = e_k - t_k.
template <Complex T, bool kInverse>
inline std::array<T, 8> butterfly8(T x0, T x1, T x2, T x3, T x4, T x5, T x6, T x7) {
  using Re = fftypes::Real<T>;
  Re h;
  if constexpr (std::same_as<T, Complex64>) {
    h = radix8Sqrt1By2_64;
  } else {
    h = radix8Sqrt1By2_128;
  }
  const std::array<T, 4> e = butterfly4<T, kInverse>(x0, x2, x4, x6);
  const std::array<T, 4> o = butterfly4<T, kInverse>(x1, x3, x5, x7);
  const T t0 = o[0];
  T t1;
  T t2;
  T t3;
  if constexpr (kInverse) {
    t1 = T((o[1].real() - o[1].imag()) * h, (o[1].real() + o[1].imag()) * h);
    t2 = butterfly_detail::PlusI(o[2]);
    t3 = T(-(o[3].real() + o[3].imag()) * h, (o[3].real() - o[3].imag()) * h);
  } else {
    t1 = T((o[1].real() + o[1].imag()) * h, (o[1].imag() - o[1].real()) * h);
    t2 = butterfly_detail::MinusI(o[2]);
    t3 = T((o[3].imag() - o[3].real()) * h, -(o[3].real() + o[3].imag()) * h);
  }
  return {e[0] + t0, e[1] + t1, e[2] + t2, e[3] + t3, e[0] - t0, e[1] - t1, e[2] - t2, e[3] - t3};
}

// ---------------------------------------------------------------------------
// Named bodies and cores

inline std::array<Complex64, 3> butterfly3ForwardComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) {
  return butterfly3<Complex64, false>(a0, a1, a2);
}
inline std::array<Complex64, 3> butterfly3InverseComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) {
  return butterfly3<Complex64, true>(a0, a1, a2);
}
inline std::array<Complex128, 3> butterfly3ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) {
  return butterfly3<Complex128, false>(a0, a1, a2);
}
inline std::array<Complex128, 3> butterfly3InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) {
  return butterfly3<Complex128, true>(a0, a1, a2);
}

inline std::array<Complex64, 4> butterfly4ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) {
  return butterfly4<Complex64, false>(a0, a1, a2, a3);
}
inline std::array<Complex64, 4> butterfly4InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) {
  return butterfly4<Complex64, true>(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> butterfly4ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3) {
  return butterfly4<Complex128, false>(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> butterfly4InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3) {
  return butterfly4<Complex128, true>(a0, a1, a2, a3);
}

inline OddCore<Complex64, 5> butterfly5CoreComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                     Complex64 a3, Complex64 a4) {
  return butterflyOddCore<Complex64, 5>({a0, a1, a2, a3, a4});
}
inline OddCore<Complex128, 5> butterfly5CoreComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                       Complex128 a3, Complex128 a4) {
  return butterflyOddCore<Complex128, 5>({a0, a1, a2, a3, a4});
}
inline std::array<Complex64, 5> butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3, Complex64 a4) {
  return butterflyOdd<Complex64, 5, false>({a0, a1, a2, a3, a4});
}
inline std::array<Complex64, 5> butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3, Complex64 a4) {
  return butterflyOdd<Complex64, 5, true>({a0, a1, a2, a3, a4});
}
inline std::array<Complex128, 5> butterfly5ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3,
                                                             Complex128 a4) {
  return butterflyOdd<Complex128, 5, false>({a0, a1, a2, a3, a4});
}
inline std::array<Complex128, 5> butterfly5InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3,
                                                             Complex128 a4) {
  return butterflyOdd<Complex128, 5, true>({a0, a1, a2, a3, a4});
}

inline OddCore<Complex64, 7> butterfly7CoreComplex64(const std::array<Complex64, 7>& x) {
  return butterflyOddCore<Complex64, 7>(x);
}
inline OddCore<Complex128, 7> butterfly7CoreComplex128(const std::array<Complex128, 7>& x) {
  return butterflyOddCore<Complex128, 7>(x);
}
inline OddCore<Complex64, 11> butterfly11CoreComplex64(const std::array<Complex64, 11>& x) {
  return butterflyOddCore<Complex64, 11>(x);
}
inline OddCore<Complex128, 11> butterfly11CoreComplex128(const std::array<Complex128, 11>& x) {
  return butterflyOddCore<Complex128, 11>(x);
}

inline std::array<Complex64, 8> butterfly8ForwardComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) {
  return butterfly8<Complex64, false>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex64, 8> butterfly8InverseComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) {
  return butterfly8<Complex64, true>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> butterfly8ForwardComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6, Complex128 x7) {
  return butterfly8<Complex128, false>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> butterfly8InverseComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6, Complex128 x7) {
  return butterfly8<Complex128, true>(x0, x1, x2, x3, x4, x5, x6, x7);
}

// ---------------------------------------------------------------------------
// The package interface: what the mixed-radix engine calls.

inline std::array<Complex64, 3> Butterfly3ForwardComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) {
  return butterfly3ForwardComplex64(a0, a1, a2);
}
inline std::array<Complex64, 3> Butterfly3InverseComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) {
  return butterfly3InverseComplex64(a0, a1, a2);
}
inline std::array<Complex128, 3> Butterfly3ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) {
  return butterfly3ForwardComplex128(a0, a1, a2);
}
inline std::array<Complex128, 3> Butterfly3InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) {
  return butterfly3InverseComplex128(a0, a1, a2);
}

inline std::array<Complex64, 4> Butterfly4ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) {
  return butterfly4ForwardComplex64(a0, a1, a2, a3);
}
inline std::array<Complex64, 4> Butterfly4InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) {
  return butterfly4InverseComplex64(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> Butterfly4ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3) {
  return butterfly4ForwardComplex128(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> Butterfly4InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3) {
  return butterfly4InverseComplex128(a0, a1, a2, a3);
}

inline std::array<Complex64, 5> Butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3, Complex64 a4) {
  return butterfly5ForwardComplex64(a0, a1, a2, a3, a4);
}
inline std::array<Complex64, 5> Butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3, Complex64 a4) {
  return butterfly5InverseComplex64(a0, a1, a2, a3, a4);
}
inline std::array<Complex128, 5> Butterfly5ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3,
                                                             Complex128 a4) {
  return butterfly5ForwardComplex128(a0, a1, a2, a3, a4);
}
inline std::array<Complex128, 5> Butterfly5InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2, Complex128 a3,
                                                             Complex128 a4) {
  return butterfly5InverseComplex128(a0, a1, a2, a3, a4);
}

// Radix 7 and 11: x is replaced by its DFT.
inline void Butterfly7ForwardComplex64(std::array<Complex64, 7>& x) {
  x = butterflyOdd<Complex64, 7, false>(x);
}
inline void Butterfly7InverseComplex64(std::array<Complex64, 7>& x) {
  x = butterflyOdd<Complex64, 7, true>(x);
}
inline void Butterfly7ForwardComplex128(std::array<Complex128, 7>& x) {
  x = butterflyOdd<Complex128, 7, false>(x);
}
inline void Butterfly7InverseComplex128(std::array<Complex128, 7>& x) {
  x = butterflyOdd<Complex128, 7, true>(x);
}

inline std::array<Complex64, 8> Butterfly8ForwardComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) {
  return butterfly8ForwardComplex64(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex64, 8> Butterfly8InverseComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) {
  return butterfly8InverseComplex64(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> Butterfly8ForwardComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6, Complex128 x7) {
  return butterfly8ForwardComplex128(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> Butterfly8InverseComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6, Complex128 x7) {
  return butterfly8InverseComplex128(x0, x1, x2, x3, x4, x5, x6, x7);
}

inline void Butterfly11ForwardComplex64(std::array<Complex64, 11>& x) {
  x = butterflyOdd<Complex64, 11, false>(x);
}
inline void Butterfly11InverseComplex64(std::array<Complex64, 11>& x) {
  x = butterflyOdd<Complex64, 11, true>(x);
}
inline void Butterfly11ForwardComplex128(std::array<Complex128, 11>& x) {
  x = butterflyOdd<Complex128, 11, false>(x);
}
inline void Butterfly11InverseComplex128(std::array<Complex128, 11>& x) {
  x = butterflyOdd<Complex128, 11, true>(x);
}

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_BUTTERFLIES_H_
