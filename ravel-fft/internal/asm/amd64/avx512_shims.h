// File: ravel-fft/internal/asm/amd64/avx512_shims.h
//
// Test-only: AVX-512 Foundation intrinsics that the installed SIMD Everywhere
// (0.7.4) does not provide, for the emulated copy of the AVX-512 kernels.
// Included by avx512_intrinsics.h after <simde/x86/avx512.h> when
// RAVEL_FFT_AVX512_EMULATED is defined; never part of the module.
//
// Each shim follows the instruction's documented lane semantics and is built
// on SIMD Everywhere's types and operations: arithmetic through its fused
// operations where the instruction fuses (fmaddsub = one rounding per lane),
// data movement lane by lane on the private views (exact by nature). Each
// name is taken over unconditionally (#undef first): without optimisation
// GCC's own headers define the immediate-operand intrinsics as macros of the
// native instruction, which must not survive into the emulated copy.
// Immediate operands are ordinary arguments here; the module build still
// demands constants.
//
// Everything is in an unnamed namespace: each emulated file gets its own
// copy, so nothing here can ever be merged with another translation unit.
// avx512_shims_test.cpp checks every shim against a scalar model.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_SHIMS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_SHIMS_H_

#if !defined(RAVEL_FFT_AVX512_EMULATED)
#error "avx512_shims.h belongs to the emulated AVX-512 build only"
#endif

#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

