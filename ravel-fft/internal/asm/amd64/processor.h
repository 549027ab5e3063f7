// File: ravel-fft/internal/asm/amd64/processor.h
//
// ProcessorRunsAVX2(): whether this processor (not a test's forced feature
// set) has AVX2 and FMA. The kernels' portable wrappers ask it before they
// enter an AVX2 body, so a direct call on an older processor runs portable
// code instead of faulting on an illegal instruction. Read from the
// processor on the first call, without a lock; later calls read the cached
// answer.
//
// RunFixedSize<T, N, body, portable>: the contract of an AVX2 fixed-size
// kernel around its body: all four lengths first (src exactly N; dst,
// twiddle and scratch at least N; false and nothing written otherwise), then
// the AVX2 body on a processor that runs it, else the portable codelet of
// the same size and method (the same transform within rounding).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_

#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

bool ProcessorRunsAVX2();

// FixedSizeBody<T>: an AVX2 body, which trusts its caller's lengths.
template <fftypes::Complex T>
using FixedSizeBody = void(T* dst, const T* src, const T* twiddle, T* scratch);

template <fftypes::Complex T, std::size_t N, FixedSizeBody<T>* kBody,
          fftypes::CodeletFunc<T> kPortable>
bool RunFixedSize(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) {
  if (src.size() != N || dst.size() < N || twiddle.size() < N || scratch.size() < N) {
    return false;
  }
  if (!ProcessorRunsAVX2()) return kPortable(dst, src, twiddle, scratch);
  kBody(dst.data(), src.data(), twiddle.data(), scratch.data());
  return true;
}

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
