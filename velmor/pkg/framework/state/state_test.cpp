/*
 * Checks the binary state format from both sides: the exact bytes Save writes, the values and
 * error messages Load gives, and how ReadEncoded cuts one state out of a longer stream. Expected
 * and malformed streams are put together by the Bytes builder, so Load is tested on input that
 * Save never produced. A registry from TwoParams starts at 0.25 and 0.75, and ExpectValues then
 * shows whether a load replaced those values or left them alone. Small readers and writers defined
 * here inject errors, short reads and a record of how far a caller tried to read.
 */
#include "velmor/pkg/framework/state/state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/format.h"

namespace velmor::framework::state {
namespace {

using param::Parameter;
using param::Registry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bytes: a hand-built little-endian stream.
class Bytes {
 public:
  // Adds the characters alone, without a length or a terminating zero. Text with zero bytes inside
  // needs a string_view with an explicit length, because one made from a plain literal ends at the
  // first zero.
  Bytes& Str(std::string_view s) {
    for (char c : s) b_.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  Bytes& U32(uint32_t v) { return Raw(v, 4); }
  // The cast to uint32_t comes first so that -1 becomes FF FF FF FF and is not sign-extended to 64
  // bits.
  Bytes& I32(int32_t v) { return Raw(static_cast<uint32_t>(v), 4); }
  Bytes& U64(uint64_t v) { return Raw(v, 8); }
  // The bit pattern is copied as it is, so NaN and infinity reach the stream unchanged.
  Bytes& F64(double v) { return Raw(std::bit_cast<uint64_t>(v), 8); }
  // A header takes 6 + 4 + 4 = 14 bytes and an entry 4 + 8 = 12; the size checks further down rest
  // on these numbers.
  Bytes& Header(uint32_t version, int32_t count) { return Str("VELMOR").U32(version).I32(count); }
  Bytes& Entry(uint32_t id, double v) { return U32(id).F64(v); }
  const std::vector<uint8_t>& get() const { return b_; }

 private:
  // Shifts out the lowest byte first, so the result does not depend on the host's byte order:
  // Raw(2, 4) appends 2, 0, 0, 0.
  Bytes& Raw(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  std::vector<uint8_t> b_;
};

// The reader is gone on return. Tests that check how much of the stream was consumed create their
// own reader instead.
base::Status LoadBytes(const Manager& m, const std::vector<uint8_t>& bytes) {
  base::MemoryReader r(bytes);
  return m.Load(r);
}

// A registry with parameters 1 (0.25) and 2 (0.75).
std::unique_ptr<Registry> TwoParams() {
  auto r = param::NewRegistry();
  auto a = param::New(1, "A").Build();
  // The range of 0 to 10 makes plain and normalized values differ, so a state that carries 0.75
  // shows that normalized values are stored.
  auto b = param::New(2, "B").Range(0, 10).Build();
  a->SetNormalized(0.25);
  b->SetNormalized(0.75);
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
  // compile in a function that returns a pointer.
  EXPECT_TRUE(r->Add(std::move(a), std::move(b)).has_value());
  return r;
}

// Compares the doubles exactly, without a tolerance: a value travels as its full 64 bits, so even
// 0.1 has to come back identical.
void ExpectValues(const Registry& r, double v1, double v2) {
  EXPECT_EQ(r.GetNormalized(1).first, v1);
  EXPECT_EQ(r.GetNormalized(2).first, v2);
}

// The size is 14 header bytes, one 12-byte entry and the 4-byte marker: 14 + 12 + 4 = 30. The
// bytes are spelled out here and not made with Bytes, so a mistake in the builder cannot hide a
// change of the format.
TEST(StateTest, ProgramOnlyStateIsThirtyBytes) {
  auto r = param::NewRegistry();
  ASSERT_TRUE(
      r->Add(param::Choice(0, "Program", {{0, "default", {}}}).Default(0).AddFlags(0x8000).Build())
          .has_value());
  const std::vector<uint8_t> golden = {
      'V', 'E', 'L', 'M', 'O', 'R',        // magic
      2,   0,   0,   0,                    // version
      1,   0,   0,   0,                    // count
      0,   0,   0,   0,                    // id 0
      0,   0,   0,   0,   0,   0,   0, 0,  // value 0.0
      0,   0,   0,   0,                    // no custom block
  };
  base::MemoryWriter w;
  Manager m = NewManager(r.get());
  ASSERT_TRUE(m.Save(w).has_value());
  EXPECT_EQ(w.bytes(), golden);
  EXPECT_TRUE(LoadBytes(m, golden).has_value());
  EXPECT_EQ(r->GetNormalized(0).first, 0);
}

TEST(StateTest, SaveWritesEntriesInOrderAndTheCustomBlock) {
  auto r = TwoParams();
  Manager m(r.get());
  // The callback writes only its payload. The marker 1 and the 64-bit length 3 that precede it in
  // the expected bytes come from Save.
  m.SetCustomSaveFunc([](base::Writer& w) {
    const uint8_t data[] = {'x', 'y', 'z'};
    return w.Write(data);
  });
  base::MemoryWriter w;
  ASSERT_TRUE(m.Save(w).has_value());
  const auto want = Bytes().Header(2, 2).Entry(1, 0.25).Entry(2, 0.75).U32(1).U64(3).Str("xyz");
  EXPECT_EQ(w.bytes(), want.get());

  // An empty custom block is still a block.
  Manager empty(r.get());
  // Having a save function decides whether the marker is 1, not whether the function writes
  // anything: the result is marker 1 with length 0.
  empty.SetCustomSaveFunc([](base::Writer&) { return base::OkStatus(); });
  base::MemoryWriter w2;
  ASSERT_TRUE(empty.Save(w2).has_value());
  EXPECT_EQ(w2.bytes(), Bytes().Header(2, 2).Entry(1, 0.25).Entry(2, 0.75).U32(1).U64(0).get());
}

// Save puts the name of the step in front of the message, so the tests compare the text and also
// use Is to check that the original error can still be recognized.
inline constexpr base::Sentinel kErrFull{"disk full"};

// FailingWriter: fails its n-th Write call (1-based) and every later one.
class FailingWriter final : public base::Writer {
 public:
  explicit FailingWriter(int failAt) : failAt_(failAt) {}
  base::Status Write(std::span<const uint8_t> bytes) override {
    // The counter goes up before the comparison, so failAt 1 already fails the first call. The >=
    // keeps the writer broken afterwards.
    if (++calls_ >= failAt_) return base::Unexpected(kErrFull);
    written_ += bytes.size();
    return base::OkStatus();
  }
  size_t written() const { return written_; }

 private:
  int failAt_;
  int calls_ = 0;
  size_t written_ = 0;
};

// Relies on Save making one Write call per field. With one parameter and no save function these
// are magic, version, count, id, value and marker, which are calls 1 to 6. Merging or splitting
// writes in Save shifts the numbers and needs a new table.
TEST(StateTest, SaveNamesTheFailingStep) {
  auto r = param::NewRegistry();
  ASSERT_TRUE(r->Add(param::New(7, "P").Build()).has_value());
  const std::vector<std::string> plain = {
      "write state header: disk full",      "write state version: disk full",
      "write parameter count: disk full",   "write parameter 7 id: disk full",
      "write parameter 7 value: disk full", "write custom state marker: disk full"};
  for (size_t i = 0; i < plain.size(); ++i) {
    // Entry i of the table belongs to Write call i + 1, since the writer counts from 1.
    FailingWriter w(static_cast<int>(i + 1));
    auto st = NewManager(r.get()).Save(w);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), plain[i]);
    EXPECT_TRUE(st.error().Is(kErrFull));
  }

