/*
 * Checks the error codes, the wrapper around a host stream, the limited reader and the in-memory
 * stream. HostStream plays the host: a test sets its knobs to shorten, fail or falsify answers,
 * then looks at the requests it recorded and at its position. The state tests put StreamReader
 * under state::ReadEncoded and pass the resulting bytes to Load, first with an endless source that
 * shows how much is taken, then with saved states that must come back exactly. The last group
 * calls VmMemoryStream straight through its function table.
 */
#include "velmor/pkg/vst3/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/testutil/counting.h"
#include "velmor/pkg/framework/param/registry.h"
#include "velmor/pkg/framework/state/state.h"
#include "velmor/testutil/host.h"

namespace velmor::vst3 {
namespace {

using testutil::HostStream;

// Multiplying by 7, which is odd, gives 256 different byte values before the pattern repeats, so
// data read from a wrong offset does not compare equal by chance. Bytes(3) is 1, 8, 15.
std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

// ---------------------------------------------------------------------------
// Error values

struct CodeCase {
  int32_t code;
  const char* text;
};

class ErrorCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(ErrorCodeTest, TextAndCode) {
  const CodeCase& c = GetParam();
  const base::Error err = Error(c.code);
  EXPECT_EQ(err.Message(), c.text);
  // ErrUnknown is in no table entry, so the codes 0, -8 and 3 do not come back: ErrorCode gives 0
  // for them.
  const bool known = c.code <= -1 && c.code >= -7;
  EXPECT_EQ(ErrorCode(err), known ? c.code : 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorCodeTest,
                         testing::Values(CodeCase{-1, "not implemented"}, CodeCase{-2, "invalid argument"},
                                         CodeCase{-3, "nil stream"}, CodeCase{-4, "short read"},
                                         CodeCase{-5, "invalid length"}, CodeCase{-6, "stream failure"},
                                         CodeCase{-7, "short write"}, CodeCase{0, "unknown error"},
                                         CodeCase{-8, "unknown error"}, CodeCase{3, "unknown error"}));

TEST(StreamErrorTest, TextWrapsStreamFailure) {
  const base::Error read = StreamError{"read", -1}.ToError();
  EXPECT_EQ(read.Message(), "vst3: stream read failed with tresult 0xFFFFFFFF");
  EXPECT_TRUE(read.Is(ErrStreamFailure));
  // The host's result of -1 has nothing to do with interface code -1: the wrapped ErrStreamFailure
  // decides, hence -6.
  EXPECT_EQ(ErrorCode(read), -6);
  EXPECT_EQ((StreamError{"seek", 3}.ToError().Message()), "vst3: stream seek failed with tresult 0x00000003");
}

// ---------------------------------------------------------------------------
// StreamWrapper

TEST(StreamWrapperTest, NullStreamFailsEveryMethod) {
  StreamWrapper w(nullptr);
  uint8_t buf[4];
  EXPECT_TRUE(w.Read(buf).error().Is(ErrNilStream));
  EXPECT_TRUE(w.Write(buf).error->Is(ErrNilStream));
  EXPECT_TRUE(w.Seek(0, kIBSeekSet).error().Is(ErrNilStream));
  EXPECT_TRUE(w.Tell().error().Is(ErrNilStream));
  EXPECT_TRUE(w.ReadAll().error().Is(ErrNilStream));
  // A stream object without a table is no stream either.
  Steinberg_IBStream tableless{nullptr};
  EXPECT_TRUE(StreamWrapper(&tableless).ReadAll().error().Is(ErrNilStream));
}

TEST(StreamWrapperTest, ReadChecksTheHostsCount) {
  uint8_t buf[8];
  {
    HostStream s(Bytes(20));
    s.maxRead = 3;
    auto got = StreamWrapper(s.get()).Read(buf);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 3u);  // fewer bytes than asked is no error
    // The host is asked for the whole buffer, and Read does not ask again after the short answer;
    // filling a buffer is left to loops such as the one in ReadAll.
    EXPECT_EQ(s.readRequests, std::vector<int32_t>{8});
  }
  {
    HostStream s(Bytes(20));
    EXPECT_EQ(*StreamWrapper(s.get()).Read(std::span<uint8_t>()), 0u);
    EXPECT_TRUE(s.readRequests.empty());  // an empty buffer asks nothing
  }
  {
    HostStream s(Bytes(20));
    s.readResult = kResultFalse;
    auto got = StreamWrapper(s.get()).Read(buf);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Message(), "vst3: stream read failed with tresult 0x00000001");
  }
  {
    HostStream s(Bytes(20));
    s.negativeRead = true;
    EXPECT_TRUE(StreamWrapper(s.get()).Read(buf).error().Is(ErrInvalidLength));
  }
  {
    // A host that claims more than it was asked for is a fault, never a
    // read past the buffer.
    HostStream s(Bytes(20));
    // With 20 bytes at hand the request of 8 can be met in full, so one byte more makes the claim
    // larger than the request.
    s.reportExtra = 1;
    EXPECT_THROW((void)StreamWrapper(s.get()).Read(buf), base::Fault);
  }
}

TEST(StreamWrapperTest, WriteReportsShortAndFailedWrites) {
  const std::vector<uint8_t> data = Bytes(10);
  {
    HostStream s;
    auto wrote = StreamWrapper(s.get()).Write(data);
    ASSERT_TRUE(wrote);
    EXPECT_EQ(wrote.count, 10u);
    EXPECT_EQ(s.bytes, data);
  }
  {
    // A short write gives the count written together with the error.
    HostStream s;
    // The request is 10 bytes, so the host reports 9.
    s.writeShortBy = 1;
    auto wrote = StreamWrapper(s.get()).Write(data);
    ASSERT_FALSE(wrote);
    EXPECT_EQ(wrote.count, 9u);
    EXPECT_TRUE(wrote.error->Is(ErrShortWrite));
    EXPECT_EQ(wrote.error->Message(), "short write");
    // A host claiming a negative count wrote nothing.
    s.writeShortBy = 11;
    wrote = StreamWrapper(s.get()).Write(data);
    EXPECT_EQ(wrote.count, 0u);
    EXPECT_TRUE(wrote.error->Is(ErrShortWrite));
  }
  {
    HostStream s;
    s.writeResult = kInternalError;
    auto wrote = StreamWrapper(s.get()).Write(data);
    // After a failed call the host's count is not used, so 0 is expected whatever it reported.
    EXPECT_EQ(wrote.count, 0u);
    ASSERT_FALSE(wrote);
    EXPECT_TRUE(wrote.error->Is(ErrStreamFailure));
  }
  {
    HostStream s;
    auto wrote = StreamWrapper(s.get()).Write(std::span<const uint8_t>());
    ASSERT_TRUE(wrote);
    EXPECT_EQ(wrote.count, 0u);
    EXPECT_EQ(s.writeCalls, 0);
  }
}

TEST(StreamWrapperReadAllTest, ReadsFromThePositionToTheEnd) {
  HostStream s(Bytes(100));
  s.pos = 40;
  // Tell gives 40 and the end is 100, so the buffer has 60 bytes. Reads of 25, 25 and 10 fill it,
  // which shows that the loop goes on after a short read.
  s.maxRead = 25;  // the host hands out at most 25 bytes per read
  auto all = StreamWrapper(s.get()).ReadAll();
  ASSERT_TRUE(all);
  const std::vector<uint8_t> want(s.bytes.begin() + 40, s.bytes.end());
  EXPECT_EQ(*all, want);
}

TEST(StreamWrapperReadAllTest, AtTheEndGivesNothingAndStays) {
  HostStream s(Bytes(50));
  s.pos = 50;
  auto all = StreamWrapper(s.get()).ReadAll();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
  // ReadAll seeks to the end to find the length and then back to the start, so the position must
  // be 50 again although nothing was read.
  EXPECT_EQ(s.pos, 50);
  EXPECT_TRUE(s.readRequests.empty());
}

TEST(StreamWrapperReadAllTest, LengthLimit) {
  {
    HostStream s;
    // The limit itself is accepted; the next block goes one byte above it.
    s.syntheticSize = kMaxReadAllBytes;
    auto all = StreamWrapper(s.get()).ReadAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 268435456u);
  }
  {
    HostStream s;
    s.syntheticSize = kMaxReadAllBytes + 1;
    auto all = StreamWrapper(s.get()).ReadAll();
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().Message(), "invalid length");
    // The refusal comes before the seek back to the start, and before any read.
    EXPECT_EQ(s.pos, kMaxReadAllBytes + 1);  // left at the end
    EXPECT_TRUE(s.readRequests.empty());
  }
}

