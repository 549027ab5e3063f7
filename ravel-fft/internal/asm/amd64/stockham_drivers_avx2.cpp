// The AVX2 and FMA bodies of the Stockham drivers (drivers_avx2.h); the
// checks are in stockham_drivers.cpp.
//
// Passes of span s = n/2, n/4, ..., 1, g = n/(2s) groups (also the twiddle
// stride), each reading one buffer and writing the other: a = in[2ks + j],
// b = in[2ks + s + j], out[ks + j] = a + b, out[n/2 + ks + j] = (a - b)
// w[jg] (conjugated in the inverse). The first pass reads src and writes dst
// (scratch when dst is src); then the passes alternate, and the result is
// copied into dst when the last pass wrote scratch. Passes with a span of at
// least one vector (4 single-, 2 double-precision values) take their
// twiddles a vector at a time (consecutive in the first pass, at stride g
// later) and form the fused product of drivers_avx2_inl.h; narrower passes
// run one butterfly at a time with four plain products:
// re = d.re w.re - d.im w.im, im = d.im w.re + d.re w.im (the conjugate
// with the two signs exchanged).
#include <cstddef>

#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2_inl.h"

namespace ravel::fft::asm_amd64::avx2_drivers {
namespace {

// plainPass<R, kInverse>: one pass of span s, one butterfly at a time.
template <class R, bool kInverse>
void plainPass(R* out, const R* in, const R* tw, std::size_t n, std::size_t s) {
  const std::size_t g = n / (2 * s);
  for (std::size_t k = 0; k < g; ++k) {
    for (std::size_t j = 0; j < s; ++j) {
      const R* a = in + 2 * (2 * k * s + j);
      const R* b = a + 2 * s;
      const R* w = tw + 2 * (j * g);
      R* sum = out + 2 * (k * s + j);
      R* dif = out + 2 * (n / 2 + k * s + j);
      const R dr = a[0] - b[0], di = a[1] - b[1];
      sum[0] = a[0] + b[0];
      sum[1] = a[1] + b[1];
      if constexpr (kInverse) {
        dif[0] = dr * w[0] + di * w[1];
        dif[1] = di * w[0] - dr * w[1];
      } else {
        dif[0] = dr * w[0] - di * w[1];
        dif[1] = di * w[0] + dr * w[1];
      }
    }
  }
}

// vectorPass<K, kInverse>: one pass of span s >= K::kLanes.
template <class K, bool kInverse>
void vectorPass(typename K::R* out, const typename K::R* in, const typename K::R* tw,
                std::size_t n, std::size_t s) {
  const std::size_t g = n / (2 * s);
  for (std::size_t k = 0; k < g; ++k) {
    for (std::size_t j = 0; j < s; j += K::kLanes) {
      const auto a = K::load(in, 2 * k * s + j);
      const auto b = K::load(in, 2 * k * s + s + j);
      const auto w = g == 1 ? K::load(tw, j) : K::strided(tw, j * g, g);
      K::store(out, k * s + j, K::add(a, b));
      K::store(out, n / 2 + k * s + j, fusedProduct<K, kInverse>(K::sub(a, b), w));
    }
  }
}

template <class K, bool kInverse>
void stockham(typename K::R* dst, const typename K::R* src, const typename K::R* tw,
              typename K::R* scratch, std::size_t n) {
  using R = typename K::R;
  const R* in = src;
  R* out = dst == src ? scratch : dst;
  for (std::size_t s = n / 2; s >= 1; s /= 2) {
    if (s >= K::kLanes) {
      vectorPass<K, kInverse>(out, in, tw, n, s);
    } else {
      plainPass<R, kInverse>(out, in, tw, n, s);
    }
    in = out;
    out = out == dst ? scratch : dst;
  }
  finish<K>(dst, in, n, kInverse);
}

}  // namespace

void stockhamComplex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                       Complex64* scratch, std::size_t n, bool inverse) {
  auto* d = reinterpret_cast<float*>(dst);
  const auto* s = reinterpret_cast<const float*>(src);
  const auto* w = reinterpret_cast<const float*>(twiddle);
  auto* x = reinterpret_cast<float*>(scratch);
  if (inverse) {
    stockham<F32, true>(d, s, w, x, n);
  } else {
    stockham<F32, false>(d, s, w, x, n);
  }
}

void stockhamComplex128(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                        Complex128* scratch, std::size_t n, bool inverse) {
  auto* d = reinterpret_cast<double*>(dst);
  const auto* s = reinterpret_cast<const double*>(src);
  const auto* w = reinterpret_cast<const double*>(twiddle);
  auto* x = reinterpret_cast<double*>(scratch);
  if (inverse) {
    stockham<F64, true>(d, s, w, x, n);
  } else {
    stockham<F64, false>(d, s, w, x, n);
  }
}

}  // namespace ravel::fft::asm_amd64::avx2_drivers
