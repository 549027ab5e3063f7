// The 512-point radix-8 codelets: three radix-8 stages whose eighth-turn
// factors come from the plan's table.
#include <array>
#include <cstddef>

#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;

constexpr std::size_t kN = 512;

// Eighth<T>: the factors w1, w2, w3 of the 8-point butterfly as the table
// holds them (entries 64, 128, 192); conjugated by the inverse at use.
template <Complex T>
struct Eighth {
  T w1, w2, w3;
};

// Butterfly8: 4-point parts on the even and the odd inputs, then y_k = e_k +
// w_k o_k and y_(k+4) = e_k - w_k o_k with full products for k = 1, 2, 3.
template <Complex T, bool kInverse>
inline std::array<T, 8> Butterfly8(const std::array<T, 8>& c, const Eighth<T>& w) {
  const std::array<T, 4> e = butterfly4<T, kInverse>(c[0], c[2], c[4], c[6]);
  const std::array<T, 4> o = butterfly4<T, kInverse>(c[1], c[3], c[5], c[7]);
  const T v1 = util::MulTwiddle<T, kInverse, false>(o[1], w.w1);
  const T v2 = util::MulTwiddle<T, kInverse, false>(o[2], w.w2);
  const T v3 = util::MulTwiddle<T, kInverse, false>(o[3], w.w3);
  return {e[0] + o[0], e[1] + v1, e[2] + v2, e[3] + v3,
          e[0] - o[0], e[1] - v1, e[2] - v2, e[3] - v3};
}

// Radix8: stage 1 loads src through the table into scratch, stage 2 runs in
// place in scratch, stage 3 reads scratch and writes dst. Every butterfly
// writes the positions it read, so no stage needs an array of its own, and
// src is read in full before dst is written: dst may overlap src anywhere,
// scratch must be apart from both.
template <Complex T, bool kInverse>
bool Radix8(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
            std::span<T> scratch) {
  if (util::UnservedLoadingScratch(kN, dst, src, twiddle, scratch)) return false;
  const T* tw = twiddle.data();
  const Eighth<T> w{tw[64], tw[128], tw[192]};
  const T* x = src.data();
  T* s = scratch.data();
  T* d = dst.data();
  std::array<T, 8> c;

  for (std::size_t base = 0; base < kN; base += 8) {
    for (std::size_t k = 0; k < 8; ++k) c[k] = x[bitrevSize512Radix8[base + k]];
    const std::array<T, 8> y = Butterfly8<T, kInverse>(c, w);
    for (std::size_t k = 0; k < 8; ++k) s[base + k] = y[k];
  }
  for (std::size_t base = 0; base < kN; base += 64) {
    for (std::size_t j = 0; j < 8; ++j) {
      c[0] = s[base + j];
      for (std::size_t k = 1; k < 8; ++k)
        c[k] = util::MulTwiddle<T, kInverse, false>(s[base + j + 8 * k], tw[8 * k * j]);
      const std::array<T, 8> y = Butterfly8<T, kInverse>(c, w);
      for (std::size_t k = 0; k < 8; ++k) s[base + j + 8 * k] = y[k];
    }
  }
  for (std::size_t j = 0; j < 64; ++j) {
    c[0] = s[j];
    for (std::size_t k = 1; k < 8; ++k)
      c[k] = util::MulTwiddle<T, kInverse, false>(s[j + 64 * k], tw[k * j]);
    const std::array<T, 8> y = Butterfly8<T, kInverse>(c, w);
    for (std::size_t k = 0; k < 8; ++k) d[j + 64 * k] = y[k];
  }
  if constexpr (kInverse) util::ScaleFirst(dst, kN, util::InverseScale<T>(kN));
  return true;
}

}  // namespace

bool forwardDIT512Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix8<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT512Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix8<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT512Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix8<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT512Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix8<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
