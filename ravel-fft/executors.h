// File: ravel-fft/executors.h
//
// Inside a Plan (package-private; callers use ravel-fft/fft.h): the executors
// that run a transform when no codelet does, and the scratch cache that hands
// every call its own work buffers.
//
// Executors are built once with their plan and are read-only afterwards:
// every table they hold was made at construction, so any number of calls may
// run them at once, each with its own scratch set. They allocate nothing,
// lock nothing and report nothing; an engine that refuses a size the plan was
// built for is a broken contract and throws base::Fault.
//
// The scratch cache keeps one resident set in an atomic slot (taken with an
// exchange, returned with a compare-and-swap) and further sets in a
// mutex-guarded pool, so a single caller always finds the resident set and
// never allocates; concurrent callers take sets from the pool (made on
// demand, kept for reuse).
#ifndef RAVEL_FFT_EXECUTORS_H_
#define RAVEL_FFT_EXECUTORS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/bluestein.h"
#include "ravel-fft/internal/fft/kernel_select.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/rader.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/internal/transform/decompose.h"
#include "ravel-fft/internal/transform/packed_stockham.h"

namespace ravel::fft {

using fftypes::CodeletFunc;

// planExecutor<T>: what runs a plan's transform. dst and src hold n elements
// and may be the same array; scratch and sub are the call's scratch set.
template <Complex T>
class planExecutor {
 public:
  virtual ~planExecutor() = default;
  virtual void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                       std::span<T> sub) const = 0;
  virtual void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                       std::span<T> sub) const = 0;
};

// kernelExecutor<T>: codelet first, then the packed Stockham transform when
// the plan has its table, then the kernel routine bound for the plan's
// length.
template <Complex T>
class kernelExecutor final : public planExecutor<T> {
 public:
  void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;
  void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;

  // run<kInverse>(dst, src, scratch): one transform of the direction (what
  // forward and inverse do): the codelet, then afterCodelet.
  template <bool kInverse>
  void run(std::span<T> dst, std::span<const T> src, std::span<T> scratch) const {
    const CodeletFunc<T> codelet = kInverse ? inverseCodelet : forwardCodelet;
    if (codelet != nullptr &&
        codelet(dst, src, kInverse ? codeletTwiddleInverse : codeletTwiddleForward, scratch)) {
      return;
    }
    afterCodelet<kInverse>(dst, src, scratch);
  }

  // afterCodelet<kInverse>(dst, src, scratch): what runs when there is no
  // codelet or it declined: the packed transform, then the bound kernel. A
  // plan that has tried the codelet itself calls this directly.
  template <bool kInverse>
  void afterCodelet(std::span<T> dst, std::span<const T> src, std::span<T> scratch) const {
    if (packed && transform::stockhamPackedRun(dst, src, twiddle, scratch, &*packed, kInverse)) {
      return;
    }
    if (!(kInverse ? inverseKernel : forwardKernel)(dst, src, twiddle, scratch)) {
      rejected(kInverse, src.size());
    }
  }

  CodeletFunc<T> forwardCodelet = nullptr;
  CodeletFunc<T> inverseCodelet = nullptr;
  // The codelets' tables: prepared tables (shared, from the process-wide
  // cache of prepared tables) or the plain twiddle.
  std::span<const T> codeletTwiddleForward;
  std::span<const T> codeletTwiddleInverse;
  // The plan's aligned twiddle table (owned by the plan).
  std::span<const T> twiddle;
  fft::BoundKernel<T> forwardKernel;
  fft::BoundKernel<T> inverseKernel;
  std::optional<transform::PackedTwiddles<T>> packed;

 private:
  // rejected: the fault of a bound kernel that refused the plan's length.
  [[noreturn]] static void rejected(bool inverse, std::size_t n);
};

// bluesteinExecutor<T>: chirp, cyclic convolution of the padded length m,
// chirp again; the inverse adds the factor 1/n.
template <Complex T>
class bluesteinExecutor final : public planExecutor<T> {
 public:
  void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;
  void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;

  std::int64_t n = 0;
  std::int64_t m = 0;  // the padded length
  // chirp, chirpInv (n), filter, filterInv, twiddle (m), bitrev (of m when
  // m is a power of two), the optional sub-transform and its backings.
  fft::bluesteinTables<T> tables;
  // The mixed-radix program of m when m is not a power of two (else null).
  std::shared_ptr<const fft::mixedRadixProgram<T>> engine;

 private:
  void run(std::span<T> dst, std::span<const T> src, std::span<T> scratch, std::span<T> sub,
           bool inverse) const;
};

// raderExecutor<T>: for a prime n, the input reordered along powers of a
// primitive root, a cyclic convolution of length n - 1 and the output
// reordered back; the inverse adds the factor 1/n.
template <Complex T>
class raderExecutor final : public planExecutor<T> {
 public:
  void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;
  void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;

  std::int64_t n = 0;  // a prime
  // permIn, permOut (n - 1 indices), filter, filterInv, twiddle (n - 1
  // points), bitrev (of n - 1 when it is a power of two).
  fft::RaderTables<T> tables;
  // The mixed-radix program of n - 1 when that is not a power of two.
  std::shared_ptr<const fft::mixedRadixProgram<T>> engine;

 private:
  void run(std::span<T> dst, std::span<const T> src, std::span<T> scratch, std::span<T> sub,
           bool inverse) const;
};

