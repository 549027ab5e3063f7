// File: ravel-vecmath/cpu/cpu.h
//
// The instruction-set levels of the vector-math library and whether the
// running processor supports them.
//
// Every operation entry names the level its routines need (`SIMDLevel`). No
// routine tests the processor: a caller that picks an entry checks the level
// first, with Supports(level) for this processor or SupportsLevel(level,
// flags) for any set of flags (tests use that to exercise selection for
// processors they do not run on).
//
// Thread safety: everything may be called from any thread; the processor is
// asked once, on the first call of DetectFlags() or Supports().
#ifndef RAVEL_VECMATH_CPU_CPU_H_
#define RAVEL_VECMATH_CPU_CPU_H_

#include <cstdint>

namespace ravel::vecmath::cpu {

// SIMDLevel: an instruction-set level. Other values may occur in an entry;
// no processor supports them.
enum class SIMDLevel : std::int32_t {
  kGeneric = 0,  // portable code, no requirement
  kSSE2 = 1,     // 128-bit vectors: SSE2
  kAVX2 = 3,     // 256-bit vectors: AVX and AVX2 (FMA is required as well,
                 // since those routines are compiled with it enabled)
};

// Flags: the processor features the levels depend on. AVX2 and FMA are set
// only when the operating system saves the 256-bit register state.
struct Flags {
  bool HasSSE2 = false;
  bool HasAVX2 = false;
  bool HasFMA = false;

  bool operator==(const Flags&) const = default;
};

// DetectFlags(): the running processor's flags, detected once.
Flags DetectFlags();

// SupportsLevel(level, flags): level 0 always; level 1 with HasSSE2; level 3
// with HasAVX2 and HasFMA; any other level never.
bool SupportsLevel(SIMDLevel level, const Flags& flags);

// Supports(level): SupportsLevel(level, DetectFlags()).
bool Supports(SIMDLevel level);

}  // namespace ravel::vecmath::cpu

#endif  // RAVEL_VECMATH_CPU_CPU_H_
