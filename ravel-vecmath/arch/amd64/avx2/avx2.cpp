// The AVX2 form: its kernel set (the vector routines of routines.h) and
// the checking functions instantiated for it, compiled without AVX2 flags.
#include "ravel-vecmath/arch/amd64/avx2/avx2.h"

#include "ravel-vecmath/arch/amd64/avx2/routines.h"

namespace ravel::vecmath::arch::amd64::avx2 {

// A stateless set of compile-time constants, passed to Checked as its template argument. Entry
// reports the name, level and priority; the routines do the work behind the checks.
struct Kernels {
  static constexpr const char* kName = "avx2";
  static constexpr cpu::SIMDLevel kLevel = cpu::SIMDLevel::kAVX2;
  static constexpr std::int64_t kPriority = 20;
  // Each routine member is a constant function pointer whose type follows the declaration in
  // routines.h. Taking the address executes no AVX2 instruction, so this set can exist on any
  // processor.
  static constexpr auto addBlock = addBlockAVX2;
  static constexpr auto addBlockInPlace = addBlockInPlaceAVX2;
  static constexpr auto mulBlock = mulBlockAVX2;
  static constexpr auto mulBlockInPlace = mulBlockInPlaceAVX2;
  static constexpr auto scaleBlock = scaleBlockAVX2;
  static constexpr auto scaleBlockInPlace = scaleBlockInPlaceAVX2;
  static constexpr auto addMulBlock = addMulBlockAVX2;
  static constexpr auto mulAddBlock = mulAddBlockAVX2;
  static constexpr auto addScaledBlockInPlace = addScaledBlockInPlaceAVX2;
  static constexpr auto maxAbs = maxAbsAVX2;
  static constexpr auto sum = sumAVX2;
  static constexpr auto dotProduct = dotProductAVX2;
  static constexpr auto magnitude = magnitudeAVX2;
  static constexpr auto power = powerAVX2;
  static constexpr auto generateTPDF = generateTPDFAVX2;
  static constexpr auto addDitherTPDF = addDitherTPDFAVX2;
  static constexpr auto rotateDecayComplexF32 = rotateDecayComplexF32AVX2;
  static constexpr auto rotateDecayAccumulateF32 = rotateDecayAccumulateF32AVX2;
};

}  // namespace ravel::vecmath::arch::amd64::avx2

namespace ravel::vecmath::arch {
// The header only declares Kernels, so the instantiation has to follow its definition above. It
// stands in the namespace of Checked, as the language requires, and supplies the code that the
// header's extern declaration promises.
template struct Checked<amd64::avx2::Kernels>;
}  // namespace ravel::vecmath::arch
