/*
 * Connects the amd64 assembly kernels to the plan code. Four constexpr row arrays pair each
 * kernel's enumerator with its name and function; compile-time checks tie row order to enumerator
 * values, and buildDefaultTable turns the rows into the initial contents of the global simdKernels
 * table. The bind functions then look at a BoundKernel's length and direction, choose enumerators
 * and add the matching functions, with a bit-reversal table where the kernel is given one. Tests
 * can replace the whole global table for a scope through ScopedSIMDKernelsForTesting.
 */
#include "ravel-fft/internal/fft/simd_adapters.h"

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/elementwise.h"
#include "ravel-fft/internal/fft/bitrev_cache.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

// One row per kernel: its enumerator, its name and the asm/amd64 function.
// The rows follow the enumerators' order (checked below), so a row's index
// is its enumerator's value.
template <class Id, class Fn>
struct kernelRow {
  // Used twice: rowsInOrder compares it with the row's position, and buildDefaultTable uses it as
  // the slot to fill in the kernel table.
  Id id;
  // Views a string literal, so the name handed out by simdKernelName stays valid for the whole
  // program.
  std::string_view name;
  // The signature differs between the arrays: CodeletFunc for the plain kernels,
  // simdTableKernelFunc for those that are bound together with an index table.
  Fn fn;
};