  Manager custom(r.get());
  // This callback does not fail itself: the last expected message says "write custom state", while
  // an error from a callback is reported as "save custom state".
  custom.SetCustomSaveFunc([](base::Writer& w) {
    const uint8_t b[] = {1};
    return w.Write(b);
  });
  const std::vector<std::string> withCustom = {"write custom state marker: disk full",
                                               "write custom state length: disk full",
                                               "write custom state: disk full"};
  for (size_t i = 0; i < withCustom.size(); ++i) {
    // Five calls come before the custom section (magic, version, count, id, value), so the marker
    // is call 6, the length call 7 and the payload call 8.
    FailingWriter w(static_cast<int>(i + 6));
    auto st = custom.Save(w);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), withCustom[i]);
  }
}

TEST(StateTest, SaveStopsWhenTheCustomSaveFails) {
  // Static storage lets the lambda name the sentinel without capturing it, and keeps it alive for
  // the Is check after the callback has returned.
  static constexpr base::Sentinel kErrBoom{"boom"};
  auto r = TwoParams();
  Manager m(r.get());
  m.SetCustomSaveFunc([](base::Writer& w) -> base::Status {
    // These two bytes are written successfully before the error. They must not show up in the
    // output, so Save has to hold back a callback's bytes until it has succeeded.
    const uint8_t b[] = {9, 9};
    (void)w.Write(b);
    return base::Unexpected(kErrBoom);
  });
  base::MemoryWriter w;
  auto st = m.Save(w);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "save custom state: boom");
  EXPECT_TRUE(st.error().Is(kErrBoom));
  // The header and entries are out; nothing of the custom section is.
  EXPECT_EQ(w.bytes(), Bytes().Header(2, 2).Entry(1, 0.25).Entry(2, 0.75).get());
}

