// File: ravel-vecmath/arch/checked.h
//
// The checking functions shared by the three forms (generic, SSE2, AVX2):
// Checked<Kernels> holds the eighteen operations once, each checking its
// arguments and then calling the form's kernel. A form's header names its
// operations after Checked's members; its portable source defines the kernel
// set and instantiates Checked for it (so the checks are never compiled with
// a vector instruction set).
//
// The contract of every operation, in every form:
//   - Unequal lengths where an operation needs equal ones throw base::Fault
//     "vecmath: slice length mismatch" before anything is read or written.
//     Every array of a call must have the length of its first array, except
//     ScaleBlockInPlace (one array), the reductions (none) and DotProduct
//     (which runs over the shorter of its two lengths).
//   - Empty arrays give no writes and reductions +0; the kernel is not called.
//   - Dither: an empty dst returns pos unchanged and touches nothing;
//     otherwise a pos outside 0 to 63 throws base::Fault "index out of range"
//     before the first draw.
//
// A kernel set K is a struct whose static members (functions or constant
// function pointers) are the kernels, named after the operations in lower
// camel case (addBlock, sum, generateTPDF, ...), plus kName, kLevel and
// kPriority for the form's operation entry. A kernel trusts its caller:
// every array holds the count of its first array (dst, x, re, or a for
// dotProduct, whose two arrays arrive at one length), that count is not 0,
// and the dither index lies in 0 to 63. A set without addScaledBlockInPlace
// leaves that operation out (Checked<K, false>: kHasAddScaled false).
#ifndef RAVEL_VECMATH_ARCH_CHECKED_H_
#define RAVEL_VECMATH_ARCH_CHECKED_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-vecmath/internal/registry/registry.h"
#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::arch {

// checkLengths(equal): throws "vecmath: slice length mismatch" unless equal.
void checkLengths(bool equal);
// checkDitherIndex(pos): throws "index out of range" unless 0 <= pos < 64.
void checkDitherIndex(std::int64_t pos);

// sameLengths(first, others...): every other array as long as the first.
template <class First, class... Others>
bool sameLengths(const First& first, const Others&... others) {
  return ((others.size() == first.size()) && ...);
}

// Checked<K, kHasAddScaled>: one form's operations over its kernel set K.
template <class K, bool kHasAddScaled = true>
struct Checked {
  // Block arithmetic: dst[i] = a[i] + b[i], dst[i] + src[i], a[i] * b[i],
  // dst[i] * src[i], src[i] * scale, dst[i] * scale.
  static void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
  static void AddBlockInPlace(std::span<double> dst, std::span<const double> src);
  static void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b);
  static void MulBlockInPlace(std::span<double> dst, std::span<const double> src);
  static void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale);
  static void ScaleBlockInPlace(std::span<double> dst, double scale);
  // AddMulBlock: dst[i] = (a[i] + b[i]) * scale.
  static void AddMulBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, double scale);
  // MulAddBlock: dst[i] = a[i] * b[i] + c[i].
  static void MulAddBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, std::span<const double> c);
  // AddScaledBlockInPlace: dst[i] = dst[i] + src[i] * scale.
  static void AddScaledBlockInPlace(std::span<double> dst, std::span<const double> src,
                                    double scale) requires kHasAddScaled;

  // Reductions (each form documents its order); DotProduct runs over the
  // shorter of the two lengths.
  static double MaxAbs(std::span<const double> x);
  static double Sum(std::span<const double> x);
  static double DotProduct(std::span<const double> a, std::span<const double> b);

  // Split complex data: dst[i] = sqrt(re[i]^2 + im[i]^2) (the root of the
  // rounded sum), and dst[i] = re[i]^2 + im[i]^2.
  static void Magnitude(std::span<double> dst, std::span<const double> re,
                        std::span<const double> im);
  static void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im);

  // GenerateTPDF(dst, scale, field, pos): dst[i] = noise value i * scale;
  // returns the index after the last draw. AddDitherTPDF adds the rounded
  // product to dst[i] instead (see ravel-vecmath/arch/generic).
  static std::int64_t GenerateTPDF(std::span<double> dst, double scale, DitherField& field,
                                   std::int64_t pos);
  static std::int64_t AddDitherTPDF(std::span<double> dst, double scale, DitherField& field,
                                    std::int64_t pos);

  // Rotating decay, single precision; every element uses the old re, im:
  //   re' = ((cosW * re) - (sinW * im)) * decay
  //   im' = ((sinW * re) + (cosW * im)) * decay
  // and the accumulating form adds gain * re' to dst. All lengths equal.
  static void RotateDecayComplexF32(std::span<float> re, std::span<float> im,
                                    std::span<const float> cosW, std::span<const float> sinW,
                                    std::span<const float> decay);
  static void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re,
                                       std::span<float> im, std::span<const float> cosW,
                                       std::span<const float> sinW, std::span<const float> decay,
                                       std::span<const float> gain);

  // Entry(): the form's operation entry (K's name, level and priority), every
  // operation above set.
  static registry::OpEntry Entry();
};

