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
//   avx512_no_avx2  SSE3 set + AVX, FMA and AVX-512 Foundation, no AVX2
//                   (neither the AVX2 nor the AVX-512 level may be used)
//
// Tests that only look rows up or select kernels use every set; tests that
// execute transforms under a set run only the sets this processor can run
// (RunnableFeatureSets, read past any override) and report the others
// (ReportSkipped): executing a set the processor lacks is an illegal
// instruction, not a test.
#ifndef RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_
#define RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_

#include <cstdio>
#include <string>
#include <utility>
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

inline Features AVX512NoAVX2Features() {
  Features f = SSE3Features();
  f.HasAVX = true;
  f.HasFMA = true;
  f.HasAVX512 = true;
  return f;
}

inline Features GenericForcedFeatures() {
  Features f = AVX512Features();
  f.ForceGeneric = true;
  return f;
}

// AllFeatureSets(): the seven sets above, in the order of the file comment.
inline std::vector<NamedFeatures> AllFeatureSets() {
  return {{"generic_forced", GenericForcedFeatures()},
          {"sse2", SSE2Features()},
          {"sse3", SSE3Features()},
          {"avx2_no_fma", AVX2NoFMAFeatures()},
          {"avx2_fma", AVX2FMAFeatures()},
          {"avx512", AVX512Features()},
          {"avx512_no_avx2", AVX512NoAVX2Features()}};
}

// ProcessorFeatures(): what this processor really has, read from the
// processor itself, past any override a test installed.
inline Features ProcessorFeatures() { return FeaturesFromRegisters(ReadCPURegisters()); }

// ProcessorRuns(set): whether code chosen under set can execute here. A set
// with ForceGeneric selects portable code only, which runs everywhere; any
// other set needs every instruction set it names.
inline bool ProcessorRuns(const Features& set) {
  if (set.ForceGeneric) return true;
  const Features real = ProcessorFeatures();
  return (!set.HasSSE || real.HasSSE) && (!set.HasSSE2 || real.HasSSE2) &&
         (!set.HasSSE3 || real.HasSSE3) && (!set.HasSSSE3 || real.HasSSSE3) &&
         (!set.HasSSE41 || real.HasSSE41) && (!set.HasAVX || real.HasAVX) &&
         (!set.HasAVX2 || real.HasAVX2) && (!set.HasFMA || real.HasFMA) &&
         (!set.HasAVX512 || real.HasAVX512) && (!set.HasNEON || real.HasNEON);
}

// RunnableFeatureSets(): the sets of AllFeatureSets() that this processor can
// execute (for tests that run transforms under each set), and the names of
// the others, which such a test skips and reports.
struct FeatureSetSplit {
  std::vector<NamedFeatures> runnable;
  std::vector<std::string> skipped;
};

inline FeatureSetSplit RunnableFeatureSets() {
  FeatureSetSplit split;
  for (NamedFeatures& set : AllFeatureSets()) {
    if (ProcessorRuns(set.features)) {
      split.runnable.push_back(std::move(set));
    } else {
      split.skipped.push_back(std::move(set.name));
    }
  }
  return split;
}

// ReportSkipped(split): one line per skipped set on standard output, so the
// test log says what did not run here.
inline void ReportSkipped(const FeatureSetSplit& split) {
  for (const std::string& name : split.skipped) {
    std::printf("[ skipped  ] feature set %s: this processor lacks it\n", name.c_str());
  }
}

}  // namespace ravel::fft::cpu::testutil

#endif  // RAVEL_FFT_INTERNAL_CPU_TESTUTIL_FEATURE_SETS_H_
