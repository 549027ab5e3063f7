// File: ravel-vecmath/arch/amd64/vector_routines.h
//
// The vector routines of the SSE2 and AVX2 forms, written once over a set's
// lane traits. Only the *_sse2.cpp and *_avx2.cpp files include this; each
// defines its traits in an unnamed namespace and instantiates these
// templates for them, so every instantiation is private to one file and
// compiled with that file's instruction set.
//
// Lane traits T (one for doubles, one for floats) provide:
//   Element, V, kLanes       the element type, its vector type and width
//   load, store              unaligned, kLanes elements
//   zero, splat              all lanes +0, all lanes one value
//   add, sub, mul, sqrt      one rounded instruction per lane, never fused
//   abs, max                 (doubles) the sign bit cleared; MAXPD's rule
//   fromInts                 (doubles) kLanes int32 values, converted exactly
//   done()                   after the vector loop (AVX2: clear the upper
//                            vector state)
// Scalar<S> gives the same names for one element, for the remaining
// elements after the last whole vector: every formula below is written once
// and runs with either.
//
// Each routine trusts its caller (see ravel-vecmath/arch/checked.h): every
// array holds the count of its first array, which is not 0, and the dither
// index lies in 0 to 63.
#ifndef RAVEL_VECMATH_ARCH_AMD64_VECTOR_ROUTINES_H_
#define RAVEL_VECMATH_ARCH_AMD64_VECTOR_ROUTINES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ravel-vecmath/arch/generic/draw.h"
#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::arch::amd64 {
namespace {

// Scalar<S>: one element, with the lane traits' names.
template <class S>
struct Scalar {
  using Element = S;
  using V = S;
  static constexpr std::size_t kLanes = 1;
  static S load(const S* p) { return *p; }
  static void store(S* p, S v) { *p = v; }
  static S splat(S v) { return v; }
  static S add(S a, S b) { return a + b; }
  static S sub(S a, S b) { return a - b; }
  static S mul(S a, S b) { return a * b; }
  static S sqrt(S a) { return std::sqrt(a); }
  static S fromInts(const std::int32_t* v) { return static_cast<S>(v[0]); }
};

// forEach<T>(n, step): step(T{}, i) for every whole vector at i = 0,
// kLanes, ..., then T::done(), then step(Scalar{}, i) for each remaining i.
template <class T, class Step>
void forEach(std::size_t n, Step step) {
  std::size_t i = 0;
  for (; i + T::kLanes <= n; i += T::kLanes) step(T{}, i);
  T::done();
  for (; i < n; ++i) step(Scalar<typename T::Element>{}, i);
}

// step(r, v): r when r > v, v otherwise (a NaN on either side gives v), the
// rule of the vector maximum.
inline double step(double r, double v) { return r > v ? r : v; }

// laneSum<T>(n, term): with n >= kLanes, lane j adds term j + kLanes * k
// in order of k from +0, the lanes are added in order, then the remaining
// terms one by one; with n < kLanes, one sum from +0 in order.
template <class T, class Term>
double laneSum(std::size_t n, Term term) {
  double sum = +0.0;
  std::size_t i = 0;
  if (n >= T::kLanes) {
    typename T::V acc = T::zero();
    for (; i + T::kLanes <= n; i += T::kLanes) acc = T::add(acc, term(T{}, i));
    double lane[T::kLanes];
    T::store(lane, acc);
    T::done();
    sum = lane[0];
    for (std::size_t j = 1; j < T::kLanes; ++j) sum = sum + lane[j];
  }
  for (; i < n; ++i) sum = sum + term(Scalar<double>{}, i);
  return sum;
}

// ---------------------------------------------------------------------------
// Block arithmetic and split complex data. The steps take the raw pointers by
// value: a vector store may alias anything, so a pointer read through a
// reference would be read again after every store.

template <class T>
void addBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  double* d = dst.data();
  const double *pa = a.data(), *pb = b.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.add(o.load(pa + i), o.load(pb + i))); });
}

