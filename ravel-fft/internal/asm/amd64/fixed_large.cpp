// The single-precision AVX2 fixed-size kernels of 128 to 8192 points: their
// checks and the choice of body. Every kernel tests all four lengths (src
// exactly N; dst, twiddle and scratch at least N) before it reads or writes
// anything. On a processor with AVX2 and FMA a call that passes runs the AVX2
// body of fixed_large_avx2.cpp; elsewhere (a direct caller on an older
// processor) it runs the portable codelet of the same size and method (the
// portable 256- and 512-point radix-2 codelets for the radix-2 pairs), which
// gives the same transform within rounding, so no call executes an
// instruction the processor lacks.
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_large_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;

}  // namespace

bool ForwardAVX2Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, avx2_large::Forward128Radix2,
                      kernels::forwardDIT128Radix2Complex64>(d, s, w, x);
}
bool InverseAVX2Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, avx2_large::Inverse128Radix2,
                      kernels::inverseDIT128Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, avx2_large::Forward128Radix4Then2,
                      kernels::forwardDIT128Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX2Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, avx2_large::Inverse128Radix4Then2,
                      kernels::inverseDIT128Radix4Then2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, avx2_large::Forward256Radix2,
                      kernels::forwardDIT256Complex64>(d, s, w, x);
}
bool InverseAVX2Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, avx2_large::Inverse256Radix2,
                      kernels::inverseDIT256Complex64>(d, s, w, x);
}
bool ForwardAVX2Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, avx2_large::Forward256Radix4,
                      kernels::forwardDIT256Radix4Complex64>(d, s, w, x);
}
bool InverseAVX2Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, avx2_large::Inverse256Radix4,
                      kernels::inverseDIT256Radix4Complex64>(d, s, w, x);
}
bool ForwardAVX2Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, avx2_large::Forward512Radix2,
                      kernels::forwardDIT512Complex64>(d, s, w, x);
}
bool InverseAVX2Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, avx2_large::Inverse512Radix2,
                      kernels::inverseDIT512Complex64>(d, s, w, x);
}
bool ForwardAVX2Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, avx2_large::Forward512Radix4Then2,
                      kernels::forwardDIT512Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX2Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, avx2_large::Inverse512Radix4Then2,
                      kernels::inverseDIT512Radix4Then2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 2048, avx2_large::Forward2048Radix4Then2,
                      kernels::forwardDIT2048Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX2Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 2048, avx2_large::Inverse2048Radix4Then2,
                      kernels::inverseDIT2048Radix4Then2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8192, avx2_large::Forward8192Radix4Then2,
                      kernels::forwardDIT8192Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX2Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8192, avx2_large::Inverse8192Radix4Then2,
                      kernels::inverseDIT8192Radix4Then2Complex64>(d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64
