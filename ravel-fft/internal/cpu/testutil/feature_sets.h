// File: ravel-fft/internal/cpu/testutil/feature_sets.h
//
// Named processor feature sets for tests that run a behaviour under every
// level (install one with cpu::ScopedFeaturesForTesting, or pass it to a
// function that takes Features):
//
//   generic_forced  every flag set, but ForceGeneric
//   sse2            SSE, SSE2
//   sse3            + SSE3, SSSE3, SSE4.1
//   avx2_no_fma     + AVX, AVX2 (no FMA: the AVX2 level must stay unused)
//   avx2_fma        + FMA
//   avx512          + AVX-512 Foundation
#ifndef RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_
#define RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_

#include <string>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"

namespace ravel::fft::cpu::testutil {

struct NamedFeatures {
  std::string name;
  Features features;
};

inline Features SSE2Features() {
  Features f;
  f.HasSSE = true;
  f.HasSSE2 = true;
  f.Architecture = "amd64";
  f.CPUVendor = "GenuineIntel";
  f.CPUFamily = 6;
  f.CPUModel = 158;
  return f;
}

inline Features SSE3Features() {
  Features f = SSE2Features();
  f.HasSSE3 = true;
  f.HasSSSE3 = true;
  f.HasSSE41 = true;
  return f;
}

inline Features AVX2NoFMAFeatures() {
  Features f = SSE3Features();
  f.HasAVX = true;
  f.HasAVX2 = true;
  return f;
}

inline Features AVX2FMAFeatures() {
  Features f = AVX2NoFMAFeatures();
  f.HasFMA = true;
  return f;
}

inline Features AVX512Features() {
  Features f = AVX2FMAFeatures();
  f.HasAVX512 = true;
  return f;
}

inline Features GenericForcedFeatures() {
  Features f = AVX512Features();
  f.ForceGeneric = true;
  return f;
}

// AllFeatureSets(): the six sets above, in the order of the file comment.
inline std::vector<NamedFeatures> AllFeatureSets() {
  return {{"generic_forced", GenericForcedFeatures()},
          {"sse2", SSE2Features()},
          {"sse3", SSE3Features()},
          {"avx2_no_fma", AVX2NoFMAFeatures()},
          {"avx2_fma", AVX2FMAFeatures()},
          {"avx512", AVX512Features()}};
}

}  // namespace ravel::fft::cpu::testutil

#endif  // RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_
