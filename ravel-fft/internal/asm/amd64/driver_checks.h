// File: ravel-fft/internal/asm/amd64/driver_checks.h
//
// StartDriver: the checks every whole-transform driver of amd64.h makes
// before its first write, in this order (n = src.size()):
//   n = 0                                   done (true), nothing touched;
//   dst, twiddle or scratch shorter than n  refuse (false);
//   dst and src overlapping at different starts, or scratch overlapping
//   either (kernels::util::Aliased)         refuse;
//   a fifth table the driver tests, shorter than n
//                                           refuse;
//   n = 1                                   dst[0] = src[0], done (both
//                                           directions, no scaling);
//   n not a power of two, log2 n of the wrong parity, or n below the
//   driver's minimum                        refuse.
// Anything else runs. A refusal writes nothing.
//
// RunDriver<T, kInverse, kRule, kBody, kPortable, kGate>(dst, src, twiddle,
// scratch, table): a whole driver around its body: StartDriver with kRule
// (table's length is what the rule may test), then, when kGate() says this
// processor runs the body, kBody(dst, src, twiddle, scratch, n, kInverse) on
// the raw arrays (a body that also reads the table gets table.data() before
// n) and true; else kPortable(dst, src, twiddle, scratch), the
// portable transform of the same direction, whose result it returns.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVER_CHECKS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVER_CHECKS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::asm_amd64 {

enum class DriverStart { kRefuse, kDone, kRun };

// Log2Parity: which powers of two a driver takes.
enum class Log2Parity { kAny, kEven, kOdd };

struct DriverRule {
  std::size_t minimum;                     // the smallest n above 1 it takes
  Log2Parity parity = Log2Parity::kAny;    // log2 n even (powers of four) or odd
  bool testsTable = false;                 // the fifth table must hold n entries
};

template <fftypes::Complex T>
DriverStart StartDriver(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                        std::span<T> scratch, std::size_t tableLength, DriverRule rule) {
  const std::size_t n = src.size();
  if (n == 0) return DriverStart::kDone;
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n) return DriverStart::kRefuse;
  if (kernels::util::Aliased<T>(n, dst.data(), src.data(), scratch.data())) {
    return DriverStart::kRefuse;
  }
  if (rule.testsTable && tableLength < n) return DriverStart::kRefuse;
  if (n == 1) {
    dst[0] = src[0];
    return DriverStart::kDone;
  }
  if (!std::has_single_bit(n)) return DriverStart::kRefuse;
  const bool even = std::countr_zero(n) % 2 == 0;
  if ((rule.parity == Log2Parity::kEven && !even) || (rule.parity == Log2Parity::kOdd && even)) {
    return DriverStart::kRefuse;
  }
  if (n < rule.minimum) return DriverStart::kRefuse;
  return DriverStart::kRun;
}

// DriverPortable<T>: the portable transform a driver falls back on.
template <fftypes::Complex T>
using DriverPortable = bool(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                            std::span<T> scratch);

template <fftypes::Complex T, bool kInverse, DriverRule kRule, auto kBody,
          DriverPortable<T>* kPortable, bool (*kGate)()>
bool RunDriver(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
               std::span<T> scratch, std::span<const std::int64_t> table = {}) {
  switch (StartDriver(dst, src, twiddle, scratch, table.size(), kRule)) {
    case DriverStart::kRefuse:
      return false;
    case DriverStart::kDone:
      return true;
    case DriverStart::kRun:
      break;
  }
  if (!kGate()) return kPortable(dst, src, twiddle, scratch);
  if constexpr (std::is_invocable_v<decltype(kBody), T*, const T*, const T*, T*,
                                    const std::int64_t*, std::size_t, bool>) {
    kBody(dst.data(), src.data(), twiddle.data(), scratch.data(), table.data(), src.size(),
          kInverse);
  } else {
    kBody(dst.data(), src.data(), twiddle.data(), scratch.data(), src.size(), kInverse);
  }
  return true;
}

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_DRIVER_CHECKS_H_
