// File: ravel-fft/internal/asm/amd64/fixed_avx2_blocks.h
//
// The building blocks of the AVX2 single-precision fixed-size bodies
// (fixed_small_avx2.cpp, fixed_large_avx2.cpp): the sign masks, the two
// vector shapes (one complex value per 128-bit vector, four per 256-bit
// vector), the twiddle product in its three forms, the rotation by -i or +i,
// the radix-4 butterfly, the table-driven gather, the closing copy with the
// inverse scale and the choice of work buffer. Include it only from files
// compiled for AVX2 and FMA: everything here has internal linkage, so no
// instantiation can be merged into code built for another instruction set.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_BLOCKS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_BLOCKS_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_blocks {
namespace {

// ---------------------------------------------------------------------------
// Constants (plain data; vectors are made from them inside the bodies).

constexpr std::uint32_t signbit32 = 0x80000000u;
// maskNegHiPS flips the imaginary parts of two complex values in 128 bits,
// maskNegLoPS the real parts.
alignas(16) constexpr std::uint32_t maskNegHiPS[4] = {0, signbit32, 0, signbit32};
alignas(16) constexpr std::uint32_t maskNegLoPS[4] = {signbit32, 0, signbit32, 0};

// How a member forms its twiddle products and conjugates them in the
// inverse: F = fused product, the inverse by the conjugating fused form (C1)
// or by flipping the loaded twiddle's imaginary sign (C2); A = plain products
// joined by one alternating subtract/add, the inverse by C2.
enum class Product { kFusedC1, kFusedC2, kPlainC2 };

// ---------------------------------------------------------------------------
// One complex value per 128-bit vector.

struct V1 {
  using Vec = __m128;
  static constexpr std::size_t kLanes = 1;

  static Vec Load(const float* p) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
  }
  static void Store(float* p, Vec v) {
    _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
  }
  // LoadStrided: one value (the stride is for the four-lane form).
  static Vec LoadStrided(const float* p, std::size_t) { return Load(p); }
  static Vec Add(Vec a, Vec b) { return _mm_add_ps(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
  static Vec Mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
  static Vec Swap(Vec x) { return _mm_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static Vec NegImag() { return _mm_load_ps(reinterpret_cast<const float*>(maskNegHiPS)); }
  static Vec NegReal() { return _mm_load_ps(reinterpret_cast<const float*>(maskNegLoPS)); }
  static Vec Xor(Vec a, Vec b) { return _mm_xor_ps(a, b); }
  static Vec DupReal(Vec w) { return _mm_moveldup_ps(w); }
  static Vec DupImag(Vec w) { return _mm_movehdup_ps(w); }
  static Vec FusedMulAddSub(Vec x, Vec wr, Vec t) { return _mm_fmaddsub_ps(x, wr, t); }
  static Vec FusedMulSubAdd(Vec x, Vec wr, Vec t) { return _mm_fmsubadd_ps(x, wr, t); }
  static Vec AddSub(Vec a, Vec b) { return _mm_addsub_ps(a, b); }
  static Vec Broadcast(const float* f) { return _mm_broadcast_ss(f); }
};

// Four complex values per 256-bit vector.
struct V4 {
  using Vec = __m256;
  static constexpr std::size_t kLanes = 4;

  static Vec Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, Vec v) { _mm256_storeu_ps(p, v); }
  // LoadStrided(p, stride): the complex values p[0], p[stride], p[2 stride],
  // p[3 stride] (stride in complex elements).
  static Vec LoadStrided(const float* p, std::size_t stride) {
    if (stride == 1) return Load(p);
    const std::size_t s = 2 * stride;
    const __m128 lo = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))),
                                   reinterpret_cast<const __m64*>(p + s));
    const __m128 hi =
        _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p + 2 * s))),
                     reinterpret_cast<const __m64*>(p + 3 * s));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
  }
  static Vec Add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
  static Vec Mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
  static Vec Swap(Vec x) { return _mm256_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static Vec NegImag() {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(maskNegHiPS));
  }
  static Vec NegReal() {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(maskNegLoPS));
  }
  static Vec Xor(Vec a, Vec b) { return _mm256_xor_ps(a, b); }
  static Vec DupReal(Vec w) { return _mm256_moveldup_ps(w); }
  static Vec DupImag(Vec w) { return _mm256_movehdup_ps(w); }
  static Vec FusedMulAddSub(Vec x, Vec wr, Vec t) { return _mm256_fmaddsub_ps(x, wr, t); }
  static Vec FusedMulSubAdd(Vec x, Vec wr, Vec t) { return _mm256_fmsubadd_ps(x, wr, t); }
  static Vec AddSub(Vec a, Vec b) { return _mm256_addsub_ps(a, b); }
  static Vec Broadcast(const float* f) { return _mm256_broadcast_ss(f); }
};

