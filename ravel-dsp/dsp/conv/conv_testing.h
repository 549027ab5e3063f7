// File: ravel-dsp/dsp/conv/conv_testing.h
//
// Test support for the convolution's tests: a look at the stages a
// convolution built.
//
//   convAccess::Stages(conv)   the stages, in order of increasing partition
//                              size (each with the fftEngine it transforms
//                              through)
#ifndef RAVEL_DSP_DSP_CONV_CONV_TESTING_H_
#define RAVEL_DSP_DSP_CONV_CONV_TESTING_H_

#include <span>

#include "ravel-dsp/dsp/conv/conv.h"

namespace ravel::dsp::conv {

struct convAccess {
  static std::span<const partStageT> Stages(const PartitionedConvolutionT& conv) {
    return conv.stages;
  }
};

}  // namespace ravel::dsp::conv

#endif  // RAVEL_DSP_DSP_CONV_CONV_TESTING_H_
