// The single-precision SSE kernels: their checks and the choice of body.
//
// Fixed-size kernels (the 4-point SSE2 pair and the SSE3 pairs of 8 to 32768
// points): every one tests all four lengths (src exactly N; dst, twiddle and
// scratch at least N), and the 32768-point pair also its permutation table
// (at least 32768 entries), before it reads or writes anything; this holds
// for the 16-point radix-16, 32-point radix-32, 64-point and 128-point
// radix-2 pairs too, which would otherwise write a short dst or scratch. A
// call that passes runs the SSE3 body of single_sse3.cpp on a processor with
// SSE3, elsewhere the portable codelet of the same size and method (the same
// transform within rounding; the 32768-point fallback loads through the
// library's own radix-4-then-2 table, which is the one table its callers
// pass). The 4-point pair needs only SSE2 and always runs its body.
//
// Generic radix-2 kernels: n = 0 true at once; dst, twiddle or scratch
// shorter than n false; n = 1 a copy of the one element (no scaling); a
// length that is not a power of two false; every other power of two (2 and 4
// included) transformed. The SSE3 pair runs the SSE2 body on a processor
// without SSE3 (the same stages, the products formed with SSE2).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/asm/amd64/single_sse.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Table = std::span<const std::int64_t>;

// withTable<body, portable>: the 32768-point contract: src exactly 32768
// elements; dst, twiddle, scratch and the table at least 32768 each, tested
// in that order, and the arrays apart (kernels::util::Aliased), before
// anything is written.
template <sse3_single::TableBody* kBody, CodeletFunc<Complex64> kPortable>
bool withTable(Out64 dst, In64 src, In64 twiddle, Out64 scratch, Table table) {
  // The one length this contract knows; every test below, and the element count handed to Aliased,
  // uses it. A 32768-point transform has fifteen factors of two, 2 * 4^7.
  constexpr std::size_t n = 32768;
  // The tests run left to right and stop at the first failure, so Aliased comes last, once src,
  // dst and scratch are known to hold n elements each. The source must match exactly while the
  // others may be longer: a src of 65536 is refused, a dst of 40000 is accepted.
  if (src.size() != n || dst.size() < n || twiddle.size() < n || scratch.size() < n ||
      table.size() < n ||
      kernels::util::Aliased<Complex64>(n, dst.data(), src.data(), scratch.data())) {
    // No kernel has been entered at this point, so a refused call leaves dst and scratch as they
    // were and the caller can still pick another transform.
    return false;
  }
  // The processor is asked after the argument tests, so a bad call is refused alike with or
  // without SSE3. The portable codelet has no table parameter; the table is dropped here, although
  // its length was still required above. The codelet's own result becomes the result of the call.
  if (!ProcessorRunsSSE3()) return kPortable(dst, src, twiddle, scratch);
  // The body takes bare pointers with no lengths and returns nothing, so the tests above are what
  // bounds its access. Keep them ahead of this call.
  kBody(dst.data(), src.data(), twiddle.data(), scratch.data(), table.data());
  return true;
}

// generic<body, fallback>: the generic radix-2 contract around a body (the
// portable transforms' entry checks, then n a power of two); the fallback
// body runs where the processor lacks the body's set.
template <sse3_single::GenericBody* kBody, sse3_single::GenericBody* kFallback, bool (*kGate)()>
bool generic(Out64 dst, In64 src, In64 twiddle, Out64 scratch) {
  // The condition asks whether the optional holds a value, not whether that value is true. A
  // settled call leaves here with either result, a refusal as well as a finished trivial length;
  // an empty optional means there is still a transform to do.
  if (const std::optional<bool> done = kernels::util::EntryCheck(dst, src, twiddle, scratch)) {
    return *done;
  }
  // Zero and one both pass the bit test below, so they have to be settled by the entry check. A
  // single element must not reach Generic in place or inverse: its copy and scale loops move four
  // floats at a time, which is two elements.
  const std::size_t n = src.size();
  // A power of two has one bit set, so clearing the lowest bit leaves zero: 8 & 7 is 0, while 6 &
  // 5 is 4 and is refused. Generic depends on this. With n = 6 it would count two index bits, and
  // its span 2 stage would start a group at element 4 and touch elements 6 and 7, past the end.
  if ((n & (n - 1)) != 0) return false;
  (kGate() ? kBody : kFallback)(dst.data(), src.data(), twiddle.data(), scratch.data(), n);
  // The bodies return void and cannot report failure; once both checks have passed, the call
  // counts as done.
  return true;
}

}  // namespace

