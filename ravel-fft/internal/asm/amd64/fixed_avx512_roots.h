// File: ravel-fft/internal/asm/amd64/fixed_avx512_roots.h
//
// The roots of unity behind the constant factor tables of the AVX-512
// fixed-size kernels: kRoots128[k] = exp(-2 pi i k / 128) for k = 0..127,
// the cosine and sine of theta = (k * -6.283185307179586) / 128 (the angle in
// double precision, as the twiddle tables form it) rounded to nearest. Since
// scaling the angle by a power of two is exact, W_n^k for any n dividing 128
// is entry k * 128 / n, bit for bit the value of the n-point angle. The
// single-precision tables round these doubles to float. Plain data only (no
// SIMD types), shared by the native and the emulated copies of the kernels.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_ROOTS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_ROOTS_H_

#include <cstddef>

namespace ravel::fft::asm_amd64::avx512_roots {

// A plain pair of doubles rather than Complex64 or Complex128, so one table can feed both
// precisions. The caller does the conversion: the 64-point model in fixed_avx512_test.cpp casts re
// and im to float one by one before it builds its factor. Being an aggregate of two doubles, it
// can be filled from hexadecimal literals at compile time, which the static_asserts below depend
// on.
struct Root {
  // Member order matters, because the table fills each entry by position with the cosine first.
  // Swapping re and im would still compile as a type, but the asserts on entry 0 would then stop
  // the build.
  double re;
  // Carries the forward sign: negative for entries 1 to 64 and positive from 65 on. An inverse
  // transform has to use the conjugate, as Product in the 64-point model does by flipping the
  // signs of the terms that contain the imaginary part. No second table is kept for that
  // direction.
  double im;
};

// The last bits are part of the contract, so do not tidy entries or derive them from one another
// by symmetry. Entry 32 keeps a real part of about 6.1e-17 instead of 0, and entry 64 an imaginary
// part of about -1.2e-16. Entry 16 has a cosine ending in bcd and a sine ending in bcc, and entry
// 127 is not the exact conjugate of entry 1 (dd81f against dd814). As an example of the indexing,
// RootOf(64, 49) reads entry 98, while RootOf(64, 8) and RootOf(8, 1) both read entry 16 and so
// agree in every bit.
inline constexpr Root kRoots128[128] = {
    {0x1.0000000000000p+0, 0x0p+0},
    {0x1.ff621e3796d7ep-1, -0x1.91f65f10dd814p-5},
    {0x1.fd88da3d12526p-1, -0x1.917a6bc29b42cp-4},
    {0x1.fa7557f08a517p-1, -0x1.2c8106e8e613ap-3},
    {0x1.f6297cff75cb0p-1, -0x1.8f8b83c69a60ap-3},
    {0x1.f0a7efb9230d7p-1, -0x1.f19f97b215f1ap-3},
    {0x1.e9f4156c62ddap-1, -0x1.294062ed59f05p-2},
    {0x1.e212104f686e5p-1, -0x1.58f9a75ab1fddp-2},
    {0x1.d906bcf328d46p-1, -0x1.87de2a6aea963p-2},
    {0x1.ced7af43cc773p-1, -0x1.b5d1009e15cc0p-2},
    {0x1.c38b2f180bdb1p-1, -0x1.e2b5d3806f63bp-2},
    {0x1.b728345196e3ep-1, -0x1.073879922ffedp-1},
    {0x1.a9b66290ea1a3p-1, -0x1.1c73b39ae68c8p-1},
    {0x1.9b3e047f38741p-1, -0x1.30ff7fce17035p-1},
    {0x1.8bc806b151741p-1, -0x1.44cf325091dd6p-1},
    {0x1.7b5df226aafafp-1, -0x1.57d69348cec9fp-1},
    {0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1},
    {0x1.57d69348cec9fp-1, -0x1.7b5df226aafafp-1},
    {0x1.44cf325091dd6p-1, -0x1.8bc806b151741p-1},
    {0x1.30ff7fce17036p-1, -0x1.9b3e047f38740p-1},
    {0x1.1c73b39ae68c9p-1, -0x1.a9b66290ea1a3p-1},
    {0x1.073879922ffedp-1, -0x1.b728345196e3ep-1},
    {0x1.e2b5d3806f63ep-2, -0x1.c38b2f180bdb0p-1},
    {0x1.b5d1009e15cc2p-2, -0x1.ced7af43cc773p-1},
    {0x1.87de2a6aea964p-2, -0x1.d906bcf328d46p-1},
    {0x1.58f9a75ab1fddp-2, -0x1.e212104f686e5p-1},
    {0x1.294062ed59f05p-2, -0x1.e9f4156c62ddbp-1},
    {0x1.f19f97b215f1ep-3, -0x1.f0a7efb9230d7p-1},
    {0x1.8f8b83c69a60dp-3, -0x1.f6297cff75cb0p-1},
    {0x1.2c8106e8e613ap-3, -0x1.fa7557f08a517p-1},
    {0x1.917a6bc29b438p-4, -0x1.fd88da3d12525p-1},
    {0x1.91f65f10dd824p-5, -0x1.ff621e3796d7ep-1},
    {0x1.1a62633145c07p-54, -0x1.0000000000000p+0},
    {-0x1.91f65f10dd813p-5, -0x1.ff621e3796d7ep-1},
    {-0x1.917a6bc29b42fp-4, -0x1.fd88da3d12526p-1},
    {-0x1.2c8106e8e6136p-3, -0x1.fa7557f08a517p-1},
    {-0x1.8f8b83c69a608p-3, -0x1.f6297cff75cb0p-1},
    {-0x1.f19f97b215f1ap-3, -0x1.f0a7efb9230d7p-1},
    {-0x1.294062ed59f02p-2, -0x1.e9f4156c62ddbp-1},
    {-0x1.58f9a75ab1fdbp-2, -0x1.e212104f686e5p-1},
    {-0x1.87de2a6aea962p-2, -0x1.d906bcf328d46p-1},
    {-0x1.b5d1009e15cbcp-2, -0x1.ced7af43cc774p-1},
    {-0x1.e2b5d3806f63cp-2, -0x1.c38b2f180bdb1p-1},
    {-0x1.073879922ffedp-1, -0x1.b728345196e3ep-1},
    {-0x1.1c73b39ae68c6p-1, -0x1.a9b66290ea1a5p-1},
    {-0x1.30ff7fce17035p-1, -0x1.9b3e047f38741p-1},
    {-0x1.44cf325091dd5p-1, -0x1.8bc806b151742p-1},
    {-0x1.57d69348ceca0p-1, -0x1.7b5df226aafaep-1},
    {-0x1.6a09e667f3bccp-1, -0x1.6a09e667f3bcdp-1},
    {-0x1.7b5df226aafadp-1, -0x1.57d69348ceca1p-1},
    {-0x1.8bc806b151741p-1, -0x1.44cf325091dd6p-1},
    {-0x1.9b3e047f38740p-1, -0x1.30ff7fce17036p-1},
    {-0x1.a9b66290ea1a4p-1, -0x1.1c73b39ae68c8p-1},
    {-0x1.b728345196e3dp-1, -0x1.073879922ffeep-1},
    {-0x1.c38b2f180bdb0p-1, -0x1.e2b5d3806f63fp-2},
    {-0x1.ced7af43cc773p-1, -0x1.b5d1009e15cbfp-2},
    {-0x1.d906bcf328d46p-1, -0x1.87de2a6aea965p-2},
    {-0x1.e212104f686e4p-1, -0x1.58f9a75ab1fe2p-2},
    {-0x1.e9f4156c62ddap-1, -0x1.294062ed59f06p-2},
    {-0x1.f0a7efb9230d7p-1, -0x1.f19f97b215f21p-3},
    {-0x1.f6297cff75cb0p-1, -0x1.8f8b83c69a617p-3},
    {-0x1.fa7557f08a517p-1, -0x1.2c8106e8e613cp-3},
    {-0x1.fd88da3d12525p-1, -0x1.917a6bc29b43cp-4},
    {-0x1.ff621e3796d7ep-1, -0x1.91f65f10dd80dp-5},
    {-0x1.0000000000000p+0, -0x1.1a62633145c07p-53},
    {-0x1.ff621e3796d7ep-1, 0x1.91f65f10dd7eap-5},
    {-0x1.fd88da3d12526p-1, 0x1.917a6bc29b42bp-4},
    {-0x1.fa7557f08a517p-1, 0x1.2c8106e8e6134p-3},
    {-0x1.f6297cff75cb0p-1, 0x1.8f8b83c69a60ep-3},
    {-0x1.f0a7efb9230d7p-1, 0x1.f19f97b215f18p-3},
    {-0x1.e9f4156c62ddbp-1, 0x1.294062ed59f01p-2},
    {-0x1.e212104f686e5p-1, 0x1.58f9a75ab1fdep-2},
    {-0x1.d906bcf328d47p-1, 0x1.87de2a6aea961p-2},
    {-0x1.ced7af43cc774p-1, 0x1.b5d1009e15cbbp-2},
    {-0x1.c38b2f180bdb1p-1, 0x1.e2b5d3806f63bp-2},
    {-0x1.b728345196e3ep-1, 0x1.073879922ffecp-1},
    {-0x1.a9b66290ea1a5p-1, 0x1.1c73b39ae68c6p-1},
    {-0x1.9b3e047f38741p-1, 0x1.30ff7fce17034p-1},
    {-0x1.8bc806b151742p-1, 0x1.44cf325091dd4p-1},
    {-0x1.7b5df226aafafp-1, 0x1.57d69348ceca0p-1},
    {-0x1.6a09e667f3bcep-1, 0x1.6a09e667f3bccp-1},
    {-0x1.57d69348ceca2p-1, 0x1.7b5df226aafadp-1},
    {-0x1.44cf325091ddap-1, 0x1.8bc806b15173ep-1},
    {-0x1.30ff7fce17033p-1, 0x1.9b3e047f38742p-1},
    {-0x1.1c73b39ae68c8p-1, 0x1.a9b66290ea1a3p-1},
    {-0x1.073879922ffeep-1, 0x1.b728345196e3dp-1},
    {-0x1.e2b5d3806f63fp-2, 0x1.c38b2f180bdb0p-1},
    {-0x1.b5d1009e15cc7p-2, 0x1.ced7af43cc771p-1},
    {-0x1.87de2a6aea96dp-2, 0x1.d906bcf328d44p-1},
    {-0x1.58f9a75ab1fdbp-2, 0x1.e212104f686e5p-1},
    {-0x1.294062ed59f07p-2, 0x1.e9f4156c62ddap-1},
    {-0x1.f19f97b215f23p-3, 0x1.f0a7efb9230d7p-1},
    {-0x1.8f8b83c69a619p-3, 0x1.f6297cff75cafp-1},
    {-0x1.2c8106e8e614ep-3, 0x1.fa7557f08a516p-1},
    {-0x1.917a6bc29b421p-4, 0x1.fd88da3d12526p-1},
    {-0x1.91f65f10dd816p-5, 0x1.ff621e3796d7ep-1},
    {-0x1.a79394c9e8a0ap-53, 0x1.0000000000000p+0},
    {0x1.91f65f10dd7e1p-5, 0x1.ff621e3796d7ep-1},
    {0x1.917a6bc29b407p-4, 0x1.fd88da3d12526p-1},
    {0x1.2c8106e8e6141p-3, 0x1.fa7557f08a516p-1},
    {0x1.8f8b83c69a60cp-3, 0x1.f6297cff75cb0p-1},
    {0x1.f19f97b215f16p-3, 0x1.f0a7efb9230d7p-1},
    {0x1.294062ed59f00p-2, 0x1.e9f4156c62ddbp-1},
    {0x1.58f9a75ab1fd5p-2, 0x1.e212104f686e6p-1},
    {0x1.87de2a6aea967p-2, 0x1.d906bcf328d45p-1},
    {0x1.b5d1009e15cc1p-2, 0x1.ced7af43cc773p-1},
    {0x1.e2b5d3806f63ap-2, 0x1.c38b2f180bdb1p-1},
    {0x1.073879922ffecp-1, 0x1.b728345196e3fp-1},
    {0x1.1c73b39ae68c5p-1, 0x1.a9b66290ea1a5p-1},
    {0x1.30ff7fce17031p-1, 0x1.9b3e047f38744p-1},
    {0x1.44cf325091dd7p-1, 0x1.8bc806b151740p-1},
    {0x1.57d69348cec9fp-1, 0x1.7b5df226aafafp-1},
    {0x1.6a09e667f3bcbp-1, 0x1.6a09e667f3bcep-1},
    {0x1.7b5df226aafadp-1, 0x1.57d69348ceca2p-1},
    {0x1.8bc806b15173ep-1, 0x1.44cf325091ddap-1},
    {0x1.9b3e047f38742p-1, 0x1.30ff7fce17034p-1},
    {0x1.a9b66290ea1a3p-1, 0x1.1c73b39ae68c8p-1},
    {0x1.b728345196e3dp-1, 0x1.073879922ffefp-1},
    {0x1.c38b2f180bdafp-1, 0x1.e2b5d3806f640p-2},
    {0x1.ced7af43cc771p-1, 0x1.b5d1009e15cc8p-2},
    {0x1.d906bcf328d44p-1, 0x1.87de2a6aea96ep-2},
    {0x1.e212104f686e5p-1, 0x1.58f9a75ab1fdcp-2},
    {0x1.e9f4156c62ddap-1, 0x1.294062ed59f08p-2},
    {0x1.f0a7efb9230d7p-1, 0x1.f19f97b215f25p-3},
    {0x1.f6297cff75cafp-1, 0x1.8f8b83c69a61bp-3},
    {0x1.fa7557f08a516p-1, 0x1.2c8106e8e6151p-3},
    {0x1.fd88da3d12526p-1, 0x1.917a6bc29b425p-4},
    {0x1.ff621e3796d7ep-1, 0x1.91f65f10dd81fp-5},
};

// RootOf(n, k): W_n^k = exp(-2 pi i k / n) for n dividing 128.
constexpr Root RootOf(std::size_t n, std::size_t k) { return kRoots128[(k % n) * (128 / n)]; }

// Angle 0 is the one entry where both parts are exact, so both can be compared here. This also
// pins the start of the table: a row inserted in front would move 1 + 0i away from index 0.
static_assert(kRoots128[0].re == 1.0 && kRoots128[0].im == 0.0);
// Half a turn must land on -1 and a quarter turn on -i, which fixes the direction of rotation: a
// table built with the opposite sign would hold +1 at kRoots128[32].im. Only the parts that round
// to exactly -1 are tested, since their partners are the tiny nonzero residues and a comparison
// with 0.0 would fail. A row lost before entry 64 shifts the later ones and fails here too.
static_assert(kRoots128[64].re == -1.0 && kRoots128[32].im == -1.0);
// An eighth of a turn, cos(pi/4) = 0.7071..., compared to the last bit, so a value retyped with
// fewer digits does not pass. The imaginary part of the same entry has a magnitude one unit lower
// in the last place, so it could not be checked against this same literal.
static_assert(kRoots128[16].re == 0x1.6a09e667f3bcdp-1);

}  // namespace ravel::fft::asm_amd64::avx512_roots

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX512_ROOTS_H_
