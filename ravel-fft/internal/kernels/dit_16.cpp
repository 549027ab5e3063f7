// The 16-point building block and the three 16-point codelets.
#include <array>
#include <cstddef>

#include "ravel-fft/internal/kernels/butterflies.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/fft16_block.h"
#include "ravel-fft/internal/kernels/kernel_util.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Complex;
using fftypes::Real;

constexpr std::size_t kN = 16;

// Radix16: one block call; all of src is read before dst is written.
template <Complex T, bool kInverse>
bool Radix16(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
             std::span<T> scratch) {
  // The lengths of twiddle and scratch are checked although neither is read or written here.
  if (util::TooShort(kN, dst, src, twiddle, scratch)) return false;
  std::array<T, 16> v;
  // The local copy makes dst == src harmless. The block takes its input in bit-reversed order and
  // returns it in natural order, so y goes to dst index for index.
  for (std::size_t k = 0; k < kN; ++k) v[k] = src[bitrevSize16Radix2[k]];
  const std::array<T, 16> y = block16::Fft16<T, kInverse>(v);
  if constexpr (kInverse) {
    // 0.0625 is 1/16, a power of two, so the scaling adds no rounding error unless a result
    // underflows. Multiplying the two parts separately avoids a full complex product.
    const Real<T> s = Real<T>(0.0625);
    for (std::size_t k = 0; k < kN; ++k) dst[k] = T(y[k].real() * s, y[k].imag() * s);
  } else {
    for (std::size_t k = 0; k < kN; ++k) dst[k] = y[k];
  }
  return true;
}

// Radix2: stages alternate src -> scratch -> dst -> scratch -> dst; stage 1
// reads all of src.
template <Complex T, bool kInverse>
bool Radix2(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
            std::span<T> scratch) {
  // Stage 1 writes scratch while src is still being read, so those two must not share storage. dst
  // may be src, since dst is first written in stage 2, when src is no longer needed.
  if (util::UnservedLoadingScratch(kN, dst, src, twiddle, scratch)) return false;
  const T* tw = twiddle.data();
  const T* x = src.data();
  T* s = scratch.data();
  T* d = dst.data();

  // These are the 3-bit reversals of 0 to 7. Reversing the four bits of 2m gives kFirst[m], and of
  // 2m + 1 gives kFirst[m] + 8, so the load and the first butterfly merge: m = 1 reads x[4] and
  // x[12] and fills s[2] and s[3].
  constexpr std::array<std::size_t, 8> kFirst = {0, 4, 2, 6, 1, 5, 3, 7};
  for (std::size_t m = 0; m < 8; ++m) {
    const T a = x[kFirst[m]];
    const T b = x[kFirst[m] + 8];
    s[2 * m] = a + b;
    s[2 * m + 1] = a - b;
  }
  // 4-point groups. The first pair has factor 1 and needs no product; the second uses tw[4], since
  // the table step is 16 / 4 = 4.
  for (std::size_t c = 0; c < kN; c += 4) {
    const T a0 = s[c], b0 = s[c + 2];
    d[c] = a0 + b0;
    d[c + 2] = a0 - b0;
    const T a1 = s[c + 1];
    const T t1 = util::MulTwiddle<T, kInverse, false>(s[c + 3], tw[4]);
    d[c + 1] = a1 + t1;
    d[c + 3] = a1 - t1;
  }
  // 8-point groups, with table step 2: k = 1, 2, 3 read tw[2], tw[4], tw[6]. k = 0 skips the
  // product by 1.
  for (std::size_t c = 0; c < kN; c += 8) {
    for (std::size_t k = 0; k < 4; ++k) {
      const T a = d[c + k];
      const T t =
          k == 0 ? d[c + k + 4] : util::MulTwiddle<T, kInverse, false>(d[c + k + 4], tw[2 * k]);
      s[c + k] = a + t;
      s[c + k + 4] = a - t;
    }
  }
  // The last stage joins the two 8-point halves and reads tw[1] to tw[7]. It must end in dst,
  // which fixes the order in which the buffers alternate.
  for (std::size_t k = 0; k < 8; ++k) {
    T a = s[k];
    T t = k == 0 ? s[k + 8] : util::MulTwiddle<T, kInverse, false>(s[k + 8], tw[k]);
    // Scaling both inputs of the butterfly scales both outputs, so the inverse needs no extra pass
    // over dst. It has to come after the twiddle product has formed t.
    if constexpr (kInverse) {
      const Real<T> q = Real<T>(0.0625);
      a = T(a.real() * q, a.imag() * q);
      t = T(t.real() * q, t.imag() * q);
    }
    d[k] = a + t;
    d[k + 8] = a - t;
  }
  return true;
}

