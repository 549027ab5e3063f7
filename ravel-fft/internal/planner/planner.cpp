/*
 * Chooses how a transform of length n will run: with a concrete codelet, or with a strategy alone.
 * estimatePlanWithRegistry sends lengths that are neither powers of two nor mixed-radix eligible
 * straight to Bluestein, then tries stored wisdom, then the codelet registry, and finally the
 * strategy resolved from the request and the length. A wisdom name is bound to a codelet by its
 * signature or to a strategy through the name table. Bindings that conflict with a forced
 * strategy, and codelets the CPU cannot run, are passed over. No mutable state is kept here.
 */
#include "ravel-fft/internal/planner/planner.h"

#include <array>
#include <cmath>
#include <utility>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::planner {
namespace {

using registry::CodeletEntry;
using registry::CodeletRegistry;

struct StrategyName {
  KernelStrategy strategy;
  std::string_view name;
};

// The algorithm names that plans report and wisdom stores. The reverse lookup
// walks the same table, so the two directions always agree.
constexpr std::array<StrategyName, 8> strategyAlgorithmNames = {{
    {KernelStrategy::kDIT, "dit_fallback"},
    {KernelStrategy::kStockham, "stockham"},
    {KernelStrategy::kSixStep, "sixstep"},
    {KernelStrategy::kBluestein, "bluestein"},
    {KernelStrategy::kRecursive, "recursive"},
    {KernelStrategy::kSplitRadix, "splitradix"},
    {KernelStrategy::kFourStep, "fourstep"},
    {KernelStrategy::kMixedRadix, "mixedradix"},
}};

// Any value but kAuto is a demand that a codelet or wisdom entry must match to be used.
constexpr bool IsForced(KernelStrategy s) { return s != KernelStrategy::kAuto; }

// The limit is inclusive: 1024 gives kDIT, 1025 gives kStockham.
KernelStrategy BySize(std::int64_t n) {
  return n <= 1024 ? KernelStrategy::kDIT : KernelStrategy::kStockham;
}

// A double cannot hold every n above 2^53, so the rounded root may be off by one; it is stepped
// down or up and then checked in 128-bit integers, where the squares cannot overflow. For n = 35
// the root is 5, and 25 differs from 35.
bool IsPerfectSquare(std::int64_t n) {
  if (n <= 0) return false;
  using U = unsigned __int128;
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  if (static_cast<U>(r) * static_cast<U>(r) > static_cast<U>(n)) --r;
  if (static_cast<U>(r + 1) * static_cast<U>(r + 1) <= static_cast<U>(n)) ++r;
  return static_cast<U>(r) * static_cast<U>(r) == static_cast<U>(n);
}

// directionBinding: one direction of directional wisdom, bound.
template <Complex T>
struct directionBinding {
  // Stays null when the name was bound to a strategy instead of a registry row.
  CodeletFunc<T> codelet = nullptr;
  std::string algorithm;
  KernelStrategy strategy = KernelStrategy::kAuto;
  registry::TwiddleSizeFunc twiddleSize = nullptr;
  registry::PrepareTwiddleFunc<T> prepareTwiddle = nullptr;
};

// findWisdomRow: the first enabled row of size n named `name`, provided that
// it is usable on `features` and agrees with a forced strategy. The walk
// stops at the first row with the name, usable or not.
template <Complex T>
const CodeletEntry<T>* findWisdomRow(const CodeletRegistry<T>& reg,
                                     std::int64_t n, std::string_view name,
                                     KernelStrategy forcedStrategy,
                                     const cpu::Features& features) {
  for (const CodeletEntry<T>& row : reg.List(n)) {
    // A disabled row is skipped without ending the walk, so a later row with the same name can
    // still match.
    if (row.Priority < 0 || row.Signature != name) continue;
    if (!registry::SupportsLevel(row.SIMDLevel, features)) return nullptr;
    if (IsForced(forcedStrategy) && forcedStrategy != row.Algorithm) {
      return nullptr;
    }
    return &row;
  }
  return nullptr;
}

// Considers just the row that Lookup picks. If that row disagrees with a forced strategy, no other
// row is tried.
template <Complex T>
std::optional<PlanEstimate<T>> tryRegistry(const CodeletRegistry<T>& reg,
                                           std::int64_t n,
                                           KernelStrategy forcedStrategy,
                                           const cpu::Features& features) {
  const CodeletEntry<T>* row = reg.Lookup(n, features);
  if (row == nullptr) return std::nullopt;
  if (IsForced(forcedStrategy) && forcedStrategy != row->Algorithm) {
    return std::nullopt;
  }
  return estimateFromEntry(*row);
}

template <Complex T>
std::optional<std::string> wisdomAlgorithm(std::int64_t n, WisdomStore* wisdom,
                                           const cpu::Features& features) {
  if (wisdom == nullptr) return std::nullopt;
  const std::uint8_t precision = WisdomPrecision<T>();
  const std::uint64_t mask = CPUFeatureMask(features);
  // A store with the per-microarchitecture interface is asked with the CPU identifier as an extra
  // key. Its miss is final: LookupWisdom is not tried afterwards.
  if (auto* cpuStore = dynamic_cast<MicroarchitectureWisdomStore*>(wisdom)) {
    return cpuStore->LookupWisdomForCPU(n, precision, mask,
                                        cpu::WisdomCPUIdentifier(features));
  }
  return wisdom->LookupWisdom(n, precision, mask);
}

template <Complex T>
std::optional<PlanEstimate<T>> bindWisdomCodelet(
    const CodeletRegistry<T>& reg, std::int64_t n, std::string_view name,
    KernelStrategy forcedStrategy, const cpu::Features& features) {
  const CodeletEntry<T>* row =
      findWisdomRow(reg, n, name, forcedStrategy, features);
  if (row == nullptr) return std::nullopt;
  return estimateFromEntry(*row);
}

// Tries the name as a codelet signature first, then as a strategy name. In the second case the
// codelet and twiddle functions stay null, and the algorithm is named after the resolved strategy,
// which may differ from the stored name.
template <Complex T>
std::optional<directionBinding<T>> bindWisdomDirection(
    const CodeletRegistry<T>& reg, std::int64_t n, std::string_view name,
    KernelStrategy forcedStrategy, bool inverse,
    const cpu::Features& features) {
  if (const CodeletEntry<T>* row =
          findWisdomRow(reg, n, name, forcedStrategy, features)) {
    directionBinding<T> b;
    b.codelet = inverse ? row->Inverse : row->Forward;
    b.algorithm = row->Signature;
    b.strategy = row->Algorithm;
    b.twiddleSize = row->TwiddleSize;
    b.prepareTwiddle = row->PrepareTwiddle;
    return b;
  }
  const std::optional<KernelStrategy> w = AlgorithmNameStrategy(name);
  // A forced strategy is compared with the strategy as named, before resolution can change it.
  if (w && (!IsForced(forcedStrategy) || forcedStrategy == *w)) {
    directionBinding<T> b;
    b.strategy = resolveKernelStrategy(n, *w);
    b.algorithm = std::string(StrategyAlgorithmName(b.strategy));
    return b;
  }
  return std::nullopt;
}

// Both halves must bind and agree on the strategy, because the estimate has one Strategy for both
// directions; if either half fails, the whole pair is rejected.
template <Complex T>
std::optional<PlanEstimate<T>> bindDirectionalWisdom(
    const CodeletRegistry<T>& reg, std::int64_t n, std::string_view forwardName,
    std::string_view inverseName, KernelStrategy forcedStrategy,
    const cpu::Features& features) {
  auto f =
      bindWisdomDirection(reg, n, forwardName, forcedStrategy, false, features);
  if (!f) return std::nullopt;
  auto i =
      bindWisdomDirection(reg, n, inverseName, forcedStrategy, true, features);
  if (!i || f->strategy != i->strategy) return std::nullopt;
  PlanEstimate<T> e;
  e.ForwardCodelet = f->codelet;
  e.InverseCodelet = i->codelet;
  // Equal names collapse into one; different names are joined with a slash, the form that
  // estimatePlanWithRegistry splits again.
  e.Algorithm = f->algorithm == i->algorithm
                    ? f->algorithm
                    : f->algorithm + "/" + i->algorithm;
  // These moves must follow the construction of Algorithm, which still reads both strings.
  e.ForwardAlgorithm = std::move(f->algorithm);
  e.InverseAlgorithm = std::move(i->algorithm);
  e.Strategy = f->strategy;
  e.ForwardTwiddleSize = f->twiddleSize;
  e.ForwardPrepareTwiddle = f->prepareTwiddle;
  e.InverseTwiddleSize = i->twiddleSize;
  e.InversePrepareTwiddle = i->prepareTwiddle;
  return e;
}

}  // namespace

