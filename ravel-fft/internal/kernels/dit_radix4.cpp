// The fixed-size radix-4 codelets (n = 64 ... 65536, n a power of four) and
// the radix-4-then-2 codelets (n = 128 ... 32768, n twice a power of four):
// one template over precision, direction and a Shape that fixes what the
// members do differently (where the stages run, where the inverse scales, how
// the first stage finds its inputs).
//
// Every member runs the same passes:
//   1. a permuted load fused with a twiddle-free radix-4 butterfly on each
//      group of four (base-4 digit reversal, or for n = 2 * 4^k the even
//      inputs then the odd ones, each half digit-reversed);
//   2. radix-4 stages of group size 16, 64, ... up to the radix-4 part h
//      (h = n, or n/2 for radix 4 then 2), quarter m, twiddle step n/(4m),
//      every position multiplied by its table entries (entry 0 included);
//   3. for radix 4 then 2, a radix-2 stage over the two halves, entry j.
// Each butterfly of passes 2 and 3 writes exactly the positions it read, so a
// pass may run in place: the stages never need arrays of their own, and the
// results are the same bits whichever buffer a stage writes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

// Route: which buffers the passes write.
enum class Route {
  // Every pass writes `work`: dst, or scratch when dst begins at src's first
  // element (the result is then copied into dst). An ordinary call leaves
  // scratch alone.
  kInWork,
  // The load writes `work` (as above); the later passes alternate between
  // the other of dst and scratch and `work`.
  kAlternateFromWork,
  // The load writes scratch; the later passes alternate between dst and
  // scratch, the last one writing dst. Safe in place without a test, because
  // the load reads all of src before anything is written to dst.
  kAlternateFromScratch,
};

// Scaling: where an inverse member multiplies by 1/n.
enum class Scaling {
  // Each part of dst[0, n) after the last pass (and the copy).
  kAfterCopy,
  // Inside the last radix-4 pass: each part of x0 and of the three twiddled
  // products is multiplied before the butterfly's sums.
  kInLastStage,
};

// Load: how the first pass finds its inputs.
enum class Load {
  // work[t] = src[table[t]] through the size's permutation table.
  kTable,
  // The 128-point addresses written out: butterfly (i, c) takes
  // src[8i + c + 32q] and writes positions 4i + 16 m(c) + q.
  kFixed128,
};

struct Shape {
  std::size_t n;
  bool then2;
  Route route;
  Scaling scaling;
  Load load;
};

template <Complex T, bool kInverse>
inline std::array<T, 4> Butterfly(T a0, T a1, T a2, T a3) {
  return kInverse ? butterfly4Inverse<T>(a0, a1, a2, a3) : butterfly4Forward<T>(a0, a1, a2, a3);
}

template <Complex T>
inline T ScaleParts(T z, Real<T> s) {
  return T(z.real() * s, z.imag() * s);
}

// LoadTable: the first pass through a permutation table.
template <Complex T, bool kInverse>
void LoadTable(T* out, const T* src, const std::int64_t* perm, std::size_t n) {
  for (std::size_t g = 0; g < n; g += 4) {
    const std::array<T, 4> y =
        Butterfly<T, kInverse>(src[perm[g]], src[perm[g + 1]], src[perm[g + 2]], src[perm[g + 3]]);
    out[g] = y[0];
    out[g + 1] = y[1];
    out[g + 2] = y[2];
    out[g + 3] = y[3];
  }
}

// LoadFixed128: the first pass of the 128-point members; the same order as
// the radix-4-then-2 permutation of 128 points.
template <Complex T, bool kInverse>
void LoadFixed128(T* out, const T* src) {
  static constexpr std::array<std::size_t, 8> kGroupOf = {0, 4, 1, 5, 2, 6, 3, 7};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t c = 0; c < 8; ++c) {
      const T* x = src + 8 * i + c;
      const std::array<T, 4> y = Butterfly<T, kInverse>(x[0], x[32], x[64], x[96]);
      T* o = out + 4 * i + 16 * kGroupOf[c];
      o[0] = y[0];
      o[1] = y[1];
      o[2] = y[2];
      o[3] = y[3];
    }
  }
}

