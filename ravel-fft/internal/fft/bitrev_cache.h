// File: ravel-fft/internal/fft/bitrev_cache.h
//
// One radix-2 bit-reversal table per transform length, built on first request
// and kept for the life of the module. Several SIMD kernels take the table as
// an extra argument; plan construction asks for it up front so that
// transforms find it ready.
//
// The table for n is math::ComputePermutationIndices(n, 2): for a power of two
// n, entry i is i with its log2 n bits reversed (n = 8: 0, 4, 2, 6, 1, 5, 3,
// 7). n <= 0 gives an empty table. Callers pass powers of two only.
//
// Thread safety: any thread may call at any time. A hit takes no lock and
// allocates nothing (memory/grow_only_map.h); a miss builds the table without
// a lock, then stores it under the cache's mutex unless another caller stored
// one first, in which case that stored table is returned and the new one
// dropped. Every caller
// gets the same stored table for a length (same storage), read-only.
#ifndef RAVEL_FFT_INTERNAL_FFT_BITREV_CACHE_H_
#define RAVEL_FFT_INTERNAL_FFT_BITREV_CACHE_H_

#include <cstdint>
#include <span>

namespace ravel::fft::fft {

// cachedBitReversalIndices(n): the stored bit-reversal table for n.
std::span<const std::int64_t> cachedBitReversalIndices(std::int64_t n);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_BITREV_CACHE_H_
