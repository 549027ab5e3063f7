// The SSE2 vector routines: pairs of doubles or four floats per 128-bit
// vector, then the remaining elements one at a time with the same formulas
// (ravel-vecmath/arch/amd64/vector_routines.h). Products and sums are
// separate instructions.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-vecmath/arch/amd64/sse2/routines.h"
#include "ravel-vecmath/arch/amd64/vector_routines.h"

namespace ravel::vecmath::arch::amd64::sse2 {
namespace {

// absMask: every bit but the sign bit, per lane.
alignas(16) constexpr std::uint64_t absMask[2] = {0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull};

// Doubles, Floats: the lane traits of vector_routines.h.
struct Doubles {
  using Element = double;
  using V = __m128d;
  static constexpr std::size_t kLanes = 2;
  // Loads and stores take any address, because forEach starts at element 0 of the caller's array,
  // which need not lie on a 16-byte boundary.
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V zero() { return _mm_setzero_pd(); }
  static V splat(double v) { return _mm_set1_pd(v); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V sqrt(V a) { return _mm_sqrt_pd(a); }
  // The aligned load needs the alignas(16) on absMask and faults without it. Clearing the sign bit
  // turns -0.0 into +0.0 and leaves a NaN a NaN.
  static V abs(V a) { return _mm_and_pd(a, _mm_load_pd(reinterpret_cast<const double*>(absMask))); }
  // Operand order matters: maxAbs passes the running maximum as a and the new element as b, so a
  // NaN on either side yields b, just as step() does. Swapped operands would let other NaNs
  // survive.
  static V max(V a, V b) { return _mm_max_pd(a, b); }  // MAXPD: a > b ? a : b
  static V fromInts(const std::int32_t* v) {
    // The conversion reads only the two low integers; the zeros fill the unused upper half. Every
    // int32 fits a double exactly, so no rounding happens before the scale is applied.
    return _mm_cvtepi32_pd(_mm_setr_epi32(v[0], v[1], 0, 0));
  }
  // 128-bit code leaves nothing to clear, but forEach and laneSum call done() on whichever traits
  // they get, so it must exist.
  static void done() {}
};

// Holds just what rotateDecay calls. A float routine that needs splat, sqrt or zero would not
// compile until they are added here.
struct Floats {
  using Element = float;
  using V = __m128;
  static constexpr std::size_t kLanes = 4;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static void done() {}
};

}  // namespace

// With five elements the vector step runs at 0 and 2, then the scalar step at 4.
void addBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  addBlock<Doubles>(dst, a, b);
}

void addBlockInPlaceSSE2(std::span<double> dst, std::span<const double> src) {
  addBlockInPlace<Doubles>(dst, src);
}

void mulBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  mulBlock<Doubles>(dst, a, b);
}

void mulBlockInPlaceSSE2(std::span<double> dst, std::span<const double> src) {
  mulBlockInPlace<Doubles>(dst, src);
}

void scaleBlockSSE2(std::span<double> dst, std::span<const double> src, double scale) {
  scaleBlock<Doubles>(dst, src, scale);
}

void scaleBlockInPlaceSSE2(std::span<double> dst, double scale) {
  scaleBlockInPlace<Doubles>(dst, scale);
}

void addMulBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                     double scale) {
  addMulBlock<Doubles>(dst, a, b, scale);
}

void mulAddBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                     std::span<const double> c) {
  mulAddBlock<Doubles>(dst, a, b, c);
}

// maxAbs reads x[0] before it looks at the count, so an empty array must be stopped by the caller.
double maxAbsSSE2(std::span<const double> x) { return maxAbs<Doubles>(x); }

double sumSSE2(std::span<const double> x) { return sum<Doubles>(x); }

// Only a.size() sets the count, so a shorter b would be read past its end.
double dotProductSSE2(std::span<const double> a, std::span<const double> b) {
  return dotProduct<Doubles>(a, b);
}

void magnitudeSSE2(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  magnitude<Doubles>(dst, re, im);
}

void powerSSE2(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  power<Doubles>(dst, re, im);
}

// The field is updated in place, and the returned index must go with it into the next call to
// continue the same noise sequence.
std::uint32_t generateTPDFSSE2(std::span<double> dst, double scale, DitherField& field,
                               std::uint32_t pos) {
  return generateTPDF<Doubles>(dst, scale, field, pos);
}

std::uint32_t addDitherTPDFSSE2(std::span<double> dst, double scale, DitherField& field,
                                std::uint32_t pos) {
  return addDitherTPDF<Doubles>(dst, scale, field, pos);
}

void rotateDecayComplexF32SSE2(std::span<float> re, std::span<float> im,
                               std::span<const float> cosW, std::span<const float> sinW,
                               std::span<const float> decay) {
  rotateDecayComplexF32<Floats>(re, im, cosW, sinW, decay);
}

// The gain weights the new real part, after rotation and decay, not the one that was loaded.
void rotateDecayAccumulateF32SSE2(std::span<float> dst, std::span<float> re, std::span<float> im,
                                  std::span<const float> cosW, std::span<const float> sinW,
                                  std::span<const float> decay, std::span<const float> gain) {
  rotateDecayAccumulateF32<Floats>(dst, re, im, cosW, sinW, decay, gain);
}

}  // namespace ravel::vecmath::arch::amd64::sse2
