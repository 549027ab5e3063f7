// The AVX-512 bodies of the radix-8 passes (see radix_passes_avx512.h): only
// bodies, no checks. Compiled twice: for the module with AVX-512 (namespace
// avx512) and for the tests on the portable intrinsics (namespace
// avx512_emulated); see avx512_intrinsics.h.
//
// Vectors hold eight single-precision or four double-precision complex
// values, interleaved (real, imaginary). The stages and their roundings are
// those of radix_passes_inl.h, shared with the AVX2 passes, so both give the
// same bits; this file holds the vector kinds and the first stage (loads by
// group, contiguous stores).
#include "ravel-fft/internal/asm/amd64/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/package_data.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx512.h"

namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS {
namespace {

// ---------------------------------------------------------------------------
// The two vector kinds. kLanes complex values per vector; pointers are to the
// first real part, complex index i at p + 2 i.

struct F32 {
  using R = float;
  using V = __m512;
  static constexpr std::size_t kLanes = 8;

  static V load(const R* p) { return _mm512_loadu_ps(p); }
  static void store(R* p, V v) { _mm512_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm512_add_ps(a, b); }
  static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_ps(a, b, c); }
  static V bxor(V a, V b) {
    return _mm512_castsi512_ps(_mm512_xor_epi32(_mm512_castps_si512(a), _mm512_castps_si512(b)));
  }
  static V swap(V a) { return _mm512_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm512_moveldup_ps(a); }
  static V dupIm(V a) { return _mm512_movehdup_ps(a); }
  static V splat(R x) { return _mm512_set1_ps(x); }
  static V negEven8() { return _mm512_castsi512_ps(_mm512_load_si512(r8zNegEven)); }
  static V negOdd8() { return _mm512_castsi512_ps(_mm512_load_si512(r8zNegOdd)); }
  static R root2() { return r8zRoot2f32; }
};

struct F64 {
  using R = double;
  using V = __m512d;
  static constexpr std::size_t kLanes = 4;

  static V load(const R* p) { return _mm512_loadu_pd(p); }
  static void store(R* p, V v) { _mm512_storeu_pd(p, v); }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_pd(a, b, c); }
  static V bxor(V a, V b) {
    return _mm512_castsi512_pd(_mm512_xor_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static V swap(V a) { return _mm512_permute_pd(a, 0x55); }
  static V dupRe(V a) { return _mm512_movedup_pd(a); }
  static V dupIm(V a) { return _mm512_permute_pd(a, 0xFF); }
  static V splat(R x) { return _mm512_set1_pd(x); }
  static V negEven8() { return _mm512_castsi512_pd(_mm512_load_si512(r8eNegEven)); }
  static V negOdd8() { return _mm512_castsi512_pd(_mm512_load_si512(r8eNegOdd)); }
  static R root2() { return r8eRoot2f64; }
};

// ---------------------------------------------------------------------------
// The stages shared with the AVX2 passes (needs the kinds above).

#include "ravel-fft/internal/asm/amd64/radix_passes_inl.h"

// ---------------------------------------------------------------------------
// First stage. Group t reads src[groups[t] + k n/8], k < 8, and stores its
// eight outputs at work[8 t]; a step takes kLanes consecutive groups, whose
// outputs form one contiguous run. A group start is below n/8 by the table's
// rule; the starts are masked to [0, n/8) so that no read leaves src even
// with a table of another rule.

// transpose4(a, b, c, d): the 4 x 4 matrix of 128-bit blocks (row r = the
// r-th vector) transposed in place.
inline void transpose4(__m512d& a, __m512d& b, __m512d& c, __m512d& d) {
  const __m512d t0 = _mm512_shuffle_f64x2(a, b, 0x44), t1 = _mm512_shuffle_f64x2(a, b, 0xEE);
  const __m512d t2 = _mm512_shuffle_f64x2(c, d, 0x44), t3 = _mm512_shuffle_f64x2(c, d, 0xEE);
  a = _mm512_shuffle_f64x2(t0, t2, 0x88);
  b = _mm512_shuffle_f64x2(t0, t2, 0xDD);
  c = _mm512_shuffle_f64x2(t1, t3, 0x88);
  d = _mm512_shuffle_f64x2(t1, t3, 0xDD);
}

// storeGroups(out, x): lane i of x[0..7] (group i's outputs) to out + 16 i
// (single precision: an 8 x 8 transpose of 64-bit elements).
inline void storeGroups(F32, float* out, const __m512* x) {
  __m512d t[8];
#pragma GCC unroll 4
  for (int k = 0; k < 8; k += 2) {
    t[k] = _mm512_unpacklo_pd(_mm512_castps_pd(x[k]), _mm512_castps_pd(x[k + 1]));
    t[k + 1] = _mm512_unpackhi_pd(_mm512_castps_pd(x[k]), _mm512_castps_pd(x[k + 1]));
  }
  // t[2p] block q holds groups 2q of rows 2p, 2p + 1; t[2p + 1] groups 2q + 1.
  transpose4(t[0], t[2], t[4], t[6]);
  transpose4(t[1], t[3], t[5], t[7]);
  double* o = reinterpret_cast<double*>(out);
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    _mm512_storeu_pd(o + 8 * (2 * q), t[2 * q]);
    _mm512_storeu_pd(o + 8 * (2 * q + 1), t[2 * q + 1]);
  }
}

// Double precision: four groups, two 4 x 4 block transposes.
inline void storeGroups(F64, double* out, const __m512d* x) {
  __m512d lo[4] = {x[0], x[1], x[2], x[3]};
  __m512d hi[4] = {x[4], x[5], x[6], x[7]};
  transpose4(lo[0], lo[1], lo[2], lo[3]);
  transpose4(hi[0], hi[1], hi[2], hi[3]);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    _mm512_storeu_pd(out + 16 * i, lo[i]);
    _mm512_storeu_pd(out + 16 * i + 8, hi[i]);
  }
}