// Save applies the same limit as Load, so that it cannot produce a state that Load would refuse.
TEST(StateTest, SaveRefusesACustomBlockThatCouldNotBeLoaded) {
  auto r = TwoParams();
  Manager m(r.get());
  m.SetCustomSaveFunc([](base::Writer& w) {
    // One byte over the limit: 64 << 20 is 67108864, and with one more the block has 67108865
    // bytes.
    const std::vector<uint8_t> big((size_t{64} << 20) + 1, 0xAB);
    return w.Write(big);
  });
  base::MemoryWriter w;
  auto st = m.Save(w);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrInvalidFormat));
  EXPECT_EQ(st.error().Message(),
            "save custom state: invalid state format: custom state length 67108865 exceeds "
            "limit 67108864");
  // 14 header bytes and two entries of 12 were written before the block was refused; neither
  // marker nor length follows.
  EXPECT_EQ(w.bytes().size(), 14u + 24u);
}

// A state of more parameters than Load accepts is not written.
TEST(StateTest, SaveRefusesMoreParametersThanLoadAccepts) {
  auto r = param::NewRegistry();
  std::vector<std::unique_ptr<Parameter>> params;
  // The bound is inclusive: ids 0 to 65536 make 65537 parameters, one more than the 65536 that
  // Load accepts.
  for (uint32_t id = 0; id <= 65536; ++id) params.push_back(param::New(id, "P").Build());
  ASSERT_TRUE(r->Add(std::move(params)).has_value());
  base::MemoryWriter w;
  auto st = Manager(r.get()).Save(w);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrInvalidFormat));
  EXPECT_EQ(st.error().Message(), "invalid state format: 65537 parameters exceed the format limit");
}

TEST(StateTest, NilRegistry) {
  Manager m(nullptr);
  base::MemoryWriter w;
  auto saved = m.Save(w);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().Is(ErrNilRegistry));
  EXPECT_EQ(saved.error().Message(), "state manager requires a parameter registry");
  // The registry is checked before the first write, so not even the magic is in the output.
  EXPECT_TRUE(w.bytes().empty());
  // This is a well-formed state without entries, so the missing registry is the only reason for
  // Load to fail.
  auto loaded = LoadBytes(m, Bytes().Header(2, 0).U32(0).get());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().Is(ErrNilRegistry));
}

// One malformed stream with the full message expected for it and the sentinel its error must
// match. The sentinel is only pointed to, not owned.
struct LoadFailure {
  const char* label;
  std::vector<uint8_t> bytes;
  std::string message;
  const base::Sentinel* sentinel;
};

