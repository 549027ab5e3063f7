// The AVX2 bodies of the mixed-radix stage kernels (mixed_radix_stages_avx2.h).
// Compiled with -mavx2 -mfma; every helper lives in the anonymous namespace
// so no AVX2 instantiation can be merged into portable code.
//
// A stage of radix R combines the R rows of span elements (row k holds the
// k-th sub-transform); a step takes four single-precision or two
// double-precision columns at once, one unaligned load per row of src and of
// the twiddle table. For each column, with ω = -i forward and +i inverse:
//   x_0 = src row 0, x_k = src row k times twiddle row k (k >= 1), formed as
//     t = (x.im w.im, x.im w.re) rounded, then fmaddsub(w, x.re, t);
//   a_k = x_k + x_(R-k), b_k = x_k - x_(R-k) for k = 1 to (R-1)/2;
//   t_q = x_0 + Σ c(kq) a_k, one fused multiply-add per term in the order
//     k = 1, 2, ...; u_q = s(q) b_1 rounded, then one fused multiply-add
//     (or multiply-subtract, for a negative coefficient) per later term;
//   row q = t_q + ω u_q, row R-q = t_q - ω u_q; row 0 = x_0 plus every a_k.
// Here c(m) = cos(2 pi m/R) and s(m) = sin(2 pi m/R) for m reduced mod R,
// folded to m <= (R-1)/2 (the sine changes sign when folded). Every input of
// the columns in hand is loaded before the first store, so dst may be src.
// Nothing is scaled; the table carries the direction of the twiddles.
#include "ravel-fft/internal/asm/amd64/mixed_radix_stages_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "ravel-fft/internal/asm/amd64/package_data.h"

