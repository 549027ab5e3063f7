// File: ravel-fft/internal/fft/mixed_radix.h
//
// The mixed-radix engine: the discrete Fourier transform of any length whose
// only prime factors are 2, 3, 5, 7 and 11, in both precisions.
//
//   bool ok = fft::forwardMixedRadixComplex64(dst, src, twiddle, scratch);
//
// Entry points have the codelet contract (fftypes.h): n = src.size();
// twiddle is the plain forward table of the whole transform (at least n
// entries, entry k = exp(-2 pi i k/n)), read by both directions; dst and
// scratch hold at least n elements; only dst[0, n) is written; scratch is
// clobbered; src is only read. dst may be src itself, or begin at src's first
// element (either runs in place: the recursion writes scratch, which is then
// copied to dst); any other overlap is not supported, nor may scratch overlap
// either. The inverse is scaled by 1/n once, at the end. False, with nothing
// written, when a buffer is shorter than n or n has another prime factor.
//
// How it works: mixedRadixSchedule factors n into a radix list (5, 7 and 11
// outermost, then the power-of-two part and the factors 3), optionally ending
// in a leaf length for which the codelet registry offers a codelet of the
// AVX2 level or above; the recursion (a decimation-in-time ping-pong between
// dst and a work buffer) splits by each radix in turn, runs leaf codelets on
// the last length where there is one, and joins each level with one combine
// stage (mixed_radix_stages.h, mixed_radix_avx2_path.h). The inverse runs
// with conjugate twiddles and inverse butterflies throughout and leaves the
// normalisation to the driver (a leaf codelet's own 1/n is undone).
//
// Resolving once: mixedRadixProgram holds what the transforms of one length
// read (the schedule, the leaf row, every level's stage table, the leaf
// codelet's table and the schedule it falls back to), looked up once when the
// program is built; plans bind one (kernel selection, the Bluestein and Rader
// engines), so their transforms look nothing up. The entry points above
// resolve the same things on every call, with the same results bit for bit.
//
// Thread safety: any number of threads may transform distinct buffers at
// once. The hooks are constant-initialised and never written afterwards, and
// programs are read-only once built. A program's transform takes no lock and
// allocates nothing when its scratch holds ScratchLen() elements (the leaf
// codelet's scratch then lies behind the work buffer). The entry points' table
// lookups take no lock either (the process-wide caches only grow), but when
// their schedule ends in a leaf, every leaf codelet run borrows its scratch
// from a mutex-guarded pool and takes the pool's lock, however much scratch
// the caller gives (only a program puts the caller's scratch beyond n to
// use). In steady state nothing allocates.
#ifndef RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_H_
#define RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_H_

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// Entry points and driver

// forwardMixedRadixComplex64, inverseMixedRadixComplex64 and the
// double-precision twins: mixedRadixTransform with inverse false or true.
bool forwardMixedRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch);
bool inverseMixedRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch);
bool forwardMixedRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseMixedRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);

// mixedRadixTransform<T>(dst, src, inverse, twiddle, scratch): the driver
// (contract in the file comment). n = 0: true, nothing written. n = 1:
// dst[0] = src[0] in both directions.
template <Complex T>
bool mixedRadixTransform(std::span<T> dst, std::span<const T> src, bool inverse,
                         std::span<const T> twiddle, std::span<T> scratch);

extern template bool mixedRadixTransform<Complex64>(std::span<Complex64>,
                                                    std::span<const Complex64>, bool,
                                                    std::span<const Complex64>,
                                                    std::span<Complex64>);
extern template bool mixedRadixTransform<Complex128>(std::span<Complex128>,
                                                     std::span<const Complex128>, bool,
                                                     std::span<const Complex128>,
                                                     std::span<Complex128>);

// ---------------------------------------------------------------------------
// Schedule

// kMaxRadices: the entries of a radix list.
inline constexpr std::size_t kMaxRadices = 64;

// radixList: entry 0 is the outermost factor (split first, combined last);
// the entries used multiply to the transform length. Each is a radix 2, 3, 4,
// 5, 7, 8 or 11, except that the last may be a leaf length above 5.
using radixList = std::array<std::int64_t, kMaxRadices>;

// codeletPredicate: whether a leaf codelet exists for a length.
using codeletPredicate = bool (*)(std::int64_t n);

