// Portable stand-ins for the SIMD kernels that the codelet registration
// rows name and that are not written yet: each keeps its kernel's contract
// (the same refusals, the plain twiddle table, the inverse scaled by 1/N) and
// computes with the portable codelet of its size (of the same method where
// the portable library has one). They never refuse a call the kernel takes,
// so a row on a stand-in always transforms. standins.h lists them; each SIMD
// kernel that is written replaces its stand-in here and leaves that list.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;
using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;
using Table = std::span<const std::int64_t>;

// fixedSize<T, N, portable>: the fixed-size kernel contract (src exactly N,
// the other spans at least N) around the portable N-point codelet, which
// serves in-place calls and leaves everything beyond N untouched.
template <Complex T, std::size_t N, CodeletFunc<T> kPortable>
bool fixedSize(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
               std::span<T> scratch) {
  // The length test comes before any element is read or written, so a refused call leaves dst and
  // scratch as they were. Lengths count complex values, not bytes. With N = 8, a src of 8 passes
  // with a dst of 16 and 8 entries each in twiddle and scratch; a src of 16 is refused, and so is
  // an empty span in any position.
  if (src.size() != N || dst.size() < N || twiddle.size() < N || scratch.size() < N) {
    return false;
  }
  // The spans go on at their full length, so the codelet has to work from its own built-in size
  // and not from dst.size(). Its return value is handed back unchanged, so a false from the
  // codelet reaches the caller looking just like a failed length test.
  return kPortable(dst, src, twiddle, scratch);
}

// withTable<T, portable>: the 32768-point kernels' contract. The portable
// codelet loads through bitrevSize32768Radix4Then2, the one table the SSE
// adapters pass.
template <Complex T, CodeletFunc<T> kPortable>
bool withTable(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
               std::span<T> scratch, Table table) {
  // 32768 is 2^15, or 4^7 times 2, which is why the codelets used with this template are radix-4
  // with one radix-2 step. The size is fixed here and is not a template argument, so the template
  // serves this one length.
  constexpr std::size_t n = 32768;
  // The table is held to the same minimum as the buffers, counted in 64-bit entries: 32768 of
  // them, or 262144 bytes. Only its length is tested. A table of the right length with other
  // contents passes.
  if (src.size() != n || dst.size() < n || twiddle.size() < n || scratch.size() < n ||
      table.size() < n) {
    return false;
  }
  // The table stops here and is not handed to the codelet, which brings its own load order. The
  // caller's table therefore decides whether the call is accepted but has no effect on the values
  // computed.
  return kPortable(dst, src, twiddle, scratch);
}

}  // namespace

// The size appears twice, as the template argument 4 and inside the codelet's name. CodeletFunc
// carries the element type but no length, so a mismatch between the two would still compile;
// change both together.
bool ForwardSSE2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 4, kernels::forwardDIT4Radix4Complex64>(d, s, w, x);
}
// Nothing in the wrapper scales the result, so the factor 1/4 has to come from the inverse
// codelet. For example, 1, 0, 0, 0 transforms forward to 1, 1, 1, 1, and the inverse sums these to
// 4 and divides by 4 to give back 1.
bool InverseSSE2Size4Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 4, kernels::inverseDIT4Radix4Complex64>(d, s, w, x);
}