// Plain Complex64 kernels, bound without an index table. Rows with a size in their name come
// first; the last four, the SSE2 and SSE3 pairs without a size, are the ones that
// bindSSE2Complex64 and bindSSE3Complex64Asm pick for a length known only at run time. A new
// kernel needs its row at the same position as its enumerator. The order check reads only the id,
// so name and function have to be kept in step with it by hand.
constexpr kernelRow<simdKernel64, CodeletFunc<Complex64>> kRows64[] = {
    {simdKernel64::ForwardAVX2Size8Radix2Complex64Asm, "ForwardAVX2Size8Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size8Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size8Radix2Complex64Asm, "InverseAVX2Size8Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size8Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size8Radix4Complex64Asm, "ForwardAVX2Size8Radix4Complex64Asm",
     &asm_amd64::ForwardAVX2Size8Radix4Complex64Asm},
    {simdKernel64::InverseAVX2Size8Radix4Complex64Asm, "InverseAVX2Size8Radix4Complex64Asm",
     &asm_amd64::InverseAVX2Size8Radix4Complex64Asm},
    {simdKernel64::ForwardAVX2Size16Radix2Complex64Asm, "ForwardAVX2Size16Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size16Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size16Radix2Complex64Asm, "InverseAVX2Size16Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size16Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size16Radix4Complex64Asm, "ForwardAVX2Size16Radix4Complex64Asm",
     &asm_amd64::ForwardAVX2Size16Radix4Complex64Asm},
    {simdKernel64::InverseAVX2Size16Radix4Complex64Asm, "InverseAVX2Size16Radix4Complex64Asm",
     &asm_amd64::InverseAVX2Size16Radix4Complex64Asm},
    {simdKernel64::ForwardAVX2Size32Radix2Complex64Asm, "ForwardAVX2Size32Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size32Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size32Radix2Complex64Asm, "InverseAVX2Size32Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size32Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size32Radix4Then2Complex64Asm,
     "ForwardAVX2Size32Radix4Then2Complex64Asm",
     &asm_amd64::ForwardAVX2Size32Radix4Then2Complex64Asm},
    {simdKernel64::InverseAVX2Size32Radix4Then2Complex64Asm,
     "InverseAVX2Size32Radix4Then2Complex64Asm",
     &asm_amd64::InverseAVX2Size32Radix4Then2Complex64Asm},
    {simdKernel64::ForwardAVX2Size32Radix32Complex64Asm, "ForwardAVX2Size32Radix32Complex64Asm",
     &asm_amd64::ForwardAVX2Size32Radix32Complex64Asm},
    {simdKernel64::InverseAVX2Size32Radix32Complex64Asm, "InverseAVX2Size32Radix32Complex64Asm",
     &asm_amd64::InverseAVX2Size32Radix32Complex64Asm},
    {simdKernel64::ForwardAVX2Size64Radix2Complex64Asm, "ForwardAVX2Size64Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size64Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size64Radix2Complex64Asm, "InverseAVX2Size64Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size64Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size64Radix4Complex64Asm, "ForwardAVX2Size64Radix4Complex64Asm",
     &asm_amd64::ForwardAVX2Size64Radix4Complex64Asm},
    {simdKernel64::InverseAVX2Size64Radix4Complex64Asm, "InverseAVX2Size64Radix4Complex64Asm",
     &asm_amd64::InverseAVX2Size64Radix4Complex64Asm},
    {simdKernel64::ForwardAVX2Size128Radix2Complex64Asm, "ForwardAVX2Size128Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size128Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size128Radix2Complex64Asm, "InverseAVX2Size128Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size128Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size128Radix4Then2Complex64Asm,
     "ForwardAVX2Size128Radix4Then2Complex64Asm",
     &asm_amd64::ForwardAVX2Size128Radix4Then2Complex64Asm},
    {simdKernel64::InverseAVX2Size128Radix4Then2Complex64Asm,
     "InverseAVX2Size128Radix4Then2Complex64Asm",
     &asm_amd64::InverseAVX2Size128Radix4Then2Complex64Asm},
    {simdKernel64::ForwardAVX2Size256Radix2Complex64Asm, "ForwardAVX2Size256Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size256Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size256Radix2Complex64Asm, "InverseAVX2Size256Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size256Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size256Radix4Complex64Asm, "ForwardAVX2Size256Radix4Complex64Asm",
     &asm_amd64::ForwardAVX2Size256Radix4Complex64Asm},
    {simdKernel64::InverseAVX2Size256Radix4Complex64Asm, "InverseAVX2Size256Radix4Complex64Asm",
     &asm_amd64::InverseAVX2Size256Radix4Complex64Asm},
    {simdKernel64::ForwardAVX2Size512Radix2Complex64Asm, "ForwardAVX2Size512Radix2Complex64Asm",
     &asm_amd64::ForwardAVX2Size512Radix2Complex64Asm},
    {simdKernel64::InverseAVX2Size512Radix2Complex64Asm, "InverseAVX2Size512Radix2Complex64Asm",
     &asm_amd64::InverseAVX2Size512Radix2Complex64Asm},
    {simdKernel64::ForwardAVX2Size512Radix4Then2Complex64Asm,
     "ForwardAVX2Size512Radix4Then2Complex64Asm",
     &asm_amd64::ForwardAVX2Size512Radix4Then2Complex64Asm},
    {simdKernel64::InverseAVX2Size512Radix4Then2Complex64Asm,
     "InverseAVX2Size512Radix4Then2Complex64Asm",
     &asm_amd64::InverseAVX2Size512Radix4Then2Complex64Asm},
    {simdKernel64::ForwardAVX2Size2048Radix4Then2Complex64Asm,
     "ForwardAVX2Size2048Radix4Then2Complex64Asm",
     &asm_amd64::ForwardAVX2Size2048Radix4Then2Complex64Asm},
    {simdKernel64::InverseAVX2Size2048Radix4Then2Complex64Asm,
     "InverseAVX2Size2048Radix4Then2Complex64Asm",
     &asm_amd64::InverseAVX2Size2048Radix4Then2Complex64Asm},
    {simdKernel64::ForwardAVX2Size8192Radix4Then2Complex64Asm,
     "ForwardAVX2Size8192Radix4Then2Complex64Asm",
     &asm_amd64::ForwardAVX2Size8192Radix4Then2Complex64Asm},
    {simdKernel64::InverseAVX2Size8192Radix4Then2Complex64Asm,
     "InverseAVX2Size8192Radix4Then2Complex64Asm",
     &asm_amd64::InverseAVX2Size8192Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size8Radix4Complex64Asm, "ForwardSSE3Size8Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size8Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size8Radix4Complex64Asm, "InverseSSE3Size8Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size8Radix4Complex64Asm},
    {simdKernel64::ForwardSSE3Size8Radix8Complex64Asm, "ForwardSSE3Size8Radix8Complex64Asm",
     &asm_amd64::ForwardSSE3Size8Radix8Complex64Asm},
    {simdKernel64::InverseSSE3Size8Radix8Complex64Asm, "InverseSSE3Size8Radix8Complex64Asm",
     &asm_amd64::InverseSSE3Size8Radix8Complex64Asm},
    {simdKernel64::ForwardSSE3Size16Radix16Complex64Asm, "ForwardSSE3Size16Radix16Complex64Asm",
     &asm_amd64::ForwardSSE3Size16Radix16Complex64Asm},
    {simdKernel64::InverseSSE3Size16Radix16Complex64Asm, "InverseSSE3Size16Radix16Complex64Asm",
     &asm_amd64::InverseSSE3Size16Radix16Complex64Asm},
    {simdKernel64::ForwardSSE3Size32Radix2Complex64Asm, "ForwardSSE3Size32Radix2Complex64Asm",
     &asm_amd64::ForwardSSE3Size32Radix2Complex64Asm},
    {simdKernel64::InverseSSE3Size32Radix2Complex64Asm, "InverseSSE3Size32Radix2Complex64Asm",
     &asm_amd64::InverseSSE3Size32Radix2Complex64Asm},
    {simdKernel64::ForwardSSE3Size32Radix4Then2Complex64Asm,
     "ForwardSSE3Size32Radix4Then2Complex64Asm",
     &asm_amd64::ForwardSSE3Size32Radix4Then2Complex64Asm},
    {simdKernel64::InverseSSE3Size32Radix4Then2Complex64Asm,
     "InverseSSE3Size32Radix4Then2Complex64Asm",
     &asm_amd64::InverseSSE3Size32Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size32Radix32Complex64Asm, "ForwardSSE3Size32Radix32Complex64Asm",
     &asm_amd64::ForwardSSE3Size32Radix32Complex64Asm},
    {simdKernel64::InverseSSE3Size32Radix32Complex64Asm, "InverseSSE3Size32Radix32Complex64Asm",
     &asm_amd64::InverseSSE3Size32Radix32Complex64Asm},
    {simdKernel64::ForwardSSE3Size64Radix2Complex64Asm, "ForwardSSE3Size64Radix2Complex64Asm",
     &asm_amd64::ForwardSSE3Size64Radix2Complex64Asm},
    {simdKernel64::InverseSSE3Size64Radix2Complex64Asm, "InverseSSE3Size64Radix2Complex64Asm",
     &asm_amd64::InverseSSE3Size64Radix2Complex64Asm},
    {simdKernel64::ForwardSSE3Size64Radix4Complex64Asm, "ForwardSSE3Size64Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size64Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size64Radix4Complex64Asm, "InverseSSE3Size64Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size64Radix4Complex64Asm},
    {simdKernel64::ForwardSSE3Size128Radix2Complex64Asm, "ForwardSSE3Size128Radix2Complex64Asm",
     &asm_amd64::ForwardSSE3Size128Radix2Complex64Asm},
    {simdKernel64::InverseSSE3Size128Radix2Complex64Asm, "InverseSSE3Size128Radix2Complex64Asm",
     &asm_amd64::InverseSSE3Size128Radix2Complex64Asm},
    {simdKernel64::ForwardSSE3Size128Radix4Then2Complex64Asm,
     "ForwardSSE3Size128Radix4Then2Complex64Asm",
     &asm_amd64::ForwardSSE3Size128Radix4Then2Complex64Asm},
    {simdKernel64::InverseSSE3Size128Radix4Then2Complex64Asm,
     "InverseSSE3Size128Radix4Then2Complex64Asm",
     &asm_amd64::InverseSSE3Size128Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size256Radix4Complex64Asm, "ForwardSSE3Size256Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size256Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size256Radix4Complex64Asm, "InverseSSE3Size256Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size256Radix4Complex64Asm},
    {simdKernel64::ForwardSSE3Size512Radix2Complex64Asm, "ForwardSSE3Size512Radix2Complex64Asm",
     &asm_amd64::ForwardSSE3Size512Radix2Complex64Asm},
    {simdKernel64::InverseSSE3Size512Radix2Complex64Asm, "InverseSSE3Size512Radix2Complex64Asm",
     &asm_amd64::InverseSSE3Size512Radix2Complex64Asm},
    {simdKernel64::ForwardSSE3Size512Radix4Then2Complex64Asm,
     "ForwardSSE3Size512Radix4Then2Complex64Asm",
     &asm_amd64::ForwardSSE3Size512Radix4Then2Complex64Asm},
    {simdKernel64::InverseSSE3Size512Radix4Then2Complex64Asm,
     "InverseSSE3Size512Radix4Then2Complex64Asm",
     &asm_amd64::InverseSSE3Size512Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size1024Radix4Complex64Asm, "ForwardSSE3Size1024Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size1024Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size1024Radix4Complex64Asm, "InverseSSE3Size1024Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size1024Radix4Complex64Asm},
    {simdKernel64::ForwardSSE3Size2048Radix4Then2Complex64Asm,
     "ForwardSSE3Size2048Radix4Then2Complex64Asm",
     &asm_amd64::ForwardSSE3Size2048Radix4Then2Complex64Asm},
    {simdKernel64::InverseSSE3Size2048Radix4Then2Complex64Asm,
     "InverseSSE3Size2048Radix4Then2Complex64Asm",
     &asm_amd64::InverseSSE3Size2048Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size4096Radix4Complex64Asm, "ForwardSSE3Size4096Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size4096Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size4096Radix4Complex64Asm, "InverseSSE3Size4096Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size4096Radix4Complex64Asm},
    {simdKernel64::ForwardSSE3Size8192Radix4Then2Complex64Asm,
     "ForwardSSE3Size8192Radix4Then2Complex64Asm",
     &asm_amd64::ForwardSSE3Size8192Radix4Then2Complex64Asm},
    {simdKernel64::InverseSSE3Size8192Radix4Then2Complex64Asm,
     "InverseSSE3Size8192Radix4Then2Complex64Asm",
     &asm_amd64::InverseSSE3Size8192Radix4Then2Complex64Asm},
    {simdKernel64::ForwardSSE3Size16384Radix4Complex64Asm, "ForwardSSE3Size16384Radix4Complex64Asm",
     &asm_amd64::ForwardSSE3Size16384Radix4Complex64Asm},
    {simdKernel64::InverseSSE3Size16384Radix4Complex64Asm, "InverseSSE3Size16384Radix4Complex64Asm",
     &asm_amd64::InverseSSE3Size16384Radix4Complex64Asm},
    {simdKernel64::ForwardSSE2Size4Radix4Complex64Asm, "ForwardSSE2Size4Radix4Complex64Asm",
     &asm_amd64::ForwardSSE2Size4Radix4Complex64Asm},
    {simdKernel64::InverseSSE2Size4Radix4Complex64Asm, "InverseSSE2Size4Radix4Complex64Asm",
     &asm_amd64::InverseSSE2Size4Radix4Complex64Asm},
    {simdKernel64::ForwardSSE2Complex64Asm, "ForwardSSE2Complex64Asm",
     &asm_amd64::ForwardSSE2Complex64Asm},
    {simdKernel64::InverseSSE2Complex64Asm, "InverseSSE2Complex64Asm",
     &asm_amd64::InverseSSE2Complex64Asm},
    {simdKernel64::ForwardSSE3Complex64Asm, "ForwardSSE3Complex64Asm",
     &asm_amd64::ForwardSSE3Complex64Asm},
    {simdKernel64::InverseSSE3Complex64Asm, "InverseSSE3Complex64Asm",
     &asm_amd64::InverseSSE3Complex64Asm},
};

