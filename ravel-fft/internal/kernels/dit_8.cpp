// The 8-point codelets, straight-line, reading twiddle entries 1, 2 and 3
// only (conjugated by the inverses):
//   radix 2            three radix-2 stages; the quarter turns inside the two
//                      4-point halves are full products with entry 2;
//   radix 4, radix 8   4-point butterflies on the even and the odd inputs
//                      (exact quarter turns by exchanging parts), then one
//                      radix-2 combination with entries 1, 2, 3. The two
//                      forms are the same computation, bit for bit.
// All eight inputs are read first; in place (dst begins at src's first
// element) the results pass through scratch[0, 8). The inverses scale dst's
// parts by 1/8 after the copy.
#include <array>
#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

// Picks the arithmetic path at compile time, so each instantiation of Dit8 holds just one of them.
// kHalves serves both the radix-4 and the radix-8 entry points.
enum class Form { kRadix2, kHalves };

// The direction enters the radix-2 form here: kInverse decides whether w is used as stored or
// conjugated, so both directions share the same butterfly lines and the same table.
template <Complex T, bool kInverse>
inline T Tw(T z, T w) {
  return util::MulTwiddle<T, kInverse, false>(z, w);
}

// The refusal test has to come before the fixed-index reads, because span indexing is not
// bounds-checked. After it the work runs in one order: load everything, compute y, store, and for
// the inverse scale.
template <Complex T, bool kInverse, Form F>
bool Dit8(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
          std::span<T> scratch) {
  constexpr std::size_t n = 8;
  if (util::UnservedReadingFirst(n, dst, src, twiddle, scratch)) return false;
  // Inputs and factors are copied to locals before anything is stored, so a later write to dst
  // that lands on src cannot change a value still needed.
  const T x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
  const T x4 = src[4], x5 = src[5], x6 = src[6], x7 = src[7];
  const T w1 = twiddle[1], w2 = twiddle[2], w3 = twiddle[3];

  std::array<T, 8> y;
  if constexpr (F == Form::kRadix2) {
    // Inputs are paired at distance 4 in the order 0,4,2,6 and 1,5,3,7. That is the bit-reversed
    // order of 8 points, written out by hand instead of read from a table. a0 to a3 belong to the
    // even inputs, a4 to a7 to the odd ones.
    const T a0 = x0 + x4, a1 = x0 - x4, a2 = x2 + x6, a3 = x2 - x6;
    const T a4 = x1 + x5, a5 = x1 - x5, a6 = x3 + x7, a7 = x3 - x7;
    // Only the two differences a3 and a7 need the quarter turn; the sums have factor 1. With x2 =
    // 1 and the rest 0, a2 = a3 = 1 and the forward result is 1, w2, -1, -w2, repeated once, which
    // are the powers of w2.
    const T q3 = Tw<T, kInverse>(a3, w2);
    const T q7 = Tw<T, kInverse>(a7, w2);
    // b0 to b3 now hold the 4-point transform of the even inputs in natural order, and b4 to b7
    // that of the odd inputs.
    const T b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + q3, b3 = a1 - q3;
    const T b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + q7, b7 = a5 - q7;
    // Output k of the odd half is multiplied by entry k. One product serves both y[k] and y[k +
    // 4], because the factor half a turn further on is its negative; k = 0 needs no product.
    const T r5 = Tw<T, kInverse>(b5, w1);
    const T r6 = Tw<T, kInverse>(b6, w2);
    const T r7 = Tw<T, kInverse>(b7, w3);
    y = {b0 + b4, b1 + r5, b2 + r6, b3 + r7, b0 - b4, b1 - r5, b2 - r6, b3 - r7};
  } else {
    // Both helpers take the four inputs in natural order, and e[k] and o[k] are used as output k.
    // Swapping two arguments would therefore permute or change the spectrum without any refusal.
    const std::array<T, 4> e =
        kInverse ? butterfly4Inverse<T>(x0, x2, x4, x6) : butterfly4Forward<T>(x0, x2, x4, x6);
    const std::array<T, 4> o =
        kInverse ? butterfly4Inverse<T>(x1, x3, x5, x7) : butterfly4Forward<T>(x1, x3, x5, x7);
    const T r1 = Tw<T, kInverse>(o[1], w1);
    const T r2 = Tw<T, kInverse>(o[2], w2);
    const T r3 = Tw<T, kInverse>(o[3], w3);
    y = {e[0] + o[0], e[1] + r1, e[2] + r2, e[3] + r3,
         e[0] - o[0], e[1] - r1, e[2] - r2, e[3] - r3};
  }

  // y is complete at this point, so the choice of target affects where the results travel, not
  // their values.
  T* work = util::SameStart(dst, src) ? scratch.data() : dst.data();
  for (std::size_t i = 0; i < n; ++i) work[i] = y[i];
  // Out of place, work already is dst and this second pass is skipped.
  if (work != dst.data()) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = work[i];
  }
  // 1/8 is a power of two and exact in both precisions, so the scaling adds no rounding unless a
  // result falls into the subnormal range. Eight inputs of 1 give y[0] = 8, which becomes 1 here.
  if constexpr (kInverse) util::ScaleFirst(dst, n, static_cast<Real<T>>(0.125));
  return true;
}

}  // namespace

bool forwardDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, false, Form::kRadix2>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, true, Form::kRadix2>(dst, src, twiddle, scratch);
}
bool forwardDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, false, Form::kRadix2>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, true, Form::kRadix2>(dst, src, twiddle, scratch);
}

bool forwardDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, false, Form::kHalves>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, true, Form::kHalves>(dst, src, twiddle, scratch);
}
bool forwardDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, false, Form::kHalves>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, true, Form::kHalves>(dst, src, twiddle, scratch);
}

// These instantiate the same form as the radix-4 pair above. The size-8 rows of the dispatch
// tables name this pair, so a change to kHalves reaches dispatched 8-point calls too.
bool forwardDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, false, Form::kHalves>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dit8<Complex64, true, Form::kHalves>(dst, src, twiddle, scratch);
}
bool forwardDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, false, Form::kHalves>(dst, src, twiddle, scratch);
}
bool inverseDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Dit8<Complex128, true, Form::kHalves>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
