// File: ravel-fft/internal/kernels/permutation_tables.h
//
// The input permutations of the fixed-size codelets, computed by the compiler:
// nothing is built when the module loads. A codelet loads its work array as
// work[i] = src[table[i]]. Every table is a permutation of 0 .. n-1 with the
// meaning of math::ComputePermutationIndices(n, rule):
//
//   rule 2    bit reversal over log2(n) bits;
//   rule 4    base-4 digit reversal over log4(n) digits (n a power of four);
//   rule 8    base-8 digit reversal over log8(n) digits (n a power of eight);
//   rule -24  radix-4 digits after a radix-2 split: with h = n/2, entry i is
//             (i / h) + 2 * rev4(i % h), so the first half lists the even
//             source indices in base-4 digit-reversed order and the second
//             half the odd ones.
//
// One definition per (n, rule) for the whole library: the portable codelets
// and the SIMD kernels read the same arrays. Read-only, shared by any number
// of threads without locks.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_PERMUTATION_TABLES_H_
#define RAVEL_FFT_INTERNAL_KERNELS_PERMUTATION_TABLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ravel::fft::kernels {

namespace permdetail {

// Digits(n, radix): d with n = radix^d (n a power of radix).
constexpr std::int64_t Digits(std::int64_t n, std::int64_t radix) {
  std::int64_t d = 0;
  for (std::int64_t m = n; m > 1; m /= radix) ++d;
  return d;
}

// FillDigitReversal(t, m, radix): t[0, m) = the base-radix digit reversal over
// log_radix(m) digits, by the recurrence rev(i) = rev(i / radix) / radix +
// (i % radix) * (m / radix): one step per entry, so even the 65536-entry
// tables stay far inside the compiler's evaluation limits.
template <std::size_t N>
constexpr void FillDigitReversal(std::array<std::int64_t, N>& t, std::int64_t m,
                                 std::int64_t radix) {
  t[0] = 0;
  for (std::int64_t i = 1; i < m; ++i) t[i] = t[i / radix] / radix + (i % radix) * (m / radix);
}

template <std::int64_t N, int Rule>
constexpr std::array<std::int64_t, N> Make() {
  static_assert(N >= 2 && (N & (N - 1)) == 0, "permutation tables are for powers of two");
  std::array<std::int64_t, N> t{};
  if constexpr (Rule == -24) {
    constexpr std::int64_t h = N / 2;
    static_assert(h >= 4 && Digits(h, 2) % 2 == 0, "rule -24 needs n/2 to be a power of four");
    FillDigitReversal(t, h, 4);
    for (std::int64_t i = h; i < N; ++i) t[i] = 2 * t[i - h] + 1;
    for (std::int64_t i = 0; i < h; ++i) t[i] = 2 * t[i];
  } else {
    static_assert(Rule == 2 || Rule == 4 || Rule == 8);
    static_assert(Rule == 2 || Digits(N, 2) % (Rule == 4 ? 2 : 3) == 0,
                  "a digit reversal needs n to be a power of the radix");
    FillDigitReversal(t, N, Rule);
  }
  return t;
}

template <std::int64_t N, int Rule>
inline constexpr std::array<std::int64_t, N> kTable = Make<N, Rule>();

}  // namespace permdetail

// PermutationTable<N, Rule>(): the one table of that length and rule.
template <std::int64_t N, int Rule>
constexpr std::span<const std::int64_t, static_cast<std::size_t>(N)> PermutationTable() {
  return permdetail::kTable<N, Rule>;
}

// The named tables of the codelets.
inline constexpr auto bitrevSize16Radix2 = PermutationTable<16, 2>();
inline constexpr auto bitrevSize64Radix4 = PermutationTable<64, 4>();
inline constexpr auto bitrevSize256Radix2 = PermutationTable<256, 2>();
inline constexpr auto bitrevSize256Radix4 = PermutationTable<256, 4>();
inline constexpr auto bitrevSize512Radix2 = PermutationTable<512, 2>();
inline constexpr auto bitrevSize512Radix8 = PermutationTable<512, 8>();
inline constexpr auto bitrevSize512Radix4Then2 = PermutationTable<512, -24>();
inline constexpr auto bitrevSize1024Radix4 = PermutationTable<1024, 4>();
inline constexpr auto bitrevSize2048Radix4Then2 = PermutationTable<2048, -24>();
inline constexpr auto bitrevSize4096Radix4 = PermutationTable<4096, 4>();
inline constexpr auto bitrevSize8192Radix4Then2 = PermutationTable<8192, -24>();
inline constexpr auto bitrevSize16384Radix4 = PermutationTable<16384, 4>();
inline constexpr auto bitrevSize32768Radix4Then2 = PermutationTable<32768, -24>();
inline constexpr auto bitrevSize65536Radix4 = PermutationTable<65536, 4>();
inline constexpr auto bitrev128Radix2 = PermutationTable<128, 2>();
inline constexpr auto bitrev32Radix2 = PermutationTable<32, 2>();
inline constexpr auto bitrev32Radix4Then2 = PermutationTable<32, -24>();
inline constexpr auto bitrev64Radix2 = PermutationTable<64, 2>();
inline constexpr auto bitrevSize1024Radix2 = PermutationTable<1024, 2>();
inline constexpr auto bitrevSize4096Radix2 = PermutationTable<4096, 2>();
inline constexpr auto bitrevSize8192Radix2 = PermutationTable<8192, 2>();
inline constexpr auto bitrevSize16384Radix2 = PermutationTable<16384, 2>();

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_PERMUTATION_TABLES_H_