// Radix4Stage: one radix-4 pass of quarter m and twiddle step d over n
// points, from `in` to `out` (which may be the same array).
template <Complex T, bool kInverse, bool kScale>
void Radix4Stage(const T* in, T* out, std::size_t n, std::size_t m, std::size_t d, const T* tw,
                 Real<T> scale) {
  for (std::size_t b = 0; b < n; b += 4 * m) {
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t i0 = b + j;
      const std::size_t i1 = i0 + m;
      const std::size_t i2 = i1 + m;
      const std::size_t i3 = i2 + m;
      T x0 = in[i0];
      T p1 = util::MulTwiddle<T, kInverse, false>(in[i1], tw[j * d]);
      T p2 = util::MulTwiddle<T, kInverse, false>(in[i2], tw[2 * j * d]);
      T p3 = util::MulTwiddle<T, kInverse, false>(in[i3], tw[3 * j * d]);
      if constexpr (kScale) {
        x0 = ScaleParts(x0, scale);
        p1 = ScaleParts(p1, scale);
        p2 = ScaleParts(p2, scale);
        p3 = ScaleParts(p3, scale);
      }
      const std::array<T, 4> y = Butterfly<T, kInverse>(x0, p1, p2, p3);
      out[i0] = y[0];
      out[i1] = y[1];
      out[i2] = y[2];
      out[i3] = y[3];
    }
  }
}

// Radix2Stage: the closing pass of radix 4 then 2, from `in` to `out` (which
// may be the same array).
template <Complex T, bool kInverse>
void Radix2Stage(const T* in, T* out, std::size_t n, const T* tw) {
  const std::size_t h = n / 2;
  for (std::size_t j = 0; j < h; ++j) {
    const T a = in[j];
    const T p = util::MulTwiddle<T, kInverse, false>(in[j + h], tw[j]);
    out[j] = a + p;
    out[j + h] = a - p;
  }
}

template <Complex T, bool kInverse, Shape S>
bool Run(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle, std::span<T> scratch,
         const std::int64_t* perm) {
  static_assert(!S.then2 || S.scaling == Scaling::kAfterCopy,
                "radix 4 then 2 scales after its radix-2 pass");
  constexpr std::size_t n = S.n;
  // The routes from scratch read all of src into scratch first, so dst may
  // lie anywhere over src; the others load into dst unless in place.
  if constexpr (S.route == Route::kAlternateFromScratch) {
    if (util::UnservedLoadingScratch(n, dst, src, twiddle, scratch)) return false;
  } else {
    if (util::Unserved(n, dst, src, twiddle, scratch)) return false;
  }

  // first: the buffer the load writes; other: the one the next pass writes.
  T* first = scratch.data();
  T* other = dst.data();
  if constexpr (S.route != Route::kAlternateFromScratch) {
    if (!util::SameStart(dst, src)) std::swap(first, other);
    if constexpr (S.route == Route::kInWork) other = first;
  }

  if constexpr (S.load == Load::kFixed128) {
    static_assert(S.n == 128);
    LoadFixed128<T, kInverse>(first, src.data());
  } else {
    LoadTable<T, kInverse>(first, src.data(), perm, n);
  }

  const T* tw = twiddle.data();
  const Real<T> scale = util::InverseScale<T>(n);
  constexpr std::size_t h = S.then2 ? n / 2 : n;
  T* cur = first;
  T* next = other;
  for (std::size_t m = 4; 4 * m <= h; m *= 4) {
    const std::size_t d = n / (4 * m);
    if (kInverse && S.scaling == Scaling::kInLastStage && 4 * m == h) {
      Radix4Stage<T, kInverse, true>(cur, next, n, m, d, tw, scale);
    } else {
      Radix4Stage<T, kInverse, false>(cur, next, n, m, d, tw, scale);
    }
    std::swap(cur, next);
  }
  if constexpr (S.then2) {
    Radix2Stage<T, kInverse>(cur, next, n, tw);
    std::swap(cur, next);
  }

  if (cur != dst.data()) std::copy(cur, cur + n, dst.data());
  if constexpr (kInverse && S.scaling == Scaling::kAfterCopy) util::ScaleFirst(dst, n, scale);
  return true;
}

