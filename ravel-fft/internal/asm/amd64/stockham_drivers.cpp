// The AVX2 Stockham drivers of both precisions: their checks
// (driver_checks.h) and the choice of body. Both take the powers of two from
// 16; the single-precision pair's fifth table must hold n entries and is
// never read. The passes alternate between dst and scratch, so every call
// that transforms writes scratch. On a processor with AVX2 and FMA a call
// that passes the checks runs the body of stockham_drivers_avx2.cpp;
// elsewhere the portable Stockham transform, the same transform within
// rounding.
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/driver_checks.h"
#include "ravel-fft/internal/asm/amd64/drivers_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/kernels/stockham.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;
using Table = std::span<const std::int64_t>;

constexpr DriverRule kSingleRule{.minimum = 16, .testsTable = true};
constexpr DriverRule kDoubleRule{.minimum = 16};

}  // namespace

bool ForwardAVX2StockhamComplex64Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                     Table bitrev) {
  return RunDriver<Complex64, false, kSingleRule, avx2_drivers::stockhamComplex64,
                   kernels::forwardStockhamComplex64, ProcessorRunsAVX2>(dst, src, twiddle,
                                                                         scratch, bitrev);
}
bool InverseAVX2StockhamComplex64Asm(Out64 dst, In64 src, In64 twiddle, Out64 scratch,
                                     Table bitrev) {
  return RunDriver<Complex64, true, kSingleRule, avx2_drivers::stockhamComplex64,
                   kernels::inverseStockhamComplex64, ProcessorRunsAVX2>(dst, src, twiddle,
                                                                         scratch, bitrev);
}

bool ForwardAVX2StockhamComplex128Asm(Out128 dst, In128 src, In128 twiddle, Out128 scratch) {
  return RunDriver<Complex128, false, kDoubleRule, avx2_drivers::stockhamComplex128,
                   kernels::forwardStockhamComplex128, ProcessorRunsAVX2>(dst, src, twiddle,
                                                                          scratch);
}
bool InverseAVX2StockhamComplex128Asm(Out128 dst, In128 src, In128 twiddle, Out128 scratch) {
  return RunDriver<Complex128, true, kDoubleRule, avx2_drivers::stockhamComplex128,
                   kernels::inverseStockhamComplex128, ProcessorRunsAVX2>(dst, src, twiddle,
                                                                          scratch);
}

}  // namespace ravel::fft::asm_amd64
