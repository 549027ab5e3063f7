// The plan executors and the scratch cache.
#include "ravel-fft/executors.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/fault.h"
#include "ravel-fft/internal/fft/bluestein.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/internal/transform/recursive.h"

namespace ravel::fft {

// ---------------------------------------------------------------------------
// Kernel executor

template <Complex T>
void kernelExecutor<T>::rejected(bool inverse, std::size_t n) {
  // The executors return void, so a refusal cannot be handed back as a status. It counts as a
  // broken internal promise and ends in a panic naming the direction and size.
  base::Panic((inverse ? "ravelfft: internal error: bound inverse kernel rejected size "
                       : "ravelfft: internal error: bound forward kernel rejected size ") +
              std::to_string(n));
}

// The direction is a template argument, so it is fixed when run is compiled. The fourth span
// belongs to the common executor signature; kernels need no second scratch area, so it stays
// unnamed here and in inverse.
template <Complex T>
void kernelExecutor<T>::forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                                std::span<T>) const {
  run<false>(dst, src, scratch);
}

template <Complex T>
void kernelExecutor<T>::inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                                std::span<T>) const {
  run<true>(dst, src, scratch);
}

// Returns either plain or a view into backing. The caller must keep backing alive, and must not
// reassign it, while the returned span is in use.
template <Complex T>
std::span<const T> prepareCodeletTwiddles(std::int64_t n, registry::TwiddleSizeFunc size,
                                          registry::PrepareTwiddleFunc<T> prepare, bool inverse,
                                          std::span<const T> plain,
                                          memory::AlignedBuffer<T>& backing) {
  if (size == nullptr || prepare == nullptr) return plain;
  const std::int64_t len = size(n);
  // On this path, as on the one above, backing is left untouched and the codelet reads the plain
  // table.
  if (len <= 0) return plain;
  backing = memory::AllocAligned<T>(len);
  prepare(n, inverse, backing.span());
  return backing.span();
}

