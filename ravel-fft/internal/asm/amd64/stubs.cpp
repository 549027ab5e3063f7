// Declining stubs for the SIMD kernels that are neither written nor needed by
// a codelet registration row: each declines every call before touching
// anything, so the engines' adapters and chains fall through to the portable
// transforms on every processor. (The kernels the rows name have computing
// stand-ins instead: standins.cpp.)
#include "ravel-fft/internal/asm/amd64/amd64.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;
using Out128 = std::span<Complex128>;
using In128 = std::span<const Complex128>;
using Table = std::span<const std::int64_t>;

}  // namespace

// The parameters are unnamed because nothing is read from them. A false here means the same to a
// caller as a length refusal elsewhere: dst has not been written, so the caller must run another
// transform before using it.
bool ForwardAVX2Size128Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size128Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size128Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size128Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size256Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size256Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size256Radix4Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size256Radix4Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size512Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size512Radix2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size512Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size512Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
// Correct lengths make no difference: a call with exactly 2048 values in every span is declined
// like a malformed one.
bool ForwardAVX2Size2048Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size2048Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardAVX2Size8192Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseAVX2Size8192Radix4Then2Complex64Asm(Out64, In64, In64, Out64) { return false; }
// The radix-2 and radix-8 entries for 8 single-precision points do compute, so a false from this
// one says nothing about the size as such, only about this method.
bool ForwardSSE3Size8Radix4Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseSSE3Size8Radix4Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardSSE3Size32Radix32Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseSSE3Size32Radix32Complex64Asm(Out64, In64, In64, Out64) { return false; }
// These names carry no size, and the answer is false for every length, so callers cannot probe for
// a supported size by trying several.
bool ForwardSSE2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseSSE2Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool ForwardSSE3Complex64Asm(Out64, In64, In64, Out64) { return false; }
bool InverseSSE3Complex64Asm(Out64, In64, In64, Out64) { return false; }

// The unused Table parameter has to stay in the signature. Without it the line would define a
// different overload, and calls that pass five arguments would not reach it.
bool ForwardAVX2Complex64Asm(Out64, In64, In64, Out64, Table) { return false; }
bool InverseAVX2Complex64Asm(Out64, In64, In64, Out64, Table) { return false; }
bool ForwardAVX2Complex64Radix4Asm(Out64, In64, In64, Out64, Table) { return false; }
bool InverseAVX2Complex64Radix4Asm(Out64, In64, In64, Out64, Table) { return false; }
bool ForwardAVX2Complex64Radix4MixedAsm(Out64, In64, In64, Out64, Table) { return false; }
bool InverseAVX2Complex64Radix4MixedAsm(Out64, In64, In64, Out64, Table) { return false; }
bool ForwardAVX2StockhamComplex64Asm(Out64, In64, In64, Out64, Table) { return false; }
bool InverseAVX2StockhamComplex64Asm(Out64, In64, In64, Out64, Table) { return false; }

bool ForwardAVX2StockhamComplex128Asm(Out128, In128, In128, Out128) { return false; }
bool InverseAVX2StockhamComplex128Asm(Out128, In128, In128, Out128) { return false; }
// The double-precision entries without a size in their names take four spans here and no table,
// like the SSE2 and SSE3 single-precision ones above.
bool ForwardSSE2Complex128Asm(Out128, In128, In128, Out128) { return false; }
bool InverseSSE2Complex128Asm(Out128, In128, In128, Out128) { return false; }

// These take a table as a fifth argument, but its length and contents are never examined, so even
// an empty table gives the same plain false.
bool ForwardAVX2Complex128Asm(Out128, In128, In128, Out128, Table) { return false; }
bool InverseAVX2Complex128Asm(Out128, In128, In128, Out128, Table) { return false; }
bool ForwardAVX512Complex128Asm(Out128, In128, In128, Out128, Table) { return false; }
bool InverseAVX512Complex128Asm(Out128, In128, In128, Out128, Table) { return false; }

}  // namespace ravel::fft::asm_amd64
