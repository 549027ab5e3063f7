// The AVX2 and FMA bodies of the radix-2 drivers (drivers_avx2.h); the
// checks are in radix2_drivers.cpp.
//
// The input is loaded into the work buffer in bit-reversed order (computed
// index by index in single precision, taken from the caller's table in
// double precision), then the stages of span s = 1, 2, ..., n/2 run in place:
// a = work[g + j], c = work[g + j + s], p = w[j n/(2s)] c (conjugated in the
// inverse), work[g + j] = a + p, work[g + j + s] = a - p. Stages with a span
// of at least one vector (4 single-, 2 double-precision values) take their
// twiddles four (two) at a time, consecutive in the last stage and at stride
// n/(2s) before; narrower spans run one butterfly at a time. Every product
// is the fused form of drivers_avx2_inl.h.
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2_inl.h"

namespace ravel::fft::asm_amd64::avx2_drivers {
namespace {

// radix2Stages<K, S, kInverse>(work, tw, n): every stage, in place.
template <class K, class S, bool kInverse>
void radix2Stages(typename K::R* work, const typename K::R* tw, std::size_t n) {
  for (std::size_t s = 1; s < n; s *= 2) {
    const std::size_t t = n / (2 * s);
    if (s < K::kLanes) {
      for (std::size_t g = 0; g < n; g += 2 * s) {
        for (std::size_t j = 0; j < s; ++j) {
          const auto a = S::load(work, g + j);
          const auto p = fusedProduct<S, kInverse>(S::load(work, g + j + s), S::load(tw, j * t));
          S::store(work, g + j, S::add(a, p));
          S::store(work, g + j + s, S::sub(a, p));
        }
      }
      continue;
    }
    for (std::size_t g = 0; g < n; g += 2 * s) {
      for (std::size_t j = 0; j < s; j += K::kLanes) {
        const auto w = t == 1 ? K::load(tw, j) : K::strided(tw, j * t, t);
        const auto a = K::load(work, g + j);
        const auto p = fusedProduct<K, kInverse>(K::load(work, g + j + s), w);
        K::store(work, g + j, K::add(a, p));
        K::store(work, g + j + s, K::sub(a, p));
      }
    }
  }
}

int log2Of(std::size_t n) { return __builtin_ctzll(n); }

}  // namespace

void radix2Complex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                     Complex64* scratch, std::size_t n, bool inverse) {
  Complex64* work = static_cast<const Complex64*>(dst) == src ? scratch : dst;
  float* w = reinterpret_cast<float*>(work);
  const auto* in = reinterpret_cast<const float*>(src);
  const auto* tw = reinterpret_cast<const float*>(twiddle);
  const int bits = log2Of(n);
  for (std::size_t i = 0; i < n; ++i) S32::store(w, i, S32::load(in, reverseBits(i, bits)));
  if (inverse) {
    radix2Stages<F32, S32, true>(w, tw, n);
  } else {
    radix2Stages<F32, S32, false>(w, tw, n);
  }
  finish<F32>(reinterpret_cast<float*>(dst), w, n, inverse);
}

void radix2Complex128(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                      Complex128* scratch, const std::int64_t* bitrev, std::size_t n,
                      bool inverse) {
  Complex128* work = static_cast<const Complex128*>(dst) == src ? scratch : dst;
  double* w = reinterpret_cast<double*>(work);
  const auto* in = reinterpret_cast<const double*>(src);
  const auto* tw = reinterpret_cast<const double*>(twiddle);
  const std::uint64_t below = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    S64::store(w, i, S64::load(in, static_cast<std::uint64_t>(bitrev[i]) & below));
  }
  if (inverse) {
    radix2Stages<F64, S64, true>(w, tw, n);
  } else {
    radix2Stages<F64, S64, false>(w, tw, n);
  }
  finish<F64>(reinterpret_cast<double*>(dst), w, n, inverse);
}

}  // namespace ravel::fft::asm_amd64::avx2_drivers
