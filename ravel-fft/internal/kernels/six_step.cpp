/*
 * Computes forward and inverse DFTs of length n = m * m, m a power of two, by treating the data as
 * an m x m matrix. Data is copied to dst unless it is already there, then goes through transpose,
 * row transforms, transpose, twiddle product, row transforms and a last transpose that restores
 * natural order. The matrix stays in dst throughout, while scratch holds the row twiddle table and
 * the row work area. The exported routines differ only in direction and precision and share one
 * template. Unsupported lengths are refused before anything is written.
 */
#include "ravel-fft/internal/kernels/six_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// RowPass<T, kInverse>: transforms each of the m rows of the matrix in place
// with the row twiddle table and row scratch.
template <Complex T, bool kInverse>
bool RowPass(T* matrix, std::size_t m, std::span<const T> rowTwiddle, std::span<T> rowScratch) {
  // The rows share one scratch area, so they are transformed one after another. A failure stops at
  // that row, with the earlier rows already transformed.
  for (std::size_t r = 0; r < m; ++r) {
    const std::span<T> row(matrix + r * m, m);
    const bool ok = kInverse ? stockhamInverse<T>(row, row, rowTwiddle, rowScratch)
                             : stockhamForward<T>(row, row, rowTwiddle, rowScratch);
    if (!ok) return false;
  }
  return true;
}

template <Complex T, bool kInverse>
bool SixStep(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  const std::int64_t root = intSqrt(static_cast<std::int64_t>(n));
  // Refuses n = 8, whose root 2 gives 4; n = 36 passes with root 6 and is refused by the next
  // check.
  if (static_cast<std::size_t>(root) * static_cast<std::size_t>(root) != n) return false;
  // The row transforms accept powers of two only: refuse here, before the
  // matrix and the scratch are written, rather than in the first row pass.
  if (!math::IsPowerOf2(root)) return false;
  const std::size_t m = static_cast<std::size_t>(root);

  T* data = dst.data();
  if (!util::SameStart(dst, src)) std::copy(src.data(), src.data() + n, data);
  const std::span<T> matrix = dst.first(n);
  // Makes each stride-m subsequence contiguous: for n = 16, row 1 becomes src[1], src[5], src[9],
  // src[13].
  math::TransposeSquare<T>(matrix, root);

  // Uses 2m elements of scratch, which fit in n = m * m once m is at least 2. Both row passes read
  // this table, so it must survive until the second one ends.
  const std::span<T> rowTwiddle = scratch.first(m);
  const std::span<T> rowScratch = scratch.subspan(m, m);
  // Every m-th entry of the length-n table is the length-m table, since exp(-2 pi i*k*m/n) =
  // exp(-2 pi i*k/m).
  fillRowTwiddle<T>(rowTwiddle, twiddle, m);
  if (!RowPass<T, kInverse>(data, m, rowTwiddle, rowScratch)) return false;
  math::TransposeSquare<T>(matrix, root);

  // (i, j) times exp(-2 pi i*j/n); i*j <= (m-1)^2 < n, so no index wraps.
  const T* tw = twiddle.data();
  // For n = 16 the largest index is 3 * 3 = 9. Row 0 and column 0 use tw[0].
  for (std::size_t i = 0; i < m; ++i) {
    T* row = data + i * m;
    for (std::size_t j = 0; j < m; ++j) {
      row[j] = util::MulTwiddle<T, kInverse, true>(row[j], tw[i * j]);
    }
  }

  if (!RowPass<T, kInverse>(data, m, rowTwiddle, rowScratch)) return false;
  // Before this step (i, j) holds output i + m*j. For n = 16, output 9 sits at (1, 2) and moves to
  // (2, 1), which is position 2*4 + 1.
  math::TransposeSquare<T>(matrix, root);
  return true;
}

}  // namespace

// Floor of the square root, 0 for negative n. The double estimate can be off: for 3037000499^2 - 1
// it gives 3037000499, and the second loop lowers it to 3037000498.
std::int64_t intSqrt(std::int64_t n) {
  if (n <= 0) return 0;
  // Squares are compared in 64-bit unsigned arithmetic: m stays below 2^32,
  // so (m + 1)^2 cannot overflow.
  std::uint64_t m = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  const std::uint64_t u = static_cast<std::uint64_t>(n);
  while ((m + 1) * (m + 1) <= u) ++m;
  while (m * m > u) --m;
  return static_cast<std::int64_t>(m);
}

template <Complex T>
void fillRowTwiddle(std::span<T> rowTwiddle, std::span<const T> twiddle, std::size_t stride) {
  const std::size_t count = rowTwiddle.size();
  if (count == 0) return;
  // Entries 0, stride, ..., (count - 1) * stride must exist.
  if (twiddle.empty() || (stride != 0 && count - 1 > (twiddle.size() - 1) / stride)) {
    // The test divides so that (count - 1) * stride cannot overflow. With 16 entries and count 4,
    // stride 5 passes as 15 / 5 = 3, while stride 6 gives 2 and ends here.
    base::Panic("ravelfft: fillRowTwiddle: twiddle table too short for the row table");
  }
  const T* tw = twiddle.data();
  for (std::size_t i = 0; i < count; ++i) rowTwiddle[i] = tw[i * stride];
}

// The template body is in this source file, so other sources can link only against the element
// types instantiated here.
template void fillRowTwiddle<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                        std::size_t);
template void fillRowTwiddle<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                         std::size_t);

template <Complex T>
bool sixStepForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch) {
  return SixStep<T, false>(dst, src, twiddle, scratch);
}

template <Complex T>
bool sixStepInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch) {
  return SixStep<T, true>(dst, src, twiddle, scratch);
}

template bool sixStepForward<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                        std::span<const Complex64>, std::span<Complex64>);
template bool sixStepForward<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                         std::span<const Complex128>, std::span<Complex128>);
template bool sixStepInverse<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                        std::span<const Complex64>, std::span<Complex64>);
template bool sixStepInverse<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                         std::span<const Complex128>, std::span<Complex128>);

bool ForwardSixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return sixStepForward<Complex64>(dst, src, twiddle, scratch);
}
bool InverseSixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return sixStepInverse<Complex64>(dst, src, twiddle, scratch);
}
bool ForwardSixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return sixStepForward<Complex128>(dst, src, twiddle, scratch);
}
bool InverseSixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return sixStepInverse<Complex128>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
