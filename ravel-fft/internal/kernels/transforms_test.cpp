// The contract that every portable transform of this folder shares, checked
// over one table of routines (both precisions, both directions, every entry
// point and function variable): accuracy against the long-double reference
// for every supported length up to 65536, in and out of place, and the
// refusals.
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/radix4.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Kernel;

// BitReversal(n): the bit-reversal permutation, built here independently.
std::vector<std::int64_t> BitReversal(std::size_t n) {
  // Rounds log2(n) up, so 0 and 1 give no bits. For a length such as 6 it gives 3, and the table
  // then holds entries past the end (index 3 maps to 6); such tables go only to calls that are
  // expected to be refused.
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  std::vector<std::int64_t> p(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    // Moves bit b of i to position bits - 1 - b. With n = 8, index 1 (001) becomes 4 (100) and
    // index 3 (011) becomes 6 (110).
    for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    p[i] = static_cast<std::int64_t>(r);
  }
  return p;
}

// One routine under test. The variant lets rows of both precisions share one parameterised suite;
// each test unpacks it with std::visit, whose generic lambda recovers the element type T.
struct Row {
  std::string name;
  // Selects the reference direction and the expected 1/n scaling, so a wrong flag makes a correct
  // routine fail.
  bool inverse;
  bool fours;  // accepts powers of four only
  std::variant<Kernel<Complex64>, Kernel<Complex128>> fn;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in Row's namespace;
// without it a failure would print the raw bytes of the row.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Adds the rows that exist for both precisions; p is the suffix that keeps their names apart.
// Routines that take a permutation or a direction flag are wrapped in lambdas to fit the
// four-argument Kernel signature.
template <Complex T>
void AddRows(std::vector<Row>& rows, const std::string& p) {
  using S = std::span<T>;
  using C = std::span<const T>;
  rows.push_back({"ditForwardBitrev_table" + p, false, false, Kernel<T>([](S d, C s, C t, S x) {
                    // Built inside the lambda from the length of the current call, because one row
                    // is run at many lengths.
                    const auto perm = BitReversal(s.size());
                    return ditForwardBitrev<T>(d, s, t, x, perm);
                  })});
  rows.push_back({"ditInverseBitrev_table" + p, true, false, Kernel<T>([](S d, C s, C t, S x) {
                    const auto perm = BitReversal(s.size());
                    return ditInverseBitrev<T>(d, s, t, x, perm);
                  })});
  // A table one entry too short must not change the outcome: this row has to meet the same
  // contract as the row with the full table.
  rows.push_back({"ditForwardBitrev_shortTable" + p, false, false,
                  Kernel<T>([](S d, C s, C t, S x) {
                    auto perm = BitReversal(s.size());
                    // The length-0 test gives an empty table, and pop_back on an empty vector is
                    // undefined.
                    if (!perm.empty()) perm.pop_back();
                    return ditForwardBitrev<T>(d, s, t, x, perm);
                  })});
  // Passes an empty permutation, which must give the same transform as a full one.
  rows.push_back({"ditInverseBitrev_noTable" + p, true, false, Kernel<T>([](S d, C s, C t, S x) {
                    return ditInverseBitrev<T>(d, s, t, x, {});
                  })});
  rows.push_back({"DITForwardBitrev" + p, false, false, Kernel<T>([](S d, C s, C t, S x) {
                    const auto perm = BitReversal(s.size());
                    return DITForwardBitrev(d, s, t, x, perm);
                  })});
  rows.push_back({"DITInverseBitrev" + p, true, false, Kernel<T>([](S d, C s, C t, S x) {
                    const auto perm = BitReversal(s.size());
                    return DITInverseBitrev(d, s, t, x, perm);
                  })});
  rows.push_back({"DITForward" + p, false, false,
                  Kernel<T>([](S d, C s, C t, S x) { return DITForward(d, s, t, x); })});
  // The last argument selects the direction (true for the inverse) and has to agree with the
  // inverse flag of the row.
  rows.push_back({"radix4Transform_forward" + p, false, true, Kernel<T>([](S d, C s, C t, S x) {
                    return radix4Transform<T>(d, s, t, x, false);
                  })});
  rows.push_back({"radix4Transform_inverse" + p, true, true, Kernel<T>([](S d, C s, C t, S x) {
                    return radix4Transform<T>(d, s, t, x, true);
                  })});
  rows.push_back({"radix4Forward" + p, false, true, Kernel<T>(radix4Forward<T>)});
  rows.push_back({"radix4Inverse" + p, true, true, Kernel<T>(radix4Inverse<T>)});
  rows.push_back({"stockhamForward" + p, false, false, Kernel<T>(stockhamForward<T>)});
  rows.push_back({"stockhamInverse" + p, true, false, Kernel<T>(stockhamInverse<T>)});
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  AddRows<Complex64>(rows, "_c64");
  AddRows<Complex128>(rows, "_c128");
  // The caller wraps fn in the Kernel of its precision, and that type selects the variant
  // alternative stored in the row.
  auto add = [&](std::string name, bool inverse, bool fours, auto fn) {
    rows.push_back({std::move(name), inverse, fours, fn});
  };
  add("ditForwardComplex64", false, false, Kernel<Complex64>(ditForwardComplex64));
  add("ditInverseComplex64", true, false, Kernel<Complex64>(ditInverseComplex64));
  add("ditForwardComplex128", false, false, Kernel<Complex128>(ditForwardComplex128));
  add("ditInverseComplex128", true, false, Kernel<Complex128>(ditInverseComplex128));
  add("ForwardDITComplex64", false, false, Kernel<Complex64>(ForwardDITComplex64));
  add("InverseDITComplex64", true, false, Kernel<Complex64>(InverseDITComplex64));
  add("ForwardDITComplex128", false, false, Kernel<Complex128>(ForwardDITComplex128));
  add("InverseDITComplex128", true, false, Kernel<Complex128>(InverseDITComplex128));
  using S64 = std::span<Complex64>;
  using C64 = std::span<const Complex64>;
  add("radix4TransformComplex64_forward", false, true,
      Kernel<Complex64>([](S64 d, C64 s, C64 t, S64 x) {
        return radix4TransformComplex64(d, s, t, x, false);
      }));
  add("radix4TransformComplex64_inverse", true, true,
      Kernel<Complex64>([](S64 d, C64 s, C64 t, S64 x) {
        return radix4TransformComplex64(d, s, t, x, true);
      }));
  add("forwardRadix4Complex128", false, true, Kernel<Complex128>(forwardRadix4Complex128));
  add("inverseRadix4Complex128", true, true, Kernel<Complex128>(inverseRadix4Complex128));
  add("stockhamInverseComplex64", true, false, Kernel<Complex64>(stockhamInverseComplex64));
  add("stockhamInverseComplex128", true, false, Kernel<Complex128>(stockhamInverseComplex128));
  add("forwardStockhamComplex64", false, false, Kernel<Complex64>(forwardStockhamComplex64));
  add("inverseStockhamComplex64", true, false, Kernel<Complex64>(inverseStockhamComplex64));
  add("forwardStockhamComplex128", false, false, Kernel<Complex128>(forwardStockhamComplex128));
  add("inverseStockhamComplex128", true, false, Kernel<Complex128>(inverseStockhamComplex128));
  // These four rows go through the function variables instead of naming the functions, so a
  // variable bound to the wrong direction would fail the numerical tests.
  add("ForwardStockhamComplex64", false, false, Kernel<Complex64>(ForwardStockhamComplex64));
  add("InverseStockhamComplex64", true, false, Kernel<Complex64>(InverseStockhamComplex64));
  add("ForwardStockhamComplex128", false, false, Kernel<Complex128>(ForwardStockhamComplex128));
  add("InverseStockhamComplex128", true, false, Kernel<Complex128>(InverseStockhamComplex128));
  return rows;
}

class TransformContractTest : public ::testing::TestWithParam<Row> {};

// Compares bytes rather than values, so +0 and -0 count as different and a NaN equals an identical
// NaN. The empty case is split off because data() may then be null, which memcmp does not allow.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every supported length 1, 2, 4, ..., 65536 (powers of four for the radix-4
// routines), out of place and in place, within 4 ulps times log2 n of the
// reference; dst beyond n untouched; src unchanged out of place.
TEST_P(TransformContractTest, MatchesReferenceForEverySupportedLength) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        // Both step sizes land exactly on the last length, since 65536 = 2^16 = 4^8. Starting from
        // 1, the factor 4 visits only powers of four.
        for (std::size_t n = 1; n <= 65536; n *= row.fours ? 4 : 2) {
          for (bool in_place : {false, true}) {
            EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, row.inverse, in_place));
          }
        }
      },
      row.fn);
}

