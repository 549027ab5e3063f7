// The audio path of a component: processing set-up, the processing switch
// and the process call, which cuts a host block at its parameter-change
// offsets and hands every piece to the processor with its own channel views,
// events and transport position.
//
// Set-up runs on the host's user-interface thread under `mu` and allocates
// everything the process call uses; the process call runs on the audio
// thread, takes no lock of its own and allocates nothing while the host stays
// within the sizes of the last set-up. Host data is untrusted: a bus whose
// channel count differs, a null channel array or pointer, an unreadable
// point or event costs only that bus, point or event. Whatever happens in a
// 32-bit call, every output channel the host provides leaves it with the
// processor's audio or with silence, never with what the host had in it. A
// 64-bit call (which no set-up accepts) answers false and leaves the host's
// buffers as they were: only 32-bit samples are ever written.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/format.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

namespace {

// addWrapping(a, b): a + b, wrapping at the limits of 64 bits (a host
// position near the limit must not make the advance undefined).
int64_t addWrapping(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// busBufferViews(config, direction, views): one view per audio bus of that
// direction, in the configuration's order, with the bus's record and no
// channels; gives the direction's channel total.
size_t busBufferViews(const bus::Configuration& config, bus::Direction direction,
                      std::vector<process::BusBuffers>& views) {
  const int32_t count = config.GetBusCount(bus::MediaType::kAudio, direction);
  views.clear();
  views.reserve(static_cast<size_t>(std::max(count, 0)));
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::optional<bus::Info> info = config.GetBusInfo(bus::MediaType::kAudio, direction, i);
    if (!info) continue;
    total += static_cast<size_t>(std::max(info->ChannelCount, 0));
    views.push_back(process::BusBuffers{.Channels = {}, .BusInfo = std::move(*info)});
  }
  return total;
}

// appendAudioBuffers(list, views, host, hostCount, n): the channels of host
// bus i go to `list` and become view i's channels when view i's bus is
// active, the host's channel count matches and every channel pointer is
// there; otherwise view i stays empty and `list` as it was. The list has
// room for every bus's channels, so the views' spans never move.
void appendAudioBuffers(std::vector<std::span<float>>& list, std::vector<process::BusBuffers>& views,
                        const vst3::Steinberg_Vst_AudioBusBuffers* host, int32_t hostCount, int64_t n) {
  if (hostCount <= 0 || host == nullptr) return;
  const size_t buses = std::min(static_cast<size_t>(hostCount), views.size());
  for (size_t i = 0; i < buses; ++i) {
    process::BusBuffers& view = views[i];
    if (!view.BusInfo.Active()) continue;
    const int32_t channels = view.BusInfo.ChannelCount;
    if (host[i].numChannels != channels || channels <= 0) continue;
    float* const* pointers = host[i].channelBuffers32;
    if (pointers == nullptr) continue;
    const size_t first = list.size();
    for (int32_t c = 0; c < channels; ++c) {
      if (pointers[c] != nullptr) list.emplace_back(pointers[c], static_cast<size_t>(n));
    }
    if (list.size() - first == static_cast<size_t>(channels)) {
      view.Channels = std::span<const std::span<float>>(list.data() + first, static_cast<size_t>(channels));
    } else {
      list.resize(first);
    }
  }
}

// cut(channel, start, end): the samples [start, min(length, end)) of a
// channel longer than start.
std::span<float> cut(std::span<float> channel, int64_t start, int64_t end) {
  const auto from = static_cast<size_t>(start);
  const size_t to = std::min(channel.size(), static_cast<size_t>(end));
  return channel.subspan(from, to - from);
}

// cutBuses(full, piece, pieceViews, start, end): each full bus view's
// channels longer than start, cut to the piece, appended to `piece`; piece
// view i gets those of full view i (none when no channel qualifies).
void cutBuses(const std::vector<process::BusBuffers>& full, std::vector<std::span<float>>& piece,
              std::vector<process::BusBuffers>& pieceViews, int64_t start, int64_t end) {
  piece.clear();
  for (const process::BusBuffers& view : full) {
    for (std::span<float> channel : view.Channels) {
      if (channel.size() > static_cast<size_t>(start)) piece.push_back(cut(channel, start, end));
    }
  }
  // The spans are taken once the list is complete, so they stay valid even
  // if a list ever had to grow.
  size_t next = 0;
  const size_t views = std::min(full.size(), pieceViews.size());
  for (size_t i = 0; i < views; ++i) {
    size_t count = 0;
    for (std::span<float> channel : full[i].Channels) {
      if (channel.size() > static_cast<size_t>(start)) ++count;
    }
    pieceViews[i].Channels = std::span<const std::span<float>>(piece.data() + next, count);
    next += count;
  }
}

// cutChannels(full, piece, start, end): the same for a context without bus
// views.
void cutChannels(const std::vector<std::span<float>>& full, std::vector<std::span<float>>& piece, int64_t start,
                 int64_t end) {
  piece.clear();
  for (std::span<float> channel : full) {
    if (channel.size() > static_cast<size_t>(start)) piece.push_back(cut(channel, start, end));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Transport

void updateTransport(process::TransportInfo& t, const vst3::Steinberg_Vst_ProcessContext* pc) {
  t = process::TransportInfo{};
  if (pc == nullptr) return;
  const uint32_t state = pc->state;
  const auto has = [state](uint32_t bit) { return (state & bit) != 0; };
  t.IsPlaying = has(vst3::kPlaying);
  t.IsCycling = has(vst3::kCycleActive);
  t.IsRecording = has(vst3::kRecording);
  t.HasTempo = has(vst3::kTempoValid);
  if (t.HasTempo) t.Tempo = pc->tempo;
  t.HasTimeSignature = has(vst3::kTimeSigValid);
  if (t.HasTimeSignature) {
    t.TimeSigNumerator = pc->timeSigNumerator;
    t.TimeSigDenominator = pc->timeSigDenominator;
  }
  t.HasMusicalTime = has(vst3::kProjectTimeMusicValid);
  if (t.HasMusicalTime) t.ProjectTimeMusic = pc->projectTimeMusic;
  t.HasBarPosition = has(vst3::kBarPositionValid);
  if (t.HasBarPosition) t.BarPositionMusic = pc->barPositionMusic;
  t.HasCycle = has(vst3::kCycleValid);
  if (t.HasCycle) {
    t.CycleStartMusic = pc->cycleStartMusic;
    t.CycleEndMusic = pc->cycleEndMusic;
  }
  t.ProjectTimeSamples = pc->projectTimeSamples;
  t.HasContinuousTime = has(vst3::kContTimeValid);
  if (t.HasContinuousTime) t.ContinuousTimeSamples = pc->continousTimeSamples;
  if (has(vst3::kClockValid)) t.SamplesToNextClock = pc->samplesToNextClock;
}

// ---------------------------------------------------------------------------
// Set-up and the processing switch

base::Status componentImpl::CanProcessSampleSize(int32_t symbolicSampleSize) {
  trace("IAudioProcessor.canProcessSampleSize", symbolicSampleSize);
  if (symbolicSampleSize == vst3::kSample32) return base::OkStatus();
  return base::Unexpected(vst3::ErrNotImplemented);
}

base::Status componentImpl::SetupProcessing(const ProcessSetup* setup) {
  std::lock_guard lock(mu);
  if (setup == nullptr) return base::Unexpected(ErrNilProcessSetup);
  trace("IAudioProcessor.setupProcessing", setup->MaxSamplesPerBlock, setup->ProcessMode,
        setup->SymbolicSampleSize, setup->SampleRate);
  // A set-up that a process call could not honour is refused before
  // anything changes, so the previous one stays in force: the process call
  // takes 32-bit samples only, and a block size must be announced.
  if (setup->SymbolicSampleSize != vst3::kSample32) {
    return base::Unexpected(base::Errorf("setup processing: unsupported sample size %d: %w",
                                         setup->SymbolicSampleSize, vst3::ErrNotImplemented));
  }
  if (setup->MaxSamplesPerBlock <= 0 || setup->MaxSamplesPerBlock > kMaxSetupBlockSize) {
    return base::Unexpected(base::Errorf("setup processing: maximum block size %d outside 1..%d: %w",
                                         setup->MaxSamplesPerBlock, kMaxSetupBlockSize,
                                         vst3::ErrInvalidArgument));
  }
  sampleRateBits.store(std::bit_cast<uint64_t>(setup->SampleRate));
  maxBlockSize = setup->MaxSamplesPerBlock;
  if (processor == nullptr) return base::Unexpected(ErrNoProcessor);
  if (auto st = processor->Initialize(setup->SampleRate, maxBlockSize); !st) {
    return base::Unexpected(base::Errorf("setup processing: initialize processor: %w", st.error()));
  }
  if (busConfig == nullptr) busConfig = processor->GetBuses();

  // The context's change table holds max(128, min(16384, maxBlockSize))
  // entries.
  std::unique_ptr<process::Context> ctx = process::NewContext(maxBlockSize, processor->GetParameters());
  std::vector<std::span<float>> pieceIn, pieceOut;
  std::vector<process::BusBuffers> pieceInBuses, pieceOutBuses;
  std::optional<bus::Info> noteOut;
  std::vector<midi::Event> outEvents;
  if (busConfig != nullptr) {
    ctx->Buses = process::NewMultiBusContext(ctx.get(), busConfig);
    const size_t inputs = busBufferViews(*busConfig, bus::Direction::kInput, ctx->Buses->InputBuses);
    const size_t outputs = busBufferViews(*busConfig, bus::Direction::kOutput, ctx->Buses->OutputBuses);
    ctx->Input.reserve(inputs);
    ctx->Output.reserve(outputs);
    pieceIn.reserve(inputs);
    pieceOut.reserve(outputs);
    pieceInBuses = ctx->Buses->InputBuses;
    pieceOutBuses = ctx->Buses->OutputBuses;
    noteOut = busConfig->GetBusInfo(bus::MediaType::kEvent, bus::Direction::kOutput, 0);
    if (noteOut) {
      int capacity = kDefaultOutputEventCapacity;
      if (auto* provider = dynamic_cast<OutputEventCapacityProvider*>(processor.get())) {
        capacity = std::max(capacity, provider->OutputEventCapacity(maxBlockSize));
        ctx->ReserveOutputEvents(capacity);
      }
      outEvents.reserve(static_cast<size_t>(capacity));
    }
  }

  // The host does not process during set-up: the lists and the context are
  // replaced together, and the context is published last.
  chunkInput = std::move(pieceIn);
  chunkOutput = std::move(pieceOut);
  chunkInputBuses = std::move(pieceInBuses);
  chunkOutputBuses = std::move(pieceOutBuses);
  noteOutputBus = std::move(noteOut);
  outputEvents = std::move(outEvents);
  processCtx.store(ctx.get());
  ownedCtx = std::move(ctx);
  setUp.store(true);
  return base::OkStatus();
}

base::Status componentImpl::SetProcessing(bool state) {
  trace("IAudioProcessor.setProcessing", state ? 1 : 0);
  if (auto* switched = dynamic_cast<ProcessingStateProcessor*>(processor.get())) {
    if (auto st = switched->SetProcessing(state); !st) return st;
  }
  if (state) {
    if (programs != nullptr) programs->setProcessingMark();
    processingStopped.store(false);
  } else {
    processingStopped.store(true);
    if (programs != nullptr) programs->clearProcessingMark();
  }
  return base::OkStatus();
}

// ---------------------------------------------------------------------------
// The process call

bool componentImpl::runsProcessor() const {
  return active.load() && setUp.load() && !processingStopped.load() &&
         !terminatedSinceInitialize.load();
}

base::Status componentImpl::Process(vst3::Steinberg_Vst_ProcessData* data) {
  if (data == nullptr) return base::Unexpected(ErrNilProcessData);
  process::Context* ctx = processCtx.load();
  if (ctx == nullptr) return base::Unexpected(ErrNotSetUp);
  // The host plays whatever its output buffers hold after the call: when the
  // processor does not run, they get silence (an in-place host would
  // otherwise pass its input through). Only 32-bit buffers can be written.
  if (!runsProcessor()) {
    if (data->symbolicSampleSize != vst3::kSample32) return base::Unexpected(ErrUnsupportedSampleSize);
    silenceOutputs(*data, std::max<int32_t>(data->numSamples, 0), {});
    return base::OkStatus();
  }
  trace("IAudioProcessor.process", data->numSamples, data->numInputs, data->numOutputs);
  if (data->symbolicSampleSize != vst3::kSample32) return base::Unexpected(ErrUnsupportedSampleSize);
  if (processor == nullptr) return base::Unexpected(ErrNoProcessor);

  prepareProcessContext(*ctx);
  const int64_t n = std::max<int32_t>(data->numSamples, 0);
  ctx->SetNumSamples(n);
  updateTransport(ctx->Transport, data->processContext);
  mapAudioBuffers(*ctx, *data, n);
  collectInputEvents(data->inputEvents);
  collectParameterChanges(*ctx, data->inputParameterChanges, n);
  if (programs != nullptr) programs->applyPending(ctx->GetParameterChanges());

  if (ctx->HasParameterChanges()) {
    ctx->SortParameterChanges();
    processSampleAccurate(*ctx, n, data->outputEvents);
  } else {
    publishInputEvents(*ctx, 0, n);
    processor->ProcessAudio(*ctx);
    sendOutputNotes(*ctx, data->outputEvents, 0);
  }
  // Buses the processor was not given (inactive, or a host bus whose
  // channels do not match or are missing) are silenced after it ran, so an
  // in-place host's inputs were read first.
  silenceOutputs(*data, n, ctx->Buses == nullptr ? std::span<const process::BusBuffers>{}
                                                 : std::span<const process::BusBuffers>(ctx->Buses->OutputBuses));
  return base::OkStatus();
}

void componentImpl::silenceOutputs(const vst3::Steinberg_Vst_ProcessData& data, int64_t n,
                                   std::span<const process::BusBuffers> mapped) const {
  const bus::Configuration* config = buses();
  if (config == nullptr || data.numOutputs <= 0 || data.outputs == nullptr || n == 0) return;
  size_t index = 0;
  for (const bus::Info& info : config->busesFor(bus::MediaType::kAudio)) {
    if (info.Direction != bus::Direction::kOutput) continue;
    if (index == static_cast<size_t>(data.numOutputs)) break;
    const size_t i = index++;
    if (i < mapped.size() && !mapped[i].Channels.empty()) continue;
    const vst3::Steinberg_Vst_AudioBusBuffers& host = data.outputs[i];
    if (host.channelBuffers32 == nullptr) continue;
    const int32_t channels = std::min(host.numChannels, info.ChannelCount);
    for (int32_t c = 0; c < channels; ++c) {
      if (float* channel = host.channelBuffers32[c]) std::fill_n(channel, n, 0.0f);
    }
  }
}

void componentImpl::prepareProcessContext(process::Context& ctx) {
  ctx.SampleRate = std::bit_cast<double>(sampleRateBits.load());
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  ctx.Input.clear();
  ctx.Output.clear();
  if (ctx.Buses != nullptr) {
    for (process::BusBuffers& view : ctx.Buses->InputBuses) view.Channels = {};
    for (process::BusBuffers& view : ctx.Buses->OutputBuses) view.Channels = {};
  }
}

void componentImpl::mapAudioBuffers(process::Context& ctx, const vst3::Steinberg_Vst_ProcessData& data, int64_t n) {
  if (ctx.Buses == nullptr) return;
  appendAudioBuffers(ctx.Input, ctx.Buses->InputBuses, data.inputs, data.numInputs, n);
  appendAudioBuffers(ctx.Output, ctx.Buses->OutputBuses, data.outputs, data.numOutputs, n);
}

// An honest host sends one queue per parameter it changes, with its points
// at ascending offsets within the block. Each of its points is stored in the
// change table (L entries); or, once the table is full, folded into the last
// entry of the queue that filled it (at most n + 1 more points: one per
// offset of the block and its end); or it belongs to a later queue, whose
// parameter the full table holds no entry for, and is dropped. So L + n + 1
// host calls reach every point that can count; twice that, each queue's
// visit included, leaves room to count the dropped ones. Claimed counts
// beyond it (a queue that claims INT_MAX points) are never asked for, and a
// queue ends at its first point that cannot be read.
void componentImpl::collectParameterChanges(process::Context& ctx, vst3::Steinberg_Vst_IParameterChanges* changes,
                                            int64_t n) {
  if (changes == nullptr) return;
  int64_t calls = 2 * (ctx.ParameterChangeCapacity() + n + 1);
  const int32_t count = cbridge::getParameterChangeCount(changes);
  for (int32_t q = 0; q < count && calls > 0; ++q) {
    --calls;
    vst3::Steinberg_Vst_IParamValueQueue* queue = cbridge::getParameterData(changes, q);
    if (queue == nullptr) continue;
    const uint32_t id = cbridge::getParameterId(queue);
    const int64_t points = std::min<int64_t>(cbridge::getPointCount(queue), calls);
    for (int32_t p = 0; p < points; ++p) {
      --calls;
      if (cbridge::getPoint(queue, p, &cSampleOffset, &cValue) != vst3::kResultOk) break;
      ctx.AddParameterChange(id, cValue, cSampleOffset);
    }
  }
}

void componentImpl::processSampleAccurate(process::Context& ctx, int64_t n, vst3::Steinberg_Vst_IEventList* out) {
  auto* automation = dynamic_cast<AutomationParameterProcessor*>(processor.get());
  // The table has a fixed length and never moves, so the view stays valid
  // whatever the processor does with the context.
  const std::span<const process::ParameterChange> changes = ctx.GetParameterChanges();
  int64_t last = 0;
  size_t i = 0;
  while (i < changes.size()) {
    const int64_t offset = std::min(changes[i].SampleOffset, n);
    if (last < offset) {
      processChunk(ctx, last, offset, out);
      last = offset;
    }
    size_t end = i + 1;
    while (end < changes.size() && changes[end].SampleOffset == changes[i].SampleOffset) ++end;
    const std::span<const process::ParameterChange> group = changes.subspan(i, end - i);
    if (hostCallObserver != nullptr) {
      for (const process::ParameterChange& change : group) {
        trace("IAudioProcessor.process.parameter", change.ParamID, change.SampleOffset, 0, change.Value);
      }
    }
    applyParameterChanges(ctx, group, automation);
    i = end;
  }
  if (last < n) processChunk(ctx, last, n, out);
}

void componentImpl::processChunk(process::Context& ctx, int64_t start, int64_t end,
                                 vst3::Steinberg_Vst_IEventList* out) {
  const int64_t full = ctx.NumSamples();
  process::MultiBusContext* buses = ctx.Buses.get();

  // The piece's channel lists and bus views replace the block's for the
  // piece; swapping keeps every list's storage, so nothing is allocated.
  if (buses != nullptr) {
    cutBuses(buses->InputBuses, chunkInput, chunkInputBuses, start, end);
    cutBuses(buses->OutputBuses, chunkOutput, chunkOutputBuses, start, end);
  } else {
    cutChannels(ctx.Input, chunkInput, start, end);
    cutChannels(ctx.Output, chunkOutput, start, end);
  }

  struct Restore {
    componentImpl& c;
    process::Context& ctx;
    process::MultiBusContext* buses;
    process::TransportInfo saved;
    bool advanced;
    int64_t full;
    ~Restore() {
      if (advanced) ctx.Transport = saved;
      std::swap(ctx.Input, c.chunkInput);
      std::swap(ctx.Output, c.chunkOutput);
      if (buses != nullptr) {
        std::swap(buses->InputBuses, c.chunkInputBuses);
        std::swap(buses->OutputBuses, c.chunkOutputBuses);
      }
      ctx.SetNumSamples(full);
    }
  };
  std::swap(ctx.Input, chunkInput);
  std::swap(ctx.Output, chunkOutput);
  if (buses != nullptr) {
    std::swap(buses->InputBuses, chunkInputBuses);
    std::swap(buses->OutputBuses, chunkOutputBuses);
  }
  ctx.SetNumSamples(std::max<int64_t>(0, end - start));
  Restore restore{*this, ctx, buses, ctx.Transport, false, full};

  publishInputEvents(ctx, start, end);

  process::TransportInfo& t = ctx.Transport;
  if (start > 0 && t.IsPlaying) {
    restore.advanced = true;
    t.ProjectTimeSamples = addWrapping(t.ProjectTimeSamples, start);
    if (t.HasContinuousTime) t.ContinuousTimeSamples = addWrapping(t.ContinuousTimeSamples, start);
    const double samplesPerBeat = t.GetSamplesPerBeat(ctx.SampleRate);
    if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += static_cast<double>(start) / samplesPerBeat;
  }

  processor->ProcessAudio(ctx);
  sendOutputNotes(ctx, out, start);
}

void componentImpl::applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                                          AutomationParameterProcessor* automation) {
  param::Registry* registry = automation == nullptr ? nullptr : processor->GetParameters();
  // Program selections first, so that a parameter change at the same offset
  // adjusts the selected program instead of being overwritten by it. They
  // never take the parameter's ordinary path; a value that selects no
  // program is ignored.
  const auto isProgram = [this](const process::ParameterChange& change) {
    return programs != nullptr && change.ParamID == programs->parameter->ID;
  };
  for (const process::ParameterChange& change : group) {
    if (!isProgram(change)) continue;
    const std::optional<int32_t> index = programs->index(change.Value);
    if (index && *index >= 0 && static_cast<size_t>(*index) < programs->list.Names.size()) {
      programs->applyIndex(*index);
    }
  }
  for (const process::ParameterChange& change : group) {
    if (isProgram(change)) continue;
    ctx.ApplyParameterChange(change);
    if (registry != nullptr && std::isfinite(change.Value) && registry->Get(change.ParamID) != nullptr) {
      automation->AutomationParameterChanged(change.ParamID, std::clamp(change.Value, 0.0, 1.0));
    }
  }
}

}  // namespace velmor::plugin
