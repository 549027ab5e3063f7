// The AVX2 and FMA body of the single-precision radix-4 and radix-4-then-2
// drivers (drivers_avx2.h); the checks are in radix4_drivers.cpp.
//
// log2 n = L. Powers of four load work[i] = src[r] with r the L/2 base-4
// digits of i reversed, then run radix-4 stages of span s = 1, 4, ..., n/4.
// The other powers of two (n = 2 4^k) load r = the low k base-4 digits of i
// reversed, times two, plus the top bit of i (even-indexed inputs in the
// lower half, odd-indexed in the upper), run the radix-4 stages up to span
// n/8 and then one radix-2 stage of span n/2 with w[j].
//
// A radix-4 stage of span s, t = n/(4s): x0 = work[g + j], xq = work[g + j +
// q s] w[q j t] (q = 1, 2, 3; conjugated twiddles in the inverse);
// t0 = x0 + x2, t1 = x0 - x2, t2 = x1 + x3, t3 = x1 - x3; outputs t0 + t2,
// t1 - i t3, t0 - t2, t1 + i t3 (the two rotations exchanged in the
// inverse). Spans from 4 up take four consecutive j at a time with the
// twiddles gathered at strides t, 2t, 3t (the first set consecutive when
// t = 1); span 1 runs one butterfly at a time. Every product is the fused
// form of drivers_avx2_inl.h.
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2_inl.h"

namespace ravel::fft::asm_amd64::avx2_drivers {
namespace {

// butterfly4<K, kInverse>(x): x[1..3] already twiddled; in place.
template <class K, bool kInverse>
inline void butterfly4(typename K::V* x) {
  using V = typename K::V;
  const V t0 = K::add(x[0], x[2]), t1 = K::sub(x[0], x[2]);
  const V t2 = K::add(x[1], x[3]);
  const V r = timesMinusI<K>(K::sub(x[1], x[3]));  // -i t3
  x[0] = K::add(t0, t2);
  x[2] = K::sub(t0, t2);
  if constexpr (kInverse) {
    x[1] = K::sub(t1, r);
    x[3] = K::add(t1, r);
  } else {
    x[1] = K::add(t1, r);
    x[3] = K::sub(t1, r);
  }
}

// radix4Stages<kInverse>(work, tw, n, last): radix-4 stages of span 1, 4,
// ..., last, in place.
template <bool kInverse>
void radix4Stages(float* work, const float* tw, std::size_t n, std::size_t last) {
  using K = F32;
  using S = S32;
  {
    // Span 1: t = n/4, every twiddle is w[0].
    const S::V w = S::load(tw, 0);
    for (std::size_t g = 0; g < n; g += 4) {
      S::V x[4] = {S::load(work, g), fusedProduct<S, kInverse>(S::load(work, g + 1), w),
                   fusedProduct<S, kInverse>(S::load(work, g + 2), w),
                   fusedProduct<S, kInverse>(S::load(work, g + 3), w)};
      butterfly4<S, kInverse>(x);
      for (std::size_t q = 0; q < 4; ++q) S::store(work, g + q, x[q]);
    }
  }
  for (std::size_t s = 4; s <= last; s *= 4) {
    const std::size_t t = n / (4 * s);
    for (std::size_t g = 0; g < n; g += 4 * s) {
      for (std::size_t j = 0; j < s; j += K::kLanes) {
        const K::V w1 = t == 1 ? K::load(tw, j) : K::strided(tw, j * t, t);
        const K::V w2 = K::strided(tw, 2 * j * t, 2 * t);
        const K::V w3 = K::strided(tw, 3 * j * t, 3 * t);
        K::V x[4] = {K::load(work, g + j),
                     fusedProduct<K, kInverse>(K::load(work, g + j + s), w1),
                     fusedProduct<K, kInverse>(K::load(work, g + j + 2 * s), w2),
                     fusedProduct<K, kInverse>(K::load(work, g + j + 3 * s), w3)};
        butterfly4<K, kInverse>(x);
        for (std::size_t q = 0; q < 4; ++q) K::store(work, g + j + q * s, x[q]);
      }
    }
  }
}

// joinHalves<kInverse>(work, tw, n): the radix-2 stage of span n/2.
template <bool kInverse>
void joinHalves(float* work, const float* tw, std::size_t n) {
  using K = F32;
  const std::size_t h = n / 2;
  for (std::size_t j = 0; j < h; j += K::kLanes) {
    const K::V a = K::load(work, j);
    const K::V p = fusedProduct<K, kInverse>(K::load(work, j + h), K::load(tw, j));
    K::store(work, j, K::add(a, p));
    K::store(work, j + h, K::sub(a, p));
  }
}

template <bool kInverse>
void radix4Transform(float* work, const float* in, const float* tw, std::size_t n) {
  const int bits = __builtin_ctzll(n);
  if (bits % 2 == 0) {
    for (std::size_t i = 0; i < n; ++i) {
      S32::store(work, i, S32::load(in, reverseDigits4(i, bits / 2)));
    }
    radix4Stages<kInverse>(work, tw, n, n / 4);
    return;
  }
  const int digits = (bits - 1) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t r = (reverseDigits4(i, digits) << 1) | (i >> (2 * digits));
    S32::store(work, i, S32::load(in, r));
  }
  radix4Stages<kInverse>(work, tw, n, n / 8);
  joinHalves<kInverse>(work, tw, n);
}

}  // namespace

void radix4Complex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                     Complex64* scratch, std::size_t n, bool inverse) {
  Complex64* work = static_cast<const Complex64*>(dst) == src ? scratch : dst;
  float* w = reinterpret_cast<float*>(work);
  const auto* in = reinterpret_cast<const float*>(src);
  const auto* tw = reinterpret_cast<const float*>(twiddle);
  if (inverse) {
    radix4Transform<true>(w, in, tw, n);
  } else {
    radix4Transform<false>(w, in, tw, n);
  }
  finish<F32>(reinterpret_cast<float*>(dst), w, n, inverse);
}

}  // namespace ravel::fft::asm_amd64::avx2_drivers
