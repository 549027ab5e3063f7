// File: velmor/pkg/plugin/panic.h
//
// Fault recovery of the bridge entries. Every entry runs its whole body
// inside recoverPanic / recoverPanicResult: any exception thrown by the logic
// it calls (a base::Fault, std::out_of_range, std::bad_alloc, anything) is
// caught there, logged as one write to the standard error stream
//
//   velmor: panic in <entry>: <fault>\n<call stack>\n
//
// and the entry returns its family's value. Nothing else is undone. The
// message is formatted only when a fault is caught, so arming the recovery
// costs nothing on the audio path.
#ifndef VELMOR_PKG_PLUGIN_PANIC_H_
#define VELMOR_PKG_PLUGIN_PANIC_H_

#include <exception>
#include <string_view>
#include <utility>

namespace velmor::plugin {

// logPanic(entry, fault): writes the panic line with the current thread's
// call stack. Never throws.
void logPanic(std::string_view entry, std::string_view fault) noexcept;

// logLine(text): writes `text` to the standard error stream in one write.
// Never throws.
void logLine(std::string_view text) noexcept;

// recoverPanicResult(entry, onFault, body): body(), or onFault after a
// caught fault.
template <class R, class F>
R recoverPanicResult(const char* entry, R onFault, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    logPanic(entry, e.what());
  } catch (...) {
    logPanic(entry, "unknown exception");
  }
  return onFault;
}

// recoverPanic(entry, body): body(); a caught fault is logged.
template <class F>
void recoverPanic(const char* entry, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (const std::exception& e) {
    logPanic(entry, e.what());
  } catch (...) {
    logPanic(entry, "unknown exception");
  }
}

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_PANIC_H_
