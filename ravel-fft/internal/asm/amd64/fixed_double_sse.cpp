// The double-precision SSE2 fixed-size kernels of 4 to 32768 points
// (fixed_size_kernels.h) and the generic double-precision SSE2 pair
// (amd64.h): their checks and the call of their bodies.
//
// Every fixed-size kernel tests all four lengths (src exactly N; dst,
// twiddle and scratch at least N), and the 32768-point kernels also their
// index table (at least 32768 entries), before they read or write anything;
// so a caller that passes a short dst or scratch gets false, never a write
// past its end. This includes the 8-point inverses, which use scratch on
// every call. SSE2 is part of x86-64, so every call that passes the checks
// runs its SSE2 body (fixed_double_sse2.cpp).
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_double_sse2.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;
using Table = std::span<const std::int64_t>;

// The body, the length and the portable counterpart are template arguments, so a mismatch between
// N and its body is not caught by the type system: each wrapper below must name the two together.
// kOverlap states what the body tolerates. The default suits bodies that gather straight from src
// into a work buffer; only the 4- and 8-point bodies, which hold all their input in registers
// before the first store, are given another value.
template <std::size_t N, sse2_double::Body* kBody, CodeletFunc<Complex128> kPortable,
          FixedSizeOverlap kOverlap = FixedSizeOverlap::kInPlace>
bool Run(Out128 dst, In128 src, In128 twiddle, Out128 scratch) {
  return RunFixedSize<Complex128, N, kBody, kPortable, ProcessorRunsAll, kOverlap>(
      dst, src, twiddle, scratch);
}

// RunWithTable<body>: the 32768-point kernels: the four lengths, then the
// table's and the arrays' overlap (kernels::util::Aliased), then the body.
template <sse2_double::TableBody* kBody>
bool RunWithTable(Out128 dst, In128 src, In128 twiddle, Out128 scratch, Table table) {
  constexpr std::size_t n = 32768;
  // src must match exactly because the transform length is fixed, while the other arrays may be
  // longer and only their first n entries are used. With the lengths tested first, the overlap
  // test can treat all three arrays as n values long. The entries of table are not examined: the
  // body uses them directly as indexes into src, so the caller must supply values in [0, 32768).
  if (src.size() != n || dst.size() < n || twiddle.size() < n || scratch.size() < n ||
      table.size() < n ||
      kernels::util::Aliased<Complex128>(n, dst.data(), src.data(), scratch.data())) {
    // Nothing has been written at this point, so after a false the caller can still run another
    // transform on the same arrays.
    return false;
  }
  // The body works in dst unless dst equals src, when it works in scratch and brings the result
  // back in its last step.
  kBody(dst.data(), src.data(), twiddle.data(), scratch.data(), table.data());
  return true;
}

}  // namespace

