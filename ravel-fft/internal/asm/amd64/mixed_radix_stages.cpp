// The mixed-radix stage kernels' checks, the choice of body and their
// registration with the engine. On a processor with AVX2 and FMA a call runs
// the AVX2 body of mixed_radix_stages_avx2.cpp; elsewhere (a direct caller on
// an older processor) the same columns go through the portable butterflies.
#include "ravel-fft/internal/asm/amd64/mixed_radix_stages.h"

#include <array>
#include <concepts>
#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/asm/amd64/mixed_radix_stages_avx2.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fft/mixed_radix_avx2_path.h"
#include "ravel-fft/internal/fft/mixed_radix_butterfly.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::Complex;

// Columns are handled in groups of this many: the complex values that fit in one 256-bit vector,
// 32 / 8 = 4 for Complex64 and 32 / 16 = 2 for Complex128.
template <Complex T>
inline constexpr std::int64_t kStep = std::same_as<T, Complex64> ? 4 : 2;

// portableColumns<T, R, kInverse>: columns 0..m-1 by the portable butterfly.
template <Complex T, int R, bool kInverse>
void portableColumns(T* dst, const T* src, const T* twiddle, std::int64_t span, std::int64_t m) {
  // Rows lie span apart even when m is smaller. With R = 3, span = 8 and k = 2 the column is
  // src[2], src[10], src[18], and the results go to the same indices of dst.
  for (std::int64_t k = 0; k < m; ++k) {
    // All R inputs are copied into a before the first write, so dst may be the same array as src.
    std::array<T, R> a;
    a[0] = src[k];
    // Input 0 takes no factor, so the first span entries of twiddle are never read.
    for (int j = 1; j < R; ++j) a[j] = fftypes::Mul(src[k + j * span], twiddle[k + j * span]);
    const std::array<T, R> y = fft::mixed_radix_detail::columnButterfly<T, R, kInverse>(a);
    for (int q = 0; q < R; ++q) dst[k + q * span] = y[q];
  }
}

template <Complex T, int R, avx2_mixed::StageBody<T>* kBody>
void runStage(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
              std::int64_t span, bool inverse) {
  // Dividing the sizes by R avoids the overflow that R * span could have, and testing the sign
  // first keeps the cast from turning a negative span into a huge one. With R = 3 and 14 elements,
  // 14 / 3 = 4: span 4 passes (12 needed), span 5 does not (15 needed).
  base::Check(span >= 0 && static_cast<std::uint64_t>(span) <= dst.size() / R &&
                  static_cast<std::uint64_t>(span) <= src.size() / R &&
                  static_cast<std::uint64_t>(span) <= twiddle.size() / R,
              "ravelfft: mixed-radix stage kernel given arrays shorter than radix * span");
  // Rounds span down to whole groups: a Complex64 span of 7 gives m = 4, and the portable path
  // leaves columns 4 to 6 unwritten. Nothing is returned to say so, so a caller has to allow for
  // those columns itself. A span below one group does nothing.
  const std::int64_t m = span - span % kStep<T>;
  if (m == 0) return;
  if (ProcessorRunsAVX2()) {
    kBody(dst.data(), src.data(), twiddle.data(), span, inverse);
  } else if (inverse) {
    // The run-time direction becomes a template argument here, so the butterfly is compiled
    // separately for each direction.
    portableColumns<T, R, true>(dst.data(), src.data(), twiddle.data(), span, m);
  } else {
    portableColumns<T, R, false>(dst.data(), src.data(), twiddle.data(), span, m);
  }
}

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;

}  // namespace

// The radix given here must match the body's: StageBody carries only the element type, so a
// mismatch would compile and the length check would divide by the wrong number.
void MixedRadixStage3Complex64AVX2Asm(Out64 d, In64 s, In64 w, std::int64_t span, bool inv) {
  runStage<Complex64, 3, avx2_mixed::Stage3Complex64>(d, s, w, span, inv);
}
void MixedRadixStage5Complex64AVX2Asm(Out64 d, In64 s, In64 w, std::int64_t span, bool inv) {
  runStage<Complex64, 5, avx2_mixed::Stage5Complex64>(d, s, w, span, inv);
}
void MixedRadixStage7Complex64AVX2Asm(Out64 d, In64 s, In64 w, std::int64_t span, bool inv) {
  runStage<Complex64, 7, avx2_mixed::Stage7Complex64>(d, s, w, span, inv);
}
void MixedRadixStage11Complex64AVX2Asm(Out64 d, In64 s, In64 w, std::int64_t span, bool inv) {
  runStage<Complex64, 11, avx2_mixed::Stage11Complex64>(d, s, w, span, inv);
}
void MixedRadixStage3Complex128AVX2Asm(Out128 d, In128 s, In128 w, std::int64_t span,
                                       bool inv) {
  runStage<Complex128, 3, avx2_mixed::Stage3Complex128>(d, s, w, span, inv);
}
void MixedRadixStage5Complex128AVX2Asm(Out128 d, In128 s, In128 w, std::int64_t span,
                                       bool inv) {
  runStage<Complex128, 5, avx2_mixed::Stage5Complex128>(d, s, w, span, inv);
}
void MixedRadixStage7Complex128AVX2Asm(Out128 d, In128 s, In128 w, std::int64_t span,
                                       bool inv) {
  runStage<Complex128, 7, avx2_mixed::Stage7Complex128>(d, s, w, span, inv);
}
void MixedRadixStage11Complex128AVX2Asm(Out128 d, In128 s, In128 w, std::int64_t span,
                                        bool inv) {
  runStage<Complex128, 11, avx2_mixed::Stage11Complex128>(d, s, w, span, inv);
}

namespace {

// The entries are positional, radix 3, 5, 7, 11, and share one signature, so the compiler would
// not notice two swapped.
constinit const fft::MixedRadixStageKernels<Complex64> kStageKernels64{
    MixedRadixStage3Complex64AVX2Asm, MixedRadixStage5Complex64AVX2Asm,
    MixedRadixStage7Complex64AVX2Asm, MixedRadixStage11Complex64AVX2Asm};
constinit const fft::MixedRadixStageKernels<Complex128> kStageKernels128{
    MixedRadixStage3Complex128AVX2Asm, MixedRadixStage5Complex128AVX2Asm,
    MixedRadixStage7Complex128AVX2Asm, MixedRadixStage11Complex128AVX2Asm};

}  // namespace

void RegisterMixedRadixStageKernels() {
  // The engine is handed addresses; both tables have static storage, so the pointers stay valid
  // after this returns.
  fft::RegisterMixedRadixStageKernels64(&kStageKernels64);
  fft::RegisterMixedRadixStageKernels128(&kStageKernels128);
}

}  // namespace ravel::fft::asm_amd64
