/*
 * Decodes the processor's registers into feature flags and caches each answer in a function-local
 * static, initialized exactly once even when threads race on the first call.
 */
#include "ravel-fft/internal/asm/amd64/processor.h"

#include "ravel-fft/internal/cpu/cpu.h"

namespace ravel::fft::asm_amd64 {
namespace {

cpu::Features ReadProcessor() { return cpu::FeaturesFromRegisters(cpu::ReadCPURegisters()); }

}  // namespace

bool ProcessorRunsSSE3() {
  static const bool runs = ReadProcessor().HasSSE3;
  return runs;
}

bool ProcessorRunsAVX2() {
  static const bool runs = [] {
    const cpu::Features f = ReadProcessor();
    return f.HasAVX2 && f.HasFMA;
  }();
  return runs;
}

bool ProcessorRunsAVX512() {
  // True here implies ProcessorRunsAVX2() is true: with HasAVX512 set but HasFMA clear, the result
  // is false.
  static const bool runs = ReadProcessor().HasAVX512 && ProcessorRunsAVX2();
  return runs;
}

}  // namespace ravel::fft::asm_amd64
