/*
 * Throws the given text as a Fault, so control never returns.
 */
#include "base/fault.h"

namespace base {

void Panic(const std::string& text) { throw Fault(text); }

}  // namespace base
