/*
 * Runs mixed-radix transforms by splitting a length into radix stages, possibly ending in one SIMD
 * codelet, and handing that list to a recursive step. mixedRadixTransform plans on each call,
 * while newMixedRadixProgram plans once and keeps the radices, leaf and stage tables of both
 * directions for Run. Both paths share checkedLength for the arguments and runSchedule for
 * overlapping buffers and the inverse's scaling. The codelet lookups go through per-precision
 * hooks, and the predicate and the leaf lookup must agree on which lengths have a codelet.
 */
#include "ravel-fft/internal/fft/mixed_radix.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/fft/mixed_radix_stages.h"
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"

namespace ravel::fft::fft {
namespace {

// Finds the leaf codelet for length n on the running processor, or null when the length must be
// split into stages instead. Rows below the three SIMD levels are turned down, and so are rows
// lacking a direction, because one schedule and one leaf serve both forward and inverse.
template <Complex T>
const registry::CodeletEntry<T>* mixedRadixCodeletOf(std::int64_t n) {
  const cpu::Features features = cpu::DetectFeatures();
  const registry::CodeletEntry<T>* row = registry::RegistryOf<T>().Lookup(n, features);
  if (row == nullptr) return nullptr;
  switch (row->SIMDLevel) {
    case registry::SIMDLevel::kAVX2:
    case registry::SIMDLevel::kAVX512:
    case registry::SIMDLevel::kNEON:
      break;
    default:
      return nullptr;
  }
  if (row->Forward == nullptr || row->Inverse == nullptr) return nullptr;
  return row;
}

// The predicates ask the same lookup that later fetches the leaf. A schedule may end in a length
// such as 64, which no plain radix stage handles, so a yes here must mean that the leaf is found.
bool codeletSchedulableComplex64(std::int64_t n) { return mixedRadixCodelet64(n) != nullptr; }
bool codeletSchedulableComplex128(std::int64_t n) { return mixedRadixCodelet128(n) != nullptr; }

// The hooks of a precision.
template <Complex T>
struct hooks;

// Maps the element type to the hook variables below. They are read at each use, so a newly
// assigned hook affects later calls, while a program already built keeps the schedule and leaf it
// was built with.
template <>
struct hooks<Complex64> {
  static mixedRadixStepFunc<Complex64> step() { return recursiveStep64; }
  static codeletPredicate schedulable() { return codeletSchedulable64; }
  static leafCodeletFunc<Complex64> leaf() { return leafCodelet64; }
};

template <>
struct hooks<Complex128> {
  static mixedRadixStepFunc<Complex128> step() { return recursiveStep128; }
  static codeletPredicate schedulable() { return codeletSchedulable128; }
  static leafCodeletFunc<Complex128> leaf() { return leafCodelet128; }
};

// sharesStorage(dst, src): the two ranges overlap. Writing dst while the
// recursion still reads src would then destroy the input, so such a call runs
// in place (a dst that begins at src's first element but is longer is the
// common case).
template <Complex T>
bool sharesStorage(std::span<const T> dst, std::span<const T> src) {
  // std::less orders pointers into unrelated arrays consistently, which the built-in < does not
  // promise.
  const std::less<const T*> before;
  const T* d0 = dst.data();
  const T* d1 = d0 + dst.size();
  const T* s0 = src.data();
  const T* s1 = s0 + src.size();
  // The ranges are half open, so buffers that merely touch do not overlap: with src at [0, 8), a
  // dst at [8, 16) is separate and one at [4, 12) is not.
  return before(d0, s1) && before(s0, d1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

constinit mixedRadixStepFunc<Complex64> recursiveStep64 = mixedRadixRecursivePingPongComplex64AVX2;
// constinit fixes the hooks at compile time, so initialisers in other translation units can
// already use them.
constinit codeletPredicate codeletSchedulable64 = codeletSchedulableComplex64;
constinit leafCodeletFunc<Complex64> leafCodelet64 = mixedRadixCodelet64;
constinit mixedRadixStepFunc<Complex128> recursiveStep128 =
    mixedRadixRecursivePingPongComplex128AVX2;
constinit codeletPredicate codeletSchedulable128 = codeletSchedulableComplex128;
constinit leafCodeletFunc<Complex128> leafCodelet128 = mixedRadixCodelet128;

// ---------------------------------------------------------------------------
// Leaf codelets

const registry::CodeletEntry64* mixedRadixCodelet64(std::int64_t n) {
  return mixedRadixCodeletOf<Complex64>(n);
}

const registry::CodeletEntry128* mixedRadixCodelet128(std::int64_t n) {
  return mixedRadixCodeletOf<Complex128>(n);
}

// ---------------------------------------------------------------------------
// Pools

objectPool<mrScratchBuffer<Complex64>>& mrScratchPool64() {
  // One pool per precision, built on the first call; the language makes that initialisation thread
  // safe.
  static objectPool<mrScratchBuffer<Complex64>> pool;
  return pool;
}

objectPool<mrScratchBuffer<Complex128>>& mrScratchPool128() {
  static objectPool<mrScratchBuffer<Complex128>> pool;
  return pool;
}

template <Complex T>
mrScratch<T>::mrScratch(objectPool<mrScratchBuffer<T>>& pool, std::int64_t n) : buffer_(pool) {
  const std::size_t want = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<T>& data = buffer_->data;
  // A fresh vector avoids copying the old contents, which a growing resize would do.
  if (data.capacity() < want) {
    data = std::vector<T>(want);
  } else {
    // Elements that were already there keep their old values, so users of the scratch must write
    // before they read.
    data.resize(want);
  }
}

template class mrScratch<Complex64>;
template class mrScratch<Complex128>;

mrScratch<Complex64> getMRScratch64(std::int64_t n) {
  return mrScratch<Complex64>(mrScratchPool64(), n);
}

mrScratch<Complex128> getMRScratch128(std::int64_t n) {
  return mrScratch<Complex128>(mrScratchPool128(), n);
}

// ---------------------------------------------------------------------------
// Schedule

std::int64_t mixedRadixSchedule(std::int64_t n, radixList& radices, codeletPredicate hasCodelet) {
  // Returns the number of entries written, or 0 when n is below 2, has a factor other than 2, 3,
  // 5, 7 and 11 that no codelet absorbs, or needs too many stages. After a 0 the list may be
  // partly filled and must not be used.
  if (n < 2) return 0;
  const auto has = [hasCodelet](std::int64_t m) {
    return hasCodelet != nullptr && hasCodelet(m);
  };
  if (n > 5 && has(n)) {
    radices[0] = n;
    return 1;
  }
  // Probe the powers of two 2^k, 2^(k-2), ... (at least 8) for a codelet.
  std::int64_t p = n & -n;
  bool oddFirst = false;
  // p starts as the largest power of two in n and falls by 4, matching the radix-4 steps taken
  // once the odd factors are gone. With a codelet only at 64, n = 192 finds it at once, takes 3
  // first and ends as {3, 64}.
  while (p >= 8) {
    if (has(p)) {
      oddFirst = true;
      break;
    }
    p /= 4;
  }
  std::int64_t count = 0;
  while (n >= 2) {
    if (n > 5 && has(n)) {
      radices[static_cast<std::size_t>(count)] = n;
      return count + 1;
    }
    std::int64_t r = 0;
    if (n % 5 == 0) {
      r = 5;
    } else if (n % 7 == 0) {
      r = 7;
    } else if (n % 11 == 0) {
      r = 11;
    } else if (oddFirst) {
      if (n % 3 == 0) {
        r = 3;
      } else if (n % 4 == 0) {
        r = 4;
      } else if (n % 2 == 0) {
        r = 2;
      } else {
        return 0;
      }
    } else {
      const int twos = std::countr_zero(static_cast<std::uint64_t>(n));
      // Sixteen is left to radix 4 because 4 * 4 is two even stages, while taking 8 would leave a
      // 2. By the same rule 128 becomes 8 * 4 * 4.
      if (twos >= 3 && twos != 4) {
        r = 8;
      } else if (n % 4 == 0) {
        r = 4;
      } else if (n % 3 == 0) {
        r = 3;
      } else if (n % 2 == 0) {
        r = 2;
      } else {
        return 0;
      }
    }
    radices[static_cast<std::size_t>(count)] = r;
    // Stopping here keeps the next index below kMaxRadices, which the codelet entry written at the
    // top of the loop relies on.
    if (count + 1 >= static_cast<std::int64_t>(kMaxRadices)) return 0;
    ++count;
    n /= r;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Driver

namespace {

// checkedLength(dst, src, twiddle, scratch): the length n of a call the
// driver takes on to its schedule: 0 when it is done already (n = 0, or n =
// 1 with dst[0] = src[0] written) or refused (a buffer shorter than n; then
// *refused is set and nothing is written).
template <Complex T>
std::int64_t checkedLength(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                           std::span<T> scratch, bool* refused) {
  const std::size_t un = src.size();
  *refused = false;
  if (un == 0) return 0;
  if (dst.size() < un || twiddle.size() < un || scratch.size() < un ||
      un > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())) {
    *refused = true;
    return 0;
  }
  // A transform of one element is its input. It is handled here because the schedule answers 0 for
  // n = 1, which callers take as a refusal.
  if (un == 1) {
    dst[0] = src[0];
    return 0;
  }
  return static_cast<std::int64_t>(un);
}

// runSchedule(dst, src, scratch, inverse, recurse): a driver call once its
// schedule stands: recurse(out, work) runs the recursion's top level into
// dst or, when dst shares storage with src, into the work buffer (then
// copied to dst); the inverse is scaled by 1/n last.
template <Complex T, class Recurse>
void runSchedule(std::span<T> dst, std::span<const T> src, std::span<T> scratch, bool inverse,
                 Recurse recurse) {
  const std::size_t un = src.size();
  // On overlap the result is built in scratch and dst is written only after src has been read for
  // the last time. Only dst is compared with src, so scratch must be separate from src.
  const bool inPlace = sharesStorage<T>(dst.first(un), src);
  const std::span<T> work = scratch.first(un);
  const std::span<T> out = inPlace ? work : dst.first(un);
  recurse(out, work);
  if (inPlace) std::copy(work.begin(), work.end(), dst.begin());
  if (inverse) ScaleInPlace(dst.first(un), 1.0 / static_cast<double>(un));
}

}  // namespace

template <Complex T>
bool mixedRadixTransform(std::span<T> dst, std::span<const T> src, bool inverse,
                         std::span<const T> twiddle, std::span<T> scratch) {
  bool refused = false;
  const std::int64_t n = checkedLength(dst, src, twiddle, scratch, &refused);
  if (n == 0) return !refused;

  radixList list;
  const std::int64_t count = mixedRadixSchedule(n, list, hooks<T>::schedulable());
  if (count == 0) return false;
  const std::int64_t last = list[static_cast<std::size_t>(count - 1)];
  // Radices up to 5 are plain stages. A last entry of 7, 8 or 11 may be a stage or a codelet
  // length, and a null leaf means the stage.
  const registry::CodeletEntry<T>* leaf = last > 5 ? hooks<T>::leaf()(last) : nullptr;
  runSchedule<T>(dst, src, scratch, inverse, [&](std::span<T> out, std::span<T> work) {
    hooks<T>::step()(out, src, work, n, 1, 1,
                     std::span<const std::int64_t>(list.data(), static_cast<std::size_t>(count)),
                     twiddle, inverse, leaf);
  });
  return true;
}

template <Complex T>
bool mixedRadixProgram<T>::Run(std::span<T> dst, std::span<const T> src, bool inverse,
                               std::span<const T> twiddle, std::span<T> scratch) const {
  // The stored tables were resolved for a plain table of exactly n_ entries, so a call with any
  // other length is planned afresh.
  if (src.size() != static_cast<std::size_t>(n_) || twiddle.size() != src.size()) {
    return mixedRadixTransform<T>(dst, src, inverse, twiddle, scratch);
  }
  bool refused = false;
  if (checkedLength(dst, src, twiddle, scratch, &refused) == 0) return !refused;
  const int d = inverse ? 1 : 0;
  const auto count = static_cast<std::size_t>(count_);
  mixedRadixLeafPlan<T> leafPlan{
      leafTable_[d],
      std::span<const std::int64_t>(fallback_.data(), static_cast<std::size_t>(fallbackCount_)),
      std::span<const std::span<const T>>(fallbackStages_[d].data(),
                                          static_cast<std::size_t>(fallbackCount_)),
      {}};
  // The leaf's scratch starts behind the first n_ elements, which the recursion uses as its work
  // buffer. A caller with less room is still served, with an empty leaf scratch.
  if (scratch.size() >= static_cast<std::size_t>(ScratchLen())) {
    leafPlan.scratch = scratch.subspan(static_cast<std::size_t>(n_),
                                       static_cast<std::size_t>(leafLen_));
  }
  runSchedule<T>(dst, src, scratch, inverse, [&](std::span<T> out, std::span<T> work) {
    mixedRadixResolvedStep<T>(out, src, work, n_,
                              std::span<const std::int64_t>(radices_.data(), count),
                              std::span<const std::span<const T>>(stages_[d].data(), count),
                              twiddle, inverse, leaf_, leaf_ != nullptr ? &leafPlan : nullptr);
  });
  return true;
}

template <Complex T>
std::shared_ptr<const mixedRadixProgram<T>> newMixedRadixProgram(std::int64_t n) {
  // Returns null when no schedule exists. The result is shared as const, and its tables are picked
  // for both directions here so that Run does not look them up.
  if (n < 2) return nullptr;
  auto p = std::make_shared<mixedRadixProgram<T>>();
  p->n_ = n;
  p->count_ = mixedRadixSchedule(n, p->radices_, hooks<T>::schedulable());
  if (p->count_ == 0) return nullptr;
  const std::int64_t last = p->radices_[static_cast<std::size_t>(p->count_ - 1)];
  p->leaf_ = last > 5 ? hooks<T>::leaf()(last) : nullptr;

  // The levels' stage tables, as each level would look them up with the
  // plain table of the whole transform (n entries). len and step are a
  // level's length and twiddle step; resolve fills levels [0, count) of a
  // list and leaves them at the length and step below its last level.
  std::int64_t len = n;
  std::int64_t step = 1;
  const auto resolve = [&](const radixList& list, std::int64_t count,
                           std::array<typename mixedRadixProgram<T>::tables, 2>& out) {
    for (std::int64_t l = 0; l < count; ++l) {
      const std::int64_t r = list[static_cast<std::size_t>(l)];
      for (int d = 0; d < 2; ++d) {
        // The program keeps views of these tables, not copies, so their storage must outlive it.
        out[d][static_cast<std::size_t>(l)] = stageTwiddle<T>(len, r, step, n, d == 1);
      }
      // For radices {5, 4, 3} and n = 60 the levels see lengths 60, 12 and 3 with steps 1, 5 and
      // 20. For {3, 64} and n = 192 the leaf is not resolved, which leaves length 64 and step 3.
      len /= r;
      step *= r;
    }
  };
  // The leaf's level runs its codelet instead of a stage.
  resolve(p->radices_, p->leaf_ != nullptr ? p->count_ - 1 : p->count_, p->stages_);
  if (p->leaf_ == nullptr) return p;

  // The leaf (len == last, step == n / last): its table per direction, and
  // the schedule of its length without codelets with that schedule's tables.
  p->leafLen_ = len;
  for (int d = 0; d < 2; ++d) {
    const std::span<const T> table = kernels::GetPreparedTwiddle<T>(*p->leaf_, len, d == 1);
    // An empty span means that the codelet has no prepared table, and the plain table of its
    // length is used.
    p->leafTable_[d] = table.empty() ? leafTwiddle<T>(len) : table;
  }
  // A leaf of 64 gives {8, 8} here. The count is 0 if the leaf's length has no plain schedule, and
  // then no tables are resolved.
  p->fallbackCount_ = mixedRadixSchedule(len, p->fallback_, nullptr);
  resolve(p->fallback_, p->fallbackCount_, p->fallbackStages_);
  return p;
}

// The templates are defined in this source file, so other translation units can link only to the
// instantiations listed here.
template class mixedRadixProgram<Complex64>;
template class mixedRadixProgram<Complex128>;
template std::shared_ptr<const mixedRadixProgram<Complex64>> newMixedRadixProgram<Complex64>(
    std::int64_t);
template std::shared_ptr<const mixedRadixProgram<Complex128>> newMixedRadixProgram<Complex128>(
    std::int64_t);

template bool mixedRadixTransform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                             bool, std::span<const Complex64>,
                                             std::span<Complex64>);
template bool mixedRadixTransform<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                              bool, std::span<const Complex128>,
                                              std::span<Complex128>);

// The four functions below fix precision and direction. False means that a buffer was too short or
// the length has no schedule.
bool forwardMixedRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) {
  return mixedRadixTransform<Complex64>(dst, src, false, twiddle, scratch);
}

bool inverseMixedRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) {
  return mixedRadixTransform<Complex64>(dst, src, true, twiddle, scratch);
}

bool forwardMixedRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return mixedRadixTransform<Complex128>(dst, src, false, twiddle, scratch);
}

bool inverseMixedRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return mixedRadixTransform<Complex128>(dst, src, true, twiddle, scratch);
}

}  // namespace ravel::fft::fft
