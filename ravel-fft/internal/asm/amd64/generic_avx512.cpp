// The AVX-512 bodies of the radix-2 transforms of any power of two (see
// generic_avx512.h): only bodies, no checks. Compiled twice: for the module
// with AVX-512 (namespace avx512) and for the tests on the portable
// intrinsics (namespace avx512_emulated); see avx512_intrinsics.h.
//
// A vector holds eight single-precision or four double-precision complex
// values, interleaved (real, imaginary). The product c w is
// p = (c.im w.im, c.re w.im) rounded, then fmaddsub(c, (w.re, w.re), p) =
// (c.re w.re - p.re, c.im w.re + p.im), fused; the inverse's c conj(w) is
// fmsubadd(c, (w.re, w.re), p) = (c.re w.re + p.re, c.im w.re - p.im). The
// stages narrower than a vector (spans 1, 2 and 4 in single precision, 1 and
// 2 in double) run one butterfly at a time with the same two roundings.
#include "ravel-fft/internal/asm/amd64/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/generic_avx512.h"

namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS {
namespace {

struct F32 {
  using R = float;
  using V = __m512;
  static constexpr std::size_t kLanes = 8;  // complex values per vector

  static V load(const R* p) { return _mm512_loadu_ps(p); }
  static void store(R* p, V v) { _mm512_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm512_add_ps(a, b); }
  static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V splat(R x) { return _mm512_set1_ps(x); }
  static V swap(V a) { return _mm512_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm512_moveldup_ps(a); }
  static V dupIm(V a) { return _mm512_movehdup_ps(a); }
  static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_ps(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm512_fmsubadd_ps(a, b, c); }

  // twiddles(tw, j, t): the entries tw[(j + k) t], k < 8, one 64-bit gather.
  static V twiddles(const R* tw, std::size_t j, std::size_t t) {
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(k, _mm256_set1_epi32(int(t))),
                                        _mm256_set1_epi32(int(j * t)));
    return _mm512_castpd_ps(_mm512_i32gather_pd(at, reinterpret_cast<const double*>(tw), 8));
  }
  // permute(work, src, bitrev, n): work[i] = src[bitrev[i]], eight at a time.
  static void permute(R* work, const R* src, const std::int64_t* bitrev, std::size_t n) {
    const double* from = reinterpret_cast<const double*>(src);
    for (std::size_t i = 0; i < n; i += kLanes) {
      const __m512i at = _mm512_loadu_si512(bitrev + i);
      _mm512_storeu_pd(reinterpret_cast<double*>(work + 2 * i), _mm512_i64gather_pd(at, from, 8));
    }
  }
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
  static V splat(R x) { return _mm512_set1_pd(x); }
  static V swap(V a) { return _mm512_permute_pd(a, 0x55); }
  static V dupRe(V a) { return _mm512_movedup_pd(a); }
  static V dupIm(V a) { return _mm512_permute_pd(a, 0xFF); }
  static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_pd(a, b, c); }
  static V fmsubadd(V a, V b, V c) { return _mm512_fmsubadd_pd(a, b, c); }

  // twiddles(tw, j, t): the entries tw[(j + k) t], k < 4 (both parts).
  static V twiddles(const R* tw, std::size_t j, std::size_t t) {
    const __m256i k = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i part = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i at = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(k, _mm256_set1_epi32(int(2 * t))), part),
        _mm256_set1_epi32(int(2 * j * t)));
    return _mm512_i32gather_pd(at, tw, 8);
  }
  static void permute(R* work, const R* src, const std::int64_t* bitrev, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      _mm_storeu_pd(work + 2 * i, _mm_loadu_pd(src + 2 * static_cast<std::size_t>(bitrev[i])));
    }
  }
};

