/*
 * Computes power-of-two complex transforms by splitting each level into one half-length and two
 * quarter-length parts, then merging them in the output. The public entry points pick an element
 * type and direction as template arguments and go through one of two gates: splitRadixTransform
 * for a whole transform, RecurseChecked for a single strided level. Both gates do all their
 * checking first, because Recurse works on raw pointers and tests nothing. Only
 * splitRadixTransform handles shared input and output, by working in scratch, and only it scales
 * the inverse.
 */
#include "ravel-fft/internal/kernels/split_radix.h"

#include <algorithm>
#include <cstdint>

#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// Rotate<T, kInverse>(z): -i*z = (z.im, -z.re) for the forward direction,
// +i*z = (-z.im, z.re) for the inverse, by exchanging components.
template <Complex T, bool kInverse>
inline T Rotate(T z) {
  if constexpr (kInverse) {
    // Swapping and negating components is exact, so this step adds no rounding error. Forward, z =
    // 3+2i gives (2, -3), which is -i*z; the inverse gives (-2, 3).
    return T(-z.imag(), z.real());
  } else {
    return T(z.imag(), -z.real());
  }
}

// Product<T, kInverse>(w, z): w*z (the inverse uses conj(w)) in the element
// precision, spelled (w.re z.re - w.im z.im, w.im z.re + w.re z.im).
template <Complex T, bool kInverse>
inline T Product(T w, T z) {
  using R = fftypes::Real<T>;
  const R wr = w.real();
  // Conjugating here lets both directions share one forward table. With w = -i and z = 3+2i the
  // inverse uses wi = 1 and yields (-2, 3), that is +i*z.
  const R wi = kInverse ? -w.imag() : w.imag();
  return T(wr * z.real() - wi * z.imag(), wi * z.real() + wr * z.imag());
}

// Recurse<T, kInverse>: one level of length m into out[0, m), reading the
// samples in[0], in[stride], ... and the twiddles tw[step*k]. The entry
// checks guarantee every index is in range.
template <Complex T, bool kInverse>
void Recurse(T* out, std::size_t m, const T* in, std::size_t stride, std::size_t step,
             const T* tw) {
  // Lengths below 8 end the recursion and read no twiddles. An 8-point level splits into 4, 2 and
  // 2, so length 1 occurs only when the caller asks for it.
  if (m < 8) {
    if (m == 1) {
      out[0] = in[0];
    } else if (m == 2) {
      const T a = in[0];
      const T b = in[stride];
      out[0] = a + b;
      out[1] = a - b;
    } else if (m == 4) {
      const T x0 = in[0];
      const T x1 = in[stride];
      const T x2 = in[2 * stride];
      const T x3 = in[3 * stride];
      const T t0 = x0 + x2;
      const T t1 = x0 - x2;
      const T t2 = x1 + x3;
      const T t3 = x1 - x3;
      out[0] = t0 + t2;
      out[2] = t0 - t2;
      // Worked forward case: samples 0, 1, 0, 0 give t0 = t1 = 0 and t2 = t3 = 1, so the outputs
      // in order are 1, -i, -1, i.
      out[1] = t1 + Rotate<T, kInverse>(t3);
      out[3] = t1 - Rotate<T, kInverse>(t3);
    }
    return;
  }
  const std::size_t half = m / 2;
  const std::size_t quarter = m / 4;
  // The three calls fill adjacent blocks of out. For m = 8 and stride 1, out[0..3] comes from
  // samples 0, 2, 4, 6, out[4..5] from 1, 5 and out[6..7] from 3, 7. The step grows by the factor
  // the length shrinks by, so the same table serves each level. out must not overlap in: this
  // first call already writes out while the odd samples are still unread.
  Recurse<T, kInverse>(out, half, in, 2 * stride, 2 * step, tw);
  Recurse<T, kInverse>(out + half, quarter, in + stride, 4 * stride, 4 * step, tw);
  Recurse<T, kInverse>(out + half + quarter, quarter, in + 3 * stride, 4 * stride, 4 * step, tw);
  T* e0 = out;
  T* e1 = out + quarter;
  T* o1 = out + half;
  T* o3 = out + half + quarter;
  for (std::size_t k = 0; k < quarter; ++k) {
    // All four values of a group are loaded before any is stored, and the stores go back to the
    // same four slots, so merging needs no extra buffer.
    const T a = e0[k];
    const T b = e1[k];
    T z1 = o1[k];
    T z3 = o3[k];
    // Both factors are 1 at k = 0, so the products are skipped.
    if (k != 0) {
      z1 = Product<T, kInverse>(tw[step * k], z1);
      z3 = Product<T, kInverse>(tw[3 * step * k], z3);
    }
    const T s = z1 + z3;
    // A quarter turn further along the output, the factor of z1 gains -i and that of z3 gains +i
    // (forward), so their sum becomes the rotated difference. One pair of products therefore
    // serves four outputs.
    const T d = Rotate<T, kInverse>(z1 - z3);
    e0[k] = a + s;
    o1[k] = a - s;
    e1[k] = b + d;
    o3[k] = b - d;
  }
}