// Two methods exist for 8 single-precision points here, radix-2 (8 = 2 x 2 x 2) and radix-8 in one
// step. They accept the same calls and compute the same transform, but may differ in the last bits
// because the roundings fall in different places.
bool ForwardSSE3Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::forwardDIT8Radix2Complex64>(d, s, w, x);
}
bool InverseSSE3Size8Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::inverseDIT8Radix2Complex64>(d, s, w, x);
}
// The radix-8 entry has its own codelet, so results compared against the radix-2 pair need a
// tolerance, not an exact match.
bool ForwardSSE3Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::forwardDIT8Radix8Complex64>(d, s, w, x);
}
bool InverseSSE3Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::inverseDIT8Radix8Complex64>(d, s, w, x);
}
// Size 16 comes in three methods: one radix-16 step, four radix-2 levels, or two radix-4 levels
// (16 = 4 x 4). All three use the same minimum lengths, so a caller can move between them without
// resizing its buffers.
bool ForwardSSE3Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::forwardDIT16Radix16Complex64>(d, s, w, x);
}
bool InverseSSE3Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::inverseDIT16Radix16Complex64>(d, s, w, x);
}
// The forward and inverse entries take the same plain twiddle table. The direction lies in the
// codelet chosen, so passing the forward codelet to an inverse entry would compile and return true
// with the wrong transform.
bool ForwardSSE3Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::forwardDIT16Radix2Complex64>(d, s, w, x);
}
bool InverseSSE3Size16Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::inverseDIT16Radix2Complex64>(d, s, w, x);
}
// Radix-4 alone fits the sizes that are powers of four: 16, 64, 256, 1024, 4096 and 16384 in this
// family.
bool ForwardSSE3Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::forwardDIT16Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size16Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::inverseDIT16Radix4Complex64>(d, s, w, x);
}
// At 32 points, src must hold exactly 32 values. A caller with a longer signal has to pass a
// subspan, because a src of 64 is refused and not cut down.
bool ForwardSSE3Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::forwardDIT32Radix2Complex64>(d, s, w, x);
}
bool InverseSSE3Size32Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::inverseDIT32Radix2Complex64>(d, s, w, x);
}
// 32 is not a power of four, so the mixed method splits it as 4 x 4 x 2. The same pattern returns
// at 128, 512, 2048 and 8192.
bool ForwardSSE3Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::forwardDIT32Radix4Then2Complex64>(d, s, w, x);
}
bool InverseSSE3Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::inverseDIT32Radix4Then2Complex64>(d, s, w, x);
}
// 64 is both 2^6 and 4^3, so it has a pure radix-2 pair and a pure radix-4 pair, each bound to its
// own codelet.
bool ForwardSSE3Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::forwardDIT64Radix2Complex64>(d, s, w, x);
}
bool InverseSSE3Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::inverseDIT64Radix2Complex64>(d, s, w, x);
}
// Three radix-4 levels replace the six radix-2 levels of the pair above; the length checks stay
// the same because they depend on N alone.
bool ForwardSSE3Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::forwardDIT64Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::inverseDIT64Radix4Complex64>(d, s, w, x);
}
// 128 = 2^7, so the pure radix-2 method needs seven levels.
bool ForwardSSE3Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::forwardDIT128Radix2Complex64>(d, s, w, x);
}
bool InverseSSE3Size128Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::inverseDIT128Radix2Complex64>(d, s, w, x);
}
// The mixed split is 4 x 4 x 4 x 2 = 128, which gives four levels.
bool ForwardSSE3Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::forwardDIT128Radix4Then2Complex64>(d, s, w, x);
}
bool InverseSSE3Size128Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::inverseDIT128Radix4Then2Complex64>(d, s, w, x);
}
// The codelet for this radix-2 entry has no radix in its name, unlike those at 128 and below. The
// radix-4 pair that follows names its radix, so take care not to swap the two when editing.
bool ForwardSSE3Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::forwardDIT256Complex64>(d, s, w, x);
}
bool InverseSSE3Size256Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::inverseDIT256Complex64>(d, s, w, x);
}
// 256 = 4^4, so no closing radix-2 step is needed.
bool ForwardSSE3Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::forwardDIT256Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size256Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::inverseDIT256Radix4Complex64>(d, s, w, x);
}
// As at 256, the codelet bound to the radix-2 entry carries only its size in its name. The
// mixed-radix one below has the longer name.
bool ForwardSSE3Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 512, kernels::forwardDIT512Complex64>(d, s, w, x);
}
bool InverseSSE3Size512Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 512, kernels::inverseDIT512Complex64>(d, s, w, x);
}
// 512 = 4^4 x 2. This is the last size in the single-precision SSE3 family with two methods; from
// 1024 up each size has one.
bool ForwardSSE3Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 512, kernels::forwardDIT512Radix4Then2Complex64>(d, s, w, x);
}
bool InverseSSE3Size512Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 512, kernels::inverseDIT512Radix4Then2Complex64>(d, s, w, x);
}
// 1024 = 4^5. Scratch must hold 1024 values as well, even for a call whose dst and src are
// different buffers, because the length test does not look at whether they overlap.
bool ForwardSSE3Size1024Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 1024, kernels::forwardDIT1024Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size1024Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 1024, kernels::inverseDIT1024Radix4Complex64>(d, s, w, x);
}
// 2048 = 4^5 x 2, so the size sits between two powers of four and takes the mixed codelet.
bool ForwardSSE3Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 2048, kernels::forwardDIT2048Radix4Then2Complex64>(d, s, w, x);
}
bool InverseSSE3Size2048Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 2048, kernels::inverseDIT2048Radix4Then2Complex64>(d, s, w, x);
}
// 4096 = 4^6. A twiddle table made for a larger transform would pass the length test, since only a
// minimum is checked, but its entries would be spaced for the wrong size.
bool ForwardSSE3Size4096Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 4096, kernels::forwardDIT4096Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size4096Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 4096, kernels::inverseDIT4096Radix4Complex64>(d, s, w, x);
}
// 8192 = 4^6 x 2.
bool ForwardSSE3Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8192, kernels::forwardDIT8192Radix4Then2Complex64>(d, s, w, x);
}
bool InverseSSE3Size8192Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8192, kernels::inverseDIT8192Radix4Then2Complex64>(d, s, w, x);
}
// 16384 = 4^7 is the largest size that goes through fixedSize. The next one, 32768, also takes an
// index table and goes through withTable.
bool ForwardSSE3Size16384Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16384, kernels::forwardDIT16384Radix4Complex64>(d, s, w, x);
}
bool InverseSSE3Size16384Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16384, kernels::inverseDIT16384Radix4Complex64>(d, s, w, x);
}


