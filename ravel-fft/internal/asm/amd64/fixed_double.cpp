// The double-precision AVX2 fixed-size kernels of 4, 8, 16, 32, 64 and 512
// points: their checks and the choice of body. Every kernel tests all four
// lengths (src exactly N; dst, twiddle and scratch at least N) before it
// reads or writes anything. On a processor with AVX2 and FMA a call that
// passes runs the AVX2 body of fixed_double_avx2.cpp; elsewhere (a direct
// caller on an older processor) it runs the portable codelet of the same
// size and method (the general radix-2 transform for the 512-point radix-2
// pair), which gives the same transform within rounding, so no call
// executes an instruction the processor lacks.
#include <cstddef>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_double_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/dit.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;

}  // namespace

// The size, the body and the fallback are all template arguments, and the compiler cannot tell
// whether they belong together: the body's type does not carry N, and the forward and inverse
// codelets share one type. Change them as a set. An N smaller than the body's own size would let
// short arrays through the length checks. With N = 4, a source of 4 and a destination of 6 pass
// the length checks, while a source of 5 is refused.
bool ForwardAVX2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 4, avx2_double::Forward4Radix4,
                      kernels::forwardDIT4Radix4Complex128>(d, s, w, x);
}
// Direction is not a run-time flag. It lies entirely in the two functions named here, so both must
// be inverse ones, or the result would depend on the processor.
bool InverseAVX2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 4, avx2_double::Inverse4Radix4,
                      kernels::inverseDIT4Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  // The overlap policy is the last template argument, so the processor check before it has to be
  // spelled out as well. The kernels that pass neither take the defaults of RunFixedSize.
  return RunFixedSize<Complex128, 8, avx2_double::Forward8Radix2,
                      kernels::forwardDIT8Radix2Complex128, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 8, avx2_double::Inverse8Radix2,
                      kernels::inverseDIT8Radix2Complex128, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
// Unlike the radix-2 and radix-8 pairs of this size, this pair leaves the overlap policy at its
// default, so the three 8-point pairs are not interchangeable for callers whose arrays overlap.
bool ForwardAVX2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 8, avx2_double::Forward8Radix4,
                      kernels::forwardDIT8Radix4Complex128>(d, s, w, x);
}
bool InverseAVX2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 8, avx2_double::Inverse8Radix4,
                      kernels::inverseDIT8Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  // Names kAny explicitly, like the 8-point radix-2 pair; the inverse below must keep the same
  // policy so that both directions accept the same arrays.
  return RunFixedSize<Complex128, 8, avx2_double::Forward8Radix8,
                      kernels::forwardDIT8Radix8Complex128, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 8, avx2_double::Inverse8Radix8,
                      kernels::inverseDIT8Radix8Complex128, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool ForwardAVX2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 16, avx2_double::Forward16Radix2,
                      kernels::forwardDIT16Radix2Complex128>(d, s, w, x);
}
bool InverseAVX2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 16, avx2_double::Inverse16Radix2,
                      kernels::inverseDIT16Radix2Complex128>(d, s, w, x);
}
// Takes the same arguments as the 16-point radix-2 pair above but names the radix-4 body and
// codelet, so the two pairs may differ in rounding.
bool ForwardAVX2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 16, avx2_double::Forward16Radix4,
                      kernels::forwardDIT16Radix4Complex128>(d, s, w, x);
}
bool InverseAVX2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 16, avx2_double::Inverse16Radix4,
                      kernels::inverseDIT16Radix4Complex128>(d, s, w, x);
}
// The name gives no method, but both the body and the fallback are the radix-2 ones.
bool ForwardAVX2Size32Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 32, avx2_double::Forward32Radix2,
                      kernels::forwardDIT32Radix2Complex128>(d, s, w, x);
}
bool InverseAVX2Size32Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 32, avx2_double::Inverse32Radix2,
                      kernels::inverseDIT32Radix2Complex128>(d, s, w, x);
}
// 32 is 4 * 4 * 2, not a power of four, so a radix-4 plan needs one factor of 2. The fallback is
// also the portable codelet of the emulated 32-point double member in fixed_avx512_test.cpp, so a
// change to it reaches both.
bool ForwardAVX2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 32, avx2_double::Forward32Radix4Then2,
             kernels::forwardDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool InverseAVX2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 32, avx2_double::Inverse32Radix4Then2,
             kernels::inverseDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardAVX2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 64, avx2_double::Forward64Radix2,
                      kernels::forwardDIT64Radix2Complex128>(d, s, w, x);
}
bool InverseAVX2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 64, avx2_double::Inverse64Radix2,
                      kernels::inverseDIT64Radix2Complex128>(d, s, w, x);
}
// 64 is 4 * 4 * 4, so radix 4 divides it evenly and no extra factor of 2 is needed.
bool ForwardAVX2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 64, avx2_double::Forward64Radix4,
                      kernels::forwardDIT64Radix4Complex128>(d, s, w, x);
}
bool InverseAVX2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 64, avx2_double::Inverse64Radix4,
                      kernels::inverseDIT64Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  // The fallback has no size in its type or arguments here, so it has to learn it from the spans
  // it is given; the source is checked to be exactly 512 long.
  return RunFixedSize<Complex128, 512, avx2_double::Forward512Radix2,
                      kernels::ditForwardComplex128>(d, s, w, x);
}
bool InverseAVX2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 512, avx2_double::Inverse512Radix2,
                      kernels::ditInverseComplex128>(d, s, w, x);
}
// 512 is 4 * 4 * 4 * 4 * 2, again with one factor of 2 left over. This pair has a fallback written
// for its size, so on a processor without AVX2 it runs different code from the radix-2 pair above.
bool ForwardAVX2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 512, avx2_double::Forward512Radix4Then2,
             kernels::forwardDIT512Radix4Then2Complex128>(d, s, w, x);
}
bool InverseAVX2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, 512, avx2_double::Inverse512Radix4Then2,
             kernels::inverseDIT512Radix4Then2Complex128>(d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64
