// File: velmor/pkg/framework/process/process.h
//
// The process `Context`: everything a processor's `ProcessAudio` sees for one
// block (or one piece of a block): the input and output channels, the block
// length, the sample rate, the host's transport position, the block's
// parameter changes with their sample offsets and the MIDI events in and out.
//
//   for (int64_t i = 0; i < ctx.NumSamples(); ++i)
//     ctx.Output[0][i] = gain * ctx.Input[0][i];
//
// Channels are views of host memory (`std::span<float>`); the context never
// owns sample data except its two scratch buffers.
//
// Allocation and real-time safety: everything processing touches is allocated
// when the context is made: the parameter-change table has a fixed length
// (clamp(maxBlockSize, 128, 16384) entries) and a full table coalesces or
// drops further changes instead of growing; the event queues have room for
// 128 events each. On the audio thread `AddParameterChange`,
// `SortParameterChanges`, `ResetParameterChanges`, `ApplyParameterChange`,
// `Clear`, `SetNumSamples`, the event calls within the queues' room and
// refilling `Input`/`Output` within their reserved room allocate nothing.
//
// Thread-safety: a context is used by one thread at a time (the host's audio
// thread while processing). The event queues lock internally; the parameter
// registry has its own lock and atomic values.
#ifndef VELMOR_PKG_FRAMEWORK_PROCESS_PROCESS_H_
#define VELMOR_PKG_FRAMEWORK_PROCESS_PROCESS_H_

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "velmor/pkg/framework/bus/bus.h"
#include "velmor/pkg/framework/param/registry.h"
#include "velmor/pkg/midi/midi.h"

namespace velmor::framework::process {

class Context;

// ParameterChange: one host automation point.
struct ParameterChange {
  uint32_t ParamID = 0;      // parameter identifier
  double Value = 0;          // normalised value, 0..1
  int64_t SampleOffset = 0;  // offset of the change within the host block
};

// TransportInfo: the host's transport state for the block, as the host
// reported it; every member is zero when the host sent nothing. The `Has...`
// flags tell which of the other members are valid.
struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;                // beats per minute; HasTempo
  int32_t TimeSigNumerator = 0;    // HasTimeSignature
  int32_t TimeSigDenominator = 0;  // HasTimeSignature
  double ProjectTimeMusic = 0;     // quarter notes; HasMusicalTime
  double BarPositionMusic = 0;     // quarter notes; HasBarPosition
  double CycleStartMusic = 0;      // quarter notes; HasCycle
  double CycleEndMusic = 0;        // quarter notes; HasCycle
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;  // HasContinuousTime
  int32_t SamplesToNextClock = 0;     // set when the host marks it valid
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;

  // GetSamplesPerBeat(sampleRate): 60 / Tempo * sampleRate when HasTempo and
  // Tempo > 0, otherwise 0.
  double GetSamplesPerBeat(double sampleRate) const;
};

// BusBuffers: the channels of one bus for the current block or piece.
struct BusBuffers {
  // Views into the context's `Input` or `Output` (or the bridge's piece
  // lists); empty when the bus is inactive or was not mapped.
  std::span<const std::span<float>> Channels{};
  // A snapshot of the bus taken at set-up; its live active flag is shared.
  bus::Info BusInfo{};
};

// MultiBusContext: the per-bus view of a context's channels.
struct MultiBusContext {
  Context* Ctx = nullptr;  // the context it belongs to
  std::vector<BusBuffers> InputBuses{};
  std::vector<BusBuffers> OutputBuses{};
  // The processor's bus layout; not owned (the processor outlives its
  // contexts).
  const bus::Configuration* BusConfig = nullptr;
};

// NewMultiBusContext(ctx, busConfig): a per-bus view over `ctx` with empty bus
// lists and that configuration. The caller links it as `ctx->Buses`, which
// then owns it.
std::unique_ptr<MultiBusContext> NewMultiBusContext(Context* ctx,
                                                    const bus::Configuration* busConfig);

class Context {
 public:
  // The shortest and longest parameter-change tables.
  static constexpr int64_t kMinParameterChanges = 128;
  static constexpr int64_t kMaxParameterChanges = 16384;

  // Context(maxBlockSize, params): see NewContext.
  Context(int64_t maxBlockSize, param::Registry* params);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Active input and output channels of the current block or piece, all buses
  // in order. The bridge empties and refills them for every block within the
  // room it reserved at set-up.
  std::vector<std::span<float>> Input;
  std::vector<std::span<float>> Output;
  // Sample rate of the current block (0 in a new context).
  double SampleRate = 0;
  // The per-bus view of the same channels, owned by the context; null until
  // the component has a bus configuration.
  std::unique_ptr<MultiBusContext> Buses;
  // The host's transport state of the current block or piece.
  TransportInfo Transport;