// The 4-point pair names its overlap policy, kAny, instead of taking the default of RunFixedSize,
// so a change of that default would not reach it. The portable codelet is still named as the
// fallback argument, though the gate is ProcessorRunsAll.
bool ForwardSSE2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4, sse2_single::Forward4Radix4,
                      kernels::forwardDIT4Radix4Complex64, ProcessorRunsAll,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}
// Same gate and overlap policy as the forward wrapper; keep the two in step so that a buffer
// layout accepted in one direction is accepted in the other.
bool InverseSSE2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4, sse2_single::Inverse4Radix4,
                      kernels::inverseDIT4Radix4Complex64, ProcessorRunsAll,
                      FixedSizeOverlap::kAny>(d, s, w, x);
}

// The wrappers from here to 16384 points share one pattern: length, SSE3 body, portable codelet,
// gate. The length is written separately from the two function names, so all three must change
// together when a wrapper is copied for a new size.
bool ForwardSSE3Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Forward8Radix2, kernels::forwardDIT8Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Inverse8Radix2, kernels::inverseDIT8Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// Eight is not a power of four (4 * 2), so radix-4 steps alone cannot cover this length and a
// factor of two is left over.
bool ForwardSSE3Size8Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Forward8Radix4, kernels::forwardDIT8Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size8Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Inverse8Radix4, kernels::inverseDIT8Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// The 8-point radix-8 pair is the one SSE3 pair that passes an overlap policy, kReadsFirst; the
// other SSE3 pairs use the default. Replacing its body or its codelet means checking that both
// still fit that policy.
bool ForwardSSE3Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Forward8Radix8, kernels::forwardDIT8Radix8Complex64,
                      ProcessorRunsSSE3, FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
bool InverseSSE3Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8, sse3_single::Inverse8Radix8, kernels::inverseDIT8Radix8Complex64,
                      ProcessorRunsSSE3, FixedSizeOverlap::kReadsFirst>(d, s, w, x);
}
// Sixteen points have three separate pairs, radix-16, radix-2 and radix-4. They differ in body and
// in fallback, so each falls back to the codelet of its own method and not to a shared 16-point
// one.
bool ForwardSSE3Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Forward16Radix16, kernels::forwardDIT16Radix16Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Inverse16Radix16, kernels::inverseDIT16Radix16Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Forward16Radix2, kernels::forwardDIT16Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Inverse16Radix2, kernels::inverseDIT16Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Forward16Radix4, kernels::forwardDIT16Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16, sse3_single::Inverse16Radix4, kernels::inverseDIT16Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// Thirty-two is 2^5, so a pure radix-2 method needs five stages.
bool ForwardSSE3Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Forward32Radix2, kernels::forwardDIT32Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Inverse32Radix2, kernels::inverseDIT32Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size32Radix32Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Forward32Radix32, kernels::forwardDIT32Radix32Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size32Radix32Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Inverse32Radix32, kernels::inverseDIT32Radix32Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// Thirty-two is 4 * 4 * 2: two radix-4 steps and one factor of two. The other Radix4Then2 lengths,
// 128, 512, 2048, 8192 and 32768, are likewise odd powers of two.
bool ForwardSSE3Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Forward32Radix4Then2, kernels::forwardDIT32Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 32, sse3_single::Inverse32Radix4Then2, kernels::inverseDIT32Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, sse3_single::Forward64Radix2, kernels::forwardDIT64Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, sse3_single::Inverse64Radix2, kernels::inverseDIT64Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, sse3_single::Forward64Radix4, kernels::forwardDIT64Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 64, sse3_single::Inverse64Radix4, kernels::inverseDIT64Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// 128 is 2^7, an odd power, so its second pair below is Radix4Then2 where the 64-point one is
// plain Radix4.
bool ForwardSSE3Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, sse3_single::Forward128Radix2, kernels::forwardDIT128Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, sse3_single::Inverse128Radix2, kernels::inverseDIT128Radix2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, sse3_single::Forward128Radix4Then2, kernels::forwardDIT128Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 128, sse3_single::Inverse128Radix4Then2, kernels::inverseDIT128Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// The portable codelets of this pair carry no radix in their names, unlike the radix-4 ones of the
// same length; do not swap the two when editing.
bool ForwardSSE3Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, sse3_single::Forward256Radix2, kernels::forwardDIT256Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, sse3_single::Inverse256Radix2, kernels::inverseDIT256Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, sse3_single::Forward256Radix4, kernels::forwardDIT256Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 256, sse3_single::Inverse256Radix4, kernels::inverseDIT256Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// As with 256 points, the radix-2 fallback is the codelet whose name states no radix.
bool ForwardSSE3Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, sse3_single::Forward512Radix2, kernels::forwardDIT512Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, sse3_single::Inverse512Radix2, kernels::inverseDIT512Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, sse3_single::Forward512Radix4Then2, kernels::forwardDIT512Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 512, sse3_single::Inverse512Radix4Then2, kernels::inverseDIT512Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
// 1024 is 4^5, so radix-4 steps cover it with nothing left over; the same holds for 4096 (4^6) and
// 16384 (4^7). From this length up there is one pair per size and no radix-2 variant.
bool ForwardSSE3Size1024Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 1024, sse3_single::Forward1024Radix4, kernels::forwardDIT1024Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size1024Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 1024, sse3_single::Inverse1024Radix4, kernels::inverseDIT1024Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 2048, sse3_single::Forward2048Radix4Then2, kernels::forwardDIT2048Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 2048, sse3_single::Inverse2048Radix4Then2, kernels::inverseDIT2048Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size4096Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4096, sse3_single::Forward4096Radix4, kernels::forwardDIT4096Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size4096Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 4096, sse3_single::Inverse4096Radix4, kernels::inverseDIT4096Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8192, sse3_single::Forward8192Radix4Then2, kernels::forwardDIT8192Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 8192, sse3_single::Inverse8192Radix4Then2, kernels::inverseDIT8192Radix4Then2Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool ForwardSSE3Size16384Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16384, sse3_single::Forward16384Radix4, kernels::forwardDIT16384Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}
bool InverseSSE3Size16384Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, 16384, sse3_single::Inverse16384Radix4, kernels::inverseDIT16384Radix4Complex64,
                      ProcessorRunsSSE3>(d, s, w, x);
}