// The mask is part of the wisdom lookup key, so renumbering the bits would change which entries
// match. SSE2, SSE3 and AVX2 together give 1 + 2 + 4 = 7.
std::uint64_t CPUFeatureMask(const cpu::Features& features) {
  std::uint64_t mask = 0;
  if (features.HasSSE2) mask |= 1u << 0;
  if (features.HasSSE3) mask |= 1u << 1;
  if (features.HasAVX2) mask |= 1u << 2;
  if (features.HasAVX512) mask |= 1u << 3;
  if (features.HasNEON) mask |= 1u << 4;
  return mask;
}

// kAuto has no row in the table and yields "unknown", which AlgorithmNameStrategy does not map
// back.
std::string_view StrategyAlgorithmName(KernelStrategy s) {
  for (const StrategyName& entry : strategyAlgorithmNames) {
    if (entry.strategy == s) return entry.name;
  }
  return "unknown";
}

std::optional<KernelStrategy> AlgorithmNameStrategy(std::string_view name) {
  for (const StrategyName& entry : strategyAlgorithmNames) {
    if (entry.name == name) return entry.strategy;
  }
  return std::nullopt;
}

bool mixedRadix7And11Wins(std::int64_t n) {
  if (n <= 0) return false;
  // Answers early so that the doubling and shifting below cannot overflow.
  if (n > (std::int64_t{1} << 61)) return true;
  if (n % 8 == 0) return true;
  // n <= 2^61 here, so 2n - 1 and its power-of-two ceiling fit.
  const std::int64_t need = 2 * n - 1;
  std::int64_t padded = 1;
  while (padded < need) padded <<= 1;
  // True when the smallest power of two that holds 2n - 1 exceeds 2n by at least half of n,
  // rounded up. For n = 11 it is 32, and 32 - 22 = 10 reaches 6; for n = 7 it is 16, and 16 - 14 =
  // 2 misses 4.
  return padded - 2 * n >= (n + 1) / 2;
}

