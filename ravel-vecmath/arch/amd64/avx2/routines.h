// File: ravel-vecmath/arch/amd64/avx2/routines.h
//
// The AVX2 vector routines behind the checking functions of avx2.h, defined
// in routines_avx2.cpp (compiled with AVX2 and FMA enabled) from the
// templates of ravel-vecmath/arch/amd64/vector_routines.h. A routine trusts its caller
// (see ravel-vecmath/arch/checked.h): every array holds the count of its
// first array (dst, x, re, or a for DotProduct, whose caller passes two
// equal lengths), that count is not 0, and the dither index lies in 0 to 63.
#ifndef RAVEL_VECMATH_ARCH_AMD64_AVX2_ROUTINES_H_
#define RAVEL_VECMATH_ARCH_AMD64_AVX2_ROUTINES_H_

#include <cstdint>
#include <span>

#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::arch::amd64::avx2 {

void addBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void addBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src);
void mulBlockAVX2(std::span<double> dst, std::span<const double> a, std::span<const double> b);
void mulBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src);
void scaleBlockAVX2(std::span<double> dst, std::span<const double> src, double scale);
void scaleBlockInPlaceAVX2(std::span<double> dst, double scale);
void addMulBlockAVX2(std::span<double> dst, std::span<const double> a,
                     std::span<const double> b, double scale);
void mulAddBlockAVX2(std::span<double> dst, std::span<const double> a,
                     std::span<const double> b, std::span<const double> c);
void addScaledBlockInPlaceAVX2(std::span<double> dst, std::span<const double> src,
                               double scale);
double maxAbsAVX2(std::span<const double> x);
double sumAVX2(std::span<const double> x);
double dotProductAVX2(std::span<const double> a, std::span<const double> b);
void magnitudeAVX2(std::span<double> dst, std::span<const double> re,
                   std::span<const double> im);
void powerAVX2(std::span<double> dst, std::span<const double> re, std::span<const double> im);
std::uint32_t generateTPDFAVX2(std::span<double> dst, double scale, DitherField& field,
                               std::uint32_t pos);
std::uint32_t addDitherTPDFAVX2(std::span<double> dst, double scale, DitherField& field,
                                std::uint32_t pos);
void rotateDecayComplexF32AVX2(std::span<float> re, std::span<float> im,
                               std::span<const float> cosW, std::span<const float> sinW,
                               std::span<const float> decay);
void rotateDecayAccumulateF32AVX2(std::span<float> dst, std::span<float> re,
                                  std::span<float> im, std::span<const float> cosW,
                                  std::span<const float> sinW, std::span<const float> decay,
                                  std::span<const float> gain);

}  // namespace ravel::vecmath::arch::amd64::avx2

#endif  // RAVEL_VECMATH_ARCH_AMD64_AVX2_ROUTINES_H_