// Complex64 kernels that take an index table as an extra argument. The first six rows are bound by
// bindAVX2Complex64Asm with an empty table; the Stockham and AVX512 rows are bound with the
// bit-reversal table of the length.
constexpr kernelRow<simdTableKernel64, simdTableKernelFunc<Complex64>> kTableRows64[] = {
    {simdTableKernel64::ForwardAVX2Complex64Asm, "ForwardAVX2Complex64Asm",
     &asm_amd64::ForwardAVX2Complex64Asm},
    {simdTableKernel64::InverseAVX2Complex64Asm, "InverseAVX2Complex64Asm",
     &asm_amd64::InverseAVX2Complex64Asm},
    {simdTableKernel64::ForwardAVX2Complex64Radix4Asm, "ForwardAVX2Complex64Radix4Asm",
     &asm_amd64::ForwardAVX2Complex64Radix4Asm},
    {simdTableKernel64::InverseAVX2Complex64Radix4Asm, "InverseAVX2Complex64Radix4Asm",
     &asm_amd64::InverseAVX2Complex64Radix4Asm},
    {simdTableKernel64::ForwardAVX2Complex64Radix4MixedAsm, "ForwardAVX2Complex64Radix4MixedAsm",
     &asm_amd64::ForwardAVX2Complex64Radix4MixedAsm},
    {simdTableKernel64::InverseAVX2Complex64Radix4MixedAsm, "InverseAVX2Complex64Radix4MixedAsm",
     &asm_amd64::InverseAVX2Complex64Radix4MixedAsm},
    {simdTableKernel64::ForwardAVX2StockhamComplex64Asm, "ForwardAVX2StockhamComplex64Asm",
     &asm_amd64::ForwardAVX2StockhamComplex64Asm},
    {simdTableKernel64::InverseAVX2StockhamComplex64Asm, "InverseAVX2StockhamComplex64Asm",
     &asm_amd64::InverseAVX2StockhamComplex64Asm},
    {simdTableKernel64::ForwardAVX512Complex64Asm, "ForwardAVX512Complex64Asm",
     &asm_amd64::ForwardAVX512Complex64Asm},
    {simdTableKernel64::InverseAVX512Complex64Asm, "InverseAVX512Complex64Asm",
     &asm_amd64::InverseAVX512Complex64Asm},
};

