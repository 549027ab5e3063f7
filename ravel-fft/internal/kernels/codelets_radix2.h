// File: ravel-fft/internal/kernels/codelets_radix2.h
//
// The portable fixed-size codelets of the radix-2, radix-8 and decomposition
// families, in single (Complex64) and double (Complex128) precision:
//
//   16 points      the 16-point building block (values in, values out) and
//                  three codelets on it: radix 16 (one block), radix 2 (four
//                  stages alternating between scratch and dst), radix 4 (4 x 4);
//   32 points      radix 2, radix 4 then 2, and the direct 32-term sums;
//   64, 128, 256, 512 points
//                  radix 2: a bit-reversed load fused with the first stage,
//                  then log2(n) - 1 twiddled stages;
//   512 points     radix 8 (three stages) and 16 x 32 (two passes of 16- and
//                  32-point transforms built from the block);
//   1024 points    32 x 32 (two passes of 32-point transforms);
//   4096 points    six steps: 64 x 64 with 64-point row transforms.
//
// Every codelet has the CodeletFunc shape (dst, src, twiddle, scratch) and
// transforms exactly its own n points: any of the four spans shorter than n
// gives false with nothing written; longer spans are accepted and only their
// first n elements are read or written. twiddle is the plan's plain forward
// table (entry k = exp(-2 pi i k/n)) in both directions; the inverse codelets
// conjugate what they read and scale exactly the n results by 1/n (real and
// imaginary part each multiplied by the exact power of two, never as a complex
// product). dst may be src, or begin at src's first element with a longer
// length (in place). Other overlaps (dst and src at different starts,
// scratch over dst or src) are refused like short spans, except where a
// codelet serves them: the 16-point radix-16 pair takes any overlap; the
// 16-point radix-4 pair dst anywhere over src and scratch at dst or src; the
// 16-point radix-2 and 512-point radix-8 pairs dst anywhere over src; the
// 512- and 1024-point matrices scratch at src (forward) or at dst (inverse).
//
// Arithmetic is in the element precision: each complex product is four
// products and two sums, each rounded on its own, without fused multiply-add,
// and the grouping of every sum is fixed, so results are defined bit for bit.
// Which butterflies skip the product with entry 0 is part of each routine's
// definition (see the comments below); the others multiply by entry 0 as
// stored.
//
// No state, no allocation, no locks, no call-local array above 64 elements:
// any thread may call them, each call with its own dst and scratch.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX2_H_
#define RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX2_H_

#include <array>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// 16-point building block

// fft16Complex64 ... fft16Complex128Inverse(a): the 16-point DFT of sixteen
// values passed by value. Argument j carries sample x[rev4(j)] (bit-reversed
// order: x0, x8, x4, x12, x2, ...); result k is X[k] in natural order. Four
// radix-2 stages of spans 1, 2, 4, 8 with built-in factors: 1 costs nothing,
// -i and +i exchange parts, the (+-h, +-h) factors form the two products x*h
// and y*h, the others are full products. Neither direction scales (the inverse
// result is 16 times the normalised inverse). No memory is touched.
std::array<Complex64, 16> fft16Complex64(std::array<Complex64, 16> a);
std::array<Complex64, 16> fft16Complex64Inverse(std::array<Complex64, 16> a);
std::array<Complex128, 16> fft16Complex128(std::array<Complex128, 16> a);
std::array<Complex128, 16> fft16Complex128Inverse(std::array<Complex128, 16> a);

// ---------------------------------------------------------------------------
// 16 points

// ...DIT16Radix16...: one block call on src gathered through
// bitrevSize16Radix2; the inverse scales each result as it stores it. Neither
// twiddle nor scratch is read or written.
bool forwardDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);

// ...DIT16Radix2...: four radix-2 stages src -> scratch -> dst -> scratch ->
// dst (scratch[0, 16) is overwritten on every call); entries 1 to 7 are read,
// a butterfly whose factor would be entry 0 has no product. The inverse
// scales a and conj(w) * b by 1/16 inside the last stage.
bool forwardDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);

// ...DIT16Radix4...: 4-point transforms of the stride-4 groups, then a
// twiddled 4 x 4 combination reading entries 0, 1, 2, 3, 4, 6, 9 (entry 0
// multiplied like the others); the result goes through scratch in place. The
// single-precision dispatcher's 16-point case.
bool forwardDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// 32 points

// ...DIT32Radix2...: five radix-2 stages on the bitrev32Radix2 load; reads
// entries 1 to 15 (the j = 0 butterflies have no product). The dispatchers'
// 32-point case.
bool forwardDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);

// ...DIT32Radix4Then2...: bitrev32Radix4Then2 load, a twiddle-free radix-4
// stage, a radix-4 stage of span 4 (j = 0 without products) and a radix-2
// stage of span 16 that multiplies by entry 0 as well; reads entries 0 to 15
// and 18.
bool forwardDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch);
bool inverseDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch);
bool forwardDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch);
bool inverseDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch);