// This pair goes through withTable rather than RunFixedSize because its body takes a fifth
// pointer, the permutation table, which the common fixed-size signature has no place for.
bool ForwardSSE3Size32768Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x, Table t) {
  return withTable<sse3_single::Forward32768Radix4Then2,
                   kernels::forwardDIT32768Radix4Then2Complex64>(d, s, w, x, t);
}
// Takes the same five arguments as the forward wrapper under the same tests, so a set of buffers
// accepted there is accepted here.
bool InverseSSE3Size32768Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x, Table t) {
  return withTable<sse3_single::Inverse32768Radix4Then2,
                   kernels::inverseDIT32768Radix4Then2Complex64>(d, s, w, x, t);
}

// Body and fallback are the same function, so the gate's answer cannot change what runs; the SSE2
// pair uses the shared template just for its argument checks.
bool ForwardSSE2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return generic<sse2_single::ForwardGeneric, sse2_single::ForwardGeneric, ProcessorRunsAll>(
      d, s, w, x);
}
bool InverseSSE2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return generic<sse2_single::InverseGeneric, sse2_single::InverseGeneric, ProcessorRunsAll>(
      d, s, w, x);
}
// For n = 8, Generic loads work[1] from src[4] and work[3] from src[6], then runs spans 1, 2 and 4
// with strides 4, 2 and 1, reading twiddles 0, then 0 and 2, then 0 to 3. The table must hold n
// entries, yet the first n/2 are the ones read. Scratch serves as the work buffer when dst equals
// src; otherwise the stages run directly in dst.
bool ForwardSSE3Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return generic<sse3_single::ForwardGeneric, sse2_single::ForwardGeneric, ProcessorRunsSSE3>(
      d, s, w, x);
}
// The inverse takes the same twiddle table as the forward transform, since AddSubProduct
// conjugates each factor as it multiplies; passing an already conjugated table would undo that. It
// also scales by 1/n, 0.125 for n = 8, so forward followed by inverse gives back the input within
// rounding. Body and fallback have one function type, so mixing up the directions would still
// compile: keep both inverse.
bool InverseSSE3Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return generic<sse3_single::InverseGeneric, sse2_single::InverseGeneric, ProcessorRunsSSE3>(
      d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64