// The rows follow the order of the fields in the stream. A stream that ends exactly before a field
// gives "EOF", one that ends inside it "unexpected EOF". Limits are checked as soon as a number is
// read: the huge count is followed by just two entries, yet the limit is reported and not a
// missing id.
std::vector<LoadFailure> LoadFailures() {
  // Takes the builder by value and, through the deduced return type, returns a copy. Returning the
  // reference that Entry gives would leave it pointing at the dead parameter.
  const auto entries = [](Bytes b) { return b.Entry(1, 0.5).Entry(2, 0.5); };
  return {
      {"empty stream", {}, "read state header: EOF", &base::ErrEOF},
      {"short header", Bytes().Str("VEL").get(), "read state header: unexpected EOF",
       &base::ErrUnexpectedEOF},
      {"bad magic", Bytes().Str("VELMOX").U32(2).I32(0).U32(0).get(),
       "invalid state format: bad magic header", &ErrInvalidFormat},
      {"lower-case magic", Bytes().Str("velmor").U32(2).I32(0).U32(0).get(),
       "invalid state format: bad magic header", &ErrInvalidFormat},
      {"no version", Bytes().Str("VELMOR").get(), "read state version: EOF", &base::ErrEOF},
      {"short version", Bytes().Str("VELMOR").Str("\x02").get(),
       "read state version: unexpected EOF", &base::ErrUnexpectedEOF},
      {"version 0", Bytes().Header(0, 0).U32(0).get(),
       "unsupported state version: 0 (supported: 1..2)", &ErrUnsupportedVersion},
      {"version 3", Bytes().Header(3, 0).U32(0).get(),
       "unsupported state version: 3 (supported: 1..2)", &ErrUnsupportedVersion},
      {"huge version", Bytes().Header(0xFFFFFFFFu, 0).U32(0).get(),
       "unsupported state version: 4294967295 (supported: 1..2)", &ErrUnsupportedVersion},
      {"no count", Bytes().Str("VELMOR").U32(2).get(), "read parameter count: EOF", &base::ErrEOF},
      {"negative count", Bytes().Header(2, -1).U32(0).get(),
       "invalid state format: negative parameter count -1", &ErrInvalidFormat},
      {"most negative count", Bytes().Header(2, std::numeric_limits<int32_t>::min()).get(),
       "invalid state format: negative parameter count -2147483648", &ErrInvalidFormat},
      {"count beyond the entries", entries(Bytes().Header(2, 3)).get(), "read parameter id: EOF",
       &base::ErrEOF},
      {"huge count", entries(Bytes().Header(2, std::numeric_limits<int32_t>::max())).get(),
       "invalid state format: parameter count 2147483647 exceeds limit 65536", &ErrInvalidFormat},
      {"count above the limit", entries(Bytes().Header(2, 65537)).get(),
       "invalid state format: parameter count 65537 exceeds limit 65536", &ErrInvalidFormat},
      {"truncated id", entries(Bytes().Header(2, 3)).Str(std::string_view("\x01\x00", 2)).get(),
       "read parameter id: unexpected EOF", &base::ErrUnexpectedEOF},
      {"truncated value",
       Bytes().Header(2, 2).Entry(1, 0.5).U32(2).Str(std::string_view("\x00\x00\x00", 3)).get(),
       "read parameter 2 value: unexpected EOF", &base::ErrUnexpectedEOF},
      {"missing value", Bytes().Header(2, 2).Entry(1, 0.5).U32(2).get(),
       "read parameter 2 value: EOF", &base::ErrEOF},
      {"missing marker", entries(Bytes().Header(2, 2)).get(), "read custom state marker: EOF",
       &base::ErrEOF},
      {"missing marker v1", entries(Bytes().Header(1, 2)).get(), "read custom state marker: EOF",
       &base::ErrEOF},
      {"missing length", entries(Bytes().Header(2, 2)).U32(1).get(),
       "read custom state length: EOF", &base::ErrEOF},
      {"short length",
       entries(Bytes().Header(2, 2)).U32(1).Str(std::string_view("\x03\x00", 2)).get(),
       "read custom state length: unexpected EOF", &base::ErrUnexpectedEOF},
      {"oversize length", entries(Bytes().Header(2, 2)).U32(1).U64(67108865).get(),
       "invalid state format: custom state length 67108865 exceeds limit 67108864",
       &ErrInvalidFormat},
      {"maximal length", entries(Bytes().Header(2, 2)).U32(1).U64(~uint64_t{0}).get(),
       "invalid state format: custom state length 18446744073709551615 exceeds limit 67108864",
       &ErrInvalidFormat},
      {"custom block shorter than its length",
       entries(Bytes().Header(2, 2)).U32(1).U64(10).Str("abc").get(),
       "skip custom state: unexpected EOF", &base::ErrUnexpectedEOF},
      {"custom block missing", entries(Bytes().Header(2, 2)).U32(1).U64(4).get(),
       "skip custom state: EOF", &base::ErrEOF},
  };
}

// The parameter is an index into LoadFailures(), not the case itself; the label is added to the
// output by SCOPED_TRACE.
class StateLoadFailureTest : public testing::TestWithParam<int> {};

TEST_P(StateLoadFailureTest, FailsAndAppliesNothing) {
  // The element has to be copied, since the vector that LoadFailures() returns is destroyed at the
  // end of this statement.
  const LoadFailure c = LoadFailures()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.label);
  auto r = TwoParams();
  auto st = LoadBytes(NewManager(r.get()), c.bytes);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), c.message);
  EXPECT_TRUE(st.error().Is(*c.sentinel));
  // ErrNoCustomLoader tells the caller that the values were applied all the same, so no failure
  // that applied nothing may match it.
  EXPECT_FALSE(st.error().Is(ErrNoCustomLoader));
  // Many of the streams hold complete entries of 0.5 ahead of the fault. A Load that set values
  // while reading would leave 0.5 here.
  ExpectValues(*r, 0.25, 0.75);
}

