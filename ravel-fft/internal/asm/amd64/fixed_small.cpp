// The single-precision AVX2 fixed-size kernels of 4 to 64 points: their
// checks and the choice of body. Every kernel tests all four lengths (src
// exactly N; dst, twiddle and scratch at least N) before it reads or writes
// anything, the 16-point radix-16 and 32-point radix-32 pairs included. On a
// processor with AVX2 and FMA a call that passes runs the AVX2 body of
// fixed_small_avx2.cpp; elsewhere (a direct caller on an older processor) it
// runs the portable codelet of the same size and method, which gives the
// same transform within rounding, so no call executes an instruction the
// processor lacks.
#include <cstddef>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/fixed_small_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;

}  // namespace

// The result is false when a length is wrong, and then nothing has been written, so callers must
// test it before using d. The AVX2 body needs neither w nor x, yet both must still hold at least 4
// elements or the call is refused.
bool ForwardAVX2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4, avx2_small::Forward4Radix4,
                      kernels::forwardDIT4Radix4Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
// The opposite rotation and a factor of 0.25 undo the forward transform. For the input 1, 1, 1, 1
// the sums are 2, 2 and the differences 0, 0, giving 4, 0, 0, 0 before scaling and 1, 0, 0, 0
// after it.
bool InverseAVX2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4, avx2_small::Inverse4Radix4,
                      kernels::inverseDIT4Radix4Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool ForwardAVX2Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // The body gathers the samples into a local array and runs all three stages there. It has read
  // all it needs from s and w before it stores to d, and it leaves x alone.
  return RunFixedSize<Complex64, 8, avx2_small::Forward8Radix2,
                      kernels::forwardDIT8Radix2Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, avx2_small::Inverse8Radix2,
                      kernels::inverseDIT8Radix2Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool ForwardAVX2Size8Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // This body loads all eight samples into registers before its first store to the work buffer,
  // but reads w only in the last stage. Overwriting s is therefore harmless, while a work buffer
  // sharing memory with w would spoil the twiddles.
  return RunFixedSize<Complex64, 8, avx2_small::Forward8Radix4,
                      kernels::forwardDIT8Radix4Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
bool InverseAVX2Size8Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, avx2_small::Inverse8Radix4,
                      kernels::inverseDIT8Radix4Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// Sums and differences of samples four apart feed the even and odd halves. A lone 1 at s[4] gives
// a[0] = 1 and b[0] = -1, so d becomes 1, -1, 1, -1, 1, -1, 1, -1.
bool ForwardAVX2Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, avx2_small::Forward8Radix8,
                      kernels::forwardDIT8Radix8Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, avx2_small::Inverse8Radix8,
                      kernels::inverseDIT8Radix8Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
// Sample 9 sits in row 2, column 1 of the 4 x 4 layout, and the result for k = 1, m = 2 lands in
// d[9]. Nothing is stored to d until the last butterfly is done, and x is unused.
bool ForwardAVX2Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, avx2_small::Forward16Radix16,
                      kernels::forwardDIT16Radix16Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, avx2_small::Inverse16Radix16,
                      kernels::inverseDIT16Radix16Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool ForwardAVX2Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // The twiddle step halves as the span doubles: 8, 4, 2, then 1. Span 4 thus uses entries 0, 2, 4
  // and 6, and span 8 uses entries 0 to 7.
  return RunFixedSize<Complex64, 16, avx2_small::Forward16Radix2,
                      kernels::forwardDIT16Radix2Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool InverseAVX2Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, avx2_small::Inverse16Radix2,
                      kernels::inverseDIT16Radix2Complex64, ProcessorRunsAVX2,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
bool ForwardAVX2Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // Unlike the smaller bodies, this one alternates loads from s with stores to the work buffer, so
  // a partial overlap of the two could destroy samples not yet read. The highest twiddle used is
  // w[9], from j = 3 and q = 3.
  return RunFixedSize<Complex64, 16, avx2_small::Forward16Radix4,
                      kernels::forwardDIT16Radix4Complex64>(d, s, w, x);
}
bool InverseAVX2Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, avx2_small::Inverse16Radix4,
                      kernels::inverseDIT16Radix4Complex64>(d, s, w, x);
}
bool ForwardAVX2Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, avx2_small::Forward32Radix2,
                      kernels::forwardDIT32Radix2Complex64>(d, s, w, x);
}
bool InverseAVX2Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, avx2_small::Inverse32Radix2,
                      kernels::inverseDIT32Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size32Radix32Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // The first phase writes x while it still reads s and w, so x must be separate from both. It
  // finishes with s before the second phase stores to d, which is why d may start at s. The
  // largest twiddle index is 3 * 7 = 21.
  return RunFixedSize<Complex64, 32, avx2_small::Forward32Radix32,
                      kernels::forwardDIT32Radix32Complex64>(d, s, w, x);
}
bool InverseAVX2Size32Radix32Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, avx2_small::Inverse32Radix32,
                      kernels::inverseDIT32Radix32Complex64>(d, s, w, x);
}
bool ForwardAVX2Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // As 32 is 4 * 4 * 2, two radix-4 stages build blocks of 16 and one radix-2 stage joins them.
  // The permutation must match this stage order, so the plain bit-reversal table would not do
  // here.
  return RunFixedSize<Complex64, 32, avx2_small::Forward32Radix4Then2,
                      kernels::forwardDIT32Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX2Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, avx2_small::Inverse32Radix4Then2,
                      kernels::inverseDIT32Radix4Then2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // Six doublings lead from 1 to 64 points. The last stage, span 32, steps through w one entry at
  // a time and uses entries 0 to 31.
  return RunFixedSize<Complex64, 64, avx2_small::Forward64Radix2,
                      kernels::forwardDIT64Radix2Complex64>(d, s, w, x);
}
bool InverseAVX2Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, avx2_small::Inverse64Radix2,
                      kernels::inverseDIT64Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX2Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  // Three radix-4 stages suffice because 64 is 4 * 4 * 4. At span 16 the third leg reads every
  // third twiddle, up to w[45] for j = 15.
  return RunFixedSize<Complex64, 64, avx2_small::Forward64Radix4,
                      kernels::forwardDIT64Radix4Complex64>(d, s, w, x);
}
bool InverseAVX2Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, avx2_small::Inverse64Radix4,
                      kernels::inverseDIT64Radix4Complex64>(d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64
