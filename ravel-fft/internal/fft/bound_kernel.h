// File: ravel-fft/internal/fft/bound_kernel.h
//
// A transform routine bound to one length: the routines that the layers of
// kernel selection try for that length (size-specific SIMD kernels, generic
// SIMD kernels, the portable routine), in the order the layers give, each
// already resolved to a plain function pointer when the routine is bound.
// A call runs them in turn on the same four spans until one accepts, so the
// only decisions left for a call are the ones that depend on the spans (a
// kernel declining a span that is too short).
//
// Some SIMD kernels take a fifth span, a table of 64-bit indices; a step of
// such a kernel carries the table it was bound with (the shared, read-only
// bit-reversal table of the length, or an empty span). An engine that
// resolves its own tables for the length (the mixed-radix engine's program)
// is a step with a context: the routine gets the read-only object it was
// bound with, which the step keeps alive.
//
// BoundKernel<T> has the codelet contract of fftypes.h for its own length
// and answers false, touching nothing, for any other length of src. It holds
// no mutable state after binding and allocates nothing; any number of
// threads may call one at once.
#ifndef RAVEL_FFT_INTERNAL_FFT_BOUND_KERNEL_H_
#define RAVEL_FFT_INTERNAL_FFT_BOUND_KERNEL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "base/fault.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// simdTableKernelFunc<T>: a kernel that takes, after the four spans, a span
// of 64-bit indices (the radix-2 bit-reversal table of n, or empty).
template <Complex T>
using simdTableKernelFunc = bool (*)(std::span<T> dst, std::span<const T> src,
                                     std::span<const T> twiddle, std::span<T> scratch,
                                     std::span<const std::int64_t> bitrev);

// contextKernelFunc<T>: a routine that takes, before the four spans, the
// context it was bound with.
template <Complex T>
using contextKernelFunc = bool (*)(const void* context, std::span<T> dst,
                                   std::span<const T> src, std::span<const T> twiddle,
                                   std::span<T> scratch);

// boundStep<T>: one routine of a bound chain: a four-span routine, a
// five-span kernel with its fifth span, or a routine with its context.
template <Complex T>
struct boundStep {
  CodeletFunc<T> plain = nullptr;
  simdTableKernelFunc<T> withTable = nullptr;
  std::span<const std::int64_t> table;
  contextKernelFunc<T> withContext = nullptr;
  std::shared_ptr<const void> context;

  bool operator==(const boundStep& o) const {
    return plain == o.plain && withTable == o.withTable && table.data() == o.table.data() &&
           table.size() == o.table.size() && withContext == o.withContext &&
           context == o.context;
  }

  bool operator()(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) const {
    if (plain != nullptr) return plain(dst, src, twiddle, scratch);
    if (withTable != nullptr) return withTable(dst, src, twiddle, scratch, table);
    return withContext(context.get(), dst, src, twiddle, scratch);
  }
};

// BoundKernel<T>: the routines of one direction for one length (see the
// file comment). A default-constructed one declines every call.
template <Complex T>
class BoundKernel {
 public:
  // kMaxSteps: the longest chain the layers can give (a size-specific chain
  // of three, three generic kernels, the portable routine) with room to
  // spare.
  static constexpr std::size_t kMaxSteps = 8;

  BoundKernel() = default;
  explicit BoundKernel(std::int64_t n) : n_(n) {}

  // Add(fn), Add(fn, table): appends a step; a null routine, or a step
  // equal to one already bound (it would answer the same again), adds
  // nothing.
  void Add(CodeletFunc<T> fn) { append({fn, nullptr, {}, nullptr, nullptr}); }
  void Add(simdTableKernelFunc<T> fn, std::span<const std::int64_t> table) {
    append({nullptr, fn, table, nullptr, nullptr});
  }
  // Add(fn, context, scratchLen): a routine with its context, which needs
  // scratchLen elements of scratch to run at its best (ScratchLen).
  void Add(contextKernelFunc<T> fn, std::shared_ptr<const void> context,
           std::int64_t scratchLen) {
    if (fn == nullptr || context == nullptr) return;
    append({nullptr, nullptr, {}, fn, std::move(context)});
    if (scratchLen > scratchLen_) scratchLen_ = scratchLen;
  }

  bool operator()(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) const {
    if (static_cast<std::int64_t>(src.size()) != n_) return false;
    for (std::size_t i = 0; i < count_; ++i) {
      if (steps_[i](dst, src, twiddle, scratch)) return true;
    }
    return false;
  }

  // Len(): the length the routine is bound to (-1 when unbound).
  std::int64_t Len() const { return n_; }
  // ScratchLen(): the scratch elements a call should offer so that no step
  // borrows any (at least Len(); callers may always pass just Len()).
  std::int64_t ScratchLen() const { return scratchLen_ > n_ ? scratchLen_ : n_; }
  // Steps(): the bound steps, in calling order.
  std::span<const boundStep<T>> Steps() const { return {steps_.data(), count_}; }

 private:
  void append(const boundStep<T>& step) {
    if (step.plain == nullptr && step.withTable == nullptr && step.withContext == nullptr) return;
    for (std::size_t i = 0; i < count_; ++i) {
      if (steps_[i] == step) return;
    }
    if (count_ == kMaxSteps) base::Panic("ravelfft: internal error: bound kernel chain too long");
    steps_[count_++] = step;
  }

  std::int64_t n_ = -1;
  std::int64_t scratchLen_ = 0;
  std::size_t count_ = 0;
  std::array<boundStep<T>, kMaxSteps> steps_{};
};

// BoundKernels<T>: the bound forward and inverse routine of one length.
template <Complex T>
struct BoundKernels {
  BoundKernel<T> Forward;
  BoundKernel<T> Inverse;
};

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_BOUND_KERNEL_H_