// ---------------------------------------------------------------------------
// Definitions, instantiated by each form's portable source only.

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::AddBlock(std::span<double> dst, std::span<const double> a,
                                         std::span<const double> b) {
  checkLengths(sameLengths(dst, a, b));
  if (!dst.empty()) K::addBlock(dst, a, b);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::AddBlockInPlace(std::span<double> dst,
                                                std::span<const double> src) {
  checkLengths(sameLengths(dst, src));
  if (!dst.empty()) K::addBlockInPlace(dst, src);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::MulBlock(std::span<double> dst, std::span<const double> a,
                                         std::span<const double> b) {
  checkLengths(sameLengths(dst, a, b));
  if (!dst.empty()) K::mulBlock(dst, a, b);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::MulBlockInPlace(std::span<double> dst,
                                                std::span<const double> src) {
  checkLengths(sameLengths(dst, src));
  if (!dst.empty()) K::mulBlockInPlace(dst, src);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::ScaleBlock(std::span<double> dst, std::span<const double> src,
                                           double scale) {
  checkLengths(sameLengths(dst, src));
  if (!dst.empty()) K::scaleBlock(dst, src, scale);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::ScaleBlockInPlace(std::span<double> dst, double scale) {
  if (!dst.empty()) K::scaleBlockInPlace(dst, scale);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::AddMulBlock(std::span<double> dst, std::span<const double> a,
                                            std::span<const double> b, double scale) {
  checkLengths(sameLengths(dst, a, b));
  if (!dst.empty()) K::addMulBlock(dst, a, b, scale);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::MulAddBlock(std::span<double> dst, std::span<const double> a,
                                            std::span<const double> b, std::span<const double> c) {
  checkLengths(sameLengths(dst, a, b, c));
  if (!dst.empty()) K::mulAddBlock(dst, a, b, c);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::AddScaledBlockInPlace(std::span<double> dst,
                                                      std::span<const double> src,
                                                      double scale) requires kHasAddScaled {
  checkLengths(sameLengths(dst, src));
  if (!dst.empty()) K::addScaledBlockInPlace(dst, src, scale);
}

template <class K, bool kHasAddScaled>
double Checked<K, kHasAddScaled>::MaxAbs(std::span<const double> x) {
  return x.empty() ? 0 : K::maxAbs(x);
}

template <class K, bool kHasAddScaled>
double Checked<K, kHasAddScaled>::Sum(std::span<const double> x) {
  return x.empty() ? 0 : K::sum(x);
}

template <class K, bool kHasAddScaled>
double Checked<K, kHasAddScaled>::DotProduct(std::span<const double> a, std::span<const double> b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  return n == 0 ? 0 : K::dotProduct(a.first(n), b.first(n));
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::Magnitude(std::span<double> dst, std::span<const double> re,
                                          std::span<const double> im) {
  checkLengths(sameLengths(dst, re, im));
  if (!dst.empty()) K::magnitude(dst, re, im);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::Power(std::span<double> dst, std::span<const double> re,
                                      std::span<const double> im) {
  checkLengths(sameLengths(dst, re, im));
  if (!dst.empty()) K::power(dst, re, im);
}

template <class K, bool kHasAddScaled>
std::int64_t Checked<K, kHasAddScaled>::GenerateTPDF(std::span<double> dst, double scale,
                                                     DitherField& field, std::int64_t pos) {
  if (dst.empty()) return pos;
  checkDitherIndex(pos);
  return K::generateTPDF(dst, scale, field, static_cast<std::uint32_t>(pos));
}

template <class K, bool kHasAddScaled>
std::int64_t Checked<K, kHasAddScaled>::AddDitherTPDF(std::span<double> dst, double scale,
                                                      DitherField& field, std::int64_t pos) {
  if (dst.empty()) return pos;
  checkDitherIndex(pos);
  return K::addDitherTPDF(dst, scale, field, static_cast<std::uint32_t>(pos));
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::RotateDecayComplexF32(std::span<float> re, std::span<float> im,
                                                      std::span<const float> cosW,
                                                      std::span<const float> sinW,
                                                      std::span<const float> decay) {
  checkLengths(sameLengths(re, im, cosW, sinW, decay));
  if (!re.empty()) K::rotateDecayComplexF32(re, im, cosW, sinW, decay);
}

template <class K, bool kHasAddScaled>
void Checked<K, kHasAddScaled>::RotateDecayAccumulateF32(
    std::span<float> dst, std::span<float> re, std::span<float> im, std::span<const float> cosW,
    std::span<const float> sinW, std::span<const float> decay, std::span<const float> gain) {
  checkLengths(sameLengths(dst, re, im, cosW, sinW, decay, gain));
  if (!dst.empty()) K::rotateDecayAccumulateF32(dst, re, im, cosW, sinW, decay, gain);
}

template <class K, bool kHasAddScaled>
registry::OpEntry Checked<K, kHasAddScaled>::Entry() {
  registry::OpEntry e{.Name = K::kName, .SIMDLevel = K::kLevel, .Priority = K::kPriority};
  e.AddBlock = AddBlock;
  e.AddBlockInPlace = AddBlockInPlace;
  e.MulBlock = MulBlock;
  e.MulBlockInPlace = MulBlockInPlace;
  e.ScaleBlock = ScaleBlock;
  e.ScaleBlockInPlace = ScaleBlockInPlace;
  e.AddMulBlock = AddMulBlock;
  e.MulAddBlock = MulAddBlock;
  if constexpr (kHasAddScaled) e.AddScaledBlockInPlace = AddScaledBlockInPlace;
  e.MaxAbs = MaxAbs;
  e.Sum = Sum;
  e.DotProduct = DotProduct;
  e.Magnitude = Magnitude;
  e.Power = Power;
  e.GenerateTPDF = GenerateTPDF;
  e.AddDitherTPDF = AddDitherTPDF;
  e.RotateDecayComplexF32 = RotateDecayComplexF32;
  e.RotateDecayAccumulateF32 = RotateDecayAccumulateF32;
  return e;
}

}  // namespace ravel::vecmath::arch

#endif  // RAVEL_VECMATH_ARCH_CHECKED_H_
