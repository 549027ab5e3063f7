#include "velmor/pkg/vst3/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fault.h"
#include "velmor/testutil/host.h"

namespace velmor::vst3 {
namespace {

using testutil::HostStream;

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
  EXPECT_EQ(s.pos, 50);
  EXPECT_TRUE(s.readRequests.empty());
}

TEST(StreamWrapperReadAllTest, LengthLimit) {
  {
    HostStream s;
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
  EXPECT_EQ(r.Read(std::span<uint8_t>(buf, 0)).value(), 0u);
  EXPECT_TRUE(s.readRequests.empty());
  EXPECT_EQ(r.Read(buf).value(), 6u);
  EXPECT_EQ(r.Read(buf).value(), 4u);
  EXPECT_TRUE(r.Read(buf).error().Is(base::ErrEOF));
  EXPECT_EQ(s.readRequests, (std::vector<int32_t>{6, 6, 6}));
  EXPECT_EQ(s.pos, 10);

  HostStream huge;
  huge.syntheticSize = kMaxReadAllBytes + 10;
  StreamReader h{StreamWrapper(huge.get())};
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
  EXPECT_TRUE(f.Read(buf).error().Is(ErrStreamFailure));
}

TEST(StreamWrapperReadAllTest, StreamsThatCannotTellOrSeekAreReadInChunks) {
  for (const bool tell : {false, true}) {
    HostStream s(Bytes(10000));
    s.canTell = tell;
    s.canSeek = false;
    auto all = StreamWrapper(s.get()).ReadAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, s.bytes);
    EXPECT_EQ(s.readCounts, (std::vector<int32_t>{4096, 4096, 1808})) << "tell " << tell;
  }
}

TEST(StreamWrapperReadAllTest, AStreamEndingEarlyGivesWhatItHad) {
  // The host reports a length of 30 but its data ends after 10 bytes.
  HostStream s(Bytes(30));
  s.endOfData = 10;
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
  EXPECT_THROW((void)StreamWrapper(s.get()).ReadAll(), base::Fault);
  HostStream n(Bytes(64));
  n.negativeRead = true;
  EXPECT_TRUE(StreamWrapper(n.get()).ReadAll().error().Is(ErrInvalidLength));
  HostStream chunked(Bytes(64));
  chunked.canTell = false;
  chunked.negativeRead = true;
  EXPECT_TRUE(StreamWrapper(chunked.get()).ReadAll().error().Is(ErrInvalidLength));
}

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
  EXPECT_EQ(m.t().write(m.s, data, 1, nullptr), kResultOk);
  EXPECT_EQ(m.s->size, 151);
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
  EXPECT_EQ(m.t().tell(m.s, nullptr), kInvalidArgument);
  // Read through the wrapper: tell fails, so the chunked read serves.
  uint8_t data[5000] = {};
  data[4999] = 9;
  ASSERT_EQ(m.t().write(m.s, data, 5000, nullptr), kResultOk);
  m.s->pos = 0;
  auto all = StreamWrapper(reinterpret_cast<Steinberg_IBStream*>(m.s)).ReadAll();
  ASSERT_TRUE(all);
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
  EXPECT_EQ(m.s->refCount, 2u);
  EXPECT_EQ(m.t().release(m.s), 1u);
  out = m.s;
  EXPECT_EQ(m.t().queryInterface(m.s, other, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m.t().queryInterface(m.s, ibstream, nullptr), kInvalidArgument);
  EXPECT_EQ(m.t().queryInterface(m.s, nullptr, &out), kInvalidArgument);
}

}  // namespace
}  // namespace velmor::vst3