// ...DIT32Radix32...: the definition, X[k] = sum over j (in order) of
// src[j] * twiddle[jk mod 32], accumulated from +0; reads all 32 entries.
bool forwardDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// Radix 2 of 64, 128, 256 and 512 points

// ...DIT64Radix2...: six stages; reads entries 1 to 31 only (no butterfly
// multiplies by entry 0).
bool forwardDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);

// ...DIT128Radix2...: seven stages; every butterfly after the first stage
// multiplies by its entry, entry 0 included; reads entries 0 to 63.
bool forwardDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT128Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseDIT128Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);

// ...DIT256...: eight radix-2 stages; the j = 0 butterflies of stages 2 to 4
// are plain sums and differences, stages 5 to 8 multiply by entry 0 as well;
// reads entries 0 to 127.
bool forwardDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool inverseDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// ...DIT512...: nine radix-2 stages, every butterfly after the first stage
// multiplied (entry 0 included); reads entries 0 to 255. The dispatchers'
// 512-point case.
bool forwardDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool inverseDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// 512 points: radix 8 and 16 x 32

// ...DIT512Radix8...: three radix-8 stages (spans 8, 64, 512) on the
// bitrevSize512Radix8 load. The eighth-turn factors of the 8-point butterfly
// are the table's entries 64, 128 and 192, used as full products in every
// butterfly. The first two stages run in scratch (written on every call), the
// last writes dst, so src is read in full before dst is written. Reads no
// entry above 441.
bool forwardDIT512Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT512Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT512Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseDIT512Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);

// ...DIT512Mixed16x32...: 512 = 16 x 32 with the intermediate matrix in
// scratch. Forward: 32-point column transforms (two blocks and a radix-2 step
// with entries 16k), every result multiplied by entry p*k (entry 0 too), then
// 16-point row transforms into dst. The inverse runs the passes in the
// opposite order and scales in its last write. Reads entries 16k and p*k
// (largest 465).
bool forwardDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch);
bool inverseDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch);
bool forwardDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch);
bool inverseDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch);

// ---------------------------------------------------------------------------
// 1024 points: 32 x 32

// ...DIT1024Mixed32x32...: 1024 = 32 x 32, element (r, c) at 32r + c, the
// intermediate matrix in scratch[0, 1024). Each 32-point transform is two
// blocks and a radix-2 step with entries 32k (k = 0 without a product).
// Forward: the column pass (below), then 32-point row transforms written as
// columns of dst; scratch must not be dst, src may be scratch. Inverse: column
// transforms of src multiplied by conj(entry c*q) into rows of scratch, then
// column transforms of scratch in place, scaled, and copied into dst unless
// dst begins at scratch's first element; src must not be scratch. Reads
// entries 32k and c*q (largest 961). The dispatchers' first 1024-point choice.
bool forwardDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool inverseDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool forwardDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);
bool inverseDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);

// stage1ForwardDIT1024Radix32x32Complex64/128(out, src, tw): the forward
// column pass: for each column c, the 32-point transform U of src[c + 32m]
// gives out[c + 32q] = U[q] * tw[c*q] (entry 0 multiplied too). Each column of
// src is read in full before that column of out is written, so out may be src.
// No length checks: out and src hold 1024 elements, tw at least 962 entries.
void stage1ForwardDIT1024Radix32x32Complex64(std::span<Complex64> out,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> tw);
void stage1ForwardDIT1024Radix32x32Complex128(std::span<Complex128> out,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> tw);

// ---------------------------------------------------------------------------
// 4096 points: six steps

// ...DIT4096SixStep...: 4096 = 64 x 64: copy src into scratch, transpose into
// dst, 64-point row transforms in dst, transpose into scratch, multiply by
// entry i*j (entry 0 too), row transforms in scratch, transpose into dst; the
// inverse then scales. The forward rows run on forwardDIT64Radix4..., the
// inverse rows on the unscaled inverse below, with a 64-entry row table
// (entry k = twiddle[64k]) and a 64-entry row scratch of the call's own. Every
// check comes before the first write; a row transform that refuses its
// 64-element row is a broken contract (base::Fault). scratch must not be dst.
// Reads entries 64k and i*j (largest 3969). The dispatchers' first 4096-point
// choice.
bool forwardDIT4096SixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool inverseDIT4096SixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool forwardDIT4096SixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);
bool inverseDIT4096SixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);

// inverseDIT64Radix4Complex64NoScale/128NoScale: the inverse 64-point radix-4
// transform (bitrevSize64Radix4 load, stages of span 4 and 16, entry 0
// multiplied too, reading entries 0 to 45) without the division by 64:
// dst[k] = sum of src[m] * exp(+2 pi i mk/64).
bool inverseDIT64Radix4Complex64NoScale(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch);
bool inverseDIT64Radix4Complex128NoScale(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX2_H_
