/*
 * Plays an X server in memory for tests: it answers requests from tables of windows, pixmaps and
 * atoms and logs them in order. The server object owns the shared state behind one mutex;
 * connections made by its dialer point back to it and lock that mutex, so it must outlive them. A
 * typical request builds a log record, asks fail for an injected error, checks its resource,
 * changes the tables and ends in finish. A checked error is kept under the request's sequence
 * number until it is collected, while an unchecked one is only counted.
 */
#include "velmor/pkg/ui/native/testutil/fakex11.h"

#include <utility>

#include "base/io.h"

namespace velmor::ui::native::testutil {

namespace {

// The protocol's Pixmap error code, used when FreePixmap names a pixmap that is not registered.
constexpr uint8_t kBadPixmap = 4;

// Major opcodes of the core protocol, for the error records.
uint8_t opcodeOf(const std::string& name) {
  // Built once on first use. A name that is not listed gives opcode 0, so a new request that can
  // fail needs an entry here for its error records to be right.
  static const std::map<std::string, uint8_t> kOpcodes = {
      {"CreateWindow", 1},        {"ChangeWindowAttributes", 2},
      {"GetWindowAttributes", 3}, {"DestroyWindow", 4},
      {"MapWindow", 8},           {"ConfigureWindow", 12},
      {"GetGeometry", 14},        {"InternAtom", 16},
      {"ChangeProperty", 18},     {"GetInputFocus", 43},
      {"CreatePixmap", 53},       {"FreePixmap", 54},
      {"CreateGC", 55},           {"ClearArea", 61},
      {"PutImage", 72},           {"GetKeyboardMapping", 101},
      {"GetModifierMapping", 119}};
  auto it = kOpcodes.find(name);
  return it == kOpcodes.end() ? 0 : it->second;
}

}  // namespace

// One client connection. Its requests act on the server's tables, so two connections see each
// other's windows and pixmaps, while the shut flag, the pending atom replies and the list of
// created windows belong to the connection alone.
class FakeX11Conn final : public X11Conn {
 public:
  // The dialer already holds mu_ when it constructs a connection, so no lock is taken here.
  explicit FakeX11Conn(FakeX11Server* s) : s_(s), setup_(s->setup_) {}

  // Closing marks every window this connection created as gone, and their children with them.
  // Pixmaps stay registered, so LivePixmaps still shows those that were not freed.
  ~FakeX11Conn() override {
    std::lock_guard lock(s_->mu_);
    // A count above zero means a thread is still inside WaitForEvent on this connection; the flag
    // lets a test detect that wrong order of teardown.
    if (waiting_ > 0) s_->disconnectedUnderBlocked_ = true;
    --s_->open_;
    // The server drops the windows of a closed connection.
    for (uint32_t id : created_) s_->destroyLocked(id);
    s_->log_.push_back(FakeRequest{"Disconnect", false, 0, {}, 0});
  }

  // Needs no lock: it returns the connection's own copy, made at construction.
  const X11Setup& Setup() const override { return setup_; }

  // Ids come from a server-wide counter, so connections do not hand out the same one. After
  // Shutdown or ExhaustIds it fails with ErrEOF; calls are not logged.
  std::expected<uint32_t, base::Error> GenerateId() override {
    std::lock_guard lock(s_->mu_);
    if (shut_ || s_->idsExhausted_) return base::Unexpected(base::ErrEOF);
    return s_->nextId_++;
  }

  std::expected<X11WindowAttributes, base::Error> GetWindowAttributes(uint32_t window) override {
    std::lock_guard lock(s_->mu_);
    // Logged before the failure checks, so requests that fail show up in the log as well.
    s_->log_.push_back(FakeRequest{"GetWindowAttributes", true, window, {}, 0});
    if (auto err = fail("GetWindowAttributes", window)) return base::Unexpected(*err);
    const FakeWindow* w = live(window);
    if (w == nullptr)
      return base::Unexpected(error("GetWindowAttributes", kX11ErrorWindow, window));
    // Map state 2 is viewable and 0 is unmapped in the protocol. Only the window's own flag
    // counts; its ancestors are not looked at.
    return X11WindowAttributes{w->windowClass, w->visual, static_cast<uint8_t>(w->mapped ? 2 : 0),
                               w->eventMask};
  }

