// File: ravel-vecmath/arch/amd64/sse2/routines.h
//
// The SSE2 vector routines behind the checking functions of sse2.h,
// defined in routines_sse2.cpp (compiled with SSE2 only) from the templates of
// ravel-vecmath/arch/amd64/vector_routines.h. A routine trusts its caller
// (see ravel-vecmath/arch/checked.h): every array holds the count of its
// first array (dst, x, re, or a for DotProduct, whose caller passes two
// equal lengths), that count is not 0, and the dither index lies in 0 to 63.
#ifndef RAVEL_VECMATH_ARCH_AMD64_SSE2_ROUTINES_H_
#define RAVEL_VECMATH_ARCH_AMD64_SSE2_ROUTINES_H_

#include <cstdint>
#include <span>

#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::arch::amd64::sse2 {

void addBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void addBlockInPlaceSSE2(std::span<double> dst, std::span<const double> src);
void mulBlockSSE2(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void mulBlockInPlaceSSE2(std::span<double> dst, std::span<const double> src);
void scaleBlockSSE2(std::span<double> dst, std::span<const double> src, double scale);
void scaleBlockInPlaceSSE2(std::span<double> dst, double scale);
void addMulBlockSSE2(std::span<double> dst, std::span<const double> a,
                     std::span<const double> b, double scale);
void mulAddBlockSSE2(std::span<double> dst, std::span<const double> a,
                     std::span<const double> b, std::span<const double> c);
double maxAbsSSE2(std::span<const double> x);
double sumSSE2(std::span<const double> x);
double dotProductSSE2(std::span<const double> a, std::span<const double> b);
void magnitudeSSE2(std::span<double> dst, std::span<const double> re,
                   std::span<const double> im);
void powerSSE2(std::span<double> dst, std::span<const double> re, std::span<const double> im);
std::uint32_t generateTPDFSSE2(std::span<double> dst, double scale, DitherField& field,
                               std::uint32_t pos);
std::uint32_t addDitherTPDFSSE2(std::span<double> dst, double scale, DitherField& field,
                                std::uint32_t pos);
void rotateDecayComplexF32SSE2(std::span<float> re, std::span<float> im,
                               std::span<const float> cosW, std::span<const float> sinW,
                               std::span<const float> decay);
void rotateDecayAccumulateF32SSE2(std::span<float> dst, std::span<float> re,
                                  std::span<float> im, std::span<const float> cosW,
                                  std::span<const float> sinW, std::span<const float> decay,
                                  std::span<const float> gain);

}  // namespace ravel::vecmath::arch::amd64::sse2

#endif  // RAVEL_VECMATH_ARCH_AMD64_SSE2_ROUTINES_H_
