#include "ravel-vecmath/cpu/cpu.h"

namespace ravel::vecmath::cpu {

Flags DetectFlags() {
  // The compiler's run-time check reads CPUID once and, for AVX, AVX2 and
  // FMA, also requires that the operating system saves the YMM state.
  static const Flags flags = [] {
    __builtin_cpu_init();
    Flags f;
    f.HasSSE2 = __builtin_cpu_supports("sse2") != 0;
    f.HasAVX2 = __builtin_cpu_supports("avx2") != 0;
    f.HasFMA = __builtin_cpu_supports("fma") != 0;
    return f;
  }();
  return flags;
}

bool SupportsLevel(SIMDLevel level, const Flags& flags) {
  switch (level) {
    case SIMDLevel::kGeneric:
      return true;
    case SIMDLevel::kSSE2:
      return flags.HasSSE2;
    case SIMDLevel::kAVX2:
      return flags.HasAVX2 && flags.HasFMA;
  }
  return false;
}

bool Supports(SIMDLevel level) { return SupportsLevel(level, DetectFlags()); }

}  // namespace ravel::vecmath::cpu