// StreamReader asks the host for no more than it is asked for, ends with
// ErrEOF, and refuses to read more than 256 MiB in all.
TEST(StreamReaderTest, ReadsAsAskedUpToTheLimit) {
  HostStream s(Bytes(10));
  StreamReader r{StreamWrapper(s.get())};
  uint8_t buf[6];
  // An empty buffer gives 0 and not ErrEOF, and must not reach the host.
  EXPECT_EQ(r.Read(std::span<uint8_t>(buf, 0)).value(), 0u);
  EXPECT_TRUE(s.readRequests.empty());
  EXPECT_EQ(r.Read(buf).value(), 6u);
  EXPECT_EQ(r.Read(buf).value(), 4u);
  EXPECT_TRUE(r.Read(buf).error().Is(base::ErrEOF));
  // The reader passes on the buffer's size as long as the limit is far away: the answers are 6, 4
  // and 0 bytes, and the last one becomes ErrEOF.
  EXPECT_EQ(s.readRequests, (std::vector<int32_t>{6, 6, 6}));
  EXPECT_EQ(s.pos, 10);

  HostStream huge;
  // Ten bytes more than the limit, so that the limit and not the end of the data stops the loop.
  huge.syntheticSize = kMaxReadAllBytes + 10;
  StreamReader h{StreamWrapper(huge.get())};
  // Chunks of 2^24 bytes divide the limit evenly: 16 full reads make 2^28. The seventeenth call is
  // refused without asking the host, which keeps huge.pos at the limit.
  std::vector<uint8_t> chunk(size_t{1} << 24);
  int64_t total = 0;
  for (;;) {
    auto got = h.Read(chunk);
    if (!got) {
      EXPECT_EQ(got.error().Message(), "invalid length");
      break;
    }
    total += static_cast<int64_t>(*got);
  }
  EXPECT_EQ(total, kMaxReadAllBytes);
  EXPECT_EQ(huge.pos, kMaxReadAllBytes);

  HostStream failing(Bytes(10));
  failing.readResult = kResultFalse;
  StreamReader f{StreamWrapper(failing.get())};
  // A host failure must come through as the wrapper's error and not as the end of the data.
  EXPECT_TRUE(f.Read(buf).error().Is(ErrStreamFailure));
}