namespace ravel::fft::asm_amd64::avx512_shims {
namespace {

// Lane access through SIMD Everywhere's private views.
inline simde__m512_private Lanes(simde__m512 v) { return simde__m512_to_private(v); }
inline simde__m512d_private Lanes(simde__m512d v) { return simde__m512d_to_private(v); }
inline simde__m512i_private Lanes(simde__m512i v) { return simde__m512i_to_private(v); }

// Alternating fused forms: fmaddsub subtracts c in the even lanes and adds it
// in the odd ones, fmsubadd the other way round; one rounding per lane.
inline simde__m512 FmAddSub(simde__m512 a, simde__m512 b, simde__m512 c) {
  return simde_mm512_mask_blend_ps(simde__mmask16(0xAAAA), simde_mm512_fmsub_ps(a, b, c),
                                   simde_mm512_fmadd_ps(a, b, c));
}
inline simde__m512d FmAddSub(simde__m512d a, simde__m512d b, simde__m512d c) {
  return simde_mm512_mask_blend_pd(simde__mmask8(0xAA), simde_mm512_fmsub_pd(a, b, c),
                                   simde_mm512_fmadd_pd(a, b, c));
}
inline simde__m512 FmSubAdd(simde__m512 a, simde__m512 b, simde__m512 c) {
  return simde_mm512_mask_blend_ps(simde__mmask16(0xAAAA), simde_mm512_fmadd_ps(a, b, c),
                                   simde_mm512_fmsub_ps(a, b, c));
}
inline simde__m512d FmSubAdd(simde__m512d a, simde__m512d b, simde__m512d c) {
  return simde_mm512_mask_blend_pd(simde__mmask8(0xAA), simde_mm512_fmadd_pd(a, b, c),
                                   simde_mm512_fmsub_pd(a, b, c));
}
// mask_fmadd_pd: a*b + c fused where k is set, a elsewhere.
inline simde__m512d MaskFmAdd(simde__m512d a, simde__mmask8 k, simde__m512d b, simde__m512d c) {
  return simde_mm512_mask_mov_pd(a, k, simde_mm512_fmadd_pd(a, b, c));
}

// vpermilps with an immediate: in each 128-bit lane, element i takes the
// lane's element imm[2i+1:2i].
inline simde__m512 PermuteLanes(simde__m512 a, int imm) {
  const simde__m512_private x = Lanes(a);
  simde__m512_private r = x;
  for (int i = 0; i < 16; ++i) r.f32[i] = x.f32[(i & ~3) + ((imm >> (2 * (i & 3))) & 3)];
  return simde__m512_from_private(r);
}
// vpermilpd with an immediate: element i takes element (i & ~1) + imm[i].
inline simde__m512d PermuteLanes(simde__m512d a, int imm) {
  const simde__m512d_private x = Lanes(a);
  simde__m512d_private r = x;
  for (int i = 0; i < 8; ++i) r.f64[i] = x.f64[(i & ~1) + ((imm >> i) & 1)];
  return simde__m512d_from_private(r);
}
// vmovsldup / vmovshdup: the even (odd) elements duplicated into each pair.
inline simde__m512 DupEven(simde__m512 a) {
  const simde__m512_private x = Lanes(a);
  simde__m512_private r = x;
  for (int i = 0; i < 16; ++i) r.f32[i] = x.f32[i & ~1];
  return simde__m512_from_private(r);
}
inline simde__m512 DupOdd(simde__m512 a) {
  const simde__m512_private x = Lanes(a);
  simde__m512_private r = x;
  for (int i = 0; i < 16; ++i) r.f32[i] = x.f32[i | 1];
  return simde__m512_from_private(r);
}
// vmovddup: the even doubles duplicated into each pair.
inline simde__m512d DupEven(simde__m512d a) {
  const simde__m512d_private x = Lanes(a);
  simde__m512d_private r = x;
  for (int i = 0; i < 8; ++i) r.f64[i] = x.f64[i & ~1];
  return simde__m512d_from_private(r);
}
// vshufpd: element 2j from a, 2j + 1 from b, each picked within pair j by
// imm bit 2j (a) and 2j + 1 (b).
inline simde__m512d ShufflePairs(simde__m512d a, simde__m512d b, int imm) {
  const simde__m512d_private x = Lanes(a), y = Lanes(b);
  simde__m512d_private r = x;
  for (int j = 0; j < 4; ++j) {
    r.f64[2 * j] = x.f64[2 * j + ((imm >> (2 * j)) & 1)];
    r.f64[2 * j + 1] = y.f64[2 * j + ((imm >> (2 * j + 1)) & 1)];
  }
  return simde__m512d_from_private(r);
}
// vpermpd / vpermq with an immediate: in each 256-bit half, element i takes
// the half's element imm[2i+1:2i].
inline simde__m512d PermuteQuads(simde__m512d a, int imm) {
  const simde__m512d_private x = Lanes(a);
  simde__m512d_private r = x;
  for (int i = 0; i < 8; ++i) r.f64[i] = x.f64[(i & ~3) + ((imm >> (2 * (i & 3))) & 3)];
  return simde__m512d_from_private(r);
}
inline simde__m512i PermuteQuads(simde__m512i a, int imm) {
  const simde__m512i_private x = Lanes(a);
  simde__m512i_private r = x;
  for (int i = 0; i < 8; ++i) r.i64[i] = x.i64[(i & ~3) + ((imm >> (2 * (i & 3))) & 3)];
  return simde__m512i_from_private(r);
}

// Gathers: element i read from base + index[i] * scale bytes (the index sign
// extended; scale 1, 2, 4 or 8).
template <class E>
inline E At(const void* base, std::int64_t index, int scale) {
  E e;
  std::memcpy(&e, static_cast<const unsigned char*>(base) + index * scale, sizeof e);
  return e;
}
inline simde__m512i Gather64By32(simde__m256i index, const void* base, int scale) {
  const simde__m256i_private ix = simde__m256i_to_private(index);
  simde__m512i_private r = Lanes(simde_mm512_setzero_si512());
  for (int i = 0; i < 8; ++i) r.i64[i] = At<std::int64_t>(base, ix.i32[i], scale);
  return simde__m512i_from_private(r);
}
inline simde__m512d GatherDoubleBy32(simde__m256i index, const void* base, int scale) {
  const simde__m256i_private ix = simde__m256i_to_private(index);
  simde__m512d_private r = Lanes(simde_mm512_setzero_pd());
  for (int i = 0; i < 8; ++i) r.f64[i] = At<double>(base, ix.i32[i], scale);
  return simde__m512d_from_private(r);
}
inline simde__m512i Gather64By64(simde__m512i index, const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512i_private r = ix;
  for (int i = 0; i < 8; ++i) r.i64[i] = At<std::int64_t>(base, ix.i64[i], scale);
  return simde__m512i_from_private(r);
}
inline simde__m512d GatherDoubleBy64(simde__m512i index, const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512d_private r = Lanes(simde_mm512_setzero_pd());
  for (int i = 0; i < 8; ++i) r.f64[i] = At<double>(base, ix.i64[i], scale);
  return simde__m512d_from_private(r);
}
inline simde__m512 GatherFloatBy32(simde__m512i index, const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512_private r = Lanes(simde_mm512_setzero_ps());
  for (int i = 0; i < 16; ++i) r.f32[i] = At<float>(base, ix.i32[i], scale);
  return simde__m512_from_private(r);
}
inline simde__m512i Gather32By32(simde__m512i index, const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512i_private r = ix;
  for (int i = 0; i < 16; ++i) r.i32[i] = At<std::int32_t>(base, ix.i32[i], scale);
  return simde__m512i_from_private(r);
}

// Masked gathers: lanes whose mask bit is clear keep src and read nothing.
inline simde__m512d MaskGatherDoubleBy32(simde__m512d src, simde__mmask8 k, simde__m256i index,
                                         const void* base, int scale) {
  const simde__m256i_private ix = simde__m256i_to_private(index);
  simde__m512d_private r = Lanes(src);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) r.f64[i] = At<double>(base, ix.i32[i], scale);
  }
  return simde__m512d_from_private(r);
}
inline simde__m512d MaskGatherDoubleBy64(simde__m512d src, simde__mmask8 k, simde__m512i index,
                                         const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512d_private r = Lanes(src);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) r.f64[i] = At<double>(base, ix.i64[i], scale);
  }
  return simde__m512d_from_private(r);
}
inline simde__m512i MaskGather64By32(simde__m512i src, simde__mmask8 k, simde__m256i index,
                                     const void* base, int scale) {
  const simde__m256i_private ix = simde__m256i_to_private(index);
  simde__m512i_private r = Lanes(src);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) r.i64[i] = At<std::int64_t>(base, ix.i32[i], scale);
  }
  return simde__m512i_from_private(r);
}
inline simde__m512i MaskGather64By64(simde__m512i src, simde__mmask8 k, simde__m512i index,
                                     const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512i_private r = Lanes(src);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) r.i64[i] = At<std::int64_t>(base, ix.i64[i], scale);
  }
  return simde__m512i_from_private(r);
}
inline simde__m512 MaskGatherFloatBy32(simde__m512 src, simde__mmask16 k, simde__m512i index,
                                       const void* base, int scale) {
  const simde__m512i_private ix = Lanes(index);
  simde__m512_private r = Lanes(src);
  for (int i = 0; i < 16; ++i) {
    if ((k >> i) & 1) r.f32[i] = At<float>(base, ix.i32[i], scale);
  }
  return simde__m512_from_private(r);
}

