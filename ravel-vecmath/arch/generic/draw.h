// File: ravel-vecmath/arch/generic/draw.h
//
// The dither generator's draw rule and noise value (see generic.h), shared
// by the three forms so that they draw identically (generic.cpp, and the
// vector routines through ravel-vecmath/arch/amd64/vector_routines.h). The
// functions live in an unnamed namespace, so every file keeps its own copy
// compiled with its own instruction-set flags (an AVX2 copy can never stand
// in for the portable one).
#ifndef RAVEL_VECMATH_ARCH_GENERIC_DRAW_H_
#define RAVEL_VECMATH_ARCH_GENERIC_DRAW_H_

#include <cstdint>

#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::arch::generic {
namespace {

// nextDraw(field, pos): replaces the word at pos by the sum of the words
// written 55 and 24 draws before (pos + 9, pos + 40), returns it and
// advances pos; pos stays in 0 to 63.
inline std::uint32_t nextDraw(DitherField& field, std::uint32_t& pos) {
  const std::uint32_t word = field[(pos + 9) & 63] + field[(pos + 40) & 63];
  field[pos] = word;
  pos = (pos + 1) & 63;
  return word;
}

// nextNoise(field, pos): one raw noise value from two draws, each halved
// with an arithmetic shift: -2^31 to 2^31 - 2, so the sum never overflows.
inline std::int32_t nextNoise(DitherField& field, std::uint32_t& pos) {
  const auto d1 = static_cast<std::int32_t>(nextDraw(field, pos));
  const auto d2 = static_cast<std::int32_t>(nextDraw(field, pos));
  return (d1 >> 1) + (d2 >> 1);
}

}  // namespace
}  // namespace ravel::vecmath::arch::generic

#endif  // RAVEL_VECMATH_ARCH_GENERIC_DRAW_H_
