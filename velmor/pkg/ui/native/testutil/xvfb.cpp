/*
 * Runs a private X server as a child process and gives tests a second connection to it, on which
 * they create parent windows and read state and pixels back. XvfbSession::Start ties the steps in
 * the order they need: the server first, then DISPLAY, then the host connection. The HostConn
 * calls share one xcb connection, and those that change windows end in a round trip so that later
 * code sees the result. Pixel checks compare a window read back from the server with a generated
 * picture scaled to the window's size. Descriptor and thread counts taken from /proc show whether
 * a test left something behind.
 */
#include "velmor/pkg/ui/native/testutil/xvfb.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace velmor::ui::native::testutil {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr auto kStopTimeout = std::chrono::seconds(5);

// waitExit: reaps the child within the time limit; false when it is still
// running.
bool waitExit(pid_t pid, std::chrono::steady_clock::duration limit) {
  // A steady clock keeps the limit right when the wall time is changed. The deadline is tested
  // after waitpid, so even a zero limit makes one attempt.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to reap, which counts as gone. An interrupted call
    // falls through and is tried again until the deadline.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Asks first with SIGTERM, so that the server can remove its lock file and socket, and uses
// SIGKILL only after five seconds. The wait also reaps the child; without it a zombie would
// remain. A child that has already exited is simply reaped at once.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (!waitExit(pid, kStopTimeout)) {
    kill(pid, SIGKILL);
    waitExit(pid, kStopTimeout);
  }
}

// Counts the entries of a /proc directory, leaving out "." and "..", or gives -1 when it cannot be
// opened. Reading /proc/self/fd needs a descriptor of its own, which is listed too: with 0, 1 and
// 2 open the loop sees four entries and the result is 3.
int countEntries(const char* dir) {
  DIR* d = opendir(dir);
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n - (std::strcmp(dir, "/proc/self/fd") == 0 ? 1 : 0);  // the directory's own
}

}  // namespace

std::string XvfbPath() {
  if (access("/usr/bin/Xvfb", X_OK) == 0) return "/usr/bin/Xvfb";
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string all(path);
  size_t start = 0;
  // The bound is inclusive because a trailing colon leaves start equal to the size: for "/a:" the
  // second pass starts at 3, finds an empty entry, skips it and ends.
  while (start <= all.size()) {
    const size_t end = all.find(':', start);
    std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/Xvfb";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::expected<std::unique_ptr<Xvfb>, std::string> Xvfb::Start(const std::string& screen) {
  const std::string program = XvfbPath();
  if (program.empty()) return std::unexpected("Xvfb is not installed");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + strerror(errno));
  // The text and the parent's pid are made before the fork, since the child may not allocate
  // memory before exec.
  const std::string fdText = std::to_string(fds[1]);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::unexpected(std::string("fork: ") + strerror(errno));
  }
  if (pid == 0) {
    // Child: dies with the test; only async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come. A changed
    // parent pid reveals that case.
    if (getppid() != parent) _exit(127);
    // Clears the close-on-exec flag in the child alone. The read end keeps its flag and closes at
    // exec.
    fcntl(fds[1], F_SETFD, 0);  // the display number goes through this one
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execl(program.c_str(), "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the write end. Otherwise a server that exits early would give
  // no end of file, and the loop below would wait out the whole time limit.
  close(fds[1]);

  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  bool done = false;
  while (!done) {
    // The remaining time is worked out anew on each pass, so interrupted polls and partial reads
    // cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    // The number may arrive in pieces and is complete only at the newline: "1" followed by "02\n"
    // gives display ":102".
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        done = true;
        break;
      }
      number.push_back(buf[i]);
    }
  }
  close(fds[0]);
  // Reached without a newline after a timeout, an error or an early exit of the child. The child
  // is stopped here because no Xvfb object exists yet to do it.
  if (!done || number.empty()) {
    stop(pid);
    return std::unexpected("Xvfb did not start with screen " + screen);
  }
  return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + number));
}

Xvfb::~Xvfb() { stop(pid_); }

