// File: velmor/pkg/ui/native/testutil/fakex11.h
//
// A recording stand-in for an X server behind the native window's connection
// interface. It keeps a small model of windows, pixmaps and properties (so
// that a destroyed window answers Window and Drawable errors as a server
// does), logs every request in order with its arguments, lets a test inject an
// error into the n-th request of a kind, and watches the connection's life:
// how many connections are open, whether a drain task is blocked, and whether
// a connection was ever freed while a task was still blocked in it.
//
// Thread-safe: the drain task blocks in WaitForEvent on its own thread.
#ifndef VELMOR_PKG_UI_NATIVE_TESTUTIL_FAKEX11_H_
#define VELMOR_PKG_UI_NATIVE_TESTUTIL_FAKEX11_H_

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "velmor/pkg/ui/native/x11conn.h"

namespace velmor::ui::native::testutil {

// One logged request.
struct FakeRequest {
  std::string name;
  bool checked = false;
  uint32_t target = 0;        // the window, drawable or resource it acts on
  std::vector<int64_t> args;  // request-specific values, in protocol order
  size_t dataSize = 0;        // bytes of image or property data
};

struct FakeWindow {
  uint32_t parent = 0;
  uint32_t root = 0;
  uint16_t windowClass = kX11ClassInputOutput;
  uint32_t visual = 0;
  uint8_t depth = 0;
  uint16_t width = 0, height = 0;
  uint32_t eventMask = 0;
  bool mapped = false;
  bool gone = false;
  uint32_t backPixmap = 0;
  std::map<uint32_t, std::vector<uint8_t>> properties;  // by property atom
  std::map<uint32_t, uint32_t> propertyTypes;
};

class FakeX11Server {
 public:
  // The default server: one screen (root 0x100) with a 24-deep TrueColor
  // visual 0x21 (masks 0xFF0000, 0xFF00, 0xFF) and a 32-deep one 0x22, a
  // PseudoColor 8-deep visual 0x23, pixmap formats 8/8/32, 24/32/32, 32/32/32,
  // least significant byte first, maximum request length 65535, keycodes 8 to
  // 255. Windows: 0x300 (a mapped InputOutput top-level on visual 0x21).
  FakeX11Server();

  static constexpr uint32_t kRoot = 0x100;
  static constexpr uint32_t kVisual24 = 0x21;
  static constexpr uint32_t kVisual32 = 0x22;
  static constexpr uint32_t kVisualPseudo = 0x23;
  static constexpr uint32_t kParent = 0x300;

  X11Setup& setup() { return setup_; }

  // AddWindow(id, window): a window made by the host.
  void AddWindow(uint32_t id, FakeWindow window);
  // DestroyHostWindow(id): the host destroys a window and its descendants.
  void DestroyHostWindow(uint32_t id);
  // FailNext(name, code, nth): the nth request named `name` from now on (1 for
  // the next) fails with the error code; code 0 makes a reply request fail as
  // a broken connection would.
  void FailNext(const std::string& name, uint8_t code, int nth = 1);
  // FailDial(error): the next dial fails with the error.
  void FailDial(base::Error error);
  // ExhaustIds(): GenerateId fails from now on (as on a closed connection).
  void ExhaustIds();
  // SetKeyboard(mapping, modifiers): replies of the keyboard queries.
  void SetKeyboard(X11KeyboardMapping mapping, X11ModifierMapping modifiers);

  // Dialer(): a dialer that connects to this server.
  X11Dialer Dialer();

  std::vector<FakeRequest> Log() const;
  // Names(): the names of the logged requests, "name!" when checked.
  std::vector<std::string> Names() const;
  std::vector<std::string> NamesSince(size_t from) const;
  size_t LogSize() const;
  void ClearLog();

  std::optional<FakeWindow> WindowById(uint32_t id) const;
  std::set<uint32_t> LivePixmaps() const;
  uint32_t AtomByName(const std::string& name) const;
  int Dials() const;
  int OpenConnections() const;
  int BlockedDrains() const;
  bool DisconnectedUnderBlockedDrain() const;
  int UncheckedErrors() const;

 private:
  friend class FakeX11Conn;

  void destroyLocked(uint32_t id);
  uint32_t nextSequence() { return ++sequence_; }

  mutable std::mutex mu_;
  std::condition_variable wake_;
  X11Setup setup_;
  std::map<uint32_t, FakeWindow> windows_;
  std::set<uint32_t> pixmaps_;
  std::set<uint32_t> gcs_;
  std::map<std::string, uint32_t> atoms_;
  uint32_t nextAtom_ = 300;
  uint32_t nextId_ = 0x400001;
  bool idsExhausted_ = false;
  std::map<std::string, std::vector<std::pair<int, uint8_t>>> failures_;
  std::optional<base::Error> dialFailure_;
  X11KeyboardMapping keyboard_;
  X11ModifierMapping modifiers_;
  std::vector<FakeRequest> log_;
  std::map<uint32_t, base::Error> failed_;  // results of checked requests that failed
  uint32_t sequence_ = 0;
  int dials_ = 0;
  int open_ = 0;
  int blocked_ = 0;
  bool disconnectedUnderBlocked_ = false;
  int uncheckedErrors_ = 0;
};

}  // namespace velmor::ui::native::testutil

#endif  // VELMOR_PKG_UI_NATIVE_TESTUTIL_FAKEX11_H_
