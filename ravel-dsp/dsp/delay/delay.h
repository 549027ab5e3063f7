// File: ravel-dsp/dsp/delay/delay.h
//
// A fixed delay: a ring buffer of 64-bit samples with one write position.
// `New(768)` makes a line of 768 zeros; reading at delay 0 before each `Write`
// yields the sample written 768 writes earlier (0 until the line has been
// filled once), which holds a signal back by exactly the line's length:
//
//   auto line = ravel::dsp::delay::New(768);
//   if (!line) return base::Unexpected(line.error());
//   double oldest = line->Read(0);
//   line->Write(x);
//
// `Read` takes any delay: it is reduced modulo the length (a Euclidean
// modulo, so negative delays and delays of a whole turn or more name a valid
// slot too). Construction allocates the ring once; `Read`, `Write` and `Reset`
// allocate nothing, lock nothing and never throw, so they run on the audio
// thread. A line is used by one thread at a time.
#ifndef RAVEL_DSP_DSP_DELAY_DELAY_H_
#define RAVEL_DSP_DSP_DELAY_DELAY_H_

#include <expected>
#include <functional>
#include <initializer_list>
#include <vector>

#include "base/error.h"

namespace ravel::dsp::delay {

class Line;

// Option: a function applied to a new line by `New`, after the defaults are
// set, in the order given. Empty options are skipped.
using Option = std::function<void(Line&)>;

// New(size, options): a line of `size` zeros with the write position at slot
// 0, then the options applied. A size of 0 or less gives the error
// "delay size must be > 0: <size>" and no line.
[[nodiscard]] std::expected<Line, base::Error> New(
    int size, std::initializer_list<Option> options = {});

class Line {
 public:
  Line(Line&&) noexcept = default;
  Line& operator=(Line&&) noexcept = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // Len(): the ring length.
  int Len() const noexcept { return static_cast<int>(buffer.size()); }

  // Write(sample): stores the sample at the write position and advances the
  // position by one, back to slot 0 at the end of the ring. A line of length
  // 0 (only a moved-from line) ignores the sample.
  void Write(double sample) noexcept;

  // Read(delay): the sample in slot (write position - delay) modulo the
  // length, the modulo taken the Euclidean way (always 0 .. length-1). At
  // delay 0, read before the next Write, that is the oldest sample: the one
  // written length writes earlier. Delay d (1 <= d <= length) is the sample
  // written d writes ago. A line of length 0 reads 0.
  double Read(int delay) const noexcept;

  // Reset(): every sample 0, the write position back to slot 0 and the
  // all-pass state cleared; the length stays.
  void Reset() noexcept;

 private:
  friend std::expected<Line, base::Error> New(int size,
                                              std::initializer_list<Option>);
  explicit Line(int size);

  std::vector<double> buffer;  // the ring; its size is fixed at construction
  int writePos = 0;            // the slot the next Write fills
  int mode = 1;                // interpolation mode for fractional reading
  int sincHalfN = 8;           // half-length of a windowed-sinc interpolator
  double allpassState = 0;     // state of an all-pass interpolator
};

}  // namespace ravel::dsp::delay

#endif  // RAVEL_DSP_DSP_DELAY_DELAY_H_
