// The recursion of the mixed-radix engine: the scalar step (split by the
// first radix, recurse, combine) and the leaf step (a registry codelet for the
// last length of a schedule).
//
// Buffer roles: a level's children write their results into this level's
// work buffer (child j at j*span) and use the matching part of this level's
// dst as their own work buffer; the combine stage then reads work and writes
// dst, so the two buffers swap roles from level to level. At the last level
// the stage reads its r single elements straight from the source and writes
// dst. In in-place mode dst and work are one buffer; that is sound because
// every stage reads all r inputs of a column before it writes the column's r
// outputs to the same positions, and leaf codelets accept a dst that is their
// src.
#include <optional>

#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/mixed_radix_butterfly.h"
#include "ravel-fft/internal/fft/mixed_radix_stages.h"
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"

namespace ravel::fft::fft {
namespace {

using mixed_radix_detail::runColumns;
using mixed_radix_detail::twiddled;
using mixed_radix_detail::withRadix;

template <Complex T>
objectPool<mrScratchBuffer<T>>& scratchPool() {
  if constexpr (std::same_as<T, Complex64>) {
    return mrScratchPool64();
  } else {
    return mrScratchPool128();
  }
}

// tableCovers(n, step, len): n * step == len, without overflow.
bool tableCovers(std::int64_t n, std::int64_t step, std::size_t len) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(n, step, &product)) return false;
  return static_cast<std::uint64_t>(product) == len;
}

// The steps take, besides the arguments of mixedRadixStepFunc, what a
// program resolved: stages, the stage table of each entry of radices (empty
// when nothing was resolved: each stage then looks its table up), and
// leafPlan (nullptr: the leaf step looks up its table, borrows its scratch
// and schedules its fallback itself). Children run the leaf step directly
// (it is what the constant step hook holds), and only where it runs a
// codelet: for every other child it would just call the scalar step.
template <Complex T>
void leafStep(std::span<T> dst, std::span<const T> src, std::span<T> work, std::int64_t n,
              std::int64_t stride, std::int64_t step, std::span<const std::int64_t> radices,
              std::span<const std::span<const T>> stages, std::span<const T> twiddle,
              bool inverse, const registry::CodeletEntry<T>* leaf,
              const mixedRadixLeafPlan<T>* leafPlan);

// lastLevel<T>(dst, src, n, r, stride, twiddle, inverse): the last level of
// a schedule, whose one entry r is the whole length n: the r elements
// src[j * stride] combined into dst[0, r) by the stage of radix r. A stage of
// one column never has a stage table and its twiddles are all twiddle[0];
// the stage reads the elements straight from src (the values it would read
// after copying them into dst). A length that is not r (or a radix no stage
// executes) is a contract violation.
template <Complex T>
void lastLevel(std::span<T> dst, std::span<const T> src, std::int64_t n, std::int64_t r,
               std::int64_t stride, std::span<const T> twiddle, bool inverse) {
  if (n == 1) {
    dst[0] = src[0];
    return;
  }
  if (r < 2 || n != r) mixedRadixRadixFault(r);
  const T* in = src.data();
  const T* tw = twiddle.data();
  const bool done = withRadix(r, inverse, [&]<int R, bool kInverse>() {
    runColumns<T, R, kInverse>(dst, 1, 0, [&](std::int64_t k, std::int64_t j) {
      return twiddled<T, kInverse>(in, tw, k, j, stride, 0);
    });
  });
  if (!done) mixedRadixRadixFault(r);
}

