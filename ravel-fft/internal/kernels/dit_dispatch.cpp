/*
 * Routes a transform call to a routine chosen by the source length. Four public functions feed one
 * template, Dispatch, which searches a per-precision table for a row of that length and calls the
 * row's codelet for the direction. A matching row settles the call, whether its codelets succeed
 * or refuse; only lengths without a row go on to the radix-4 and general transforms. The
 * assignable function variables at the end start out pointing at the four public functions.
 */
#include "ravel-fft/internal/kernels/dit_dispatch.h"

#include <cstddef>

#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/radix4.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;

// SizeCase: a listed size, its codelet pair and the pair tried when the
// first refuses (null: the refusal is the answer).
template <Complex T>
struct SizeCase {
  // Sizes must be distinct within a table: the search stops at the first match, so a second row of
  // the same size would not be reached.
  std::size_t n;
  CodeletFunc<T> forward, inverse;
  // Null in both directions or set in both, in the rows below. Dispatch tests the pointer of the
  // direction it runs before calling it.
  CodeletFunc<T> forward2, inverse2;
};

// Declared without a definition, so Dispatch compiles only for the two precisions specialized
// below.
template <Complex T>
struct Cases;

template <>
struct Cases<Complex64> {
  // The search is linear and the sizes are distinct, so row order affects only the search time,
  // not the routine chosen.
  static constexpr SizeCase<Complex64> kTable[] = {
      {8, forwardDIT8Radix8Complex64, inverseDIT8Radix8Complex64, nullptr, nullptr},
      {16, forwardDIT16Radix4Complex64, inverseDIT16Radix4Complex64, nullptr, nullptr},
      {32, forwardDIT32Radix2Complex64, inverseDIT32Radix2Complex64, nullptr, nullptr},
      {64, forwardDIT64Radix4Complex64, inverseDIT64Radix4Complex64, nullptr, nullptr},
      {128, forwardDIT128Radix2Complex64, inverseDIT128Radix2Complex64, nullptr, nullptr},
      {256, forwardDIT256Complex64, inverseDIT256Complex64, nullptr, nullptr},
      {512, forwardDIT512Complex64, inverseDIT512Complex64, nullptr, nullptr},
      {1024, forwardDIT1024Mixed32x32Complex64, inverseDIT1024Mixed32x32Complex64,
       forwardDIT1024Radix4Complex64, inverseDIT1024Radix4Complex64},
      {2048, forwardDIT2048Radix4Then2Complex64, inverseDIT2048Radix4Then2Complex64, nullptr,
       nullptr},
      {4096, forwardDIT4096SixStepComplex64, inverseDIT4096SixStepComplex64,
       forwardDIT4096Radix4Complex64, inverseDIT4096Radix4Complex64},
      {65536, forwardDIT65536Radix4Complex64, inverseDIT65536Radix4Complex64, nullptr, nullptr},
  };
  // Gives the precision's radix-4 routine a common name, so Dispatch can call it without knowing
  // T. Unlike the codelets it takes the direction as a run-time argument.
  static bool Radix4(std::span<Complex64> dst, std::span<const Complex64> src,
                     std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                     bool inverse) {
    return radix4TransformComplex64(dst, src, twiddle, scratch, inverse);
  }
  static constexpr CodeletFunc<Complex64> kGeneralForward = ditForwardComplex64;
  static constexpr CodeletFunc<Complex64> kGeneralInverse = ditInverseComplex64;
};

