// The module's ordered start-up: each subsystem's initialiser, in dependency
// order. Run once by base::ModuleStartup(), which every entry point calls.
#include "base/startup.h"
#include "ravel-dsp/dsp/window/window.h"
#include "ravel-fft/fft.h"
#include "ravel-vecmath/vecmath.h"
#include "velmor-plugins/plugins/spatial/ambivox/ambivox.h"

extern "C" void ambivox_startup_steps() {
  // FFT: every codelet row in the two codelet registries and the mixed-radix
  // stage kernels (before anything that plans a transform).
  ravel::fft::RegisterCodelets();
  // Vector math: the entries of its three forms in the operation registry.
  ravel::vecmath::RegisterOperations();
  // DSP: the window metadata table.
  ravel::dsp::window::InitMetadata();
  // The plug-in: its four editions as one product, which also replaces the
  // factory record. The caption atlases load lazily, on the first editor.
  velmor::plugins::ambivox::NewProduct().MustRegister();
}
