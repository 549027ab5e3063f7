// The element-wise kernels: their checks and the choice of body. On a
// processor with AVX2 and FMA the AVX2 kernels run the bodies of
// elementwise_avx2.cpp; elsewhere they run the loops below, which round
// exactly as those bodies do (std::fma is the correctly rounded fused
// multiply-add), so the result never depends on the processor. The SSE2
// bodies need only the x86-64 baseline.
#include "ravel-fft/internal/asm/amd64/elementwise.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/elementwise_simd.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Complex;
using fftypes::Parts;
using fftypes::Real;

// requireFactor(dst, factor): the factor covers dst's count, or the call is
// a broken contract.
template <Complex T>
void requireFactor(std::span<T> dst, std::span<const T> factor) {
  if (factor.size() < dst.size()) {
    base::Panic("ravelfft: complex multiplication source shorter than destination");
  }
}

// portableMul: the AVX2 bodies' rounding in portable code: fused below
// `fused`, separately rounded products from there on.
template <class R>
void portableMul(R* dst, const R* p, const R* q, std::size_t n, std::size_t fused) {
  for (std::size_t i = 0; i < n; ++i) {
    const R pr = p[2 * i], pi = p[2 * i + 1];
    const R qr = q[2 * i], qi = q[2 * i + 1];
    const R tre = qi * pi;
    const R tim = qr * pi;
    if (i < fused) {
      dst[2 * i] = std::fma(qr, pr, -tre);
      dst[2 * i + 1] = std::fma(qi, pr, tim);
    } else {
      const R ure = qr * pr;
      const R uim = qi * pr;
      dst[2 * i] = ure - tre;
      dst[2 * i + 1] = uim + tim;
    }
  }
}

template <class R>
void portableScale(R* dst, std::size_t n, R scale) {
  for (std::size_t i = 0; i < 2 * n; ++i) dst[i] = dst[i] * scale;
}

void mul64(std::span<Complex64> dst, const Complex64* p, const Complex64* q) {
  const std::size_t n = dst.size();
  if (n == 0) return;
  if (ProcessorRunsAVX2()) {
    avx2::mulComplex64(Parts(dst.data()), Parts(p), Parts(q), n);
  } else {
    portableMul(Parts(dst.data()), Parts(p), Parts(q), n, n - n % 4);
  }
}

void mul128(std::span<Complex128> dst, const Complex128* p, const Complex128* q) {
  const std::size_t n = dst.size();
  if (n == 0) return;
  if (ProcessorRunsAVX2()) {
    avx2::mulComplex128(Parts(dst.data()), Parts(p), Parts(q), n);
  } else {
    portableMul(Parts(dst.data()), Parts(p), Parts(q), n, n);
  }
}

}  // namespace

void ComplexMulArrayComplex64AVX2Asm(std::span<Complex64> dst, std::span<const Complex64> a,
                                     std::span<const Complex64> b) {
  requireFactor(dst, a);
  requireFactor(dst, b);
  mul64(dst, a.data(), b.data());
}

void ComplexMulArrayComplex128AVX2Asm(std::span<Complex128> dst, std::span<const Complex128> a,
                                      std::span<const Complex128> b) {
  requireFactor(dst, a);
  requireFactor(dst, b);
  mul128(dst, a.data(), b.data());
}

void ComplexMulArrayInPlaceComplex64AVX2Asm(std::span<Complex64> dst,
                                            std::span<const Complex64> src) {
  requireFactor(dst, src);
  mul64(dst, dst.data(), src.data());
}

void ComplexMulArrayInPlaceComplex128AVX2Asm(std::span<Complex128> dst,
                                             std::span<const Complex128> src) {
  requireFactor(dst, src);
  mul128(dst, dst.data(), src.data());
}

void ScaleComplex64AVX2Asm(std::span<Complex64> dst, float scale) {
  if (dst.empty()) return;
  if (ProcessorRunsAVX2()) {
    avx2::scaleComplex64(Parts(dst.data()), dst.size(), scale);
  } else {
    portableScale(Parts(dst.data()), dst.size(), scale);
  }
}

void ScaleComplex128AVX2Asm(std::span<Complex128> dst, double scale) {
  if (dst.empty()) return;
  if (ProcessorRunsAVX2()) {
    avx2::scaleComplex128(Parts(dst.data()), dst.size(), scale);
  } else {
    portableScale(Parts(dst.data()), dst.size(), scale);
  }
}

void ScaleComplex64SSE2Asm(std::span<Complex64> dst, float scale) {
  if (dst.empty()) return;
  sse2::scaleComplex64(Parts(dst.data()), dst.size(), scale);
}

void ScaleComplex128SSE2Asm(std::span<Complex128> dst, double scale) {
  if (dst.empty()) return;
  sse2::scaleComplex128(Parts(dst.data()), dst.size(), scale);
}

}  // namespace ravel::fft::asm_amd64
