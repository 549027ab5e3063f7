/*
 * Runs one combine stage of the mixed-radix transform, either with a twiddle table laid out for
 * that stage or directly from the transform's base table. stageTwiddle makes the choice: a filled
 * span is meant for mixedRadixStage, an empty one sends the caller to the inline or wide scalar
 * stage. Tables are built on first use and kept in caches, one set per precision. The table stage
 * tries mixedRadixStageAsm and falls back to portable columns, while the table-less stages let the
 * AVX2 columns go first and finish the remainder portably.
 */
#include "ravel-fft/internal/fft/mixed_radix_stages.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/fft/mixed_radix_avx2_path.h"
#include "ravel-fft/internal/fft/mixed_radix_butterfly.h"
#include "ravel-fft/internal/fft/mixed_radix_columns_avx2.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/memory/grow_only_map.h"
#include "ravel-fft/internal/memory/memory.h"

namespace ravel::fft::fft {
namespace {

using mixed_radix_detail::runColumns;
using mixed_radix_detail::twiddled;
using mixed_radix_detail::withRadix;

// Fewer twiddled elements than this and a stage table does not pay.
constexpr std::int64_t kMinTwiddledForTable = 64;

struct stageTwiddleKeyHash {
  std::size_t operator()(const stageTwiddleKey& k) const {
    // Doubling leaves the lowest bit free for the direction, so the forward and inverse tables of
    // one stage always hash differently.
    std::size_t h = std::hash<std::int64_t>{}(k.n);
    h = h * 31 + std::hash<std::int64_t>{}(k.radix);
    return h * 2 + (k.inverse ? 1 : 0);
  }
};

// Both caches only grow; readers take no lock (memory/grow_only_map.h), and
// the stored tables stay where they are for the module's life.
template <Complex T>
struct stageCaches {
  // The base table's step is not part of the key, because the contents depend only on length,
  // radix and direction; stages at different depths or in different transforms can share an entry.
  memory::GrowOnlyMap<stageTwiddleKey, std::vector<T>, stageTwiddleKeyHash, 4096>
      stageTwiddleCache;
  // Keyed by length alone: one table of factors per length, with no separate entry for the
  // inverse.
  memory::GrowOnlyMap<std::int64_t, memory::AlignedBuffer<T>, std::hash<std::int64_t>>
      leafTwiddleCache;
};

// stageTwiddleCache64 / leafTwiddleCache64 and their double-precision twins.
template <Complex T>
stageCaches<T>& cachesOf() {
  // A function-local static gives one instance for each T, constructed at the first call; the
  // language makes that construction happen once even when threads arrive together.
  static stageCaches<T> caches;
  return caches;
}

// Lays the factors out in the order of the stage's input: entry k + j * span holds factor j * k of
// length n, conjugated for the inverse. For n = 8 and radix 4 the span is 2 and the forward table
// is 1, 1, 1, tw[1], 1, tw[2], 1, tw[3]. The radix must divide n, or the rows would not fill the
// table; stageTwiddle checks this first.
template <Complex T>
std::vector<T> buildStageTable(std::int64_t n, std::int64_t radix, bool inverse) {
  const std::int64_t span = n / radix;
  const memory::AlignedBuffer<T> tw = math::ComputeTwiddleFactors<T>(n);
  std::vector<T> table(static_cast<std::size_t>(n));
  // Row 0 is filled although the portable path of mixedRadixStage skips it, so that table and
  // input share the same indices.
  for (std::int64_t k = 0; k < span; ++k) table[static_cast<std::size_t>(k)] = T(1, 0);
  for (std::int64_t j = 1; j < radix; ++j) {
    for (std::int64_t k = 0; k < span; ++k) {
      // The largest index is (radix - 1) * (span - 1), which stays below n, so no reduction modulo
      // n is needed.
      const T w = tw[static_cast<std::size_t>(j * k)];
      // Unary minus flips the sign bit, so a zero becomes a negative zero.
      table[static_cast<std::size_t>(k + j * span)] = inverse ? T(w.real(), -w.imag()) : w;
    }
  }
  return table;
}

// tableLenMatches(n, step, tableLen): tableLen == n * step without overflow.
bool tableLenMatches(std::int64_t n, std::int64_t step, std::int64_t tableLen) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(n, step, &product)) return false;
  return product == tableLen;
}