  // SetNumSamples(n): the block length is n, or 0 when n is negative.
  void SetNumSamples(int64_t n);
  // NumSamples(): the length set by SetNumSamples; before that the length of
  // the first input channel when there is one and it is not empty, otherwise
  // the length of the first output channel when there is one, otherwise 0.
  int64_t NumSamples() const;

  // Clear(): sets every sample of every output channel to 0, over each
  // channel's whole length. The channels must be valid views.
  void Clear();

  // WorkBuffer(), TempBuffer(): scratch for processors, max(maxBlockSize, 0)
  // samples each.
  std::span<float> WorkBuffer() { return workBuffer_; }
  std::span<float> TempBuffer() { return tempBuffer_; }

  // AddParameterChange(paramID, value, sampleOffset): stores the change in the
  // next free table entry. With the table full, the entry of the same
  // parameter nearest the end of the table takes the new value and offset
  // (counted as coalesced); without such an entry the change is lost (counted
  // as dropped). Never allocates. Consecutive changes of one parameter on a
  // full table cost one search together, so a long run of them stays cheap.
  void AddParameterChange(uint32_t paramID, double value, int64_t sampleOffset);
  // ParameterChangeCapacity(): the length of the table.
  int64_t ParameterChangeCapacity() const { return static_cast<int64_t>(paramChanges_.size()); }
  // GetParameterChanges(): the changes in use, in table order.
  std::span<const ParameterChange> GetParameterChanges() const;
  // HasParameterChanges(): whether any change is in use.
  bool HasParameterChanges() const { return changeCount_ > 0; }
  // ResetParameterChanges(): no change in use, both counters 0; the table
  // stays.
  void ResetParameterChanges();
  // SortParameterChanges(): sorts the changes in use by SampleOffset,
  // ascending and stable (equal offsets keep the order in which they were
  // added). Never allocates.
  void SortParameterChanges();
  // ApplyParameterChange(change): sets the registered parameter's normalised
  // value (which ignores a non-finite value and clamps to 0..1); identifiers
  // the registry does not hold, or a context without a registry, change
  // nothing.
  void ApplyParameterChange(const ParameterChange& change) const;
  // CoalescedCount(), DroppedCount(): changes folded into an earlier entry,
  // and changes lost, because the table was full.
  int64_t CoalescedCount() const { return coalescedCount_; }
  int64_t DroppedCount() const { return droppedCount_; }

  // AddInputEvent(event): inserts the event into the input queue in offset
  // order.
  void AddInputEvent(const midi::Event& event);
  // ClearInputEvents(), ClearOutputEvents(), ClearAllEvents(): empty the input
  // queue, the output queue, or both.
  void ClearInputEvents();
  void ClearOutputEvents();
  void ClearAllEvents();
  // AppendOutputEvents(list): appends every queued output event to `list` and
  // returns it.
  std::vector<midi::Event>& AppendOutputEvents(std::vector<midi::Event>& list) const;
  // ReserveOutputEvents(n): lets the output queue hold at least n events
  // without growing during processing. Allocates: call it at set-up.
  void ReserveOutputEvents(int n);
  // Events(): the input and output queues. A processor reads its input events
  // with Events().InputQueue() and adds its output with Events().OutputQueue().
  midi::EventBuffer& Events() { return eventBuffer_; }
  const midi::EventBuffer& Events() const { return eventBuffer_; }

 private:
  int64_t numSamples_ = 0;
  bool hasNumSamples_ = false;
  std::vector<float> workBuffer_;
  std::vector<float> tempBuffer_;
  param::Registry* params_ = nullptr;
  std::vector<ParameterChange> paramChanges_;  // fixed length
  std::vector<ParameterChange> sortScratch_;   // same length, for the sort
  int64_t changeCount_ = 0;
  int64_t coalescedCount_ = 0;
  int64_t droppedCount_ = 0;
  // On a full table: the parameter of the last search and the index of its
  // entry (kNoEntry: none). The entries' parameters cannot change while the
  // table is full; reset and sort forget the search (kNotSearched).
  static constexpr int64_t kNoEntry = -1;
  static constexpr int64_t kNotSearched = -2;
  uint32_t searchedID_ = 0;
  int64_t searchedIndex_ = kNotSearched;
  midi::EventBuffer eventBuffer_;
};

// NewContext(maxBlockSize, params): a context with scratch buffers of
// max(maxBlockSize, 0) samples, a parameter-change table of
// clamp(maxBlockSize, 128, 16384) entries, a zeroed transport, event queues
// with room for 128 events each, and `params` (not owned; may be null) as the
// target of ApplyParameterChange. `Input`, `Output` (with room for 32 channels
// each), `SampleRate` and `Buses` start empty.
std::unique_ptr<Context> NewContext(int64_t maxBlockSize, param::Registry* params);

}  // namespace velmor::framework::process

#endif  // VELMOR_PKG_FRAMEWORK_PROCESS_PROCESS_H_
