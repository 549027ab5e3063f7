// The AVX2 bodies of the double-precision fixed-size kernels of 4, 8, 16,
// 32, 64 and 512 points (fixed_double_avx2.h). Compiled with -mavx2 -mfma;
// every helper lives in the anonymous namespace so no AVX2 instantiation can
// be merged into portable code. The bodies check nothing: fixed_double.cpp
// tests the lengths and the processor before it calls one.
//
// One complex value per 128-bit vector; every load and store of a user array
// is unaligned. A stage of radix R and span S combines R values S apart in
// blocks of R S values, leg q of butterfly j multiplied by twiddle entry
// q j N/(R S); the span-1 stages have no products.
//
// Rounding: a complex product is one multiply and one fused
// multiply-alternating-add, except the products a member makes plain (one
// multiply each, joined by one alternating subtract/add): the w[2] product
// of the 8-point radix-4 pair and every product of the last stage of the
// 32-point radix-4-then-2 pair. The 4-point pair has no product at all.
#include "ravel-fft/internal/asm/amd64/fixed_double_avx2.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ravel-fft/internal/asm/amd64/package_data.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::asm_amd64::avx2_double {
namespace {

using Vec = __m128d;

constexpr double quarter64 = 0x1p-2;
constexpr double eighth64 = 0x1p-3;
constexpr double sixteenth64 = 0x1p-4;
constexpr double thirtySecond64 = 0x1p-5;
constexpr double sixtyFourth64 = 0x1p-6;
constexpr double fiveHundredTwelfth64 = 0x1p-9;

// Which products of a stage are plain: none, all, or the one of butterfly j.
constexpr int kPlainNone = -1;
constexpr int kPlainAll = -2;

Vec Load(const double* p) { return _mm_loadu_pd(p); }
void Store(double* p, Vec v) { _mm_storeu_pd(p, v); }

// NegImag: flips the imaginary part (0, -0); NegReal the real part (-0, 0).
Vec NegImag() { return _mm_load_pd(reinterpret_cast<const double*>(r4dNegOdd)); }
Vec NegReal() { return _mm_load_pd(reinterpret_cast<const double*>(r4dNegEven)); }
Vec Swap(Vec x) { return _mm_shuffle_pd(x, x, 1); }

// MulTwiddle<kPlain, kInverse>(x, w): x times w (forward) or conj(w)
// (inverse).
template <bool kPlain, bool kInverse>
Vec MulTwiddle(Vec x, Vec w) {
  const Vec wr = _mm_unpacklo_pd(w, w);
  const Vec wi = _mm_unpackhi_pd(w, w);
  Vec t = _mm_mul_pd(Swap(x), wi);  // (xi wi, xr wi)
  if constexpr (kPlain) {
    // Forward (xr wr - xi wi, xi wr + xr wi); the inverse negates t, giving
    // (xr wr + xi wi, xi wr - xr wi).
    if constexpr (kInverse) t = _mm_xor_pd(t, _mm_or_pd(NegImag(), NegReal()));
    return _mm_addsub_pd(_mm_mul_pd(x, wr), t);
  } else if constexpr (kInverse) {
    return _mm_fmsubadd_pd(x, wr, t);
  } else {
    return _mm_fmaddsub_pd(x, wr, t);
  }
}

// RotateMinusI<kInverse>(x): x times -i, (xi, -xr); the inverse rotates by
// +i instead, (-xi, xr).
template <bool kInverse>
Vec RotateMinusI(Vec x) {
  return _mm_xor_pd(Swap(x), kInverse ? NegReal() : NegImag());
}

// Butterfly4<kInverse>: the radix-4 butterfly of legs a0..a3 (already
// twiddled), in place: y0 = t0 + t2, y1 = t1 - i t3, y2 = t0 - t2,
// y3 = t1 + i t3 (the rotations exchanged in the inverse).
template <bool kInverse>
void Butterfly4(Vec& a0, Vec& a1, Vec& a2, Vec& a3) {
  const Vec t0 = _mm_add_pd(a0, a2);
  const Vec t1 = _mm_sub_pd(a0, a2);
  const Vec t2 = _mm_add_pd(a1, a3);
  const Vec t3 = RotateMinusI<kInverse>(_mm_sub_pd(a1, a3));
  a0 = _mm_add_pd(t0, t2);
  a1 = _mm_add_pd(t1, t3);
  a2 = _mm_sub_pd(t0, t2);
  a3 = _mm_sub_pd(t1, t3);
}

// Radix2Stage<N, S, kInverse, kMulFirst, kPlainJ>(x, w): for every block of
// 2S and j < S, a = x[g+j], b = x[g+j+S] * w[j N/(2S)]; x[g+j] = a + b,
// x[g+j+S] = a - b. No product at span 1; kMulFirst false leaves j = 0
// unmultiplied (and w[0] unread).
template <std::size_t N, std::size_t S, bool kInverse, bool kMulFirst, int kPlainJ = kPlainNone>
void Radix2Stage(double* x, const double* w) {
  constexpr std::size_t stride = N / (2 * S);
  for (std::size_t g = 0; g < N; g += 2 * S) {
    for (std::size_t j = 0; j < S; ++j) {
      double* p = x + 2 * (g + j);
      const Vec a = Load(p);
      Vec b = Load(p + 2 * S);
      if constexpr (S > 1) {
        if (kMulFirst || j != 0) {
          const Vec tw = Load(w + 2 * j * stride);
          if (kPlainJ == kPlainAll || static_cast<int>(j) == kPlainJ) {
            b = MulTwiddle<true, kInverse>(b, tw);
          } else {
            b = MulTwiddle<false, kInverse>(b, tw);
          }
        }
      }
      Store(p, _mm_add_pd(a, b));
      Store(p + 2 * S, _mm_sub_pd(a, b));
    }
  }
}

// Radix4Stage<N, S, kInverse>(x, w): for every block of 4S and j < S, legs
// a_q = x[g+j+qS] * w[q j N/(4S)] (q = 1, 2, 3, w[0] included; none at span
// 1), the radix-4 butterfly, results to the same four places.
template <std::size_t N, std::size_t S, bool kInverse>
void Radix4Stage(double* x, const double* w) {
  constexpr std::size_t stride = N / (4 * S);
  for (std::size_t g = 0; g < N; g += 4 * S) {
    for (std::size_t j = 0; j < S; ++j) {
      double* p = x + 2 * (g + j);
      Vec a0 = Load(p);
      Vec a1 = Load(p + 2 * S);
      Vec a2 = Load(p + 4 * S);
      Vec a3 = Load(p + 6 * S);
      if constexpr (S > 1) {
        a1 = MulTwiddle<false, kInverse>(a1, Load(w + 2 * j * stride));
        a2 = MulTwiddle<false, kInverse>(a2, Load(w + 4 * j * stride));
        a3 = MulTwiddle<false, kInverse>(a3, Load(w + 6 * j * stride));
      }
      Butterfly4<kInverse>(a0, a1, a2, a3);
      Store(p, a0);
      Store(p + 2 * S, a1);
      Store(p + 4 * S, a2);
      Store(p + 6 * S, a3);
    }
  }
}

// Gather<N>(x, src, table): x[j] = src[table[j]].
template <std::size_t N>
void Gather(double* x, const double* src, std::span<const std::int64_t, N> table) {
  for (std::size_t j = 0; j < N; ++j) {
    Store(x + 2 * j, Load(src + 2 * static_cast<std::size_t>(table[j])));
  }
}

// GatherRadix2<N>(x, src, table): the gather merged with the span-1 radix-2
// stage: x[j] = a + b, x[j+1] = a - b with a = src[table[j]], b =
// src[table[j+1]].
template <std::size_t N>
void GatherRadix2(double* x, const double* src, std::span<const std::int64_t, N> table) {
  for (std::size_t j = 0; j < N; j += 2) {
    const Vec a = Load(src + 2 * static_cast<std::size_t>(table[j]));
    const Vec b = Load(src + 2 * static_cast<std::size_t>(table[j + 1]));
    Store(x + 2 * j, _mm_add_pd(a, b));
    Store(x + 2 * j + 2, _mm_sub_pd(a, b));
  }
}

// GatherRadix4<N, kInverse>(x, src, table): the gather merged with the
// span-1 radix-4 stage.
template <std::size_t N, bool kInverse>
void GatherRadix4(double* x, const double* src, std::span<const std::int64_t, N> table) {
  for (std::size_t j = 0; j < N; j += 4) {
    Vec a0 = Load(src + 2 * static_cast<std::size_t>(table[j]));
    Vec a1 = Load(src + 2 * static_cast<std::size_t>(table[j + 1]));
    Vec a2 = Load(src + 2 * static_cast<std::size_t>(table[j + 2]));
    Vec a3 = Load(src + 2 * static_cast<std::size_t>(table[j + 3]));
    Butterfly4<kInverse>(a0, a1, a2, a3);
    Store(x + 2 * j, a0);
    Store(x + 2 * j + 2, a1);
    Store(x + 2 * j + 4, a2);
    Store(x + 2 * j + 6, a3);
  }
}

// Finish<N, kInverse>(dst, work, scale): the inverse multiplies the N work
// values by scale; a work buffer other than dst is copied into dst.
template <std::size_t N, bool kInverse>
void Finish(double* dst, double* work, double scale) {
  if constexpr (kInverse) {
    const __m256d s = _mm256_set1_pd(scale);
    for (std::size_t j = 0; j < 2 * N; j += 4) {
      _mm256_storeu_pd(work + j, _mm256_mul_pd(_mm256_loadu_pd(work + j), s));
    }
  }
  if (work != dst) {
    for (std::size_t j = 0; j < 2 * N; j += 4) {
      _mm256_storeu_pd(dst + j, _mm256_loadu_pd(work + j));
    }
  }
}

struct Arrays {
  double* dst;
  const double* src;
  const double* w;
  double* work;  // dst, or scratch when dst begins at src's first element
};

Arrays Prepare(Complex128* dst, const Complex128* src, const Complex128* twiddle,
               Complex128* scratch) {
  double* d = reinterpret_cast<double*>(dst);
  const double* s = reinterpret_cast<const double*>(src);
  double* x = reinterpret_cast<double*>(scratch);
  return {d, s, reinterpret_cast<const double*>(twiddle),
          static_cast<const double*>(d) == s ? x : d};
}

// The 4-point pair: one butterfly on the values in vectors, straight to dst.
template <bool kInverse>
void Size4(Complex128* dst, const Complex128* src, const Complex128*, Complex128*) {
  const double* s = reinterpret_cast<const double*>(src);
  double* d = reinterpret_cast<double*>(dst);
  Vec a0 = Load(s), a1 = Load(s + 2), a2 = Load(s + 4), a3 = Load(s + 6);
  Butterfly4<kInverse>(a0, a1, a2, a3);
  if constexpr (kInverse) {
    const Vec q = _mm_set1_pd(quarter64);
    a0 = _mm_mul_pd(a0, q);
    a1 = _mm_mul_pd(a1, q);
    a2 = _mm_mul_pd(a2, q);
    a3 = _mm_mul_pd(a3, q);
  }
  Store(d, a0);
  Store(d + 2, a1);
  Store(d + 4, a2);
  Store(d + 6, a3);
}

// Store8<kInverse>(dst, local): the eight values of a member without a work
// buffer, scaled in the inverse.
template <bool kInverse>
void Store8(double* d, const double* local) {
  for (std::size_t j = 0; j < 16; j += 2) {
    Vec v = Load(local + j);
    if constexpr (kInverse) v = _mm_mul_pd(v, _mm_set1_pd(eighth64));
    Store(d + j, v);
  }
}

// The 8-point radix-2 pair: inputs loaded in bit-reversed order, three
// radix-2 stages on values held locally, w[2] at span 2 and w[1..3] at span
// 4, then stored to dst.
template <bool kInverse>
void Size8Radix2(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                 Complex128*) {
  const double* s = reinterpret_cast<const double*>(src);
  const double* w = reinterpret_cast<const double*>(twiddle);
  alignas(16) double v[16];
  constexpr std::size_t order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (std::size_t j = 0; j < 8; j += 2) {
    const Vec a = Load(s + 2 * order[j]);
    const Vec b = Load(s + 2 * order[j + 1]);
    Store(v + 2 * j, _mm_add_pd(a, b));
    Store(v + 2 * j + 2, _mm_sub_pd(a, b));
  }
  Radix2Stage<8, 2, kInverse, false>(v, w);
  Radix2Stage<8, 4, kInverse, false>(v, w);
  Store8<kInverse>(reinterpret_cast<double*>(dst), v);
}

// The even/odd split of the 8-point radix-4 and radix-8 pairs.
constexpr std::int64_t kEvenOdd8[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// The 8-point radix-8 pair: 4-point butterflies of the even and of the odd
// inputs, joined by w[1..3] (all fused), on values held locally.
template <bool kInverse>
void Size8Radix8(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                 Complex128*) {
  alignas(16) double v[16];
  GatherRadix4<8, kInverse>(v, reinterpret_cast<const double*>(src),
                            std::span<const std::int64_t, 8>(kEvenOdd8));
  Radix2Stage<8, 4, kInverse, false>(v, reinterpret_cast<const double*>(twiddle));
  Store8<kInverse>(reinterpret_cast<double*>(dst), v);
}

// The 8-point radix-4 pair: the same plan in the work buffer, the w[2]
// product plain.
template <bool kInverse>
void Size8Radix4(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                 Complex128* scratch) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  GatherRadix4<8, kInverse>(a.work, a.src, std::span<const std::int64_t, 8>(kEvenOdd8));
  Radix2Stage<8, 4, kInverse, false, 2>(a.work, a.w);
  Finish<8, kInverse>(a.dst, a.work, eighth64);
}

template <std::size_t N, bool kInverse>
void Radix2Plan(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                Complex128* scratch, std::span<const std::int64_t, N> table, double scale) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  GatherRadix2<N>(a.work, a.src, table);
  [&]<std::size_t... k>(std::index_sequence<k...>) {
    (Radix2Stage<N, (std::size_t{2} << k), kInverse, true>(a.work, a.w), ...);
  }(std::make_index_sequence<std::countr_zero(N) - 1>());
  Finish<N, kInverse>(a.dst, a.work, scale);
}

