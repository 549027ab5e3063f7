// The AVX2 bodies of the single-precision fixed-size kernels of 128 to 8192
// points (fixed_large_avx2.h). Compiled with -mavx2 -mfma; every helper lives
// in an anonymous namespace (the shared blocks and stage loops in
// fixed_avx2_blocks.h and fixed_avx2_stages.h) so no AVX2 instantiation can
// be merged into portable code. The bodies check
// nothing: fixed_large.cpp tests the lengths and the processor before it
// calls one.
//
// Every member is a loop over stages on the work buffer (dst, or scratch
// when dst begins at src): the input is placed in the member's digit-reversed
// order from its permutation table, the first twiddle-free stage (radix 4) or
// the first two stages (radix 2) done on the way, then the stages run in
// place in order of increasing span; the inverse scales all n results by the
// exact 1/n while bringing them to dst. Stages of span 4 and more take four
// complex values per 256-bit vector, each lane doing exactly the arithmetic
// of a one-value-per-vector butterfly, so the results do not depend on the
// vector width.
//
// Rounding: the 128-point radix-2 pair forms its products as two plain
// multiplies joined by one alternating subtract/add (its inverse flips the
// loaded twiddle's imaginary sign); every other pair uses the fused product
// (one multiply, one fused multiply-alternating-add; the inverse its
// conjugating twin). Sums and differences are plain.
#include "ravel-fft/internal/asm/amd64/fixed_large_avx2.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/fixed_avx2_blocks.h"
#include "ravel-fft/internal/asm/amd64/fixed_avx2_stages.h"

namespace ravel::fft::asm_amd64::avx2_large {
namespace {

using namespace avx2_blocks;

// The inverse scales, 1/n for each size (exact powers of two).
constexpr float oneTwentyEighth32 = 0x1p-7f;
constexpr float twoFiftySixth32 = 0x1p-8f;
constexpr float fiveHundredTwelfth32 = 0x1p-9f;
constexpr float twoThousandFortyEighth32 = 0x1p-11f;
constexpr float eightThousandOneHundredThirtySecond32 = 0x1p-13f;

}  // namespace

// 128 points, radix 2: the bit reversal fused with spans 1 and 2 (the -i of
// span 2 by a swap and a sign), spans 4 to 64 with plain products.
void Forward128Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<128, Product::kPlainC2, Span2::kRotate, false>(F(dst), F(src), F(twiddle),
                                                              F(scratch), &oneTwentyEighth32);
}
void Inverse128Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<128, Product::kPlainC2, Span2::kRotate, true>(F(dst), F(src), F(twiddle), F(scratch),
                                                             &oneTwentyEighth32);
}

// 128 points, radix 4 then 2: radix 4 at spans 1, 4, 16, radix 2 at 64.
void Forward128Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                           Complex64* scratch) {
  Radix4Member<128, false>(F(dst), F(src), F(twiddle), F(scratch), &oneTwentyEighth32);
}
void Inverse128Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                           Complex64* scratch) {
  Radix4Member<128, true>(F(dst), F(src), F(twiddle), F(scratch), &oneTwentyEighth32);
}

// 256 and 512 points, radix 2: the bit reversal fused with spans 1 and 2
// (w[n/4] at span 2), fused products.
void Forward256Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<256, Product::kFusedC1, Span2::kQuarterEntry, false>(F(dst), F(src), F(twiddle),
                                                                    F(scratch), &twoFiftySixth32);
}
void Inverse256Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<256, Product::kFusedC1, Span2::kQuarterEntry, true>(F(dst), F(src), F(twiddle),
                                                                   F(scratch), &twoFiftySixth32);
}
void Forward512Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<512, Product::kFusedC1, Span2::kQuarterEntry, false>(
      F(dst), F(src), F(twiddle), F(scratch), &fiveHundredTwelfth32);
}
void Inverse512Radix2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix2Member<512, Product::kFusedC1, Span2::kQuarterEntry, true>(
      F(dst), F(src), F(twiddle), F(scratch), &fiveHundredTwelfth32);
}

// 256 points, radix 4: spans 1, 4, 16, 64.
void Forward256Radix4(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix4Member<256, false>(F(dst), F(src), F(twiddle), F(scratch), &twoFiftySixth32);
}
void Inverse256Radix4(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                      Complex64* scratch) {
  Radix4Member<256, true>(F(dst), F(src), F(twiddle), F(scratch), &twoFiftySixth32);
}

// 512, 2048 and 8192 points, radix 4 then 2: radix 4 from span 1 to n/8,
// radix 2 at n/2.
void Forward512Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                           Complex64* scratch) {
  Radix4Member<512, false>(F(dst), F(src), F(twiddle), F(scratch), &fiveHundredTwelfth32);
}
void Inverse512Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                           Complex64* scratch) {
  Radix4Member<512, true>(F(dst), F(src), F(twiddle), F(scratch), &fiveHundredTwelfth32);
}
void Forward2048Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                            Complex64* scratch) {
  Radix4Member<2048, false>(F(dst), F(src), F(twiddle), F(scratch), &twoThousandFortyEighth32);
}
void Inverse2048Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                            Complex64* scratch) {
  Radix4Member<2048, true>(F(dst), F(src), F(twiddle), F(scratch), &twoThousandFortyEighth32);
}
void Forward8192Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                            Complex64* scratch) {
  Radix4Member<8192, false>(F(dst), F(src), F(twiddle), F(scratch),
                            &eightThousandOneHundredThirtySecond32);
}
void Inverse8192Radix4Then2(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                            Complex64* scratch) {
  Radix4Member<8192, true>(F(dst), F(src), F(twiddle), F(scratch),
                           &eightThousandOneHundredThirtySecond32);
}

}  // namespace ravel::fft::asm_amd64::avx2_large
