// File: ravel-fft/internal/asm/amd64/drivers_avx2_inl.h
//
// Vector helpers shared by the AVX2 bodies of the whole-transform drivers
// (radix2_drivers_avx2.cpp, radix4_drivers_avx2.cpp,
// stockham_drivers_avx2.cpp). Include it only from files compiled for AVX2
// and FMA: everything here uses those instructions, and it all lives in the
// per-set namespace avx2_drivers so that no portable file ever links one of
// these functions.
//
// Arrays are interleaved (real, imaginary) floats or doubles; index i of a
// complex array p is at p + 2 i. A vector kind K holds K::kLanes complex
// values (four floats' pairs per __m256, two doubles' pairs per __m256d);
// the one-value kinds hold one complex value in the low half of a 128-bit
// vector (the high half of a single-precision value is never stored).
//
// Rounding. fusedProduct<K, inverse>(x, w) is x w (x conj(w) when inverse)
// with p = (x.im w.im, x.re w.im) rounded first and then one fused
// multiply-alternating-add: (fma(x.re, w.re, -p.re), fma(x.im, w.re, p.im)),
// or (fma(x.re, w.re, p.re), fma(x.im, w.re, -p.im)) for the conjugate.
// Every other operation is a separate, rounded one (-ffp-contract=off).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_INL_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_INL_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/package_data.h"

namespace ravel::fft::asm_amd64::avx2_drivers {

// Four single-precision complex values per vector.
struct F32 {
  using R = float;
  using V = __m256;
  static constexpr std::size_t kLanes = 4;

  static V load(const R* p, std::size_t i) { return _mm256_loadu_ps(p + 2 * i); }
  static void store(R* p, std::size_t i, V v) { _mm256_storeu_ps(p + 2 * i, v); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_ps(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm256_fmsubadd_ps(a, b, c); }
  static V bxor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V swap(V a) { return _mm256_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm256_moveldup_ps(a); }
  static V dupIm(V a) { return _mm256_movehdup_ps(a); }
  static V splat(R x) { return _mm256_set1_ps(x); }
  static V mask(const std::uint32_t* m) {
    return _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(m)));
  }
  static V negRe() { return mask(r4NegEven); }
  static V negIm() { return mask(r4NegOdd); }

  // strided(p, i, t): p[i], p[i + t], p[i + 2t], p[i + 3t].
  static V strided(const R* p, std::size_t i, std::size_t t) {
    const __m128 z = _mm_setzero_ps();
    const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(z, at(p, i)), at(p, i + t));
    const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(z, at(p, i + 2 * t)), at(p, i + 3 * t));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
  }

 private:
  static const __m64* at(const R* p, std::size_t i) {
    return reinterpret_cast<const __m64*>(p + 2 * i);
  }
};

// Two double-precision complex values per vector.
struct F64 {
  using R = double;
  using V = __m256d;
  static constexpr std::size_t kLanes = 2;

  static V load(const R* p, std::size_t i) { return _mm256_loadu_pd(p + 2 * i); }
  static void store(R* p, std::size_t i, V v) { _mm256_storeu_pd(p + 2 * i, v); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_pd(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm256_fmsubadd_pd(a, b, c); }
  static V bxor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V swap(V a) { return _mm256_permute_pd(a, 0x5); }
  static V dupRe(V a) { return _mm256_movedup_pd(a); }
  static V dupIm(V a) { return _mm256_permute_pd(a, 0xF); }
  static V splat(R x) { return _mm256_set1_pd(x); }
  static V mask(const std::uint64_t* m) {
    return _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(m)));
  }
  static V negRe() { return mask(r4dNegEven); }
  static V negIm() { return mask(r4dNegOdd); }

  // strided(p, i, t): p[i], p[i + t].
  static V strided(const R* p, std::size_t i, std::size_t t) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 2 * i)),
                                _mm_loadu_pd(p + 2 * (i + t)), 1);
  }
};

// One single-precision complex value in the low 64 bits of a vector.
struct S32 {
  using R = float;
  using V = __m128;
  static constexpr std::size_t kLanes = 1;

  static V load(const R* p, std::size_t i) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p + 2 * i)));
  }
  static void store(R* p, std::size_t i, V v) {
    _mm_store_sd(reinterpret_cast<double*>(p + 2 * i), _mm_castps_pd(v));
  }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm_fmaddsub_ps(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm_fmsubadd_ps(a, b, c); }
  static V bxor(V a, V b) { return _mm_xor_ps(a, b); }
  static V swap(V a) { return _mm_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm_moveldup_ps(a); }
  static V dupIm(V a) { return _mm_movehdup_ps(a); }
  static V negRe() { return _mm_load_ps(reinterpret_cast<const float*>(r4NegEven)); }
  static V negIm() { return _mm_load_ps(reinterpret_cast<const float*>(r4NegOdd)); }
};