// Divides out 2, 3, 5, 7 and 11; any remainder other than 1 rules n out, as with 13. Lengths with
// a factor 7 or 11 must also pass mixedRadix7And11Wins, so 11 qualifies and 7 does not. Powers of
// two qualify too, which is why callers test for them separately.
bool MixedRadixEligible(std::int64_t n) {
  if (n <= 0) return false;
  std::int64_t m = n;
  for (std::int64_t p : {2, 3, 5}) {
    while (m % p == 0) m /= p;
  }
  bool has7Or11 = false;
  for (std::int64_t p : {7, 11}) {
    while (m % p == 0) {
      m /= p;
      has7Or11 = true;
    }
  }
  if (m != 1) return false;
  if (!has7Or11) return true;
  return mixedRadix7And11Wins(n);
}

KernelStrategy ResolveKernelStrategyWithDefault(std::int64_t n,
                                                KernelStrategy s) {
  // For eligible lengths that are not powers of two, mixed radix replaces every request except
  // Bluestein and recursive: 144 asked for as six-step becomes kMixedRadix although it is a
  // square.
  if (!math::IsPowerOf2(n) && MixedRadixEligible(n)) {
    if (s != KernelStrategy::kBluestein && s != KernelStrategy::kRecursive) {
      return KernelStrategy::kMixedRadix;
    }
  } else if (s == KernelStrategy::kAuto) {
    return BySize(n);
  }
  // Requests the length cannot satisfy fall back to the size rule. Six-step needs a perfect
  // square, so 4096 keeps it while 2048 becomes kStockham; four-step needs a power of two of at
  // least 4. Mixed radix gets here only for a power of two or an ineligible length.
  switch (s) {
    case KernelStrategy::kSixStep:
      return IsPerfectSquare(n) ? s : BySize(n);
    case KernelStrategy::kFourStep:
      return (n < 4 || !math::IsPowerOf2(n)) ? BySize(n) : s;
    case KernelStrategy::kMixedRadix:
      return BySize(n);
    default:
      return s;
  }
}

// One row serves both directions, so all three names are equal and the twiddle functions are
// shared.
template <Complex T>
PlanEstimate<T> estimateFromEntry(const registry::CodeletEntry<T>& row) {
  PlanEstimate<T> e;
  e.ForwardCodelet = row.Forward;
  e.InverseCodelet = row.Inverse;
  e.Algorithm = row.Signature;
  e.ForwardAlgorithm = row.Signature;
  e.InverseAlgorithm = row.Signature;
  e.Strategy = row.Algorithm;
  e.ForwardTwiddleSize = row.TwiddleSize;
  e.ForwardPrepareTwiddle = row.PrepareTwiddle;
  e.InverseTwiddleSize = row.TwiddleSize;
  e.InversePrepareTwiddle = row.PrepareTwiddle;
  return e;
}