// The members' shapes. Most run in `work` and scale after the copy; the
// 16384-point inverses scale in their last pass (the double-precision pair
// alternating between dst and scratch), the 65536-point pair alternates from
// scratch and scales in its last pass, and the 128- and 32768-point pairs
// alternate from scratch.
constexpr Shape InWorkAfterCopy(std::size_t n, bool then2) {
  return Shape{n, then2, Route::kInWork, Scaling::kAfterCopy, Load::kTable};
}

constexpr Shape kShape64 = InWorkAfterCopy(64, false);
constexpr Shape kShape256 = InWorkAfterCopy(256, false);
constexpr Shape kShape1024 = InWorkAfterCopy(1024, false);
constexpr Shape kShape4096 = InWorkAfterCopy(4096, false);
constexpr Shape kShape16384C64{16384, false, Route::kInWork, Scaling::kInLastStage, Load::kTable};
constexpr Shape kShape16384C128{16384, false, Route::kAlternateFromWork, Scaling::kInLastStage,
                                Load::kTable};
constexpr Shape kShape65536{65536, false, Route::kAlternateFromScratch, Scaling::kInLastStage,
                            Load::kTable};
constexpr Shape kShape128{128, true, Route::kAlternateFromScratch, Scaling::kAfterCopy,
                          Load::kFixed128};
constexpr Shape kShape512 = InWorkAfterCopy(512, true);
constexpr Shape kShape2048 = InWorkAfterCopy(2048, true);
constexpr Shape kShape8192 = InWorkAfterCopy(8192, true);
constexpr Shape kShape32768{32768, true, Route::kAlternateFromScratch, Scaling::kAfterCopy,
                            Load::kTable};

}  // namespace

// The named members: one-line forwarders with the codelet signature.
bool forwardDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape64>(dst, src, twiddle, scratch, bitrevSize64Radix4.data());
}
bool inverseDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape64>(dst, src, twiddle, scratch, bitrevSize64Radix4.data());
}

bool forwardDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape64>(dst, src, twiddle, scratch, bitrevSize64Radix4.data());
}
bool inverseDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape64>(dst, src, twiddle, scratch, bitrevSize64Radix4.data());
}

bool forwardDIT256Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape256>(dst, src, twiddle, scratch, bitrevSize256Radix4.data());
}
bool inverseDIT256Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape256>(dst, src, twiddle, scratch, bitrevSize256Radix4.data());
}

bool forwardDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape256>(dst, src, twiddle, scratch, bitrevSize256Radix4.data());
}
bool inverseDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape256>(dst, src, twiddle, scratch, bitrevSize256Radix4.data());
}

bool forwardDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape1024>(dst, src, twiddle, scratch, bitrevSize1024Radix4.data());
}
bool inverseDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape1024>(dst, src, twiddle, scratch, bitrevSize1024Radix4.data());
}

bool forwardDIT1024Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape1024>(dst, src, twiddle, scratch,
                                            bitrevSize1024Radix4.data());
}
bool inverseDIT1024Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape1024>(dst, src, twiddle, scratch, bitrevSize1024Radix4.data());
}

bool forwardDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape4096>(dst, src, twiddle, scratch, bitrevSize4096Radix4.data());
}
bool inverseDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape4096>(dst, src, twiddle, scratch, bitrevSize4096Radix4.data());
}

bool forwardDIT4096Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape4096>(dst, src, twiddle, scratch,
                                            bitrevSize4096Radix4.data());
}
bool inverseDIT4096Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape4096>(dst, src, twiddle, scratch, bitrevSize4096Radix4.data());
}