// Masked loads and stores: only the lanes whose mask bit is set touch
// memory; maskz loads zero the others, mask loads keep src's lanes.
inline simde__m512 MaskLoad(simde__m512 src, simde__mmask16 k, const void* p) {
  simde__m512_private r = Lanes(src);
  for (int i = 0; i < 16; ++i) {
    if ((k >> i) & 1) r.f32[i] = At<float>(p, i, 4);
  }
  return simde__m512_from_private(r);
}
inline simde__m512d MaskLoad(simde__m512d src, simde__mmask8 k, const void* p) {
  simde__m512d_private r = Lanes(src);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) r.f64[i] = At<double>(p, i, 8);
  }
  return simde__m512d_from_private(r);
}
inline void MaskStore(void* p, simde__mmask16 k, simde__m512 v) {
  const simde__m512_private x = Lanes(v);
  for (int i = 0; i < 16; ++i) {
    if ((k >> i) & 1) std::memcpy(static_cast<unsigned char*>(p) + 4 * i, &x.f32[i], 4);
  }
}
inline void MaskStore(void* p, simde__mmask8 k, simde__m512d v) {
  const simde__m512d_private x = Lanes(v);
  for (int i = 0; i < 8; ++i) {
    if ((k >> i) & 1) std::memcpy(static_cast<unsigned char*>(p) + 8 * i, &x.f64[i], 8);
  }
}

