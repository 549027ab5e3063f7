#include "velmor/pkg/framework/state/state.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "base/format.h"

namespace velmor::framework::state {
namespace {

constexpr uint8_t kMagic[6] = {'V', 'E', 'L', 'M', 'O', 'R'};
constexpr uint32_t kVersion = 2;
constexpr uint64_t kMaxCustomLength = uint64_t{64} << 20;  // 64 MiB
// Far more parameters than a plug-in has; their entries take 768 KiB.
constexpr uint32_t kMaxCount = uint32_t{1} << 16;

void PutU32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU64(uint8_t* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return v;
}

uint64_t GetU64(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

base::Status WriteU32(base::Writer& w, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  return w.Write(b);
}

base::Status WriteU64(base::Writer& w, uint64_t v) {
  uint8_t b[8];
  PutU64(b, v);
  return w.Write(b);
}

std::expected<uint32_t, base::Error> ReadU32(base::Reader& r) {
  uint8_t b[4];
  if (auto st = base::ReadFull(r, b); !st) return base::Unexpected(st.error());
  return GetU32(b);
}

std::expected<uint64_t, base::Error> ReadU64(base::Reader& r) {
  uint8_t b[8];
  if (auto st = base::ReadFull(r, b); !st) return base::Unexpected(st.error());
  return GetU64(b);
}

// appendRead(source, n, bytes): appends up to n bytes of the source to
// `bytes`; false when the source ended first. Each read asks for at most a
// chunk, and `bytes` grows only when the next chunk does not fit: to the end
// of the n bytes, halved as long as half still holds that chunk. So it holds
// less than 2 x (bytes read + a chunk) and never goes beyond the n bytes;
// when they all arrive it ends exactly at them, and growing to that end
// copied no more than half of it or what came before the n bytes.
std::expected<bool, base::Error> appendRead(base::Reader& source, uint64_t n, std::vector<uint8_t>& bytes) {
  constexpr uint64_t kChunk = 65536;
  while (n > 0) {
    const size_t at = bytes.size();
    const auto want = static_cast<size_t>(std::min(n, kChunk));
    if (bytes.capacity() - at < want) {
      uint64_t capacity = at + n;  // n is bounded by the format's limits
      while (capacity / 2 >= at + want) capacity /= 2;
      bytes.reserve(static_cast<size_t>(capacity));
    }
    bytes.resize(at + want);
    auto got = source.Read(std::span<uint8_t>(bytes).subspan(at, want));
    if (!got || *got == 0) {
      bytes.resize(at);
      if (!got && !got.error().Is(base::ErrEOF)) return base::Unexpected(got.error());
      return false;
    }
    bytes.resize(at + *got);
    n -= *got;
  }
  return true;
}

// Outcome of reading the custom section, apart from its errors.
enum class Custom { kDone, kNoLoader };

}  // namespace

Manager NewManager(param::Registry* registry) { return Manager(registry); }

base::Status Manager::Save(base::Writer& sink) const {
  if (registry_ == nullptr) return base::Unexpected(ErrNilRegistry);
  const std::vector<param::Parameter*> params = registry_->All();

  if (auto st = sink.Write(kMagic); !st) {
    return base::Unexpected(base::Errorf("write state header: %w", st.error()));
  }
  if (auto st = WriteU32(sink, kVersion); !st) {
    return base::Unexpected(base::Errorf("write state version: %w", st.error()));
  }
  if (params.size() > kMaxCount) {
    return base::Unexpected(
        base::Errorf("%w: %d parameters exceed the format limit", ErrInvalidFormat, params.size()));
  }
  if (auto st = WriteU32(sink, static_cast<uint32_t>(params.size())); !st) {
    return base::Unexpected(base::Errorf("write parameter count: %w", st.error()));
  }
  for (const param::Parameter* p : params) {
    const uint32_t id = p->ID;
    if (auto st = WriteU32(sink, id); !st) {
      return base::Unexpected(base::Errorf("write parameter %d id: %w", id, st.error()));
    }
    if (auto st = WriteU64(sink, std::bit_cast<uint64_t>(p->GetNormalized())); !st) {
      return base::Unexpected(base::Errorf("write parameter %d value: %w", id, st.error()));
    }
  }

  if (!customSave_) {
    if (auto st = WriteU32(sink, 0); !st) {
      return base::Unexpected(base::Errorf("write custom state marker: %w", st.error()));
    }
    return base::OkStatus();
  }
  base::MemoryWriter custom;
  if (auto st = customSave_(custom); !st) {
    return base::Unexpected(base::Errorf("save custom state: %w", st.error()));
  }
  const uint64_t length = custom.bytes().size();
  // A block above the limit could never be loaded again: refuse to write it
  // rather than report a state that cannot be restored as saved.
  if (length > kMaxCustomLength) {
    return base::Unexpected(base::Errorf("save custom state: %w",
                                         base::Errorf("%w: custom state length %d exceeds limit %d",
                                                      ErrInvalidFormat, length, kMaxCustomLength)));
  }
  if (auto st = WriteU32(sink, 1); !st) {
    return base::Unexpected(base::Errorf("write custom state marker: %w", st.error()));
  }
  if (auto st = WriteU64(sink, length); !st) {
    return base::Unexpected(base::Errorf("write custom state length: %w", st.error()));
  }
  if (auto st = sink.Write(custom.bytes()); !st) {
    return base::Unexpected(base::Errorf("write custom state: %w", st.error()));
  }
  return base::OkStatus();
}

namespace {

std::expected<Custom, base::Error> LoadCustom(base::Reader& source, uint32_t version,
                                              const CustomLoadFunc& customLoad) {
  auto marker = ReadU32(source);
  if (!marker)
    return base::Unexpected(base::Errorf("read custom state marker: %w", marker.error()));
  if (*marker == 0) return Custom::kDone;

  if (version >= 2) {
    auto length = ReadU64(source);
    if (!length) {
      return base::Unexpected(base::Errorf("read custom state length: %w", length.error()));
    }
    if (*length > kMaxCustomLength) {
      return base::Unexpected(base::Errorf("%w: custom state length %d exceeds limit %d",
                                           ErrInvalidFormat, *length, kMaxCustomLength));
    }
    if (!customLoad) {
      if (auto st = base::Discard(source, *length); !st) {
        return base::Unexpected(base::Errorf("skip custom state: %w", st.error()));
      }
      return Custom::kNoLoader;
    }
    base::LimitedReader block(source, *length);
    if (auto st = customLoad(block); !st) {
      return base::Unexpected(base::Errorf("load custom state: %w", st.error()));
    }
    if (auto st = base::Discard(block, block.left()); !st) {
      return base::Unexpected(base::Errorf("skip trailing custom state: %w", st.error()));
    }
    return Custom::kDone;
  }

  // Version 1: the block has no length and runs to the end of the stream.
  if (!customLoad) {
    if (auto st = base::DiscardAll(source); !st) {
      return base::Unexpected(base::Errorf("skip custom state: %w", st.error()));
    }
    return Custom::kNoLoader;
  }
  if (auto st = customLoad(source); !st) {
    return base::Unexpected(base::Errorf("load custom state: %w", st.error()));
  }
  return Custom::kDone;
}

}  // namespace

base::Status Manager::Load(base::Reader& source) const {
  if (registry_ == nullptr) return base::Unexpected(ErrNilRegistry);

  uint8_t header[sizeof kMagic];
  if (auto st = base::ReadFull(source, header); !st) {
    return base::Unexpected(base::Errorf("read state header: %w", st.error()));
  }
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    return base::Unexpected(base::Errorf("%w: bad magic header", ErrInvalidFormat));
  }
  auto version = ReadU32(source);
  if (!version) return base::Unexpected(base::Errorf("read state version: %w", version.error()));
  if (*version == 0 || *version > kVersion) {
    return base::Unexpected(
        base::Errorf("%w: %d (supported: 1..%d)", ErrUnsupportedVersion, *version, kVersion));
  }
  auto rawCount = ReadU32(source);
  if (!rawCount) {
    return base::Unexpected(base::Errorf("read parameter count: %w", rawCount.error()));
  }
  const int32_t count = static_cast<int32_t>(*rawCount);
  if (count < 0) {
    return base::Unexpected(
        base::Errorf("%w: negative parameter count %d", ErrInvalidFormat, count));
  }
  if (static_cast<uint32_t>(count) > kMaxCount) {
    return base::Unexpected(base::Errorf("%w: parameter count %d exceeds limit %d", ErrInvalidFormat,
                                         count, kMaxCount));
  }