// Plain Complex128 kernels. The AVX2 Stockham pair sits here and not among the table kernels,
// unlike its Complex64 counterpart, so bindAVX2StockhamComplex128 adds it through bindKernel and
// passes no table.
constexpr kernelRow<simdKernel128, CodeletFunc<Complex128>> kRows128[] = {
    {simdKernel128::ForwardAVX2Size4Radix4Complex128Asm, "ForwardAVX2Size4Radix4Complex128Asm",
     &asm_amd64::ForwardAVX2Size4Radix4Complex128Asm},
    {simdKernel128::InverseAVX2Size4Radix4Complex128Asm, "InverseAVX2Size4Radix4Complex128Asm",
     &asm_amd64::InverseAVX2Size4Radix4Complex128Asm},
    {simdKernel128::ForwardAVX2Size8Radix2Complex128Asm, "ForwardAVX2Size8Radix2Complex128Asm",
     &asm_amd64::ForwardAVX2Size8Radix2Complex128Asm},
    {simdKernel128::InverseAVX2Size8Radix2Complex128Asm, "InverseAVX2Size8Radix2Complex128Asm",
     &asm_amd64::InverseAVX2Size8Radix2Complex128Asm},
    {simdKernel128::ForwardAVX2Size8Radix4Complex128Asm, "ForwardAVX2Size8Radix4Complex128Asm",
     &asm_amd64::ForwardAVX2Size8Radix4Complex128Asm},
    {simdKernel128::InverseAVX2Size8Radix4Complex128Asm, "InverseAVX2Size8Radix4Complex128Asm",
     &asm_amd64::InverseAVX2Size8Radix4Complex128Asm},
    {simdKernel128::ForwardAVX2Size8Radix8Complex128Asm, "ForwardAVX2Size8Radix8Complex128Asm",
     &asm_amd64::ForwardAVX2Size8Radix8Complex128Asm},
    {simdKernel128::InverseAVX2Size8Radix8Complex128Asm, "InverseAVX2Size8Radix8Complex128Asm",
     &asm_amd64::InverseAVX2Size8Radix8Complex128Asm},
    {simdKernel128::ForwardAVX2Size16Radix2Complex128Asm, "ForwardAVX2Size16Radix2Complex128Asm",
     &asm_amd64::ForwardAVX2Size16Radix2Complex128Asm},
    {simdKernel128::InverseAVX2Size16Radix2Complex128Asm, "InverseAVX2Size16Radix2Complex128Asm",
     &asm_amd64::InverseAVX2Size16Radix2Complex128Asm},
    {simdKernel128::ForwardAVX2Size16Radix4Complex128Asm, "ForwardAVX2Size16Radix4Complex128Asm",
     &asm_amd64::ForwardAVX2Size16Radix4Complex128Asm},
    {simdKernel128::InverseAVX2Size16Radix4Complex128Asm, "InverseAVX2Size16Radix4Complex128Asm",
     &asm_amd64::InverseAVX2Size16Radix4Complex128Asm},
    {simdKernel128::ForwardAVX2Size32Complex128Asm, "ForwardAVX2Size32Complex128Asm",
     &asm_amd64::ForwardAVX2Size32Complex128Asm},
    {simdKernel128::InverseAVX2Size32Complex128Asm, "InverseAVX2Size32Complex128Asm",
     &asm_amd64::InverseAVX2Size32Complex128Asm},
    {simdKernel128::ForwardAVX2Size32Radix4Then2Complex128Asm,
     "ForwardAVX2Size32Radix4Then2Complex128Asm",
     &asm_amd64::ForwardAVX2Size32Radix4Then2Complex128Asm},
    {simdKernel128::InverseAVX2Size32Radix4Then2Complex128Asm,
     "InverseAVX2Size32Radix4Then2Complex128Asm",
     &asm_amd64::InverseAVX2Size32Radix4Then2Complex128Asm},
    {simdKernel128::ForwardAVX2Size64Radix2Complex128Asm, "ForwardAVX2Size64Radix2Complex128Asm",
     &asm_amd64::ForwardAVX2Size64Radix2Complex128Asm},
    {simdKernel128::InverseAVX2Size64Radix2Complex128Asm, "InverseAVX2Size64Radix2Complex128Asm",
     &asm_amd64::InverseAVX2Size64Radix2Complex128Asm},
    {simdKernel128::ForwardAVX2Size64Radix4Complex128Asm, "ForwardAVX2Size64Radix4Complex128Asm",
     &asm_amd64::ForwardAVX2Size64Radix4Complex128Asm},
    {simdKernel128::InverseAVX2Size64Radix4Complex128Asm, "InverseAVX2Size64Radix4Complex128Asm",
     &asm_amd64::InverseAVX2Size64Radix4Complex128Asm},
    {simdKernel128::ForwardAVX2Size512Radix2Complex128Asm, "ForwardAVX2Size512Radix2Complex128Asm",
     &asm_amd64::ForwardAVX2Size512Radix2Complex128Asm},
    {simdKernel128::InverseAVX2Size512Radix2Complex128Asm, "InverseAVX2Size512Radix2Complex128Asm",
     &asm_amd64::InverseAVX2Size512Radix2Complex128Asm},
    {simdKernel128::ForwardAVX2Size512Radix4Then2Complex128Asm,
     "ForwardAVX2Size512Radix4Then2Complex128Asm",
     &asm_amd64::ForwardAVX2Size512Radix4Then2Complex128Asm},
    {simdKernel128::InverseAVX2Size512Radix4Then2Complex128Asm,
     "InverseAVX2Size512Radix4Then2Complex128Asm",
     &asm_amd64::InverseAVX2Size512Radix4Then2Complex128Asm},
    {simdKernel128::ForwardAVX2StockhamComplex128Asm, "ForwardAVX2StockhamComplex128Asm",
     &asm_amd64::ForwardAVX2StockhamComplex128Asm},
    {simdKernel128::InverseAVX2StockhamComplex128Asm, "InverseAVX2StockhamComplex128Asm",
     &asm_amd64::InverseAVX2StockhamComplex128Asm},
    {simdKernel128::ForwardSSE2Complex128Asm, "ForwardSSE2Complex128Asm",
     &asm_amd64::ForwardSSE2Complex128Asm},
    {simdKernel128::InverseSSE2Complex128Asm, "InverseSSE2Complex128Asm",
     &asm_amd64::InverseSSE2Complex128Asm},
};

