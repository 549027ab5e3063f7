/*
 * Writes fault reports to standard error. logPanic formats the entry, the fault and the call stack
 * into one text and hands it to logLine, which writes straight to the descriptor without
 * allocating.
 */
#include "velmor/pkg/plugin/panic.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/format.h"

namespace velmor::plugin {

namespace {

constexpr int kMaxFrames = 64;

// The current thread's call stack, one frame per line.
std::string callStack() {
  void* frames[kMaxFrames];
  const int n = backtrace(frames, kMaxFrames);
  std::string out;
  char** names = backtrace_symbols(frames, n);
  for (int i = 0; i < n; ++i) {
    if (i > 0) out.push_back('\n');
    if (names != nullptr) {
      out += names[i];
    } else {
      out += base::Format("0x%x", reinterpret_cast<uintptr_t>(frames[i]));
    }
  }
  // The names come as one malloc block, so one free is enough; a null block is fine too.
  std::free(names);
  return out;
}

}  // namespace

void logLine(std::string_view text) noexcept {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // write may take only part of the text, so the loop goes on from there. An interrupted call is
    // repeated; another error drops the rest.
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void logPanic(std::string_view entry, std::string_view fault) noexcept {
  try {
    logLine(base::Format("velmor: panic in %s: %v\n%s\n", entry, fault, callStack()));
  } catch (...) {
    // Out of memory while formatting: the line without its stack.
    logLine("velmor: panic in ");
    logLine(entry);
    logLine(": ");
    logLine(fault);
    logLine("\n\n");
  }
}

}  // namespace velmor::plugin