TEST(StreamWrapperReadAllTest, StreamsThatCannotTellOrSeekAreReadInChunks) {
  // The two rounds reach the chunked read by different ways: without tell the first call fails,
  // with tell it is the seek to the end that fails.
  for (const bool tell : {false, true}) {
    HostStream s(Bytes(10000));
    s.canTell = tell;
    s.canSeek = false;
    auto all = StreamWrapper(s.get()).ReadAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, s.bytes);
    // 10000 is 4096 + 4096 + 1808. The third chunk is not full, which ends the loop, so there is
    // no fourth read.
    EXPECT_EQ(s.readCounts, (std::vector<int32_t>{4096, 4096, 1808})) << "tell " << tell;
  }
}

TEST(StreamWrapperReadAllTest, AStreamEndingEarlyGivesWhatItHad) {
  // The host reports a length of 30 but its data ends after 10 bytes.
  HostStream s(Bytes(30));
  s.endOfData = 10;
  // The buffer is made for 30 bytes; reads of 4, 4 and 2 are followed by one of 0, and the result
  // is cut to 10.
  s.maxRead = 4;
  auto all = StreamWrapper(s.get()).ReadAll();
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 10));

  HostStream failing(Bytes(30));
  failing.readResult = kInternalError;
  EXPECT_TRUE(StreamWrapper(failing.get()).ReadAll().error().Is(ErrStreamFailure));
}