// Complex128 kernels with an index table. Both pairs are bound with the bit-reversal table of a
// power-of-two length; no row here is bound with an empty one.
constexpr kernelRow<simdTableKernel128, simdTableKernelFunc<Complex128>> kTableRows128[] = {
    {simdTableKernel128::ForwardAVX2Complex128Asm, "ForwardAVX2Complex128Asm",
     &asm_amd64::ForwardAVX2Complex128Asm},
    {simdTableKernel128::InverseAVX2Complex128Asm, "InverseAVX2Complex128Asm",
     &asm_amd64::InverseAVX2Complex128Asm},
    {simdTableKernel128::ForwardAVX512Complex128Asm, "ForwardAVX512Complex128Asm",
     &asm_amd64::ForwardAVX512Complex128Asm},
    {simdTableKernel128::InverseAVX512Complex128Asm, "InverseAVX512Complex128Asm",
     &asm_amd64::InverseAVX512Complex128Asm},
};

// rowsInOrder(rows): one row per enumerator, in the enumerators' order.
template <class Id, class Fn, std::size_t N>
constexpr bool rowsInOrder(const kernelRow<Id, Fn> (&rows)[N]) {
  // A missing or surplus row shows up as a count that differs from kCount, before any row is
  // looked at.
  if (N != static_cast<std::size_t>(Id::kCount)) return false;
  for (std::size_t i = 0; i < N; ++i) {
    // Requiring id i at position i for each row rules out gaps, duplicates and swapped rows
    // together. If rows 2 and 3 traded places, i = 2 would find id 3 and the result would be
    // false.
    if (static_cast<std::size_t>(rows[i].id) != i) return false;
  }
  return true;
}