// The counterpart of prepareCodeletTwiddles that takes its table from a shared cache, so the
// caller has no buffer to hold. Size, direction and key select the table.
template <Complex T>
std::span<const T> sharedCodeletTwiddles(std::int64_t n, std::string_view signature,
                                         registry::TwiddleSizeFunc size,
                                         registry::PrepareTwiddleFunc<T> prepare, bool inverse,
                                         std::span<const T> plain) {
  if (size == nullptr || prepare == nullptr) return plain;
  // The key also names the preparation, so that two rows that share a
  // signature but not a preparation never share a table.
  char routine[2 * sizeof(std::uintptr_t) + 2];
  // The buffer fits '#', two hex digits per pointer byte and the terminator: 1 + 16 + 1 = 18
  // characters with 8-byte pointers. The cast to uintmax_t is what %jx requires.
  std::snprintf(routine, sizeof routine, "#%jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(prepare)));
  const std::string key = std::string(signature) + routine;
  std::span<const T> table;
  // The two precisions have separate caches because their tables hold different element types.
  if constexpr (std::same_as<T, Complex64>) {
    table = kernels::preparedTwiddleCache64().get(n, inverse, key, size, prepare,
                                                  memory::AllocAlignedComplex64);
  } else {
    table = kernels::preparedTwiddleCache128().get(n, inverse, key, size, prepare,
                                                   memory::AllocAlignedComplex128);
  }
  // An empty table means the cache had nothing to offer for this row, and the plain twiddles take
  // its place.
  return table.empty() ? plain : table;
}

// Gathers what a kernel run needs: codelets, fallback kernels and twiddles. A codelet without its
// own preparation gets twiddle itself as its table, so the storage behind twiddle must outlive
// that view.
template <Complex T>
std::unique_ptr<kernelExecutor<T>> newKernelExecutor(std::int64_t n, std::span<const T> twiddle,
                                                     fft::BoundKernels<T> kernels,
                                                     const planner::PlanEstimate<T>& estimate,
                                                     const cpu::Features& features) {
  auto e = std::make_unique<kernelExecutor<T>>();
  e->forwardCodelet = estimate.ForwardCodelet;
  e->inverseCodelet = estimate.InverseCodelet;
  e->twiddle = twiddle;
  e->forwardKernel = std::move(kernels.Forward);
  e->inverseKernel = std::move(kernels.Inverse);
  // The directions are prepared separately, since the two codelets may come from different rows
  // and want different layouts.
  e->codeletTwiddleForward =
      sharedCodeletTwiddles<T>(n, estimate.ForwardAlgorithm, estimate.ForwardTwiddleSize,
                               estimate.ForwardPrepareTwiddle, false, twiddle);
  e->codeletTwiddleInverse =
      sharedCodeletTwiddles<T>(n, estimate.InverseAlgorithm, estimate.InverseTwiddleSize,
                               estimate.InversePrepareTwiddle, true, twiddle);
  constexpr bool wide = std::same_as<T, Complex128>;
  // Packed twiddles serve only the Stockham path, so they are skipped when a forward codelet is
  // bound. If no packed table can be computed, the member keeps its default state and construction
  // still succeeds.
  if (estimate.Strategy == fftypes::KernelStrategy::kStockham &&
      estimate.ForwardCodelet == nullptr && transform::PackedStockhamEnabled(n, wide, features)) {
    if (auto packed = transform::ComputePackedTwiddles(n, 4, twiddle)) {
      e->packed = std::move(*packed);
    }
  }
  return e;
}

// ---------------------------------------------------------------------------
// Bluestein executor

template <Complex T>
void bluesteinExecutor<T>::run(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                               std::span<T> subScratch, bool inverse) const {
  // Bluestein's method turns a transform of length n into a cyclic convolution of the longer
  // length m: multiply by the chirp, convolve with a precomputed filter, multiply by the chirp
  // again. Scratch must hold at least m elements.
  const std::size_t un = static_cast<std::size_t>(n);
  const std::size_t um = static_cast<std::size_t>(m);
  const std::vector<T>& c = inverse ? tables.chirpInv : tables.chirp;
  std::span<T> work = scratch.first(um);
  fft::ComplexMulArray(work.first(un), src.first(un), std::span<const T>(c));
  // The scratch is reused between transforms, so the tail still holds old values; left there, they
  // would leak into the convolution.
  for (std::size_t k = un; k < um; ++k) work[k] = T{};
  // The convolution works in place. Since src was read completely before this and dst is first
  // written after it, dst may be src.
  fft::BluesteinConvolution<T>(work, work, inverse ? tables.filterInv : tables.filter,
                               tables.twiddle, subScratch, tables.bitrev, tables.sub,
                               engine.get());
  fft::ComplexMulArray(dst.first(un), std::span<const T>(work.first(un)), std::span<const T>(c));
  // Only the inverse is scaled, by 1/n, so a forward followed by an inverse returns the input. For
  // n = 5 the factor is 0.2.
  if (inverse) fft::ScaleInPlace(dst.first(un), 1.0 / static_cast<double>(n));
}

template <Complex T>
void bluesteinExecutor<T>::forward(std::span<T> dst, std::span<const T> src,
                                   std::span<T> scratch, std::span<T> sub) const {
  run(dst, src, scratch, sub, false);
}

template <Complex T>
void bluesteinExecutor<T>::inverse(std::span<T> dst, std::span<const T> src,
                                   std::span<T> scratch, std::span<T> sub) const {
  run(dst, src, scratch, sub, true);
}

// ---------------------------------------------------------------------------
// Rader executor

template <Complex T>
void raderExecutor<T>::run(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                           std::span<T> subScratch, bool inverse) const {
  // Rader's method needs a prime n: the n - 1 nonzero indices can then be reordered so that their
  // part of the transform becomes a cyclic convolution. Index 0 is handled apart.
  const std::size_t len = static_cast<std::size_t>(n - 1);
  // Kept in a local because dst[0] is overwritten before x0 is last used, and dst may share
  // storage with src.
  const T x0 = src[0];
  T sum = x0;
  std::span<T> work = scratch.first(len);
  // One pass both permutes the inputs and adds them up. For n = 5 it gathers src[1] to src[4]; the
  // sum including x0 is output 0.
  for (std::size_t q = 0; q < len; ++q) {
    const T v = src[static_cast<std::size_t>(tables.permIn[q])];
    work[q] = v;
    sum += v;
  }
  fft::BluesteinConvolution<T>(work, work, inverse ? tables.filterInv : tables.filter,
                               tables.twiddle, subScratch, tables.bitrev, std::nullopt,
                               engine.get());
  // Every input is read by now, so dst may be src.
  dst[0] = sum;
  // The convolution leaves out input 0, whose twiddle is 1 for every output, so x0 is added to
  // each result as it is put back in natural order.
  for (std::size_t i = 0; i < len; ++i) {
    dst[static_cast<std::size_t>(tables.permOut[i])] = work[i] + x0;
  }
  // The scaling covers dst[0] as well, so it has to follow both writes to dst.
  if (inverse) fft::ScaleInPlace(dst.first(static_cast<std::size_t>(n)),
                                 1.0 / static_cast<double>(n));
}

template <Complex T>
void raderExecutor<T>::forward(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                               std::span<T> sub) const {
  run(dst, src, scratch, sub, false);
}

template <Complex T>
void raderExecutor<T>::inverse(std::span<T> dst, std::span<const T> src, std::span<T> scratch,
                               std::span<T> sub) const {
  run(dst, src, scratch, sub, true);
}

// ---------------------------------------------------------------------------
// Recursive executor

template <Complex T>
void recursiveExecutor<T>::forward(std::span<T> dst, std::span<const T> src,
                                   std::span<T> scratch, std::span<T>) const {
  // The strategy tree is only lent to the call and stays owned by the executor. Registry and
  // features go along so that codelets can be chosen during the recursion.
  transform::RecursiveForward(dst, src, strategy.get(), twiddle, scratch,
                              registry::RegistryOf<T>(), features);
}

template <Complex T>
void recursiveExecutor<T>::inverse(std::span<T> dst, std::span<const T> src,
                                   std::span<T> scratch, std::span<T>) const {
  transform::RecursiveInverse(dst, src, strategy.get(), twiddle, scratch,
                              registry::RegistryOf<T>(), features);
}

// ---------------------------------------------------------------------------
// Scratch sets and the cache

template <Complex T>
std::unique_ptr<scratchSet<T>> allocateScratchSet(std::int64_t scratchLen,
                                                  std::int64_t subScratchLen) {
  // The two lengths count elements, not bytes. The set owns both buffers and frees them together.
  auto set = std::make_unique<scratchSet<T>>();
  set->scratch = memory::AllocAligned<T>(scratchLen);
  set->subScratch = memory::AllocAligned<T>(subScratchLen);
  return set;
}

// Only the lengths are recorded; sets are allocated when they are first asked for.
template <Complex T>
residentCache<T>::residentCache(std::int64_t scratchLen, std::int64_t subScratchLen)
    : scratchLen_(scratchLen), subScratchLen_(subScratchLen) {}

template <Complex T>
residentCache<T>::~residentCache() {
  // The resident set is held as a raw pointer and needs this delete, which does nothing on null.
  // Pooled sets are freed by their unique_ptr. No other thread may still be using the cache.
  delete resident_.exchange(nullptr);
}

template <Complex T>
std::unique_ptr<scratchSet<T>> residentCache<T>::getPooled() {
  {
    // The lock covers only the pool access; the inner scope releases it before a new set is
    // allocated, so a slow allocation does not block other threads.
    std::lock_guard<std::mutex> lock(mu_);
    if (!pool_.empty()) {
      // The set returned last is taken first, as its memory is the likeliest to still be in the
      // processor's cache. Its contents are leftovers, so users must not expect zeros.
      std::unique_ptr<scratchSet<T>> set = std::move(pool_.back());
      pool_.pop_back();
      return set;
    }
  }
  return allocateScratchSet<T>(scratchLen_, subScratchLen_);
}

template <Complex T>
void residentCache<T>::putPooled(std::unique_ptr<scratchSet<T>> set) {
  // Null is ignored, so the pool never holds an empty pointer. Nothing trims the pool: if three
  // sets are out at once and come back, three stay until destruction.
  if (set == nullptr) return;
  std::lock_guard<std::mutex> lock(mu_);
  pool_.push_back(std::move(set));
}

template <Complex T>
std::size_t residentCache<T>::pooledForTesting() const {
  // The count is a snapshot that may be outdated once the lock is released, and it leaves out the
  // resident set.
  std::lock_guard<std::mutex> lock(mu_);
  return pool_.size();
}

// ---------------------------------------------------------------------------
// Instances

#define RAVEL_FFT_EXECUTOR_INSTANCES(T)                                                      \
  template class kernelExecutor<T>;                                                         \
  template class bluesteinExecutor<T>;                                                      \
  template class raderExecutor<T>;                                                          \
  template class recursiveExecutor<T>;                                                      \
  template class residentCache<T>;                                                          \
  template std::unique_ptr<scratchSet<T>> allocateScratchSet<T>(std::int64_t, std::int64_t); \
  template std::unique_ptr<kernelExecutor<T>> newKernelExecutor<T>(                          \
      std::int64_t, std::span<const T>, fft::BoundKernels<T>, const planner::PlanEstimate<T>&, \
      const cpu::Features&);                                                                \
  template std::span<const T> sharedCodeletTwiddles<T>(                                      \
      std::int64_t, std::string_view, registry::TwiddleSizeFunc, registry::PrepareTwiddleFunc<T>, \
      bool, std::span<const T>);                                                             \
  template std::span<const T> prepareCodeletTwiddles<T>(                                     \
      std::int64_t, registry::TwiddleSizeFunc, registry::PrepareTwiddleFunc<T>, bool,        \
      std::span<const T>, memory::AlignedBuffer<T>&);

// The templates are defined in this source file, so other files can link only against the
// instances listed here. A new template meant for use elsewhere needs a line in the macro.
RAVEL_FFT_EXECUTOR_INSTANCES(Complex64)
RAVEL_FFT_EXECUTOR_INSTANCES(Complex128)

#undef RAVEL_FFT_EXECUTOR_INSTANCES

}  // namespace ravel::fft