// fused(a, b, c): a b + c with one rounding. The builtins, not std::fma: an
// inline library function could be emitted out of line here and then shared
// with portable code.
inline float fused(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
inline double fused(double a, double b, double c) { return __builtin_fma(a, b, c); }

// One butterfly of a narrow stage: a = x[0], c = x[1] w (or conj(w)).
template <class R, bool kInverse>
inline void butterfly(R* a, R* c, const R* w) {
  const R pr = c[1] * w[1];  // c.im w.im
  const R pi = c[0] * w[1];  // c.re w.im
  R re, im;
  if constexpr (kInverse) {
    re = fused(c[0], w[0], pr);
    im = fused(c[1], w[0], -pi);
  } else {
    re = fused(c[0], w[0], -pr);
    im = fused(c[1], w[0], pi);
  }
  const R ar = a[0], ai = a[1];
  a[0] = ar + re;
  a[1] = ai + im;
  c[0] = ar - re;
  c[1] = ai - im;
}

template <class K, bool kInverse>
void radix2(typename K::R* dst, const typename K::R* src, const typename K::R* tw,
            typename K::R* scratch, const std::int64_t* bitrev, std::size_t n) {
  using R = typename K::R;
  using V = typename K::V;
  constexpr std::size_t L = K::kLanes;
  R* work = dst == src ? scratch : dst;
  K::permute(work, src, bitrev, n);
  std::size_t span = 1;
  for (; span < L; span *= 2) {
    const std::size_t t = n / (2 * span);
    for (std::size_t g = 0; g < n; g += 2 * span) {
      for (std::size_t j = 0; j < span; ++j) {
        butterfly<R, kInverse>(work + 2 * (g + j), work + 2 * (g + j + span), tw + 2 * (j * t));
      }
    }
  }
  for (; span < n; span *= 2) {
    const std::size_t t = n / (2 * span);
    for (std::size_t j = 0; j < span; j += L) {
      const V w = t == 1 ? K::load(tw + 2 * j) : K::twiddles(tw, j, t);
      const V wr = K::dupRe(w), wi = K::dupIm(w);
      for (std::size_t g = 0; g < n; g += 2 * span) {
        R* lo = work + 2 * (g + j);
        R* hi = lo + 2 * span;
        const V c = K::load(hi);
        const V q = K::mul(K::swap(c), wi);
        const V p = kInverse ? K::fmsubadd(c, wr, q) : K::fmaddsub(c, wr, q);
        const V a = K::load(lo);
        K::store(lo, K::add(a, p));
        K::store(hi, K::sub(a, p));
      }
    }
  }
  if (work != dst) {
    for (std::size_t i = 0; i < n; i += L) K::store(dst + 2 * i, K::load(work + 2 * i));
  }
  if constexpr (kInverse) {
    const V s = K::splat(R(1) / static_cast<R>(n));
    for (std::size_t i = 0; i < n; i += L) K::store(dst + 2 * i, K::mul(K::load(dst + 2 * i), s));
  }
}

template <class K, class T>
void run(T* dst, const T* src, const T* twiddle, T* scratch, const std::int64_t* bitrev,
         std::size_t n, bool inverse) {
  using R = typename K::R;
  R* d = reinterpret_cast<R*>(dst);
  const R* s = reinterpret_cast<const R*>(src);
  const R* w = reinterpret_cast<const R*>(twiddle);
  R* x = reinterpret_cast<R*>(scratch);
  if (inverse) {
    radix2<K, true>(d, s, w, x, bitrev, n);
  } else {
    radix2<K, false>(d, s, w, x, bitrev, n);
  }
}

}  // namespace

void radix2Complex64(fftypes::Complex64* dst, const fftypes::Complex64* src,
                     const fftypes::Complex64* twiddle, fftypes::Complex64* scratch,
                     const std::int64_t* bitrev, std::size_t n, bool inverse) {
  run<F32>(dst, src, twiddle, scratch, bitrev, n, inverse);
}

void radix2Complex128(fftypes::Complex128* dst, const fftypes::Complex128* src,
                      const fftypes::Complex128* twiddle, fftypes::Complex128* scratch,
                      const std::int64_t* bitrev, std::size_t n, bool inverse) {
  run<F64>(dst, src, twiddle, scratch, bitrev, n, inverse);
}

}  // namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS
