// File: ravel-fft/internal/asm/amd64/elementwise_simd.h
//
// The SIMD bodies of the element-wise kernels (elementwise_avx2.cpp,
// elementwise_sse2.cpp). They check nothing: the kernels of elementwise.h
// have checked the lengths and the processor. Arrays are interleaved (real,
// imaginary) floats or doubles; n counts complex elements. The avx2 bodies
// need a processor with AVX2 and FMA.
//
// mulComplex64 / mulComplex128 (dst, p, q, n): dst[i] = p[i] q[i] with the
// rounding of elementwise.h; dst may equal p or q.
// scaleComplex64 / scaleComplex128 (dst, n, scale): dst[i] *= scale.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_SIMD_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_SIMD_H_

#include <cstddef>

namespace ravel::fft::asm_amd64::avx2 {

void mulComplex64(float* dst, const float* p, const float* q, std::size_t n);
void mulComplex128(double* dst, const double* p, const double* q, std::size_t n);
void scaleComplex64(float* dst, std::size_t n, float scale);
void scaleComplex128(double* dst, std::size_t n, double scale);

}  // namespace ravel::fft::asm_amd64::avx2

namespace ravel::fft::asm_amd64::sse2 {

void scaleComplex64(float* dst, std::size_t n, float scale);
void scaleComplex128(double* dst, std::size_t n, double scale);

}  // namespace ravel::fft::asm_amd64::sse2

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_ELEMENTWISE_SIMD_H_