// simdColumns<T>(...): the columns the 256-bit table-less stage does (same
// bits as the portable columns), or 0. The features steer it (a test's
// override included; ForceGeneric keeps it out); the processor itself must
// run AVX2 and FMA too.
template <Complex T>
std::int64_t simdColumns(T* dst, const T* in, const T* tw, std::int64_t span, std::int64_t step,
                         std::int64_t radix, bool inverse) {
  // The narrowest step takes two columns, so a shorter span returns before the features are even
  // queried.
  if (span < 2) return 0;
  const cpu::Features features = cpu::DetectFeatures();
  if (!features.HasAVX2 || !features.HasFMA || features.ForceGeneric) return 0;
  if (!asm_amd64::ProcessorRunsAVX2()) return 0;
  if constexpr (std::same_as<T, Complex64>) {
    return mixedRadixColumnsAVX2Complex64(dst, in, tw, span, step, radix, inverse);
  } else {
    return mixedRadixColumnsAVX2Complex128(dst, in, tw, span, step, radix, inverse);
  }
}

// tablelessStage<T>: the inline and wide scalar stages' common body.
template <Complex T>
void tablelessStage(std::span<T> dst, std::span<const T> input, std::span<const T> twiddle,
                    std::int64_t span, std::int64_t step, std::int64_t radix, bool inverse) {
  const T* in = input.data();
  const T* tw = twiddle.data();
  // from is the first column the registers did not do: 0 when they were not used, span when
  // nothing is left. Because a column writes only its own positions, the later columns still find
  // their inputs intact when dst is input.
  const std::int64_t from = simdColumns<T>(dst.data(), in, tw, span, step, radix, inverse);
  // The result of withRadix is not looked at here; both callers have already refused radices
  // outside their range.
  withRadix(radix, inverse, [&]<int R, bool kInverse>() {
    runColumns<T, R, kInverse>(dst, span, from, [&](std::int64_t k, std::int64_t j) {
      return twiddled<T, kInverse>(in, tw, k, j, span, step);
    });
  });
}

}  // namespace

// Being noreturn, it serves as a guard: code after a call to it may assume the radix was
// acceptable.
[[noreturn]] void mixedRadixRadixFault(std::int64_t radix) {
  base::Panicf(
      "ravelfft: mixed-radix driver cannot execute radix %d (scheduler/driver contract "
      "violation)",
      radix);
}

// Tells whether a stage gets a table at all. The switch comes before the division, so a radix of 0
// is turned away without being divided by.
bool mixedRadixStageVectorizable(std::int64_t n, std::int64_t radix) {
  switch (radix) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 11:
      break;
    default:
      return false;
  }
  const std::int64_t span = n / radix;
  // n - span counts the elements in rows 1 and up, the ones that take a twiddle. For radix 4, n =
  // 64 gives 48 and no table, while n = 128 gives 96 and passes.
  if (n - span < kMinTwiddledForTable) return false;
  // Radix 7 has a further condition: without detected AVX2 it gets no table, and the recursion
  // then runs its wide scalar stage.
  if (radix == 7) return span >= 4 && cpu::DetectFeatures().HasAVX2;
  return true;
}

