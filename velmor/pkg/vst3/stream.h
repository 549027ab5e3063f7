// File: velmor/pkg/vst3/stream.h
//
// Access to the host's IBStream for one host call, the error values of the
// interface package, and `VmMemoryStream`, an IBStream kept in memory.
//
// `StreamWrapper` holds the host's pointer without a reference: the host
// keeps the stream alive for the duration of its call, and the wrapper lives
// no longer than that call. `ReadAll` reads everything from the current
// position to the end into one buffer (at most 256 MiB), sized from the
// stream's length when the stream can tell and seek, in 4096-byte chunks
// otherwise.
//
// Host answers are untrusted: a negative byte count is an error value
// (ErrInvalidLength); a count above the request is a fault (base::Fault),
// which the calling bridge entry catches and logs. No read ever goes past the
// buffer handed to the host.
//
// Nothing here is thread-safe; everything allocates only for ReadAll's
// buffer and VmMemoryStream's storage.
#ifndef VELMOR_PKG_VST3_STREAM_H_
#define VELMOR_PKG_VST3_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "velmor/pkg/vst3/vst3.h"

namespace velmor::vst3 {

// The interface package's error values, one sentinel per code.
inline constexpr base::Sentinel ErrNotImplemented{"not implemented"};  // -1
inline constexpr base::Sentinel ErrInvalidArgument{"invalid argument"};  // -2
inline constexpr base::Sentinel ErrNilStream{"nil stream"};  // -3
inline constexpr base::Sentinel ErrShortRead{"short read"};  // -4
inline constexpr base::Sentinel ErrInvalidLength{"invalid length"};  // -5
inline constexpr base::Sentinel ErrStreamFailure{"stream failure"};  // -6
inline constexpr base::Sentinel ErrShortWrite{"short write"};  // -7
inline constexpr base::Sentinel ErrUnknown{"unknown error"};  // any other code

// Error(code): the error value of an interface error code (-1 to -7);
// ErrUnknown for any other code.
const base::Sentinel& Error(int32_t code);

// ErrorCode(err): the code of the first interface error value in err's
// chain (-1 to -7), or 0 when the chain holds none.
int32_t ErrorCode(const base::Error& err);

// StreamError: a failed host stream call. `Op` is "read", "write", "seek" or
// "tell"; `Code` the host's nonzero result. As an error its text is
// "vst3: stream <Op> failed with tresult 0x<Code as 8 hex digits>" and it
// wraps ErrStreamFailure.
struct StreamError {
  std::string_view Op;
  int32_t Code = 0;

  base::Error ToError() const;
};

// Largest count passed to one host read or write.
inline constexpr size_t kMaxStreamCall = 2147483647;
// Largest stream that ReadAll accepts (256 MiB).
inline constexpr int64_t kMaxReadAllBytes = 268435456;
// Chunk size of the read used when a stream cannot tell or seek.
inline constexpr size_t kReadAllChunk = 4096;

// WriteResult: what a write gives back, the count the host reported and,
// when the write failed or fell short, the error. True without an error.
struct WriteResult {
  size_t count = 0;
  std::optional<base::Error> error;

  explicit operator bool() const { return !error.has_value(); }
};

class StreamWrapper {
 public:
  explicit StreamWrapper(Steinberg_IBStream* stream) : stream_(stream) {}

  // Read(buffer): asks the host for min(size, 2^31-1) bytes. Empty buffer: 0
  // without a host call. Null stream: ErrNilStream. Host failure: a
  // StreamError "read". Negative count: ErrInvalidLength. A count above the
  // request: a fault. Otherwise the host's count (fewer bytes is no error).
  std::expected<size_t, base::Error> Read(std::span<uint8_t> buffer) const;

  // Write(bytes): writes min(size, 2^31-1) bytes. Empty: 0 without a host
  // call. Null stream: ErrNilStream. Host failure: a StreamError "write"; a
  // count other than the request: that count with ErrShortWrite.
  WriteResult Write(std::span<const uint8_t> bytes) const;

  // Seek(position, mode): the new position, or a StreamError "seek".
  std::expected<int64_t, base::Error> Seek(int64_t position, int32_t mode) const;

  // Tell(): the position, or a StreamError "tell".
  std::expected<int64_t, base::Error> Tell() const;

  // ReadAll(): every byte from the current position to the end.
  std::expected<std::vector<uint8_t>, base::Error> ReadAll() const;

  Steinberg_IBStream* stream() const { return stream_; }

 private:
  std::expected<std::vector<uint8_t>, base::Error> readAllChunked() const;

  Steinberg_IBStream* stream_;
};

// StreamReader: the host stream as a byte source that reads no further than
// asked, for a reader that knows where its data ends (the component state
// records its own length, so what follows it stays for the next reader).
// A read that gives nothing is ErrEOF; asking for more than 256 MiB in all
// (kMaxReadAllBytes) is ErrInvalidLength; other errors are the wrapper's.
class StreamReader final : public base::Reader {
 public:
  explicit StreamReader(StreamWrapper stream) : stream_(stream) {}
  std::expected<size_t, base::Error> Read(std::span<uint8_t> buffer) override;

 private:
  StreamWrapper stream_;
  int64_t total_ = 0;  // bytes read so far
};

// VmMemoryStream: an IBStream kept in memory, for hosts and tests; the
// module itself never creates one. `refCount` is not atomic: one thread at
// a time. Created by vmMemStreamNew with count 1; freed by its last release.
struct VmMemoryStream {
  const Steinberg_IBStreamVtbl* lpVtbl;
  uint8_t* data;      // malloc'ed storage of `capacity` bytes
  int64_t size;       // logical length
  int64_t capacity;   // bytes allocated
  int64_t pos;        // current position (may lie beyond size)
  uint32_t refCount;
  bool seekable;      // whether seek and tell work
};

// Largest capacity that VmMemoryStream doubles (2^40 bytes).
inline constexpr int64_t kMemStreamMaxCapacity = int64_t{1} << 40;

// vmMemStreamNew(seekable): a new empty stream with count 1, or null when
// allocation fails.
VmMemoryStream* vmMemStreamNew(bool seekable) noexcept;

// vmMemStreamBytes(stream): a view of the stream's logical content.
std::span<const uint8_t> vmMemStreamBytes(const VmMemoryStream* stream) noexcept;

}  // namespace velmor::vst3

#endif  // VELMOR_PKG_VST3_STREAM_H_
