// The fixed-size radix-2 codelets of 32, 64, 128, 256 and 512 points: one
// template, the sizes differing only in which stages skip the product of
// their j = 0 butterfly.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;

// Radix2<T, kInverse, N, kPlainThrough>(..., perm): the bit-reversed load
// fused with the first stage (sum and difference of adjacent loads), then
// stages of half-span h = 2, 4, ..., N/2 with twiddle[j * N/(2h)]. In stages
// 2 ... kPlainThrough (numbered from 1) the j = 0 butterfly is a plain sum and
// difference; in later stages it multiplies by entry 0 as stored. The stages
// run in dst, or in scratch when dst begins at src's first element (then
// copied into dst); up to 64 points they run in a local array, so all of src
// is read before dst is written and scratch is not touched. The inverse
// scales dst[0, N) afterwards.
template <Complex T, bool kInverse, std::size_t N, int kPlainThrough>
bool Radix2(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
            std::span<T> scratch, std::span<const std::int64_t, N> perm) {
  if (util::Unserved(N, dst, src, twiddle, scratch)) return false;
  constexpr bool kLocal = N <= 64;
  std::array<T, kLocal ? N : 1> local;
  const bool in_place = util::SameStart(dst, src);
  T* w = kLocal ? local.data() : in_place ? scratch.data() : dst.data();
  const T* x = src.data();
  const T* tw = twiddle.data();

  for (std::size_t k = 0; k < N; k += 2) {
    const T a = x[perm[k]];
    const T b = x[perm[k + 1]];
    w[k] = a + b;
    w[k + 1] = a - b;
  }
  int stage = 2;
  for (std::size_t h = 2; h < N; h *= 2, ++stage) {
    const std::size_t step = N / (2 * h);
    const bool plain_j0 = stage <= kPlainThrough;
    for (std::size_t b = 0; b < N; b += 2 * h) {
      T* lo = w + b;
      T* hi = lo + h;
      std::size_t j = 0;
      if (plain_j0) {
        const T u = lo[0];
        const T t = hi[0];
        lo[0] = u + t;
        hi[0] = u - t;
        j = 1;
      }
      for (; j < h; ++j) {
        const T u = lo[j];
        const T t = util::MulTwiddle<T, kInverse, false>(hi[j], tw[j * step]);
        lo[j] = u + t;
        hi[j] = u - t;
      }
    }
  }
  if (kLocal || in_place) std::copy(w, w + N, dst.data());
  if constexpr (kInverse) util::ScaleFirst(dst, N, util::InverseScale<T>(N));
  return true;
}

// kEveryStage: no stage multiplies its j = 0 butterfly.
constexpr int kEveryStage = std::numeric_limits<int>::max();

}  // namespace

// 32 and 64 points: no butterfly multiplies by entry 0.
bool forwardDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, false, 32, kEveryStage>(dst, src, twiddle, scratch, bitrev32Radix2);
}
bool inverseDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, true, 32, kEveryStage>(dst, src, twiddle, scratch, bitrev32Radix2);
}
bool forwardDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, false, 32, kEveryStage>(dst, src, twiddle, scratch, bitrev32Radix2);
}
bool inverseDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, true, 32, kEveryStage>(dst, src, twiddle, scratch, bitrev32Radix2);
}

bool forwardDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, false, 64, kEveryStage>(dst, src, twiddle, scratch, bitrev64Radix2);
}
bool inverseDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, true, 64, kEveryStage>(dst, src, twiddle, scratch, bitrev64Radix2);
}
bool forwardDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, false, 64, kEveryStage>(dst, src, twiddle, scratch, bitrev64Radix2);
}
bool inverseDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, true, 64, kEveryStage>(dst, src, twiddle, scratch, bitrev64Radix2);
}

// 128 and 512 points: every butterfly after the first stage is multiplied.
bool forwardDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix2<Complex64, false, 128, 1>(dst, src, twiddle, scratch, bitrev128Radix2);
}
bool inverseDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix2<Complex64, true, 128, 1>(dst, src, twiddle, scratch, bitrev128Radix2);
}
bool forwardDIT128Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix2<Complex128, false, 128, 1>(dst, src, twiddle, scratch, bitrev128Radix2);
}
bool inverseDIT128Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix2<Complex128, true, 128, 1>(dst, src, twiddle, scratch, bitrev128Radix2);
}

bool forwardDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, false, 512, 1>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}
bool inverseDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, true, 512, 1>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}
bool forwardDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Radix2<Complex128, false, 512, 1>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}
bool inverseDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Radix2<Complex128, true, 512, 1>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}

// 256 points: the j = 0 butterflies of stages 2 to 4 are plain.
bool forwardDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, false, 256, 4>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}
bool inverseDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, true, 256, 4>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}
bool forwardDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Radix2<Complex128, false, 256, 4>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}
bool inverseDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return Radix2<Complex128, true, 256, 4>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}

}  // namespace ravel::fft::kernels