// loadRows(src, groups, t, stride, x): x[k] lane i = src[groups[t + i] + k
// stride], single precision: one gather of eight 64-bit elements per row.
inline void loadRows(F32, const float* src, const std::int32_t* groups, std::size_t t,
                     std::size_t stride, __m512* x) {
  const __m256i starts = _mm256_and_si256(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groups + t)),
      _mm256_set1_epi32(static_cast<int>(stride - 1)));
  const double* from = reinterpret_cast<const double*>(src);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const __m256i at = _mm256_add_epi32(starts, _mm256_set1_epi32(static_cast<int>(k * stride)));
    x[k] = _mm512_castpd_ps(_mm512_i32gather_pd(at, from, 8));
  }
}

// Double precision: each element loaded on its own, four to a vector.
inline void loadRows(F64, const double* src, const std::int32_t* groups, std::size_t t,
                     std::size_t stride, __m512d* x) {
  const double* at[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    at[i] = src + 2 * (static_cast<std::size_t>(groups[t + i]) & (stride - 1));
  }
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const std::size_t off = 2 * static_cast<std::size_t>(k) * stride;
    const __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at[0] + off)),
                                            _mm_loadu_pd(at[1] + off), 1);
    const __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at[2] + off)),
                                            _mm_loadu_pd(at[3] + off), 1);
    x[k] = _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
  }
}

// Radix 8 only; m is not needed.
template <class K, int R, bool kScale>
void firstStage(typename K::R* work, const typename K::R* src, const std::int32_t* groups,
                std::size_t n, std::size_t, typename K::V q, typename K::V h, typename K::V s) {
  static_assert(R == 8);
  using V = typename K::V;
  const std::size_t stride = n / 8;
  for (std::size_t t = 0; t < stride; t += K::kLanes) {
    V x[8];
    loadRows(K{}, src, groups, t, stride, x);
    butterfly8<K>(x, q, h);
    if constexpr (kScale) scaleAll<K>(x, 8, s);
    storeGroups(K{}, work + 2 * 8 * t, x);
  }
}

}  // namespace

void radix8Complex64(float* work, const float* src, const std::int32_t* groups,
                     const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                     float scale) {
  radix8Pass<F32>(work, src, groups, twiddle, n, m, inverse, scale);
}

void radix8Complex128(double* work, const double* src, const std::int32_t* groups,
                      const double* twiddle, std::size_t n, std::size_t m, bool inverse,
                      double scale) {
  radix8Pass<F64>(work, src, groups, twiddle, n, m, inverse, scale);
}

}  // namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS
