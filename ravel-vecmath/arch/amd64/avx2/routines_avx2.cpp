// The AVX2 vector routines: four doubles or eight floats per 256-bit vector,
// then the remaining elements one at a time with the same formulas
// (ravel-vecmath/arch/amd64/vector_routines.h). This file is compiled with
// FMA enabled; every product and sum is its own instruction (the build never
// contracts them), as the results demand.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-vecmath/arch/amd64/avx2/routines.h"
#include "ravel-vecmath/arch/amd64/vector_routines.h"

namespace ravel::vecmath::arch::amd64::avx2 {
namespace {

// absMask: every bit but the sign bit, per lane.
alignas(32) constexpr std::uint64_t absMask[4] = {0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull,
                                                  0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull};

// Doubles, Floats: the lane traits of vector_routines.h.
struct Doubles {
  using Element = double;
  using V = __m256d;
  // 256 bits hold four 64-bit doubles: ten elements make two whole vectors and leave two for the
  // scalar tail.
  static constexpr std::size_t kLanes = 4;
  // The unaligned forms are needed because a span may start at any element, not just on a 32-byte
  // boundary.
  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V zero() { return _mm256_setzero_pd(); }
  static V splat(double v) { return _mm256_set1_pd(v); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  // Clearing the sign bit turns -2.5 (0xC004000000000000) into 2.5 (0x4004000000000000) and -0
  // into +0; a NaN stays a NaN. The aligned load relies on the alignas(32) of absMask and would
  // fault without it.
  static V abs(V a) {
    return _mm256_and_pd(a, _mm256_load_pd(reinterpret_cast<const double*>(absMask)));
  }
  // The operand order matters: b is returned when either operand is NaN, so max(NaN, 1) is 1 but
  // max(1, NaN) is NaN. Swapping the arguments would change which NaNs survive MaxAbs.
  static V max(V a, V b) { return _mm256_max_pd(a, b); }  // VMAXPD: a > b ? a : b
  // Reads exactly four integers and puts v[0] in the lowest lane, matching the order of load.
  // Every 32-bit integer is exact as a double.
  static V fromInts(const std::int32_t* v) {
    return _mm256_cvtepi32_pd(_mm_setr_epi32(v[0], v[1], v[2], v[3]));
  }
  // Clears the upper halves of the vector registers, which avoids slow transitions to SSE code
  // that runs afterwards. It belongs after the last use of a vector, when results are already
  // stored.
  static void done() { _mm256_zeroupper(); }
};

// Used by the two rotating-decay routines. It has sub, which Doubles lacks, but no splat, abs or
// max, so a template that needs those will not compile with it.
struct Floats {
  using Element = float;
  using V = __m256;
  static constexpr std::size_t kLanes = 8;
  static V load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static void done() { _mm256_zeroupper(); }
};

}  // namespace

// This wrapper and those below only fix the lane type. They check nothing: a and b must hold at
// least as many elements as dst. Being plain functions, they let avx2.cpp take their addresses
// without including any intrinsics.
void addBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  addBlock<Doubles>(dst, a, b);
}

void addBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src) {
  addBlockInPlace<Doubles>(dst, src);
}

void mulBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  mulBlock<Doubles>(dst, a, b);
}

void mulBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src) {
  mulBlockInPlace<Doubles>(dst, src);
}

void scaleBlockAVX2(std::span<double> dst, std::span<const double> src, double scale) {
  scaleBlock<Doubles>(dst, src, scale);
}

void scaleBlockInPlaceAVX2(std::span<double> dst, double scale) {
  scaleBlockInPlace<Doubles>(dst, scale);
}

void addMulBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                     double scale) {
  addMulBlock<Doubles>(dst, a, b, scale);
}

void mulAddBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                     std::span<const double> c) {
  mulAddBlock<Doubles>(dst, a, b, c);
}

void addScaledBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src, double scale) {
  addScaledBlockInPlace<Doubles>(dst, src, scale);
}

// x must not be empty, since the search starts from its first elements. For 1, -5, 2, 3, 4, -7 the
// lanes start at 1, 5, 2, 3 and fold to 5; then 4 leaves 5, and 7 replaces it.
double maxAbsAVX2(std::span<const double> x) { return maxAbs<Doubles>(x); }

// The lane order is part of the result. For 1e16, 1, 0, 0, -1e16, 0, 0, 0 lane 0 cancels to 0 and
// lane 1 keeps the 1, giving 1, whereas adding in order loses the 1 and gives 0.
double sumAVX2(std::span<const double> x) { return sum<Doubles>(x); }

double dotProductAVX2(std::span<const double> a, std::span<const double> b) {
  return dotProduct<Doubles>(a, b);
}

void magnitudeAVX2(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  magnitude<Doubles>(dst, re, im);
}

void powerAVX2(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  power<Doubles>(dst, re, im);
}

// pos must be in 0 to 63 on entry. The template's return value is passed on unchanged, and field
// is a mutable reference.
std::uint32_t generateTPDFAVX2(std::span<double> dst, double scale, DitherField& field,
                               std::uint32_t pos) {
  return generateTPDF<Doubles>(dst, scale, field, pos);
}

std::uint32_t addDitherTPDFAVX2(std::span<double> dst, double scale, DitherField& field,
                                std::uint32_t pos) {
  return addDitherTPDF<Doubles>(dst, scale, field, pos);
}

// Works in place: re and im are both input and output, and re sets the count for all five arrays.
void rotateDecayComplexF32AVX2(std::span<float> re, std::span<float> im,
                               std::span<const float> cosW, std::span<const float> sinW,
                               std::span<const float> decay) {
  rotateDecayComplexF32<Floats>(re, im, cosW, sinW, decay);
}

// Here dst sets the count. re and im are mutable as well, so the caller must not expect them to
// keep their values.
void rotateDecayAccumulateF32AVX2(std::span<float> dst, std::span<float> re, std::span<float> im,
                                  std::span<const float> cosW, std::span<const float> sinW,
                                  std::span<const float> decay, std::span<const float> gain) {
  rotateDecayAccumulateF32<Floats>(dst, re, im, cosW, sinW, decay, gain);
}

}  // namespace ravel::vecmath::arch::amd64::avx2
