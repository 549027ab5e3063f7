/*
 * Builds twiddle tables for a recursively split transform and merges the results of its
 * sub-transforms into one longer result. A table holds, for each split, a block of SplitFactor
 * rows of SubSize factors, followed by the tables of its sub-transforms in turn; the sizing and
 * filling functions follow the same recursion and must stay in step. The merge steps multiply each
 * sub-result by its row of factors and then take a small DFT across the sub-results. Forward and
 * inverse versions share one template and the same forward table, and neither scales its output.
 */
#include "ravel-fft/internal/transform/combine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::transform {
namespace {

using fftypes::Real;

// -2*pi and 2*pi as the nearest doubles.
constexpr double kMinusTwoPi = -0x1.921fb54442d18p+2;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;

// twiddled(w, x): w*x for the forward steps, conj(w)*x for the inverse ones.
template <bool kConj, Complex T>
inline T twiddled(T w, T x) {
  // The inverse conjugates each factor as it is used, so no second table is needed.
  if constexpr (kConj) {
    return fftypes::MulConj(x, w);
  } else {
    return fftypes::Mul(w, x);
  }
}

// rootOf<T>(angle): (cos angle, sin angle), each part evaluated on its own in
// double precision and rounded to the element precision.
template <Complex T>
inline T rootOf(double angle) {
  using R = Real<T>;
  return T(static_cast<R>(std::cos(angle)), static_cast<R>(std::sin(angle)));
}

// The length of sub0 sets the number of steps: sub1 and twiddle must hold at least as many entries
// and dst twice as many, as nothing is checked here. sub0[k] is read again after dst[k] is
// written, so dst must not share storage with sub0.
template <bool kConj, Complex T>
void radix2(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
            std::span<const T> twiddle) {
  const std::size_t s = sub0.size();
  for (std::size_t k = 0; k < s; ++k) {
    const T t = twiddled<kConj>(twiddle[k], sub1[k]);
    dst[k] = sub0[k] + t;
    dst[k + s] = sub0[k] - t;
  }
}

template <bool kConj, Complex T>
void radix4(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
            std::span<const T> sub2, std::span<const T> sub3, std::span<const T> twiddle1,
            std::span<const T> twiddle2, std::span<const T> twiddle3) {
  const std::size_t s = sub0.size();
  for (std::size_t k = 0; k < s; ++k) {
    // All four inputs for k are read into locals before any output is written, so dst may be the
    // same storage as four consecutive sub-results.
    const T s0 = sub0[k];
    const T t1 = twiddled<kConj>(twiddle1[k], sub1[k]);
    const T t2 = twiddled<kConj>(twiddle2[k], sub2[k]);
    const T t3 = twiddled<kConj>(twiddle3[k], sub3[k]);
    dst[k] = s0 + t1 + t2 + t3;
    dst[k + 2 * s] = s0 - t1 + t2 - t3;
    // Output block 1 needs the fourth roots -i, -1 and i for t1, t2 and t3 in the forward
    // direction. The inverse uses their conjugates, which swaps the signs of the t1 and t3 terms;
    // blocks 0 and 2 use only real roots and are shared.
    if constexpr (kConj) {
      dst[k + s] = s0 + multiplyByI(t1) - t2 - multiplyByI(t3);
      dst[k + 3 * s] = s0 - multiplyByI(t1) - t2 + multiplyByI(t3);
    } else {
      dst[k + s] = s0 - multiplyByI(t1) - t2 + multiplyByI(t3);
      dst[k + 3 * s] = s0 + multiplyByI(t1) - t2 - multiplyByI(t3);
    }
  }
}

template <bool kConj, Complex T>
void radix8(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
            std::int64_t subSize) {
  // A negative size becomes zero and the loops do nothing; converted directly to unsigned it would
  // be a huge count.
  const std::size_t s = static_cast<std::size_t>(std::max<std::int64_t>(subSize, 0));
  const double turn = kConj ? kTwoPi : kMinusTwoPi;
  std::array<T, 8> roots;
  for (std::size_t j = 0; j < 8; ++j) {
    // Each root comes from its own angle, so no rounding error builds up from one to the next.
    // Forward, j = 2 gives a quarter turn clockwise, about (0, -1).
    roots[j] = rootOf<T>(static_cast<double>(j) * turn * 0.125);
  }
  for (std::size_t k = 0; k < s; ++k) {
    std::array<T, 8> t;
    t[0] = subs[k];
    // Sub-result 0 is used as it is, because its twiddle row has angle zero throughout.
    for (std::size_t rho = 1; rho < 8; ++rho) {
      t[rho] = twiddled<kConj>(twiddles[rho * s + k], subs[rho * s + k]);
    }
    for (std::size_t b = 0; b < 8; ++b) {
      T acc = t[0];
      for (std::size_t rho = 1; rho < 8; ++rho) {
        // A direct eight-point DFT. Roots repeat every eight steps, so rho = 3 and b = 5 give 15 %
        // 8 = 7, and the table of eight is enough.
        acc = acc + fftypes::Mul(t[rho], roots[(rho * b) % 8]);
      }
      dst[k + b * s] = acc;
    }
  }
}

template <bool kConj, Complex T>
void general(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
             std::int64_t subSize, std::int64_t radix) {
  // Must come before the casts, where a negative value would turn into a huge unsigned count.
  if (subSize <= 0 || radix <= 0) return;
  const auto s = static_cast<std::size_t>(subSize);
  const auto r = static_cast<std::size_t>(radix);
  const double turn = kConj ? kTwoPi : kMinusTwoPi;
  // Each output block starts as a copy of sub-result 0 and then adds the others one at a time. No
  // scratch buffer is needed, but the twiddled products are computed again for each block.
  for (std::size_t b = 0; b < r; ++b) {
    T* out = dst.data() + b * s;
    if (static_cast<const T*>(out) != subs.data()) std::copy_n(subs.data(), s, out);
    for (std::size_t rho = 1; rho < r; ++rho) {
      // The root depends on b and rho only, so it is computed once outside the inner loop. The
      // remainder keeps the angle within one turn: for r = 5, b = 3 and rho = 4, 12 % 5 = 2 gives
      // two fifths of a turn.
      const T w = rootOf<T>(static_cast<double>((b * rho) % r) * turn / static_cast<double>(r));
      for (std::size_t k = 0; k < s; ++k) {
        out[k] = out[k] + fftypes::Mul(twiddled<kConj>(twiddles[rho * s + k], subs[rho * s + k]), w);
      }
    }
  }
}

}  // namespace

