// Square (in place) and rectangular (out of place) matrix transposes.
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "base/fault.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::math {
namespace {

// Elements(a, b): a * b, or -1 when the product does not fit.
std::int64_t Elements(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // The builtin returns true on overflow. Callers pass positive sizes, so a negative result can
  // only mean that.
  if (__builtin_mul_overflow(a, b, &out)) return -1;
  return out;
}

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

// Transposes in place, tile by tile. Each tile on the diagonal is handled first, then each tile to
// its right is exchanged with its mirror below the diagonal. Every pair of elements must be
// swapped exactly once, since a second swap would undo the first.
template <Complex T>
void transposeSquareBlocked(std::span<T> data, std::int64_t n,
                            std::int64_t block) {
  if (n <= 1) return;
  const std::int64_t total = Elements(n, n);
  // Checked before the first swap, so a panic leaves the data unchanged. A longer span is accepted
  // and its tail is not touched.
  if (total < 0 || data.size() < static_cast<std::size_t>(total)) {
    base::Panic("ravelfft: square transpose needs n*n elements");
  }
  // A step below 1 would keep the tile loops from advancing.
  if (block < 1) block = 1;
  for (std::int64_t a = 0; a < n; a += block) {
    // Clips the last tile: n = 10 with block 8 gives the ranges 0 to 7 and 8 to 9.
    const std::int64_t end = std::min(n, a + block);
    for (std::int64_t i = a + 1; i < end; ++i) {
      // Only j below i is visited; the diagonal stays in place and the upper half moves with the
      // lower.
      for (std::int64_t j = a; j < i; ++j) {
        std::swap(data[At(i * n + j)], data[At(j * n + i)]);
      }
    }
    // Starts right of the diagonal tile, because tiles to the left were exchanged in earlier
    // rounds.
    for (std::int64_t e = a + block; e < n; e += block) {
      const std::int64_t eEnd = std::min(n, e + block);
      for (std::int64_t i = a; i < end; ++i) {
        for (std::int64_t j = e; j < eEnd; ++j) {
          std::swap(data[At(i * n + j)], data[At(j * n + i)]);
        }
      }
    }
  }
}

template <Complex T>
void TransposeSquare(std::span<T> data, std::int64_t n) {
  if (n <= 1) return;
  // Up to n = 32 the block is n itself, so the whole matrix is a single diagonal tile.
  transposeSquareBlocked(data, n, n > 32 ? 8 : n);
}

// Reads src as rows by cols in row-major order and writes dst as cols by rows. The buffers must
// not overlap, since a write could destroy an element not yet read.
template <Complex T>
void transposeRectBlocked(std::span<T> dst, std::span<const T> src,
                          std::int64_t rows, std::int64_t cols,
                          std::int64_t block) {
  if (rows <= 0 || cols <= 0) return;
  const std::int64_t total = Elements(rows, cols);
  if (total < 0 || dst.size() < static_cast<std::size_t>(total) ||
      src.size() < static_cast<std::size_t>(total)) {
    base::Panic("ravelfft: rectangular transpose needs rows*cols elements");
  }
  // std::less gives a total order even for pointers into different arrays, where the built-in
  // comparison is unspecified.
  const std::less<const T*> before;
  const T* d0 = dst.data();
  const T* s0 = src.data();
  // Two ranges overlap when each starts before the other ends, so directly adjacent buffers pass.
  // Only the first total elements count, not the full spans.
  if (before(d0, s0 + total) && before(s0, d0 + total)) {
    base::Panic("ravelfft: rectangular transpose of overlapping buffers");
  }
  if (block < 1) block = 1;
  for (std::int64_t br = 0; br < rows; br += block) {
    const std::int64_t rEnd = std::min(rows, br + block);
    for (std::int64_t bc = 0; bc < cols; bc += block) {
      const std::int64_t cEnd = std::min(cols, bc + block);
      for (std::int64_t i = br; i < rEnd; ++i) {
        for (std::int64_t j = bc; j < cEnd; ++j) {
          // With 2 rows and 3 columns, element (0, 2) moves from src[2] to dst[2 * 2 + 0] =
          // dst[4].
          dst[At(j * rows + i)] = src[At(i * cols + j)];
        }
      }
    }
  }
}

template <Complex T>
void TransposeRect(std::span<T> dst, std::span<const T> src, std::int64_t rows,
                   std::int64_t cols) {
  if (rows <= 0 || cols <= 0) return;
  const std::int64_t total = Elements(rows, cols);
  // The size check is needed here as well, because the vector path below returns without reaching
  // transposeRectBlocked.
  if (total < 0 || dst.size() < static_cast<std::size_t>(total) ||
      src.size() < static_cast<std::size_t>(total)) {
    base::Panic("ravelfft: rectangular transpose needs rows*cols elements");
  }
  if (rows == 1 || cols == 1) {
    // A vector is its own transpose: copy it (overlap allowed).
    if (dst.data() != src.data()) {
      // memmove copies correctly between overlapping ranges, which is what lets this path accept
      // them.
      std::memmove(static_cast<void*>(dst.data()), src.data(),
                   static_cast<std::size_t>(total) * sizeof(T));
    }
    return;
  }
  // total is at least as large as rows and cols, so using it as the block size makes one tile of
  // the whole matrix. Beyond 1024 elements the tiles are 8 by 8.
  transposeRectBlocked(dst, src, rows, cols, total > 1024 ? 8 : total);
}

// The template bodies live in this source file, so other translation units can link only against
// the element types instantiated here. A new element type needs its own lines.
template void TransposeSquare<Complex64>(std::span<Complex64>, std::int64_t);
template void TransposeSquare<Complex128>(std::span<Complex128>, std::int64_t);
template void TransposeRect<Complex64>(std::span<Complex64>,
                                       std::span<const Complex64>, std::int64_t,
                                       std::int64_t);
template void TransposeRect<Complex128>(std::span<Complex128>,
                                        std::span<const Complex128>,
                                        std::int64_t, std::int64_t);
template void transposeSquareBlocked<Complex64>(std::span<Complex64>,
                                                std::int64_t, std::int64_t);
template void transposeSquareBlocked<Complex128>(std::span<Complex128>,
                                                 std::int64_t, std::int64_t);
template void transposeRectBlocked<Complex64>(std::span<Complex64>,
                                              std::span<const Complex64>,
                                              std::int64_t, std::int64_t,
                                              std::int64_t);
template void transposeRectBlocked<Complex128>(std::span<Complex128>,
                                               std::span<const Complex128>,
                                               std::int64_t, std::int64_t,
                                               std::int64_t);

}  // namespace ravel::fft::math