// The end of the range is exclusive, so the indices cover the whole table and a new row becomes a
// test without a change here.
INSTANTIATE_TEST_SUITE_P(All, StateLoadFailureTest,
                         testing::Range(0, static_cast<int>(LoadFailures().size())));

TEST(StateTest, LoadAppliesValuesAsSetNormalizedDoes) {
  auto r = TwoParams();
  auto three = param::New(3, "C").Build();
  three->SetNormalized(0.5);
  ASSERT_TRUE(r->Add(std::move(three)).has_value());
  // 1.5 clamps to 1, NaN is ignored, -0.5 clamps to 0, unknown 99 is skipped,
  // the repeated 3 ends with its last value.
  const auto bytes = Bytes()
                         .Header(2, 6)
                         .Entry(1, 1.5)
                         .Entry(2, kNaN)
                         .Entry(99, 0.125)
                         .Entry(3, -0.5)
                         .Entry(3, 0.875)
                         .Entry(3, std::numeric_limits<double>::infinity())
                         .U32(0)
                         .get();
  ASSERT_TRUE(LoadBytes(NewManager(r.get()), bytes).has_value());
  ExpectValues(*r, 1, 0.75);
  // The infinity after 0.875 is ignored like NaN and not clamped to 1 as the finite 1.5 is.
  EXPECT_EQ(r->GetNormalized(3).first, 0.875);
  // Skipping an unknown id must not create a parameter for it.
  EXPECT_EQ(r->Get(99), nullptr);
}

TEST(StateTest, LoadReadsVersionOneAndStopsAfterTheState) {
  auto r = TwoParams();
  const auto bytes = Bytes().Header(1, 1).Entry(2, 0.5).U32(0).Str("trailing").get();
  base::MemoryReader reader(bytes);
  ASSERT_TRUE(NewManager(r.get()).Load(reader).has_value());
  // Parameter 1 does not occur in the stream and keeps its 0.25: loading changes only what the
  // state names.
  ExpectValues(*r, 0.25, 0.5);
  EXPECT_EQ(reader.remaining(), 8u);  // bytes after the state are not read
}

TEST(StateTest, CustomBlockWithoutLoaderAppliesValuesAndReports) {
  // A marker other than 0 announces a block, so 7 has to behave just as 1 does.
  for (uint32_t marker : {1u, 7u}) {
    auto r = TwoParams();
    const auto bytes = Bytes().Header(2, 1).Entry(1, 0.5).U32(marker).U64(3).Str("xyzAFTER").get();
    base::MemoryReader reader(bytes);
    auto st = NewManager(r.get()).Load(reader);
    ASSERT_FALSE(st.has_value());
    EXPECT_TRUE(st.error().Is(ErrNoCustomLoader));
    EXPECT_EQ(st.error().Message(),
              "state contains custom data but no custom load function is registered");
    // Unlike the other load errors, this one comes after the values have been set: parameter 1
    // went from 0.25 to 0.5.
    ExpectValues(*r, 0.5, 0.75);
    EXPECT_EQ(reader.remaining(), 5u);  // exactly the block was skipped
  }

  // Version 1: the block runs to the end and is skipped entirely.
  auto r = TwoParams();
  const auto v1 = Bytes().Header(1, 1).Entry(2, 0.0).U32(1).Str("anything at all").get();
  base::MemoryReader reader(v1);
  auto st = NewManager(r.get()).Load(reader);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrNoCustomLoader));
  ExpectValues(*r, 0.25, 0.0);
  EXPECT_EQ(reader.remaining(), 0u);
}

// ReadAll: every byte a reader gives until its end.
std::expected<std::string, base::Error> ReadAll(base::Reader& r) {
  std::string out;
  // Shorter than the payloads used here, so a block takes several reads: the 14 bytes of "custom
  // payload" arrive as 5, 5 and 4 at best.
  uint8_t buf[5];
  for (;;) {
    auto n = r.Read(buf);
    if (!n) {
      // The end of the stream arrives as an error and is the normal way out of the loop. A short
      // read is not an end, and other errors go to the caller.
      if (n.error().Is(base::ErrEOF)) return out;
      return base::Unexpected(n.error());
    }
    out.append(reinterpret_cast<const char*>(buf), *n);
  }
}

