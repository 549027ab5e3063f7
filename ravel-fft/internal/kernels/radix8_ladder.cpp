// The radix-8 ladder codelets: the portable pairs and the AVX2 / AVX-512
// drivers that hand the whole transform to one radix-8 pass kernel.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"
#include "ravel-fft/internal/kernels/radix8_drivers.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

// radix8Prologue<T>: the portable codelets' refusal checks, in order (size
// rule; dst and scratch of n; twiddle of n + 8; a group table of n/8), and the
// choice of the work area. ok false: refuse, nothing written.
template <Complex T>
struct radix8Prologue {
  // Buffer the passes run in, dst or scratch, and where the finished transform is left; set only
  // after all checks have passed.
  T* work = nullptr;
  std::span<const std::int32_t> groups;
  radix8LimitResult rule;
  // Set by the last statement of the constructor, so each early return leaves it false.
  bool ok = false;

  radix8Prologue(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                 std::span<T> scratch) {
    const auto n = static_cast<std::int64_t>(src.size());
    rule = radix8Limit(n);
    if (!rule.ok) return;
    // Both buffers need n elements even though only one becomes the work area; longer ones are
    // accepted.
    if (dst.size() < src.size() || scratch.size() < src.size()) return;
    if (util::Aliased<T>(src.size(), dst.data(), src.data(), scratch.data())) return;
    if (static_cast<std::int64_t>(twiddle.size()) < twiddleSizeRadix8(n)) return;
    groups = radix8GroupIndices(n);
    // An exact match, not a minimum: for n = 64 the table must have 8 entries. The ladder later
    // gets only the table's pointer, so its length has to be settled here.
    if (static_cast<std::int64_t>(groups.size()) != n / 8) return;
    // In place, writing the first pass to dst would overwrite inputs that are still to be read, so
    // the passes run in scratch. Otherwise dst takes them directly and no final copy is needed.
    work = util::SameStart(dst, src) ? scratch.data() : dst.data();
    ok = true;
  }
};

// radix8Portable<kInverse>: the portable ladder; the inverse scales the
// first pass's inputs by 1/n.
template <bool kInverse, Complex T>
bool radix8Portable(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch) {
  const radix8Prologue<T> p(dst, src, twiddle, scratch);
  if (!p.ok) return false;
  const std::size_t n = src.size();
  // The ladder gets raw pointers and a single n, so it relies on the lengths the prologue has
  // checked. The factor handed over is 1/64 for n = 64.
  prepared::runRadix8Ladder<kInverse, prepared::LadderScale::kInputs>(
      p.work, src.data(), p.groups.data(), twiddle.data(), n,
      static_cast<std::size_t>(p.rule.limit), util::InverseScale<T>(n));
  // True only for an in-place call: the result sits in scratch and its n elements go back to dst,
  // leaving dst beyond n alone.
  if (p.work != dst.data()) std::copy_n(p.work, n, dst.data());
  return true;
}

// Size rule for a kernel with a larger smallest length. Below minimum the empty result makes the
// driver refuse; from minimum on radix8Limit decides, so a length it rejects stays rejected.
radix8LimitResult raisedMinimum(std::int64_t n, std::int64_t minimum) {
  if (n < minimum) return {};
  return radix8Limit(n);
}

}  // namespace

// Serves both precisions: at n = 32 an eighth of the input is 4 elements, one 32-byte vector of
// Complex64 or two of Complex128.
radix8LimitResult radix8AVX2Limit(std::int64_t n) { return raisedMinimum(n, 32); }
// At n = 64 an eighth of the input is 8 Complex64 elements of 8 bytes, exactly one 64-byte vector.
radix8LimitResult radix8AVX512Limit64(std::int64_t n) { return raisedMinimum(n, 64); }
// Complex128 elements are twice as large, so 4 of them, an eighth of n = 32, already fill a
// 64-byte vector.
radix8LimitResult radix8AVX512Limit128(std::int64_t n) { return raisedMinimum(n, 32); }

bool forwardRadix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return radix8Portable<false>(dst, src, twiddle, scratch);
}
bool inverseRadix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return radix8Portable<true>(dst, src, twiddle, scratch);
}
bool forwardRadix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return radix8Portable<false>(dst, src, twiddle, scratch);
}
bool inverseRadix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return radix8Portable<true>(dst, src, twiddle, scratch);
}

// Differs from the portable route in that buffer, twiddle and group table lengths are left to the
// pass kernel, whose answer is returned as it is.
bool forwardRadix8AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix8Driver<Complex64, asm_amd64::Radix8Complex64Asm, false, radix8AVX2Limit>(
      dst, src, twiddle, scratch);
}
// Runs the same pass kernel as the forward routine; only the direction flag and the 1/n scale
// differ.
bool inverseRadix8AVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix8Driver<Complex64, asm_amd64::Radix8Complex64Asm, true, radix8AVX2Limit>(
      dst, src, twiddle, scratch);
}
bool forwardRadix8AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Radix8Driver<Complex128, asm_amd64::Radix8Complex128Asm, false, radix8AVX2Limit>(
      dst, src, twiddle, scratch);
}
bool inverseRadix8AVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return Radix8Driver<Complex128, asm_amd64::Radix8Complex128Asm, true, radix8AVX2Limit>(
      dst, src, twiddle, scratch);
}
bool forwardRadix8AVX512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix8Driver<Complex64, asm_amd64::Radix8AVX512Complex64Asm, false, radix8AVX512Limit64>(
      dst, src, twiddle, scratch);
}
bool inverseRadix8AVX512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix8Driver<Complex64, asm_amd64::Radix8AVX512Complex64Asm, true, radix8AVX512Limit64>(
      dst, src, twiddle, scratch);
}
// The size rule has to match the element type: with the Complex64 rule, n = 32 would be refused
// here.
bool forwardRadix8AVX512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix8Driver<Complex128, asm_amd64::Radix8AVX512Complex128Asm, false,
                      radix8AVX512Limit128>(dst, src, twiddle, scratch);
}
bool inverseRadix8AVX512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix8Driver<Complex128, asm_amd64::Radix8AVX512Complex128Asm, true,
                      radix8AVX512Limit128>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