// vpmovsxdq: eight 32-bit integers sign extended to 64 bits.
inline simde__m512i Widen32To64(simde__m256i a) {
  const simde__m256i_private x = simde__m256i_to_private(a);
  simde__m512i_private r = Lanes(simde_mm512_setzero_si512());
  for (int i = 0; i < 8; ++i) r.i64[i] = x.i32[i];
  return simde__m512i_from_private(r);
}

}  // namespace
}  // namespace ravel::fft::asm_amd64::avx512_shims

#define RAVEL_FFT_AVX512_SHIM ::ravel::fft::asm_amd64::avx512_shims

#undef _mm512_fmaddsub_ps
#define _mm512_fmaddsub_ps(a, b, c) RAVEL_FFT_AVX512_SHIM::FmAddSub(a, b, c)
#undef _mm512_fmaddsub_pd
#define _mm512_fmaddsub_pd(a, b, c) RAVEL_FFT_AVX512_SHIM::FmAddSub(a, b, c)
#undef _mm512_fmsubadd_ps
#define _mm512_fmsubadd_ps(a, b, c) RAVEL_FFT_AVX512_SHIM::FmSubAdd(a, b, c)
#undef _mm512_fmsubadd_pd
#define _mm512_fmsubadd_pd(a, b, c) RAVEL_FFT_AVX512_SHIM::FmSubAdd(a, b, c)
#undef _mm512_mask_fmadd_pd
#define _mm512_mask_fmadd_pd(a, k, b, c) RAVEL_FFT_AVX512_SHIM::MaskFmAdd(a, k, b, c)
#undef _mm512_permute_ps
#define _mm512_permute_ps(a, imm) RAVEL_FFT_AVX512_SHIM::PermuteLanes(simde__m512(a), imm)
#undef _mm512_permute_pd
#define _mm512_permute_pd(a, imm) RAVEL_FFT_AVX512_SHIM::PermuteLanes(simde__m512d(a), imm)
#undef _mm512_moveldup_ps
#define _mm512_moveldup_ps(a) RAVEL_FFT_AVX512_SHIM::DupEven(simde__m512(a))
#undef _mm512_movehdup_ps
#define _mm512_movehdup_ps(a) RAVEL_FFT_AVX512_SHIM::DupOdd(simde__m512(a))
#undef _mm512_movedup_pd
#define _mm512_movedup_pd(a) RAVEL_FFT_AVX512_SHIM::DupEven(simde__m512d(a))
#undef _mm512_shuffle_pd
#define _mm512_shuffle_pd(a, b, imm) RAVEL_FFT_AVX512_SHIM::ShufflePairs(a, b, imm)
#undef _mm512_permutex_pd
#define _mm512_permutex_pd(a, imm) RAVEL_FFT_AVX512_SHIM::PermuteQuads(simde__m512d(a), imm)
#undef _mm512_permutex_epi64
#define _mm512_permutex_epi64(a, imm) RAVEL_FFT_AVX512_SHIM::PermuteQuads(simde__m512i(a), imm)
#undef _mm512_i32gather_epi64
#define _mm512_i32gather_epi64(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::Gather64By32(index, base, scale)
#undef _mm512_i32gather_pd
#define _mm512_i32gather_pd(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::GatherDoubleBy32(index, base, scale)
#undef _mm512_i64gather_epi64
#define _mm512_i64gather_epi64(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::Gather64By64(index, base, scale)
#undef _mm512_i64gather_pd
#define _mm512_i64gather_pd(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::GatherDoubleBy64(index, base, scale)
#undef _mm512_i32gather_ps
#define _mm512_i32gather_ps(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::GatherFloatBy32(index, base, scale)
#undef _mm512_i32gather_epi32
#define _mm512_i32gather_epi32(index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::Gather32By32(index, base, scale)
#undef _mm512_mask_i32gather_pd
#define _mm512_mask_i32gather_pd(src, k, index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::MaskGatherDoubleBy32(src, simde__mmask8(k), index, base, scale)
#undef _mm512_mask_i64gather_pd
#define _mm512_mask_i64gather_pd(src, k, index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::MaskGatherDoubleBy64(src, simde__mmask8(k), index, base, scale)
#undef _mm512_mask_i32gather_epi64
#define _mm512_mask_i32gather_epi64(src, k, index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::MaskGather64By32(src, simde__mmask8(k), index, base, scale)
#undef _mm512_mask_i64gather_epi64
#define _mm512_mask_i64gather_epi64(src, k, index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::MaskGather64By64(src, simde__mmask8(k), index, base, scale)
#undef _mm512_mask_i32gather_ps
#define _mm512_mask_i32gather_ps(src, k, index, base, scale) \
  RAVEL_FFT_AVX512_SHIM::MaskGatherFloatBy32(src, simde__mmask16(k), index, base, scale)