TEST(StateTest, CustomRoundTrip) {
  auto r = TwoParams();
  Manager saver(r.get());
  saver.SetCustomSaveFunc([](base::Writer& w) {
    const std::string s = "custom payload";
    return w.Write(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  });
  base::MemoryWriter w;
  ASSERT_TRUE(saver.Save(w).has_value());
  std::vector<uint8_t> bytes = w.Take();
  const char tail[] = "NEXT";
  // The 4 leaves out the terminating zero of the literal, so exactly "NEXT" follows the state.
  bytes.insert(bytes.end(), tail, tail + 4);

  // The loader sees exactly the block: it ends where the block ends.
  auto target = param::NewRegistry();
  // The target's parameters are newly built and never set by hand, so the values checked below
  // come from the stream.
  ASSERT_TRUE(target->Add(param::New(1, "A").Build(), param::New(2, "B").Build()).has_value());
  std::string seen;
  Manager loader(target.get());
  loader.SetCustomLoadFunc([&](base::Reader& in) -> base::Status {
    auto all = ReadAll(in);
    if (!all) return base::Unexpected(all.error());
    seen = *all;
    return base::OkStatus();
  });
  base::MemoryReader reader(bytes);
  ASSERT_TRUE(loader.Load(reader).has_value());
  EXPECT_EQ(seen, "custom payload");
  ExpectValues(*target, 0.25, 0.75);
  EXPECT_EQ(reader.remaining(), 4u);

  // A loader that reads less: the rest of the block is skipped, nothing more.
  Manager partial(target.get());
  partial.SetCustomLoadFunc([&](base::Reader& in) -> base::Status {
    uint8_t head[6];
    // Takes 6 of the 14 payload bytes and leaves 8, which Load must skip itself to end up in front
    // of "NEXT".
    if (auto st = base::ReadFull(in, head); !st) return st;
    seen.assign(reinterpret_cast<const char*>(head), 6);
    return base::OkStatus();
  });
  // The first load already left 0.25 here. Without the reset, the check below would pass even if
  // the second load applied nothing.
  target->Get(1)->SetNormalized(0);
  base::MemoryReader again(bytes);
  ASSERT_TRUE(partial.Load(again).has_value());
  EXPECT_EQ(seen, "custom");
  EXPECT_EQ(target->GetNormalized(1).first, 0.25);
  EXPECT_EQ(again.remaining(), 4u);
}

TEST(StateTest, CustomLoaderFailureAppliesNothing) {
  static constexpr base::Sentinel kErrCorrupt{"corrupt payload"};
  auto r = TwoParams();
  Manager m(r.get());
  // Fails without reading a byte, so the error has to come through as it is, not replaced by a
  // complaint about unread data.
  m.SetCustomLoadFunc([](base::Reader&) -> base::Status { return base::Unexpected(kErrCorrupt); });
  for (uint32_t version : {1u, 2u}) {
    Bytes b;
    b.Header(version, 1).Entry(1, 1.0).U32(1);
    // Only version 2 has a length in front of the block; in version 1 the "zz" follows the marker
    // directly.
    if (version == 2) b.U64(2);
    b.Str("zz");
    auto st = LoadBytes(m, b.get());
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "load custom state: corrupt payload");
    EXPECT_TRUE(st.error().Is(kErrCorrupt));
    ExpectValues(*r, 0.25, 0.75);
  }

  // Even a loader that itself reports a missing loader is a plain failure.
  Manager odd(r.get());
  // Applying the values depends on whether a loader is registered, not on which error comes back.
  // This loader is registered, so its error leaves the registry alone although it is the same
  // sentinel. The block of length 0 also shows that an empty block still reaches the loader.
  odd.SetCustomLoadFunc(
      [](base::Reader&) -> base::Status { return base::Unexpected(ErrNoCustomLoader); });
  auto st = LoadBytes(odd, Bytes().Header(2, 1).Entry(1, 1.0).U32(1).U64(0).get());
  ASSERT_FALSE(st.has_value());
  ExpectValues(*r, 0.25, 0.75);
}

