// The registration start-up: the eight row tables go into the two process
// registries, portable before SSE before AVX2 before AVX-512, single before
// double precision at each level; then the mixed-radix stage kernels.
// Registration never looks at the processor and runs no codelet.
#include <span>
#include <string>
#include <vector>

#include "ravel-fft/internal/asm/amd64/mixed_radix_stages.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::kernels {
namespace {

template <Complex T>
void registerRows(registry::CodeletRegistry<T>& reg, std::span<const CodeletRow<T>> rows) {
  std::vector<registry::CodeletEntry<T>> entries;
  entries.reserve(rows.size());
  for (const CodeletRow<T>& row : rows) entries.push_back(row.Entry());
  reg.RegisterTable(entries);
}

}  // namespace

template <Complex T>
registry::CodeletEntry<T> CodeletRow<T>::Entry() const {
  registry::CodeletEntry<T> e;
  e.Size = Size;
  e.Forward = Forward;
  e.Inverse = Inverse;
  e.Algorithm = fftypes::KernelStrategy::kDIT;
  e.SIMDLevel = Level;
  e.Signature = std::string(Signature);
  e.Priority = Priority;
  e.KernelType = Kind;
  e.RankLevel = RankLevel;
  e.RankBelowGeneric = false;
  e.TwiddleSize = TwiddleSize;
  e.PrepareTwiddle = PrepareTwiddle;
  return e;
}

template struct CodeletRow<Complex64>;
template struct CodeletRow<Complex128>;

void registerDITCodelets64(registry::CodeletRegistry<Complex64>& reg) {
  registerRows(reg, ditCodeletRows64());
}

void registerDITCodelets128(registry::CodeletRegistry<Complex128>& reg) {
  registerRows(reg, ditCodeletRows128());
}

void registerSSE2DITCodelets64(registry::CodeletRegistry<Complex64>& reg) {
  registerRows(reg, sse2DITCodeletRows64());
}

void registerSSE2DITCodelets128(registry::CodeletRegistry<Complex128>& reg) {
  registerRows(reg, sse2DITCodeletRows128());
}

void registerAVX2DITCodelets64(registry::CodeletRegistry<Complex64>& reg) {
  registerRows(reg, avx2DITCodeletRows64());
}

void registerAVX2DITCodelets128(registry::CodeletRegistry<Complex128>& reg) {
  registerRows(reg, avx2DITCodeletRows128());
}

void registerAVX512DITCodelets64(registry::CodeletRegistry<Complex64>& reg) {
  registerRows(reg, avx512DITCodeletRows64());
}

void registerAVX512DITCodelets128(registry::CodeletRegistry<Complex128>& reg) {
  registerRows(reg, avx512DITCodeletRows128());
}

}  // namespace ravel::fft::kernels

namespace ravel::fft::registry {

void fillCodeletRegistries(CodeletRegistry<Complex64>& r64, CodeletRegistry<Complex128>& r128) {
  kernels::registerDITCodelets64(r64);
  kernels::registerDITCodelets128(r128);
  kernels::registerSSE2DITCodelets64(r64);
  kernels::registerSSE2DITCodelets128(r128);
  kernels::registerAVX2DITCodelets64(r64);
  kernels::registerAVX2DITCodelets128(r128);
  kernels::registerAVX512DITCodelets64(r64);
  kernels::registerAVX512DITCodelets128(r128);
  // The mixed-radix engine's AVX2 stage kernels go in with the rows, so
  // they are in place before any transform, in the module and in every test.
  asm_amd64::RegisterMixedRadixStageKernels();
}

}  // namespace ravel::fft::registry
