// File: base/testutil/sweep.h
//
// Long sweeps (every length to 2^20, every registry row under every feature
// set) run in full in the normal build; the sanitizer stage of CI sets
// AMBIVOX_QUICK_SWEEPS=1 and the same tests then run a representative subset
// (the sizes a test marks as essential, every k-th of the rest). No case is
// ever dropped from the normal run.
//
//   for (std::size_t n : sizes)
//     if (base::testutil::Sampled(i++)) Check(n);
#ifndef BASE_TESTUTIL_SWEEP_H_
#define BASE_TESTUTIL_SWEEP_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace base::testutil {

// FullSweeps(): false when AMBIVOX_QUICK_SWEEPS is set to a non-empty value
// other than "0".
inline bool FullSweeps() {
  const char* v = std::getenv("AMBIVOX_QUICK_SWEEPS");
  return v == nullptr || *v == '\0' || std::strcmp(v, "0") == 0;
}

// Sampled(i, every): true for every case in a full sweep; in a quick sweep
// only for every `every`-th index (0, every, 2*every, ...).
inline bool Sampled(std::size_t i, std::size_t every = 8) {
  return FullSweeps() || every == 0 || i % every == 0;
}

}  // namespace base::testutil

#endif  // BASE_TESTUTIL_SWEEP_H_
