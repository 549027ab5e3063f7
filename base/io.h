// File: base/io.h
//
// Byte streams in the style the state format is written against: a `Reader`
// gives up to the requested number of bytes and reports the end of the data
// with ErrEOF; a `Writer` takes all bytes or reports an error. ReadFull turns
// an early end into ErrUnexpectedEOF (or ErrEOF when nothing was read).
//
// MemoryReader and MemoryWriter serve in-memory data; LimitedReader stops
// after a fixed number of bytes. None of them is thread-safe; all of them
// allocate only where a MemoryWriter grows.
#ifndef BASE_IO_H_
#define BASE_IO_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "base/error.h"

namespace base {

inline constexpr Sentinel ErrEOF{"EOF"};
inline constexpr Sentinel ErrUnexpectedEOF{"unexpected EOF"};
inline constexpr Sentinel ErrShortWrite{"short write"};

class Reader {
 public:
  virtual ~Reader() = default;
  // Read(buffer): reads up to buffer.size() bytes. Returns the count read
  // (> 0), or ErrEOF when no byte is left, or another error. An empty buffer
  // returns 0.
  virtual std::expected<size_t, Error> Read(std::span<uint8_t> buffer) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Write(bytes): writes every byte or returns an error.
  virtual Status Write(std::span<const uint8_t> bytes) = 0;
};

// ReadFull(reader, buffer): fills the buffer. Nothing read at all: ErrEOF;
// part of it: ErrUnexpectedEOF; any other error is returned as it is.
Status ReadFull(Reader& reader, std::span<uint8_t> buffer);

// Discard(reader, n): reads and drops exactly n bytes (ErrUnexpectedEOF or
// ErrEOF when the data ends first).
Status Discard(Reader& reader, uint64_t n);

// DiscardAll(reader): reads and drops everything up to the end.
Status DiscardAll(Reader& reader);

// MemoryReader: reads a byte span that outlives it.
class MemoryReader final : public Reader {
 public:
  explicit MemoryReader(std::span<const uint8_t> data) : data_(data) {}
  std::expected<size_t, Error> Read(std::span<uint8_t> buffer) override;
  size_t remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// MemoryWriter: appends to a byte vector it owns.
class MemoryWriter final : public Writer {
 public:
  Status Write(std::span<const uint8_t> bytes) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// LimitedReader: reads at most `limit` bytes from another reader, then ErrEOF.
class LimitedReader final : public Reader {
 public:
  LimitedReader(Reader& inner, uint64_t limit) : inner_(inner), left_(limit) {}
  std::expected<size_t, Error> Read(std::span<uint8_t> buffer) override;
  uint64_t left() const { return left_; }

 private:
  Reader& inner_;
  uint64_t left_;
};

}  // namespace base

#endif  // BASE_IO_H_