template <Complex T>
void scalarStep(std::span<T> dst, std::span<const T> src, std::span<T> work, std::int64_t n,
                std::int64_t stride, std::int64_t step, std::span<const std::int64_t> radices,
                std::span<const std::span<const T>> stages, std::span<const T> twiddle,
                bool inverse, const registry::CodeletEntry<T>* leaf,
                const mixedRadixLeafPlan<T>* leafPlan) {
  if (n == 1) {
    dst[0] = src[0];
    return;
  }
  if (radices.empty()) mixedRadixRadixFault(0);
  const std::int64_t r = radices[0];
  if (radices.size() == 1) {
    lastLevel<T>(dst, src, n, r, stride, twiddle, inverse);
    return;
  }
  if (r < 2 || n % r != 0) mixedRadixRadixFault(r);
  const std::int64_t span = n / r;

  const std::span<const std::span<const T>> childStages =
      stages.empty() ? stages : stages.subspan(1);
  // Only children left with the leaf length alone run a codelet; children
  // of the last level are combined right here; the others go straight to
  // this step (what the leaf step would do with them).
  const bool lastChildren = radices.size() == 2;
  const bool leafChildren = leaf != nullptr && lastChildren;
  for (std::int64_t j = 0; j < r; ++j) {
    const auto at = static_cast<std::size_t>(j * span);
    const std::span<T> childDst = work.subspan(at);
    const std::span<const T> childSrc = src.subspan(static_cast<std::size_t>(j * stride));
    if (leafChildren) {
      leafStep<T>(childDst, childSrc, dst.subspan(at), span, r * stride, r * step,
                  radices.subspan(1), childStages, twiddle, inverse, leaf, leafPlan);
    } else if (lastChildren) {
      lastLevel<T>(childDst, childSrc, span, radices[1], r * stride, twiddle, inverse);
    } else {
      scalarStep<T>(childDst, childSrc, dst.subspan(at), span, r * stride, r * step,
                    radices.subspan(1), childStages, twiddle, inverse, leaf, leafPlan);
    }
  }
  const std::span<T> input = work;

  const std::span<const T> table =
      !stages.empty()
          ? stages[0]
          : stageTwiddle<T>(n, r, step, static_cast<std::int64_t>(twiddle.size()), inverse);
  if (!table.empty()) {
    mixedRadixStage<T>(dst, input, table, n, span, r, inverse);
  } else if (r == 7 || r == 8 || r == 11) {
    mixedRadixWideScalarStage<T>(dst, input, twiddle, span, step, r, inverse);
  } else if (r <= 5) {
    mixedRadixInlineStage<T>(dst, input, twiddle, span, step, r, inverse);
  } else {
    mixedRadixRadixFault(r);
  }
}

template <Complex T>
void leafStep(std::span<T> dst, std::span<const T> src, std::span<T> work, std::int64_t n,
              std::int64_t stride, std::int64_t step, std::span<const std::int64_t> radices,
              std::span<const std::span<const T>> stages, std::span<const T> twiddle,
              bool inverse, const registry::CodeletEntry<T>* leaf,
              const mixedRadixLeafPlan<T>* leafPlan) {
  if (leaf == nullptr || radices.size() != 1 || n < 1) {
    scalarStep<T>(dst, src, work, n, stride, step, radices, stages, twiddle, inverse, leaf,
                  leafPlan);
    return;
  }
  // Only the leaf length is left: n is that length.
  const auto un = static_cast<std::size_t>(n);
  std::span<const T> input;
  if (stride == 1) {
    input = src.first(un);
  } else {
    for (std::size_t i = 0; i < un; ++i) {
      work[i] = src[i * static_cast<std::size_t>(stride)];
    }
    input = work.first(un);
  }

  std::optional<mrScratch<T>> gathered;
  std::span<const T> table;
  if (leafPlan != nullptr) {
    table = leafPlan->table;
  } else {
    table = kernels::GetPreparedTwiddle<T>(*leaf, n, inverse);
    if (table.empty() && step > 0 && tableCovers(n, step, twiddle.size())) {
      table = leafTwiddle<T>(n);
    }
  }
  if (table.empty()) {
    gathered.emplace(scratchPool<T>(), n);
    const std::span<T> copy = gathered->span();
    for (std::size_t i = 0; i < un; ++i) {
      copy[i] = twiddle[i * static_cast<std::size_t>(step)];
    }
    table = copy;
  }
  std::optional<mrScratch<T>> borrowed;
  std::span<T> codeletScratch;
  if (leafPlan != nullptr && leafPlan->scratch.size() >= un) {
    codeletScratch = leafPlan->scratch;
  } else {
    codeletScratch = borrowed.emplace(scratchPool<T>(), n).span();
  }

  const std::span<T> out = dst.first(un);
  const bool done = inverse ? leaf->Inverse(out, input, table, codeletScratch)
                            : leaf->Forward(out, input, table, codeletScratch);
  if (done) {
    // The codelet normalised its inverse by 1/n; the driver normalises the
    // whole transform once, so the leaf's factor is undone here.
    if (inverse) ScaleInPlace(out, static_cast<double>(n));
    return;
  }
  // The codelet declined: transform the leaf length by radices alone.
  if (leafPlan != nullptr) {
    if (leafPlan->fallback.empty()) mixedRadixRadixFault(n);
    scalarStep<T>(dst, src, work, n, stride, step, leafPlan->fallback, leafPlan->fallbackStages,
                  twiddle, inverse, nullptr, nullptr);
    return;
  }
  radixList fallback;
  const std::int64_t count = mixedRadixSchedule(n, fallback, nullptr);
  if (count == 0) mixedRadixRadixFault(n);
  scalarStep<T>(dst, src, work, n, stride, step,
                std::span<const std::int64_t>(fallback.data(), static_cast<std::size_t>(count)),
                {}, twiddle, inverse, nullptr, nullptr);
}

}  // namespace

