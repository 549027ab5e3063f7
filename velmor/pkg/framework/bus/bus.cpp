/*
 * Bus layouts are gathered by a chained builder, checked once, and then queried or switched by
 * media type, direction and index. Each builder step goes through `with`, which appends a bus made
 * by `newInfo`; `MustBuild` validates the result and hands out a copy. Lookups share one path:
 * `busesFor` picks the list and `find` walks it, counting matches of the wanted direction. After
 * building, only a bus's active state changes, through an atomic flag that copies of the bus hold
 * jointly.
 */
#include "velmor/pkg/framework/bus/bus.h"

#include <utility>

#include "base/fault.h"
#include "base/format.h"

namespace velmor::framework::bus {

Info newInfo(bus::MediaType mediaType, bus::Direction direction, int32_t channelCount,
             std::string name, Type busType, bool active) {
  Info info;
  info.MediaType = mediaType;
  info.Direction = direction;
  info.ChannelCount = channelCount;
  info.Name = std::move(name);
  info.BusType = busType;
  info.IsActive = active;
  // Kept apart from the live flag so that the starting state can still be read after
  // `SetBusActive` has changed that flag.
  info.defaultActive_ = active;
  info.active_ = std::make_shared<std::atomic<bool>>(active);
  return info;
}

bool Info::Active() const {
  // The acquire load pairs with the release store in `SetBusActive`, so a thread that sees the new
  // state also sees what the storing thread wrote before it.
  if (active_ != nullptr) return active_->load(std::memory_order_acquire);
  return IsActive;
}

bool Info::DefaultActive() const {
  if (active_ != nullptr) return defaultActive_;
  return IsActive;
}

Configuration::Configuration(std::vector<Info> audioBuses, std::vector<Info> eventBuses)
    : audioBuses_(std::move(audioBuses)), eventBuses_(std::move(eventBuses)) {}

std::span<const Info> Configuration::busesFor(MediaType mediaType) const {
  switch (mediaType) {
    case MediaType::kAudio:
      return audioBuses_;
    case MediaType::kEvent:
      return eventBuses_;
  }
  // Reached when a host integer was cast to a value outside the enumerators; the empty span turns
  // counts into 0 and lookups into null.
  return {};
}

int32_t Configuration::GetBusCount(MediaType mediaType, Direction direction) const {
  int32_t count = 0;
  for (const Info& info : busesFor(mediaType)) {
    if (info.Direction == direction) ++count;
  }
  return count;
}

// The index counts only buses of the requested direction, not positions in the whole list. With
// input, output, input in the list, input index 1 skips the output and returns the third entry.
const Info* Configuration::find(MediaType mediaType, Direction direction,
                                int32_t index) const {
  if (index < 0) return nullptr;
  int32_t seen = 0;
  for (const Info& info : busesFor(mediaType)) {
    if (info.Direction != direction) continue;
    if (seen == index) return &info;
    ++seen;
  }
  return nullptr;
}

Info* Configuration::find(MediaType mediaType, Direction direction, int32_t index) {
  // Casting away const is legal because this overload runs on a non-const object; `std::as_const`
  // selects the const overload and prevents endless recursion.
  return const_cast<Info*>(std::as_const(*this).find(mediaType, direction, index));
}

std::optional<Info> Configuration::GetBusInfo(MediaType mediaType, Direction direction,
                                              int32_t index) const {
  const Info* found = find(mediaType, direction, index);
  if (found == nullptr) return std::nullopt;
  Info copy = *found;
  // With a live flag, the stored `IsActive` keeps its initial value, so the snapshot has to be
  // refreshed here.
  copy.IsActive = found->Active();
  return copy;
}

base::Status Configuration::SetBusActive(MediaType mediaType, Direction direction,
                                         int32_t index, bool active) {
  Info* found = find(mediaType, direction, index);
  if (found == nullptr) {
    return base::Unexpected(base::Errorf("%w: mediaType=%d, direction=%d, index=%d",
                                         ErrBusNotFound, static_cast<int32_t>(mediaType),
                                         static_cast<int32_t>(direction), index));
  }
  if (found->active_ != nullptr) {
    found->active_->store(active, std::memory_order_release);
  } else {
    found->IsActive = active;
  }
  return base::OkStatus();
}

Builder NewBuilder() { return Builder(); }

// Values are stored unchecked; a channel count of 0 or 33 is accepted here and rejected by
// `Validate`. Call order fixes each bus's index within its direction.
Builder& Builder::with(Direction direction, std::string name, int32_t channels) {
  config_.audioBuses_.push_back(
      newInfo(MediaType::kAudio, direction, channels, std::move(name), Type::kMain, true));
  return *this;
}

Builder& Builder::WithAudioInput(std::string name, int32_t channels) {
  return with(Direction::kInput, std::move(name), channels);
}

Builder& Builder::WithAudioOutput(std::string name, int32_t channels) {
  return with(Direction::kOutput, std::move(name), channels);
}

Builder& Builder::WithStereoInput(std::string name) {
  return with(Direction::kInput, std::move(name), 2);
}

Builder& Builder::WithStereoOutput(std::string name) {
  return with(Direction::kOutput, std::move(name), 2);
}

Builder& Builder::WithQuadInput(std::string name) {
  return with(Direction::kInput, std::move(name), 4);
}

Builder& Builder::WithQuadOutput(std::string name) {
  return with(Direction::kOutput, std::move(name), 4);
}

namespace {

bool hasMainOutput(std::span<const Info> buses) {
  for (const Info& info : buses) {
    if (info.Direction == Direction::kOutput && info.BusType == Type::kMain) return true;
  }
  return false;
}

}  // namespace

base::Status Builder::Validate() const {
  if (!errs_.empty()) {
    return base::Unexpected(base::Errorf("builder errors: %w", *base::Error::Join(errs_)));
  }
  // An empty builder fails here, before channel counts are looked at.
  if (!hasMainOutput(config_.audioBuses_) && !hasMainOutput(config_.eventBuses_)) {
    return base::Unexpected(ErrNoMainOutputBus);
  }
  // Only audio buses are range-checked; an event bus's channel count is not examined.
  for (const Info& info : config_.audioBuses_) {
    if (info.ChannelCount <= 0) {
      return base::Unexpected(base::Errorf("%w %d for bus %q", ErrInvalidChannelCount,
                                           info.ChannelCount, info.Name));
    }
    if (info.ChannelCount > kMaxChannelCount) {
      return base::Unexpected(base::Errorf("%w: %d exceeds %d for bus %q",
                                           ErrChannelCountTooHigh, info.ChannelCount,
                                           kMaxChannelCount, info.Name));
    }
  }
  return base::OkStatus();
}

Configuration Builder::MustBuild() const {
  base::Status status = Validate();
  if (!status) base::Panic(status.error().Message());
  // The builder keeps its own copy, so configurations built repeatedly from one builder share live
  // flags.
  return config_;
}

Configuration Stereo() {
  // Every call starts from a new builder, so separate results have independent active flags.
  return NewBuilder().WithStereoInput("Stereo In").WithStereoOutput("Stereo Out").MustBuild();
}

}  // namespace velmor::framework::bus
