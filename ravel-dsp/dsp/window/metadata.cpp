// The table of spectral figures of merit, filled once at start-up.
#include "ravel-dsp/dsp/window/window.h"

#include <limits>
#include <map>
#include <mutex>

namespace ravel::dsp::window {
namespace {

std::once_flag metadataOnce;
// The map is a function-local static, so it is constructed on the first call and does not depend
// on the order in which static initialisers run.
std::map<Type, Metadata>& table() {
  static std::map<Type, Metadata> metadata;
  return metadata;
}

}  // namespace

void InitMetadata() {
  // Concurrent callers wait here until the one running the lambda has finished, so on return the
  // table is complete; later calls skip the body.
  std::call_once(metadataOnce, [] {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::map<Type, Metadata>& m = table();
    m[Type::kRectangular] = {"Rectangular", 1.0, -13.3, 1.0, 1.0};
    // The last figure is the square of the one before it, and for the cosine sums that one equals
    // coefficient c0 in window.cpp (Hamming: 0.54, squared 0.2916), so these have to change
    // together.
    m[Type::kHann] = {"Hann", 1.5, -31.5, 0.5, 0.25};
    m[Type::kHamming] = {"Hamming", 1.363, -42.7, 0.54, 0.2916};
    m[Type::kBlackman] = {"Blackman", 1.727, -58.1, 0.42, 0.1764};
    m[Type::kBlackmanHarris4] = {"Blackman-Harris 4T", 2.004, -92.0, 0.35875,
                                 0.1287015625};
    m[Type::kFlatTop] = {"FlatTop", 3.77, -93.0, 0.21557895, 0.046474285619102496};
    m[Type::kKaiser] = {"Kaiser", 1.7218, -63.24, 0.420698, 0.176986807204};
    m[Type::kTukey] = {"Tukey", 1.2225, -15.12, 0.749817, 0.562225535489};
    m[Type::kTriangle] = {"Triangle", 1.333, -26.5, 0.5, 0.25};
    m[Type::kCosine] = {"Cosine", 1.233, -23.0, 0.6366197723675814,
                        0.4052847345693511};
    m[Type::kWelch] = {"Welch", 1.2, -21.3, 0.6666666666666666, 0.4444444444444444};
    m[Type::kLanczos] = {"Lanczos", 1.2994, -26.41, 0.589346, 0.347328712516};
    m[Type::kGauss] = {"Gauss", 1.6719, -54.7, 0.424305, 0.180034732025};
    m[Type::kExactBlackman] = {"Exact Blackman", 1.693, -68.2, 0.42659, 0.1819780281};
    m[Type::kBlackmanHarris3] = {"Blackman-Harris 3T", 1.708, -70.9, 0.42323,
                                 0.1791236329};
    m[Type::kBlackmanNuttall] = {"Blackman-Nuttall", 1.976, -98.2, 0.3635819,
                                 0.13219279958161};
    m[Type::kNuttallCTD] = {"Nuttall CTD", 1.976, -98.1, 0.355768, 0.126570879824};
    m[Type::kNuttallCFD] = {"Nuttall CFD", 2.021, -93.3, 0.338946, 0.114885391716};
    // NaN compares unequal even to itself, so readers need std::isnan to detect these figures.
    m[Type::kFreeCosine] = {"Free Cosine", nan, nan, nan, nan};
  });
}

// Types 18 to 31 have no entry, so a lookup has to allow for a missing key. The reference stays
// valid because nothing inserts after the single fill.
const std::map<Type, Metadata>& metadataByType() {
  InitMetadata();
  return table();
}

}  // namespace ravel::dsp::window
