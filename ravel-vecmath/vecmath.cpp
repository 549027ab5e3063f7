#include "ravel-vecmath/vecmath.h"

#include <mutex>

#include "ravel-vecmath/arch/amd64/avx2/avx2.h"
#include "ravel-vecmath/arch/amd64/sse2/sse2.h"
#include "ravel-vecmath/arch/generic/generic.h"
#include "ravel-vecmath/internal/registry/registry.h"

namespace ravel::vecmath {

void RegisterOperations() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Widest form first; every form is registered whatever the processor,
    // and none of them runs here.
    registry::Global.Register(arch::amd64::avx2::Entry());
    registry::Global.Register(arch::amd64::sse2::Entry());
    registry::Global.Register(arch::generic::Entry());
  });
}

}  // namespace ravel::vecmath
