// File: ravel-fft/fft.h
//
// The FFT library: complex discrete Fourier transforms of one dimension in
// single (Complex64) and double (Complex128) precision.
//
//   auto plan = ravel::fft::NewPlan<ravel::fft::Complex64>(1000);
//   if (!plan) return plan.error();
//   if (auto st = plan->Forward(spectrum, signal); !st) return st.error();
//
// Units and conventions: Forward computes X[k] = sum_j x[j] exp(-2 pi i jk/n)
// without scaling; Inverse uses exp(+2 pi i jk/n) and is scaled by 1/n, so
// Inverse(Forward(x)) returns x to rounding. dst and src hold exactly n
// elements and may be the same array (in place). They may also overlap
// otherwise (dst = src + 1, say): the result is then the transform of src as
// it was before the call (src is moved into dst first; only dst is written).
//
// Plan<T> (NewPlan) serves every length n from 1 to 2^56. It checks its
// arguments and answers error values (ErrNilSlice, ErrLengthMismatch). Any
// number of threads may transform with one plan at the same time; each call
// takes its own scratch set. A single caller allocates nothing after
// construction and takes no lock, whatever the length and method: it takes
// the plan's resident scratch set with an atomic swap, and everything else a
// transform reads (schedules, codelets, twiddle and bit-reversal tables,
// sub-transforms) was resolved when the plan was built. A further caller
// that overlaps it takes a set from the plan's pool under the pool's lock
// (the pool makes one more set the first time).
//
// FastPlan<T> (NewFastPlan) binds the registered codelet pair of a
// power-of-two size: one indirect call per transform after two length
// checks, one scratch buffer, so one thread at a time. It allocates and locks
// nothing per transform; an array shorter than the size is a broken contract
// and throws base::Fault.
//
// Construction allocates (std::bad_alloc when memory runs out) and may take
// a while (tables are built once); it is safe on any thread. Errors are the
// sentinels below, tested with Is(). Broken internal contracts throw
// base::Fault with texts beginning "ravelfft: ". Plans are move-only; a
// moved-from plan may only be destroyed or assigned to (anything else
// throws base::Fault).
#ifndef RAVEL_FFT_FFT_H_
#define RAVEL_FFT_FFT_H_

#include <complex>
#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "ravel-fft/options.h"

namespace ravel::fft {

// Complex64, Complex128: the element types (real part first).
using Complex64 = std::complex<float>;
using Complex128 = std::complex<double>;

// Complex: one of the two element types.
template <class T>
concept Complex = std::same_as<T, Complex64> || std::same_as<T, Complex128>;

// The library's error sentinels.
inline constexpr base::Sentinel ErrInvalidLength{"ravel-fft: invalid FFT length"};
inline constexpr base::Sentinel ErrNilSlice{"ravel-fft: nil slice"};
inline constexpr base::Sentinel ErrLengthMismatch{"ravel-fft: slice length mismatch"};
inline constexpr base::Sentinel ErrNotImplemented{"ravel-fft: not implemented"};

template <Complex T>
struct planState;
template <Complex T>
struct fastPlanState;
struct planAccess;

// Plan<T>: a general transform of one length and precision.
template <Complex T>
class Plan {
 public:
  Plan(Plan&&) noexcept;
  Plan& operator=(Plan&&) noexcept;
  ~Plan();

  // Forward(dst, src), Inverse(dst, src): the transform of src into dst.
  // ErrNilSlice when either has no storage (a null data pointer);
  // ErrLengthMismatch when either does not hold exactly Len() elements. Dst
  // is untouched on error. Safe to call from several threads at once.
  [[nodiscard]] base::Status Forward(std::span<T> dst, std::span<const T> src) const;
  [[nodiscard]] base::Status Inverse(std::span<T> dst, std::span<const T> src) const;

  // Len(): the transform length n.
  std::int64_t Len() const;

  // Algorithm(), ForwardAlgorithm(), InverseAlgorithm(): the names of the
  // chosen method, overall and per direction ("rader" for Rader plans, else
  // a codelet signature or a strategy name such as "dit_fallback").
  const std::string& Algorithm() const;
  const std::string& ForwardAlgorithm() const;
  const std::string& InverseAlgorithm() const;