ScopedDisplay::ScopedDisplay(const std::string& display) {
  // The old value is copied, as setenv may invalidate the pointer from getenv. An unset DISPLAY
  // leaves old_ empty, and the destructor then unsets the variable again instead of setting it to
  // an empty string.
  if (const char* old = std::getenv("DISPLAY")) old_ = old;
  setenv("DISPLAY", display.c_str(), 1);
}

ScopedDisplay::~ScopedDisplay() {
  if (old_) {
    setenv("DISPLAY", old_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

std::expected<std::unique_ptr<HostConn>, std::string> HostConn::Connect(
    const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    // xcb_connect returns a connection object even on failure, and it must still be released.
    xcb_disconnect(c);
    return std::unexpected("cannot connect to " + display);
  }
  return std::unique_ptr<HostConn>(new HostConn(c));
}

HostConn::HostConn(xcb_connection_t* c) : c_(c) {
  // Takes the first screen. The pointer refers to setup data owned by the connection, so it is
  // valid only until the disconnect.
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
}

HostConn::~HostConn() { xcb_disconnect(c_); }

std::optional<HostVisual> HostConn::FindVisual(uint8_t depth, uint8_t visualClass) const {
  for (xcb_depth_iterator_t di = xcb_screen_allowed_depths_iterator(screen_); di.rem > 0;
       xcb_depth_next(&di)) {
    if (di.data->depth != depth) continue;
    for (xcb_visualtype_iterator_t vi = xcb_depth_visuals_iterator(di.data); vi.rem > 0;
         xcb_visualtype_next(&vi)) {
      if (vi.data->_class == visualClass) {
        return HostVisual{vi.data->visual_id,  depth,
                          vi.data->_class,     vi.data->red_mask,
                          vi.data->green_mask, vi.data->blue_mask};
      }
    }
  }
  return std::nullopt;
}

// Gives 0 when the server lists no format for the depth.
uint8_t HostConn::PixmapBitsPerPixel(uint8_t depth) const {
  const xcb_format_t* f = xcb_setup_pixmap_formats(Setup());
  uint8_t bpp = 0;
  for (int i = 0; i < xcb_setup_pixmap_formats_length(Setup()); ++i) {
    if (f[i].depth == depth) bpp = f[i].bits_per_pixel;
  }
  return bpp;
}

void HostConn::Sync() {
  // The server handles one client's requests in order, so a reply to this cheap query proves that
  // the earlier ones were processed. The reply itself is not used.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

uint32_t HostConn::TopLevel(uint16_t w, uint16_t h) {
  const uint32_t id = xcb_generate_id(c_);
  const uint32_t values[] = {screen_->black_pixel};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(c_, id);
  Sync();
  return id;
}

uint32_t HostConn::TopLevelOn(const HostVisual& visual, uint16_t w, uint16_t h) {
  const uint32_t colormap = xcb_generate_id(c_);
  xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap, screen_->root, visual.id);
  const uint32_t id = xcb_generate_id(c_);
  // Values must follow the order of the mask bits: back pixel, border pixel, colormap. A window
  // whose depth or visual differs from its parent's needs its own border pixel and colormap,
  // because the inherited defaults would make the server answer with a Match error.
  const uint32_t values[] = {0, 0, colormap};
  xcb_create_window(c_, visual.depth, id, screen_->root, 0, 0, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.id,
                    XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
  xcb_map_window(c_, id);
  Sync();
  return id;
}

uint32_t HostConn::InputOnly(uint16_t w, uint16_t h) {
  const uint32_t id = xcb_generate_id(c_);
  // An InputOnly window must have depth 0 and border width 0, and takes no background.
  xcb_create_window(c_, 0, id, screen_->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c_, id);
  Sync();
  return id;
}

void HostConn::Destroy(uint32_t window) {
  xcb_destroy_window(c_, window);
  Sync();
}

// An empty result means either no children or a failed query.
std::vector<uint32_t> HostConn::Children(uint32_t window) {
  std::vector<uint32_t> out;
  xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
  if (r == nullptr) return out;
  const xcb_window_t* kids = xcb_query_tree_children(r);
  out.assign(kids, kids + xcb_query_tree_children_length(r));
  std::free(r);
  return out;
}

std::optional<HostAttributes> HostConn::Attributes(uint32_t window) {
  xcb_get_window_attributes_reply_t* r =
      xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
  if (r == nullptr) return std::nullopt;
  HostAttributes out{r->_class, r->map_state, r->visual, r->all_event_masks};
  std::free(r);
  return out;
}

std::optional<HostGeometry> HostConn::Geometry(uint32_t window) {
  xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
  if (r == nullptr) return std::nullopt;
  HostGeometry out{r->root, r->depth, r->width, r->height};
  std::free(r);
  return out;
}

std::optional<HostProperty> HostConn::Property(uint32_t window, uint32_t property) {
  // The length is in four-byte units, so at most 4096 bytes of the value are returned. The
  // property is not deleted by reading it.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  if (r == nullptr) return std::nullopt;
  // A reply of type None means that the window lacks the property, which is reported like a failed
  // request.
  if (r->type == XCB_NONE) {
    std::free(r);
    return std::nullopt;
  }
  const uint8_t* v = static_cast<const uint8_t*>(xcb_get_property_value(r));
  HostProperty out{r->type, r->format,
                   std::vector<uint8_t>(v, v + xcb_get_property_value_length(r))};
  std::free(r);
  return out;
}

// Gives 0 both on failure and when onlyIfExists is set and the server does not know the name.
uint32_t HostConn::Atom(const std::string& name, bool onlyIfExists) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c_,
      xcb_intern_atom(c_, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.data()),
      nullptr);
  if (r == nullptr) return 0;
  const uint32_t atom = r->atom;
  std::free(r);
  return atom;
}

// The server refuses the request when the window is not viewable or the rectangle does not fit,
// and the result is then empty.
std::optional<HostImage> HostConn::Image(uint32_t window, uint16_t w, uint16_t h) {
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
  if (r == nullptr) return std::nullopt;
  const uint8_t* d = xcb_get_image_data(r);
  HostImage out{r->depth, std::vector<uint8_t>(d, d + xcb_get_image_data_length(r))};
  std::free(r);
  return out;
}

int OpenDescriptors() { return countEntries("/proc/self/fd"); }
int Threads() { return countEntries("/proc/self/task"); }

ResourceBaseline::ResourceBaseline() {
  std::thread([] {}).join();
  fds = OpenDescriptors();
  threads = Threads();
}

// Both counts must match exactly, so a drop fails as well as a rise. Neither check stops the
// other.
void ResourceBaseline::Expect() const {
  EXPECT_EQ(OpenDescriptors(), fds) << "a descriptor was left open";
  EXPECT_EQ(Threads(), threads) << "a thread was left running";
}

// Never returns null: on failure `why` is set and `host` is empty. Members are destroyed in
// reverse order, so the host disconnects and DISPLAY is restored before the server is stopped.
std::unique_ptr<XvfbSession> XvfbSession::Start(const std::string& screen) {
  auto s = std::make_unique<XvfbSession>();
  auto server = Xvfb::Start(screen);
  if (!server) {
    s->why = server.error();
    return s;
  }
  s->server = std::move(*server);
  s->env = std::make_unique<ScopedDisplay>(s->server->Display());
  auto host = HostConn::Connect(s->server->Display());
  if (!host) {
    s->why = host.error();
    return s;
  }
  s->host = std::move(*host);
  return s;
}

RGBAImage TestPicture(int64_t w, int64_t h, uint32_t seed) {
  RGBAImage img = NewRGBA(Rectangle{0, 0, w, h});
  // The odd multiplier maps different seeds to different starting states, with unsigned arithmetic
  // wrapping at 32 bits.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& b : img.Pix) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    b = static_cast<uint8_t>(state >> 24);
  }
  return img;
}