// In place and out of place give the same bits.
TEST_P(TransformContractTest, InPlaceEqualsOutOfPlace) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        // All three lengths are powers of four, so no row has to be skipped. Their log2 is even,
        // so the Stockham routines end in dst in place but need the final copy out of place: the
        // two calls take different paths.
        for (std::size_t n : {4u, 64u, 1024u}) {
          const auto x = testutil::Noise<T>(n, 11);
          const auto tw = testutil::TwiddleTable<T>(n);
          // in is a copy because the second call overwrites its input, while x must stay intact
          // for the first. scratch is reused with the first call's leftovers, which must not
          // affect the result.
          std::vector<T> scratch(n), out(n), in = x;
          ASSERT_TRUE(fn(out, x, tw, scratch));
          ASSERT_TRUE(fn(in, in, tw, scratch));
          EXPECT_TRUE(SameBits(in, out)) << n;
        }
      },
      row.fn);
}

// n = 0: true and nothing touched, even with empty buffers. n = 1: a copy in
// both directions (no scaling), but only with twiddle and scratch present.
TEST_P(TransformContractTest, EmptyAndOnePoint) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        std::vector<T> dst = {T(7, 8)};
        std::vector<T> scratch = {T(9, 10)};
        EXPECT_TRUE(fn({}, {}, {}, {}));
        // The length comes from src alone, so a dst and scratch with room for one element must
        // still be left alone.
        EXPECT_TRUE(fn(dst, std::span<const T>(), {}, scratch));
        EXPECT_EQ(dst[0], T(7, 8));
        EXPECT_EQ(scratch[0], T(9, 10));

        const std::vector<T> src = {T(3, -5)};
        const std::vector<T> tw = {T(1, 0)};
        EXPECT_TRUE(fn(dst, src, tw, scratch));
        EXPECT_EQ(dst[0], T(3, -5));
        // Puts the marker back before the refusals. dst still holds T(3, -5) from the copy above,
        // so a refused call that copied src again would otherwise go unnoticed.
        dst[0] = T(7, 8);
        EXPECT_FALSE(fn(dst, src, {}, scratch));
        EXPECT_FALSE(fn(dst, src, tw, {}));
        EXPECT_FALSE(fn({}, src, tw, scratch));
        EXPECT_EQ(dst[0], T(7, 8));
      },
      row.fn);
}

