// File: velmor/pkg/plugin/programs.h
//
// Factory programs of one component: the processor's FactoryProgramList as
// a "Program" list parameter (registered in the processor's registry) and
// the selection word that hands a controller's selection to the audio
// thread.
//
// The selection word: bit 31 is set while the host has processing switched
// on; bits 0..30 hold a pending selection as program index + 1 (0: none).
// The controller thread and the audio thread change it only by
// compare-and-swap; setProcessing and setState by atomic or/and. While bit
// 31 is set a controller selection is only recorded, and the next process
// call applies it on the audio thread; otherwise it is applied at once.
#ifndef VELMOR_PKG_PLUGIN_PROGRAMS_H_
#define VELMOR_PKG_PLUGIN_PROGRAMS_H_

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "base/error.h"
#include "velmor/pkg/plugin/plugin.h"

namespace velmor::plugin {

// The processing mark of the selection word.
inline constexpr uint32_t kProcessingMark = 0x80000000u;

class factoryPrograms {
 public:
  // index(normalized): the program a normalised value selects (the
  // parameter's Denormalize, fraction dropped); none for NaN or infinity.
  std::optional<int32_t> index(double normalized) const;

  // applyIndex(index): makes the program current: nothing when it already
  // is, else the provider's ApplyFactoryProgram and the parameter's new
  // plain value.
  void applyIndex(int32_t index);

  // selectFromController(normalized): a controller's selection (see the
  // file comment); "invalid argument" for a value that selects nothing.
  base::Status selectFromController(double normalized);

  // applyPending(changes): at the start of a block, with the block's
  // collected host changes: applies a pending selection unless the host's
  // own changes select a program in this block.
  void applyPending(std::span<const process::ParameterChange> changes);

  // setProcessingMark(), clearProcessingMark(): the host's processing
  // switch. clearPending(): forgets a pending selection (successful
  // setState), keeping the mark.
  void setProcessingMark() { selection.fetch_or(kProcessingMark); }
  void clearProcessingMark() { selection.fetch_and(~kProcessingMark); }
  void clearPending() { selection.fetch_and(kProcessingMark); }

  FactoryProgramList list;                // with a private copy of the names
  param::Parameter* parameter = nullptr;  // the "Program" parameter (in the registry)
  std::function<void(int32_t)> apply;     // the provider's ApplyFactoryProgram
  std::atomic<uint32_t> selection{0};
};

// newFactoryPrograms(provider, registry): the program state of a provider,
// with its parameter added to `registry`. Errors:
//   "invalid factory program list: invalid argument" (no registry, a
//     negative ID, an empty name, or DefaultIndex outside the names)
//   "empty name for factory program %d: invalid argument"
//   "register factory program parameter: %w"
std::expected<std::unique_ptr<factoryPrograms>, base::Error> newFactoryPrograms(FactoryProgramProvider& provider,
                                                                               param::Registry* registry);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_PROGRAMS_H_