template <>
struct Cases<Complex128> {
  // Lists the same sizes as the Complex64 table. A size added to one table alone would make the
  // two precisions take different routes for the same length.
  static constexpr SizeCase<Complex128> kTable[] = {
      {8, forwardDIT8Radix8Complex128, inverseDIT8Radix8Complex128, nullptr, nullptr},
      {16, forwardDIT16Radix4Complex128, inverseDIT16Radix4Complex128, nullptr, nullptr},
      {32, forwardDIT32Radix2Complex128, inverseDIT32Radix2Complex128, nullptr, nullptr},
      {64, forwardDIT64Radix4Complex128, inverseDIT64Radix4Complex128, nullptr, nullptr},
      {128, forwardDIT128Radix2Complex128, inverseDIT128Radix2Complex128, nullptr, nullptr},
      {256, forwardDIT256Complex128, inverseDIT256Complex128, nullptr, nullptr},
      {512, forwardDIT512Complex128, inverseDIT512Complex128, nullptr, nullptr},
      {1024, forwardDIT1024Mixed32x32Complex128, inverseDIT1024Mixed32x32Complex128,
       forwardDIT1024Radix4Complex128, inverseDIT1024Radix4Complex128},
      {2048, forwardDIT2048Radix4Then2Complex128, inverseDIT2048Radix4Then2Complex128, nullptr,
       nullptr},
      {4096, forwardDIT4096SixStepComplex128, inverseDIT4096SixStepComplex128,
       forwardDIT4096Radix4Complex128, inverseDIT4096Radix4Complex128},
      {65536, forwardDIT65536Radix4Complex128, inverseDIT65536Radix4Complex128, nullptr,
       nullptr},
  };
  static bool Radix4(std::span<Complex128> dst, std::span<const Complex128> src,
                     std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                     bool inverse) {
    return radix4Transform<Complex128>(dst, src, twiddle, scratch, inverse);
  }
  static constexpr CodeletFunc<Complex128> kGeneralForward = ditForwardComplex128;
  static constexpr CodeletFunc<Complex128> kGeneralInverse = ditInverseComplex128;
};

// Returns true once a routine has done the transform, false when the last one tried refuses.
template <Complex T, bool kInverse>
bool Dispatch(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
              std::span<T> scratch) {
  // The length comes from src alone; whether dst, twiddle and scratch are long enough is left to
  // the routine called.
  const std::size_t n = src.size();
  for (const SizeCase<T>& c : Cases<T>::kTable) {
    if (c.n != n) continue;
    const CodeletFunc<T> first = kInverse ? c.inverse : c.forward;
    // Trying a second codelet relies on the first leaving src and dst untouched when it refuses,
    // above all in place, where a partial write would destroy the input.
    if (first(dst, src, twiddle, scratch)) return true;
    const CodeletFunc<T> second = kInverse ? c.inverse2 : c.forward2;
    // Returning here keeps a listed size away from the general transforms: 1024 is a power of
    // four, yet if both its codelets refuse the answer is false.
    return second != nullptr && second(dst, src, twiddle, scratch);
  }
  // The transform runs inside the condition, and only for powers of four. 16384 = 4^7 is tried
  // here; 8192 = 2^13 goes straight to the general routine, as does a length the radix-4 transform
  // refuses.
  if (math::IsPowerOf4(static_cast<std::int64_t>(n)) &&
      Cases<T>::Radix4(dst, src, twiddle, scratch, kInverse)) {
    return true;
  }
  const CodeletFunc<T> general = kInverse ? Cases<T>::kGeneralInverse : Cases<T>::kGeneralForward;
  return general(dst, src, twiddle, scratch);
}

}  // namespace

bool forwardDITComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dispatch<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDITComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Dispatch<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDITComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Dispatch<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDITComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Dispatch<Complex128, true>(dst, src, twiddle, scratch);
}

// constinit makes these constant-initialized, so dynamic initializers in other translation units
// already see them set. They are not const and can be redirected by assignment, but nothing here
// orders such a write against concurrent calls.
constinit CodeletFunc<Complex64> ForwardDITComplex64 = forwardDITComplex64;
constinit CodeletFunc<Complex64> InverseDITComplex64 = inverseDITComplex64;
constinit CodeletFunc<Complex128> ForwardDITComplex128 = forwardDITComplex128;
constinit CodeletFunc<Complex128> InverseDITComplex128 = inverseDITComplex128;

}  // namespace ravel::fft::kernels