template <Complex T>
T makeComplexFromAngle(double angle) {
  // Cosine and sine of one angle, in double precision.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return T(static_cast<Real<T>>(c), static_cast<Real<T>>(s));
}

// Counts the entries fillTwiddles will write. A length of 1024 split into 4 subs of 256 that are
// leaves needs 4 * 256 + 4 * 256 = 2048.
std::int64_t estimateTwiddleSize(const DecomposeStrategy* strategy) {
  if (strategy == nullptr) return 0;
  // A node with no child strategy counts as a leaf even when UseCodelet is false; fillTwiddles
  // makes the same test.
  if (strategy->UseCodelet || strategy->Recursive == nullptr) return strategy->Size;
  return strategy->SplitFactor * strategy->SubSize +
         strategy->NumSubs * estimateTwiddleSize(strategy->Recursive.get());
}

// Writes the table of one node from offset and returns the offset just behind it. Entries outside
// the buffer are dropped but still counted, so a result beyond the buffer's length means the table
// did not fit.
template <Complex T>
std::int64_t fillTwiddles(std::span<T> buffer, const DecomposeStrategy& strategy,
                          std::int64_t offset) {
  const auto length = static_cast<std::int64_t>(buffer.size());
  if (strategy.UseCodelet || strategy.Recursive == nullptr) {
    const auto table = math::ComputeTwiddleFactors<T>(strategy.Size);
    for (std::int64_t k = 0; k < strategy.Size; ++k) {
      const std::int64_t at = offset + k;
      if (at >= 0 && at < length) buffer[static_cast<std::size_t>(at)] = table[static_cast<std::size_t>(k)];
    }
    return offset + strategy.Size;
  }
  const std::int64_t n = strategy.Size;
  const std::int64_t r = strategy.SplitFactor;
  const std::int64_t s = strategy.SubSize;
  // Row 0 is stored although its angles are all zero, because the radix-8 and general merge steps
  // index rows as rho * s + k.
  for (std::int64_t rho = 0; rho < r; ++rho) {
    for (std::int64_t k = 0; k < s; ++k) {
      const std::int64_t at = offset + rho * s + k;
      if (at < 0 || at >= length) continue;
      // The product is formed in integers before the conversion, so the angle is not accumulated
      // step by step. For n = 16, r = 4 and s = 4, rho = 3 and k = 2 give 6/16 of a turn at entry
      // 14 of the block.
      const double angle = static_cast<double>(rho * k) * kMinusTwoPi / static_cast<double>(n);
      buffer[static_cast<std::size_t>(at)] = makeComplexFromAngle<T>(angle);
    }
  }
  offset += r * s;
  // Each sub-transform gets its own copy of the same child table, and the returned offset places
  // the next one.
  for (std::int64_t i = 0; i < strategy.NumSubs; ++i) {
    offset = fillTwiddles(buffer, *strategy.Recursive, offset);
  }
  return offset;
}

