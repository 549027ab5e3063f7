/*
 * Turns a failed length or dither-index test into a fault, before any kernel touches data.
 */
#include "ravel-vecmath/arch/checked.h"

#include "base/fault.h"

namespace ravel::vecmath::arch {

void checkLengths(bool equal) { base::Check(equal, "vecmath: slice length mismatch"); }

// Tested at 64 bits, before callers narrow it to 32: 2^32 would otherwise become 0.
void checkDitherIndex(std::int64_t pos) { base::Check(pos >= 0 && pos < 64, "index out of range"); }

}  // namespace ravel::vecmath::arch
