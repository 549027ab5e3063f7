// File: ravel-fft/internal/fftypes/fftypes.h
//
// The element types and routine shapes that every part of the FFT library
// shares.
//
// Complex64 is two 32-bit floats (real, imaginary); Complex128 two 64-bit
// floats. std::complex has exactly that layout and is the storage, but its
// operator* and operator/ are never used in transform code (their infinity/NaN
// recovery changes results): use Mul/MulConj below, which spell out the
// products.
//
// CodeletFunc<T> is the common contract of codelets and kernels: (dst, src,
// twiddle, scratch); n is src.size(); twiddle is the plain n-point forward
// table exp(-2 pi i k / n) for both directions; scratch holds at least n
// elements; dst may be the same span as src. True: dst holds the transform
// (an inverse scaled by 1/n). False: the routine does not handle the call and
// has written nothing. Kernel<T> is the same contract as a function object that
// may capture values fixed when it was made.
//
// KernelStrategy is the code of a transform strategy, shared by the codelet
// registry (the strategy a row implements), the planner and the engines.
#ifndef RAVEL_FFT_INTERNAL_FFTYPES_FFTYPES_H_
#define RAVEL_FFT_INTERNAL_FFTYPES_FFTYPES_H_

#include <complex>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace ravel::fft::fftypes {

using Complex64 = std::complex<float>;
using Complex128 = std::complex<double>;

// Complex: one of the two element types.
template <class T>
concept Complex = std::same_as<T, Complex64> || std::same_as<T, Complex128>;

// Real<T>: the scalar type of an element type.
template <Complex T>
using Real = typename T::value_type;

// Parts(p): the real and imaginary parts of the elements from p on, as one
// array of scalars (real, imaginary, real, ...), for SIMD loads and stores.
template <Complex T>
Real<T>* Parts(T* p) {
  return reinterpret_cast<Real<T>*>(p);
}
template <Complex T>
const Real<T>* Parts(const T* p) {
  return reinterpret_cast<const Real<T>*>(p);
}

// TypeName<T>(): "complex64" or "complex128", for messages.
template <Complex T>
constexpr std::string_view TypeName() {
  if constexpr (std::same_as<T, Complex64>) {
    return "complex64";
  } else {
    return "complex128";
  }
}

// KernelStrategy: how a transform is computed. The values are fixed codes;
// 4 has no name and any other value may occur (it is passed on unchanged where
// a strategy is resolved).
enum class KernelStrategy : std::uint32_t {
  kAuto = 0,
  kDIT = 1,
  kStockham = 2,
  kSixStep = 3,
  kBluestein = 5,
  kRecursive = 6,
  kSplitRadix = 7,
  kFourStep = 8,
  kMixedRadix = 9,
};

// CodeletFunc<T>: a plain transform routine (see the file comment).
template <Complex T>
using CodeletFunc = bool (*)(std::span<T> dst, std::span<const T> src,
                             std::span<const T> twiddle, std::span<T> scratch);

// Kernel<T>: a transform routine that may capture values fixed at creation.
template <Complex T>
using Kernel = std::function<bool(std::span<T> dst, std::span<const T> src,
                                  std::span<const T> twiddle, std::span<T> scratch)>;

// Mul(a, b): (ar*br - ai*bi, ar*bi + ai*br), no contraction, no recovery.
template <Complex T>
inline T Mul(T a, T b) {
  using R = Real<T>;
  const R ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  return T(ar * br - ai * bi, ar * bi + ai * br);
}

// MulConj(a, b): a times the conjugate of b:
// (ar*br + ai*bi, ai*br - ar*bi).
template <Complex T>
inline T MulConj(T a, T b) {
  using R = Real<T>;
  const R ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
  return T(ar * br + ai * bi, ai * br - ar * bi);
}

}  // namespace ravel::fft::fftypes

#endif  // RAVEL_FFT_INTERNAL_FFTYPES_FFTYPES_H_
