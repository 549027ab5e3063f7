// File: ravel-fft/internal/kernels/codelets_radix4.h
//
// The portable fixed-size codelets of the radix-4 family and the two smallest
// sizes, in single (Complex64) and double (Complex128) precision:
//
//   4 points        one radix-4 butterfly, no table;
//   8 points        radix-2, mixed (radix 4 then 2) and radix-8 forms;
//   64, 256, 1024, 4096, 16384, 65536 points
//                   radix 4: a digit-reversed load fused with a first
//                   twiddle-free stage, then radix-4 stages;
//   128, 512, 2048, 8192, 32768 points
//                   radix 4 then 2: the same radix-4 stages over the even
//                   and the odd half, closed by one radix-2 stage.
//
// Every routine has the CodeletFunc shape (dst, src, twiddle, scratch) and
// transforms exactly its own n points: any of the four spans shorter than n
// gives false with nothing written; longer spans are accepted and only their
// first n elements are read or written. twiddle is the plan's plain forward
// table (entry k = exp(-2 pi i k/n)) in both directions; the inverse routines
// conjugate what they read and scale exactly the n results by 1/n (real and
// imaginary part each multiplied by the exact power of two). dst may begin at
// src's first element (in place): the routine then works in scratch and
// copies the result into dst. Other overlaps (dst and src at different
// starts, scratch over dst or src) are refused like short spans; the 4- and
// 8-point routines, which read all of src before they write, also take dst
// anywhere over src and scratch at dst or src, and the 128-, 32768- and
// 65536-point routines, whose first stage reads all of src into scratch,
// dst anywhere over src.
//
// Arithmetic is in the element precision: each complex product is four
// products and two sums, each rounded on its own, without fused multiply-add;
// the grouping of every sum is fixed, so results are defined bit for bit.
//
// No state, no allocation, no locks, no large stack arrays (the stages run in
// dst or scratch): any thread may call them, each call with its own dst and
// scratch.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX4_H_
#define RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX4_H_

#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

// forwardDIT4Radix4..., inverseDIT4Radix4...: one 4-point butterfly; the
// twiddle table is not read (it must still hold 4 entries). In place, the four
// results pass through scratch[0, 4).
bool forwardDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);

// forwardDIT8Radix2..., inverseDIT8Radix2...: three radix-2 stages; the quarter
// turns of the 4-point halves are full products with twiddle[2].
bool forwardDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
// forwardDIT8Radix4..., forwardDIT8Radix8... (and the inverses): two 4-point
// transforms with exact quarter turns and one radix-2 combination. The two
// forms give the same bits; they are separate registry rows. Only twiddle
// entries 1, 2 and 3 are read by any 8-point routine.
bool forwardDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool forwardDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool inverseDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);

// Radix 4, n = 4^L. Entries below 3n/4 - 2 are read. The 64-point forward
// routine serves the 4096-point six-step codelet's rows in place (a 64-entry
// table and scratch) and never refuses such a call. The 16384- and
// 65536-point inverses fold the 1/n scale into their last stage; the others
// scale dst after the last stage. The 65536-point routines always pass their
// stages through scratch (scratch may then also be dst itself).
bool forwardDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool inverseDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch);
bool forwardDIT256Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool inverseDIT256Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch);
bool forwardDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch);
bool forwardDIT1024Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch);
bool inverseDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch);
bool inverseDIT1024Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch);
bool forwardDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch);
bool forwardDIT4096Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch);
bool inverseDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch);
bool inverseDIT4096Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                    std::span<const Complex128> twiddle,
                                    std::span<Complex128> scratch);
bool forwardDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool forwardDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);
bool inverseDIT16384Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool inverseDIT16384Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);
bool forwardDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool forwardDIT65536Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);
bool inverseDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch);
bool inverseDIT65536Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch);

// Radix 4 then 2, n = 2 * 4^k. Entries below 3n/4 are read. The 128- and
// 32768-point routines alternate their stages between scratch and dst, so
// they overwrite scratch on every call.
bool forwardDIT128Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool forwardDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);
bool inverseDIT128Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool inverseDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);
bool forwardDIT512Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool forwardDIT512Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);
bool inverseDIT512Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch);
bool inverseDIT512Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch);
bool forwardDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch);
bool forwardDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch);
bool inverseDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch);
bool inverseDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch);
bool forwardDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch);
bool forwardDIT8192Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch);
bool inverseDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch);
bool inverseDIT8192Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch);
bool forwardDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch);
bool forwardDIT32768Radix4Then2Complex128(std::span<Complex128> dst,
                                          std::span<const Complex128> src,
                                          std::span<const Complex128> twiddle,
                                          std::span<Complex128> scratch);
bool inverseDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch);
bool inverseDIT32768Radix4Then2Complex128(std::span<Complex128> dst,
                                          std::span<const Complex128> src,
                                          std::span<const Complex128> twiddle,
                                          std::span<Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_CODELETS_RADIX4_H_