// This entry uses the same template arguments as the SSE3 radix-8 entry, so both run the same code
// on the same inputs. The wrapper makes no processor check of its own.
bool ForwardAVX512Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::forwardDIT8Radix8Complex64>(d, s, w, x);
}
bool InverseAVX512Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 8, kernels::inverseDIT8Radix8Complex64>(d, s, w, x);
}
// The radix-16 codelet is shared with the SSE3 entry of this size, so a change to that codelet
// shows up under both names.
bool ForwardAVX512Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::forwardDIT16Radix16Complex64>(d, s, w, x);
}
bool InverseAVX512Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 16, kernels::inverseDIT16Radix16Complex64>(d, s, w, x);
}
bool ForwardAVX512Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::forwardDIT32Radix4Then2Complex64>(d, s, w, x);
}
bool InverseAVX512Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 32, kernels::inverseDIT32Radix4Then2Complex64>(d, s, w, x);
}
// Size 64 keeps both a radix-2 and a radix-4 entry in this group, matching the two SSE3 methods.
bool ForwardAVX512Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::forwardDIT64Radix2Complex64>(d, s, w, x);
}
bool InverseAVX512Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::inverseDIT64Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX512Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::forwardDIT64Radix4Complex64>(d, s, w, x);
}
bool InverseAVX512Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 64, kernels::inverseDIT64Radix4Complex64>(d, s, w, x);
}
// The entry is named for radix 8 followed by 2 (8 x 8 x 2 = 128), but the codelet splits 4 x 4 x 4
// x 2. Both factorings give the same 128-point transform, so the output agrees within rounding
// though the intermediate steps differ.
bool ForwardAVX512Size128Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::forwardDIT128Radix4Then2Complex64>(d, s, w, x);
}
// The inverse uses the same radix-4-then-2 factoring as its forward partner, so the pair stays
// matched in method as well as in size.
bool InverseAVX512Size128Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 128, kernels::inverseDIT128Radix4Then2Complex64>(d, s, w, x);
}
// Here too the method differs from the name: the codelet is the pure radix-4 one, with 256 = 4^4.
// Code that compares this entry bit for bit with a radix-8 computation should allow for rounding.
bool ForwardAVX512Size256Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::forwardDIT256Radix4Complex64>(d, s, w, x);
}
bool InverseAVX512Size256Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return fixedSize<Complex64, 256, kernels::inverseDIT256Radix4Complex64>(d, s, w, x);
}

