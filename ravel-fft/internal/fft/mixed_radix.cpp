#include "ravel-fft/internal/fft/mixed_radix.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/complexmul.h"

namespace ravel::fft::fft {
namespace {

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

bool codeletSchedulableComplex64(std::int64_t n) { return mixedRadixCodelet64(n) != nullptr; }
bool codeletSchedulableComplex128(std::int64_t n) { return mixedRadixCodelet128(n) != nullptr; }

// The hooks of a precision.
template <Complex T>
struct hooks;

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
  const std::less<const T*> before;
  const T* d0 = dst.data();
  const T* d1 = d0 + dst.size();
  const T* s0 = src.data();
  const T* s1 = s0 + src.size();
  return before(d0, s1) && before(s0, d1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

constinit mixedRadixStepFunc<Complex64> recursiveStep64 = mixedRadixRecursivePingPongComplex64AVX2;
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

objectPool<radixList>& radixSchedulePool() {
  static objectPool<radixList> pool;
  return pool;
}

objectPool<mrScratchBuffer<Complex64>>& mrScratchPool64() {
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
  if (data.capacity() < want) {
    data = std::vector<T>(want);
  } else {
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
    if (count + 1 >= static_cast<std::int64_t>(kMaxRadices)) return 0;
    ++count;
    n /= r;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Driver

template <Complex T>
bool mixedRadixTransform(std::span<T> dst, std::span<const T> src, bool inverse,
                         std::span<const T> twiddle, std::span<T> scratch) {
  const std::size_t un = src.size();
  if (un == 0) return true;
  if (dst.size() < un || twiddle.size() < un || scratch.size() < un) return false;
  if (un == 1) {
    dst[0] = src[0];
    return true;
  }
  if (un > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())) return false;
  const auto n = static_cast<std::int64_t>(un);

  pooled<radixList> list(radixSchedulePool());
  const std::int64_t count = mixedRadixSchedule(n, *list, hooks<T>::schedulable());
  if (count == 0) return false;

  const bool inPlace = sharesStorage<T>(dst.first(un), src);
  const std::span<T> work = scratch.first(un);
  const std::span<T> out = inPlace ? work : dst.first(un);
  const std::int64_t last = (*list)[static_cast<std::size_t>(count - 1)];
  const registry::CodeletEntry<T>* leaf = last > 5 ? hooks<T>::leaf()(last) : nullptr;

  hooks<T>::step()(out, src, work, n, 1, 1,
                   std::span<const std::int64_t>(list->data(), static_cast<std::size_t>(count)),
                   twiddle, inverse, leaf);

  if (inPlace) std::copy(work.begin(), work.end(), dst.begin());
  if (inverse) ScaleInPlace(dst.first(un), 1.0 / static_cast<double>(n));
  return true;
}

template bool mixedRadixTransform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                             bool, std::span<const Complex64>,
                                             std::span<Complex64>);
template bool mixedRadixTransform<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                              bool, std::span<const Complex128>,
                                              std::span<Complex128>);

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