// The body loads all four inputs before it stores one and touches neither w nor x, hence kAny. For
// inputs 1, 2, 3, 4 the butterfly has b0 = 4, b1 = -2, b2 = 6 and b3 = 2i, which gives 10, -2+2i,
// -2, -2-2i.
bool ForwardSSE2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<4, sse2_double::Forward4Radix4, kernels::forwardDIT4Radix4Complex128,
             FixedSizeOverlap::kAny>(d, s, w, x);
}
// Rotates by +i instead of -i and scales in registers before storing: 10, -2+2i, -2, -2-2i becomes
// 4, 8, 12, 16 and, times 1/4, again 1, 2, 3, 4.
bool InverseSSE2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<4, sse2_double::Inverse4Radix4, kernels::inverseDIT4Radix4Complex128,
             FixedSizeOverlap::kAny>(d, s, w, x);
}
// Inputs and the twiddles w[1] and w[3] are all read before the first store, and the results go
// straight to dst, so writing over src is harmless and x stays untouched.
bool ForwardSSE2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Forward8Radix2, kernels::forwardDIT8Radix2Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// The results pass through x: eight unscaled stores, then a loop that reloads and scales them one
// by one. If dst began at x + 1, storing dst[0] would overwrite x[1] before it was scaled, so dst
// must not begin inside x after its first element.
bool InverseSSE2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Inverse8Radix2, kernels::inverseDIT8Radix2Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// Unlike the other two forward 8-point kernels, this one writes x when d equals s: the results go
// there first and are then copied to d.
bool ForwardSSE2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Forward8Radix4, kernels::forwardDIT8Radix4Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// Takes the same route through x as the other 8-point inverses; the work-buffer choice of the
// forward does not apply here. The middle odd leg is multiplied by the conjugate of w[2], where
// the radix-2 and radix-8 bodies use an exact rotation.
bool InverseSSE2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Inverse8Radix4, kernels::inverseDIT8Radix4Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
bool ForwardSSE2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Forward8Radix8, kernels::forwardDIT8Radix8Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// An input of 8 followed by seven zeros gives eight unscaled values of 8 and, after the factor
// 1/8, eight ones.
bool InverseSSE2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8, sse2_double::Inverse8Radix8, kernels::inverseDIT8Radix8Complex128,
             FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// From 16 points on, the body no longer holds all input in registers. The first group reads
