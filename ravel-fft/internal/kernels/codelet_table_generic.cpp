// The portable rows: the codelets that run on any processor, level generic.
// Every portable row ranks below every SIMD row of its size, so it serves
// when no usable SIMD row exists, when generic code is forced, and as a
// candidate of the measuring planner. The double-precision table is the
// single-precision one with the Complex128 members, with three differences:
// "dit32_radix4_then2_generic" has priority 15, "dit512_radix8_generic" 35,
// and "dit1024_radix8ladder_generic" is absent.
#include <span>

#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/codelets_radix2.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/kernels/split_radix.h"

namespace ravel::fft::kernels {
namespace {

using registry::KernelType;
using registry::SIMDLevel;

// Call sites name no template argument: T is deduced from the two routine arguments, and both must
// agree on it. A Complex64 forward routine paired with a Complex128 inverse therefore does not
// compile. The pair's order and size get no such check, because both directions have the same
// function type: swapped routines, or a 64-point pair entered under 128, would compile and be
// registered as written. The signature is kept as a view, which works because each one is a string
// literal that lives as long as the program; Entry() later copies it into a std::string.
template <Complex T>
constexpr CodeletRow<T> Row(std::int64_t n, std::string_view signature, std::int64_t priority,
                            KernelType kind, CodeletFunc<T> forward, CodeletFunc<T> inverse) {
  // Fixing the level to kGeneric here keeps a SIMD level out of this table, whatever a call site
  // passes. PairRow leaves the other members at their defaults, so TwiddleSize and PrepareTwiddle
  // stay null together, Kernel stays empty and RankLevel stays generic, meaning the row sorts
  // under its own level. A codelet that needs a prepared table must go through DriverRow instead,
  // as the ladder rows do.
  return PairRow<T>(n, signature, priority, kind, SIMDLevel::kGeneric, forward, inverse);
}

// The radix-8 ladder: one pair for every length, with its prepared table of
// n + 8 entries.
constexpr CodeletRow<Complex64> Ladder64(std::int64_t n, std::string_view signature,
                                         std::int64_t priority) {
  // The length n is stored only as the row's Size and is not bound to the function pointers, so
  // the 256-point and the 16384-point row hold the same two routines. DriverRow sets both twiddle
  // functions, keeping the rule that they are set together or empty together, and it fixes the
  // kind to kDIT, which is why no kind is passed here. For n = 256 the table described above has
  // 264 entries. The final {} becomes an empty Kernel string, the mark of a row that runs portable
  // code only.
  return DriverRow<Complex64>(n, signature, priority, SIMDLevel::kGeneric,
                              forwardRadix8Complex64, inverseRadix8Complex64, twiddleSizeRadix8,
                              prepareTwiddleRadix8Complex64, {});
}

// The double-precision twin of Ladder64. It is a separate function because the routines are named
// per precision and not chosen through a template parameter; a change to the arguments of one
// normally belongs in the other too.
constexpr CodeletRow<Complex128> Ladder128(std::int64_t n, std::string_view signature,
                                           std::int64_t priority) {
  // twiddleSizeRadix8 is the same function that Ladder64 passes, since TwiddleSizeFunc does not
  // depend on the element type. The preparing function does depend on it, as it works on elements
  // of type T, so it has to be the Complex128 one.
  return DriverRow<Complex128>(n, signature, priority, SIMDLevel::kGeneric,
                               forwardRadix8Complex128, inverseRadix8Complex128,
                               twiddleSizeRadix8, prepareTwiddleRadix8Complex128, {});
}

// Order matters here, because rows of equal level and priority keep their table order in the
// registry. That decides two cases: at 512 and at 1024 the radix16x32 or radix32x32 row and the
// split-radix row all have priority 1, and the split-radix rows come second only because they
// stand at the end of the table. Moving them up beside their sizes could reverse those ties.
// Within a size no other priorities repeat; 512, for example, has 10, 30, 45, 1, 50 and 1. The
// split-radix rows, like the ladder rows, share one routine pair over all their lengths, 256 to
// 32768.
constexpr CodeletRow<Complex64> kRows64[] = {
    Row(4, "dit4_radix4_generic", 0, KernelType::kCore, forwardDIT4Radix4Complex64,
        inverseDIT4Radix4Complex64),
    Row(8, "dit8_radix2_generic", 20, KernelType::kDIT, forwardDIT8Radix2Complex64,
        inverseDIT8Radix2Complex64),
    Row(8, "dit8_radix8_generic", 30, KernelType::kCore, forwardDIT8Radix8Complex64,
        inverseDIT8Radix8Complex64),
    Row(8, "dit8_mixedradix_generic", 25, KernelType::kDIT, forwardDIT8Radix4Complex64,
        inverseDIT8Radix4Complex64),
    Row(16, "dit16_radix2_generic", 10, KernelType::kDIT, forwardDIT16Radix2Complex64,
        inverseDIT16Radix2Complex64),
    Row(16, "dit16_radix4_generic", 20, KernelType::kDIT, forwardDIT16Radix4Complex64,
        inverseDIT16Radix4Complex64),
    Row(16, "dit16_radix16_generic", 30, KernelType::kDIT, forwardDIT16Radix16Complex64,
        inverseDIT16Radix16Complex64),
    Row(32, "dit32_radix2_generic", 0, KernelType::kDIT, forwardDIT32Radix2Complex64,
        inverseDIT32Radix2Complex64),
    Row(32, "dit32_radix4_then2_generic", 10, KernelType::kDIT, forwardDIT32Radix4Then2Complex64,
        inverseDIT32Radix4Then2Complex64),
    Row(32, "dit32_radix32_generic", 5, KernelType::kCore, forwardDIT32Radix32Complex64,
        inverseDIT32Radix32Complex64),
    Row(64, "dit64_radix2_generic", 0, KernelType::kDIT, forwardDIT64Radix2Complex64,
        inverseDIT64Radix2Complex64),
    Row(64, "dit64_radix4_generic", 20, KernelType::kDIT, forwardDIT64Radix4Complex64,
        inverseDIT64Radix4Complex64),
    Row(128, "dit128_radix2_generic", 0, KernelType::kDIT, forwardDIT128Radix2Complex64,
        inverseDIT128Radix2Complex64),
    Row(128, "dit128_radix4_then2_generic", 15, KernelType::kDIT, forwardDIT128Radix4Then2Complex64,
        inverseDIT128Radix4Then2Complex64),
    Row(256, "dit256_radix2_generic", 10, KernelType::kDIT, forwardDIT256Complex64,
        inverseDIT256Complex64),
    Row(256, "dit256_radix4_generic", 20, KernelType::kDIT, forwardDIT256Radix4Complex64,
        inverseDIT256Radix4Complex64),
    Ladder64(256, "dit256_radix8ladder_generic", 50),
    Row(384, "dit384_mixed_generic", 20, KernelType::kDIT, forwardDIT384MixedComplex64,
        inverseDIT384MixedComplex64),
    Row(512, "dit512_radix2_generic", 10, KernelType::kDIT, forwardDIT512Complex64,
        inverseDIT512Complex64),
    Row(512, "dit512_radix8_generic", 30, KernelType::kDIT, forwardDIT512Radix8Complex64,
        inverseDIT512Radix8Complex64),
    Row(512, "dit512_radix4_then2_generic", 45, KernelType::kDIT, forwardDIT512Radix4Then2Complex64,
        inverseDIT512Radix4Then2Complex64),
    Row(512, "dit512_radix16x32_generic", 1, KernelType::kDIT, forwardDIT512Mixed16x32Complex64,
        inverseDIT512Mixed16x32Complex64),
    Ladder64(512, "dit512_radix8ladder_generic", 50),
    Row(1024, "dit1024_radix4_generic", 30, KernelType::kDIT, forwardDIT1024Radix4Complex64,
        inverseDIT1024Radix4Complex64),
    Row(1024, "dit1024_radix32x32_generic", 1, KernelType::kDIT, forwardDIT1024Mixed32x32Complex64,
        inverseDIT1024Mixed32x32Complex64),
    Ladder64(1024, "dit1024_radix8ladder_generic", 50),
    Row(2048, "dit2048_radix4_then2_generic", 20, KernelType::kDIT,
        forwardDIT2048Radix4Then2Complex64, inverseDIT2048Radix4Then2Complex64),
    Ladder64(2048, "dit2048_radix8ladder_generic", 50),
    Row(4096, "dit4096_radix4_generic", 30, KernelType::kDIT, forwardDIT4096Radix4Complex64,
        inverseDIT4096Radix4Complex64),
    Ladder64(4096, "dit4096_radix8ladder_generic", 50),
    Row(8192, "dit8192_radix4_then2_generic", 35, KernelType::kDIT,
        forwardDIT8192Radix4Then2Complex64, inverseDIT8192Radix4Then2Complex64),
    Ladder64(8192, "dit8192_radix8ladder_generic", 50),
    Row(16384, "dit16384_radix4_generic", 30, KernelType::kDIT, forwardDIT16384Radix4Complex64,
        inverseDIT16384Radix4Complex64),
    Ladder64(16384, "dit16384_radix8ladder_generic", 50),
    Row(32768, "dit32768_radix4_then2_generic", 20, KernelType::kDIT,
        forwardDIT32768Radix4Then2Complex64, inverseDIT32768Radix4Then2Complex64),
    Row(65536, "dit65536_radix4_generic", 20, KernelType::kDIT, forwardDIT65536Radix4Complex64,
        inverseDIT65536Radix4Complex64),
    Row(256, "dit256_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(512, "dit512_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(1024, "dit1024_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(2048, "dit2048_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(4096, "dit4096_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(8192, "dit8192_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(16384, "dit16384_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
    Row(32768, "dit32768_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex64,
        InverseSplitRadixComplex64),
};

// The rows follow the order of kRows64, so the ties at 512 and 1024 fall the same way. The two
// changed priorities do not alter the numeric order within their sizes: at 32 the values are 0, 15
// and 5 against 0, 10 and 5, and at 512 the radix-8 row's 35 still lies between 10 and 45. The
// missing ladder row does make a difference: at 1024 the largest priority is 30, on the radix-4
// row, where the single-precision table reaches 50. Signatures are shared with the other table, so
// a signature alone does not tell the precision.
constexpr CodeletRow<Complex128> kRows128[] = {
    Row(4, "dit4_radix4_generic", 0, KernelType::kCore, forwardDIT4Radix4Complex128,
        inverseDIT4Radix4Complex128),
    Row(8, "dit8_radix2_generic", 20, KernelType::kDIT, forwardDIT8Radix2Complex128,
        inverseDIT8Radix2Complex128),
    Row(8, "dit8_radix8_generic", 30, KernelType::kCore, forwardDIT8Radix8Complex128,
        inverseDIT8Radix8Complex128),
    Row(8, "dit8_mixedradix_generic", 25, KernelType::kDIT, forwardDIT8Radix4Complex128,
        inverseDIT8Radix4Complex128),
    Row(16, "dit16_radix2_generic", 10, KernelType::kDIT, forwardDIT16Radix2Complex128,
        inverseDIT16Radix2Complex128),
    Row(16, "dit16_radix4_generic", 20, KernelType::kDIT, forwardDIT16Radix4Complex128,
        inverseDIT16Radix4Complex128),
    Row(16, "dit16_radix16_generic", 30, KernelType::kDIT, forwardDIT16Radix16Complex128,
        inverseDIT16Radix16Complex128),
    Row(32, "dit32_radix2_generic", 0, KernelType::kDIT, forwardDIT32Radix2Complex128,
        inverseDIT32Radix2Complex128),
    Row(32, "dit32_radix4_then2_generic", 15, KernelType::kDIT, forwardDIT32Radix4Then2Complex128,
        inverseDIT32Radix4Then2Complex128),
    Row(32, "dit32_radix32_generic", 5, KernelType::kCore, forwardDIT32Radix32Complex128,
        inverseDIT32Radix32Complex128),
    Row(64, "dit64_radix2_generic", 0, KernelType::kDIT, forwardDIT64Radix2Complex128,
        inverseDIT64Radix2Complex128),
    Row(64, "dit64_radix4_generic", 20, KernelType::kDIT, forwardDIT64Radix4Complex128,
        inverseDIT64Radix4Complex128),
    Row(128, "dit128_radix2_generic", 0, KernelType::kDIT, forwardDIT128Radix2Complex128,
        inverseDIT128Radix2Complex128),
    Row(128, "dit128_radix4_then2_generic", 15, KernelType::kDIT,
        forwardDIT128Radix4Then2Complex128, inverseDIT128Radix4Then2Complex128),
    Row(256, "dit256_radix2_generic", 10, KernelType::kDIT, forwardDIT256Complex128,
        inverseDIT256Complex128),
    Row(256, "dit256_radix4_generic", 20, KernelType::kDIT, forwardDIT256Radix4Complex128,
        inverseDIT256Radix4Complex128),
    Ladder128(256, "dit256_radix8ladder_generic", 50),
    Row(384, "dit384_mixed_generic", 20, KernelType::kDIT, forwardDIT384MixedComplex128,
        inverseDIT384MixedComplex128),
    Row(512, "dit512_radix2_generic", 10, KernelType::kDIT, forwardDIT512Complex128,
        inverseDIT512Complex128),
    Row(512, "dit512_radix8_generic", 35, KernelType::kDIT, forwardDIT512Radix8Complex128,
        inverseDIT512Radix8Complex128),
    Row(512, "dit512_radix4_then2_generic", 45, KernelType::kDIT,
        forwardDIT512Radix4Then2Complex128, inverseDIT512Radix4Then2Complex128),
    Row(512, "dit512_radix16x32_generic", 1, KernelType::kDIT, forwardDIT512Mixed16x32Complex128,
        inverseDIT512Mixed16x32Complex128),
    Ladder128(512, "dit512_radix8ladder_generic", 50),
    Row(1024, "dit1024_radix4_generic", 30, KernelType::kDIT, forwardDIT1024Radix4Complex128,
        inverseDIT1024Radix4Complex128),
    Row(1024, "dit1024_radix32x32_generic", 1, KernelType::kDIT, forwardDIT1024Mixed32x32Complex128,
        inverseDIT1024Mixed32x32Complex128),
    Row(2048, "dit2048_radix4_then2_generic", 20, KernelType::kDIT,
        forwardDIT2048Radix4Then2Complex128, inverseDIT2048Radix4Then2Complex128),
    Ladder128(2048, "dit2048_radix8ladder_generic", 50),
    Row(4096, "dit4096_radix4_generic", 30, KernelType::kDIT, forwardDIT4096Radix4Complex128,
        inverseDIT4096Radix4Complex128),
    Ladder128(4096, "dit4096_radix8ladder_generic", 50),
    Row(8192, "dit8192_radix4_then2_generic", 35, KernelType::kDIT,
        forwardDIT8192Radix4Then2Complex128, inverseDIT8192Radix4Then2Complex128),
    Ladder128(8192, "dit8192_radix8ladder_generic", 50),
    Row(16384, "dit16384_radix4_generic", 30, KernelType::kDIT, forwardDIT16384Radix4Complex128,
        inverseDIT16384Radix4Complex128),
    Ladder128(16384, "dit16384_radix8ladder_generic", 50),
    Row(32768, "dit32768_radix4_then2_generic", 20, KernelType::kDIT,
        forwardDIT32768Radix4Then2Complex128, inverseDIT32768Radix4Then2Complex128),
    Row(65536, "dit65536_radix4_generic", 20, KernelType::kDIT, forwardDIT65536Radix4Complex128,
        inverseDIT65536Radix4Complex128),
    Row(256, "dit256_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(512, "dit512_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(1024, "dit1024_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(2048, "dit2048_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(4096, "dit4096_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(8192, "dit8192_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(16384, "dit16384_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
    Row(32768, "dit32768_splitradix_generic", 1, KernelType::kDIT, ForwardSplitRadixComplex128,
        InverseSplitRadixComplex128),
};

// The count is checked while compiling, so a row dropped or added by accident stops the build. It
// is made up of 36 rows ordered by size from 4 to 65536 and 8 split-radix rows. The check sees
// only the number: a duplicated row that replaces another, or a wrong size or priority, passes. A
// deliberate change has to update this figure together with the counts listed in codelet_rows.h.
static_assert(std::size(kRows64) == 44);
// One fewer than the single-precision table, for the absent 1024-point ladder row: 35 rows by size
// and 8 split-radix rows.
static_assert(std::size(kRows128) == 43);

}  // namespace

// The span refers to the constant array itself and copies nothing. The array has static storage
// and is initialized at compile time, so the span stays valid for the whole run and can be read
// even while other files' globals are still being constructed. Its length comes from the array
// type, so added rows reach registerDITCodelets64 without a change here.
std::span<const CodeletRow<Complex64>> ditCodeletRows64() { return kRows64; }
// Works like the accessor above. The element type in the return type keeps the tables apart:
// returning kRows64 here would not compile.
std::span<const CodeletRow<Complex128>> ditCodeletRows128() { return kRows128; }

}  // namespace ravel::fft::kernels