TEST(StreamWrapperReadAllTest, HostileCountsNeverOverrun) {
  HostStream s(Bytes(64));
  s.reportExtra = 1000;
  // The fault is raised inside Read, before ReadAll can add the false count to its fill mark.
  EXPECT_THROW((void)StreamWrapper(s.get()).ReadAll(), base::Fault);
  HostStream n(Bytes(64));
  n.negativeRead = true;
  EXPECT_TRUE(StreamWrapper(n.get()).ReadAll().error().Is(ErrInvalidLength));
  HostStream chunked(Bytes(64));
  // Without tell the negative count meets the chunked loop, which must give the same error as the
  // sized read above.
  chunked.canTell = false;
  chunked.negativeRead = true;
  EXPECT_TRUE(StreamWrapper(chunked.get()).ReadAll().error().Is(ErrInvalidLength));
}

// ---------------------------------------------------------------------------
// The component state read from the host as setState reads it: a
// StreamReader over the host's stream, ReadEncoded, then Load of the bytes.

namespace state = framework::state;
namespace param = framework::param;

// The start of a state: magic, version, count.
std::vector<uint8_t> StateHead(uint32_t version, int32_t count) {
  std::vector<uint8_t> b = {'V', 'E', 'L', 'M', 'O', 'R'};
  for (const uint32_t v : {version, static_cast<uint32_t>(count)}) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return b;
}

// EndlessStream: a host stream that serves `head`, then zero bytes without
// end, and counts the bytes it served.
class EndlessStream {
 public:
  // The interface struct keeps a pointer to this object, so the object must stay where it was
  // built; a copy or a moved one would still point to the old owner.
  explicit EndlessStream(std::vector<uint8_t> head) : head_(std::move(head)), iface_{&kVtbl, this} {}
  // The cast relies on the table pointer being the first member of Iface, where callers of a
  // stream look for it.
  Steinberg_IBStream* get() { return reinterpret_cast<Steinberg_IBStream*>(&iface_); }
  int64_t served = 0;

 private:
  static tresult Read(void* self, void* buffer, int32_t n, int32_t* got) noexcept {
    EndlessStream* s = static_cast<Iface*>(self)->owner;
    auto* out = static_cast<uint8_t*>(buffer);
    // The whole request is zeroed first, then the part of it that falls inside the head is laid
    // over it. A request that spans the end of the head therefore gets both.
    std::memset(out, 0, static_cast<size_t>(n));
    for (int32_t i = 0; i < n && static_cast<size_t>(s->served + i) < s->head_.size(); ++i) {
      out[i] = s->head_[static_cast<size_t>(s->served + i)];
    }
    // Each request is met in full, so this total is also the number of bytes the reader asked for.
    s->served += n;
    *got = n;
    return kResultOk;
  }
  // Only the read slot is filled. StreamReader uses no other, and the wrapper's Tell and Seek
  // would answer ErrNotImplemented.
  static constexpr Steinberg_IBStreamVtbl kVtbl = {nullptr, nullptr, nullptr, &Read, nullptr, nullptr, nullptr};

  struct Iface {
    const Steinberg_IBStreamVtbl* lpVtbl;
    EndlessStream* owner;
  };
  std::vector<uint8_t> head_;
  Iface iface_;
};