// Lengths the routine does not handle, and buffers shorter than n, give
// false and leave dst, src and scratch as they were.
TEST_P(TransformContractTest, RefusalsWriteNothing) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        std::vector<std::size_t> bad = {3, 6, 12, 48, 100};
        // These are powers of two but not of four, so only the radix-4 rows have to refuse them;
        // the other routines accept them.
        if (row.fours) bad.insert(bad.end(), {2, 8, 32, 128});
        for (std::size_t n : bad) {
          const auto src = testutil::Noise<T>(n, 5);
          const auto tw = testutil::TwiddleTable<T>(n);
          // Every buffer is long enough, so the length itself is the only ground for refusal. The
          // fill values differ from each other and serve as markers for stray writes.
          std::vector<T> dst(n + 1, T(1, 2)), scratch(n, T(3, 4));
          const auto dst0 = dst, scratch0 = scratch;
          EXPECT_FALSE(fn(dst, src, tw, scratch)) << n;
          EXPECT_TRUE(SameBits(dst, dst0)) << n;
          EXPECT_TRUE(SameBits(scratch, scratch0)) << n;
          // In place as well.
          std::vector<T> inout = src;
          EXPECT_FALSE(fn(inout, inout, tw, scratch)) << n;
          EXPECT_TRUE(SameBits(inout, src)) << n;
        }
        // 16 is a power of two and of four, so in the calls below only the shortened span can
        // cause the refusal.
        const std::size_t n = 16;  // handled by every routine
        const auto src = testutil::Noise<T>(n, 6);
        const auto tw = testutil::TwiddleTable<T>(n);
        std::vector<T> dst(n, T(1, 2)), scratch(n, T(3, 4));
        const auto dst0 = dst, scratch0 = scratch;
        const std::span<T> d(dst), x(scratch);
        const std::span<const T> t(tw);
        EXPECT_FALSE(fn(d.first(n - 1), src, t, x));
        EXPECT_FALSE(fn(d, src, t.first(n - 1), x));
        // A short scratch is refused even when dst and src differ.
        EXPECT_FALSE(fn(d, src, t, x.first(n - 1)));
        // One comparison covers the three refusals above. It has to come before the final call,
        // which succeeds and overwrites dst.
        EXPECT_TRUE(SameBits(dst, dst0));
        EXPECT_TRUE(SameBits(scratch, scratch0));
        // Exactly n twiddle entries suffice.
        EXPECT_TRUE(fn(d, src, t.first(n), x));
      },
      row.fn);
}