// Codelets and twiddle functions keep their defaults, leaving the strategy and its name to
// describe the plan.
template <Complex T>
PlanEstimate<T> strategyEstimate(KernelStrategy s) {
  PlanEstimate<T> e;
  e.Strategy = s;
  e.Algorithm = std::string(StrategyAlgorithmName(s));
  e.ForwardAlgorithm = e.Algorithm;
  e.InverseAlgorithm = e.Algorithm;
  return e;
}

template <Complex T>
PlanEstimate<T> estimatePlanWithRegistry(
    const registry::CodeletRegistry<T>& reg, std::int64_t n,
    WisdomStore* wisdom, KernelStrategy forcedStrategy,
    const cpu::Features& features) {
  // Serves as the last resort; a strategy named by wisdom may replace it below.
  KernelStrategy strategy = resolveKernelStrategy(n, forcedStrategy);

  // Returning before wisdom and the registry are consulted means that neither they nor a forced
  // strategy affect such lengths, 13 for example.
  if (!math::IsPowerOf2(n) && !MixedRadixEligible(n)) {
    return strategyEstimate<T>(KernelStrategy::kBluestein);
  }

  bool resolvedByWisdom = false;
  if (const std::optional<std::string> hit =
          wisdomAlgorithm<T>(n, wisdom, features)) {
    const std::string& name = *hit;
    const std::size_t slash = name.find('/');
    // A slash at either end would leave one direction without a name, so such text is treated as a
    // single name.
    if (slash != std::string::npos && slash != 0 && slash != name.size() - 1) {
      const std::string_view view(name);
      if (auto e = bindDirectionalWisdom(reg, n, view.substr(0, slash),
                                         view.substr(slash + 1), forcedStrategy,
                                         features)) {
        return *std::move(e);
      }
    }
    // Also reached when a forward/inverse pair failed to bind; the whole text then gets a try as
    // one signature.
    if (auto e = bindWisdomCodelet(reg, n, name, forcedStrategy, features)) {
      return *std::move(e);
    }
    if (const std::optional<KernelStrategy> w = AlgorithmNameStrategy(name)) {
      if (!IsForced(forcedStrategy) || forcedStrategy == *w) {
        strategy = resolveKernelStrategy(n, *w);
        resolvedByWisdom = true;
      }
    }
  }

  // A strategy taken from wisdom skips the registry, whose codelet would otherwise override it.
  if (!resolvedByWisdom) {
    if (auto e = tryRegistry(reg, n, forcedStrategy, features)) {
      return *std::move(e);
    }
  }
  return strategyEstimate<T>(strategy);
}

// Runs the same selection on the registry that RegistryOf returns for T.
template <Complex T>
PlanEstimate<T> EstimatePlan(std::int64_t n, WisdomStore* wisdom,
                             KernelStrategy forcedStrategy,
                             const cpu::Features& features) {
  return estimatePlanWithRegistry(registry::RegistryOf<T>(), n, wisdom,
                                  forcedStrategy, features);
}

// Both precisions are instantiated here because the template definitions are not visible to other
// translation units.
template PlanEstimate<Complex64> EstimatePlan<Complex64>(std::int64_t,
                                                         WisdomStore*,
                                                         KernelStrategy,
                                                         const cpu::Features&);
template PlanEstimate<Complex128> EstimatePlan<Complex128>(
    std::int64_t, WisdomStore*, KernelStrategy, const cpu::Features&);
template PlanEstimate<Complex64> estimatePlanWithRegistry<Complex64>(
    const registry::CodeletRegistry<Complex64>&, std::int64_t, WisdomStore*,
    KernelStrategy, const cpu::Features&);
template PlanEstimate<Complex128> estimatePlanWithRegistry<Complex128>(
    const registry::CodeletRegistry<Complex128>&, std::int64_t, WisdomStore*,
    KernelStrategy, const cpu::Features&);
template PlanEstimate<Complex64> estimateFromEntry<Complex64>(
    const registry::CodeletEntry<Complex64>&);
template PlanEstimate<Complex128> estimateFromEntry<Complex128>(
    const registry::CodeletEntry<Complex128>&);
template PlanEstimate<Complex64> strategyEstimate<Complex64>(KernelStrategy);
template PlanEstimate<Complex128> strategyEstimate<Complex128>(KernelStrategy);

}  // namespace ravel::fft::planner