// mixedRadixSchedule(n, radices, hasCodelet): fills radices for n and returns
// the number of entries used; 0 when n < 2, n has a prime factor above 11, or
// the list would need a radix in its last entry. Factors 5, 7 and 11 come
// first. When some power of two 2^(k-2j) >= 8 (2^k the power-of-two part of
// n) has a codelet, the factors 3 follow and radix 4 takes the power-of-two
// part until the rest has a codelet (that leaf ends the list); otherwise the
// power-of-two part goes first, by radix 8 while at least three factors 2
// remain except when exactly four remain (then 4 and 4), else by 4, then the
// factors 3, then a last lone 2. hasCodelet is asked only for lengths above 5.
std::int64_t mixedRadixSchedule(std::int64_t n, radixList& radices, codeletPredicate hasCodelet);

// ---------------------------------------------------------------------------
// Leaf codelets

// mixedRadixCodelet64(n): the registry row for n that the processor's
// Features select (Registry64().Lookup), when it is of level avx2 or above
// (avx2, avx512, neon) and has both Forward and Inverse; else nullptr. Looked
// up afresh on every call. mixedRadixCodelet128: the same on Registry128.
const registry::CodeletEntry64* mixedRadixCodelet64(std::int64_t n);
const registry::CodeletEntry128* mixedRadixCodelet128(std::int64_t n);

// ---------------------------------------------------------------------------
// Programs

template <Complex T>
class mixedRadixProgram;

// newMixedRadixProgram<T>(n): the program of length n, resolved now with
// the processor's Features (cpu::DetectFeatures) and the registry's rows as
// the entry points would resolve them on a call; nullptr when n < 2 or n has
// no schedule. Allocates; safe on any thread.
template <Complex T>
std::shared_ptr<const mixedRadixProgram<T>> newMixedRadixProgram(std::int64_t n);

extern template std::shared_ptr<const mixedRadixProgram<Complex64>>
newMixedRadixProgram<Complex64>(std::int64_t);
extern template std::shared_ptr<const mixedRadixProgram<Complex128>>
newMixedRadixProgram<Complex128>(std::int64_t);

// mixedRadixLeafPlan<T>: what a call's leaf step reads when a program
// resolved it (tables of one direction).
template <Complex T>
struct mixedRadixLeafPlan {
  // The leaf codelet's table: the prepared table of its row, else the
  // cached plain table of the leaf length.
  std::span<const T> table;
  // The leaf length's radices without codelets and their stage tables, run
  // when the codelet declines.
  std::span<const std::int64_t> fallback;
  std::span<const std::span<const T>> fallbackStages;
  // The call's scratch for the codelet (leaf length elements), or empty
  // (borrowed from the pool).
  std::span<T> scratch;
};

// mixedRadixProgram<T>: see the file comment. Built by newMixedRadixProgram.
template <Complex T>
class mixedRadixProgram {
 public:
  // Run(dst, src, inverse, twiddle, scratch): mixedRadixTransform with the
  // resolved tables: the same contract and the same results. A twiddle table
  // of another length than Len() gets no resolved table: the call then runs
  // mixedRadixTransform itself.
  bool Run(std::span<T> dst, std::span<const T> src, bool inverse, std::span<const T> twiddle,
           std::span<T> scratch) const;

  // Len(): n. ScratchLen(): the scratch a call needs to borrow nothing: n
  // plus the leaf length (n without a leaf).
  std::int64_t Len() const { return n_; }
  std::int64_t ScratchLen() const { return n_ + leafLen_; }

 private:
  friend std::shared_ptr<const mixedRadixProgram<T>> newMixedRadixProgram<T>(std::int64_t n);
  using tables = std::array<std::span<const T>, kMaxRadices>;

  std::int64_t n_ = 0;
  std::int64_t count_ = 0;
  radixList radices_{};
  const registry::CodeletEntry<T>* leaf_ = nullptr;
  std::int64_t leafLen_ = 0;
  std::int64_t fallbackCount_ = 0;
  radixList fallback_{};
  // Per direction (0 forward, 1 inverse): the stage table of every level
  // (empty: none), the leaf codelet's table and the fallback's stage tables.
  std::array<tables, 2> stages_{};
  std::array<std::span<const T>, 2> leafTable_{};
  std::array<tables, 2> fallbackStages_{};
};

