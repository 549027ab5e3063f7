// The library's start-up step: the codelet registries, created and filled.
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft {

void RegisterCodelets() {
  // Both registries are created (and filled, with the mixed-radix stage
  // kernels) together on the first call of either.
  (void)registry::Registry64();
  (void)registry::Registry128();
}

}  // namespace ravel::fft
