// The AVX-512 fixed-size kernels of both precisions (single precision 8 to
// 256 points, double precision 4 to 128): their checks and the choice of
// body. Every kernel tests all four lengths (src exactly N; dst, twiddle and
// scratch at least N, also where the body never reads twiddle or scratch),
// and the two bodies that work through scratch the arrays' overlap, before
// it reads or writes anything. On a processor with AVX-512 a call
// that passes runs the body of fixed_single_avx512.cpp or
// fixed_double_avx512.cpp; elsewhere (a direct caller on a processor without
// it) it runs the portable codelet of the same size and method, which gives
// the same transform within rounding, so no call executes an instruction the
// processor lacks.
#include <cstddef>
#include <span>

#include "ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;

template <std::size_t N, FixedSizeBody<Complex64>* kBody, fftypes::CodeletFunc<Complex64> kPortable>
bool Run64(Out64 d, In64 s, In64 w, Out64 x) {
  return RunFixedSize<Complex64, N, kBody, kPortable, ProcessorRunsAVX512,
                      kAVX512Overlap<Complex64, N>>(d, s, w, x);
}

template <std::size_t N, FixedSizeBody<Complex128>* kBody,
          fftypes::CodeletFunc<Complex128> kPortable>
bool Run128(Out128 d, In128 s, In128 w, Out128 x) {
  return RunFixedSize<Complex128, N, kBody, kPortable, ProcessorRunsAVX512,
                      kAVX512Overlap<Complex128, N>>(d, s, w, x);
}

}  // namespace

bool ForwardAVX512Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<8, avx512::Forward8Complex64, kernels::forwardDIT8Radix8Complex64>(d, s, w, x);
}
bool InverseAVX512Size8Radix8Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<8, avx512::Inverse8Complex64, kernels::inverseDIT8Radix8Complex64>(d, s, w, x);
}
bool ForwardAVX512Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<16, avx512::Forward16Complex64, kernels::forwardDIT16Radix16Complex64>(d, s, w, x);
}
bool InverseAVX512Size16Radix16Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<16, avx512::Inverse16Complex64, kernels::inverseDIT16Radix16Complex64>(d, s, w, x);
}
bool ForwardAVX512Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<32, avx512::Forward32Complex64, kernels::forwardDIT32Radix4Then2Complex64>(d, s, w,
                                                                                          x);
}
bool InverseAVX512Size32Radix4Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<32, avx512::Inverse32Complex64, kernels::inverseDIT32Radix4Then2Complex64>(d, s, w,
                                                                                          x);
}
// The two 64-point methods share one body (the same operations on the same
// values); only their portable codelets differ.
bool ForwardAVX512Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<64, avx512::Forward64Complex64, kernels::forwardDIT64Radix2Complex64>(d, s, w, x);
}
bool InverseAVX512Size64Radix2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<64, avx512::Inverse64Complex64, kernels::inverseDIT64Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX512Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<64, avx512::Forward64Complex64, kernels::forwardDIT64Radix4Complex64>(d, s, w, x);
}
bool InverseAVX512Size64Radix4Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<64, avx512::Inverse64Complex64, kernels::inverseDIT64Radix4Complex64>(d, s, w, x);
}

bool ForwardAVX512Size128Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<128, avx512::Forward128Complex64, kernels::forwardDIT128Radix2Complex64>(d, s, w, x);
}
bool InverseAVX512Size128Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<128, avx512::Inverse128Complex64, kernels::inverseDIT128Radix2Complex64>(d, s, w, x);
}
bool ForwardAVX512Size256Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<256, avx512::Forward256Complex64, kernels::forwardDIT256Complex64>(d, s, w, x);
}
bool InverseAVX512Size256Radix8Then2Complex64Asm(Out64 d, In64 s, In64 w, Out64 x) {
  return Run64<256, avx512::Inverse256Complex64, kernels::inverseDIT256Complex64>(d, s, w, x);
}

bool ForwardAVX512Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<4, avx512::Forward4Complex128, kernels::forwardDIT4Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size4Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<4, avx512::Inverse4Complex128, kernels::inverseDIT4Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX512Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<8, avx512::Forward8Complex128, kernels::forwardDIT8Radix8Complex128>(d, s, w, x);
}
bool InverseAVX512Size8Radix8Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<8, avx512::Inverse8Complex128, kernels::inverseDIT8Radix8Complex128>(d, s, w, x);
}
bool ForwardAVX512Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<16, avx512::Forward16Complex128, kernels::forwardDIT16Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size16Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<16, avx512::Inverse16Complex128, kernels::inverseDIT16Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX512Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<32, avx512::Forward32Complex128, kernels::forwardDIT32Radix4Then2Complex128>(d, s,
                                                                                             w, x);
}
bool InverseAVX512Size32Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<32, avx512::Inverse32Complex128, kernels::inverseDIT32Radix4Then2Complex128>(d, s,
                                                                                             w, x);
}
bool ForwardAVX512Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<64, avx512::Forward64Complex128, kernels::forwardDIT64Radix4Complex128>(d, s, w, x);
}
bool InverseAVX512Size64Radix4Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<64, avx512::Inverse64Complex128, kernels::inverseDIT64Radix4Complex128>(d, s, w, x);
}
bool ForwardAVX512Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<128, avx512::Forward128Complex128, kernels::forwardDIT128Radix4Then2Complex128>(
      d, s, w, x);
}
bool InverseAVX512Size128Radix4Then2Complex128Asm(Out128 d, In128 s, In128 w, Out128 x) {
  return Run128<128, avx512::Inverse128Complex128, kernels::inverseDIT128Radix4Then2Complex128>(
      d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64