bool forwardDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape16384C64>(dst, src, twiddle, scratch,
                                               bitrevSize16384Radix4.data());
}
bool inverseDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape16384C64>(dst, src, twiddle, scratch,
                                              bitrevSize16384Radix4.data());
}

bool forwardDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape16384C128>(dst, src, twiddle, scratch,
                                                 bitrevSize16384Radix4.data());
}
bool inverseDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape16384C128>(dst, src, twiddle, scratch,
                                                bitrevSize16384Radix4.data());
}

bool forwardDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape65536>(dst, src, twiddle, scratch,
                                            bitrevSize65536Radix4.data());
}
bool inverseDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape65536>(dst, src, twiddle, scratch,
                                           bitrevSize65536Radix4.data());
}

bool forwardDIT65536Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape65536>(dst, src, twiddle, scratch,
                                             bitrevSize65536Radix4.data());
}
bool inverseDIT65536Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape65536>(dst, src, twiddle, scratch,
                                            bitrevSize65536Radix4.data());
}

bool forwardDIT128Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape128>(dst, src, twiddle, scratch, nullptr);
}
bool inverseDIT128Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape128>(dst, src, twiddle, scratch, nullptr);
}

bool forwardDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape128>(dst, src, twiddle, scratch, nullptr);
}
bool inverseDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape128>(dst, src, twiddle, scratch, nullptr);
}

bool forwardDIT512Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape512>(dst, src, twiddle, scratch,
                                          bitrevSize512Radix4Then2.data());
}
bool inverseDIT512Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape512>(dst, src, twiddle, scratch,
                                         bitrevSize512Radix4Then2.data());
}

bool forwardDIT512Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape512>(dst, src, twiddle, scratch,
                                           bitrevSize512Radix4Then2.data());
}
bool inverseDIT512Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape512>(dst, src, twiddle, scratch,
                                          bitrevSize512Radix4Then2.data());
}

bool forwardDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape2048>(dst, src, twiddle, scratch,
                                           bitrevSize2048Radix4Then2.data());
}
bool inverseDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape2048>(dst, src, twiddle, scratch,
                                          bitrevSize2048Radix4Then2.data());
}

bool forwardDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape2048>(dst, src, twiddle, scratch,
                                            bitrevSize2048Radix4Then2.data());
}
bool inverseDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape2048>(dst, src, twiddle, scratch,
                                           bitrevSize2048Radix4Then2.data());
}

bool forwardDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape8192>(dst, src, twiddle, scratch,
                                           bitrevSize8192Radix4Then2.data());
}
bool inverseDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape8192>(dst, src, twiddle, scratch,
                                          bitrevSize8192Radix4Then2.data());
}

bool forwardDIT8192Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape8192>(dst, src, twiddle, scratch,
                                            bitrevSize8192Radix4Then2.data());
}
bool inverseDIT8192Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape8192>(dst, src, twiddle, scratch,
                                           bitrevSize8192Radix4Then2.data());
}

bool forwardDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) {
  return Run<Complex64, false, kShape32768>(dst, src, twiddle, scratch,
                                            bitrevSize32768Radix4Then2.data());
}
bool inverseDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) {
  return Run<Complex64, true, kShape32768>(dst, src, twiddle, scratch,
                                           bitrevSize32768Radix4Then2.data());
}

bool forwardDIT32768Radix4Then2Complex128(std::span<Complex128> dst,
                                          std::span<const Complex128> src,
                                          std::span<const Complex128> twiddle,
                                          std::span<Complex128> scratch) {
  return Run<Complex128, false, kShape32768>(dst, src, twiddle, scratch,
                                             bitrevSize32768Radix4Then2.data());
}
bool inverseDIT32768Radix4Then2Complex128(std::span<Complex128> dst,
                                          std::span<const Complex128> src,
                                          std::span<const Complex128> twiddle,
                                          std::span<Complex128> scratch) {
  return Run<Complex128, true, kShape32768>(dst, src, twiddle, scratch,
                                            bitrevSize32768Radix4Then2.data());
}

}  // namespace ravel::fft::kernels