namespace ravel::fft::asm_amd64::avx2_mixed {
namespace {

// Vec<T>: the 256-bit operations of one precision.
template <class T>
struct Vec;

template <>
struct Vec<Complex64> {
  using V = __m256;
  using Mask = std::uint32_t;
  using Constant = Lanes256<float, 8>;
  static constexpr std::int64_t kStep = 4;
  static V Load(const Complex64* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
  static void Store(Complex64* p, V v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
  static V LoadMask(const Mask* m) { return _mm256_load_ps(reinterpret_cast<const float*>(m)); }
  static V LoadConstant(const Constant& c) { return _mm256_load_ps(c.lane); }
  static V Set(float c) { return _mm256_set1_ps(c); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }     // a b + c
  static V NegMulAdd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }  // c - a b
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V Swap(V x) { return _mm256_permute_ps(x, 0xB1); }
  static V MulTwiddle(V x, V w) {
    const V t = _mm256_mul_ps(Swap(w), _mm256_movehdup_ps(x));
    return _mm256_fmaddsub_ps(w, _mm256_moveldup_ps(x), t);
  }
};

template <>
struct Vec<Complex128> {
  using V = __m256d;
  using Mask = std::uint64_t;
  using Constant = Lanes256<double, 4>;
  static constexpr std::int64_t kStep = 2;
  static V Load(const Complex128* p) {
    return _mm256_loadu_pd(reinterpret_cast<const double*>(p));
  }
  static void Store(Complex128* p, V v) { _mm256_storeu_pd(reinterpret_cast<double*>(p), v); }
  static V LoadMask(const Mask* m) { return _mm256_load_pd(reinterpret_cast<const double*>(m)); }
  static V LoadConstant(const Constant& c) { return _mm256_load_pd(c.lane); }
  static V Set(double c) { return _mm256_set1_pd(c); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static V NegMulAdd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
  static V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V Swap(V x) { return _mm256_permute_pd(x, 0x5); }
  static V MulTwiddle(V x, V w) {
    const V t = _mm256_mul_pd(Swap(w), _mm256_permute_pd(x, 0xF));
    return _mm256_fmaddsub_pd(w, _mm256_movedup_pd(x), t);
  }
};

// Coeffs<T, R>: cos(2 pi m/R) and sin(2 pi m/R) for m = 1 to (R-1)/2 (c[m-1],
// s[m-1]) and the sign masks of the rotation by -i (negOdd) and +i
// (negEven). Single precision holds the correctly rounded floats; double
// precision the stored values the kernels are defined with, some a unit in
// the last place (radix 11: up to five) away from the correctly rounded
// double.
template <class T, int R>
struct Coeffs;

template <>
struct Coeffs<Complex64, 3> {
  static constexpr float c[] = {-0x1p-1f};
  static constexpr float s[] = {0x1.bb67aep-1f};
  static constexpr const std::uint32_t* negOdd = stage3_negodd;
  static constexpr const std::uint32_t* negEven = stage3_negeven;
};
template <>
struct Coeffs<Complex64, 5> {
  static constexpr float c[] = {0x1.3c6ef4p-2f, -0x1.9e377ap-1f};
  static constexpr float s[] = {0x1.e6f0e2p-1f, 0x1.2cf23p-1f};
  static constexpr const std::uint32_t* negOdd = stage5_negodd;
  static constexpr const std::uint32_t* negEven = stage5_negeven;
};
template <>
struct Coeffs<Complex64, 7> {
  static constexpr float c[] = {0x1.3f3a0ep-1f, -0x1.c7b90ep-3f, -0x1.cd4bcap-1f};
  static constexpr float s[] = {0x1.904c38p-1f, 0x1.f329cp-1f, 0x1.bc4c04p-2f};
  static constexpr const std::uint32_t* negOdd = stage7_negodd;
  static constexpr const std::uint32_t* negEven = stage7_negeven;
};
template <>
struct Coeffs<Complex64, 11> {
  static constexpr const Lanes256<float, 8>* c[] = {&stage11_c1, &stage11_c2, &stage11_c3,
                                                    &stage11_c4, &stage11_c5};
  static constexpr const Lanes256<float, 8>* s[] = {&stage11_s1, &stage11_s2, &stage11_s3,
                                                    &stage11_s4, &stage11_s5};
  static constexpr const std::uint32_t* negOdd = stage11_negodd;
  static constexpr const std::uint32_t* negEven = stage11_negeven;
};

template <>
struct Coeffs<Complex128, 3> {
  static constexpr double c[] = {-0x1p-1};
  static constexpr double s[] = {0x1.bb67ae8584caap-1};
  static constexpr const std::uint64_t* negOdd = stage3d_negodd;
  static constexpr const std::uint64_t* negEven = stage3d_negeven;
};
template <>
struct Coeffs<Complex128, 5> {
  static constexpr double c[] = {0x1.3c6ef372fe950p-2, -0x1.9e3779b97f4a8p-1};
  static constexpr double s[] = {0x1.e6f0e134454ffp-1, 0x1.2cf2304755a5fp-1};
  static constexpr const std::uint64_t* negOdd = stage5d_negodd;
  static constexpr const std::uint64_t* negEven = stage5d_negeven;
};
template <>
struct Coeffs<Complex128, 7> {
  static constexpr double c[] = {0x1.3f3a0e28bedd2p-1, -0x1.c7b90e3024580p-3,
                                 -0x1.cd4bca9cb5c70p-1};
  static constexpr double s[] = {0x1.904c37505de4bp-1, 0x1.f329c0558e96ap-1,
                                 0x1.bc4c04d71abc3p-2};
  static constexpr const std::uint64_t* negOdd = stage7d_negodd;
  static constexpr const std::uint64_t* negEven = stage7d_negeven;
};
template <>
struct Coeffs<Complex128, 11> {
  static constexpr const Lanes256<double, 4>* c[] = {&stage11d_c1, &stage11d_c2, &stage11d_c3,
                                                     &stage11d_c4, &stage11d_c5};
  static constexpr const Lanes256<double, 4>* s[] = {&stage11d_s1, &stage11d_s2, &stage11d_s3,
                                                     &stage11d_s4, &stage11d_s5};
  static constexpr const std::uint64_t* negOdd = stage11d_negodd;
  static constexpr const std::uint64_t* negEven = stage11d_negeven;
};

// The stored double-precision values, as the decimal figures they are given by.
static_assert(Coeffs<Complex128, 3>::s[0] == 0.8660254037844386);
static_assert(Coeffs<Complex128, 5>::c[0] == 0.30901699437494745);
static_assert(Coeffs<Complex128, 5>::c[1] == -0.8090169943749475);
static_assert(Coeffs<Complex128, 5>::s[0] == 0.9510565162951535);
static_assert(Coeffs<Complex128, 5>::s[1] == 0.5877852522924732);
static_assert(Coeffs<Complex128, 7>::c[0] == 0.6234898018587336);
static_assert(Coeffs<Complex128, 7>::c[1] == -0.22252093395631434);
static_assert(Coeffs<Complex128, 7>::c[2] == -0.900968867902419);
static_assert(Coeffs<Complex128, 7>::s[0] == 0.7818314824680298);
static_assert(Coeffs<Complex128, 7>::s[1] == 0.9749279121818237);
static_assert(Coeffs<Complex128, 7>::s[2] == 0.43388373911755823);
static_assert(stage11d_c1.lane[0] == 0.8412535328311812);
static_assert(stage11d_c2.lane[0] == 0.41541501300188644);
static_assert(stage11d_c3.lane[0] == -0.142314838273285);
static_assert(stage11d_c4.lane[0] == -0.654860733945285);
static_assert(stage11d_c5.lane[0] == -0.9594929736144974);
static_assert(stage11d_s1.lane[0] == 0.5406408174555976);
static_assert(stage11d_s2.lane[0] == 0.9096319953545183);
static_assert(stage11d_s3.lane[0] == 0.9898214418809328);
static_assert(stage11d_s4.lane[0] == 0.7557495743542584);
static_assert(stage11d_s5.lane[0] == 0.2817325568414296);

// forEach<N>(f): f(std::integral_constant<int, I>{}) for I = 0 to N-1, in
// order, with I a constant.
template <int N, class F>
inline void forEach(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

// folded<R>(kq): the coefficient index (1 to (R-1)/2) of kq mod R, and
// whether the sine keeps its sign.
template <int R>
constexpr int foldedIndex(int kq) {
  const int m = kq % R;
  return m <= (R - 1) / 2 ? m : R - m;
}
template <int R>
constexpr bool sinePositive(int kq) {
  return kq % R <= (R - 1) / 2;
}

template <class T, int R>
typename Vec<T>::V cosine(int m) {
  using K = Coeffs<T, R>;
  if constexpr (R == 11) {
    return Vec<T>::LoadConstant(*K::c[m - 1]);
  } else {
    return Vec<T>::Set(K::c[m - 1]);
  }
}

template <class T, int R>
typename Vec<T>::V sine(int m) {
  using K = Coeffs<T, R>;
  if constexpr (R == 11) {
    return Vec<T>::LoadConstant(*K::s[m - 1]);
  } else {
    return Vec<T>::Set(K::s[m - 1]);
  }
}

template <class T, int R>
void stage(T* dst, const T* src, const T* twiddle, std::int64_t span, bool inverse) {
  using O = Vec<T>;
  using V = typename O::V;
  using K = Coeffs<T, R>;
  constexpr int H = (R - 1) / 2;
  const std::int64_t m = span - span % O::kStep;
  const V omega = O::LoadMask(inverse ? K::negEven : K::negOdd);
  for (std::int64_t j = 0; j < m; j += O::kStep) {
    V x[R];
    x[0] = O::Load(src + j);
    forEach<R - 1>([&](auto i) {
      constexpr int k = i + 1;
      const std::int64_t at = k * span + j;
      x[k] = O::MulTwiddle(O::Load(src + at), O::Load(twiddle + at));
    });
    V a[H + 1], b[H + 1];
    forEach<H>([&](auto i) {
      constexpr int k = i + 1;
      a[k] = O::Add(x[k], x[R - k]);
      b[k] = O::Sub(x[k], x[R - k]);
    });
    forEach<H>([&](auto iq) {
      constexpr int q = iq + 1;
      V t = x[0];
      forEach<H>([&](auto i) {
        constexpr int k = i + 1;
        t = O::MulAdd(a[k], cosine<T, R>(foldedIndex<R>(k * q)), t);
      });
      V u = O::Mul(b[1], sine<T, R>(foldedIndex<R>(q)));
      forEach<H - 1>([&](auto i) {
        constexpr int k = i + 2;
        const V sk = sine<T, R>(foldedIndex<R>(k * q));
        u = sinePositive<R>(k * q) ? O::MulAdd(b[k], sk, u) : O::NegMulAdd(b[k], sk, u);
      });
      const V wu = O::Xor(O::Swap(u), omega);
      O::Store(dst + q * span + j, O::Add(t, wu));
      O::Store(dst + (R - q) * span + j, O::Sub(t, wu));
    });
    V sum;
    if constexpr (R == 5) {
      sum = O::Add(O::Add(a[1], a[2]), x[0]);
    } else {
      sum = x[0];
      forEach<H>([&](auto i) { sum = O::Add(sum, a[i + 1]); });
    }
    O::Store(dst + j, sum);
  }
}

}  // namespace

void Stage3Complex64(Complex64* d, const Complex64* s, const Complex64* w, std::int64_t span,
                     bool inverse) {
  stage<Complex64, 3>(d, s, w, span, inverse);
}
void Stage5Complex64(Complex64* d, const Complex64* s, const Complex64* w, std::int64_t span,
                     bool inverse) {
  stage<Complex64, 5>(d, s, w, span, inverse);
}
void Stage7Complex64(Complex64* d, const Complex64* s, const Complex64* w, std::int64_t span,
                     bool inverse) {
  stage<Complex64, 7>(d, s, w, span, inverse);
}
void Stage11Complex64(Complex64* d, const Complex64* s, const Complex64* w, std::int64_t span,
                      bool inverse) {
  stage<Complex64, 11>(d, s, w, span, inverse);
}
void Stage3Complex128(Complex128* d, const Complex128* s, const Complex128* w,
                      std::int64_t span, bool inverse) {
  stage<Complex128, 3>(d, s, w, span, inverse);
}
void Stage5Complex128(Complex128* d, const Complex128* s, const Complex128* w,
                      std::int64_t span, bool inverse) {
  stage<Complex128, 5>(d, s, w, span, inverse);
}
void Stage7Complex128(Complex128* d, const Complex128* s, const Complex128* w,
                      std::int64_t span, bool inverse) {
  stage<Complex128, 7>(d, s, w, span, inverse);
}
void Stage11Complex128(Complex128* d, const Complex128* s, const Complex128* w,
                       std::int64_t span, bool inverse) {
  stage<Complex128, 11>(d, s, w, span, inverse);
}

}  // namespace ravel::fft::asm_amd64::avx2_mixed