struct EndlessCase {
  const char* name;
  std::vector<uint8_t> head;
  int64_t served;         // the bytes the read takes from the host
  const char* readError;  // the read's error, or null
  const char* loadError;  // Load's error of the bytes read, or null
};

class EndlessStateTest : public testing::TestWithParam<EndlessCase> {};

// A state whose lengths are followed by endless zeros takes from the host
// no more than the format's limits allow, and no allocation holds more than
// the bytes taken.
TEST_P(EndlessStateTest, TakesNoMoreThanTheLimitsAllow) {
  const EndlessCase& c = GetParam();
  EndlessStream host(c.head);
  StreamReader source{StreamWrapper(host.get())};
  std::optional<base::testutil::FailingAllocations> largest;
  // The bound is one above the bytes that the case takes from the host, and is set only where
  // allocation counting is available.
  if (base::testutil::kCountingAvailable) largest.emplace(static_cast<size_t>(c.served) + 1);
  auto bytes = state::ReadEncoded(source);
  // Ends the bound right after the read, so that the checks, the registry and Load below allocate
  // without it.
  largest.reset();
  EXPECT_EQ(host.served, c.served);
  if (c.readError != nullptr) {
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().Message(), c.readError);
    EXPECT_TRUE(bytes.error().Is(state::ErrInvalidFormat));
    // A refused read has no bytes to load, so the case ends here.
    return;
  }
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  // Everything taken from the host must be in the result; reading ahead would show up as a
  // difference.
  EXPECT_EQ(static_cast<int64_t>(bytes->size()), c.served);
  // The registry has no parameters, so the entries of the state match nothing, yet a null
  // loadError expects Load to succeed.
  auto registry = param::NewRegistry();
  base::MemoryReader in(*bytes);
  const base::Status loaded = state::NewManager(registry.get()).Load(in);
  if (c.loadError == nullptr) {
    EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
  } else {
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().Message(), c.loadError);
  }
}

// Takes the vector by value, so the caller's bytes stay as they are.
std::vector<uint8_t> Then(std::vector<uint8_t> b, std::initializer_list<uint8_t> more) {
  b.insert(b.end(), more);
  return b;
}