  std::expected<X11Geometry, base::Error> GetGeometry(uint32_t drawable) override {
    std::lock_guard lock(s_->mu_);
    s_->log_.push_back(FakeRequest{"GetGeometry", true, drawable, {}, 0});
    if (auto err = fail("GetGeometry", drawable)) return base::Unexpected(*err);
    const FakeWindow* w = live(drawable);
    if (w == nullptr) return base::Unexpected(error("GetGeometry", kX11ErrorDrawable, drawable));
    // CreateWindow stores no position, so the origin is reported as 0, 0.
    return X11Geometry{w->root, w->depth, 0, 0, w->width, w->height};
  }

  Cookie CreateWindow(Send send, uint8_t depth, uint32_t id, uint32_t parent, int16_t x, int16_t y,
                      uint16_t width, uint16_t height, uint16_t borderWidth, uint16_t windowClass,
                      uint32_t visual, uint32_t valueMask,
                      std::span<const uint32_t> values) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"CreateWindow",
                  send == Send::kChecked,
                  id,
                  {depth, parent, x, y, width, height, borderWidth, windowClass, visual, valueMask},
                  0};
    // The attribute values follow the ten fixed arguments, so value i is found at args[10 + i] of
    // the log record.
    for (uint32_t v : values) r.args.push_back(v);
    std::optional<base::Error> err = fail("CreateWindow", id);
    if (!err) {
      const FakeWindow* p = live(parent);
      if (p == nullptr) {
        err = error("CreateWindow", kX11ErrorWindow, parent);
      } else {
        FakeWindow w;
        w.parent = parent;
        w.root = p->root;
        w.windowClass = windowClass;
        // A visual or depth of 0 means copy from parent, as in the protocol.
        w.visual = visual == 0 ? p->visual : visual;
        w.depth = depth == 0 ? p->depth : depth;
        w.width = width;
        w.height = height;
        // Read by position and not through valueMask: callers are expected to put two other values
        // before the event mask. With fewer than three values the mask is 0.
        w.eventMask = values.size() >= 3 ? values[2] : 0;
        s_->windows_[id] = w;
        // Remembered so that the destructor can drop the window.
        created_.push_back(id);
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie ChangeProperty(Send send, uint8_t mode, uint32_t window, uint32_t property, uint32_t type,
                        uint8_t format, uint32_t count, std::span<const uint8_t> data) override {
    std::lock_guard lock(s_->mu_);
    // Only the length of the data goes into the log; the bytes themselves are kept in the window's
    // property table.
    FakeRequest r{"ChangeProperty",
                  send == Send::kChecked,
                  window,
                  {mode, property, type, format, count},
                  data.size()};
    std::optional<base::Error> err = fail("ChangeProperty", window);
    if (!err) {
      FakeWindow* w = live(window);
      if (w == nullptr) {
        err = error("ChangeProperty", kX11ErrorWindow, window);
      } else if (property == 0 || type == 0) {
        err = error("ChangeProperty", 5, property);  // Atom error
      } else {
        // The new data replaces the old value whole; mode appears only in the log.
        w->properties[property] = std::vector<uint8_t>(data.begin(), data.end());
        w->propertyTypes[property] = type;
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie InternAtom(bool onlyIfExists, std::string_view name) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"InternAtom", true, 0, {onlyIfExists ? 1 : 0}, name.size()};
    std::optional<base::Error> err = fail("InternAtom", 0);
    // finish has to run first, because the reply is stored under the sequence number it assigns.
    const Cookie c = finish(std::move(r), Send::kChecked, err);
    if (!err) {
      // A known name keeps its atom, and the counter moves on only when a name is new.
      auto [it, inserted] = s_->atoms_.try_emplace(std::string(name), s_->nextAtom_);
      if (inserted) ++s_->nextAtom_;
      atomReplies_[c.sequence] = it->second;
    }
    return c;
  }

  // Each result can be collected once. An error is looked up first and removed, then the stored
  // atom; a cookie with neither, such as one already used, gives ErrEOF. Replies stored before
  // Shutdown can still be collected after it.
  std::expected<uint32_t, base::Error> InternAtomReply(Cookie cookie) override {
    std::lock_guard lock(s_->mu_);
    if (auto failed = s_->failed_.find(cookie.sequence); failed != s_->failed_.end()) {
      // Copied before the erase, which destroys the stored error.
      const base::Error err = failed->second;
      s_->failed_.erase(failed);
      return base::Unexpected(err);
    }
    auto it = atomReplies_.find(cookie.sequence);
    if (it == atomReplies_.end()) return base::Unexpected(base::ErrEOF);
    const uint32_t atom = it->second;
    atomReplies_.erase(it);
    return atom;
  }

  Cookie CreateGC(Send send, uint32_t gc, uint32_t drawable, uint32_t valueMask,
                  std::span<const uint32_t> values) override {
    std::lock_guard lock(s_->mu_);
    // The drawable is logged as the resource; the new GC's id is args[0].
    FakeRequest r{"CreateGC", send == Send::kChecked, drawable, {gc, valueMask}, 0};
    for (uint32_t v : values) r.args.push_back(v);
    std::optional<base::Error> err = fail("CreateGC", drawable);
    if (!err) {
      if (!drawableLive(drawable)) {
        err = error("CreateGC", kX11ErrorDrawable, drawable);
      } else {
        s_->gcs_.insert(gc);
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie CreatePixmap(Send send, uint8_t depth, uint32_t pixmap, uint32_t drawable, uint16_t width,
                      uint16_t height) override {
    std::lock_guard lock(s_->mu_);
    // The drawable is logged as the resource and the new pixmap's id is args[1], which a test
    // needs in order to match it with a later FreePixmap.
    FakeRequest r{
        "CreatePixmap", send == Send::kChecked, drawable, {depth, pixmap, width, height}, 0};
    std::optional<base::Error> err = fail("CreatePixmap", drawable);
    if (!err) {
      if (!drawableLive(drawable)) {
        err = error("CreatePixmap", kX11ErrorDrawable, drawable);
      } else {
        s_->pixmaps_.insert(pixmap);
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie PutImage(Send send, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                  uint16_t height, int16_t dstX, int16_t dstY, uint8_t leftPad, uint8_t depth,
                  std::span<const uint8_t> data) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"PutImage",
                  send == Send::kChecked,
                  drawable,
                  {format, gc, width, height, dstX, dstY, leftPad, depth},
                  data.size()};
    std::optional<base::Error> err = fail("PutImage", drawable);
    // Only the drawable is checked. The graphics context, geometry and data length go to the log
    // for the test to compare.
    if (!err && !drawableLive(drawable)) err = error("PutImage", kX11ErrorDrawable, drawable);
    return finish(std::move(r), send, err);
  }

  Cookie ChangeWindowAttributes(Send send, uint32_t window, uint32_t valueMask,
                                std::span<const uint32_t> values) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"ChangeWindowAttributes", send == Send::kChecked, window, {valueMask}, 0};
    for (uint32_t v : values) r.args.push_back(v);
    std::optional<base::Error> err = fail("ChangeWindowAttributes", window);
    if (!err) {
      FakeWindow* w = live(window);
      if (w == nullptr) {
        err = error("ChangeWindowAttributes", kX11ErrorWindow, window);
      } else if (valueMask == 1 && !values.empty()) {
        // Mask 1 selects the background pixmap, the lowest attribute bit, so its value is first.
        // Other masks are logged and leave the window unchanged.
        w->backPixmap = values[0];
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie ConfigureWindow(Send send, uint32_t window, uint16_t valueMask,
                         std::span<const uint32_t> values) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"ConfigureWindow", send == Send::kChecked, window, {valueMask}, 0};
    for (uint32_t v : values) r.args.push_back(v);
    std::optional<base::Error> err = fail("ConfigureWindow", window);
    if (!err) {
      FakeWindow* w = live(window);
      if (w == nullptr) {
        err = error("ConfigureWindow", kX11ErrorWindow, window);
      } else if (valueMask == 12 && values.size() == 2) {
        // Mask 12 is 4 | 8, the width and height bits, and values come in bit order: 640, 480
        // makes the window 640 wide and 480 high. Other combinations are only logged.
        w->width = static_cast<uint16_t>(values[0]);
        w->height = static_cast<uint16_t>(values[1]);
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie MapWindow(Send send, uint32_t window) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"MapWindow", send == Send::kChecked, window, {}, 0};
    std::optional<base::Error> err = fail("MapWindow", window);
    if (!err) {
      FakeWindow* w = live(window);
      if (w == nullptr) {
        err = error("MapWindow", kX11ErrorWindow, window);
      } else {
        w->mapped = true;
      }
    }
    return finish(std::move(r), send, err);
  }

  Cookie ClearArea(Send send, bool exposures, uint32_t window, int16_t x, int16_t y, uint16_t width,
                   uint16_t height) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{
        "ClearArea", send == Send::kChecked, window, {exposures ? 1 : 0, x, y, width, height}, 0};
    std::optional<base::Error> err = fail("ClearArea", window);
    // Clearing changes no state and produces no expose event; the request only has to name a live
    // window.
    if (!err && live(window) == nullptr) err = error("ClearArea", kX11ErrorWindow, window);
    return finish(std::move(r), send, err);
  }

  Cookie FreePixmap(Send send, uint32_t pixmap) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"FreePixmap", send == Send::kChecked, pixmap, {}, 0};
    std::optional<base::Error> err = fail("FreePixmap", pixmap);
    if (!err) {
      // Erasing doubles as the existence check, so freeing the same pixmap twice reports a Pixmap
      // error the second time.
      if (s_->pixmaps_.erase(pixmap) == 0) err = error("FreePixmap", kBadPixmap, pixmap);
    }
    return finish(std::move(r), send, err);
  }

  Cookie DestroyWindow(Send send, uint32_t window) override {
    std::lock_guard lock(s_->mu_);
    FakeRequest r{"DestroyWindow", send == Send::kChecked, window, {}, 0};
    std::optional<base::Error> err = fail("DestroyWindow", window);
    if (!err) {
      if (live(window) == nullptr) {
        err = error("DestroyWindow", kX11ErrorWindow, window);
      } else {
        // Takes the children down too. The id stays in created_, which does no harm, because
        // destroying a window that is already gone returns at once.
        s_->destroyLocked(window);
      }
    }
    return finish(std::move(r), send, err);
  }

  // The reply carries no data; the call only shows whether the connection still answers.
  base::Status GetInputFocus() override {
    std::lock_guard lock(s_->mu_);
    s_->log_.push_back(FakeRequest{"GetInputFocus", true, 0, {}, 0});
    if (auto err = fail("GetInputFocus", 0)) return base::Unexpected(*err);
    return base::OkStatus();
  }

  std::expected<X11KeyboardMapping, base::Error> GetKeyboardMapping(uint8_t firstKeycode,
                                                                    uint8_t count) override {
    std::lock_guard lock(s_->mu_);
    s_->log_.push_back(FakeRequest{"GetKeyboardMapping", true, 0, {firstKeycode, count}, 0});
    if (auto err = fail("GetKeyboardMapping", 0)) return base::Unexpected(*err);
    // The whole configured table is returned whatever range was asked for; the range can be
    // checked in the log.
    return s_->keyboard_;
  }

  std::expected<X11ModifierMapping, base::Error> GetModifierMapping() override {
    std::lock_guard lock(s_->mu_);
    s_->log_.push_back(FakeRequest{"GetModifierMapping", true, 0, {}, 0});
    if (auto err = fail("GetModifierMapping", 0)) return base::Unexpected(*err);
    return s_->modifiers_;
  }

  // Collecting an error removes it, so a second Check of the same cookie succeeds. Errors of
  // unchecked requests are not stored and cannot be seen here.
  base::Status Check(Cookie cookie) override {
    std::lock_guard lock(s_->mu_);
    auto it = s_->failed_.find(cookie.sequence);
    if (it == s_->failed_.end()) return base::OkStatus();
    const base::Error err = it->second;
    s_->failed_.erase(it);
    return base::Unexpected(err);
  }

  // Delivers no events: it blocks until this connection is shut down and then returns false. Both
  // counters change under the lock, waiting_ for the destructor of this connection and blocked_
  // for the total that BlockedDrains reports.
  bool WaitForEvent() override {
    std::unique_lock lock(s_->mu_);
    ++waiting_;
    ++s_->blocked_;
    // The wait releases the mutex, so other requests can go on meanwhile. The predicate covers
    // spurious wakeups and a Shutdown that came before the wait.
    s_->wake_.wait(lock, [this] { return shut_; });
    --waiting_;
    --s_->blocked_;
    return false;
  }

  // May be called repeatedly; only the first call is logged. From then on, requests that consult
  // fail get ErrEOF.
  void Shutdown() override {
    std::lock_guard lock(s_->mu_);
    if (!shut_) s_->log_.push_back(FakeRequest{"Shutdown", false, 0, {}, 0});
    shut_ = true;
    // All connections share wake_, so every waiter has to be woken; each rechecks its own shut_
    // and the others go back to waiting. Waking just one could pick a thread of another
    // connection.
    s_->wake_.notify_all();
  }

 private:
  base::Error error(const std::string& name, uint8_t code, uint32_t resource) {
    return RequestError(code, opcodeOf(name), 0, resource);
  }

  // fail: the injected result of this request, if any; every request on a
  // shut connection fails as on a closed socket.
  std::optional<base::Error> fail(const std::string& name, uint32_t resource) {
    // Tested before the countdown, so requests on a shut connection do not use up injected
    // failures.
    if (shut_) return base::Error(base::ErrEOF);
    auto it = s_->failures_.find(name);
    if (it == s_->failures_.end()) return std::nullopt;
    std::optional<base::Error> out;
    auto& list = it->second;
    for (auto entry = list.begin(); entry != list.end();) {
      // Every pending entry for this name counts down on each request. An entry with nth = 2 goes
      // 2 -> 1 on the first request and 1 -> 0 on the second, which fails. If two entries reach
      // zero together, the later one decides the error and both are removed.
      if (--entry->first == 0) {
        // Code 0 stands for a lost connection and not for a protocol error.
        out = entry->second == 0 ? base::Error(base::ErrEOF) : error(name, entry->second, resource);
        entry = list.erase(entry);
      } else {
        ++entry;
      }
    }
    return out;
  }

  // Destroyed windows stay in the table with gone set, so they must be treated as missing here.
  // The caller holds mu_, and the pointer may be used only while it does.
  FakeWindow* live(uint32_t id) {
    auto it = s_->windows_.find(id);
    if (it == s_->windows_.end() || it->second.gone) return nullptr;
    return &it->second;
  }

  // A drawable is a window or a pixmap, and the two are kept in separate tables.
  bool drawableLive(uint32_t id) { return live(id) != nullptr || s_->pixmaps_.count(id) > 0; }

  // The common end of requests that return a cookie. Every one is logged and takes a sequence
  // number, whether it failed or not, so log order is the order of processing. A checked error
  // waits in failed_ for Check or InternAtomReply; an unchecked one only raises the counter.
  Cookie finish(FakeRequest r, Send send, std::optional<base::Error> err) {
    s_->log_.push_back(std::move(r));
    const uint32_t seq = s_->nextSequence();
    if (err && send == Send::kChecked) {
      s_->failed_.emplace(seq, *err);
    } else if (err) {
      ++s_->uncheckedErrors_;
    }
    return Cookie{seq};
  }

  // Not owned; even the destructor uses it, so the server has to live longer than its connections.
  FakeX11Server* s_;
  X11Setup setup_;
  // Guarded by the server's mu_, like waiting_ and the containers below.
  bool shut_ = false;
  int waiting_ = 0;
  std::map<uint32_t, uint32_t> atomReplies_;
  // May still list windows that have since been destroyed.
  std::vector<uint32_t> created_;
};

// Sets up one screen with a root window and an 800x600 parent window, so tests can create children
// without preparing anything.
FakeX11Server::FakeX11Server() {
  // 0 is least significant byte first in the protocol.
  setup_.imageByteOrder = 0;
  setup_.maximumRequestLength = 65535;
  setup_.minKeycode = 8;
  setup_.maxKeycode = 255;
  // Each entry gives depth, bits per pixel and row padding in bits; a depth 24 pixel thus takes 32
  // bits.
  setup_.pixmapFormats = {{1, 1, 32}, {8, 8, 32}, {24, 32, 32}, {32, 32, 32}};
  X11Screen screen;
  screen.root = kRoot;
  // The depth 8 visual is not TrueColor and has no colour masks, so code that picks a visual meets
  // one it cannot pack colours for.
  screen.depths = {
      X11Depth{24, {X11VisualType{kVisual24, kX11VisualTrueColor, 0xFF0000, 0xFF00, 0xFF}}},
      X11Depth{8, {X11VisualType{kVisualPseudo, 3, 0, 0, 0}}},
      X11Depth{32, {X11VisualType{kVisual32, kX11VisualTrueColor, 0xFF0000, 0xFF00, 0xFF}}},
  };
  setup_.screens.push_back(screen);
  FakeWindow root;
  root.root = kRoot;
  root.visual = kVisual24;
  root.depth = 24;
  root.width = 1920;
  root.height = 1080;
  root.mapped = true;
  windows_[kRoot] = root;
  // Copied from the root, so it shares the root's visual and depth and is already mapped.
  FakeWindow parent = root;
  parent.parent = kRoot;
  parent.width = 800;
  parent.height = 600;
  windows_[kParent] = parent;
}

void FakeX11Server::AddWindow(uint32_t id, FakeWindow window) {
  std::lock_guard lock(mu_);
  // Replaces an existing entry with the same id, including one marked gone.
  windows_[id] = std::move(window);
}

// The caller must hold mu_. Windows are flagged and not erased, so WindowById can still describe
// them and the loop below stays valid while the recursion walks the same table.
void FakeX11Server::destroyLocked(uint32_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end() || it->second.gone) return;
  // Set before visiting the children, so a repeated visit to this window ends at the check above.
  it->second.gone = true;
  for (auto& [child, w] : windows_) {
    if (w.parent == id && !w.gone) destroyLocked(child);
  }
}

// Removes a window from outside any connection, so nothing appears in the log.
void FakeX11Server::DestroyHostWindow(uint32_t id) {
  std::lock_guard lock(mu_);
  destroyLocked(id);
}

// nth counts requests of this name from now on, across all connections, and starts at 1; an entry
// given 0 would step past zero and not fire. Code 0 makes the request fail with ErrEOF.
void FakeX11Server::FailNext(const std::string& name, uint8_t code, int nth) {
  std::lock_guard lock(mu_);
  failures_[name].emplace_back(nth, code);
}

// Affects only the next dial, which uses the error up. A second call before that replaces the
// first error.
void FakeX11Server::FailDial(base::Error error) {
  std::lock_guard lock(mu_);
  dialFailure_ = std::move(error);
}

// Stays in force for all connections; no method here turns it off.
void FakeX11Server::ExhaustIds() {
  std::lock_guard lock(mu_);
  idsExhausted_ = true;
}

void FakeX11Server::SetKeyboard(X11KeyboardMapping mapping, X11ModifierMapping modifiers) {
  std::lock_guard lock(mu_);
  keyboard_ = std::move(mapping);
  modifiers_ = std::move(modifiers);
}

// The returned function captures this, so it must not be called after the server is gone.
X11Dialer FakeX11Server::Dialer() {
  return [this]() -> std::expected<std::unique_ptr<X11Conn>, base::Error> {
    std::lock_guard lock(mu_);
    // Counts attempts, so a dial that fails is included, while open_ rises only on success.
    ++dials_;
    if (dialFailure_) {
      base::Error err = *dialFailure_;
      dialFailure_.reset();
      return base::Unexpected(err);
    }
    ++open_;
    log_.push_back(FakeRequest{"Connect", false, 0, {}, 0});
    return std::unique_ptr<X11Conn>(std::make_unique<FakeX11Conn>(this));
  };
}

std::vector<FakeRequest> FakeX11Server::Log() const {
  std::lock_guard lock(mu_);
  return log_;
}

std::vector<std::string> FakeX11Server::Names() const { return NamesSince(0); }

// Names from position from onwards, with "!" after checked requests, as in "PutImage!". A start at
// or past the end gives an empty list. Take LogSize before an action and pass it here to see only
// what the action sent.
std::vector<std::string> FakeX11Server::NamesSince(size_t from) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (size_t i = from; i < log_.size(); ++i) {
    out.push_back(log_[i].checked ? log_[i].name + "!" : log_[i].name);
  }
  return out;
}

size_t FakeX11Server::LogSize() const {
  std::lock_guard lock(mu_);
  return log_.size();
}

// Positions taken earlier from LogSize no longer fit after this. Counters and tables are kept.
void FakeX11Server::ClearLog() {
  std::lock_guard lock(mu_);
  log_.clear();
}

// Returns a copy, and also finds destroyed windows, so check gone; nullopt means the id was never
// in the table.
std::optional<FakeWindow> FakeX11Server::WindowById(uint32_t id) const {
  std::lock_guard lock(mu_);
  auto it = windows_.find(id);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::set<uint32_t> FakeX11Server::LivePixmaps() const {
  std::lock_guard lock(mu_);
  return pixmaps_;
}

// 0 means the name has not been interned; asking does not create it.
uint32_t FakeX11Server::AtomByName(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = atoms_.find(name);
  return it == atoms_.end() ? 0 : it->second;
}

int FakeX11Server::Dials() const {
  std::lock_guard lock(mu_);
  return dials_;
}

int FakeX11Server::OpenConnections() const {
  std::lock_guard lock(mu_);
  return open_;
}

// Counts the threads now inside WaitForEvent over all connections, so a test can wait for a reader
// to block before it goes on.
int FakeX11Server::BlockedDrains() const {
  std::lock_guard lock(mu_);
  return blocked_;
}

// Once set by a connection's destructor, this stays true.
bool FakeX11Server::DisconnectedUnderBlockedDrain() const {
  std::lock_guard lock(mu_);
  return disconnectedUnderBlocked_;
}

// Includes unchecked requests sent after Shutdown, since those fail too.
int FakeX11Server::UncheckedErrors() const {
  std::lock_guard lock(mu_);
  return uncheckedErrors_;
}

}  // namespace velmor::ui::native::testutil