#undef _mm512_maskz_loadu_ps
#define _mm512_maskz_loadu_ps(k, p) \
  RAVEL_FFT_AVX512_SHIM::MaskLoad(simde_mm512_setzero_ps(), simde__mmask16(k), p)
#undef _mm512_maskz_loadu_pd
#define _mm512_maskz_loadu_pd(k, p) \
  RAVEL_FFT_AVX512_SHIM::MaskLoad(simde_mm512_setzero_pd(), simde__mmask8(k), p)
#undef _mm512_mask_loadu_ps
#define _mm512_mask_loadu_ps(src, k, p) \
  RAVEL_FFT_AVX512_SHIM::MaskLoad(simde__m512(src), simde__mmask16(k), p)
#undef _mm512_mask_loadu_pd
#define _mm512_mask_loadu_pd(src, k, p) \
  RAVEL_FFT_AVX512_SHIM::MaskLoad(simde__m512d(src), simde__mmask8(k), p)
#undef _mm512_mask_storeu_ps
#define _mm512_mask_storeu_ps(p, k, v) \
  RAVEL_FFT_AVX512_SHIM::MaskStore(p, simde__mmask16(k), simde__m512(v))
#undef _mm512_mask_storeu_pd
#define _mm512_mask_storeu_pd(p, k, v) \
  RAVEL_FFT_AVX512_SHIM::MaskStore(p, simde__mmask8(k), simde__m512d(v))
// SIMD Everywhere implements the 128-bit block shuffles but gives three of
// them no intrinsic name.
#undef _mm512_shuffle_f32x4
#define _mm512_shuffle_f32x4(a, b, imm) simde_mm512_shuffle_f32x4(a, b, imm)
#undef _mm512_shuffle_f64x2
#define _mm512_shuffle_f64x2(a, b, imm) simde_mm512_shuffle_f64x2(a, b, imm)
#undef _mm512_shuffle_i64x2
#define _mm512_shuffle_i64x2(a, b, imm) simde_mm512_shuffle_i64x2(a, b, imm)
#undef _mm512_cvtepi32_epi64
#define _mm512_cvtepi32_epi64(a) RAVEL_FFT_AVX512_SHIM::Widen32To64(a)

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_AVX512_SHIMS_H_