// The expected sizes add up from the 14-byte head. CountAtTheLimit takes 14 + 786432 + 4 = 786450
// bytes. CustomBlockAtTheLimit adds a 4-byte marker and an 8-byte length, 26 in all, and the
// length's fourth byte, 4, stands for 4 * 2^24 = 67108864. The version-1 case has only the marker,
// 18 bytes in all, and takes one byte past the block's limit to notice the excess. The huge count
// passes ReadEncoded with 14 bytes and is refused by Load.
INSTANTIATE_TEST_SUITE_P(
    States, EndlessStateTest,
    testing::Values(
        // Refused right after the header.
        EndlessCase{"CountOf2147483647", StateHead(2, std::numeric_limits<int32_t>::max()), 14,
                    nullptr, "invalid state format: parameter count 2147483647 exceeds limit 65536"},
        // 65536 entries and a marker of zeros: a state.
        EndlessCase{"CountAtTheLimit", StateHead(2, 65536), 14 + 12 * 65536 + 4, nullptr, nullptr},
        EndlessCase{"CustomBlockAtTheLimit", Then(StateHead(2, 0), {1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}),
                    26 + (int64_t{64} << 20), nullptr,
                    "state contains custom data but no custom load function is registered"},
        // A version-1 block has no length: it is read to the limit, and the
        // byte after it is refused.
        EndlessCase{"VersionOneCustomBlock", Then(StateHead(1, 0), {1, 0, 0, 0}), 18 + (int64_t{64} << 20) + 1,
                    "invalid state format: custom state length exceeds limit 67108864", nullptr}),
    [](const testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

// An absent custom differs from one of length 0: without it no save and load functions are set,
// with 0 they are set and handle an empty block.
struct RoundTripCase {
  const char* name;
  uint32_t params;
  std::optional<size_t> custom;  // the custom block's length, if any
};

class StateRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// Every state the framework writes, up to both limits, is read back from the
// host exactly, into a buffer of its own size, and restores what was saved.
TEST_P(StateRoundTripTest, RestoresThroughTheStreamReader) {
  const RoundTripCase& c = GetParam();
  const auto makeRegistry = [&](bool set) {
    auto r = param::NewRegistry();
    std::vector<std::unique_ptr<param::Parameter>> params;
    for (uint32_t id = 0; id < c.params; ++id) {
      params.push_back(param::New(id, "P").Build());
      // Values repeat every 1000 ids: id 1234 gets 0.234. The registry that is loaded into is
      // built without this step, so its values have to come from the state.
      if (set) params.back()->SetNormalized(static_cast<double>(id % 1000) / 1000.0);
    }
    EXPECT_TRUE(r->Add(std::move(params)).has_value());
    return r;
  };
  std::vector<uint8_t> custom;
  if (c.custom) {
    custom.resize(*c.custom);
    // The factor is odd, so 256 different bytes follow each other (7, 138, 13 and so on) and a
    // shifted block does not compare equal.
    for (size_t k = 0; k < custom.size(); ++k) custom[k] = static_cast<uint8_t>(k * 131 + 7);
  }
  const auto withCustom = [&](state::Manager& m, std::vector<uint8_t>& block) {
    if (!c.custom) return;
    // Both functions hold the block by reference, so it must outlive the manager; custom and block
    // are declared before the managers that use them.
    m.SetCustomSaveFunc([&block](base::Writer& w) { return w.Write(block); });
    m.SetCustomLoadFunc([&block](base::Reader& r) -> base::Status {
      // Load replaces the content, so nothing left from before can make the comparison pass.
      block.clear();
      uint8_t piece[4096];
      for (;;) {
        auto got = r.Read(piece);
        // The end of the block arrives as ErrEOF and means success, so it has to be sorted out
        // before other errors are passed on.
        if (!got && got.error().Is(base::ErrEOF)) return base::OkStatus();
        if (!got) return base::Unexpected(got.error());
        block.insert(block.end(), piece, piece + *got);
      }
    });
  };

  auto saved = makeRegistry(true);
  state::Manager saver(saved.get());
  withCustom(saver, custom);
  base::MemoryWriter written;
  ASSERT_TRUE(saver.Save(written).has_value());
  const size_t size = written.bytes().size();

  // Another state follows in the same stream.
  std::vector<uint8_t> stream = written.bytes();
  // A complete state of 18 bytes: the head with a count of 0 and a zero marker.
  const std::vector<uint8_t> next = Then(StateHead(2, 0), {0, 0, 0, 0});
  stream.insert(stream.end(), next.begin(), next.end());
  HostStream host(std::move(stream));
  StreamReader source{StreamWrapper(host.get())};
  auto bytes = state::ReadEncoded(source);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  // The reader has to stop at the first byte of the following state, which is what lets the next
  // reader find it.
  EXPECT_EQ(host.pos, static_cast<int64_t>(size));
  // Capacity equal to size shows that the buffer was not grown in steps beyond what the state
  // needs, which matters for the case with a 64 MiB block.
  EXPECT_EQ(bytes->capacity(), size);
  ASSERT_EQ(bytes->size(), size);
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), host.bytes.begin()));

  auto restored = makeRegistry(false);
  std::vector<uint8_t> block;
  state::Manager loader(restored.get());
  withCustom(loader, block);
  base::MemoryReader in(*bytes);
  ASSERT_TRUE(loader.Load(in).has_value());
  EXPECT_TRUE(block == custom);
  // Comparing the block covers only the custom part. Saving again and comparing the bytes covers
  // the parameters as well.
  base::MemoryWriter again;
  ASSERT_TRUE(loader.Save(again).has_value());
  EXPECT_TRUE(again.bytes() == *bytes);
}