template <bool kInverse>
void Size16Radix4(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                  Complex128* scratch) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  Gather<16>(a.work, a.src, kernels::PermutationTable<16, 4>());
  Radix4Stage<16, 1, kInverse>(a.work, a.w);
  Radix4Stage<16, 4, kInverse>(a.work, a.w);
  Finish<16, kInverse>(a.dst, a.work, sixteenth64);
}

template <bool kInverse>
void Size32Radix4Then2(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                       Complex128* scratch) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  Gather<32>(a.work, a.src, kernels::bitrev32Radix4Then2);
  Radix4Stage<32, 1, kInverse>(a.work, a.w);
  Radix4Stage<32, 4, kInverse>(a.work, a.w);
  Radix2Stage<32, 16, kInverse, true, kPlainAll>(a.work, a.w);
  Finish<32, kInverse>(a.dst, a.work, thirtySecond64);
}

template <bool kInverse>
void Size64Radix4(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                  Complex128* scratch) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  Gather<64>(a.work, a.src, kernels::bitrevSize64Radix4);
  Radix4Stage<64, 1, kInverse>(a.work, a.w);
  Radix4Stage<64, 4, kInverse>(a.work, a.w);
  Radix4Stage<64, 16, kInverse>(a.work, a.w);
  Finish<64, kInverse>(a.dst, a.work, sixtyFourth64);
}

