// The 384-point codelets: 384 = 3 x 128, a radix-3 step with twiddles over
// three rows of 128 and three 128-point radix-4 transforms on prepared
// tables. One template serves two instantiations that differ only in where
// their steps run: the portable one (portable radix-3, twiddle and 128-point
// passes, safe on every processor) and the AVX2 one (the size-384 step
// kernels and the radix-4 AVX2 driver). Neither file holds SIMD code: the
// AVX2 instantiation reaches SIMD code only through those kernels.
#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/radix_passes.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/prepared_passes.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

constexpr std::size_t kN = 384;
constexpr std::size_t kRow = 128;

// arrayPool<T, N>: work arrays of N elements shared by all calls. A resident
// slot serves the common case without a lock; a mutex-guarded free list
// holds the rest. A new zero-filled array is made only when both are empty.
template <Complex T, std::size_t N>
class arrayPool {
 public:
  using Array = std::array<T, N>;

  arrayPool() = default;
  arrayPool(const arrayPool&) = delete;
  arrayPool& operator=(const arrayPool&) = delete;
  ~arrayPool() { delete resident_.load(); }

  Array* get() {
    if (Array* a = resident_.exchange(nullptr, std::memory_order_acq_rel)) return a;
    {
      const std::lock_guard<std::mutex> lock(mu_);
      if (!free_.empty()) {
        Array* a = free_.back().release();
        free_.pop_back();
        return a;
      }
    }
    return new Array{};
  }

  void put(Array* a) {
    Array* empty = nullptr;
    if (resident_.compare_exchange_strong(empty, a, std::memory_order_acq_rel)) return;
    const std::lock_guard<std::mutex> lock(mu_);
    free_.emplace_back(a);
  }

 private:
  std::atomic<Array*> resident_{nullptr};
  std::mutex mu_;
  std::vector<std::unique_ptr<Array>> free_;
};

// pooled<T, N>: one array taken from its pool, given back on every return.
template <Complex T, std::size_t N>
class pooled {
 public:
  explicit pooled(arrayPool<T, N>& pool) : pool_(pool), array_(pool.get()) {}
  pooled(const pooled&) = delete;
  pooled& operator=(const pooled&) = delete;
  ~pooled() { pool_.put(array_); }

  std::span<T> row(std::size_t r) { return std::span<T>(array_->data() + r * kRow, kRow); }
  std::span<T> all() { return std::span<T>(*array_); }

 private:
  arrayPool<T, N>& pool_;
  typename arrayPool<T, N>::Array* array_;
};

// dit384OutPool<T>(): the 384-element arrays (the sub-transforms' outputs
// forward, the de-interleaved input inverse); dit384SubScratchPool<T>(): the
// sub-transforms' 128-element scratch.
template <Complex T>
arrayPool<T, kN>& dit384OutPool() {
  static arrayPool<T, kN> pool;
  return pool;
}
template <Complex T>
arrayPool<T, kRow>& dit384SubScratchPool() {
  static arrayPool<T, kRow> pool;
  return pool;
}

// sub128Tables<T>: the prepared 128-point radix-4 tables of both directions.
template <Complex T>
struct sub128Tables {
  std::array<T, kRow + 4> fwd{};
  std::array<T, kRow + 4> inv{};

  sub128Tables() {
    if constexpr (std::same_as<T, Complex64>) {
      prepareTwiddleRadix4AVX2(kRow, false, fwd);
      prepareTwiddleRadix4AVX2(kRow, true, inv);
    } else {
      prepareTwiddleRadix4AVX2Complex128(kRow, false, fwd);
      prepareTwiddleRadix4AVX2Complex128(kRow, true, inv);
    }
  }
};

template <Complex T>
std::span<const T> subTable(bool inverse) {
  static const sub128Tables<T> tables;
  return inverse ? std::span<const T>(tables.inv) : std::span<const T>(tables.fwd);
}

// portableSteps: the radix-3, twiddle and 128-point steps in portable code.
struct portableSteps {
  template <bool kInverse, Complex T>
  static void radix3(std::span<T> s) {
    prepared::radix3Step384<kInverse>(s.data());
  }
  template <bool kConj, Complex T>
  static void twiddle(std::span<T> s, std::span<const T> tw) {
    prepared::twiddleStep384<kConj>(s.data(), tw.data());
  }
  // sub128: the 128-point radix-4 transform (limit 64 and a radix-2 stage)
  // with the prepared table, out of place, inverse scaled by 1/128 in its
  // first stage as the driver would.
  template <bool kInverse, Complex T>
  static bool sub128(std::span<T> dst, std::span<const T> src, std::span<const T> tw,
                     std::span<T> /*scratch*/) {
    const std::span<const std::int32_t> groups = radix4GroupIndices(kRow);
    if (groups.size() < kRow / 4 || tw.size() < kRow + 4) return false;
    const Real<T> scale = kInverse ? util::InverseScale<T>(kRow) : Real<T>(1);
    prepared::runRadix4Ladder<kInverse>(dst.data(), src.data(), groups.data(), tw.data(), kRow,
                                        kRow / 2, scale);
    return true;
  }
};