template <Complex T>
memory::AlignedBuffer<T> TwiddleFactorsRecursive(const DecomposeStrategy* strategy) {
  if (strategy == nullptr) return {};
  // A codelet at the top level gets the plain table for its length, with no split blocks.
  if (strategy->UseCodelet) return math::ComputeTwiddleFactors<T>(strategy->Size);
  // Sized by the same recursion that fills it, so the returned offset needs no check.
  memory::AlignedBuffer<T> table(estimateTwiddleSize(strategy));
  fillTwiddles(table.span(), *strategy, 0);
  return table;
}

template <Complex T>
void combineRadix2(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                   std::span<const T> twiddle) {
  radix2<false>(dst, sub0, sub1, twiddle);
}

// Takes the same forward twiddles as combineRadix2. The result is not divided by the length, so
// any scaling is up to the caller.
template <Complex T>
void combineRadix2Conj(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                       std::span<const T> twiddle) {
  radix2<true>(dst, sub0, sub1, twiddle);
}

// The three twiddle spans match rows 1 to 3 of a split block; row 0 is not passed.
template <Complex T>
void combineRadix4(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                   std::span<const T> sub2, std::span<const T> sub3,
                   std::span<const T> twiddle1, std::span<const T> twiddle2,
                   std::span<const T> twiddle3) {
  radix4<false>(dst, sub0, sub1, sub2, sub3, twiddle1, twiddle2, twiddle3);
}

template <Complex T>
void combineRadix4Conj(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                       std::span<const T> sub2, std::span<const T> sub3,
                       std::span<const T> twiddle1, std::span<const T> twiddle2,
                       std::span<const T> twiddle3) {
  radix4<true>(dst, sub0, sub1, sub2, sub3, twiddle1, twiddle2, twiddle3);
}

// Here twiddles is the whole split block of eight rows, row 0 included, and subs holds the eight
// sub-results one after another.
template <Complex T>
void combineRadix8(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                   std::int64_t subSize) {
  radix8<false>(dst, subs, twiddles, subSize);
}

template <Complex T>
void combineRadix8Conj(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                       std::int64_t subSize) {
  radix8<true>(dst, subs, twiddles, subSize);
}

// Works for any positive radix and uses the same layout as the radix-8 step. Radix 1 is a plain
// copy. For radix 2 or 4 it agrees with the special versions only up to rounding, since its roots
// come from sine and cosine.
template <Complex T>
void combineGeneral(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                    std::int64_t subSize, std::int64_t radix) {
  general<false>(dst, subs, twiddles, subSize, radix);
}

template <Complex T>
void combineGeneralConj(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                        std::int64_t subSize, std::int64_t radix) {
  general<true>(dst, subs, twiddles, subSize, radix);
}

// The templates are defined in this source file, so other units can link only against the
// instantiations listed here. A new public template needs a line in this macro.
#define INSTANTIATE(T)                                                                         \
  template T makeComplexFromAngle<T>(double);                                                  \
  template std::int64_t fillTwiddles<T>(std::span<T>, const DecomposeStrategy&, std::int64_t); \
  template memory::AlignedBuffer<T> TwiddleFactorsRecursive<T>(const DecomposeStrategy*);      \
  template void combineRadix2<T>(std::span<T>, std::span<const T>, std::span<const T>,         \
                                 std::span<const T>);                                          \
  template void combineRadix2Conj<T>(std::span<T>, std::span<const T>, std::span<const T>,     \
                                     std::span<const T>);                                      \
  template void combineRadix4<T>(std::span<T>, std::span<const T>, std::span<const T>,         \
                                 std::span<const T>, std::span<const T>, std::span<const T>,   \
                                 std::span<const T>, std::span<const T>);                      \
  template void combineRadix4Conj<T>(std::span<T>, std::span<const T>, std::span<const T>,     \
                                     std::span<const T>, std::span<const T>,                   \
                                     std::span<const T>, std::span<const T>,                   \
                                     std::span<const T>);                                      \
  template void combineRadix8<T>(std::span<T>, std::span<const T>, std::span<const T>,         \
                                 std::int64_t);                                                \
  template void combineRadix8Conj<T>(std::span<T>, std::span<const T>, std::span<const T>,     \
                                     std::int64_t);                                            \
  template void combineGeneral<T>(std::span<T>, std::span<const T>, std::span<const T>,        \
                                  std::int64_t, std::int64_t);                                 \
  template void combineGeneralConj<T>(std::span<T>, std::span<const T>, std::span<const T>,    \
                                      std::int64_t, std::int64_t);
INSTANTIATE(Complex64)
INSTANTIATE(Complex128)
#undef INSTANTIATE

}  // namespace ravel::fft::transform
