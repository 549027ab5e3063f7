// File: ravel-fft/internal/kernels/codelet_rows.h
//
// The codelet library's registration: eight constant row tables, one per
// instruction-set level and precision, through which every codelet and SIMD
// kernel becomes a row of the two codelet registries (registry.h).
//
//   portable   ditCodeletRows64 (44 rows), ditCodeletRows128 (43)
//   SSE        sse2DITCodeletRows64 (22: one sse2, 21 sse3), ...128 (22, sse2)
//   AVX2       avx2DITCodeletRows64 (26), avx2DITCodeletRows128 (22)
//   AVX-512    avx512DITCodeletRows64 (19), avx512DITCodeletRows128 (14)
//
// Every row is registered on every machine: registration never looks at the
// processor, the registry's lookup does (by the row's level). The rows of a
// table are registered in table order, and the tables in the order above,
// single before double precision at each level (fillCodeletRegistries); ties
// of level and priority keep that order in the registries.
//
// The tables are compile-time constants (no code runs to build them); the
// register functions convert them into registry rows and publish one map per
// table. They run once, when the process registries are first created
// (registry::Registry64/Registry128), so every image sees the same rows
// whatever its start-up order. Nothing here executes a codelet.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_CODELET_ROWS_H_
#define RAVEL_FFT_INTERNAL_KERNELS_CODELET_ROWS_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::kernels {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// CodeletRow<T>: one row of a table, the constant form of a
// registry::CodeletEntry (every row carries the decimation-in-time strategy
// and RankBelowGeneric false).
template <Complex T>
struct CodeletRow {
  std::int64_t Size = 0;
  std::string_view Signature;
  std::int64_t Priority = 0;
  registry::KernelType Kind = registry::KernelType::kDIT;
  registry::SIMDLevel Level = registry::SIMDLevel::kGeneric;
  CodeletFunc<T> Forward = nullptr;
  CodeletFunc<T> Inverse = nullptr;
  // Prepared twiddle table: both set (driver rows) or both empty.
  registry::TwiddleSizeFunc TwiddleSize = nullptr;
  registry::PrepareTwiddleFunc<T> PrepareTwiddle = nullptr;
  // When not generic, the level the row sorts under instead of Level.
  registry::SIMDLevel RankLevel = registry::SIMDLevel::kGeneric;
  // The SIMD kernel the row's routines rest on (the forward member; the
  // inverse twin has Inverse in place of Forward), empty for rows that run
  // portable code only.
  std::string_view Kernel;

  // Entry(): the registry row.
  registry::CodeletEntry<T> Entry() const;
};

// How the tables spell their rows: a routine pair with the plain table
// (PairRow), the same with the SIMD kernel it rests on (KernelRow), and a
// driver pair with its prepared-table functions (DriverRow).
template <Complex T>
constexpr CodeletRow<T> PairRow(std::int64_t n, std::string_view signature, std::int64_t priority,
                                registry::KernelType kind, registry::SIMDLevel level,
                                CodeletFunc<T> forward, CodeletFunc<T> inverse) {
  CodeletRow<T> row;
  row.Size = n;
  row.Signature = signature;
  row.Priority = priority;
  row.Kind = kind;
  row.Level = level;
  row.Forward = forward;
  row.Inverse = inverse;
  return row;
}

template <Complex T>
constexpr CodeletRow<T> KernelRow(std::int64_t n, std::string_view signature, std::int64_t priority,
                                  registry::KernelType kind, registry::SIMDLevel level,
                                  CodeletFunc<T> forward, CodeletFunc<T> inverse,
                                  std::string_view kernel) {
  CodeletRow<T> row = PairRow<T>(n, signature, priority, kind, level, forward, inverse);
  row.Kernel = kernel;
  return row;
}

template <Complex T>
constexpr CodeletRow<T> DriverRow(std::int64_t n, std::string_view signature, std::int64_t priority,
                                  registry::SIMDLevel level, CodeletFunc<T> forward,
                                  CodeletFunc<T> inverse, registry::TwiddleSizeFunc twiddleSize,
                                  registry::PrepareTwiddleFunc<T> prepare,
                                  std::string_view kernel) {
  CodeletRow<T> row = KernelRow<T>(n, signature, priority, registry::KernelType::kDIT, level,
                                   forward, inverse, kernel);
  row.TwiddleSize = twiddleSize;
  row.PrepareTwiddle = prepare;
  return row;
}

// The eight tables, in registration order.
std::span<const CodeletRow<Complex64>> ditCodeletRows64();
std::span<const CodeletRow<Complex128>> ditCodeletRows128();
std::span<const CodeletRow<Complex64>> sse2DITCodeletRows64();
std::span<const CodeletRow<Complex128>> sse2DITCodeletRows128();
std::span<const CodeletRow<Complex64>> avx2DITCodeletRows64();
std::span<const CodeletRow<Complex128>> avx2DITCodeletRows128();
std::span<const CodeletRow<Complex64>> avx512DITCodeletRows64();
std::span<const CodeletRow<Complex128>> avx512DITCodeletRows128();

// The registration routines: each registers its table, in table order, with
// the given registry (one published map per table).
void registerDITCodelets64(registry::CodeletRegistry<Complex64>& reg);
void registerDITCodelets128(registry::CodeletRegistry<Complex128>& reg);
void registerSSE2DITCodelets64(registry::CodeletRegistry<Complex64>& reg);
void registerSSE2DITCodelets128(registry::CodeletRegistry<Complex128>& reg);
void registerAVX2DITCodelets64(registry::CodeletRegistry<Complex64>& reg);
void registerAVX2DITCodelets128(registry::CodeletRegistry<Complex128>& reg);
void registerAVX512DITCodelets64(registry::CodeletRegistry<Complex64>& reg);
void registerAVX512DITCodelets128(registry::CodeletRegistry<Complex128>& reg);

// The 32768-point SSE adapters: each hands its four spans and the
// permutation bitrevSize32768Radix4Then2 to the 32768-point SIMD kernel of
// its precision and direction (asm/amd64/fixed_size_kernels.h) and returns
// that kernel's answer unchanged; they check nothing themselves. The kernel
// refuses (false, nothing written) unless src holds exactly 32768 elements
// and dst, twiddle and scratch at least 32768 each.
bool forwardDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch);
bool inverseDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch);
bool forwardDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch);
bool inverseDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_CODELET_ROWS_H_