// An empty result is not an error but means that the stage should read the base table itself. A
// filled one is a view into the cache, so the caller neither owns nor frees it.
template <Complex T>
std::span<const T> stageTwiddle(std::int64_t n, std::int64_t radix, std::int64_t step,
                                std::int64_t tableLen, bool inverse) {
  // n * step must equal the base table's length exactly: n = 128 at step 8 goes with 1024 entries
  // and nothing else. The sign checks come first, so a negative pair cannot multiply to a matching
  // length.
  if (n <= 0 || step <= 0 || !tableLenMatches(n, step, tableLen)) return {};
  // The order matters: the first test rejects radix 0, so the remainder is never taken with a zero
  // divisor.
  if (!mixedRadixStageVectorizable(n, radix) || n % radix != 0) return {};
  auto& cache = cachesOf<T>().stageTwiddleCache;
  const stageTwiddleKey key{n, radix, inverse};
  // On a hit nothing is built; the returned span covers the stored vector, not a copy.
  if (const std::vector<T>* hit = cache.Find(key)) return *hit;
  // A table built by a caller that lost the race is dropped by Insert.
  return cache.Insert(key, buildStageTable<T>(n, radix, inverse));
}

template <Complex T>
std::span<const T> leafTwiddle(std::int64_t n) {
  // A length below 1 gives an empty span and leaves the cache untouched.
  if (n < 1) return {};
  auto& cache = cachesOf<T>().leafTwiddleCache;
  if (const memory::AlignedBuffer<T>* hit = cache.Find(n)) return hit->span();
  // The factors are computed before Insert is entered, so two threads that miss together may both
  // do the work; each returns the entry Insert hands back.
  return cache.Insert(n, math::ComputeTwiddleFactors<T>(n)).span();
}

// input is a mutable span because the portable path multiplies it by the table in place. Its old
// contents are gone afterwards, so a caller must treat it as used up.
template <Complex T>
void mixedRadixStage(std::span<T> dst, std::span<T> input, std::span<const T> table,
                     std::int64_t n, std::int64_t span, std::int64_t radix, bool inverse) {
  // True means the whole stage is done. After false the code below applies the twiddles itself, so
  // it counts on input not having been multiplied yet.
  if (mixedRadixStageAsm<T>(dst, input, table, n, span, radix, inverse)) return;
  // Checked before the product, so an unsupported radix panics while input is still unchanged.
  switch (radix) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 11:
      break;
    default:
      base::Panic("ravelfft: mixed-radix stage reached an unvectorizable radix");
  }
  // Rows 1..r-1 take their twiddles in one elementwise product; row 0's are 1.
  const std::size_t from = static_cast<std::size_t>(span);
  // With n = 128 and radix 4, from is 32 and count is 96: elements 32 to 127 are multiplied.
  const std::size_t count = static_cast<std::size_t>(n - span);
  ComplexMulArrayInPlace(input.subspan(from, count), table.subspan(from, count));
  const T* in = input.data();
  // The columns read plain products now. The table already holds conjugates for the inverse, so
  // the direction matters only inside the butterfly.
  withRadix(radix, inverse, [&]<int R, bool kInverse>() {
    runColumns<T, R, kInverse>(dst, span, 0,
                               [&](std::int64_t k, std::int64_t j) { return in[k + j * span]; });
  });
}

template <Complex T>
void mixedRadixWideScalarStage(std::span<T> dst, std::span<const T> input,
                               std::span<const T> twiddle, std::int64_t span, std::int64_t step,
                               std::int64_t radix, bool inverse) {
  // Radices 7 and 11 can have most columns done in AVX2 registers; for radix 8 those return 0 and
  // the portable columns do the whole span.
  if (radix != 7 && radix != 8 && radix != 11) mixedRadixRadixFault(radix);
  tablelessStage<T>(dst, input, twiddle, span, step, radix, inverse);
}

template <Complex T>
void mixedRadixInlineStage(std::span<T> dst, std::span<const T> input,
                           std::span<const T> twiddle, std::int64_t span, std::int64_t step,
                           std::int64_t radix, bool inverse) {
  // Refuses a bad radix before dst is written. The accepted range 2 to 5 does not overlap the wide
  // stage's radices.
  if (radix < 2 || radix > 5) mixedRadixRadixFault(radix);
  tablelessStage<T>(dst, input, twiddle, span, step, radix, inverse);
}

// The template bodies live in this source file, so these instantiations for both precisions are
// what other sources link against.
template std::span<const Complex64> stageTwiddle<Complex64>(std::int64_t, std::int64_t,
                                                            std::int64_t, std::int64_t, bool);