// A unit impulse at 0 transforms to all ones (1/n for the inverse); the
// transform of all ones is n (1 for the inverse) at bin 0.
TEST_P(TransformContractTest, ImpulseAndConstant) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        using R = fftypes::Real<T>;
        for (std::size_t n : {4u, 16u, 256u}) {
          const auto tw = testutil::TwiddleTable<T>(n);
          std::vector<T> scratch(n), dst(n), src(n);
          src[0] = T(1, 0);
          ASSERT_TRUE(fn(dst, src, tw, scratch));
          // n is a power of two, so 1/n is exact in both precisions (1/256 = 2^-8) and the bins
          // can be compared for equality. A zero imaginary part of either sign passes.
          const R one = row.inverse ? R(1) / static_cast<R>(n) : R(1);
          for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(dst[k], T(one, 0)) << n << " " << k;
          }
          std::vector<T> ones(n, T(1, 0));
          ASSERT_TRUE(fn(dst, ones, tw, scratch));
          // Bin 0 sums n ones, which gives n forward and n * (1/n) = 1 for the inverse.
          const R peak = row.inverse ? R(1) : static_cast<R>(n);
          EXPECT_EQ(dst[0], T(peak, 0));
          for (std::size_t k = 1; k < n; ++k) {
            // The other bins may keep a rounding residue, so the limit grows with the peak: for n
            // = 256 it is 0.00256 forward and 0.00001 for the inverse.
            EXPECT_LE(std::abs(dst[k]), 1e-5 * static_cast<double>(peak)) << n << " " << k;
          }
        }
      },
      row.fn);
}

// Runs each TEST_P once per row and uses the row name as the test name suffix. GoogleTest requires
// these names to be unique and made of letters, digits and underscores, which binds any row added
// to the table; names that differ only in case, such as forwardStockhamComplex64 and
// ForwardStockhamComplex64, count as distinct.
INSTANTIATE_TEST_SUITE_P(AllRoutines, TransformContractTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace ravel::fft::kernels