  // Values are collected first and applied only once the whole stream is read.
  // The list grows with the entries actually read, never with the claimed count.
  struct Pending {
    param::Parameter* param;
    double value;
  };
  std::vector<Pending> pending;
  for (int32_t i = 0; i < count; ++i) {
    auto id = ReadU32(source);
    if (!id) return base::Unexpected(base::Errorf("read parameter id: %w", id.error()));
    auto bits = ReadU64(source);
    if (!bits) {
      return base::Unexpected(base::Errorf("read parameter %d value: %w", *id, bits.error()));
    }
    if (param::Parameter* p = registry_->Get(*id)) {
      pending.push_back({p, std::bit_cast<double>(*bits)});
    }
  }

  auto custom = LoadCustom(source, *version, customLoad_);
  if (!custom) return base::Unexpected(custom.error());
  for (const Pending& entry : pending) entry.param->SetNormalized(entry.value);
  if (*custom == Custom::kNoLoader) return base::Unexpected(ErrNoCustomLoader);
  return base::OkStatus();
}


std::expected<std::vector<uint8_t>, base::Error> ReadEncoded(base::Reader& source) {
  std::vector<uint8_t> bytes;
  // Each step reads the next part of the state; false when the source ended
  // first or the state cannot go on (Load tells which).
  const auto step = [&]() -> std::expected<bool, base::Error> {
    constexpr size_t kHeader = sizeof kMagic + 8;  // magic, version, count
    auto read = appendRead(source, kHeader, bytes);
    if (!read || !*read) return read;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    const uint32_t version = GetU32(bytes.data() + sizeof kMagic);
    const auto count = static_cast<int32_t>(GetU32(bytes.data() + sizeof kMagic + 4));
    if (version == 0 || version > kVersion || count < 0 || static_cast<uint32_t>(count) > kMaxCount) {
      return false;
    }
    // The entries and the marker.
    read = appendRead(source, uint64_t{12} * static_cast<uint64_t>(count) + 4, bytes);
    if (!read || !*read) return read;
    if (GetU32(bytes.data() + bytes.size() - 4) == 0) return true;
    if (version == 1) {
      // The custom block runs to the end of the source, and is held to the
      // limit of a version-2 block: one byte more is refused.
      read = appendRead(source, kMaxCustomLength, bytes);
      if (!read || !*read) return read;
      uint8_t more = 0;
      auto got = source.Read(std::span<uint8_t>(&more, 1));
      if (got && *got > 0) {
        return base::Unexpected(base::Errorf("%w: custom state length exceeds limit %d", ErrInvalidFormat,
                                             kMaxCustomLength));
      }
      if (!got && !got.error().Is(base::ErrEOF)) return base::Unexpected(got.error());
      return true;
    }
    read = appendRead(source, 8, bytes);
    if (!read || !*read) return read;
    const uint64_t length = GetU64(bytes.data() + bytes.size() - 8);
    if (length > kMaxCustomLength) return false;
    return appendRead(source, length, bytes);
  };
  if (auto done = step(); !done) return base::Unexpected(done.error());
  return bytes;
}

}  // namespace velmor::framework::state