template <class T>
void addBlockInPlace(std::span<double> dst, std::span<const double> src) {
  double* d = dst.data();
  const double* ps = src.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.add(o.load(d + i), o.load(ps + i))); });
}

template <class T>
void mulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  double* d = dst.data();
  const double *pa = a.data(), *pb = b.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.mul(o.load(pa + i), o.load(pb + i))); });
}

template <class T>
void mulBlockInPlace(std::span<double> dst, std::span<const double> src) {
  double* d = dst.data();
  const double* ps = src.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.mul(o.load(d + i), o.load(ps + i))); });
}

template <class T>
void scaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
  double* d = dst.data();
  const double* ps = src.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.mul(o.load(ps + i), o.splat(scale))); });
}

template <class T>
void scaleBlockInPlace(std::span<double> dst, double scale) {
  double* d = dst.data();
  forEach<T>(dst.size(),
             [=](auto o, std::size_t i) { o.store(d + i, o.mul(o.load(d + i), o.splat(scale))); });
}

template <class T>
void addMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale) {
  double* d = dst.data();
  const double *pa = a.data(), *pb = b.data();
  forEach<T>(dst.size(), [=](auto o, std::size_t i) {
    const auto sum = o.add(o.load(pa + i), o.load(pb + i));
    o.store(d + i, o.mul(sum, o.splat(scale)));
  });
}

template <class T>
void mulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c) {
  double* d = dst.data();
  const double *pa = a.data(), *pb = b.data(), *pc = c.data();
  forEach<T>(dst.size(), [=](auto o, std::size_t i) {
    const auto prod = o.mul(o.load(pa + i), o.load(pb + i));
    o.store(d + i, o.add(prod, o.load(pc + i)));
  });
}

template <class T>
void addScaledBlockInPlace(std::span<double> dst, std::span<const double> src, double scale) {
  double* d = dst.data();
  const double* ps = src.data();
  forEach<T>(dst.size(), [=](auto o, std::size_t i) {
    const auto prod = o.mul(o.load(ps + i), o.splat(scale));
    o.store(d + i, o.add(o.load(d + i), prod));
  });
}

template <class T>
void power(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  double* d = dst.data();
  const double *pr = re.data(), *pi = im.data();
  forEach<T>(dst.size(), [=](auto o, std::size_t i) {
    const auto r = o.load(pr + i), m = o.load(pi + i);
    o.store(d + i, o.add(o.mul(r, r), o.mul(m, m)));
  });
}

// magnitude: the root of the rounded power.
template <class T>
void magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  double* d = dst.data();
  const double *pr = re.data(), *pi = im.data();
  forEach<T>(dst.size(), [=](auto o, std::size_t i) {
    const auto r = o.load(pr + i), m = o.load(pi + i);
    o.store(d + i, o.sqrt(o.add(o.mul(r, r), o.mul(m, m))));
  });
}

// ---------------------------------------------------------------------------
// Reductions

template <class T>
double sum(std::span<const double> x) {
  const double* p = x.data();
  return laneSum<T>(x.size(), [=](auto o, std::size_t i) { return o.load(p + i); });
}

template <class T>
double dotProduct(std::span<const double> a, std::span<const double> b) {
  const double *pa = a.data(), *pb = b.data();
  return laneSum<T>(a.size(),
                    [=](auto o, std::size_t i) { return o.mul(o.load(pa + i), o.load(pb + i)); });
}

