// The SSE3 body of the generic single-precision radix-2 transform
// (single_sse.h). Compiled with -msse3; helpers in the anonymous namespace.
// The body checks nothing: single_sse.cpp tests the lengths and the
// processor.
//
// Rounding: no product is fused. x w duplicates the real part of x and its
// imaginary part, multiplies them by w and by w with its parts swapped, and
// joins the two with one alternating subtract/add: (xr wr - xi wi, xr wi +
// xi wr). The inverse first flips the sign of w's imaginary part
// (sse3NegImagMask) and forms the same product.
#include <pmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/single_generic_inl.h"
#include "ravel-fft/internal/asm/amd64/single_sse.h"

namespace ravel::fft::asm_amd64::sse3_single {
namespace {

constexpr std::uint32_t signbit32 = 0x80000000u;
alignas(16) constexpr std::uint32_t sse3NegImagMask[4] = {0, signbit32, 0, signbit32};

using Vec = __m128;

// AddSubProduct::Mul<kInverse>(c, w): c w (or c conj(w)) for the values of
// the vector.
struct AddSubProduct {
  template <bool kInverse>
  static Vec Mul(Vec c, Vec w) {
    if constexpr (kInverse) {
      w = _mm_xor_ps(w, _mm_load_ps(reinterpret_cast<const float*>(sse3NegImagMask)));
    }
    const Vec ws = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 3, 0, 1));  // (wi, wr)
    return _mm_addsub_ps(_mm_mul_ps(_mm_moveldup_ps(c), w), _mm_mul_ps(_mm_movehdup_ps(c), ws));
  }
};

}  // namespace

void ForwardGeneric(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                    std::size_t n) {
  generic_sse::Generic<AddSubProduct, false>(d, s, w, x, n);
}
void InverseGeneric(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                    std::size_t n) {
  generic_sse::Generic<AddSubProduct, true>(d, s, w, x, n);
}

}  // namespace ravel::fft::asm_amd64::sse3_single