void mixedRadixRecursivePingPongComplex64(std::span<Complex64> dst,
                                          std::span<const Complex64> src,
                                          std::span<Complex64> work, std::int64_t n,
                                          std::int64_t stride, std::int64_t step,
                                          std::span<const std::int64_t> radices,
                                          std::span<const Complex64> twiddle, bool inverse,
                                          const registry::CodeletEntry64* leaf) {
  scalarStep<Complex64>(dst, src, work, n, stride, step, radices, {}, twiddle, inverse, leaf,
                        nullptr);
}

void mixedRadixRecursivePingPongComplex128(std::span<Complex128> dst,
                                           std::span<const Complex128> src,
                                           std::span<Complex128> work, std::int64_t n,
                                           std::int64_t stride, std::int64_t step,
                                           std::span<const std::int64_t> radices,
                                           std::span<const Complex128> twiddle, bool inverse,
                                           const registry::CodeletEntry128* leaf) {
  scalarStep<Complex128>(dst, src, work, n, stride, step, radices, {}, twiddle, inverse, leaf,
                         nullptr);
}

void mixedRadixRecursivePingPongComplex64AVX2(std::span<Complex64> dst,
                                              std::span<const Complex64> src,
                                              std::span<Complex64> work, std::int64_t n,
                                              std::int64_t stride, std::int64_t step,
                                              std::span<const std::int64_t> radices,
                                              std::span<const Complex64> twiddle, bool inverse,
                                              const registry::CodeletEntry64* leaf) {
  leafStep<Complex64>(dst, src, work, n, stride, step, radices, {}, twiddle, inverse, leaf,
                      nullptr);
}

void mixedRadixRecursivePingPongComplex128AVX2(std::span<Complex128> dst,
                                               std::span<const Complex128> src,
                                               std::span<Complex128> work, std::int64_t n,
                                               std::int64_t stride, std::int64_t step,
                                               std::span<const std::int64_t> radices,
                                               std::span<const Complex128> twiddle,
                                               bool inverse,
                                               const registry::CodeletEntry128* leaf) {
  leafStep<Complex128>(dst, src, work, n, stride, step, radices, {}, twiddle, inverse, leaf,
                       nullptr);
}

template <Complex T>
void mixedRadixResolvedStep(std::span<T> dst, std::span<const T> src, std::span<T> work,
                            std::int64_t n, std::span<const std::int64_t> radices,
                            std::span<const std::span<const T>> stages,
                            std::span<const T> twiddle, bool inverse,
                            const registry::CodeletEntry<T>* leaf,
                            const mixedRadixLeafPlan<T>* leafPlan) {
  leafStep<T>(dst, src, work, n, 1, 1, radices, stages, twiddle, inverse, leaf, leafPlan);
}

template void mixedRadixResolvedStep<Complex64>(
    std::span<Complex64>, std::span<const Complex64>, std::span<Complex64>, std::int64_t,
    std::span<const std::int64_t>, std::span<const std::span<const Complex64>>,
    std::span<const Complex64>, bool, const registry::CodeletEntry64*,
    const mixedRadixLeafPlan<Complex64>*);
template void mixedRadixResolvedStep<Complex128>(
    std::span<Complex128>, std::span<const Complex128>, std::span<Complex128>, std::int64_t,
    std::span<const std::int64_t>, std::span<const std::span<const Complex128>>,
    std::span<const Complex128>, bool, const registry::CodeletEntry128*,
    const mixedRadixLeafPlan<Complex128>*);

}  // namespace ravel::fft::fft