// src[0], src[8], src[4], src[12] and writes places 0 to 3, while src[1] is read only two groups
// later; this is why a call with d equal to s must work in x.
bool ForwardSSE2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16, sse2_double::Forward16Radix2, kernels::forwardDIT16Radix2Complex128>(d, s, w, x);
}
// Takes the same twiddle table as the forward, since the body conjugates each entry as it loads
// it; a caller that passes conjugated entries would undo that.
bool InverseSSE2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16, sse2_double::Inverse16Radix2, kernels::inverseDIT16Radix2Complex128>(d, s, w, x);
}
// Reorders by base-4 digits, so place 1 takes src[4], not src[8] as in the radix-2 kernel. The
// span-4 stage then reads twiddles up to w[9], for leg 3 of butterfly 3.
bool ForwardSSE2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16, sse2_double::Forward16Radix4, kernels::forwardDIT16Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16, sse2_double::Inverse16Radix4, kernels::inverseDIT16Radix4Complex128>(d, s, w, x);
}
// The merged first stage reads only even table entries, whose reversal is below N/2, so adding N/2
// stays in range: for place 2 the reversal is 8, and src[8] is paired with src[24].
bool ForwardSSE2Size32Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<32, sse2_double::Forward32Radix2, kernels::forwardDIT32Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size32Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<32, sse2_double::Inverse32Radix2, kernels::inverseDIT32Radix2Complex128>(d, s, w, x);
}
// 32 is not a power of four, but 32/2 = 4 * 4 is: two radix-4 stages build two 16-point
// transforms, and a radix-2 stage of span 16 joins them.
bool ForwardSSE2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<32, sse2_double::Forward32Radix4Then2,
             kernels::forwardDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<32, sse2_double::Inverse32Radix4Then2,
             kernels::inverseDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<64, sse2_double::Forward64Radix2, kernels::forwardDIT64Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<64, sse2_double::Inverse64Radix2, kernels::inverseDIT64Radix2Complex128>(d, s, w, x);
}
// Three radix-4 stages do the work of six radix-2 ones. The highest twiddle index is 3 * 15 = 45,
// in the span-16 stage.
bool ForwardSSE2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<64, sse2_double::Forward64Radix4, kernels::forwardDIT64Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<64, sse2_double::Inverse64Radix4, kernels::inverseDIT64Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size128Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<128, sse2_double::Forward128Radix2,
             kernels::forwardDIT128Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size128Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<128, sse2_double::Inverse128Radix2,
             kernels::inverseDIT128Radix2Complex128>(d, s, w, x);
}
// Despite its name, the body runs no radix-4 stage with twiddles. It gathers in bit-reversed
// order, makes a separate four-point pass and finishes with radix-2 stages of spans 4 to 64, so it
// does not share the permutation of the other radix-4-then-2 sizes.
bool ForwardSSE2Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<128, sse2_double::Forward128Radix4Then2,
             kernels::forwardDIT128Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<128, sse2_double::Inverse128Radix4Then2,
             kernels::inverseDIT128Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size256Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<256, sse2_double::Forward256Radix2, kernels::forwardDIT256Complex128>(d, s, w, x);
}
bool InverseSSE2Size256Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<256, sse2_double::Inverse256Radix2, kernels::inverseDIT256Complex128>(d, s, w, x);
}
bool ForwardSSE2Size256Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<256, sse2_double::Forward256Radix4,
             kernels::forwardDIT256Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size256Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<256, sse2_double::Inverse256Radix4,
             kernels::inverseDIT256Radix4Complex128>(d, s, w, x);
}
// At this size the reordering and the span-1 stage are two separate passes, where the smaller
// radix-2 kernels merge them.
bool ForwardSSE2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<512, sse2_double::Forward512Radix2, kernels::forwardDIT512Complex128>(d, s, w, x);
}
bool InverseSSE2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<512, sse2_double::Inverse512Radix2, kernels::inverseDIT512Complex128>(d, s, w, x);
}
// Four radix-4 stages, of spans 1, 4, 16 and 64, leave two 256-point transforms for the last
// radix-2 stage.
bool ForwardSSE2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<512, sse2_double::Forward512Radix4Then2,
             kernels::forwardDIT512Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<512, sse2_double::Inverse512Radix4Then2,
             kernels::inverseDIT512Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size1024Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<1024, sse2_double::Forward1024Radix4,
             kernels::forwardDIT1024Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size1024Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<1024, sse2_double::Inverse1024Radix4,
             kernels::inverseDIT1024Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size2048Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<2048, sse2_double::Forward2048Radix4Then2,
             kernels::forwardDIT2048Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size2048Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<2048, sse2_double::Inverse2048Radix4Then2,
             kernels::inverseDIT2048Radix4Then2Complex128>(d, s, w, x);
}
// 4096 is 4 to the sixth power, so six radix-4 stages, the last of span 1024, complete the
// transform without a radix-2 stage.
bool ForwardSSE2Size4096Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<4096, sse2_double::Forward4096Radix4,
             kernels::forwardDIT4096Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size4096Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<4096, sse2_double::Inverse4096Radix4,
             kernels::inverseDIT4096Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size8192Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8192, sse2_double::Forward8192Radix4Then2,
             kernels::forwardDIT8192Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size8192Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<8192, sse2_double::Inverse8192Radix4Then2,
             kernels::inverseDIT8192Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size16384Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16384, sse2_double::Forward16384Radix4,
             kernels::forwardDIT16384Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size16384Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run<16384, sse2_double::Inverse16384Radix4,
             kernels::inverseDIT16384Radix4Complex128>(d, s, w, x);
}

// The only size whose permutation comes from the caller. t must be the radix-4-then-2 order of
// 32768 points: seven radix-4 stages form two 16384-point halves, which the span-16384 stage
// joins, and another order would give wrong results without a false.
bool ForwardSSE2Size32768Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x,
                                                  Table t) {
  return RunWithTable<sse2_double::Forward32768Radix4Then2>(d, s, w, x, t);
}
// Uses the same t and w as the forward: the gather is identical, and only the rotation, the
// conjugated twiddles and the final factor 1/32768 differ.
bool InverseSSE2Size32768Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x,
                                                  Table t) {
  return RunWithTable<sse2_double::Inverse32768Radix4Then2>(d, s, w, x, t);
}

// The generic double-precision SSE2 pair declines every call by design,
// before it looks at anything: the engines then fall through to their
// portable transforms, and the fixed sizes above have their own kernels.
bool ForwardSSE2Complex128Asm(Out128, In128, In128, Out128) { return false; }
bool InverseSSE2Complex128Asm(Out128, In128, In128, Out128) { return false; }

}  // namespace ravel::fft::asm_amd64