// recursiveExecutor<T>: the recursive transform over a decomposition tree.
template <Complex T>
class recursiveExecutor final : public planExecutor<T> {
 public:
  void forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;
  void inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
               std::span<T> sub) const override;

  std::unique_ptr<transform::DecomposeStrategy> strategy;
  std::span<const T> twiddle;  // the tree's table (owned by the plan)
  cpu::Features features;
};

// scratchSet<T>: the work buffers of one call, each 64-byte aligned. (No
// executor reads a strided buffer, so a set has none.)
template <Complex T>
struct scratchSet {
  memory::AlignedBuffer<T> scratch;     // the plan's scratchLen
  memory::AlignedBuffer<T> subScratch;  // the plan's subScratchLen (may be empty)
};

// allocateScratchSet<T>(scratchLen, subScratchLen): a new set.
template <Complex T>
std::unique_ptr<scratchSet<T>> allocateScratchSet(std::int64_t scratchLen,
                                                  std::int64_t subScratchLen);

// residentCache<T>: the plan's scratch cache (see the file comment).
template <Complex T>
class residentCache {
 public:
  residentCache(std::int64_t scratchLen, std::int64_t subScratchLen);
  ~residentCache();
  residentCache(const residentCache&) = delete;
  residentCache& operator=(const residentCache&) = delete;

  // get(): the resident set when it is there, else one from the pool (a new
  // one when the pool is empty). The caller owns it until put.
  std::unique_ptr<scratchSet<T>> get() {
    if (scratchSet<T>* set = resident_.exchange(nullptr, std::memory_order_acquire)) {
      return std::unique_ptr<scratchSet<T>>(set);
    }
    return getPooled();
  }

  // put(set): into the resident slot when that is empty, else into the pool.
  void put(std::unique_ptr<scratchSet<T>> set) {
    scratchSet<T>* expected = nullptr;
    if (set != nullptr &&
        resident_.compare_exchange_strong(expected, set.get(), std::memory_order_release,
                                          std::memory_order_relaxed)) {
      (void)set.release();
      return;
    }
    putPooled(std::move(set));
  }

  // For tests: the resident set (or null) and the number of pooled sets.
  const scratchSet<T>* residentForTesting() const { return resident_.load(); }
  std::size_t pooledForTesting() const;

 private:
  std::unique_ptr<scratchSet<T>> getPooled();
  void putPooled(std::unique_ptr<scratchSet<T>> set);

  const std::int64_t scratchLen_;
  const std::int64_t subScratchLen_;
  std::atomic<scratchSet<T>*> resident_{nullptr};  // owned while stored
  mutable std::mutex mu_;
  std::vector<std::unique_ptr<scratchSet<T>>> pool_;  // guarded by mu_
};

// scratchLease<T>: a set taken from a cache for one call; it goes back when
// the lease ends, by return or by exception.
template <Complex T>
class scratchLease {
 public:
  explicit scratchLease(residentCache<T>& cache) : cache_(cache), set_(cache.get()) {}
  ~scratchLease() { cache_.put(std::move(set_)); }
  scratchLease(const scratchLease&) = delete;
  scratchLease& operator=(const scratchLease&) = delete;

  scratchSet<T>& set() { return *set_; }

 private:
  residentCache<T>& cache_;
  std::unique_ptr<scratchSet<T>> set_;
};

// newKernelExecutor<T>(n, twiddle, kernels, estimate, features): the kernel
// executor of a plan: the estimate's codelets with their tables (shared
// prepared tables when the estimate names a preparation, else the plain
// twiddle), the kernel pair bound for n, and packed radix-4 twiddles for
// Stockham estimates without a codelet where the packed transform is enabled
// for n.
template <Complex T>
std::unique_ptr<kernelExecutor<T>> newKernelExecutor(std::int64_t n, std::span<const T> twiddle,
                                                     fft::BoundKernels<T> kernels,
                                                     const planner::PlanEstimate<T>& estimate,
                                                     const cpu::Features& features);

// sharedCodeletTwiddles<T>(n, signature, size, prepare, inverse, plain): the
// table for one codelet direction of a plan: when both functions exist and
// size(n) > 0, the table prepared for (n, inverse) by the row named
// signature, from the process-wide cache of prepared tables
// (kernels/prepared_twiddle_cache.h: made once, 64-byte aligned, shared by
// every plan of the length and never freed); otherwise plain.
template <Complex T>
std::span<const T> sharedCodeletTwiddles(std::int64_t n, std::string_view signature,
                                         registry::TwiddleSizeFunc size,
                                         registry::PrepareTwiddleFunc<T> prepare, bool inverse,
                                         std::span<const T> plain);

// prepareCodeletTwiddles<T>(n, size, prepare, inverse, plain, backing): the
// table for one codelet direction: when both functions exist and size(n) >
// 0, a new 64-byte aligned table of that length, filled by prepare for (n,
// inverse) and kept in backing; otherwise plain (backing stays empty).
template <Complex T>
std::span<const T> prepareCodeletTwiddles(std::int64_t n, registry::TwiddleSizeFunc size,
                                          registry::PrepareTwiddleFunc<T> prepare, bool inverse,
                                          std::span<const T> plain,
                                          memory::AlignedBuffer<T>& backing);

}  // namespace ravel::fft

#endif  // RAVEL_FFT_EXECUTORS_H_
