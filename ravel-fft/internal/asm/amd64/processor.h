// File: ravel-fft/internal/asm/amd64/processor.h
//
// ProcessorRunsAVX2(): whether this processor (not a test's forced feature
// set) has AVX2 and FMA. The kernels' portable wrappers ask it before they
// enter an AVX2 body, so a direct call on an older processor runs portable
// code instead of faulting on an illegal instruction. Read from the
// processor on the first call, without a lock; later calls read the cached
// answer.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_

namespace ravel::fft::asm_amd64 {

bool ProcessorRunsAVX2();

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