// From here on the elements are double-precision pairs of 16 bytes, twice the single-precision
// size. The minimum counts are unchanged because they are in elements: a 4-point call needs 4
// twiddles, now 64 bytes. The template argument must be Complex128 to match the span types.
bool ForwardSSE2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4, kernels::forwardDIT4Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4, kernels::inverseDIT4Radix4Complex128>(d, s, w, x);
}
// Double precision has three methods at 8 points: radix-2, radix-4 and radix-8.
bool ForwardSSE2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::forwardDIT8Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size8Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::inverseDIT8Radix2Complex128>(d, s, w, x);
}
// The radix-4 name at 8 points cannot mean radix-4 levels alone, since 8 is not a power of four.
// In single precision the SSE3 entry of this size and radix declines every call, while this one
// computes.
bool ForwardSSE2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::forwardDIT8Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size8Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::inverseDIT8Radix4Complex128>(d, s, w, x);
}
// One radix-8 step covers the whole transform; the AVX-512 double-precision entry of this size
// uses the same codelet.
bool ForwardSSE2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::forwardDIT8Radix8Complex128>(d, s, w, x);
}
bool InverseSSE2Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::inverseDIT8Radix8Complex128>(d, s, w, x);
}
// At 16 points the SSE2 double-precision group has radix-2 and radix-4 entries, with no radix-16
// one as in single precision.
bool ForwardSSE2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::forwardDIT16Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size16Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::inverseDIT16Radix2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::forwardDIT16Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::inverseDIT16Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size32Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::forwardDIT32Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size32Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::inverseDIT32Radix2Complex128>(d, s, w, x);
}
// The mixed split is again 4 x 4 x 2, and the AVX-512 double-precision entry at 32 points shares
// this codelet.
bool ForwardSSE2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::forwardDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::inverseDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::forwardDIT64Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size64Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::inverseDIT64Radix2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::forwardDIT64Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::inverseDIT64Radix4Complex128>(d, s, w, x);
}
// The codelet name includes its radix here, but the radix-2 ones at 256 and 512 below do not.
bool ForwardSSE2Size128Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::forwardDIT128Radix2Complex128>(d, s, w, x);
}
bool InverseSSE2Size128Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::inverseDIT128Radix2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::forwardDIT128Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::inverseDIT128Radix4Then2Complex128>(d, s, w, x);
}
// The codelet without a radix in its name belongs to the radix-2 entry, following the same naming
// as in single precision.
bool ForwardSSE2Size256Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 256, kernels::forwardDIT256Complex128>(d, s, w, x);
}
bool InverseSSE2Size256Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 256, kernels::inverseDIT256Complex128>(d, s, w, x);
}
bool ForwardSSE2Size256Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 256, kernels::forwardDIT256Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size256Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 256, kernels::inverseDIT256Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 512, kernels::forwardDIT512Complex128>(d, s, w, x);
}
bool InverseSSE2Size512Radix2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 512, kernels::inverseDIT512Complex128>(d, s, w, x);
}
// 512 = 4^4 x 2. Beyond this size the double-precision entries also come down to one method each.
bool ForwardSSE2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 512, kernels::forwardDIT512Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size512Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 512, kernels::inverseDIT512Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size1024Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 1024, kernels::forwardDIT1024Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size1024Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 1024, kernels::inverseDIT1024Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size2048Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 2048, kernels::forwardDIT2048Radix4Then2Complex128>(d, s, w, x);
}
// The inverse must bring its own factor, here 1/2048. Adding a scale in the shared template would
// apply it twice here and also scale the forward transforms.
bool InverseSSE2Size2048Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 2048, kernels::inverseDIT2048Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardSSE2Size4096Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4096, kernels::forwardDIT4096Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size4096Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4096, kernels::inverseDIT4096Radix4Complex128>(d, s, w, x);
}
bool ForwardSSE2Size8192Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8192, kernels::forwardDIT8192Radix4Then2Complex128>(d, s, w, x);
}
bool InverseSSE2Size8192Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8192, kernels::inverseDIT8192Radix4Then2Complex128>(d, s, w, x);
}
// 16384 values of 16 bytes make each buffer 262144 bytes, so a call at this size touches far more
// memory than the small ones while following the same checks.
bool ForwardSSE2Size16384Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16384, kernels::forwardDIT16384Radix4Complex128>(d, s, w, x);
}
bool InverseSSE2Size16384Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16384, kernels::inverseDIT16384Radix4Complex128>(d, s, w, x);
}

