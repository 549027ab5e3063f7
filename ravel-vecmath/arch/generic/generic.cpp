// The generic form's kernels: one plain loop per operation.
#include "ravel-vecmath/arch/generic/generic.h"

#include <cmath>
#include <cstddef>

#include "ravel-vecmath/arch/generic/draw.h"

namespace ravel::vecmath::arch::generic {

// The kernels check nothing themselves: each loop is bounded by its first array and indexes the
// others by the same i, so a shorter one would be read or written past its end. They rely on being
// called through Checked.
struct Loops {
  static constexpr const char* kName = "generic";
  static constexpr cpu::SIMDLevel kLevel = cpu::SIMDLevel::kGeneric;
  static constexpr std::int64_t kPriority = 0;

  // Block arithmetic

  static void addBlock(std::span<double> dst, std::span<const double> a,
                       std::span<const double> b) {
    // Both operands are read before the element is written, so dst may be the very same array as a
    // or b.
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] + b[i];
  }

  static void addBlockInPlace(std::span<double> dst, std::span<const double> src) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] + src[i];
  }

  static void mulBlock(std::span<double> dst, std::span<const double> a,
                       std::span<const double> b) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] * b[i];
  }

  static void mulBlockInPlace(std::span<double> dst, std::span<const double> src) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] * src[i];
  }

  static void scaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = src[i] * scale;
  }

  static void scaleBlockInPlace(std::span<double> dst, double scale) {
    for (double& v : dst) v = v * scale;
  }

  static void addMulBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, double scale) {
    // The sum is formed before scaling: 1 and 2 at scale 0.5 give 1.5.
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = (a[i] + b[i]) * scale;
  }

  static void mulAddBlock(std::span<double> dst, std::span<const double> a,
                          std::span<const double> b, std::span<const double> c) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] * b[i] + c[i];
  }

  static void addScaledBlockInPlace(std::span<double> dst, std::span<const double> src,
                                    double scale) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = dst[i] + src[i] * scale;
  }

  // Reductions

  static double maxAbs(std::span<const double> x) {
    // Seeding from the first element needs a non-empty x, which Checked::MaxAbs ensures. A NaN
    // here stays the result, since no comparison with it holds, whereas a later NaN is passed
    // over.
    double result = std::fabs(x[0]);
    for (std::size_t i = 1; i < x.size(); ++i) {
      const double v = std::fabs(x[i]);
      if (v > result) result = v;
    }
    return result;
  }

  static double sum(std::span<const double> x) {
    // Adding strictly from left to right fixes the rounding: 1e16, 1, -1e16 gives 0, because the 1
    // is lost in the first addition; another order could give 1.
    double sum = +0.0;
    for (double v : x) sum = sum + v;
    return sum;
  }

  static double dotProduct(std::span<const double> a, std::span<const double> b) {
    double sum = +0.0;
    // Checked::DotProduct has already cut both spans to the shorter length, so a's size bounds b
    // too.
    for (std::size_t i = 0; i < a.size(); ++i) sum = sum + a[i] * b[i];
    return sum;
  }

  // Split complex data

  static void magnitude(std::span<double> dst, std::span<const double> re,
                        std::span<const double> im) {
    for (std::size_t i = 0; i < dst.size(); ++i) {
      // 3 and 4 give 5. The squares are not rescaled, so a part of 1e200 gives infinity.
      dst[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    }
  }

  static void power(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = re[i] * re[i] + im[i] * im[i];
  }

  // Dither

  static std::uint32_t generateTPDF(std::span<double> dst, double scale, DitherField& field,
                                    std::uint32_t pos) {
    // Each element takes two draws, and every draw rewrites a field word that later draws read, so
    // elements must be filled in index order. nextNoise advances the local pos by reference: three
    // elements from 62 make six draws and return 4.
    for (double& v : dst) v = static_cast<double>(nextNoise(field, pos)) * scale;
    return pos;
  }

  static std::uint32_t addDitherTPDF(std::span<double> dst, double scale, DitherField& field,
                                     std::uint32_t pos) {
    // Consumes the same draws as generateTPDF, so equal field and pos yield the same noise and end
    // index.
    for (double& v : dst) v = v + static_cast<double>(nextNoise(field, pos)) * scale;
    return pos;
  }

  // Rotating decay

  static void rotateDecayComplexF32(std::span<float> re, std::span<float> im,
                                    std::span<const float> cosW, std::span<const float> sinW,
                                    std::span<const float> decay) {
    for (std::size_t i = 0; i < re.size(); ++i) {
      // The old values are copied first because re[i] is overwritten before im[i] is computed.
      // With r 1, m 0, c 0, s 1, d 0.5, re becomes 0 and im 0.5; rereading re[i] would make im 0.
      const float r = re[i], m = im[i], c = cosW[i], s = sinW[i], d = decay[i];
      re[i] = ((c * r) - (s * m)) * d;
      im[i] = ((s * r) + (c * m)) * d;
    }
  }

  static void rotateDecayAccumulateF32(std::span<float> dst, std::span<float> re,
                                       std::span<float> im, std::span<const float> cosW,
                                       std::span<const float> sinW, std::span<const float> decay,
                                       std::span<const float> gain) {
    for (std::size_t i = 0; i < dst.size(); ++i) {
      const float r = re[i], m = im[i], c = cosW[i], s = sinW[i], d = decay[i];
      const float newRe = ((c * r) - (s * m)) * d;
      re[i] = newRe;
      im[i] = ((s * r) + (c * m)) * d;
      // Gain applies to the rotated and decayed real part, not the old one: dst 1, gain 2 and
      // newRe -0.5 give 0.
      dst[i] = dst[i] + gain[i] * newRe;
    }
  }
};

}  // namespace ravel::vecmath::arch::generic

namespace ravel::vecmath::arch {
// Emits every member of Checked for Loops in this source. The default kHasAddScaled is true, so
// Loops must supply addScaledBlockInPlace.
template struct Checked<generic::Loops>;
}  // namespace ravel::vecmath::arch