// maxAbs: with n >= kLanes, lane j starts at |x[j]| and steps through the
// further whole vectors, the lanes are stepped in order, then the remaining
// elements; with n < kLanes, |x[0]| stepped with each further element.
template <class T>
double maxAbs(std::span<const double> x) {
  const std::size_t n = x.size();
  const double* p = x.data();
  double result = std::fabs(p[0]);
  std::size_t i = 1;
  if (n >= T::kLanes) {
    typename T::V m = T::abs(T::load(p));
    for (i = T::kLanes; i + T::kLanes <= n; i += T::kLanes) {
      m = T::max(m, T::abs(T::load(p + i)));
    }
    double lane[T::kLanes];
    T::store(lane, m);
    T::done();
    result = lane[0];
    for (std::size_t j = 1; j < T::kLanes; ++j) result = step(result, lane[j]);
  }
  for (; i < n; ++i) result = step(result, std::fabs(p[i]));
  return result;
}

// ---------------------------------------------------------------------------
// Dither: the draws stay sequential integer work in the generic order; each
// vector's worth of noise values is converted, scaled (and added) at once.

// nextNoise(o, field, pos): the next o.kLanes noise values, exactly (the
// braced list draws them in order).
template <class O, std::size_t... j>
typename O::V nextNoise(O o, DitherField& field, std::uint32_t& pos, std::index_sequence<j...>) {
  const std::int32_t v[] = {((void)j, generic::nextNoise(field, pos))...};
  return o.fromInts(v);
}
template <class O>
typename O::V nextNoise(O o, DitherField& field, std::uint32_t& pos) {
  return nextNoise(o, field, pos, std::make_index_sequence<O::kLanes>());
}

template <class T>
std::uint32_t generateTPDF(std::span<double> dst, double scale, DitherField& field,
                           std::uint32_t pos) {
  double* d = dst.data();
  std::uint32_t p = pos;
  forEach<T>(dst.size(), [d, scale, &field, &p](auto o, std::size_t i) {
    o.store(d + i, o.mul(nextNoise(o, field, p), o.splat(scale)));
  });
  return p;
}

template <class T>
std::uint32_t addDitherTPDF(std::span<double> dst, double scale, DitherField& field,
                            std::uint32_t pos) {
  double* d = dst.data();
  std::uint32_t p = pos;
  forEach<T>(dst.size(), [d, scale, &field, &p](auto o, std::size_t i) {
    const auto noise = o.mul(nextNoise(o, field, p), o.splat(scale));
    o.store(d + i, o.add(o.load(d + i), noise));
  });
  return p;
}

// ---------------------------------------------------------------------------
// Rotating decay, single precision: every element uses the old re, im; the
// accumulating form adds gain * re' to dst (dst and gain unused otherwise).

template <class T, bool kAccumulate>
void rotateDecay(std::span<float> dst, std::span<float> re, std::span<float> im,
                 std::span<const float> cosW, std::span<const float> sinW,
                 std::span<const float> decay, std::span<const float> gain) {
  float *po = dst.data(), *pr = re.data(), *pm = im.data();
  const float *pc = cosW.data(), *ps = sinW.data(), *pd = decay.data(), *pg = gain.data();
  forEach<T>(re.size(), [=](auto o, std::size_t i) {
    const auto r = o.load(pr + i), m = o.load(pm + i);
    const auto c = o.load(pc + i), s = o.load(ps + i), d = o.load(pd + i);
    const auto newRe = o.mul(o.sub(o.mul(c, r), o.mul(s, m)), d);
    o.store(pr + i, newRe);
    o.store(pm + i, o.mul(o.add(o.mul(s, r), o.mul(c, m)), d));
    if constexpr (kAccumulate) {
      const auto weighted = o.mul(o.load(pg + i), newRe);
      o.store(po + i, o.add(o.load(po + i), weighted));
    }
  });
}

template <class T>
void rotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay) {
  rotateDecay<T, false>({}, re, im, cosW, sinW, decay, {});
}

template <class T>
void rotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain) {
  rotateDecay<T, true>(dst, re, im, cosW, sinW, decay, gain);
}

}  // namespace
}  // namespace ravel::vecmath::arch::amd64

#endif  // RAVEL_VECMATH_ARCH_AMD64_VECTOR_ROUTINES_H_