// The same template instance serves the SSE2 entry of this size, so the two cannot give different
// results for the same input.
bool ForwardAVX512Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4, kernels::forwardDIT4Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 4, kernels::inverseDIT4Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX512Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::forwardDIT8Radix8Complex128>(d, s, w, x);
}
bool InverseAVX512Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 8, kernels::inverseDIT8Radix8Complex128>(d, s, w, x);
}
// 16 points use two radix-4 levels here, while the single-precision AVX-512 entry of this size
// uses one radix-16 step.
bool ForwardAVX512Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::forwardDIT16Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 16, kernels::inverseDIT16Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX512Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::forwardDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool InverseAVX512Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 32, kernels::inverseDIT32Radix4Then2Complex128>(d, s, w, x);
}
bool ForwardAVX512Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::forwardDIT64Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 64, kernels::inverseDIT64Radix4Complex128>(d, s, w, x);
}
// Unlike the single-precision AVX-512 entry at 128 points, the name and the codelet agree here on
// radix 4 followed by 2.
bool ForwardAVX512Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::forwardDIT128Radix4Then2Complex128>(d, s, w, x);
}
bool InverseAVX512Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return fixedSize<Complex128, 128, kernels::inverseDIT128Radix4Then2Complex128>(d, s, w, x);
}

// The fifth argument is required even though the codelet never receives it: an empty table fails
// the length test and the call returns false before any work is done.
bool ForwardSSE3Size32768Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x, Table t) {
  return withTable<Complex64, kernels::forwardDIT32768Radix4Then2Complex64>(d, s, w, x, t);
}
// Forward and inverse take the same table and the same twiddles; only the codelet differs.
bool InverseSSE3Size32768Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x, Table t) {
  return withTable<Complex64, kernels::inverseDIT32768Radix4Then2Complex64>(d, s, w, x, t);
}
// The table holds 64-bit indices in both precisions, so one table of 32768 entries meets the
// length test for the single- and the double-precision pairs alike.
bool ForwardSSE2Size32768Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x, Table t) {
  return withTable<Complex128, kernels::forwardDIT32768Radix4Then2Complex128>(d, s, w, x, t);
}
// The inverse factor at this size is 1/32768, and it again comes from the codelet and not from the
// wrapper.
bool InverseSSE2Size32768Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x, Table t) {
  return withTable<Complex128, kernels::inverseDIT32768Radix4Then2Complex128>(d, s, w, x, t);
}

}  // namespace ravel::fft::asm_amd64
