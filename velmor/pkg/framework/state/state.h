// File: velmor/pkg/framework/state/state.h
//
// The component state stream that a host stores for a plug-in instance: a
// header, the normalised value of every registered parameter, and an optional
// block of processor-specific data. All integers are little-endian:
//
//   "VELMOR"  version u32 (written 2; 1 and 2 read)  count i32 (0 to 65536)
//   count x { id u32, value f64 }
//   marker u32 (0: no custom block, written 1 otherwise)
//   version 2: length u64 (at most 64 MiB), then the block
//   version 1: the block runs to the end of the stream
//
// Limits: at most 65536 entries (far more parameters than a plug-in has;
// 768 KiB) and a custom block of at most 64 MiB, so a version-2 state is at
// most 67895322 bytes. Save refuses to write beyond them, so every state it
// writes loads again; Load refuses a count or a length beyond them as soon
// as it is read, before anything that it claims.
//
// Loading is all-or-nothing: the values are applied (with SetNormalized) only
// after the whole stream, custom block included, has been read; a failed Load
// changes no value. The one exception is ErrNoCustomLoader: the stream holds a
// custom block but no loader is installed; the values are applied and the
// error is still returned. Identifiers the registry does not hold are skipped.
//
// Thread-safety: a Manager is used by one thread at a time; the values it
// applies are atomic, so an audio thread sees each one before or after.
// Save and Load allocate; they are not for the audio thread.
#ifndef VELMOR_PKG_FRAMEWORK_STATE_STATE_H_
#define VELMOR_PKG_FRAMEWORK_STATE_STATE_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "velmor/pkg/framework/param/registry.h"

namespace velmor::framework::state {

inline constexpr base::Sentinel ErrNilRegistry{"state manager requires a parameter registry"};
inline constexpr base::Sentinel ErrInvalidFormat{"invalid state format"};
inline constexpr base::Sentinel ErrUnsupportedVersion{"unsupported state version"};
inline constexpr base::Sentinel ErrNoCustomLoader{
    "state contains custom data but no custom load function is registered"};

// CustomSaveFunc: writes the processor's custom data.
using CustomSaveFunc = std::function<base::Status(base::Writer&)>;
// CustomLoadFunc: reads it back. On a version-2 stream the reader ends at the
// end of the block; whatever the function leaves unread is skipped.
using CustomLoadFunc = std::function<base::Status(base::Reader&)>;

class Manager {
 public:
  // Manager(registry): a manager over the registry (not owned), without
  // custom functions. A null registry makes Save and Load fail with
  // ErrNilRegistry.
  explicit Manager(param::Registry* registry) : registry_(registry) {}

  void SetCustomSaveFunc(CustomSaveFunc fn) { customSave_ = std::move(fn); }
  void SetCustomLoadFunc(CustomLoadFunc fn) { customLoad_ = std::move(fn); }

  // Save(sink): writes the stream (version 2); returns the first error. Each
  // error names its step ("write parameter 3 value: ...") and wraps the cause.
  base::Status Save(base::Writer& sink) const;

  // Load(source): reads a stream and applies its values; see the file comment.
  base::Status Load(base::Reader& source) const;

 private:
  param::Registry* registry_;
  CustomSaveFunc customSave_;
  CustomLoadFunc customLoad_;
};

// NewManager(registry): a manager without custom functions.
Manager NewManager(param::Registry* registry);

// ReadEncoded(source): the bytes of one state read from the source up to the
// state's last byte and no further, so that whatever follows it (the next
// state of a stream that holds two) stays unread. The lengths come from the
// state itself: header, count, entries, marker, and the custom block's
// length in version 2; a version-1 custom block has none and runs to the end
// of the source, at most 64 MiB of it. Reading stops early, without an
// error, where the source ends or the bytes so far cannot start a state (bad
// magic, unsupported version, a count or a custom length out of its limits):
// Load of the bytes then reports that with its own message. Errors are the
// source's, and ErrInvalidFormat for a version-1 block that goes on beyond
// 64 MiB. Allocates as the bytes arrive, never for a claimed length: the
// buffer holds less than 2 x (bytes read + 64 KiB); a state that ends where
// its lengths say (any but a version-1 custom block) fills it exactly, and
// the memory taken while reading it stays near its own size.
std::expected<std::vector<uint8_t>, base::Error> ReadEncoded(base::Reader& source);

}  // namespace velmor::framework::state

#endif  // VELMOR_PKG_FRAMEWORK_STATE_STATE_H_
