// File: velmor/pkg/framework/bus/bus.h
//
// The inputs and outputs of a processor, declared as buses: ordered lists of
// audio and event buses, each with a direction, a channel count, a name, a bus
// type and an active flag that the host may switch at run time. A `Builder`
// assembles and validates a `Configuration`:
//
//   bus::Configuration buses = bus::NewBuilder()
//                                  .WithQuadInput("Quad In")
//                                  .WithStereoOutput("Stereo Out")
//                                  .MustBuild();
//
// The index of a bus for the host is its position among the buses of the same
// media type and direction.
//
// Thread-safety: a configuration's bus lists are fixed once it is built and
// may be read from any thread without locks. The live active flag of each bus
// is one atomic flag shared by every copy of its `Info`: `SetBusActive`
// stores it from the host's thread while the audio thread loads it with
// `Info::Active`. Reading flags allocates nothing; building, `GetBusInfo`
// (which copies the name) and errors allocate.
#ifndef VELMOR_PKG_FRAMEWORK_BUS_BUS_H_
#define VELMOR_PKG_FRAMEWORK_BUS_BUS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace velmor::framework::bus {

// MediaType: what a bus carries. Host values other than these select no bus.
enum class MediaType : int32_t { kAudio = 0, kEvent = 1 };

// Direction: whether a bus is an input or an output of the processor.
enum class Direction : int32_t { kInput = 0, kOutput = 1 };

// Type: the bus type. 0 is the main bus; every other value is not main
// (hosts number their auxiliary buses 1).
enum class Type : int32_t { kMain = 0, kAux = 1 };

// The most channels an audio bus may have.
inline constexpr int32_t kMaxChannelCount = 32;

inline constexpr base::Sentinel ErrBusNotFound{"bus not found"};
inline constexpr base::Sentinel ErrNoMainOutputBus{
    "configuration must have at least one main output bus (audio or event)"};
inline constexpr base::Sentinel ErrInvalidChannelCount{"invalid channel count"};
inline constexpr base::Sentinel ErrChannelCountTooHigh{"channel count exceeds maximum"};

class Configuration;
struct Info;

// newInfo(mediaType, direction, channelCount, name, busType, active): a bus
// whose `IsActive` and default state are `active` and whose live flag is a new
// atomic flag holding `active`.
Info newInfo(MediaType mediaType, Direction direction, int32_t channelCount,
             std::string name, Type busType, bool active);

// Info: one bus. Copies share the live active flag; `IsActive` is a plain
// value (the initial state, or a snapshot in copies from `GetBusInfo`).
// A default-constructed `Info` has no live flag: its `IsActive` field is then
// the state itself.
struct Info {
  bus::MediaType MediaType = bus::MediaType::kAudio;
  bus::Direction Direction = bus::Direction::kInput;
  int32_t ChannelCount = 0;  // audio buses: 1 to 32
  std::string Name;          // the name reported to the host
  Type BusType = Type::kMain;
  bool IsActive = false;

  // Active(): the live flag (atomic load), or `IsActive` when there is none.
  // Real-time safe.
  bool Active() const;

  // DefaultActive(): the state the bus started in when it has a live flag,
  // otherwise `IsActive`.
  bool DefaultActive() const;

 private:
  friend Info newInfo(bus::MediaType mediaType, bus::Direction direction,
                      int32_t channelCount, std::string name, Type busType,
                      bool active);
  friend class Configuration;

  bool defaultActive_ = false;
  std::shared_ptr<std::atomic<bool>> active_;
};

// Configuration: the bus layout of a processor. Copies share the buses' live
// active flags.
class Configuration {
 public:
  // An empty layout (no buses).
  Configuration() = default;
  // Configuration(audioBuses, eventBuses): a layout over the given lists.
  Configuration(std::vector<Info> audioBuses, std::vector<Info> eventBuses);

  // busesFor(mediaType): the audio list for kAudio, the event list for
  // kEvent, an empty list for any other value.
  std::span<const Info> busesFor(MediaType mediaType) const;

  // GetBusCount(mediaType, direction): the number of buses of that media type
  // with that direction (0 for an unknown media type).
  int32_t GetBusCount(MediaType mediaType, Direction direction) const;

  // GetBusInfo(mediaType, direction, index): a copy of the index-th bus of
  // that media type and direction (in list order) whose `IsActive` holds the
  // live state; absent for a negative or too large index or an unknown media
  // type.
  std::optional<Info> GetBusInfo(MediaType mediaType, Direction direction,
                                 int32_t index) const;

  // SetBusActive(mediaType, direction, index, active): stores `active` into
  // the bus's live flag (into its `IsActive` when it has none). A bus that does
  // not exist gives "bus not found: mediaType=%d, direction=%d, index=%d"
  // (wrapping ErrBusNotFound) and changes nothing. Storing into a live flag
  // does not allocate; only the error does.
  base::Status SetBusActive(MediaType mediaType, Direction direction,
                            int32_t index, bool active);

 private:
  friend class Builder;

  Info* find(MediaType mediaType, Direction direction, int32_t index);
  const Info* find(MediaType mediaType, Direction direction, int32_t index) const;

  std::vector<Info> audioBuses_;
  std::vector<Info> eventBuses_;
};

// Builder: assembles a configuration; the steps return the builder so that
// calls chain. Building allocates; it happens once, when a processor is made.
class Builder {
 public:
  // WithAudioInput(name, channels), WithAudioOutput(name, channels): append a
  // main audio bus of that direction, active by default.
  Builder& WithAudioInput(std::string name, int32_t channels);
  Builder& WithAudioOutput(std::string name, int32_t channels);
  // The same with 2 channels.
  Builder& WithStereoInput(std::string name);
  Builder& WithStereoOutput(std::string name);
  // The same with 4 channels.
  Builder& WithQuadInput(std::string name);
  Builder& WithQuadOutput(std::string name);

  // Validate(): in this order: collected builder errors ("builder errors: %w",
  // all of them joined one per line); a main output bus must exist (audio, or
  // else event; ErrNoMainOutputBus); every audio bus in list order must have
  // 1 to 32 channels ("invalid channel count %d for bus %q" or "channel count
  // exceeds maximum: %d exceeds 32 for bus %q"). The first failure is
  // returned.
  base::Status Validate() const;

  // MustBuild(): the configuration; a failed validation throws base::Fault
  // with the error's message (the layout is static data of the plug-in).
  Configuration MustBuild() const;

 private:
  friend class BuilderPeer;  // tests reach the configuration and error list

  Builder& with(Direction direction, std::string name, int32_t channels);

  Configuration config_;
  std::vector<base::Error> errs_;
};

// NewBuilder(): a builder over an empty configuration, without errors.
Builder NewBuilder();

// Stereo(): two main audio buses, "Stereo In" (input, 2 channels) and
// "Stereo Out" (output, 2 channels), both active by default.
Configuration Stereo();

}  // namespace velmor::framework::bus

#endif  // VELMOR_PKG_FRAMEWORK_BUS_BUS_H_
