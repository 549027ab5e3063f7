#include "ravel-fft/internal/asm/amd64/processor.h"

#include <atomic>

#include "ravel-fft/internal/cpu/cpu.h"

namespace ravel::fft::asm_amd64 {

bool ProcessorRunsAVX2() {
  static std::atomic<int> known{0};  // 0 not yet read, 1 yes, 2 no
  int state = known.load(std::memory_order_relaxed);
  if (state == 0) {
    const cpu::Features f = cpu::FeaturesFromRegisters(cpu::ReadCPURegisters());
    state = f.HasAVX2 && f.HasFMA ? 1 : 2;
    known.store(state, std::memory_order_relaxed);
  }
  return state == 1;
}

}  // namespace ravel::fft::asm_amd64