  // String(): "Plan[complex64](1024, DIT)": element type, length, strategy.
  std::string String() const;

  // Reset(): zeroes plan-owned work buffers. Plans from NewPlan have none
  // (their work buffers live in the scratch cache, untouched). Must not
  // overlap a transform.
  void Reset();

  // Close(): releases nothing: the plan's tables and scratch go with it.
  void Close();

 private:
  friend struct planAccess;
  explicit Plan(std::unique_ptr<planState<T>> state);
  const planState<T>& state() const;

  std::unique_ptr<planState<T>> state_;
};

// FastPlan<T>: the registered codelet pair of one power-of-two size.
template <Complex T>
class FastPlan {
 public:
  FastPlan(FastPlan&&) noexcept;
  FastPlan& operator=(FastPlan&&) noexcept;
  ~FastPlan();

  // Forward(dst, src), Inverse(dst, src): the transform of src's first Len()
  // elements into dst's first Len(); nothing past them is written. dst and
  // src may be the same array or overlap otherwise, as for Plan. dst or src
  // shorter than Len() throws base::Fault ("ravelfft: FastPlan codelet
  // rejected its input (caller contract violated?)") before anything is
  // written; a codelet that refuses the call throws the same fault. One
  // thread at a time.
  void Forward(std::span<T> dst, std::span<const T> src);
  void Inverse(std::span<T> dst, std::span<const T> src);

  // Len(): the size n.
  std::int64_t Len() const;

  // Algorithm(): the planner's name for the pair (a codelet signature).
  const std::string& Algorithm() const;

  // String(): "FastPlan[complex64](1024, <algorithm>)".
  std::string String() const;

  // Close(): releases nothing: the plan's tables and scratch go with it.
  void Close();

 private:
  friend struct planAccess;
  explicit FastPlan(std::unique_ptr<fastPlanState<T>> state);
  fastPlanState<T>& state() const;

  std::unique_ptr<fastPlanState<T>> state_;
};

using PlanComplex64 = Plan<Complex64>;
using PlanComplex128 = Plan<Complex128>;
using FastPlanComplex64 = FastPlan<Complex64>;
using FastPlanComplex128 = FastPlan<Complex128>;

// NewPlan<T>(n): a plan for length n >= 1 on this processor, planned by the
// untimed estimate; ErrInvalidLength for n < 1 and for n above 2^56 (no
// 64-bit address space holds the work buffers of such lengths, up to 4n
// elements). Within that range only a real allocation failure is an error
// of another kind (std::bad_alloc).
template <Complex T>
[[nodiscard]] std::expected<Plan<T>, base::Error> NewPlan(std::int64_t n);

// NewFastPlan<T>(n): the fast plan of a power-of-two n up to 2^56;
// ErrInvalidLength for any other n, ErrNotImplemented when no codelet pair is
// registered for n on this processor (then use NewPlan).
template <Complex T>
[[nodiscard]] std::expected<FastPlan<T>, base::Error> NewFastPlan(std::int64_t n);

extern template class Plan<Complex64>;
extern template class Plan<Complex128>;
extern template class FastPlan<Complex64>;
extern template class FastPlan<Complex128>;
extern template std::expected<Plan<Complex64>, base::Error> NewPlan<Complex64>(std::int64_t);
extern template std::expected<Plan<Complex128>, base::Error> NewPlan<Complex128>(std::int64_t);
extern template std::expected<FastPlan<Complex64>, base::Error> NewFastPlan<Complex64>(
    std::int64_t);
extern template std::expected<FastPlan<Complex128>, base::Error> NewFastPlan<Complex128>(
    std::int64_t);

// RegisterCodelets(): creates both codelet registries and registers every
// codelet row in them, and the mixed-radix engine's SIMD stage kernels (the
// first call; later calls return at once). Plans do it themselves when they
// first need a registry; a module's ordered start-up calls it first so the
// work is done at load time. Runs no transform code; thread-safe.
void RegisterCodelets();

}  // namespace ravel::fft

#endif  // RAVEL_FFT_FFT_H_