INSTANTIATE_TEST_SUITE_P(
    States, StateRoundTripTest,
    testing::Values(RoundTripCase{"OneParameter", 1, std::nullopt}, RoundTripCase{"SmallCustomBlock", 2, 3},
                    RoundTripCase{"EmptyCustomBlock", 2, 0},
                    RoundTripCase{"CountAtTheLimit", 65536, std::nullopt},
                    RoundTripCase{"BothAtTheLimits", 65536, size_t{64} << 20}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// VmMemoryStream

struct MemStream {
  explicit MemStream(bool seekable) : s(vmMemStreamNew(seekable)) {}
  ~MemStream() {
    if (s != nullptr) s->lpVtbl->release(s);
  }
  VmMemoryStream* s;
  const Steinberg_IBStreamVtbl& t() const { return *s->lpVtbl; }
};

TEST(VmMemoryStreamTest, WriteReadSeekTell) {
  MemStream m(true);
  ASSERT_NE(m.s, nullptr);
  EXPECT_EQ(m.s->refCount, 1u);
  uint8_t data[100];
  for (int i = 0; i < 100; ++i) data[i] = static_cast<uint8_t>(i);
  int32_t n = -1;
  EXPECT_EQ(m.t().write(m.s, data, 100, &n), kResultOk);
  EXPECT_EQ(n, 100);
  EXPECT_EQ(m.s->size, 100);
  EXPECT_EQ(m.s->capacity, 128);  // 64, doubled once

  int64_t pos = -1;
  EXPECT_EQ(m.t().seek(m.s, 10, kIBSeekSet, &pos), kResultOk);
  EXPECT_EQ(pos, 10);
  uint8_t back[200] = {};
  // The request of 200 is cut to the 90 bytes between position 10 and size 100.
  EXPECT_EQ(m.t().read(m.s, back, 200, &n), kResultOk);
  EXPECT_EQ(n, 90);
  EXPECT_EQ(std::memcmp(back, data + 10, 90), 0);
  EXPECT_EQ(m.t().read(m.s, back, 5, &n), kResultOk);
  EXPECT_EQ(n, 0);  // nothing left
  EXPECT_EQ(m.t().tell(m.s, &pos), kResultOk);
  EXPECT_EQ(pos, 100);

  // Writing beyond the end leaves zeros in the gap.
  EXPECT_EQ(m.t().seek(m.s, 50, kIBSeekCur, &pos), kResultOk);
  EXPECT_EQ(pos, 150);
  // This write needs 151 bytes, more than the capacity of 128, so the storage grows to 256 and the
  // gap is cleared on the way. The null count pointer is allowed.
  EXPECT_EQ(m.t().write(m.s, data, 1, nullptr), kResultOk);
  EXPECT_EQ(m.s->size, 151);
  // Taken after the write, since growing may move the storage and leave an earlier view dangling.
  const std::span<const uint8_t> bytes = vmMemStreamBytes(m.s);
  for (int i = 100; i < 150; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(m.t().seek(m.s, -1, kIBSeekEnd, &pos), kResultOk);
  EXPECT_EQ(pos, 150);
}

TEST(VmMemoryStreamTest, BadArguments) {
  MemStream m(true);
  uint8_t b[4] = {};
  int32_t n = 0;
  int64_t pos = 0;
  struct Case {
    const char* what;
    tresult got;
    tresult want;
  };
  // The calls run in the order listed while the array is built, and share one stream. The seek to
  // INT64_MAX is valid from position 0 and sets up the two entries after it: one more byte
  // overflows the seek, and a write there overflows pos + n. The position 2^41 then needs 2^41 + 1
  // bytes, past the last doubling.
  const Case cases[] = {
      {"read negative", m.t().read(m.s, b, -1, &n), kInvalidArgument},
      {"read null buffer", m.t().read(m.s, nullptr, 4, &n), kInvalidArgument},
      {"read null buffer, no bytes", m.t().read(m.s, nullptr, 0, &n), kResultOk},
      {"write negative", m.t().write(m.s, b, -1, &n), kInvalidArgument},
      {"write null buffer", m.t().write(m.s, nullptr, 1, &n), kInvalidArgument},
      {"seek negative", m.t().seek(m.s, -1, kIBSeekSet, &pos), kInvalidArgument},
      {"seek bad mode", m.t().seek(m.s, 0, 3, &pos), kInvalidArgument},
      {"seek overflow", m.t().seek(m.s, INT64_MAX, kIBSeekCur, &pos), kResultOk},
      {"seek overflow 2", m.t().seek(m.s, 1, kIBSeekCur, &pos), kInvalidArgument},
      {"tell null", m.t().tell(m.s, nullptr), kInvalidArgument},
      {"null stream read", m.t().read(nullptr, b, 1, &n), kInvalidArgument},
      {"null stream tell", m.t().tell(nullptr, &pos), kInvalidArgument},
      // A capacity beyond 2^40 bytes would be needed: refused before allocating.
      {"write at the largest position", m.t().write(m.s, b, 1, &n), kOutOfMemory},
      {"seek to 2^41", m.t().seek(m.s, int64_t{1} << 41, kIBSeekSet, &pos), kResultOk},
      {"write beyond 2^41", m.t().write(m.s, b, 1, &n), kOutOfMemory},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(m.t().addRef(nullptr), 0u);
  EXPECT_EQ(m.t().release(nullptr), 0u);
}

TEST(VmMemoryStreamTest, NotSeekable) {
  MemStream m(false);
  int64_t pos = 0;
  EXPECT_EQ(m.t().seek(m.s, 0, kIBSeekSet, &pos), kNotImplemented);
  EXPECT_EQ(m.t().tell(m.s, &pos), kNotImplemented);
  // The null pointer is tested before the missing seek support, so the result differs from the
  // line above.
  EXPECT_EQ(m.t().tell(m.s, nullptr), kInvalidArgument);
  // Read through the wrapper: tell fails, so the chunked read serves.
  uint8_t data[5000] = {};
  data[4999] = 9;
  ASSERT_EQ(m.t().write(m.s, data, 5000, nullptr), kResultOk);
  // The write left the position at 5000 and seek is refused on this stream, so the test rewinds it
  // directly.
  m.s->pos = 0;
  auto all = StreamWrapper(reinterpret_cast<Steinberg_IBStream*>(m.s)).ReadAll();
  ASSERT_TRUE(all);
  // The chunks are 4096 and 904 bytes; the 9 in the last byte shows that the second one was added
  // at the right place.
  EXPECT_EQ(all->size(), 5000u);
  EXPECT_EQ(all->back(), 9);
}

TEST(VmMemoryStreamTest, QueryInterfaceCounts) {
  MemStream m(true);
  void* out = nullptr;
  const auto* ibstream = reinterpret_cast<const char*>(Steinberg_IBStream_iid.data());
  const auto* other = reinterpret_cast<const char*>(Steinberg_Vst_IComponent_iid.data());
  EXPECT_EQ(m.t().queryInterface(m.s, ibstream, &out), kResultOk);
  EXPECT_EQ(out, m.s);
  // A successful query adds a reference for the pointer it gives out; the release below takes it
  // back and leaves the one that MemStream holds.
  EXPECT_EQ(m.s->refCount, 2u);
  EXPECT_EQ(m.t().release(m.s), 1u);
  // Set to something other than null, so that the check below can tell that a refused query clears
  // it.
  out = m.s;
  EXPECT_EQ(m.t().queryInterface(m.s, other, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m.t().queryInterface(m.s, ibstream, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().queryInterface(m.s, nullptr, &out), kInvalidArgument);
}

}  // namespace
}  // namespace velmor::vst3