template <bool kInverse>
void Size512Radix4Then2(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                        Complex128* scratch) {
  const Arrays a = Prepare(dst, src, twiddle, scratch);
  GatherRadix4<512, kInverse>(a.work, a.src, kernels::bitrevSize512Radix4Then2);
  Radix4Stage<512, 4, kInverse>(a.work, a.w);
  Radix4Stage<512, 16, kInverse>(a.work, a.w);
  Radix4Stage<512, 64, kInverse>(a.work, a.w);
  Radix2Stage<512, 256, kInverse, true>(a.work, a.w);
  Finish<512, kInverse>(a.dst, a.work, fiveHundredTwelfth64);
}

}  // namespace

void Forward4Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size4<false>(d, s, w, x);
}
void Inverse4Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size4<true>(d, s, w, x);
}
void Forward8Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix2<false>(d, s, w, x);
}
void Inverse8Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix2<true>(d, s, w, x);
}
void Forward8Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix4<false>(d, s, w, x);
}
void Inverse8Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix4<true>(d, s, w, x);
}
void Forward8Radix8(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix8<false>(d, s, w, x);
}
void Inverse8Radix8(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix8<true>(d, s, w, x);
}
void Forward16Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<16, false>(d, s, w, x, kernels::bitrevSize16Radix2, sixteenth64);
}
void Inverse16Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<16, true>(d, s, w, x, kernels::bitrevSize16Radix2, sixteenth64);
}
void Forward16Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size16Radix4<false>(d, s, w, x);
}
void Inverse16Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size16Radix4<true>(d, s, w, x);
}
void Forward32Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<32, false>(d, s, w, x, kernels::bitrev32Radix2, thirtySecond64);
}
void Inverse32Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<32, true>(d, s, w, x, kernels::bitrev32Radix2, thirtySecond64);
}
void Forward32Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                          Complex128* x) {
  Size32Radix4Then2<false>(d, s, w, x);
}
void Inverse32Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                          Complex128* x) {
  Size32Radix4Then2<true>(d, s, w, x);
}
void Forward64Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<64, false>(d, s, w, x, kernels::bitrev64Radix2, sixtyFourth64);
}
void Inverse64Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<64, true>(d, s, w, x, kernels::bitrev64Radix2, sixtyFourth64);
}
void Forward64Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size64Radix4<false>(d, s, w, x);
}
void Inverse64Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size64Radix4<true>(d, s, w, x);
}
void Forward512Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<512, false>(d, s, w, x, kernels::bitrevSize512Radix2, fiveHundredTwelfth64);
}
void Inverse512Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<512, true>(d, s, w, x, kernels::bitrevSize512Radix2, fiveHundredTwelfth64);
}
void Forward512Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  Size512Radix4Then2<false>(d, s, w, x);
}
void Inverse512Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  Size512Radix4Then2<true>(d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64::avx2_double
