// The size rules, prepared twiddle tables and group-index tables of the
// radix-8 ladder and of the radix-4 drivers.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;

constexpr std::int64_t kLargest = 65536;

// (n & (n - 1)) == 0 rather than std::has_single_bit: this file is built
// without the population-count instruction, and the check runs on every call.
bool powerOfTwoIn(std::int64_t n, std::int64_t smallest) {
  return n >= smallest && n <= kLargest && (n & (n - 1)) == 0;
}

int log2Of(std::int64_t n) { return std::countr_zero(static_cast<std::uint64_t>(n)); }

// root<T>(e, n, sign): W^e with W = exp(sign 2 pi i / n); the angle is
// (e * (sign * 2 * pi)) / n in double precision, cosine and sine from one
// evaluation, each part rounded once to the element precision.
template <Complex T>
T root(std::int64_t e, std::int64_t n, double sign) {
  const double theta =
      (static_cast<double>(e) * (sign * 2.0 * 3.141592653589793)) / static_cast<double>(n);
  double s = 0.0;
  double c = 0.0;
  ::sincos(theta, &s, &c);
  using R = fftypes::Real<T>;
  return T(static_cast<R>(c), static_cast<R>(s));
}

template <Complex T>
void prepareRadix8(std::int64_t n, bool inverse, std::span<T> dst) {
  const radix8LimitResult rule = radix8Limit(n);
  if (!rule.ok) return;
  if (dst.size() < static_cast<std::size_t>(n + 8)) return;
  const double sign = inverse ? 1.0 : -1.0;
  std::fill_n(dst.data(), n + 8, T(0, 0));
  std::int64_t offset = 0;
  for (std::int64_t m = 8; 8 * m <= rule.limit; m *= 8) {
    for (std::int64_t d = 1; d <= 7; ++d) {
      for (std::int64_t j = 0; j < m; ++j) dst[offset + j] = root<T>(d * j * n / (8 * m), n, sign);
      offset += m;
    }
  }
  const std::int64_t run = n / rule.tail;
  for (std::int64_t d = 1; d < rule.tail; ++d) {
    for (std::int64_t j = 0; j < run; ++j) dst[offset + j] = root<T>(d * j, n, sign);
    offset += run;
  }
}

template <Complex T>
void prepareRadix4(std::int64_t n, bool inverse, std::span<T> dst) {
  const radix4AVX2LimitResult rule = radix4AVX2Limit(n);
  if (!rule.ok) return;
  if (dst.size() < static_cast<std::size_t>(n + 4)) return;
  const double sign = inverse ? 1.0 : -1.0;
  std::fill_n(dst.data(), n + 4, T(0, 0));
  std::int64_t offset = 0;
  for (std::int64_t q = 4; 4 * q <= rule.limit; q *= 4) {
    const std::int64_t m = 4 * q;
    for (std::int64_t r = 1; r <= 3; ++r) {
      for (std::int64_t j = 0; j < q; ++j) dst[offset + j] = root<T>(r * j * n / m, n, sign);
      offset += q;
    }
  }
  if (rule.limit < n) {
    for (std::int64_t j = 0; j < n / 2; ++j) dst[offset + j] = root<T>(j, n, sign);
  }
}

// groupIndexTable: one size's table, built once under its guard; ready is
// set (release) once idx is final, so later calls read it with one acquire
// load instead of going through the guard.
struct groupIndexTable {
  std::once_flag once;
  std::atomic<bool> ready{false};
  std::vector<std::int32_t> idx;
};

// buildOnce(t, build): runs build under t's guard unless another call has;
// afterwards t.idx is final. Kept out of line, so that the lookups below
// answer a built table with one load and a test.
template <class Build>
[[gnu::noinline]] void buildOnce(groupIndexTable& t, Build build) {
  std::call_once(t.once, [&] {
    build();
    t.ready.store(true, std::memory_order_release);
  });
}

// builtOnce(t, build): t's table, running build under t's guard the first
// time.
template <class Build>
std::span<const std::int32_t> builtOnce(groupIndexTable& t, Build build) {
  if (!t.ready.load(std::memory_order_acquire)) [[unlikely]] {
    buildOnce(t, build);
  }
  return t.idx;
}