// RecurseChecked<T, kInverse>: the exposed recursion; writes nothing unless
// m is a power of two and every index the recursion forms is in range.
template <Complex T, bool kInverse>
void RecurseChecked(std::span<T> dst, std::span<const T> src, std::size_t stride, std::size_t step,
                    std::span<const T> twiddle) {
  const std::size_t m = dst.size();
  if (!math::IsPowerOf2(static_cast<std::int64_t>(m)) || src.empty()) return;
  // Samples 0, stride, ..., (m-1)*stride.
  if (m > 1 && stride > (src.size() - 1) / (m - 1)) return;
  if (m >= 8) {
    // The top level reads the highest twiddle index, 3*step*(m/4 - 1).
    if (twiddle.empty()) return;
    // Sublevels stay below this index: the half-length call reaches 3*2*step*(m/8 - 1), which is
    // smaller. Dividing instead of multiplying keeps a huge step from overflowing the test. For m
    // = 64 and 128 entries, groups = 45 and 127/45 = 2, so step 2 passes and step 4 is refused.
    const std::size_t groups = 3 * (m / 4 - 1);
    if (step > (twiddle.size() - 1) / groups) return;
  }
  Recurse<T, kInverse>(dst.data(), m, src.data(), stride, step, twiddle.data());
}

}  // namespace

template <Complex T, bool kInverse>
bool splitRadixTransform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch) {
  if (const std::optional<bool> done = util::EntryCheck(dst, src, twiddle, scratch)) return *done;
  const std::size_t n = src.size();
  if (!math::IsPowerOf2(static_cast<std::int64_t>(n))) return false;
  // A dst that begins at src's first element would be overwritten while the
  // recursion still reads src, whatever its length: such calls work in
  // scratch.
  const bool in_place = util::SameStart(dst, src);
  T* work = in_place ? scratch.data() : dst.data();
  // Integer division ignores surplus entries: for n = 16, a table of 24 gives step 1 and one of 32
  // gives step 2. The highest index read stays below step*n, hence inside the table.
  const std::size_t step = twiddle.size() / n;
  Recurse<T, kInverse>(work, n, src.data(), 1, step, twiddle.data());
  if constexpr (kInverse) {
    using R = fftypes::Real<T>;
    const R s = R(1) / static_cast<R>(n);
    T* d = dst.data();
    // This loop also moves the result out of scratch for in-place calls, so the inverse needs no
    // separate copy. When work is dst, each element is simply scaled where it stands.
    for (std::size_t i = 0; i < n; ++i) d[i] = T(work[i].real() * s, work[i].imag() * s);
  } else {
    if (in_place) std::copy(work, work + n, dst.data());
  }
  return true;
}

// The template body is visible only here while the header declares these instantiations extern, so
// other sources link against these four. A further element type would need its own line in both
// places.
template bool splitRadixTransform<Complex64, false>(std::span<Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<Complex64>);
template bool splitRadixTransform<Complex64, true>(std::span<Complex64>, std::span<const Complex64>,
                                                   std::span<const Complex64>,
                                                   std::span<Complex64>);
template bool splitRadixTransform<Complex128, false>(std::span<Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<Complex128>);
template bool splitRadixTransform<Complex128, true>(std::span<Complex128>,
                                                    std::span<const Complex128>,
                                                    std::span<const Complex128>,
                                                    std::span<Complex128>);

bool ForwardSplitRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return splitRadixTransform<Complex64, false>(dst, src, twiddle, scratch);
}
bool InverseSplitRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return splitRadixTransform<Complex64, true>(dst, src, twiddle, scratch);
}
bool ForwardSplitRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return splitRadixTransform<Complex128, false>(dst, src, twiddle, scratch);
}
bool InverseSplitRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) {
  return splitRadixTransform<Complex128, true>(dst, src, twiddle, scratch);
}

// These wrappers return nothing, so a refused call shows only as an unchanged dst. The inverse
// forms leave out the 1/m factor, which the caller must apply if it wants a true inverse.
void splitRadixForwardRecurseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const Complex64> twiddle) {
  RecurseChecked<Complex64, false>(dst, src, stride, step, twiddle);
}
void splitRadixInverseRecurseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const Complex64> twiddle) {
  RecurseChecked<Complex64, true>(dst, src, stride, step, twiddle);
}
void splitRadixForwardRecurseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::size_t stride, std::size_t step,
                                        std::span<const Complex128> twiddle) {
  RecurseChecked<Complex128, false>(dst, src, stride, step, twiddle);
}
void splitRadixInverseRecurseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::size_t stride, std::size_t step,
                                        std::span<const Complex128> twiddle) {
  RecurseChecked<Complex128, true>(dst, src, stride, step, twiddle);
}

}  // namespace ravel::fft::kernels
