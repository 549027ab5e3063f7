// The AVX-512 rows (level avx512: AVX-512 Foundation, AVX2 and FMA). The
// fixed-size AVX-512 kernels (4 to 256 points), the AVX-512 radix-8 ladder
// drivers with prepared tables of n + 8 entries (256 to 32768 points), and,
// in single precision only, the AVX-512 radix-2 pair for 1024, 4096, 8192
// and 16384 points, which sorts among the AVX2 rows (RankLevel avx2) below
// every AVX2 row of its size, so that a lookup never returns it (only the
// measuring planner may pick it, on a processor with AVX-512). The
// double-precision 4-point row has priority -1: registered, never chosen.
#include <span>

#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"

namespace ravel::fft::kernels {
namespace {

using registry::KernelType;
using registry::SIMDLevel;

// Takes the finished row by value and hands back a changed copy, so it can wrap a KernelRow call
// directly inside the table's initializer. It has to stay constexpr, because kRows64 is a
// constexpr array and each of its elements must be computable at compile time. It exists for
// Complex64 alone, since the double-precision table below has no radix-2 driver rows to re-rank.
constexpr CodeletRow<Complex64> RankedAsAVX2(CodeletRow<Complex64> row) {
  // Only the rank moves. The SIMDLevel::kAVX512 passed to KernelRow is not touched here, and it
  // must stay: the codelets run AVX-512 instructions without testing the processor, so a row that
  // asked for AVX2 alone could be run on a machine that stops on an illegal instruction. For
  // example, the 1024-point row goes in built with kAVX512 and priority 10, and comes out with
  // RankLevel kAVX2 and its other fields as KernelRow set them.
  row.RankLevel = SIMDLevel::kAVX2;
  return row;
}

// The radix-2 rows share one function pair and the ladder rows another, because those codelets
// take n from src.size(); the fixed-size rows each name their own pair. A ladder row must name
// both twiddleSizeRadix8 and the preparer of its precision, since the codelet multiplies by the
// stored entries. For n = 1024 the size rule gives limit 512 and tail 2, so the table holds 7*8 +
// 7*64 = 504 entries for the radix-8 passes, 512 for the radix-2 pass and 16 zeros: 1032, which is
// n + 8. The radix-2 rows use the plain table and so name no preparer.
constexpr CodeletRow<Complex64> kRows64[] = {
    RankedAsAVX2(KernelRow<Complex64>(1024, "dit1024_radix2_avx512", 10, KernelType::kDIT,
                                      SIMDLevel::kAVX512, forwardAVX512Radix2Complex64,
                                      inverseAVX512Radix2Complex64, "ForwardAVX512Complex64Asm")),
    RankedAsAVX2(KernelRow<Complex64>(4096, "dit4096_radix2_avx512", 10, KernelType::kDIT,
                                      SIMDLevel::kAVX512, forwardAVX512Radix2Complex64,
                                      inverseAVX512Radix2Complex64, "ForwardAVX512Complex64Asm")),
    RankedAsAVX2(KernelRow<Complex64>(8192, "dit8192_radix2_avx512", 10, KernelType::kDIT,
                                      SIMDLevel::kAVX512, forwardAVX512Radix2Complex64,
                                      inverseAVX512Radix2Complex64, "ForwardAVX512Complex64Asm")),
    RankedAsAVX2(KernelRow<Complex64>(16384, "dit16384_radix2_avx512", 10, KernelType::kDIT,
                                      SIMDLevel::kAVX512, forwardAVX512Radix2Complex64,
                                      inverseAVX512Radix2Complex64, "ForwardAVX512Complex64Asm")),
    KernelRow<Complex64>(8, "dit8_radix8_avx512", 9, KernelType::kCore, SIMDLevel::kAVX512,
                         asm_amd64::ForwardAVX512Size8Radix8Complex64Asm,
                         asm_amd64::InverseAVX512Size8Radix8Complex64Asm,
                         "ForwardAVX512Size8Radix8Complex64Asm"),
    KernelRow<Complex64>(16, "dit16_radix16_avx512", 50, KernelType::kDIT, SIMDLevel::kAVX512,
                         asm_amd64::ForwardAVX512Size16Radix16Complex64Asm,
                         asm_amd64::InverseAVX512Size16Radix16Complex64Asm,
                         "ForwardAVX512Size16Radix16Complex64Asm"),
    KernelRow<Complex64>(32, "dit32_radix4_then2_avx512", 22, KernelType::kDIT, SIMDLevel::kAVX512,
                         asm_amd64::ForwardAVX512Size32Radix4Then2Complex64Asm,
                         asm_amd64::InverseAVX512Size32Radix4Then2Complex64Asm,
                         "ForwardAVX512Size32Radix4Then2Complex64Asm"),
    KernelRow<Complex64>(64, "dit64_radix2_avx512", 30, KernelType::kDIT, SIMDLevel::kAVX512,
                         asm_amd64::ForwardAVX512Size64Radix2Complex64Asm,
                         asm_amd64::InverseAVX512Size64Radix2Complex64Asm,
                         "ForwardAVX512Size64Radix2Complex64Asm"),
    KernelRow<Complex64>(64, "dit64_radix4_avx512", 25, KernelType::kDIT, SIMDLevel::kAVX512,
                         asm_amd64::ForwardAVX512Size64Radix4Complex64Asm,
                         asm_amd64::InverseAVX512Size64Radix4Complex64Asm,
                         "ForwardAVX512Size64Radix4Complex64Asm"),
    KernelRow<Complex64>(128, "dit128_radix8_then2_avx512", 30, KernelType::kDIT,
                         SIMDLevel::kAVX512, asm_amd64::ForwardAVX512Size128Radix8Then2Complex64Asm,
                         asm_amd64::InverseAVX512Size128Radix8Then2Complex64Asm,
                         "ForwardAVX512Size128Radix8Then2Complex64Asm"),
    KernelRow<Complex64>(256, "dit256_radix8_then2_avx512", 30, KernelType::kDIT,
                         SIMDLevel::kAVX512, asm_amd64::ForwardAVX512Size256Radix8Then2Complex64Asm,
                         asm_amd64::InverseAVX512Size256Radix8Then2Complex64Asm,
                         "ForwardAVX512Size256Radix8Then2Complex64Asm"),
    DriverRow<Complex64>(256, "dit256_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(512, "dit512_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(1024, "dit1024_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(2048, "dit2048_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(4096, "dit4096_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(8192, "dit8192_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(16384, "dit16384_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
    DriverRow<Complex64>(32768, "dit32768_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                         forwardRadix8AVX512Complex64, inverseRadix8AVX512Complex64,
                         twiddleSizeRadix8, prepareTwiddleRadix8Complex64,
                         "Radix8AVX512Complex64Asm"),
};

// Here each size has exactly one row, while kRows64 has two at 64, 256, 1024, 4096, 8192 and
// 16384. The fixed-size kernels end at 128 points and the ladder takes over at 256, well above its
// double-precision minimum of 32. twiddleSizeRadix8 serves both precisions because it counts
// entries, not bytes, but the preparer and the codelets must be the Complex128 ones. For n = 2048
// the limit is 512 and the tail 4, so the table holds 504 entries, then 3*512 = 1536, then 16
// zeros: 2056. The names are plain strings, so the compiler can't check them against the functions
// beside them.
constexpr CodeletRow<Complex128> kRows128[] = {
    KernelRow<Complex128>(4, "dit4_radix4_avx512", -1, KernelType::kCore, SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size4Radix4Complex128Asm,
                          asm_amd64::InverseAVX512Size4Radix4Complex128Asm,
                          "ForwardAVX512Size4Radix4Complex128Asm"),
    KernelRow<Complex128>(8, "dit8_radix8_avx512", 10, KernelType::kCore, SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size8Radix8Complex128Asm,
                          asm_amd64::InverseAVX512Size8Radix8Complex128Asm,
                          "ForwardAVX512Size8Radix8Complex128Asm"),
    KernelRow<Complex128>(16, "dit16_radix4_avx512", 30, KernelType::kDIT, SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size16Radix4Complex128Asm,
                          asm_amd64::InverseAVX512Size16Radix4Complex128Asm,
                          "ForwardAVX512Size16Radix4Complex128Asm"),
    KernelRow<Complex128>(32, "dit32_radix4_then2_avx512", 22, KernelType::kDIT, SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size32Radix4Then2Complex128Asm,
                          asm_amd64::InverseAVX512Size32Radix4Then2Complex128Asm,
                          "ForwardAVX512Size32Radix4Then2Complex128Asm"),
    KernelRow<Complex128>(64, "dit64_radix4_avx512", 25, KernelType::kDIT, SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size64Radix4Complex128Asm,
                          asm_amd64::InverseAVX512Size64Radix4Complex128Asm,
                          "ForwardAVX512Size64Radix4Complex128Asm"),
    KernelRow<Complex128>(128, "dit128_radix4_then2_avx512", 25, KernelType::kDIT,
                          SIMDLevel::kAVX512,
                          asm_amd64::ForwardAVX512Size128Radix4Then2Complex128Asm,
                          asm_amd64::InverseAVX512Size128Radix4Then2Complex128Asm,
                          "ForwardAVX512Size128Radix4Then2Complex128Asm"),
    DriverRow<Complex128>(256, "dit256_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(512, "dit512_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(1024, "dit1024_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(2048, "dit2048_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(4096, "dit4096_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(8192, "dit8192_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(16384, "dit16384_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
    DriverRow<Complex128>(32768, "dit32768_radix8ladder_avx512", 50, SIMDLevel::kAVX512,
                          forwardRadix8AVX512Complex128, inverseRadix8AVX512Complex128,
                          twiddleSizeRadix8, prepareTwiddleRadix8Complex128,
                          "Radix8AVX512Complex128Asm"),
};

// The count is 4 radix-2 rows, 7 fixed-size rows (64 points appears twice) and 8 ladder rows.
// Adding or dropping a row stops the build until this number is changed too, so a row can't vanish
// unnoticed in an edit. Only the count is checked: sizes, priorities and the order of the forward
// and inverse functions are not.
static_assert(std::size(kRows64) == 19);
// The count is 6 fixed-size rows, 4 to 128 points, and 8 ladder rows, 256 to 32768 points. That is
// five fewer than in single precision, which also has the four radix-2 rows and one more
// fixed-size row.
static_assert(std::size(kRows128) == 14);

}  // namespace

// The span points into the constexpr array itself and copies nothing. The array has static storage
// and is initialized at compile time, so the view stays valid for the whole program and may be
// taken even while other files' globals are still being constructed. The table is private to this
// file through the unnamed namespace, which makes this function the way to reach it. Rows come in
// table order, not by size: the four radix-2 rows stand before the 8-point row.
std::span<const CodeletRow<Complex64>> avx512DITCodeletRows64() { return kRows64; }
// The same kind of view for double precision, as a separate function because
// CodeletRow<Complex128> is a different type. Nothing is filtered or tested here: the caller gets
// the 4-point row with its priority of -1 as well, and gets the rows on a processor without
// AVX-512 too, so the level check has to happen before a codelet from them is called.
std::span<const CodeletRow<Complex128>> avx512DITCodeletRows128() { return kRows128; }

}  // namespace ravel::fft::kernels