template std::span<const Complex128> stageTwiddle<Complex128>(std::int64_t, std::int64_t,
                                                              std::int64_t, std::int64_t, bool);
template std::span<const Complex64> leafTwiddle<Complex64>(std::int64_t);
template std::span<const Complex128> leafTwiddle<Complex128>(std::int64_t);
template void mixedRadixStage<Complex64>(std::span<Complex64>, std::span<Complex64>,
                                         std::span<const Complex64>, std::int64_t,
                                         std::int64_t, std::int64_t, bool);
template void mixedRadixStage<Complex128>(std::span<Complex128>, std::span<Complex128>,
                                          std::span<const Complex128>, std::int64_t,
                                          std::int64_t, std::int64_t, bool);
template void mixedRadixWideScalarStage<Complex64>(std::span<Complex64>,
                                                   std::span<const Complex64>,
                                                   std::span<const Complex64>, std::int64_t,
                                                   std::int64_t, std::int64_t, bool);
template void mixedRadixWideScalarStage<Complex128>(std::span<Complex128>,
                                                    std::span<const Complex128>,
                                                    std::span<const Complex128>, std::int64_t,
                                                    std::int64_t, std::int64_t, bool);
template void mixedRadixInlineStage<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                               std::span<const Complex64>, std::int64_t,
                                               std::int64_t, std::int64_t, bool);
template void mixedRadixInlineStage<Complex128>(std::span<Complex128>,
                                                std::span<const Complex128>,
                                                std::span<const Complex128>, std::int64_t,
                                                std::int64_t, std::int64_t, bool);

// The named forms fix the element type and add no checks: here too an empty span means that no
// table applies.
std::span<const Complex64> stageTwiddle64(std::int64_t n, std::int64_t radix, std::int64_t step,
                                          std::int64_t tableLen, bool inverse) {
  return stageTwiddle<Complex64>(n, radix, step, tableLen, inverse);
}

std::span<const Complex128> stageTwiddle128(std::int64_t n, std::int64_t radix,
                                            std::int64_t step, std::int64_t tableLen,
                                            bool inverse) {
  return stageTwiddle<Complex128>(n, radix, step, tableLen, inverse);
}

std::span<const Complex64> leafTwiddle64(std::int64_t n) { return leafTwiddle<Complex64>(n); }

std::span<const Complex128> leafTwiddle128(std::int64_t n) { return leafTwiddle<Complex128>(n); }

// As with the template, input may come back multiplied by the table, so its values must not be
// reused.
void mixedRadixStageComplex64(std::span<Complex64> dst, std::span<Complex64> input,
                              std::span<const Complex64> table, std::int64_t n,
                              std::int64_t span, std::int64_t radix, bool inverse) {
  mixedRadixStage<Complex64>(dst, input, table, n, span, radix, inverse);
}

void mixedRadixStageComplex128(std::span<Complex128> dst, std::span<Complex128> input,
                               std::span<const Complex128> table, std::int64_t n,
                               std::int64_t span, std::int64_t radix, bool inverse) {
  mixedRadixStage<Complex128>(dst, input, table, n, span, radix, inverse);
}

// A radix other than 7, 8 or 11 ends in the fault of the template; the span lengths are not
// checked on the way.
void mixedRadixWideScalarStageComplex64(std::span<Complex64> dst,
                                        std::span<const Complex64> input,
                                        std::span<const Complex64> twiddle, std::int64_t span,
                                        std::int64_t step, std::int64_t radix, bool inverse) {
  mixedRadixWideScalarStage<Complex64>(dst, input, twiddle, span, step, radix, inverse);
}

void mixedRadixWideScalarStageComplex128(std::span<Complex128> dst,
                                         std::span<const Complex128> input,
                                         std::span<const Complex128> twiddle, std::int64_t span,
                                         std::int64_t step, std::int64_t radix, bool inverse) {
  mixedRadixWideScalarStage<Complex128>(dst, input, twiddle, span, step, radix, inverse);
}

}  // namespace ravel::fft::fft