// One double-precision complex value per 128-bit vector.
struct S64 {
  using R = double;
  using V = __m128d;
  static constexpr std::size_t kLanes = 1;

  static V load(const R* p, std::size_t i) { return _mm_loadu_pd(p + 2 * i); }
  static void store(R* p, std::size_t i, V v) { _mm_storeu_pd(p + 2 * i, v); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm_fmaddsub_pd(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm_fmsubadd_pd(a, b, c); }
  static V bxor(V a, V b) { return _mm_xor_pd(a, b); }
  static V swap(V a) { return _mm_permute_pd(a, 0x1); }
  static V dupRe(V a) { return _mm_movedup_pd(a); }
  static V dupIm(V a) { return _mm_permute_pd(a, 0x3); }
  static V negRe() { return _mm_load_pd(reinterpret_cast<const double*>(r4dNegEven)); }
  static V negIm() { return _mm_load_pd(reinterpret_cast<const double*>(r4dNegOdd)); }
};

// fusedProduct<K, kInverse>(x, w): x w, or x conj(w), as in the file comment.
template <class K, bool kInverse>
inline typename K::V fusedProduct(typename K::V x, typename K::V w) {
  const typename K::V p = K::mul(K::swap(x), K::dupIm(w));
  if constexpr (kInverse) {
    return K::fmsubadd(x, K::dupRe(w), p);
  } else {
    return K::fmaddsub(x, K::dupRe(w), p);
  }
}

// timesMinusI(x) = -i x = (x.im, -x.re); timesPlusI(x) = i x = (-x.im, x.re).
// Exact: a swap and a sign flip.
template <class K>
inline typename K::V timesMinusI(typename K::V x) {
  return K::bxor(K::swap(x), K::negIm());
}
template <class K>
inline typename K::V timesPlusI(typename K::V x) {
  return K::bxor(K::swap(x), K::negRe());
}

// scaleInto(dst, work, n, s): dst[i] = work[i] s, both parts, for i < n
// (work may be dst); n a multiple of the vector width.
template <class K>
inline void scaleInto(typename K::R* dst, const typename K::R* work, std::size_t n,
                      typename K::R s) {
  const typename K::V f = K::splat(s);
  for (std::size_t i = 0; i < n; i += K::kLanes) K::store(dst, i, K::mul(K::load(work, i), f));
}

// copyInto(dst, work, n): dst[i] = work[i] for i < n; n a multiple of the
// vector width.
template <class K>
inline void copyInto(typename K::R* dst, const typename K::R* work, std::size_t n) {
  for (std::size_t i = 0; i < n; i += K::kLanes) K::store(dst, i, K::load(work, i));
}

// finish<K>(dst, work, n, inverse): the result of a transform that ran in
// work into dst, an inverse scaled by 1/n (1 / n rounded once to the
// precision, both parts multiplied by it).
template <class K>
inline void finish(typename K::R* dst, const typename K::R* work, std::size_t n, bool inverse) {
  using R = typename K::R;
  if (inverse) {
    const R one = 1;
    scaleInto<K>(dst, work, n, one / static_cast<R>(n));
  } else if (work != dst) {
    copyInto<K>(dst, work, n);
  }
}

// reverseBits(i, bits): the low `bits` bits of i in reverse order
// (1 <= bits <= 64).
inline std::uint64_t reverseBits(std::uint64_t i, int bits) {
  i = ((i >> 1) & 0x5555555555555555u) | ((i & 0x5555555555555555u) << 1);
  i = ((i >> 2) & 0x3333333333333333u) | ((i & 0x3333333333333333u) << 2);
  i = ((i >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((i & 0x0F0F0F0F0F0F0F0Fu) << 4);
  return __builtin_bswap64(i) >> (64 - bits);
}

// reverseDigits4(i, digits): the low `digits` base-4 digits of i in reverse
// order (1 <= digits <= 32).
inline std::uint64_t reverseDigits4(std::uint64_t i, int digits) {
  i = ((i >> 2) & 0x3333333333333333u) | ((i & 0x3333333333333333u) << 2);
  i = ((i >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((i & 0x0F0F0F0F0F0F0F0Fu) << 4);
  return __builtin_bswap64(i) >> (64 - 2 * digits);
}

}  // namespace ravel::fft::asm_amd64::avx2_drivers

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_INL_H_