TEST(StateTest, TruncatedBlockAfterAPartialLoaderFails) {
  auto r = TwoParams();
  Manager m(r.get());
  m.SetCustomLoadFunc([](base::Reader& in) -> base::Status {
    uint8_t b[2];
    return base::ReadFull(in, b);
  });
  // Length 10, but only 4 bytes follow: the loader's 2 bytes are there, the
  // rest of the declared block is not.
  auto st = LoadBytes(m, Bytes().Header(2, 1).Entry(1, 1.0).U32(1).U64(10).Str("abcd").get());
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "skip trailing custom state: unexpected EOF");
  // The loader itself succeeded; skipping the remaining 8 bytes failed with only 2 there. The
  // values may therefore be applied only once the whole block has been passed.
  ExpectValues(*r, 0.25, 0.75);
}

TEST(StateTest, VersionOneLoaderReadsToTheEnd) {
  auto r = TwoParams();
  std::string seen;
  Manager m(r.get());
  // A version 1 block has no length, so the loader gets the rest of the stream and ReadAll stops
  // at the stream's own end.
  m.SetCustomLoadFunc([&](base::Reader& in) -> base::Status {
    auto all = ReadAll(in);
    if (!all) return base::Unexpected(all.error());
    seen = *all;
    return base::OkStatus();
  });
  ASSERT_TRUE(LoadBytes(m, Bytes().Header(1, 1).Entry(2, 0.1).U32(1).Str("to the very end").get())
                  .has_value());
  EXPECT_EQ(seen, "to the very end");
  ExpectValues(*r, 0.25, 0.1);
}


// A reader that hands out at most `step` bytes per read and counts what it
// was asked for, so that a read past the state shows.
class CountingReader final : public base::Reader {
 public:
  // The data is only viewed, so the vector passed in must outlive the reader.
  CountingReader(std::span<const uint8_t> data, size_t step) : data_(data), step_(step) {}
  std::expected<size_t, base::Error> Read(std::span<uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    // Records the request before the end check and before it is cut down to the step, so asking
    // too far shows even when nothing extra is delivered. With step 5, a first request for 6 bytes
    // returns 5 but sets furthest to 6.
    furthest = std::max(furthest, pos_ + buffer.size());
    if (pos_ >= data_.size()) return base::Unexpected(base::ErrEOF);
    const size_t n = std::min({buffer.size(), step_, data_.size() - pos_});
    std::copy_n(data_.begin() + static_cast<ptrdiff_t>(pos_), n, buffer.begin());
    pos_ += n;
    return n;
  }
  size_t pos() const { return pos_; }
  size_t furthest = 0;  // the end of the furthest request

 private:
  std::span<const uint8_t> data_;
  size_t step_;
  size_t pos_ = 0;
};

struct EncodedCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  std::vector<uint8_t> state;  // the bytes ReadEncoded must give
  bool toTheEnd;               // the state runs to the end (what follows is its own)
};

class ReadEncodedTest : public testing::TestWithParam<std::tuple<EncodedCase, size_t>> {};

// One state followed by another stream's bytes: exactly the state is read,
// nothing is asked for beyond it (unless it runs to the end), and Load of
// the bytes says what it says of the state alone.
TEST_P(ReadEncodedTest, ReadsExactlyTheState) {
  const auto& [c, step] = GetParam();
  std::vector<uint8_t> stream = c.state;
  // The following bytes are a valid state of their own, 18 bytes long, as when states are stored
  // one after another.
  const std::vector<uint8_t> after = Bytes().Header(2, 0).U32(0).get();
  stream.insert(stream.end(), after.begin(), after.end());
  CountingReader source(stream, step);
  auto got = ReadEncoded(source);
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  // Without a length nothing marks where a version 1 block ends, so the second state is read as
  // part of it.
  if (c.toTheEnd) {
    EXPECT_EQ(*got, stream);
    return;
  }
  EXPECT_EQ(*got, c.state);
  EXPECT_EQ(source.pos(), c.state.size());
  // The position alone would miss a read that asked for more than it got; this check also rules
  // out a request beyond the last byte of the state.
  EXPECT_EQ(source.furthest, c.state.size());

  // Each load gets its own registry, so the first cannot influence the second.
  auto r1 = TwoParams(), r2 = TwoParams();
  const Manager alone(r1.get()), read(r2.get());
  const base::Status a = LoadBytes(alone, c.state), b = LoadBytes(read, *got);
  EXPECT_EQ(a.has_value(), b.has_value());
  if (!a) {
    EXPECT_EQ(a.error().Message(), b.error().Message());
  }
}