// ---------------------------------------------------------------------------
// Recursion

// mixedRadixStepFunc<T>: a recursion step. dst receives the n results of
// this level; element m of its input is src[m * stride]; work is this level's
// work buffer (at least n elements, disjoint from dst or the very same
// buffer); step is the twiddle step (this level's W_n^k is twiddle[k * step]);
// radices is the rest of the schedule (never empty; its first entry is this
// level's radix, its last may be a leaf length); twiddle is the caller's
// table of the whole transform; leaf is the leaf codelet chosen by the driver
// for the schedule's last entry, or nullptr.
template <Complex T>
using mixedRadixStepFunc = void (*)(std::span<T> dst, std::span<const T> src, std::span<T> work,
                                    std::int64_t n, std::int64_t stride, std::int64_t step,
                                    std::span<const std::int64_t> radices,
                                    std::span<const T> twiddle, bool inverse,
                                    const registry::CodeletEntry<T>* leaf);

// mixedRadixRecursivePingPongComplex64 (and ...Complex128): the scalar step.
// Children j = 0..r-1 go through the recursiveStep64 hook into work (child j
// at j*span, using dst's part as its work buffer), or, at the last level,
// the r elements are copied into dst; then one combine stage writes dst: the
// table stage when a stage table exists, else the wide scalar stage (radix 7,
// 8, 11) or the inline stage (2, 3, 4, 5). Any other radix is a contract
// violation (base::Fault).
void mixedRadixRecursivePingPongComplex64(std::span<Complex64> dst,
                                          std::span<const Complex64> src,
                                          std::span<Complex64> work, std::int64_t n,
                                          std::int64_t stride, std::int64_t step,
                                          std::span<const std::int64_t> radices,
                                          std::span<const Complex64> twiddle, bool inverse,
                                          const registry::CodeletEntry64* leaf);
void mixedRadixRecursivePingPongComplex128(std::span<Complex128> dst,
                                           std::span<const Complex128> src,
                                           std::span<Complex128> work, std::int64_t n,
                                           std::int64_t stride, std::int64_t step,
                                           std::span<const std::int64_t> radices,
                                           std::span<const Complex128> twiddle, bool inverse,
                                           const registry::CodeletEntry128* leaf);

// mixedRadixRecursivePingPongComplex64AVX2 (and ...Complex128AVX2): the leaf
// step, installed on every processor (it tests nothing itself; the driver's
// choice of leaf decides). With a leaf and only the leaf length left it runs
// the codelet (gathering a strided input into work first; the prepared table
// of the row, else the cached plain table when the caller's table is the
// plain table of the whole transform, else a gathered copy), undoing the
// codelet's 1/n for the inverse. If the codelet declines, the leaf length is
// scheduled without codelets and transformed by the scalar step. Everything
// else goes to the scalar step.
void mixedRadixRecursivePingPongComplex64AVX2(std::span<Complex64> dst,
                                              std::span<const Complex64> src,
                                              std::span<Complex64> work, std::int64_t n,
                                              std::int64_t stride, std::int64_t step,
                                              std::span<const std::int64_t> radices,
                                              std::span<const Complex64> twiddle, bool inverse,
                                              const registry::CodeletEntry64* leaf);
void mixedRadixRecursivePingPongComplex128AVX2(std::span<Complex128> dst,
                                               std::span<const Complex128> src,
                                               std::span<Complex128> work, std::int64_t n,
                                               std::int64_t stride, std::int64_t step,
                                               std::span<const std::int64_t> radices,
                                               std::span<const Complex128> twiddle,
                                               bool inverse,
                                               const registry::CodeletEntry128* leaf);

// mixedRadixResolvedStep<T>(dst, src, work, n, radices, stages, twiddle,
// inverse, leaf, leafPlan): the top level of a program's recursion (stride
// and step 1): the leaf step with every lookup resolved: stages holds the
// stage table of each entry of radices (empty: none), leafPlan the leaf's
// tables and scratch (nullptr without a leaf).
template <Complex T>
void mixedRadixResolvedStep(std::span<T> dst, std::span<const T> src, std::span<T> work,
                            std::int64_t n, std::span<const std::int64_t> radices,
                            std::span<const std::span<const T>> stages,
                            std::span<const T> twiddle, bool inverse,
                            const registry::CodeletEntry<T>* leaf,
                            const mixedRadixLeafPlan<T>* leafPlan);

