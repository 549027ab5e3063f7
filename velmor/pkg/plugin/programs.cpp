/*
 * Builds a choice parameter from a provider's program list and routes program selections to that
 * provider. newFactoryPrograms has to succeed first, since the other methods read the parameter
 * pointer and callback it sets. A controller selection either goes straight to applyIndex or is
 * parked in the selection word, where applyPending picks it up at a block start. Both paths apply
 * a program only after their compare-and-swap succeeds, so a selection replaced in the meantime is
 * not applied.
 */
#include "velmor/pkg/plugin/programs.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/format.h"
#include "velmor/pkg/vst3/stream.h"
#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin {

namespace {

// Plain program value to index, fraction dropped; values outside int32
// (impossible for a list of at most 2^31-1 names) give none.
std::optional<int32_t> plainToIndex(double plain) {
  if (!std::isfinite(plain)) return std::nullopt;
  const double t = std::trunc(plain);
  // The range test precedes the cast because converting an out-of-range double to int32_t is
  // undefined behaviour. It tests the truncated value, so 2147483647.5 passes as 2147483647.
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(t);
}

}  // namespace

std::expected<std::unique_ptr<factoryPrograms>, base::Error> newFactoryPrograms(FactoryProgramProvider& provider,
                                                                               param::Registry* registry) {
  FactoryProgramList list = provider.FactoryPrograms();
  // An empty Names list fails here too, as DefaultIndex 0 is not below a size of 0.
  const bool valid = registry != nullptr && list.ID >= 0 && !list.Name.empty() &&
                     list.Names.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()) &&
                     list.DefaultIndex >= 0 && static_cast<size_t>(list.DefaultIndex) < list.Names.size();
  if (!valid) return base::Unexpected(base::Errorf("invalid factory program list: %w", vst3::ErrInvalidArgument));

  std::vector<param::ChoiceOption> options;
  options.reserve(list.Names.size());
  for (size_t i = 0; i < list.Names.size(); ++i) {
    if (list.Names[i].empty()) {
      return base::Unexpected(base::Errorf("empty name for factory program %d: %w", i, vst3::ErrInvalidArgument));
    }
    options.push_back(param::ChoiceOption{.Value = static_cast<double>(i), .Name = list.Names[i], .Aliases = {}});
  }
  // The builder's validation result is not consulted: a single program gives
  // an empty range, which the parameter handles as a constant 0.
  std::unique_ptr<param::Parameter> parameter = param::Choice(list.ParameterID, "Program", std::move(options))
                                                    .Default(static_cast<double>(list.DefaultIndex))
                                                    .AddFlags(vst3::kIsProgramChange)
                                                    .Build();
  // Taken before the move hands ownership to the registry; the pointer stays usable only while the
  // registry keeps the parameter.
  param::Parameter* kept = parameter.get();
  if (auto st = registry->Add(std::move(parameter)); !st) {
    return base::Unexpected(base::Errorf("register factory program parameter: %w", st.error()));
  }
  auto programs = std::make_unique<factoryPrograms>();
  programs->list = std::move(list);
  programs->parameter = kept;
  // Captured by reference, so the provider must outlive the returned object.
  programs->apply = [&provider](int32_t index) { provider.ApplyFactoryProgram(index); };
  return programs;
}

std::optional<int32_t> factoryPrograms::index(double normalized) const {
  if (!std::isfinite(normalized)) return std::nullopt;
  return plainToIndex(parameter->Denormalize(normalized));
}

void factoryPrograms::applyIndex(int32_t index) {
  if (plainToIndex(parameter->Denormalize(parameter->GetNormalized())) == index) return;
  // The provider runs before the parameter changes: if it throws, the parameter keeps its old
  // value and selecting the same program again still reaches the provider.
  apply(index);
  parameter->SetPlain(static_cast<double>(index));
}

base::Status factoryPrograms::selectFromController(double normalized) {
  const std::optional<int32_t> selected = index(normalized);
  if (!selected) return base::Unexpected(vst3::ErrInvalidArgument);
  const auto pending = static_cast<uint32_t>(*selected) + 1;
  uint32_t word = selection.load();
  // A failed swap reloads word, so each turn decides afresh whether processing is on.
  for (;;) {
    if ((word & kProcessingMark) != 0) {
      if (selection.compare_exchange_weak(word, pending | kProcessingMark)) return base::OkStatus();
    } else if (selection.compare_exchange_weak(word, 0)) {
      // The swap to 0 also dropped any older parked selection, which could otherwise override this
      // one later.
      applyIndex(*selected);
      return base::OkStatus();
    }
  }
}

void factoryPrograms::applyPending(std::span<const process::ParameterChange> changes) {
  uint32_t word = selection.load();
  const uint32_t pending = word & ~kProcessingMark;
  if (pending == 0) return;
  bool hostSelectsOther = false;
  for (const process::ParameterChange& change : changes) {
    if (change.ParamID != parameter->ID) continue;
    const std::optional<int32_t> selected = index(change.Value);
    if (!selected) continue;
    // If the controller has changed the word since it was loaded, the swap fails and the newer
    // selection stays parked.
    if (static_cast<uint32_t>(*selected) + 1 == pending) {
      // The host selects the same program at its own offset.
      selection.compare_exchange_strong(word, word & kProcessingMark);
      return;
    }
    hostSelectsOther = true;
  }
  if (hostSelectsOther) return;
  // For example, 0x80000003 holds pending 3: the swap leaves 0x80000000 and program 2 is applied.
  // A failed swap applies nothing in this call.
  if (selection.compare_exchange_strong(word, word & kProcessingMark)) {
    applyIndex(static_cast<int32_t>(pending - 1));
  }
}

}  // namespace velmor::plugin