// avx2Steps: the same steps on the size-384 kernels and the radix-4 AVX2
// driver.
struct avx2Steps {
  template <bool kInverse, Complex T>
  static void radix3(std::span<T> s) {
    if constexpr (std::same_as<T, Complex64>) {
      if constexpr (kInverse) {
        asm_amd64::Radix3Butterflies384InverseComplex64Asm(s);
      } else {
        asm_amd64::Radix3Butterflies384ForwardComplex64Asm(s);
      }
    } else {
      if constexpr (kInverse) {
        asm_amd64::Radix3Butterflies384InverseComplex128Asm(s);
      } else {
        asm_amd64::Radix3Butterflies384ForwardComplex128Asm(s);
      }
    }
  }
  template <bool kConj, Complex T>
  static void twiddle(std::span<T> s, std::span<const T> tw) {
    if constexpr (std::same_as<T, Complex64>) {
      if constexpr (kConj) {
        asm_amd64::ApplyConjTwiddle384Complex64Asm(s, tw);
      } else {
        asm_amd64::ApplyTwiddle384Complex64Asm(s, tw);
      }
    } else {
      if constexpr (kConj) {
        asm_amd64::ApplyConjTwiddle384Complex128Asm(s, tw);
      } else {
        asm_amd64::ApplyTwiddle384Complex128Asm(s, tw);
      }
    }
  }
  template <bool kInverse, Complex T>
  static bool sub128(std::span<T> dst, std::span<const T> src, std::span<const T> tw,
                     std::span<T> scratch) {
    if constexpr (std::same_as<T, Complex64>) {
      return kInverse ? inverseRadix4AVX2Complex64(dst, src, tw, scratch)
                      : forwardRadix4AVX2Complex64(dst, src, tw, scratch);
    } else {
      return kInverse ? inverseRadix4AVX2Complex128(dst, src, tw, scratch)
                      : forwardRadix4AVX2Complex128(dst, src, tw, scratch);
    }
  }
};

// kThird<R>: 1/3 rounded to the element precision.
template <class R>
inline constexpr R kThird = static_cast<R>(0x1.5555555555555p-2);
static_assert(kThird<float> == 0x1.555556p-2f);

[[noreturn]] void subTransformRefused() {
  base::Panic("ravelfft: 384-point codelet: a 128-point sub-transform refused its block");
}

template <class Steps, Complex T>
bool forward384(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                std::span<T> scratch) {
  if (util::UnservedReadingFirst(kN, dst, src, twiddle, scratch)) return false;
  const std::span<T> s = scratch.first(kN);
  if (static_cast<const T*>(s.data()) != src.data()) std::copy_n(src.data(), kN, s.data());
  Steps::template radix3<false>(s);
  Steps::template twiddle<false>(s, twiddle);
  pooled<T, kRow> sub(dit384SubScratchPool<T>());
  pooled<T, kN> out(dit384OutPool<T>());
  const std::span<const T> table = subTable<T>(false);
  for (std::size_t r = 0; r < 3; ++r) {
    const std::span<const T> rowIn(s.data() + r * kRow, kRow);
    if (!Steps::template sub128<false>(out.row(r), rowIn, table, sub.all())) {
      subTransformRefused();
    }
  }
  const std::span<T> o = out.all();
  for (std::size_t k = 0; k < kRow; ++k) {
    for (std::size_t r = 0; r < 3; ++r) dst[3 * k + r] = o[r * kRow + k];
  }
  return true;
}

template <class Steps, Complex T>
bool inverse384(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                std::span<T> scratch) {
  if (util::UnservedReadingFirst(kN, dst, src, twiddle, scratch)) return false;
  pooled<T, kN> in(dit384OutPool<T>());
  const std::span<T> de = in.all();
  for (std::size_t k = 0; k < kRow; ++k) {
    for (std::size_t r = 0; r < 3; ++r) de[r * kRow + k] = src[3 * k + r];
  }
  pooled<T, kRow> sub(dit384SubScratchPool<T>());
  const std::span<T> s = scratch.first(kN);
  const std::span<const T> table = subTable<T>(true);
  for (std::size_t r = 0; r < 3; ++r) {
    const std::span<T> rowOut(s.data() + r * kRow, kRow);
    if (!Steps::template sub128<true>(rowOut, std::span<const T>(in.row(r)), table, sub.all())) {
      subTransformRefused();
    }
  }
  Steps::template twiddle<true>(s, twiddle);
  Steps::template radix3<true>(s);
  constexpr Real<T> third = kThird<Real<T>>;
  for (std::size_t j = 0; j < kN; ++j) dst[j] = prepared::Scaled(s[j], third);
  return true;
}

}  // namespace

std::span<const Complex64> dit384Sub128TwiddleC64(bool inverse) {
  return subTable<Complex64>(inverse);
}
std::span<const Complex128> dit384Sub128TwiddleC128(bool inverse) {
  return subTable<Complex128>(inverse);
}

bool forwardDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return forward384<portableSteps>(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return inverse384<portableSteps>(dst, src, twiddle, scratch);
}
bool forwardDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return forward384<portableSteps>(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return inverse384<portableSteps>(dst, src, twiddle, scratch);
}

bool forwardDIT384MixedAVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch) {
  return forward384<avx2Steps>(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedAVX2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                     std::span<const Complex64> twiddle,
                                     std::span<Complex64> scratch) {
  return inverse384<avx2Steps>(dst, src, twiddle, scratch);
}
bool forwardDIT384MixedAVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch) {
  return forward384<avx2Steps>(dst, src, twiddle, scratch);
}
bool inverseDIT384MixedAVX2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                      std::span<const Complex128> twiddle,
                                      std::span<Complex128> scratch) {
  return inverse384<avx2Steps>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