// Searches the usual depths and all six visual classes. FindVisual gives only the first visual of
// each pair, so a root visual listed later in its group yields id 0.
HostVisual RootVisualOf(HostConn& host) {
  for (uint8_t depth : {uint8_t{24}, uint8_t{16}, uint8_t{32}, uint8_t{8}}) {
    for (uint8_t cls = 0; cls < 6; ++cls) {
      auto v = host.FindVisual(depth, cls);
      if (v && v->id == host.RootVisual()) return *v;
    }
  }
  return HostVisual{};
}

namespace {

// One colour field of a visual, decoded from a pixel value read back from the
// server, and the value an 8-bit component should give in it.
uint32_t Field(uint32_t pixel, uint32_t mask) { return (pixel & mask) >> std::countr_zero(mask); }
// Scales an 8-bit component to the width of the mask, rounding to nearest. Mask 0xF800 has five
// bits, so the maximum is 31 and the value 128 becomes 15.56, then 16.
uint32_t Expected(uint32_t mask, uint8_t value) {
  const double max = std::ldexp(1.0, std::popcount(mask)) - 1.0;
  return static_cast<uint32_t>(std::lround(max * value / 255.0));
}

}  // namespace

int64_t WindowMismatches(HostConn& host, uint32_t window, const HostVisual& visual, int64_t w,
                         int64_t h, const RGBAImage& picture,
                         const std::function<void(int64_t x, int64_t y, uint32_t pixel)>& onMismatch) {
  auto image = host.Image(window, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  if (!image || image->depth != visual.depth) return -1;
  const xcb_setup_t* setup = host.Setup();
  uint8_t bitsPerPixel = 0, pad = 0;
  const xcb_format_t* f = xcb_setup_pixmap_formats(setup);
  for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
    if (f[i].depth == visual.depth) {
      bitsPerPixel = f[i].bits_per_pixel;
      pad = f[i].scanline_pad;
    }
  }
  if (bitsPerPixel == 0) return -1;
  const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  const int64_t bytes = bitsPerPixel / 8;
  // Rows are padded to a multiple of `pad` bits: five pixels of 8 bits with a pad of 32 take 40
  // bits, rounded up to 64, so 8 bytes.
  const int64_t stride = (w * bitsPerPixel + pad - 1) / pad * pad / 8;
  if (static_cast<int64_t>(image->data.size()) != stride * h) return -1;
  const int64_t sw = picture.Bounds.Width();
  const int64_t sh = picture.Bounds.Height();
  // The bits outside the colour masks, for example 0xFF000000 with 8-bit fields in the low three
  // bytes. At other depths this is 0 and the alpha test below holds for every pixel.
  const uint32_t alpha = visual.depth == 32 ? ~(visual.red | visual.green | visual.blue) : 0;
  int64_t wrong = 0;
  for (int64_t y = 0; y < h; ++y) {
    const int64_t sy = y * sh / h;
    for (int64_t x = 0; x < w; ++x) {
      // Scaling two source pixels to four gives sources 0, 0, 1, 1.
      const int64_t sx = x * sw / w;
      const uint8_t* p = picture.Pix.data() + sy * picture.Stride + 4 * sx;
      const uint8_t* q = image->data.data() + y * stride + x * bytes;
      uint32_t pixel = 0;
      for (int64_t i = 0; i < bytes; ++i) {
        // Bytes 10 20 30 40 (hex) become 0x10203040 when the most significant byte comes first,
        // and 0x40302010 otherwise.
        pixel |= uint32_t{q[i]} << (msbFirst ? 8 * (bytes - 1 - i) : 8 * i);
      }
      const bool ok = Field(pixel, visual.red) == Expected(visual.red, p[0]) &&
                      Field(pixel, visual.green) == Expected(visual.green, p[1]) &&
                      Field(pixel, visual.blue) == Expected(visual.blue, p[2]) &&
                      (pixel & alpha) == alpha;
      if (!ok) {
        ++wrong;
        if (onMismatch) onMismatch(x, y, pixel);
      }
    }
  }
  return wrong;
}

void ExpectWindowShows(HostConn& host, uint32_t window, const HostVisual& visual, int64_t w,
                       int64_t h, const RGBAImage& picture) {
  int reported = 0;
  const int64_t wrong =
      WindowMismatches(host, window, visual, w, h, picture, [&](int64_t x, int64_t y, uint32_t pixel) {
        // Reports at most five pixels, so that a wholly wrong window does not flood the output;
        // the total still appears in the last check.
        if (++reported <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is 0x" << std::hex << pixel;
        }
      });
  // This assertion leaves the function, so an unreadable window is not also reported as a wrong
  // count.
  ASSERT_NE(wrong, -1) << "the server gave no image of the window at " << w << "x" << h
                       << " and depth " << int{visual.depth};
  EXPECT_EQ(wrong, 0);
}

}  // namespace velmor::ui::native::testutil
