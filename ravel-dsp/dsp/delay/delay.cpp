/*
 * A ring of doubles in which one index serves both directions: Write fills the slot at the index
 * and advances it, Read counts back from it. New checks the size before constructing, so a
 * negative length is not cast to an unsigned one there.
 */
#include "ravel-dsp/dsp/delay/delay.h"

#include <algorithm>

#include "base/format.h"

namespace ravel::dsp::delay {

Line::Line(int size) : buffer(static_cast<std::size_t>(size), 0.0) {}

std::expected<Line, base::Error> New(int size,
                                     std::initializer_list<Option> options) {
  if (size <= 0) {
    return base::Unexpected(base::Errorf("delay size must be > 0: %d", size));
  }
  Line line(size);
  for (const Option& option : options) {
    if (option) option(line);
  }
  return line;
}

void Line::Write(double sample) noexcept {
  const int len = Len();
  if (len == 0) return;
  buffer[static_cast<std::size_t>(writePos)] = sample;
  ++writePos;
  if (writePos >= len) writePos = 0;
}

double Line::Read(int delay) const noexcept {
  const int len = Len();
  // An empty ring would make the remainder below a division by zero.
  if (len == 0) return 0;
  // Reduce the delay first so that (writePos - delay) cannot overflow, then
  // fold a negative remainder back into 0 .. len-1.
  int d = delay % len;
  if (d < 0) d += len;
  // With len 5, writePos 2 and delay -1, d is 4 and the slot goes from -2 to 3.
  int slot = writePos - d;
  if (slot < 0) slot += len;
  return buffer[static_cast<std::size_t>(slot)];
}

void Line::Reset() noexcept {
  std::fill(buffer.begin(), buffer.end(), 0.0);
  writePos = 0;
  allpassState = 0;
}

}  // namespace ravel::dsp::delay
