// File: ravel-fft/internal/asm/amd64/drivers_avx2.h
//
// The AVX2 and FMA bodies of the whole-transform drivers of amd64.h: the
// radix-2 pairs of both precisions (radix2_drivers_avx2.cpp), the
// single-precision radix-4 and radix-4-then-2 pairs
// (radix4_drivers_avx2.cpp) and the Stockham pairs of both precisions
// (stockham_drivers_avx2.cpp). A body checks nothing and must only run on a
// processor with AVX2 and FMA: the kernels (radix2_drivers.cpp,
// radix4_drivers.cpp, stockham_drivers.cpp) test every length, n, the
// arrays' overlap and the processor first. n is a power of two of at least 16 (8 for the
// double-precision radix-2 body; 64 with the right parity for radix 4);
// every array holds at least n elements; dst either is src (same first
// element) or does not overlap it; scratch overlaps neither. The radix-2 and
// radix-4 bodies run in dst, or in scratch when dst is src; the Stockham
// bodies alternate between dst and scratch. Inverses are scaled by 1/n.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_H_

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::avx2_drivers {

using fftypes::Complex128;
using fftypes::Complex64;

// radix2Complex64: the input loaded in bit-reversed order (computed), then
// log2 n radix-2 stages.
void radix2Complex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                     Complex64* scratch, std::size_t n, bool inverse);

// radix2Complex128: the same with the input loaded as work[i] =
// src[bitrev[i]] (each entry taken modulo n, so no entry can reach outside
// src; the caller passes the bit-reversal permutation of n).
void radix2Complex128(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                      Complex128* scratch, const std::int64_t* bitrev, std::size_t n,
                      bool inverse);

// radix4Complex64: log2 n even: base-4 digit reversal, then radix-4 stages;
// log2 n odd (mixed): the radix-4-then-2 order, radix-4 stages on each half,
// then one radix-2 stage of span n/2.
void radix4Complex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                     Complex64* scratch, std::size_t n, bool inverse);

// stockhamComplex64 / stockhamComplex128: log2 n Stockham passes.
void stockhamComplex64(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                       Complex64* scratch, std::size_t n, bool inverse);
void stockhamComplex128(Complex128* dst, const Complex128* src, const Complex128* twiddle,
                        Complex128* scratch, std::size_t n, bool inverse);

}  // namespace ravel::fft::asm_amd64::avx2_drivers

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVERS_AVX2_H_
