/*
 * Calls a host stream through its C function table and turns the answers into values, errors or a
 * fault, and implements an in-memory stream behind the same kind of table. The single-call methods
 * test the table and its slot first, then the host's result, and only then a byte count. ReadAll
 * joins Tell, Seek and Read, and falls back to fixed chunks when the length cannot be found;
 * StreamReader keeps a running total on top of Read. The mem functions share one VmMemoryStream
 * through their self argument and keep the allocated bytes past its size zero.
 */
#include "velmor/pkg/vst3/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/fault.h"
#include "base/format.h"

namespace velmor::vst3 {

namespace {

// Entry i belongs to code -(i + 1), so the order must follow the codes; Error and ErrorCode both
// index it that way.
const base::Sentinel* const kErrorsByCode[] = {
    &ErrNotImplemented, &ErrInvalidArgument, &ErrNilStream,  &ErrShortRead,
    &ErrInvalidLength,  &ErrStreamFailure,   &ErrShortWrite,
};

// The host's stream table, or null when the stream or its table is missing.
const Steinberg_IBStreamVtbl* table(Steinberg_IBStream* stream) {
  return stream == nullptr ? nullptr : stream->lpVtbl;
}

}  // namespace

const base::Sentinel& Error(int32_t code) {
  // The range test comes before the negation, so INT32_MIN is never negated. Code -4 gives index
  // 3, ErrShortRead.
  if (code <= -1 && code >= -7) return *kErrorsByCode[-code - 1];
  return ErrUnknown;
}

int32_t ErrorCode(const base::Error& err) {
  for (int32_t code = -1; code >= -7; --code) {
    if (err.Is(*kErrorsByCode[-code - 1])) return code;
  }
  return 0;
}

base::Error StreamError::ToError() const {
  // The cast prints the bit pattern, so a Code of -1 reads 0xFFFFFFFF. Because ErrStreamFailure is
  // wrapped, ErrorCode gives -6 whatever the host's result was.
  return base::Error::Wrap(
      base::Format("vst3: stream %s failed with tresult 0x%08X", Op, static_cast<uint32_t>(Code)),
      {ErrStreamFailure});
}

std::expected<size_t, base::Error> StreamWrapper::Read(std::span<uint8_t> buffer) const {
  const Steinberg_IBStreamVtbl* vtbl = table(stream_);
  if (vtbl == nullptr) return base::Unexpected(ErrNilStream);
  // Tested after the table and before the slot: an empty buffer on a null stream is still
  // ErrNilStream, while on a stream without a read function it is 0.
  if (buffer.empty()) return 0;
  if (vtbl->read == nullptr) return base::Unexpected(ErrNotImplemented);
  const auto want = static_cast<int32_t>(std::min(buffer.size(), kMaxStreamCall));
  int32_t got = 0;
  const tresult result = vtbl->read(stream_, buffer.data(), want, &got);
  if (result != kResultOk) return base::Unexpected(StreamError{"read", result}.ToError());
  if (got < 0) return base::Unexpected(ErrInvalidLength);
  // Passing such a count on would move ReadAll's fill mark past its buffer and make readAllChunked
  // copy beyond its chunk.
  if (got > want) {
    base::Panicf("vst3: host stream read reported %d bytes for a request of %d", got, want);
  }
  return static_cast<size_t>(got);
}

WriteResult StreamWrapper::Write(std::span<const uint8_t> bytes) const {
  const Steinberg_IBStreamVtbl* vtbl = table(stream_);
  if (vtbl == nullptr) return {0, ErrNilStream};
  if (bytes.empty()) return {};
  if (vtbl->write == nullptr) return {0, ErrNotImplemented};
  const auto want = static_cast<int32_t>(std::min(bytes.size(), kMaxStreamCall));
  int32_t wrote = 0;
  // The table declares the buffer mutable; hosts only read it.
  const tresult result = vtbl->write(stream_, const_cast<uint8_t*>(bytes.data()), want, &wrote);
  if (result != kResultOk) return {0, StreamError{"write", result}.ToError()};
  // The host's count is passed on (a negative one as 0); the error says
  // that it is not the request.
  const size_t count = wrote < 0 ? 0 : static_cast<size_t>(wrote);
  // Compared with want, not with bytes.size(): a span longer than 2147483647 bytes succeeds with
  // that count, and the caller has to write the rest.
  if (wrote != want) return {count, ErrShortWrite};
  return {count, std::nullopt};
}

std::expected<int64_t, base::Error> StreamWrapper::Seek(int64_t position, int32_t mode) const {
  const Steinberg_IBStreamVtbl* vtbl = table(stream_);
  if (vtbl == nullptr) return base::Unexpected(ErrNilStream);
  if (vtbl->seek == nullptr) return base::Unexpected(ErrNotImplemented);
  int64_t now = 0;
  const tresult result = vtbl->seek(stream_, position, mode, &now);
  if (result != kResultOk) return base::Unexpected(StreamError{"seek", result}.ToError());
  return now;
}

std::expected<int64_t, base::Error> StreamWrapper::Tell() const {
  const Steinberg_IBStreamVtbl* vtbl = table(stream_);
  if (vtbl == nullptr) return base::Unexpected(ErrNilStream);
  if (vtbl->tell == nullptr) return base::Unexpected(ErrNotImplemented);
  int64_t now = 0;
  const tresult result = vtbl->tell(stream_, &now);
  if (result != kResultOk) return base::Unexpected(StreamError{"tell", result}.ToError());
  return now;
}

std::expected<std::vector<uint8_t>, base::Error> StreamWrapper::ReadAll() const {
  if (table(stream_) == nullptr) return base::Unexpected(ErrNilStream);
  const auto start = Tell();
  if (!start) return readAllChunked();
  // This moves the host's position to the end, so the empty case and the sized read below must
  // seek back to start.
  const auto end = Seek(0, kIBSeekEnd);
  if (!end) return readAllChunked();

  // A hostile host may report positions whose difference overflows.
  int64_t n = 0;
  // On overflow n holds the wrapped difference and is replaced. An end of INT64_MAX with a start
  // of -1 becomes INT64_MAX and fails the limit below; the opposite sign becomes -1 and counts as
  // empty.
  if (__builtin_sub_overflow(*end, *start, &n)) n = *end > *start ? INT64_MAX : -1;
  if (n <= 0) {
    if (auto back = Seek(*start, kIBSeekSet); !back) return base::Unexpected(back.error());
    return std::vector<uint8_t>{};
  }
  // Tested before the allocation, so a reported length cannot demand a larger buffer. Exactly
  // 268435456 bytes still pass.
  if (n > kMaxReadAllBytes) return base::Unexpected(ErrInvalidLength);
  if (!Seek(*start, kIBSeekSet)) return readAllChunked();

  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  size_t filled = 0;
  while (filled < bytes.size()) {
    auto got = Read(std::span<uint8_t>(bytes).subspan(filled));
    if (!got) return base::Unexpected(got.error());
    // A stream that ends before its reported length would otherwise loop forever; the resize below
    // then drops the unfilled tail.
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

std::expected<std::vector<uint8_t>, base::Error> StreamWrapper::readAllChunked() const {
  std::vector<uint8_t> chunk(kReadAllChunk);
  std::vector<uint8_t> bytes;
  for (;;) {
    auto got = Read(chunk);
    if (!got) return base::Unexpected(got.error());
    if (*got == 0) break;
    // Tested before the insert, so the result never grows past the limit, even by part of a chunk.
    if (bytes.size() + *got > static_cast<size_t>(kMaxReadAllBytes)) {
      return base::Unexpected(ErrInvalidLength);
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(*got));
    if (*got < kReadAllChunk) break;
  }
  return bytes;
}

std::expected<size_t, base::Error> StreamReader::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  const int64_t left = kMaxReadAllBytes - total_;
  // Once the total is used up even a stream at its end gives this error, since the host is not
  // asked again.
  if (left <= 0) return base::Unexpected(ErrInvalidLength);
  auto got = stream_.Read(buffer.first(std::min(buffer.size(), static_cast<size_t>(left))));
  if (!got) return base::Unexpected(got.error());
  if (*got == 0) return base::Unexpected(base::ErrEOF);
  total_ += static_cast<int64_t>(*got);
  return *got;
}

// ---------------------------------------------------------------------------
// VmMemoryStream

namespace {

VmMemoryStream* memStream(void* self) { return static_cast<VmMemoryStream*>(self); }

tresult memQueryInterface(void* self, const TUID iid, void** obj) noexcept {
  if (self == nullptr || obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // The out pointer is already cleared here, so a caller that passed a valid one sees null on this
  // failure and on kNoInterface.
  if (iid == nullptr) return kInvalidArgument;
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IBStream_iid)) {
    *obj = self;
    ++memStream(self)->refCount;
    return kResultOk;
  }
  return kNoInterface;
}

uint32_t memAddRef(void* self) noexcept {
  if (self == nullptr) return 0;
  return ++memStream(self)->refCount;
}

uint32_t memRelease(void* self) noexcept {
  if (self == nullptr) return 0;
  VmMemoryStream* s = memStream(self);
  if (s->refCount == 0) return 0;
  const uint32_t left = --s->refCount;
  if (left == 0) {
    // The storage comes from realloc and the struct from new, so each needs its own way of being
    // freed.
    std::free(s->data);
    delete s;
  }
  return left;
}

tresult memRead(void* self, void* buffer, int32_t n, int32_t* numRead) noexcept {
  if (self == nullptr) return kInvalidArgument;
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  VmMemoryStream* s = memStream(self);
  // A seek may have put pos beyond size; the difference is then negative and counts as nothing
  // left, which is still kResultOk.
  const int64_t left = std::max<int64_t>(0, s->size - s->pos);
  const int64_t count = std::min<int64_t>(n, left);
  if (count > 0) {
    std::memcpy(buffer, s->data + s->pos, static_cast<size_t>(count));
    s->pos += count;
  }
  if (numRead != nullptr) *numRead = static_cast<int32_t>(count);
  return kResultOk;
}

tresult memWrite(void* self, void* buffer, int32_t n, int32_t* numWritten) noexcept {
  if (self == nullptr) return kInvalidArgument;
  if (n < 0 || (buffer == nullptr && n != 0)) return kInvalidArgument;
  VmMemoryStream* s = memStream(self);
  int64_t need = 0;
  if (__builtin_add_overflow(s->pos, int64_t{n}, &need)) return kOutOfMemory;
  if (need > s->capacity) {
    int64_t capacity = s->capacity == 0 ? 64 : s->capacity;
    while (capacity < need) {
      // Tested before doubling, so 2^40 may still become 2^41, and a need above 2^41 is refused. A
      // first write of 100 bytes goes from 64 to 128.
      if (capacity > kMemStreamMaxCapacity) return kOutOfMemory;
      capacity *= 2;
    }
    void* grown = std::realloc(s->data, static_cast<size_t>(capacity));
    // A failed realloc leaves the old block valid, so s->data is replaced only after this test.
    if (grown == nullptr) return kOutOfMemory;
    s->data = static_cast<uint8_t*>(grown);
    // Clears everything past size, so a later write beyond the end leaves zeros in the gap.
    std::memset(s->data + s->size, 0, static_cast<size_t>(capacity - s->size));
    s->capacity = capacity;
  }
  if (n > 0) std::memcpy(s->data + s->pos, buffer, static_cast<size_t>(n));
  s->pos = need;
  // A write inside the content keeps size. A write of 0 bytes with pos beyond the end still
  // extends size to pos.
  s->size = std::max(s->size, s->pos);
  if (numWritten != nullptr) *numWritten = n;
  return kResultOk;
}

tresult memSeek(void* self, int64_t offset, int32_t mode, int64_t* result) noexcept {
  if (self == nullptr) return kInvalidArgument;
  VmMemoryStream* s = memStream(self);
  if (!s->seekable) return kNotImplemented;
  int64_t base = 0;
  switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = s->pos; break;
    case kIBSeekEnd: base = s->size; break;
    default: return kInvalidArgument;
  }
  int64_t target = 0;
  // A target beyond size is accepted; storage grows only when something is written there.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return kInvalidArgument;
  s->pos = target;
  if (result != nullptr) *result = target;
  return kResultOk;
}

tresult memTell(void* self, int64_t* pos) noexcept {
  if (self == nullptr || pos == nullptr) return kInvalidArgument;
  VmMemoryStream* s = memStream(self);
  if (!s->seekable) return kNotImplemented;
  *pos = s->pos;
  return kResultOk;
}

// The entries are positional and must keep the order of the table's slots.
constinit const Steinberg_IBStreamVtbl kMemStreamVtbl = {
    memQueryInterface, memAddRef, memRelease, memRead, memWrite, memSeek, memTell,
};

}  // namespace

VmMemoryStream* vmMemStreamNew(bool seekable) noexcept {
  // The empty braces null data and zero the sizes and position; realloc on that null pointer
  // serves as the first allocation.
  auto* s = new (std::nothrow) VmMemoryStream{};
  if (s == nullptr) return nullptr;
  s->lpVtbl = &kMemStreamVtbl;
  s->refCount = 1;
  s->seekable = seekable;
  return s;
}

std::span<const uint8_t> vmMemStreamBytes(const VmMemoryStream* stream) noexcept {
  // A stream that was never written has no storage. The view ends with the next write that grows
  // the storage, or with the last release.
  if (stream == nullptr || stream->data == nullptr) return {};
  return {stream->data, static_cast<size_t>(stream->size)};
}

}  // namespace velmor::vst3
