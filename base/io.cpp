/*
 * Drains a Reader into a full buffer, by a given count or to its end, and implements the in-memory
 * and limited streams. The helpers loop because one Read may return fewer bytes than asked.
 */
#include "base/io.h"

#include <algorithm>
#include <cstring>

namespace base {

Status ReadFull(Reader& reader, std::span<uint8_t> buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    auto n = reader.Read(buffer.subspan(filled));
    if (!n) {
      if (n.error().Is(ErrEOF)) {
        return Unexpected(filled == 0 ? Error(ErrEOF) : Error(ErrUnexpectedEOF));
      }
      return Unexpected(n.error());
    }
    // A count of zero for a non-empty request also ends the data; without this the loop might
    // never finish.
    if (*n == 0) return Unexpected(filled == 0 ? Error(ErrEOF) : Error(ErrUnexpectedEOF));
    filled += *n;
  }
  return OkStatus();
}

Status Discard(Reader& reader, uint64_t n) {
  uint8_t chunk[4096];
  uint64_t left = n;
  bool any = false;
  while (left > 0) {
    // Asks for no more than is left, so later bytes stay in the reader: with full reads, 10000
    // becomes 4096, 4096 and 1808.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk));
    auto got = reader.Read(std::span<uint8_t>(chunk, want));
    if (!got) {
      if (got.error().Is(ErrEOF)) {
        return Unexpected(any ? Error(ErrUnexpectedEOF) : Error(ErrEOF));
      }
      return Unexpected(got.error());
    }
    if (*got == 0) return Unexpected(any ? Error(ErrUnexpectedEOF) : Error(ErrEOF));
    any = true;
    left -= *got;
  }
  return OkStatus();
}

Status DiscardAll(Reader& reader) {
  uint8_t chunk[4096];
  for (;;) {
    auto got = reader.Read(std::span<uint8_t>(chunk, sizeof chunk));
    if (!got) {
      if (got.error().Is(ErrEOF)) return OkStatus();
      return Unexpected(got.error());
    }
    if (*got == 0) return OkStatus();
  }
}

std::expected<size_t, Error> MemoryReader::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (pos_ >= data_.size()) return Unexpected(ErrEOF);
  // pos_ is below the size here, so the subtraction cannot wrap and n is at least 1.
  const size_t n = std::min(buffer.size(), data_.size() - pos_);
  std::memcpy(buffer.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

Status MemoryWriter::Write(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return OkStatus();
}

std::expected<size_t, Error> LimitedReader::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (left_ == 0) return Unexpected(ErrEOF);
  const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), left_));
  auto n = inner_.Read(buffer.first(want));
  // Charges only what inner_ delivered; a failed read leaves the limit unchanged.
  if (n) left_ -= *n;
  return n;
}

}  // namespace base
