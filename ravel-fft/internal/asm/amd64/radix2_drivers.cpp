// The AVX2 radix-2 drivers of both precisions: their checks (driver_checks.h)
// and the choice of body. The single-precision pair takes powers of two from
// 16 and neither reads nor tests its fifth table (an empty one is fine); the
// double-precision pair takes powers of two from 8 and loads its input
// through the fifth table, which must hold n entries (the bit-reversal
// permutation of n). On a processor with AVX2 and FMA a call that passes the
// checks runs the body of radix2_drivers_avx2.cpp; elsewhere (a direct caller
// on an older processor) the portable radix-2 transform, which gives the same
// transform within rounding, so no call executes an instruction the
// processor lacks. An out-of-place call leaves scratch untouched.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/driver_checks.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/kernels/dit.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;
using Table = std::span<const std::int64_t>;

constexpr DriverRule kSingleRule{.minimum = 16};
// The double-precision table holds the bit-reversal permutation the portable
// transform computes for itself.
constexpr DriverRule kDoubleRule{.minimum = 8, .testsTable = true};

}  // namespace

bool ForwardAVX2Complex64Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch, Table bitrev) {
  return RunDriver<Complex64, false, kSingleRule, avx2_drivers::radix2Complex64,
                   kernels::ditForwardComplex64, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                    bitrev);
}
bool InverseAVX2Complex64Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch, Table bitrev) {
  return RunDriver<Complex64, true, kSingleRule, avx2_drivers::radix2Complex64,
                   kernels::ditInverseComplex64, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                    bitrev);
}

bool ForwardAVX2Complex128Asm(Out128 dst, In128 src, In128 twiddle, Out128 scratch,
                              Table bitrev) {
  return RunDriver<Complex128, false, kDoubleRule, avx2_drivers::radix2Complex128,
                   kernels::ditForwardComplex128, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                     bitrev);
}
bool InverseAVX2Complex128Asm(Out128 dst, In128 src, In128 twiddle, Out128 scratch,
                              Table bitrev) {
  return RunDriver<Complex128, true, kDoubleRule, avx2_drivers::radix2Complex128,
                   kernels::ditInverseComplex128, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                     bitrev);
}

}  // namespace ravel::fft::asm_amd64