// Indexed by log2 n (ladder: 3 to 16 used; radix 4: 4 to 16 used).
constinit std::array<groupIndexTable, 17> radix8GroupIndexTables;
constinit std::array<groupIndexTable, 17> radix4GroupIndexTables;

// keepEvery(p, step, n, out): out = p[0], p[step], ... when p holds exactly
// n entries; nothing otherwise.
void keepEvery(const std::vector<std::int64_t>& p, std::int64_t step, std::int64_t n,
               std::vector<std::int32_t>& out) {
  if (static_cast<std::int64_t>(p.size()) != n) return;
  out.reserve(static_cast<std::size_t>(n / step));
  for (std::int64_t i = 0; i < n; i += step) out.push_back(static_cast<std::int32_t>(p[i]));
}

}  // namespace

// ---------------------------------------------------------------------------
// Radix-8 ladder

radix8LimitResult radix8Limit(std::int64_t n) {
  if (!powerOfTwoIn(n, 8)) return {};
  switch (log2Of(n) % 3) {
    case 0:
      return {.limit = n, .tail = 1, .ok = true};
    case 1:
      return {.limit = n / 2, .tail = 2, .ok = true};
    default:
      return {.limit = n / 4, .tail = 4, .ok = true};
  }
}

bool radix8SizeOK(std::int64_t n) { return radix8Limit(n).ok; }

std::int64_t twiddleSizeRadix8(std::int64_t n) { return radix8SizeOK(n) ? n + 8 : 0; }

void prepareTwiddleRadix8Complex64(std::int64_t n, bool inverse, std::span<Complex64> dst) {
  prepareRadix8(n, inverse, dst);
}
void prepareTwiddleRadix8Complex128(std::int64_t n, bool inverse, std::span<Complex128> dst) {
  prepareRadix8(n, inverse, dst);
}

std::span<const std::int32_t> radix8GroupIndices(std::int64_t n) {
  if (!powerOfTwoIn(n, 8)) return {};  // radix8Limit(n).ok, without the call
  groupIndexTable& t = radix8GroupIndexTables[static_cast<std::size_t>(log2Of(n))];
  return builtOnce(t, [n, &t] {
    const radix8LimitResult rule = radix8Limit(n);
    std::vector<std::int64_t> p;
    if (rule.tail == 1) {
      p = math::ComputeBitReversalIndicesRadix8(n);
    } else if (rule.tail == 2) {
      p = math::ComputeBitReversalIndicesRadix8Then2(n);
    } else {
      p = math::ComputeBitReversalIndicesRadix8Then4(n);
    }
    keepEvery(p, 8, n, t.idx);
  });
}

// ---------------------------------------------------------------------------
// Radix-4 drivers

radix4AVX2LimitResult radix4AVX2Limit(std::int64_t n) {
  if (!powerOfTwoIn(n, 16)) return {};
  return {.limit = log2Of(n) % 2 == 0 ? n : n / 2, .ok = true};
}

bool radix4AVX2SizeOK(std::int64_t n) { return radix4AVX2Limit(n).ok; }

std::int64_t twiddleSizeRadix4AVX2(std::int64_t n) { return radix4AVX2SizeOK(n) ? n + 4 : 0; }
std::int64_t twiddleSizeRadix4AVX2Complex128(std::int64_t n) { return twiddleSizeRadix4AVX2(n); }

void prepareTwiddleRadix4AVX2(std::int64_t n, bool inverse, std::span<Complex64> dst) {
  prepareRadix4(n, inverse, dst);
}
void prepareTwiddleRadix4AVX2Complex128(std::int64_t n, bool inverse, std::span<Complex128> dst) {
  prepareRadix4(n, inverse, dst);
}

std::span<const std::int32_t> radix4GroupIndices(std::int64_t n) {
  // The size is checked before a slot is chosen, so a refused length (48,
  // whose trailing zeros name the slot of 16) never touches another size's
  // table.
  if (!powerOfTwoIn(n, 16)) return {};  // radix4AVX2Limit(n).ok, without the call
  groupIndexTable& t = radix4GroupIndexTables[static_cast<std::size_t>(log2Of(n))];
  return builtOnce(t, [n, &t] {
    const radix4AVX2LimitResult rule = radix4AVX2Limit(n);
    keepEvery(math::ComputePermutationIndices(n, rule.limit == n ? 4 : -24), 4, n, t.idx);
  });
}

}  // namespace ravel::fft::kernels
