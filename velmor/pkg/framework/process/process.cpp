/*
 * Keeps the state of one processing block in storage sized at construction. Parameter changes go
 * into a fixed table, are sorted with the help of a scratch table of the same length, and are then
 * read back and applied to the registry. A caller resets the table at the start of a block, adds
 * its changes and sorts after the last add, since a late add is not placed in offset order. Event
 * calls pass straight to the event buffer.
 */
#include "velmor/pkg/framework/process/process.h"

#include <algorithm>
#include <utility>

namespace velmor::framework::process {
namespace {

// Room of a new context's channel lists: one bus of the most channels.
constexpr size_t kInitialChannelRoom = static_cast<size_t>(bus::kMaxChannelCount);

// Runs of this length are insertion-sorted before they are merged.
constexpr int64_t kSortRun = 32;

// Strict comparison: equal offsets are not before one another, and both the insertion sort and the
// merge rely on this to keep ties in order.
bool before(const ParameterChange& a, const ParameterChange& b) {
  return a.SampleOffset < b.SampleOffset;
}

// Stable insertion sort of a[0, n).
void insertionSort(ParameterChange* a, int64_t n) {
  for (int64_t i = 1; i < n; ++i) {
    ParameterChange v = a[i];
    int64_t j = i;
    while (j > 0 && before(v, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
}

// Merges the sorted ranges src[lo, mid) and src[mid, hi) into dst[lo, hi);
// on equal offsets the left range goes first, which keeps the sort stable.
void merge(const ParameterChange* src, int64_t lo, int64_t mid, int64_t hi,
           ParameterChange* dst) {
  // Throughout the main loop k equals i + j - mid. With mid == hi the right range is empty and the
  // left one is just copied across.
  int64_t i = lo;
  int64_t j = mid;
  int64_t k = lo;
  while (i < mid && j < hi) dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
  while (i < mid) dst[k++] = src[i++];
  while (j < hi) dst[k++] = src[j++];
}

}  // namespace

double TransportInfo::GetSamplesPerBeat(double sampleRate) const {
  if (HasTempo && Tempo > 0) return 60 / Tempo * sampleRate;
  return 0;
}

std::unique_ptr<MultiBusContext> NewMultiBusContext(Context* ctx,
                                                    const bus::Configuration* busConfig) {
  auto buses = std::make_unique<MultiBusContext>();
  buses->Ctx = ctx;
  buses->BusConfig = busConfig;
  return buses;
}

// Negative sizes are raised to 0 before the cast, which would otherwise turn -5 into a huge
// length. The scratch table reads the size of paramChanges_, so it must stay declared after it in
// the class.
Context::Context(int64_t maxBlockSize, param::Registry* params)
    : workBuffer_(static_cast<size_t>(std::max<int64_t>(maxBlockSize, 0))),
      tempBuffer_(static_cast<size_t>(std::max<int64_t>(maxBlockSize, 0))),
      params_(params),
      paramChanges_(static_cast<size_t>(
          std::clamp(maxBlockSize, kMinParameterChanges, kMaxParameterChanges))),
      sortScratch_(paramChanges_.size()) {
  Input.reserve(kInitialChannelRoom);
  Output.reserve(kInitialChannelRoom);
}

std::unique_ptr<Context> NewContext(int64_t maxBlockSize, param::Registry* params) {
  return std::make_unique<Context>(maxBlockSize, params);
}

void Context::SetNumSamples(int64_t n) {
  numSamples_ = n < 0 ? 0 : n;
  // A separate flag lets an explicit length of 0 count as set, so NumSamples does not fall back to
  // the channels.
  hasNumSamples_ = true;
}

int64_t Context::NumSamples() const {
  if (hasNumSamples_) return numSamples_;
  if (!Input.empty() && !Input.front().empty()) {
    return static_cast<int64_t>(Input.front().size());
  }
  if (!Output.empty()) return static_cast<int64_t>(Output.front().size());
  return 0;
}

void Context::Clear() {
  for (std::span<float> channel : Output) std::fill(channel.begin(), channel.end(), 0.0f);
}

void Context::AddParameterChange(uint32_t paramID, double value, int64_t sampleOffset) {
  const auto length = static_cast<int64_t>(paramChanges_.size());
  if (changeCount_ < length) {
    paramChanges_[static_cast<size_t>(changeCount_)] = {paramID, value, sampleOffset};
    ++changeCount_;
    return;
  }
  // kNotSearched is needed beside the identifier, as searchedID_ starts at 0 and 0 is also a
  // possible identifier. A remembered kNoEntry counts as a hit, so repeated changes of an absent
  // parameter drop without a new search.
  if (searchedIndex_ == kNotSearched || searchedID_ != paramID) {
    searchedID_ = paramID;
    searchedIndex_ = kNoEntry;
    for (int64_t i = length - 1; i >= 0; --i) {
      if (paramChanges_[static_cast<size_t>(i)].ParamID == paramID) {
        searchedIndex_ = i;
        break;
      }
    }
  }
  if (searchedIndex_ == kNoEntry) {
    ++droppedCount_;
    return;
  }
  ParameterChange& entry = paramChanges_[static_cast<size_t>(searchedIndex_)];
  // ParamID stays as it is, so the remembered index remains right for the next change.
  entry.Value = value;
  entry.SampleOffset = sampleOffset;
  ++coalescedCount_;
}

std::span<const ParameterChange> Context::GetParameterChanges() const {
  return std::span<const ParameterChange>(paramChanges_.data(),
                                          static_cast<size_t>(changeCount_));
}

void Context::ResetParameterChanges() {
  changeCount_ = 0;
  searchedIndex_ = kNotSearched;
  coalescedCount_ = 0;
  droppedCount_ = 0;
}

void Context::SortParameterChanges() {
  searchedIndex_ = kNotSearched;
  const int64_t n = changeCount_;
  if (n < 2) return;
  // Bottom-up merge sort: stable, O(n log n) even for a full table of 16384
  // entries, and working only in the table and its scratch twin.
  ParameterChange* table = paramChanges_.data();
  for (int64_t lo = 0; lo < n; lo += kSortRun) {
    insertionSort(table + lo, std::min(kSortRun, n - lo));
  }
  ParameterChange* src = table;
  ParameterChange* dst = sortScratch_.data();
  // Each pass merges pairs of runs into the other buffer. With 100 entries, width 32 writes [0,
  // 64) and [64, 100) to the scratch, then width 64 writes [0, 100) back to the table; 64 entries
  // take one pass and need the final copy.
  for (int64_t width = kSortRun; width < n; width *= 2) {
    for (int64_t lo = 0; lo < n; lo += 2 * width) {
      const int64_t mid = std::min(lo + width, n);
      const int64_t hi = std::min(lo + 2 * width, n);
      merge(src, lo, mid, hi, dst);
    }
    std::swap(src, dst);
  }
  if (src != table) std::copy(src, src + n, table);
}

void Context::ApplyParameterChange(const ParameterChange& change) const {
  if (params_ == nullptr) return;
  if (param::Parameter* p = params_->Get(change.ParamID); p != nullptr) {
    p->SetNormalized(change.Value);
  }
}

void Context::AddInputEvent(const midi::Event& event) { eventBuffer_.AddInputEvent(event); }

void Context::ClearInputEvents() { eventBuffer_.ClearInput(); }

void Context::ClearOutputEvents() { eventBuffer_.ClearOutput(); }

void Context::ClearAllEvents() { eventBuffer_.ClearAll(); }

std::vector<midi::Event>& Context::AppendOutputEvents(std::vector<midi::Event>& list) const {
  return eventBuffer_.AppendOutputEvents(list);
}

void Context::ReserveOutputEvents(int n) { eventBuffer_.ReserveOutputEvents(n); }

}  // namespace velmor::framework::process
