// The single-precision AVX2 radix-4 drivers: their checks (driver_checks.h)
// and the choice of body. The radix-4 pair takes the powers of four from 64,
// the radix-4-then-2 ("mixed") pair the other powers of two from 128, so for
// every power of two from 64 up exactly one of them accepts (given long
// enough arrays). Neither reads nor tests its fifth table. On a processor
// with AVX2 and FMA a call that passes the checks runs the body of
// radix4_drivers_avx2.cpp; elsewhere the portable radix-4 transform (powers
// of four) or the portable radix-2 transform, the same transform within
// rounding. An out-of-place call leaves scratch untouched.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/driver_checks.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/radix4.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Table = std::span<const std::int64_t>;

constexpr DriverRule kRadix4Rule{.minimum = 64, .parity = Log2Parity::kEven};
constexpr DriverRule kMixedRule{.minimum = 64, .parity = Log2Parity::kOdd};

template <bool kInverse>
bool portableRadix4(Out64 dst, In64 src, In64 twiddle, Out64 scratch) {
  return kernels::radix4TransformComplex64(dst, src, twiddle, scratch, kInverse);
}

}  // namespace

bool ForwardAVX2Complex64Radix4Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                   Table table) {
  return RunDriver<Complex64, false, kRadix4Rule, avx2_drivers::radix4Complex64,
                   portableRadix4<false>, ProcessorRunsAVX2>(dst, src, twiddle, scratch, table);
}
bool InverseAVX2Complex64Radix4Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                   Table table) {
  return RunDriver<Complex64, true, kRadix4Rule, avx2_drivers::radix4Complex64,
                   portableRadix4<true>, ProcessorRunsAVX2>(dst, src, twiddle, scratch, table);
}
bool ForwardAVX2Complex64Radix4MixedAsm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                        Table table) {
  return RunDriver<Complex64, false, kMixedRule, avx2_drivers::radix4Complex64,
                   kernels::ditForwardComplex64, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                    table);
}
bool InverseAVX2Complex64Radix4MixedAsm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                        Table table) {
  return RunDriver<Complex64, true, kMixedRule, avx2_drivers::radix4Complex64,
                   kernels::ditInverseComplex64, ProcessorRunsAVX2>(dst, src, twiddle, scratch,
                                                                    table);
}

}  // namespace ravel::fft::asm_amd64