// These run at compile time, so a misplaced row stops the build. nameOf depends on them: it
// indexes the rows directly by enumerator value and does not search for a matching id.
static_assert(rowsInOrder(kRows64));
static_assert(rowsInOrder(kTableRows64));
static_assert(rowsInOrder(kRows128));
static_assert(rowsInOrder(kTableRows128));

// Being constexpr, this runs in the compiler and costs nothing at start-up. The table is
// value-initialised first, then each row array fills its own group of slots.
constexpr simdKernelTable buildDefaultTable() {
  simdKernelTable t{};
  // The enum type of r.id selects which group of slots is written. Equal numeric values in two
  // enums, such as the 0 that begins each of the four, therefore do not collide.
  for (const auto& r : kRows64) t[r.id] = r.fn;
  for (const auto& r : kTableRows64) t[r.id] = r.fn;
  for (const auto& r : kRows128) t[r.id] = r.fn;
  for (const auto& r : kTableRows128) t[r.id] = r.fn;
  // The elementwise functions have no enumerators and no rows, so the order checks above do not
  // cover them. Designated initialisers must follow the order in which the members are declared,
  // and a member left out here would be value-initialised without an error.
  t.elementwise = {
      .ComplexMulArrayComplex64AVX2Asm = &asm_amd64::ComplexMulArrayComplex64AVX2Asm,
      .ComplexMulArrayInPlaceComplex64AVX2Asm = &asm_amd64::ComplexMulArrayInPlaceComplex64AVX2Asm,
      .ComplexMulArrayComplex128AVX2Asm = &asm_amd64::ComplexMulArrayComplex128AVX2Asm,
      .ComplexMulArrayInPlaceComplex128AVX2Asm =
          &asm_amd64::ComplexMulArrayInPlaceComplex128AVX2Asm,
      .ScaleComplex64AVX2Asm = &asm_amd64::ScaleComplex64AVX2Asm,
      .ScaleComplex128AVX2Asm = &asm_amd64::ScaleComplex128AVX2Asm,
      .ScaleComplex64SSE2Asm = &asm_amd64::ScaleComplex64SSE2Asm,
      .ScaleComplex128SSE2Asm = &asm_amd64::ScaleComplex128SSE2Asm,
  };
  return t;
}

