// File: ravel-fft/internal/asm/amd64/processor.h
//
// ProcessorRunsSSE3(), ProcessorRunsAVX2(), ProcessorRunsAVX512(): whether
// this processor (not a test's forced feature set) runs the SSE3 group, the
// AVX2 group (AVX2 and FMA) or the AVX-512 group (AVX-512 Foundation with
// AVX2 and FMA). The kernels' portable wrappers ask before they enter a SIMD
// body, so a direct call on an older processor runs portable code instead of
// faulting on an illegal instruction. (SSE2 is part of x86-64 and needs no
// gate.) Each is read from the processor on its first call and kept.
//
// RunFixedSize<T, N, body, portable, gate, overlap>: the contract of a
// fixed-size kernel around its SIMD body: all four lengths first (src
// exactly N; dst, twiddle and scratch at least N), and the arrays' overlap
// as the body allows (FixedSizeOverlap); false and nothing written
// otherwise. Then the body on a processor that runs it (gate, AVX2 unless
// given), else the portable codelet of the same size and method (the same
// transform within rounding, with its own refusals).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_

#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::asm_amd64 {

bool ProcessorRunsSSE3();
bool ProcessorRunsAVX2();
bool ProcessorRunsAVX512();

// ProcessorRunsAll(): true; the gate of bodies that need nothing past
// x86-64 (SSE2).
constexpr bool ProcessorRunsAll() { return true; }

// FixedSizeOverlap: which overlapping arrays a fixed-size body serves.
enum class FixedSizeOverlap {
  // dst at src's first element (in place) or apart from src, scratch apart
  // from both: the body stores stages into dst or scratch while src may
  // still be read (kernels::util::Aliased refuses the rest).
  kInPlace,
  // dst anywhere over src, scratch at dst, at src or apart from both: the
  // body loads all of src into registers before its first store and stores
  // only its result, into dst or (in place) into scratch, then copies it
  // (kernels::util::ScratchClash refuses the rest).
  kReadsFirst,
  // Any: the body loads all of src into registers before its first store
  // and never touches scratch.
  kAny,
};

// FixedSizeBody<T>: a SIMD body, which trusts its caller's lengths.
template <fftypes::Complex T>
using FixedSizeBody = void(T* dst, const T* src, const T* twiddle, T* scratch);

template <fftypes::Complex T, std::size_t N, FixedSizeBody<T>* kBody,
          fftypes::CodeletFunc<T> kPortable, bool (*kGate)() = ProcessorRunsAVX2,
          FixedSizeOverlap kOverlap = FixedSizeOverlap::kInPlace>
bool RunFixedSize(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) {
  if (src.size() != N || dst.size() < N || twiddle.size() < N || scratch.size() < N) {
    return false;
  }
  if constexpr (kOverlap == FixedSizeOverlap::kInPlace) {
    if (kernels::util::Aliased<T>(N, dst.data(), src.data(), scratch.data())) return false;
  } else if constexpr (kOverlap == FixedSizeOverlap::kReadsFirst) {
    if (kernels::util::ScratchClash<T>(N, dst.data(), src.data(), scratch.data())) return false;
  }
  if (!kGate()) return kPortable(dst, src, twiddle, scratch);
  kBody(dst.data(), src.data(), twiddle.data(), scratch.data());
  return true;
}

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_PROCESSOR_H_