// Radix4: 4-point transforms of the stride-4 groups into a local stage, then
// the twiddled combination into dst (scratch in place).
template <Complex T, bool kInverse>
bool Radix4(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
            std::span<T> scratch) {
  // The whole input goes into the local stage1 before anything is written to dst or scratch.
  if (util::UnservedReadingFirst(kN, dst, src, twiddle, scratch)) return false;
  const T* tw = twiddle.data();
  std::array<T, 16> stage1;
  // Group j takes the inputs whose index is j modulo 4 and leaves its outputs together: j = 1
  // reads 1, 5, 9, 13 and fills stage1[4] to stage1[7]. No separate bit-reversal step is needed.
  for (std::size_t j = 0; j < 4; ++j) {
    const std::array<T, 4> y = butterfly4<T, kInverse>(src[j], src[j + 4], src[j + 8], src[j + 12]);
    for (std::size_t q = 0; q < 4; ++q) stage1[4 * j + q] = y[q];
  }
  const bool in_place = util::SameStart(dst, src);
  T* work = in_place ? scratch.data() : dst.data();
  // Column q collects output q of the four groups and yields results q, q + 4, q + 8 and q + 12,
  // already in natural order. For q = 3 the factors are tw[3], tw[6] and tw[9], so unlike Radix2
  // this codelet reads the table beyond its first half.
  for (std::size_t q = 0; q < 4; ++q) {
    const T t0 = stage1[q];
    const T t1 = util::MulTwiddle<T, kInverse, false>(stage1[4 + q], tw[q]);
    const T t2 = util::MulTwiddle<T, kInverse, false>(stage1[8 + q], tw[2 * q]);
    const T t3 = util::MulTwiddle<T, kInverse, false>(stage1[12 + q], tw[3 * q]);
    const std::array<T, 4> y = butterfly4<T, kInverse>(t0, t1, t2, t3);
    for (std::size_t r = 0; r < 4; ++r) work[q + 4 * r] = y[r];
  }
  // The results must be in dst before the scaling below, which is applied to dst.
  if (in_place) {
    for (std::size_t k = 0; k < kN; ++k) dst[k] = work[k];
  }
  if constexpr (kInverse) util::ScaleFirst(dst, kN, Real<T>(0.0625));
  return true;
}

}  // namespace

// These four expose the bare block. As its use in Radix16 shows, the caller must pass the input
// already in bit-reversed order, and the inverse forms return values not yet multiplied by 1/16.
std::array<Complex64, 16> fft16Complex64(std::array<Complex64, 16> a) {
  return block16::Fft16<Complex64, false>(a);
}
std::array<Complex64, 16> fft16Complex64Inverse(std::array<Complex64, 16> a) {
  return block16::Fft16<Complex64, true>(a);
}
std::array<Complex128, 16> fft16Complex128(std::array<Complex128, 16> a) {
  return block16::Fft16<Complex128, false>(a);
}
std::array<Complex128, 16> fft16Complex128Inverse(std::array<Complex128, 16> a) {
  return block16::Fft16<Complex128, true>(a);
}

// The Radix16 forms leave scratch untouched, in place or not.
bool forwardDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix16<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) {
  return Radix16<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix16<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) {
  return Radix16<Complex128, true>(dst, src, twiddle, scratch);
}

// The Radix2 forms overwrite the first 16 elements of scratch on each successful call; afterwards
// it holds the values from before the last stage.
bool forwardDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix2<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix2<Complex128, true>(dst, src, twiddle, scratch);
}

// The Radix4 forms write scratch only when dst and src start together; the inverse then leaves its
// unscaled result there.
bool forwardDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix4<Complex64, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  return Radix4<Complex64, true>(dst, src, twiddle, scratch);
}
bool forwardDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix4<Complex128, false>(dst, src, twiddle, scratch);
}
bool inverseDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) {
  return Radix4<Complex128, true>(dst, src, twiddle, scratch);
}

}  // namespace ravel::fft::kernels