// The constant copy stays unchanged whatever is later written to simdKernels, so it serves both as
// the initial value of that global and as the answer of defaultSIMDKernels.
constexpr simdKernelTable kDefaultTable = buildDefaultTable();

// Turns an enumerator into its row's name by using its value as the index, which is valid because
// the rows are checked to be in enumerator order. A value outside the rows, kCount for example,
// gives an empty view and no read past the array.
template <class Id, class Fn, std::size_t N>
std::string_view nameOf(const kernelRow<Id, Fn> (&rows)[N], Id k) {
  const auto i = static_cast<std::size_t>(k);
  return i < N ? rows[i].name : std::string_view();
}

// tableFor(n): the bit-reversal table of a power-of-two n.
std::span<const std::int64_t> tableFor(std::int64_t n) { return cachedBitReversalIndices(n); }

}  // namespace

// The one mutable table, shared by the whole process. constinit guarantees that it is filled
// before any dynamic initialisation runs, so a static object in another translation unit that
// already needs kernels does not see an empty table. It does not make the variable const:
// ScopedSIMDKernelsForTesting assigns to it.
constinit simdKernelTable simdKernels = kDefaultTable;

// Returns a copy, so a caller can change single entries and install the result with
// ScopedSIMDKernelsForTesting without disturbing the defaults. It reports the built-in table even
// while a test has another one installed.
simdKernelTable defaultSIMDKernels() { return kDefaultTable; }

// The four overloads differ only in the enum type, which decides the row array to search. The
// names come from the constant rows, so replacing functions in simdKernels does not change them.
std::string_view simdKernelName(simdKernel64 k) { return nameOf(kRows64, k); }
std::string_view simdKernelName(simdTableKernel64 k) { return nameOf(kTableRows64, k); }
std::string_view simdKernelName(simdKernel128 k) { return nameOf(kRows128, k); }
std::string_view simdKernelName(simdTableKernel128 k) { return nameOf(kTableRows128, k); }

// Saves the whole current table in previous_ before the body overwrites it; the member initialiser
// runs first, which is what makes the restore possible. The assignment takes no lock, so no other
// thread may be using simdKernels while such an object is created or destroyed.
ScopedSIMDKernelsForTesting::ScopedSIMDKernelsForTesting(const simdKernelTable& table)
    : previous_(simdKernels) {
  simdKernels = table;
}

// Restores what was in force at construction, which need not be the default table. Nested objects
// therefore have to end in reverse order, as local variables do: the inner one brings back the
// outer one's table, and the outer one then brings back the original. Running in the destructor,
// this also covers a test that returns early or throws.
ScopedSIMDKernelsForTesting::~ScopedSIMDKernelsForTesting() { simdKernels = previous_; }

// The lookup by enumerator happens here, at binding time. The binders for kernels without an index
// table go through this pair of overloads; table kernels call Add directly with their second
// argument.
void bindKernel(BoundKernel<Complex64>& k, simdKernel64 id) { k.Add(simdKernel(id)); }

void bindKernel(BoundKernel<Complex128>& k, simdKernel128 id) { k.Add(simdKernel(id)); }

// Adds between one and three kernels, from the most specialised to the most general. Length 256 is
// a power of four and gets Radix4, Radix4Mixed and the general kernel; 128 gets Radix4Mixed and
// the general one; 32 gets only the general one. Unlike most binders here it does not turn away
// lengths that are not powers of two.
void bindAVX2Complex64Asm(BoundKernel<Complex64>& k, bool inverse) {
  const std::int64_t n = k.Len();
  // A default-constructed span is empty. The kernels added below are bound without bit-reversal
  // indices, and tableFor, which is meant for powers of two, is not called for the other lengths
  // that may arrive here.
  const std::span<const std::int64_t> noTable;
  // Both conditions matter: 32 is a power of two but too short, and 96 is long enough but not a
  // power of two, so each goes straight to the general kernel at the end.
  const bool large = n >= 64 && math::IsPowerOf2(n);
  if (large && math::IsPowerOf4(n)) {
    k.Add(simdKernel(inverse ? simdTableKernel64::InverseAVX2Complex64Radix4Asm
                             : simdTableKernel64::ForwardAVX2Complex64Radix4Asm),
          noTable);
  }
  // This is deliberately reached by powers of four as well, since the branch above does not
  // return. Turning it into an else would take the second kernel away from lengths such as 64 and
  // 256.
  if (large) {
    k.Add(simdKernel(inverse ? simdTableKernel64::InverseAVX2Complex64Radix4MixedAsm
                             : simdTableKernel64::ForwardAVX2Complex64Radix4MixedAsm),
          noTable);
  }
  // Added without a condition, so k receives at least this kernel whatever its length, and it
  // comes last, after any specialised ones.
  k.Add(simdKernel(inverse ? simdTableKernel64::InverseAVX2Complex64Asm
                           : simdTableKernel64::ForwardAVX2Complex64Asm),
        noTable);
}