// MulTwiddle<V, P, kInverse>(x, w): x times w (forward) or conj(w) (inverse)
// in the member's product form.
template <class V, Product P, bool kInverse>
typename V::Vec MulTwiddle(typename V::Vec x, typename V::Vec w) {
  if constexpr (kInverse && P != Product::kFusedC1) w = V::Xor(w, V::NegImag());
  const typename V::Vec wr = V::DupReal(w);
  const typename V::Vec wi = V::DupImag(w);
  const typename V::Vec xs = V::Swap(x);
  if constexpr (P == Product::kPlainC2) {
    // (xr wr - xi wi, xi wr + xr wi): two plain products, one add/subtract.
    return V::AddSub(V::Mul(x, wr), V::Mul(xs, wi));
  } else {
    const typename V::Vec t = V::Mul(xs, wi);  // (xi wi, xr wi)
    if constexpr (kInverse && P == Product::kFusedC1) {
      return V::FusedMulSubAdd(x, wr, t);  // (xr wr + xi wi, xi wr - xr wi)
    } else {
      return V::FusedMulAddSub(x, wr, t);  // (xr wr - xi wi, xi wr + xr wi)
    }
  }
}

// RotateMinusI<V, kInverse>(x): x times -i, (xi, -xr); the inverse rotates
// by +i instead, (-xi, xr).
template <class V, bool kInverse>
typename V::Vec RotateMinusI(typename V::Vec x) {
  const typename V::Vec s = V::Swap(x);
  return V::Xor(s, kInverse ? V::NegReal() : V::NegImag());
}

// Butterfly4<V, kInverse>: the radix-4 butterfly of legs a0..a3 (already
// twiddled), results in place: y0 = t0 + t2, y1 = t1 - i t3, y2 = t0 - t2,
// y3 = t1 + i t3 (the rotations reversed in the inverse).
template <class V, bool kInverse>
void Butterfly4(typename V::Vec& a0, typename V::Vec& a1, typename V::Vec& a2,
                typename V::Vec& a3) {
  const typename V::Vec t0 = V::Add(a0, a2);
  const typename V::Vec t1 = V::Sub(a0, a2);
  const typename V::Vec t2 = V::Add(a1, a3);
  const typename V::Vec t3 = RotateMinusI<V, kInverse>(V::Sub(a1, a3));
  a0 = V::Add(t0, t2);
  a1 = V::Add(t1, t3);
  a2 = V::Sub(t0, t2);
  a3 = V::Sub(t1, t3);
}
// Gather<N>(x, src, table): x[j] = src[table[j]].
template <std::size_t N>
void Gather(float* x, const float* src, std::span<const std::int64_t, N> table) {
  #pragma GCC unroll 64
  for (std::size_t j = 0; j < N; ++j) {
    V1::Store(x + 2 * j, V1::Load(src + 2 * static_cast<std::size_t>(table[j])));
  }
}

// Finish<N, kInverse>(dst, x, scale): dst[k] = x[k] (times scale in the
// inverse) for k < N; x may be dst.
template <std::size_t N, bool kInverse>
void Finish(float* dst, const float* x, const float* scale) {
  if (!kInverse && dst == x) return;
  const __m256 s = _mm256_broadcast_ss(scale);
  #pragma GCC unroll 64
  for (std::size_t k = 0; k < 2 * N; k += 8) {
    __m256 v = _mm256_loadu_ps(x + k);
    if constexpr (kInverse) v = _mm256_mul_ps(v, s);
    _mm256_storeu_ps(dst + k, v);
  }
}

// WorkOf(dst, src, scratch): scratch when dst begins at src, else dst.
inline float* WorkOf(float* dst, const float* src, float* scratch) {
  return dst == src ? scratch : dst;
}


// F(p): the float pairs of a complex array.
inline float* F(fftypes::Complex64* p) { return reinterpret_cast<float*>(p); }
inline const float* F(const fftypes::Complex64* p) {
  return reinterpret_cast<const float*>(p);
}

}  // namespace
}  // namespace ravel::fft::asm_amd64::avx2_blocks

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_BLOCKS_H_
