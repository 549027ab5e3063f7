// File: ravel-fft/internal/asm/amd64/radix_passes_kinds_avx2.h
//
// The AVX2 vector kinds of the radix passes (four single-precision or two
// double-precision complex values per vector), for the AVX2 files that run
// the stages of radix_passes_inl.h. Included inside each file's unnamed
// namespace, after <immintrin.h> and package_data.h, so every file compiles
// its own copy; no include guard, for the same reason.
//
// kLanes complex values per vector; pointers are to the first real part,
// complex index i at p + 2 i.

struct F32 {
  using R = float;
  using V = __m256;
  static constexpr std::size_t kLanes = 4;

  static V load(const R* p) { return _mm256_loadu_ps(p); }
  static void store(R* p, V v) { _mm256_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_ps(a, b, c); }
  static V bxor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V swap(V a) { return _mm256_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm256_moveldup_ps(a); }
  static V dupIm(V a) { return _mm256_movehdup_ps(a); }
  static V splat(R x) { return _mm256_set1_ps(x); }
  static V mask(const std::uint32_t* m) {
    return _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(m)));
  }
  static V negEven8() { return mask(r8NegEven); }
  static V negOdd8() { return mask(r8NegOdd); }
  static V negEven4() { return mask(r4NegEven); }
  static V negOdd4() { return mask(r4NegOdd); }
  static V conj384() { return mask(conjMask384); }
  static R root2() { return r8Root2f32; }
  static R half3() { return r3Half384; }
  static R sqrt3Half() { return r3Sqrt3Half384; }

  // at(p, i): complex value i as one 64-bit operand.
  static const __m64* at(const R* p, std::size_t i) {
    return reinterpret_cast<const __m64*>(p + 2 * i);
  }
  // pick(p, i0, i1, i2, i3): the complex values p[i0], p[i1], p[i2], p[i3].
  static V pick(const R* p, std::size_t i0, std::size_t i1, std::size_t i2, std::size_t i3) {
    const __m128 z = _mm_setzero_ps();
    const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(z, at(p, i0)), at(p, i1));
    const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(z, at(p, i2)), at(p, i3));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
  }
};

struct F64 {
  using R = double;
  using V = __m256d;
  static constexpr std::size_t kLanes = 2;

  // load keeps the value in a register: left to itself the compiler folds
  // each load into every instruction that reads the value, loading a
  // twiddled leg twice and a twiddle twice, and the loads, not the
  // arithmetic, then bound the passes.
  static V load(const R* p) {
    V v = _mm256_loadu_pd(p);
    asm("" : "+x"(v));
    return v;
  }
  static void store(R* p, V v) { _mm256_storeu_pd(p, v); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_pd(a, b, c); }
  static V bxor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V swap(V a) { return _mm256_permute_pd(a, 0x5); }
  static V dupRe(V a) { return _mm256_movedup_pd(a); }
  static V dupIm(V a) { return _mm256_permute_pd(a, 0xF); }
  static V splat(R x) { return _mm256_set1_pd(x); }
  static V mask(const std::uint64_t* m) {
    return _mm256_castsi256_pd(_mm256_load_si256(reinterpret_cast<const __m256i*>(m)));
  }
  static V negEven8() { return mask(r8dNegEven); }
  static V negOdd8() { return mask(r8dNegOdd); }
  static V negEven4() { return mask(r4dNegEven); }
  static V negOdd4() { return mask(r4dNegOdd); }
  static V conj384() { return mask(conjMask384f64); }
  static R root2() { return r8Root2f64; }
  static R half3() { return r3Half384f64; }
  static R sqrt3Half() { return r3Sqrt3Half384f64; }

  // pick(p, i0, i1): the complex values p[i0], p[i1].
  static V pick(const R* p, std::size_t i0, std::size_t i1) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 2 * i0)),
                                _mm_loadu_pd(p + 2 * i1), 1);
  }
};
