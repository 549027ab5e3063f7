#include "ravel-fft/internal/kernels/four_step.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/six_step.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// Log2(m): the index of the highest set bit of m (m >= 1).
std::int64_t Log2(std::int64_t m) { return 63 - std::countl_zero(static_cast<std::uint64_t>(m)); }

// RowPass<T>: transforms rows r = 0 ... rows-1 of length len, held one after
// another from data, in place.
template <Complex T>
bool RowPass(T* data, std::size_t rows, std::size_t len, std::span<const T> rowTwiddle,
             std::span<T> rowScratch, bool inverse) {
  for (std::size_t r = 0; r < rows; ++r) {
    if (!rowStockham<T>(std::span<T>(data + r * len, len), rowTwiddle, rowScratch, inverse)) {
      return false;
    }
  }
  return true;
}

// Twiddle<T, kInverse>: element (j, i) of the n2-by-n1 matrix in dst times
// exp(-2 pi i*i*j/n) (conjugated for the inverse); idx = i*j, advanced by j
// per element and kept below n.
template <Complex T, bool kInverse>
void Twiddle(T* data, std::size_t n1, std::size_t n2, const T* tw, std::size_t n) {
  for (std::size_t j = 0; j < n2; ++j) {
    T* row = data + j * n1;
    std::size_t idx = 0;
    for (std::size_t i = 0; i < n1; ++i) {
      row[i] = util::MulTwiddle<T, kInverse, true>(row[i], tw[idx]);
      idx += j;
      if (idx >= n) idx -= n;
    }
  }
}

}  // namespace

double fourStepRowCost(std::int64_t m, std::int64_t elemSize, const cpu::CacheInfo& caches) {
  if (m < 1) return 0.0;
  double work = static_cast<double>(Log2(m)) * static_cast<double>(m);
  // The working set in 128 bits, so that no row length can overflow it.
  const __int128 working = static_cast<__int128>(3) * m * elemSize;
  if (working > caches.L1DataBytes) work *= working > caches.L2Bytes ? 3.0 : 1.4;
  return work;
}

std::pair<std::int64_t, std::int64_t> fourStepSplit(std::int64_t n, std::int64_t elemSize,
                                                    const cpu::CacheInfo& caches) {
  std::int64_t bestN1 = 0;
  double bestCost = 0.0;
  std::int64_t bestImbalance = 0;
  for (std::int64_t n1 = 2; n1 <= n / 2; n1 *= 2) {
    const std::int64_t n2 = n / n1;
    const double cost = static_cast<double>(n2) * fourStepRowCost(n1, elemSize, caches) +
                        static_cast<double>(n1) * fourStepRowCost(n2, elemSize, caches);
    const std::int64_t diff = Log2(n1) - Log2(n2);
    const std::int64_t imbalance = diff < 0 ? -diff : diff;
    if (bestN1 == 0 || cost < bestCost || (cost == bestCost && imbalance < bestImbalance)) {
      bestN1 = n1;
      bestCost = cost;
      bestImbalance = imbalance;
    }
  }
  return {bestN1, n / std::max<std::int64_t>(bestN1, 1)};
}

template <Complex T>
bool rowStockham(std::span<T> row, std::span<const T> rowTwiddle, std::span<T> rowScratch,
                 bool inverse) {
  return inverse ? stockhamInverse<T>(row, row, rowTwiddle, rowScratch)
                 : stockhamForward<T>(row, row, rowTwiddle, rowScratch);
}

template <Complex T>
bool fourStepTransform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                       std::span<T> scratch, std::int64_t n1, bool inverse) {
  const std::size_t n = src.size();
  if (n1 < 2) return false;
  const std::size_t a = static_cast<std::size_t>(n1);
  const std::size_t b = n / a;
  if (b < 2 || a * b != n) return false;
  // Everything that could make a later step fail is checked here, before
  // anything is written: the buffer lengths, and the row lengths, which the
  // Stockham row transforms accept only as powers of two.
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n) return false;
  if (util::Aliased<T>(n, dst.data(), src.data(), scratch.data())) return false;
  if (!math::IsPowerOf2(n1) || !math::IsPowerOf2(static_cast<std::int64_t>(b))) return false;
  const std::int64_t rows1 = n1;
  const std::int64_t rows2 = static_cast<std::int64_t>(b);
  const std::span<T> d = dst.first(n);
  const std::span<T> s = scratch.first(n);

  // src (n1 rows of n2) into dst (n2 rows of n1). In place the input goes to
  // scratch first, as the transpose cannot run over its own source.
  if (util::SameStart(dst, src)) {
    std::copy(src.data(), src.data() + n, s.data());
    math::TransposeRect<T>(d, s, rows1, rows2);
  } else {
    math::TransposeRect<T>(d, src.first(n), rows1, rows2);
  }

  // First pass: rows of length n1, tables in scratch.
  fillRowTwiddle<T>(s.first(a), twiddle, b);
  if (!RowPass<T>(d.data(), b, a, s.first(a), s.subspan(a, a), inverse)) return false;

  if (inverse) {
    Twiddle<T, true>(d.data(), a, b, twiddle.data(), n);
  } else {
    Twiddle<T, false>(d.data(), a, b, twiddle.data(), n);
  }

  // Second pass: scratch holds n1 rows of n2; its tables live in dst, which
  // holds no data meanwhile.
  math::TransposeRect<T>(s, d, rows2, rows1);
  fillRowTwiddle<T>(d.first(b), twiddle, a);
  if (!RowPass<T>(s.data(), a, b, d.first(b), d.subspan(b, b), inverse)) return false;

  math::TransposeRect<T>(d, s, rows1, rows2);
  return true;
}

template <Complex T>
bool fourStepDispatch(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, bool inverse) {
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  if (n <= 3 || !math::IsPowerOf2(static_cast<std::int64_t>(n))) return false;
  const cpu::CacheInfo caches = cpu::DetectCaches();
  const auto [n1, n2] = fourStepSplit(static_cast<std::int64_t>(n), complexElemSize<T>, caches);
  (void)n2;  // the transform derives n2 from n and n1
  return fourStepTransform<T>(dst, src, twiddle, scratch, n1, inverse);
}

template bool rowStockham<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                     std::span<Complex64>, bool);
template bool rowStockham<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                      std::span<Complex128>, bool);
template bool fourStepTransform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                           std::span<const Complex64>, std::span<Complex64>,
                                           std::int64_t, bool);
template bool fourStepTransform<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                            std::span<const Complex128>, std::span<Complex128>,
                                            std::int64_t, bool);
template bool fourStepDispatch<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                          std::span<const Complex64>, std::span<Complex64>, bool);
template bool fourStepDispatch<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                           std::span<const Complex128>, std::span<Complex128>,
                                           bool);

bool ForwardFourStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return fourStepForward<Complex64>(dst, src, twiddle, scratch);
}
bool InverseFourStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return fourStepInverse<Complex64>(dst, src, twiddle, scratch);
}
bool ForwardFourStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return fourStepForward<Complex128>(dst, src, twiddle, scratch);
}
bool InverseFourStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return fourStepInverse<Complex128>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