// Combines 12 states with 3 step sizes into 36 tests. Step 1 forces a loop around each read, 5
// splits fields at odd places, and 1 << 20 serves a request whole. The states with a bad header
// consist of just its 14 bytes, and the one with the excessive length stops after the length
// field, so reading must end there.
INSTANTIATE_TEST_SUITE_P(
    States, ReadEncodedTest,
    testing::Combine(
        testing::Values(
            EncodedCase{"Plain", Bytes().Header(2, 2).Entry(1, 0.5).Entry(2, 0.125).U32(0).get(), false},
            EncodedCase{"NoEntries", Bytes().Header(2, 0).U32(0).get(), false},
            EncodedCase{"CustomBlock", Bytes().Header(2, 1).Entry(1, 0.5).U32(1).U64(3).Str("abc").get(), false},
            EncodedCase{"EmptyCustomBlock", Bytes().Header(2, 0).U32(7).U64(0).get(), false},
            EncodedCase{"VersionOneWithoutBlock", Bytes().Header(1, 1).Entry(2, 0.5).U32(0).get(), false},
            // A version-1 custom block has no length: it is the rest.
            EncodedCase{"VersionOneBlock", Bytes().Header(1, 1).Entry(2, 0.5).U32(1).Str("xyz").get(), true},
            // Bytes that cannot start a state: read no further than they go.
            EncodedCase{"BadMagic", Bytes().Str("VELMOX").U32(2).I32(0).get(), false},
            EncodedCase{"VersionThree", Bytes().Header(3, 0).get(), false},
            EncodedCase{"NegativeCount", Bytes().Header(2, -1).get(), false},
            EncodedCase{"CountAboveTheLimit", Bytes().Header(2, 65537).get(), false},
            EncodedCase{"HugeCount", Bytes().Header(2, std::numeric_limits<int32_t>::max()).get(), false},
            EncodedCase{"CustomLengthAboveTheLimit",
                        Bytes().Header(2, 0).U32(1).U64((uint64_t{64} << 20) + 1).get(), false}),
        testing::Values(size_t{1}, size_t{5}, size_t{1} << 20)),
    [](const testing::TestParamInfo<std::tuple<EncodedCase, size_t>>& info) {
      // Gives names such as "Plain_5", which are unique because a name and a step meet only once.
      return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

// A stream that ends inside the state gives what there is (Load then tells
// what is missing); a claimed length is never allocated before it arrives.
TEST(ReadEncodedTest, ShortStreamsGiveWhatThereIs) {
  const std::vector<uint8_t> full = Bytes().Header(2, 1).Entry(1, 0.5).U32(1).U64(3).Str("abc").get();
  // The full state has 14 + 12 + 4 + 8 + 3 = 41 bytes, so this tries the cuts of 0 to 40 bytes,
  // through each field and between fields.
  for (size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
    base::MemoryReader source(cut);
    auto got = ReadEncoded(source);
    ASSERT_TRUE(got.has_value()) << n;
    EXPECT_EQ(*got, cut) << n;
    auto r = TwoParams();
    // ReadEncoded does not report the missing end, so it is Load that must refuse each shortened
    // state.
    EXPECT_FALSE(LoadBytes(Manager(r.get()), *got).has_value()) << n;
  }
  // As many entries as a state may hold and a 64 MiB block claimed, a few
  // bytes there.
  for (const std::vector<uint8_t>& claim :
       {Bytes().Header(2, 65536).Entry(1, 0.5).get(),
        Bytes().Header(2, 0).U32(1).U64(uint64_t{64} << 20).Str("abc").get()}) {
    base::MemoryReader source(claim);
    auto got = ReadEncoded(source);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, claim);
    // Capacity, unlike size, reveals memory reserved on the strength of a claim. The second stream
    // has 29 bytes but claims 64 MiB, far above this bound of 1 MiB.
    EXPECT_LT(got->capacity(), size_t{1} << 20);
  }
}

// The source's own errors are given back.
TEST(ReadEncodedTest, SourceErrorsAreErrors) {
  class Failing final : public base::Reader {
   public:
    std::expected<size_t, base::Error> Read(std::span<uint8_t>) override {
      return base::Unexpected(base::Error::New("broken"));
    }
  } source;
  // Only the end of the stream counts as a short state; a different error must not be mistaken for
  // it and turned into an empty result.
  auto got = ReadEncoded(source);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "broken");
}

}  // namespace
}  // namespace velmor::framework::state
