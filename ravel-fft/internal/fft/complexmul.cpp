/*
 * Computes element-wise complex products and real scaling over spans, with one set of templates
 * serving both precisions. A product call checks lengths, then asks a gate, which picks a path
 * from the processor features and the length of dst and runs that path's kernel from the table. A
 * gate that answers false has written nothing, so the caller's plain loop still starts from the
 * original data. Scaling follows the same route without a length check, since it has only one
 * array. The exported SIMD functions enter at the gate, after the point where lengths are checked,
 * so their callers must ensure them.
 */
#include "ravel-fft/internal/fft/complexmul.h"

#include <concepts>

#include "base/fault.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/simd_adapters.h"

namespace ravel::fft::fft {
namespace {

// kLanes<T>: elements per 256-bit register, the smallest call the AVX2
// kernels take.
template <Complex T>
constexpr std::size_t kLanes = std::same_as<T, Complex64> ? 4 : 2;

// There is no SSE2 choice for products. With AVX2 and FMA, n = 3 gives kPortable in single
// precision (3 < 4) but kAVX2 in double (3 >= 2); n = 0 is below both minimums.
template <Complex T>
simdPath mulPathFor(const cpu::Features& f, std::size_t n) {
  if (f.HasAVX2 && f.HasFMA && n >= kLanes<T>) return simdPath::kAVX2;
  return simdPath::kPortable;
}

template <Complex T>
simdPath scalePathFor(const cpu::Features& f, std::size_t n) {
  // The n == 0 test is needed because the SSE2 branch below has no minimum length and would
  // otherwise claim an empty array.
  if (f.ForceGeneric || n == 0) return simdPath::kPortable;
  // Too short for AVX2 falls through to SSE2 rather than to the loop: 3 single-precision elements
  // take kSSE2 when the processor has it.
  if (f.HasAVX2 && n >= kLanes<T>) return simdPath::kAVX2;
  if (f.HasSSE2) return simdPath::kSSE2;
  return simdPath::kPortable;
}

// runMulKernel / runMulInPlaceKernel / runScaleKernel: the chosen path's
// kernel from the kernel table (simd_adapters.h), read at each call so tests
// can fake it; false when the path has no kernel (nothing touched).
template <Complex T>
bool runMulKernel(simdPath path, std::span<T> dst, std::span<const T> a, std::span<const T> b) {
  if (path != simdPath::kAVX2) return false;
  const simdElementwiseKernels& k = simdKernels.elementwise;
  simdMulKernelFunc<T> fn;
  // The table entries have a different function type per precision, so the branch for the other
  // one must be discarded at compile time.
  if constexpr (std::same_as<T, Complex64>) {
    fn = k.ComplexMulArrayComplex64AVX2Asm;
  } else {
    fn = k.ComplexMulArrayComplex128AVX2Asm;
  }
  if (fn == nullptr) return false;
  fn(dst, a, b);
  return true;
}

template <Complex T>
bool runMulInPlaceKernel(simdPath path, std::span<T> dst, std::span<const T> src) {
  if (path != simdPath::kAVX2) return false;
  const simdElementwiseKernels& k = simdKernels.elementwise;
  simdMulInPlaceKernelFunc<T> fn;
  if constexpr (std::same_as<T, Complex64>) {
    fn = k.ComplexMulArrayInPlaceComplex64AVX2Asm;
  } else {
    fn = k.ComplexMulArrayInPlaceComplex128AVX2Asm;
  }
  if (fn == nullptr) return false;
  fn(dst, src);
  return true;
}

template <Complex T>
bool runScaleKernel(simdPath path, std::span<T> dst, fftypes::Real<T> scale) {
  const simdElementwiseKernels& k = simdKernels.elementwise;
  // Starting from null lets a path without a kernel and an empty table entry decline through the
  // same check. An empty AVX2 entry does not fall back to SSE2; the caller's loop takes over.
  simdScaleKernelFunc<T> fn = nullptr;
  if constexpr (std::same_as<T, Complex64>) {
    if (path == simdPath::kAVX2) fn = k.ScaleComplex64AVX2Asm;
    if (path == simdPath::kSSE2) fn = k.ScaleComplex64SSE2Asm;
  } else {
    if (path == simdPath::kAVX2) fn = k.ScaleComplex128AVX2Asm;
    if (path == simdPath::kSSE2) fn = k.ScaleComplex128SSE2Asm;
  }
  if (fn == nullptr) return false;
  fn(dst, scale);
  return true;
}

template <Complex T>
bool mulGate(std::span<T> dst, std::span<const T> a, std::span<const T> b) {
  // Only dst's length enters the choice, so a and b must already be known to cover it.
  const simdPath path = mulPathFor<T>(cpu::DetectFeatures(), dst.size());
  if (path == simdPath::kPortable) return false;
  return runMulKernel<T>(path, dst, a, b);
}

template <Complex T>
bool mulInPlaceGate(std::span<T> dst, std::span<const T> src) {
  const simdPath path = mulPathFor<T>(cpu::DetectFeatures(), dst.size());
  if (path == simdPath::kPortable) return false;
  return runMulInPlaceKernel<T>(path, dst, src);
}

template <Complex T>
bool scaleGate(std::span<T> dst, fftypes::Real<T> scale) {
  // One snapshot serves both the ForceGeneric test and the path choice, so the two cannot
  // disagree.
  const cpu::Features f = cpu::DetectFeatures();
  if (f.ForceGeneric) return false;
  // Must precede the path choice, which answers kPortable for n = 0 and would turn this into a
  // refusal.
  if (dst.empty()) return true;
  const simdPath path = scalePathFor<T>(f, dst.size());
  if (path == simdPath::kPortable) return false;
  return runScaleKernel<T>(path, dst, scale);
}

// requireFactors: every factor covers dst, or the call is a broken contract.
void requireFactors(std::size_t n, std::size_t a, std::size_t b) {
  // Longer factors are accepted: with n = 2, factors of 3 elements pass and the loop ignores the
  // third.
  if (a < n || b < n) {
    base::Panic("ravelfft: complex multiplication source shorter than destination");
  }
}

// Takes bare pointers, so the lengths must be checked beforehand. A factor may start exactly at
// dst, but not one element before it: writing d[0] would then change pa[1] before it is read.
template <Complex T>
void mulLoop(std::span<T> dst, const T* pa, const T* pb) {
  T* d = dst.data();
  for (std::size_t i = 0; i < dst.size(); ++i) d[i] = fftypes::Mul(pa[i], pb[i]);
}

template <Complex T>
void mulArray(std::span<T> dst, std::span<const T> a, std::span<const T> b) {
  requireFactors(dst.size(), a.size(), b.size());
  if (mulGate<T>(dst, a, b)) return;
  mulLoop<T>(dst, a.data(), b.data());
}

template <Complex T>
void mulArrayInPlace(std::span<T> dst, std::span<const T> src) {
  // dst is its own first factor, so only src can fail the check.
  requireFactors(dst.size(), dst.size(), src.size());
  if (mulInPlaceGate<T>(dst, src)) return;
  mulLoop<T>(dst, dst.data(), src.data());
}

template <Complex T>
void scaleArray(std::span<T> dst, fftypes::Real<T> scale) {
  // NaN compares unequal to 1 and so goes on to be applied. Returning before the gate keeps a
  // scale of 1 away from every kernel.
  if (scale == 1) return;
  if (scaleGate<T>(dst, scale)) return;
  // Each part separately, in both precisions: multiplying by the complex
  // number (scale, 0) instead would turn (inf, 0) into (inf, NaN).
  T* d = dst.data();
  for (std::size_t i = 0; i < dst.size(); ++i) {
    d[i] = T(d[i].real() * scale, d[i].imag() * scale);
  }
}

}  // namespace

// Shares its selection with the gates but does not look at the kernel table: it can answer kAVX2
// where an empty entry makes the gate decline.
template <Complex T>
simdPath complexMulPath(std::size_t n) {
  return mulPathFor<T>(cpu::DetectFeatures(), n);
}

template <Complex T>
simdPath scalePath(std::size_t n) {
  return scalePathFor<T>(cpu::DetectFeatures(), n);
}

// The header declares these instantiations extern and the bodies are visible only here, so another
// element type would need its own line.
template simdPath complexMulPath<Complex64>(std::size_t);
template simdPath complexMulPath<Complex128>(std::size_t);
template simdPath scalePath<Complex64>(std::size_t);
template simdPath scalePath<Complex128>(std::size_t);

// On false, dst is unchanged and the caller has to compute the product itself.
bool complexMulArrayComplex64SIMD(std::span<Complex64> dst, std::span<const Complex64> a,
                                  std::span<const Complex64> b) {
  return mulGate<Complex64>(dst, a, b);
}

bool complexMulArrayComplex128SIMD(std::span<Complex128> dst, std::span<const Complex128> a,
                                   std::span<const Complex128> b) {
  return mulGate<Complex128>(dst, a, b);
}

bool complexMulArrayInPlaceComplex64SIMD(std::span<Complex64> dst,
                                         std::span<const Complex64> src) {
  return mulInPlaceGate<Complex64>(dst, src);
}

bool complexMulArrayInPlaceComplex128SIMD(std::span<Complex128> dst,
                                          std::span<const Complex128> src) {
  return mulInPlaceGate<Complex128>(dst, src);
}

bool scaleComplex64SIMD(std::span<Complex64> dst, float scale) {
  return scaleGate<Complex64>(dst, scale);
}

bool scaleComplex128SIMD(std::span<Complex128> dst, double scale) {
  return scaleGate<Complex128>(dst, scale);
}

void ComplexMulArrayComplex64(std::span<Complex64> dst, std::span<const Complex64> a,
                              std::span<const Complex64> b) {
  mulArray<Complex64>(dst, a, b);
}

void ComplexMulArrayComplex128(std::span<Complex128> dst, std::span<const Complex128> a,
                               std::span<const Complex128> b) {
  mulArray<Complex128>(dst, a, b);
}

void ComplexMulArray(std::span<Complex64> dst, std::span<const Complex64> a,
                     std::span<const Complex64> b) {
  ComplexMulArrayComplex64(dst, a, b);
}

void ComplexMulArray(std::span<Complex128> dst, std::span<const Complex128> a,
                     std::span<const Complex128> b) {
  ComplexMulArrayComplex128(dst, a, b);
}

// src may be dst itself, which squares each element: (1, 2) becomes (1 - 4, 2 + 2) = (-3, 4).
void ComplexMulArrayInPlaceComplex64(std::span<Complex64> dst, std::span<const Complex64> src) {
  mulArrayInPlace<Complex64>(dst, src);
}

void ComplexMulArrayInPlaceComplex128(std::span<Complex128> dst,
                                      std::span<const Complex128> src) {
  mulArrayInPlace<Complex128>(dst, src);
}

void ComplexMulArrayInPlace(std::span<Complex64> dst, std::span<const Complex64> src) {
  ComplexMulArrayInPlaceComplex64(dst, src);
}

void ComplexMulArrayInPlace(std::span<Complex128> dst, std::span<const Complex128> src) {
  ComplexMulArrayInPlaceComplex128(dst, src);
}

void ScaleComplex64InPlace(std::span<Complex64> dst, float scale) {
  scaleArray<Complex64>(dst, scale);
}

void ScaleComplex128InPlace(std::span<Complex128> dst, double scale) {
  scaleArray<Complex128>(dst, scale);
}

// The cast comes before the comparison with 1 in scaleArray, so the rounded value decides. A tiny
// scale such as 1e-50 rounds to 0 in float and turns finite parts into zeros.
void ScaleInPlace(std::span<Complex64> dst, double scale) {
  ScaleComplex64InPlace(dst, static_cast<float>(scale));
}

void ScaleInPlace(std::span<Complex128> dst, double scale) {
  ScaleComplex128InPlace(dst, scale);
}

}  // namespace ravel::fft::fft
