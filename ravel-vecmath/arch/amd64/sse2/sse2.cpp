// The SSE2 form: its kernel set (the vector routines of routines.h) and
// the checking functions instantiated for it, compiled without SSE2 flags.
#include "ravel-vecmath/arch/amd64/sse2/sse2.h"

#include "ravel-vecmath/arch/amd64/sse2/routines.h"

namespace ravel::vecmath::arch::amd64::sse2 {

// Gathers the SSE2 routines under the common names of a kernel set and builds the checking
// functions around them. The members are compile-time constants, so the choice of routine is fixed
// when Checked is instantiated. Callers reach the routines through the Ops aliases of sse2.h,
// where this type is only declared.
struct Kernels {
  static constexpr const char* kName = "sse2";
  static constexpr cpu::SIMDLevel kLevel = cpu::SIMDLevel::kSSE2;
  static constexpr std::int64_t kPriority = 10;
  static constexpr auto addBlock = addBlockSSE2;
  static constexpr auto addBlockInPlace = addBlockInPlaceSSE2;
  static constexpr auto mulBlock = mulBlockSSE2;
  static constexpr auto mulBlockInPlace = mulBlockInPlaceSSE2;
  static constexpr auto scaleBlock = scaleBlockSSE2;
  static constexpr auto scaleBlockInPlace = scaleBlockInPlaceSSE2;
  static constexpr auto addMulBlock = addMulBlockSSE2;
  static constexpr auto mulAddBlock = mulAddBlockSSE2;
  static constexpr auto maxAbs = maxAbsSSE2;
  static constexpr auto sum = sumSSE2;
  static constexpr auto dotProduct = dotProductSSE2;
  static constexpr auto magnitude = magnitudeSSE2;
  static constexpr auto power = powerSSE2;
  static constexpr auto generateTPDF = generateTPDFSSE2;
  static constexpr auto addDitherTPDF = addDitherTPDFSSE2;
  static constexpr auto rotateDecayComplexF32 = rotateDecayComplexF32SSE2;
  static constexpr auto rotateDecayAccumulateF32 = rotateDecayAccumulateF32SSE2;
};

}  // namespace ravel::vecmath::arch::amd64::sse2

namespace ravel::vecmath::arch {
// Supplies the one definition promised by the extern template in sse2.h; without it, users of Ops
// would not link. It must follow the complete Kernels.
template struct Checked<amd64::sse2::Kernels, false>;
}  // namespace ravel::vecmath::arch