void bindAVX2StockhamComplex64(BoundKernel<Complex64>& k, bool inverse) {
  // For other lengths k is left as it was, with nothing added and no error raised. The check has
  // to come before tableFor, whose bit reversal is defined only for powers of two.
  if (!math::IsPowerOf2(k.Len())) return;
  // The Complex64 Stockham kernels belong to the table kernels, so they are added with the indices
  // of exactly this length.
  k.Add(simdKernel(inverse ? simdTableKernel64::InverseAVX2StockhamComplex64Asm
                           : simdTableKernel64::ForwardAVX2StockhamComplex64Asm),
        tableFor(k.Len()));
}

// Has no length tiers like its Complex64 counterpart: each power of two gets the same single
// kernel, and that kernel is bound with a real bit-reversal table, not an empty one.
void bindAVX2Complex128Asm(BoundKernel<Complex128>& k, bool inverse) {
  if (!math::IsPowerOf2(k.Len())) return;  // callers bind powers of two only
  k.Add(simdKernel(inverse ? simdTableKernel128::InverseAVX2Complex128Asm
                           : simdTableKernel128::ForwardAVX2Complex128Asm),
        tableFor(k.Len()));
}

void bindAVX2StockhamComplex128(BoundKernel<Complex128>& k, bool inverse) {
  if (!math::IsPowerOf2(k.Len())) return;
  bindKernel(k, inverse ? simdKernel128::InverseAVX2StockhamComplex128Asm
                        : simdKernel128::ForwardAVX2StockhamComplex128Asm);
  // This function is named directly and not looked up by enumerator, so a table installed by
  // ScopedSIMDKernelsForTesting replaces the assembly kernel above but not this one.
  k.Add(inverse ? kernels::InverseStockhamComplex128 : kernels::ForwardStockhamComplex128);
}

// Adds one AVX512 kernel for a power of two and nothing otherwise. The function looks only at
// length and direction and makes no test for processor support, so that decision belongs to the
// caller.
void bindAVX512Complex64(BoundKernel<Complex64>& k, bool inverse) {
  if (!math::IsPowerOf2(k.Len())) return;
  k.Add(simdKernel(inverse ? simdTableKernel64::InverseAVX512Complex64Asm
                           : simdTableKernel64::ForwardAVX512Complex64Asm),
        tableFor(k.Len()));
}

void bindAVX512Complex128(BoundKernel<Complex128>& k, bool inverse) {
  if (!math::IsPowerOf2(k.Len())) return;
  // Same pattern as for Complex64, but with the enumerators of the Complex128 table kernels. The
  // bit-reversal indices depend on the length alone, so tableFor serves both precisions.
  k.Add(simdKernel(inverse ? simdTableKernel128::InverseAVX512Complex128Asm
                           : simdTableKernel128::ForwardAVX512Complex128Asm),
        tableFor(k.Len()));
}

// Uses the SSE2 kernels without a size in their name, so a single pair covers the powers of two.
// They are plain kernels: the length check guards the kernel choice here, not a table lookup.
void bindSSE2Complex64(BoundKernel<Complex64>& k, bool inverse) {
  if (!math::IsPowerOf2(k.Len())) return;
  bindKernel(
      k, inverse ? simdKernel64::InverseSSE2Complex64Asm : simdKernel64::ForwardSSE2Complex64Asm);
}

// Adds the kernel for any length, with no power-of-two check as in the SSE2 binder above. A caller
// therefore finds one more kernel in k after this call even for a length like 12, where
// bindSSE2Complex64 would have added none.
void bindSSE3Complex64Asm(BoundKernel<Complex64>& k, bool inverse) {
  bindKernel(
      k, inverse ? simdKernel64::InverseSSE3Complex64Asm : simdKernel64::ForwardSSE3Complex64Asm);
}

}  // namespace ravel::fft::fft