extern template void mixedRadixResolvedStep<Complex64>(
    std::span<Complex64>, std::span<const Complex64>, std::span<Complex64>, std::int64_t,
    std::span<const std::int64_t>, std::span<const std::span<const Complex64>>,
    std::span<const Complex64>, bool, const registry::CodeletEntry64*,
    const mixedRadixLeafPlan<Complex64>*);
extern template void mixedRadixResolvedStep<Complex128>(
    std::span<Complex128>, std::span<const Complex128>, std::span<Complex128>, std::int64_t,
    std::span<const std::int64_t>, std::span<const std::span<const Complex128>>,
    std::span<const Complex128>, bool, const registry::CodeletEntry128*,
    const mixedRadixLeafPlan<Complex128>*);

// ---------------------------------------------------------------------------
// Hooks: constant-initialised to the leaf-capable values below and never
// written afterwards.
//   recursiveStep64       the leaf step (which hands all but leaves to the
//                         scalar step)
//   codeletSchedulable64  mixedRadixCodelet64(n) != nullptr
//   leafCodelet64         mixedRadixCodelet64
// and their double-precision twins.
template <Complex T>
using leafCodeletFunc = const registry::CodeletEntry<T>* (*)(std::int64_t n);

extern mixedRadixStepFunc<Complex64> recursiveStep64;
extern codeletPredicate codeletSchedulable64;
extern leafCodeletFunc<Complex64> leafCodelet64;
extern mixedRadixStepFunc<Complex128> recursiveStep128;
extern codeletPredicate codeletSchedulable128;
extern leafCodeletFunc<Complex128> leafCodelet128;

// ---------------------------------------------------------------------------
// Pools

// objectPool<T>: a mutex-guarded free list. Get() hands out a pooled object
// or a new value-initialised one; Put() takes it back. Objects keep their
// contents between uses.
template <class T>
class objectPool {
 public:
  std::unique_ptr<T> Get() {
    {
      std::lock_guard lock(mu_);
      if (!free_.empty()) {
        std::unique_ptr<T> p = std::move(free_.back());
        free_.pop_back();
        return p;
      }
    }
    return std::make_unique<T>();
  }

  void Put(std::unique_ptr<T> p) {
    if (p == nullptr) return;
    std::lock_guard lock(mu_);
    free_.push_back(std::move(p));
  }

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<T>> free_;
};

// pooled<T>: an object borrowed from a pool, given back when it goes.
template <class T>
class pooled {
 public:
  explicit pooled(objectPool<T>& pool) : pool_(&pool), object_(pool.Get()) {}
  ~pooled() { pool_->Put(std::move(object_)); }
  pooled(const pooled&) = delete;
  pooled& operator=(const pooled&) = delete;

  T& operator*() const { return *object_; }
  T* operator->() const { return object_.get(); }

 private:
  objectPool<T>* pool_;
  std::unique_ptr<T> object_;
};

// mrScratchBuffer<T>: a growable element buffer of the leaf step.
template <Complex T>
struct mrScratchBuffer {
  std::vector<T> data;
};

// mrScratchPool64(), mrScratchPool128(): the pools of leaf buffers (new
// buffers are empty).
objectPool<mrScratchBuffer<Complex64>>& mrScratchPool64();
objectPool<mrScratchBuffer<Complex128>>& mrScratchPool128();

// mrScratch<T>: a buffer of n elements borrowed from the precision's pool;
// its storage goes back to the pool (grown, if it grew) when it goes.
template <Complex T>
class mrScratch {
 public:
  mrScratch(objectPool<mrScratchBuffer<T>>& pool, std::int64_t n);
  std::span<T> span() { return {buffer_->data.data(), buffer_->data.size()}; }

 private:
  pooled<mrScratchBuffer<T>> buffer_;
};

// getMRScratch64(n), getMRScratch128(n): a buffer of exactly n elements
// (n < 0 counts as 0). When the pooled buffer's capacity is below n it is
// replaced by a new one of n elements; otherwise its length becomes n and its
// old contents stay. The contents are unspecified.
mrScratch<Complex64> getMRScratch64(std::int64_t n);
mrScratch<Complex128> getMRScratch128(std::int64_t n);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_MIXED_RADIX_H_
