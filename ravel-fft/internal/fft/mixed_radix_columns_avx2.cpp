// The table-less combine stages in 256-bit registers
// (mixed_radix_columns_avx2.h). Complex values stay interleaved (real,
// imaginary), so every portable complex operation maps onto lanes:
//   a + b, a - b          -> one add or subtract;
//   c * z, c real         -> one multiply by the broadcast c;
//   -i z = (z.im, -z.re)  -> exchange, then flip the imaginary sign bits;
//   +i z = (-z.im, z.re)  -> exchange, then flip the real sign bits;
//   Mul(a, b)             -> (a.re b) and (a.im b exchanged), each rounded,
//                            then addsub: (re re - im im, re im + im re);
//   MulConj(a, b)         -> Mul(a, b with its imaginary sign flipped), the
//                            same IEEE results as the portable formula.
// No fused operation is used. Compiled with -mavx2 -mfma; every helper lives
// in the anonymous namespace.
#include "ravel-fft/internal/fft/mixed_radix_columns_avx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ravel-fft/internal/kernels/butterflies.h"

namespace ravel::fft::fft {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

// Left undefined on purpose of selection: only the two specialisations below give a register
// layout, so any other element type fails to compile. cmul, butterfly and columnsWith reach the
// registers through these static members alone, and a type that offers the same set, as Half64
// does, can stand in for Lanes.
template <class T>
struct Lanes;

template <>
struct Lanes<Complex64> {
  using C = Complex64;
  using V = __m256;
  using Re = float;
  // Four (real, imaginary) float pairs fill the 256 bits. Load and Store touch exactly this many
  // consecutive elements, and columnsWith relies on that for its loop bound.
  static constexpr std::int64_t kColumns = 4;
  // The unaligned forms are used for both load and store, so callers owe no 32-byte alignment.
  static V Load(const Complex64* p) {
    return _mm256_loadu_ps(reinterpret_cast<const float*>(p));
  }
  static void Store(Complex64* p, V v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
  // Gather(p, stride): p[0], p[stride], p[2 stride], p[3 stride].
  static V Gather(const Complex64* p, std::int64_t stride) {
    // A Complex64 is moved as the 64 bits of a double. No arithmetic is done on these doubles, so
    // both floats keep their bits, and memcpy avoids reading complex storage through a double
    // pointer. Stride 3 picks p[0], p[3], p[6] and p[9].
    double d[4];
    for (int l = 0; l < 4; ++l) std::memcpy(&d[l], p + l * stride, sizeof(double));
    return _mm256_castpd_ps(_mm256_setr_pd(d[0], d[1], d[2], d[3]));
  }
  static V Set(float c) { return _mm256_set1_ps(c); }
  static V SetComplex(Complex64 c) {
    return _mm256_setr_ps(c.real(), c.imag(), c.real(), c.imag(), c.real(), c.imag(), c.real(),
                          c.imag());
  }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  // Subtracts in the even (real) lanes and adds in the odd (imaginary) lanes, the sign pattern a
  // complex product needs in its last step.
  static V AddSub(V a, V b) { return _mm256_addsub_ps(a, b); }
  // 0xB1 selects elements 1, 0, 3, 2 within each 128-bit half, so (re, im) becomes (im, re) in
  // every column.
  static V Swap(V x) { return _mm256_permute_ps(x, 0xB1); }
  static V DupRe(V x) { return _mm256_moveldup_ps(x); }
  static V DupIm(V x) { return _mm256_movehdup_ps(x); }
  // A negative zero has the sign bit set and nothing else, so Xor with this mask negates the
  // imaginary lanes and leaves the real lanes bit for bit as they were.
  static V SignIm() {
    return _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
  }
  static V SignRe() {
    return _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
  }
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
};

template <>
struct Lanes<Complex128> {
  using C = Complex128;
  using V = __m256d;
  using Re = double;
  static constexpr std::int64_t kColumns = 2;
  static V Load(const Complex128* p) {
    return _mm256_loadu_pd(reinterpret_cast<const double*>(p));
  }
  static void Store(Complex128* p, V v) { _mm256_storeu_pd(reinterpret_cast<double*>(p), v); }
  // _mm256_set_m128d takes the high half first: p[stride] is passed first so that p[0] lands in
  // the low column, the order that Load and Store use.
  static V Gather(const Complex128* p, std::int64_t stride) {
    return _mm256_set_m128d(_mm_loadu_pd(reinterpret_cast<const double*>(p + stride)),
                            _mm_loadu_pd(reinterpret_cast<const double*>(p)));
  }
  static V Set(double c) { return _mm256_set1_pd(c); }
  static V SetComplex(Complex128 c) {
    return _mm256_setr_pd(c.real(), c.imag(), c.real(), c.imag());
  }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V AddSub(V a, V b) { return _mm256_addsub_pd(a, b); }
  // One selector bit per lane: 0101 takes the odd element into lanes 0 and 2 and the even element
  // into lanes 1 and 3, which exchanges each pair.
  static V Swap(V x) { return _mm256_permute_pd(x, 0x5); }
  static V DupRe(V x) { return _mm256_movedup_pd(x); }
  // All four selector bits set take the odd element of each half for both of its lanes, giving
  // (im, im).
  static V DupIm(V x) { return _mm256_permute_pd(x, 0xF); }
  static V SignIm() { return _mm256_setr_pd(0.0, -0.0, 0.0, -0.0); }
  static V SignRe() { return _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0); }
  static V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
};

// Half64: two single-precision columns in a 128-bit register, for the
// columns a 256-bit step leaves.
struct Half64 {
  using C = Complex64;
  using V = __m128;
  using Re = float;
  // After the four-column loop at most three columns remain, so a step of two runs at most once
  // and leaves at most one column.
  static constexpr std::int64_t kColumns = 2;
  static V Load(const Complex64* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
  static void Store(Complex64* p, V v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
  static V Gather(const Complex64* p, std::int64_t stride) {
    double d[2];
    for (int l = 0; l < 2; ++l) std::memcpy(&d[l], p + l * stride, sizeof(double));
    return _mm_castpd_ps(_mm_setr_pd(d[0], d[1]));
  }
  static V Set(float c) { return _mm_set1_ps(c); }
  static V SetComplex(Complex64 c) { return _mm_setr_ps(c.real(), c.imag(), c.real(), c.imag()); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V AddSub(V a, V b) { return _mm_addsub_ps(a, b); }
  static V Swap(V x) { return _mm_permute_ps(x, 0xB1); }
  static V DupRe(V x) { return _mm_moveldup_ps(x); }
  static V DupIm(V x) { return _mm_movehdup_ps(x); }
  static V SignIm() { return _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f); }
  static V SignRe() { return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
};

// cmul<L>(a, b): fftypes::Mul lane by lane.
template <class L>
typename L::V cmul(typename L::V a, typename L::V b) {
  // With a = 1 + 2i and b = 3 + 4i the first product is (3, 4) and the second is 2 * (4, 3) = (8,
  // 6); AddSub gives (3 - 8, 4 + 6) = -5 + 10i. Swapping a and b would change which products are
  // formed, so callers keep the order.
  return L::AddSub(L::Mul(L::DupRe(a), b), L::Mul(L::DupIm(a), L::Swap(b)));
}

template <class L>
typename L::V minusI(typename L::V z) {
  // For z = 3 + 4i, Swap gives (4, 3) and the flip gives 4 - 3i.
  return L::Xor(L::Swap(z), L::SignIm());
}

template <class L>
typename L::V plusI(typename L::V z) {
  // For z = 3 + 4i, Swap gives (4, 3) and the flip gives -4 + 3i.
  return L::Xor(L::Swap(z), L::SignRe());
}

// butterfly<L, R, kInverse>(a): the portable column butterfly of
// mixed_radix_butterfly.h, in place, operation for operation.
template <class L, int R, bool kInverse>
void butterfly(typename L::V (&a)[R]) {
  using T = typename L::C;
  using V = typename L::V;
  if constexpr (R == 2) {
    // The sum waits in y0 because the difference still needs the old a[0].
    const V y0 = L::Add(a[0], a[1]);
    a[1] = L::Sub(a[0], a[1]);
    a[0] = y0;
  } else if constexpr (R == 3) {
    T half;
    T coef;
    if constexpr (std::is_same_v<T, Complex64>) {
      half = kernels::radix3Half64;
      coef = kInverse ? kernels::radix3CoefInv64 : kernels::radix3CoefFwd64;
    } else {
      half = kernels::radix3Half128;
      coef = kInverse ? kernels::radix3CoefInv128 : kernels::radix3CoefFwd128;
    }
    const V t1 = L::Add(a[1], a[2]);
    const V t2 = L::Sub(a[1], a[2]);
    const V y0 = L::Add(a[0], t1);
    // Outputs 1 and 2 share base and differ only in the sign of p. The direction enters through
    // coef alone; half is a complex constant too and therefore goes through the full product.
    const V base = L::Add(a[0], cmul<L>(L::SetComplex(half), t1));
    const V p = cmul<L>(L::SetComplex(coef), t2);
    a[0] = y0;
    a[1] = L::Add(base, p);
    a[2] = L::Sub(base, p);
  } else if constexpr (R == 4) {
    const V t0 = L::Add(a[0], a[2]);
    const V t1 = L::Sub(a[0], a[2]);
    const V t2 = L::Add(a[1], a[3]);
    const V t3 = L::Sub(a[1], a[3]);
    // The direction only exchanges r1 and r3. For inputs (0, 1, 0, 0) the forward case has t1 = 0
    // and t3 = 1, so a[1] becomes -i and a[3] becomes +i.
    const V r1 = kInverse ? plusI<L>(t3) : minusI<L>(t3);
    const V r3 = kInverse ? minusI<L>(t3) : plusI<L>(t3);
    a[0] = L::Add(t0, t2);
    a[1] = L::Add(t1, r1);
    a[2] = L::Sub(t0, t2);
    a[3] = L::Add(t1, r3);
  } else {
    static_assert(R == 5 || R == 7 || R == 11, "no butterfly of this radix");
    using Tables = kernels::butterfly_detail::OddTables<T, static_cast<std::size_t>(R)>;
    using Re = typename L::Re;
    // Inputs j and R - j are handled as K pairs; for R = 7 they are (1, 6), (2, 5) and (3, 4). The
    // sums t meet the cosines and the differences u meet the sines.
    constexpr int K = (R - 1) / 2;
    V t[K];
    V u[K];
    for (int j = 1; j <= K; ++j) {
      t[j - 1] = L::Add(a[j], a[R - j]);
      u[j - 1] = L::Sub(a[j], a[R - j]);
    }
    V y0 = a[0];
    for (int j = 0; j < K; ++j) y0 = L::Add(y0, t[j]);
    V m[K];
    V q[K];
    for (int k = 1; k <= K; ++k) {
      V msum = L::Mul(L::Set(Tables::kCos[k - 1]), t[0]);
      V qsum = L::Mul(L::Set(Tables::kSin[k - 1]), u[0]);
      for (int j = 2; j <= K; ++j) {
        // The tables are read only for 1..K, so a larger p is folded to R - p: the cosine keeps
        // its value and the sine changes sign. With R = 7, j = 2, k = 3, p is 6 and the terms use
        // kCos[0] and -kSin[0].
        const int p = (j * k) % R;
        if (p <= K) {
          msum = L::Add(msum, L::Mul(L::Set(Tables::kCos[p - 1]), t[j - 1]));
          qsum = L::Add(qsum, L::Mul(L::Set(Tables::kSin[p - 1]), u[j - 1]));
        } else {
          msum = L::Add(msum, L::Mul(L::Set(Tables::kCos[R - p - 1]), t[j - 1]));
          qsum = L::Add(qsum,
                        L::Mul(L::Set(static_cast<Re>(-Tables::kSin[R - p - 1])), u[j - 1]));
        }
      }
      // a[0] is added after the cosine terms; another order could round differently. It must still
      // hold the input here, which is why y0 is written back only after this loop.
      m[k - 1] = L::Add(msum, a[0]);
      q[k - 1] = minusI<L>(qsum);
    }
    a[0] = y0;
    for (int k = 1; k <= K; ++k) {
      // Outputs k and R - k are the same m plus and minus q, so the inverse simply exchanges the
      // two.
      if constexpr (kInverse) {
        a[k] = L::Sub(m[k - 1], q[k - 1]);
        a[R - k] = L::Add(m[k - 1], q[k - 1]);
      } else {
        a[k] = L::Add(m[k - 1], q[k - 1]);
        a[R - k] = L::Sub(m[k - 1], q[k - 1]);
      }
    }
  }
}

// columnsWith<L, R, kInverse>(...): columns from `from` on, L::kColumns at
// a time while a whole step fits; returns the first column not done.
template <class L, int R, bool kInverse>
std::int64_t columnsWith(typename L::C* dst, const typename L::C* in, const typename L::C* tw,
                         std::int64_t span, std::int64_t step, std::int64_t from) {
  using V = typename L::V;
  // The imaginary sign flip that turns Mul into MulConj.
  const V conj = kInverse ? L::SignIm() : L::Set(0);
  std::int64_t k = from;
  // A step is taken only if it fits below span, so loads and stores stay inside their own row of
  // span elements.
  for (; k + L::kColumns <= span; k += L::kColumns) {
    V a[R];
    a[0] = L::Load(in + k);
#pragma GCC unroll 11
    // Row 0 has twiddle one and was loaded without a product, so the loop starts at 1.
    for (int j = 1; j < R; ++j) {
      // Column k + l needs tw[j * (k + l) * step], hence a start of j * k * step and a stride of j
      // * step. With j = 2, k = 4, step = 3, four lanes read entries 24, 30, 36 and 42. In the
      // forward direction conj is all zero bits and changes nothing.
      const V w = L::Xor(L::Gather(tw + j * k * step, j * step), conj);
      a[j] = cmul<L>(L::Load(in + k + j * span), w);
    }
    butterfly<L, R, kInverse>(a);
#pragma GCC unroll 11
    for (int q = 0; q < R; ++q) L::Store(dst + k + q * span, a[q]);
  }
  return k;
}

template <class T, int R, bool kInverse>
std::int64_t columns(T* dst, const T* in, const T* tw, std::int64_t span, std::int64_t step) {
  // For span 7 in single precision this does columns 0 to 3 and returns 4; the Half64 pass then
  // does 4 and 5 and returns 6. In double precision three steps of two also end at 6.
  const std::int64_t k = columnsWith<Lanes<T>, R, kInverse>(dst, in, tw, span, step, 0);
  if constexpr (std::is_same_v<T, Complex64>) {
    return columnsWith<Half64, R, kInverse>(dst, in, tw, span, step, k);
  } else {
    return k;
  }
}

// Turns the run-time radix into a template argument, so that row counts and butterflies are fixed
// at compile time.
template <class T, bool kInverse>
std::int64_t columnsOf(T* dst, const T* in, const T* tw, std::int64_t span, std::int64_t step,
                       std::int64_t radix) {
  switch (radix) {
    case 2:
      return columns<T, 2, kInverse>(dst, in, tw, span, step);
    case 3:
      return columns<T, 3, kInverse>(dst, in, tw, span, step);
    case 4:
      return columns<T, 4, kInverse>(dst, in, tw, span, step);
    case 5:
      return columns<T, 5, kInverse>(dst, in, tw, span, step);
    case 7:
      return columns<T, 7, kInverse>(dst, in, tw, span, step);
    case 11:
      return columns<T, 11, kInverse>(dst, in, tw, span, step);
    default:
      // Zero columns done is a valid answer: the caller then starts its own columns at 0.
      return 0;
  }
}

template <class T>
std::int64_t columnsFor(T* dst, const T* in, const T* tw, std::int64_t span, std::int64_t step,
                        std::int64_t radix, bool inverse) {
  return inverse ? columnsOf<T, true>(dst, in, tw, span, step, radix)
                 : columnsOf<T, false>(dst, in, tw, span, step, radix);
}

}  // namespace

// These two functions are the way in from outside the anonymous namespace. Their signatures hold
// no vector types, so a caller can be compiled without AVX2 enabled.
std::int64_t mixedRadixColumnsAVX2Complex64(Complex64* dst, const Complex64* input,
                                            const Complex64* twiddle, std::int64_t span,
                                            std::int64_t step, std::int64_t radix, bool inverse) {
  return columnsFor<Complex64>(dst, input, twiddle, span, step, radix, inverse);
}

std::int64_t mixedRadixColumnsAVX2Complex128(Complex128* dst, const Complex128* input,
                                             const Complex128* twiddle, std::int64_t span,
                                             std::int64_t step, std::int64_t radix,
                                             bool inverse) {
  return columnsFor<Complex128>(dst, input, twiddle, span, step, radix, inverse);
}

}  // namespace ravel::fft::fft
