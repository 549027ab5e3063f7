// The 4096-point six-step codelets (64 x 64) and the unscaled 64-point
// inverse that their inverse rows run on.
#include <algorithm>
#include <array>
#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::CodeletFunc;
using fftypes::Complex;

constexpr std::size_t kRow = 64;
constexpr std::size_t kN = kRow * kRow;

// InverseNoScale64<T>: bitrevSize64Radix4 load fused with a twiddle-free
// radix-4 stage, stages of span 4 and 16 with conjugated entries (j = 0
// multiplied too), no division by 64. The stages live in two local arrays of
// 64, so all of src is read before dst is written; the last stage writes
// scratch when dst begins at src's first element.
template <Complex T>
bool InverseNoScale64(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch) {
  if (util::UnservedReadingFirst(kRow, dst, src, twiddle, scratch)) return false;
  const T* tw = twiddle.data();
  const T* x = src.data();
  std::array<T, kRow> a;
  std::array<T, kRow> b;
  for (std::size_t g = 0; g < kRow; g += 4) {
    const std::array<T, 4> y =
        butterfly4Inverse<T>(x[bitrevSize64Radix4[g]], x[bitrevSize64Radix4[g + 1]],
                             x[bitrevSize64Radix4[g + 2]], x[bitrevSize64Radix4[g + 3]]);
    for (std::size_t q = 0; q < 4; ++q) a[g + q] = y[q];
  }
  for (std::size_t s = 0; s < kRow; s += 16) {
    for (std::size_t j = 0; j < 4; ++j) {
      const T u = a[s + j];
      const T v = fftypes::MulConj(a[s + j + 4], tw[4 * j]);
      const T w = fftypes::MulConj(a[s + j + 8], tw[8 * j]);
      const T z = fftypes::MulConj(a[s + j + 12], tw[12 * j]);
      const std::array<T, 4> y = butterfly4Inverse<T>(u, v, w, z);
      for (std::size_t q = 0; q < 4; ++q) b[s + j + 4 * q] = y[q];
    }
  }
  const bool in_place = util::SameStart(dst, src);
  T* out = in_place ? scratch.data() : dst.data();
  for (std::size_t j = 0; j < 16; ++j) {
    const T u = b[j];
    const T v = fftypes::MulConj(b[j + 16], tw[j]);
    const T w = fftypes::MulConj(b[j + 32], tw[2 * j]);
    const T z = fftypes::MulConj(b[j + 48], tw[3 * j]);
    const std::array<T, 4> y = butterfly4Inverse<T>(u, v, w, z);
    for (std::size_t q = 0; q < 4; ++q) out[j + 16 * q] = y[q];
  }
  if (in_place) std::copy(out, out + kRow, dst.data());
  return true;
}

// RowCodelet<T, kInverse>: the 64-point routine of the rows.
template <Complex T, bool kInverse>
constexpr CodeletFunc<T> RowCodelet() {
  if constexpr (std::same_as<T, Complex64>) {
    return kInverse ? inverseDIT64Radix4Complex64NoScale : forwardDIT64Radix4Complex64;
  } else {
    return kInverse ? inverseDIT64Radix4Complex128NoScale : forwardDIT64Radix4Complex128;
  }
}

// Transpose: out[64a + b] = in[64b + a].
template <Complex T>
void Transpose(T* out, const T* in) {
  for (std::size_t a = 0; a < kRow; ++a) {
    for (std::size_t b = 0; b < kRow; ++b) out[kRow * a + b] = in[kRow * b + a];
  }
}

// Rows: every 64-element row of data transformed in place. The row codelets
// refuse only spans shorter than 64, so a refusal here is a broken contract.
template <Complex T, bool kInverse>
void Rows(T* data, std::span<const T> row_table, std::span<T> row_scratch) {
  constexpr CodeletFunc<T> row = RowCodelet<T, kInverse>();
  for (std::size_t r = 0; r < kRow; ++r) {
    T* p = data + kRow * r;
    if (!row(std::span<T>(p, kRow), std::span<const T>(p, kRow), row_table, row_scratch)) {
      base::Panic("ravelfft: 64-point row transform refused a 64-element row");
    }
  }
}

// SixStep: every check before the first write; then copy, transpose, rows,
// transpose, twiddle, rows, transpose (and the inverse's scaling).
template <Complex T, bool kInverse>
bool SixStep(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  if (util::Unserved(kN, dst, src, twiddle, scratch)) return false;
  const T* tw = twiddle.data();
  T* d = dst.data();
  T* s = scratch.data();
  std::copy(src.data(), src.data() + kN, s);
  Transpose(d, s);

  std::array<T, kRow> row_table;
  for (std::size_t k = 0; k < kRow; ++k) row_table[k] = tw[kRow * k];
  std::array<T, kRow> row_scratch{};
  Rows<T, kInverse>(d, row_table, row_scratch);
  Transpose(s, d);
  for (std::size_t i = 0; i < kRow; ++i) {
    for (std::size_t j = 0; j < kRow; ++j) {
      T& e = s[kRow * i + j];
      e = util::MulTwiddle<T, kInverse, false>(e, tw[i * j]);
    }
  }
  Rows<T, kInverse>(s, row_table, row_scratch);
  Transpose(d, s);
  if constexpr (kInverse) util::ScaleFirst(dst, kN, util::InverseScale<T>(kN));
  return true;
}

}  // namespace

bool inverseDIT64Radix4Complex64NoScale(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return InverseNoScale64<Complex64>(dst, src, twiddle, scratch);
}
bool inverseDIT64Radix4Complex128NoScale(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) {
  return InverseNoScale64<Complex128>(dst, src, twiddle, scratch);
}

bool forwardDIT4096SixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return SixStep<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT4096SixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) {
  return SixStep<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT4096SixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return SixStep<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT4096SixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch) {
  return SixStep<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
