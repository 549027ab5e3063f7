// The three forms of every operation, run on this processor where it
// supports them: the vector forms against the generic one bit for bit, and
// each form against the results its header documents.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "ravel-vecmath/arch/amd64/avx2/avx2.h"
#include "ravel-vecmath/arch/amd64/sse2/sse2.h"
#include "ravel-vecmath/arch/generic/generic.h"
#include "ravel-vecmath/cpu/cpu.h"
#include "ravel-vecmath/internal/registry/registry.h"

namespace ravel::vecmath::arch {
namespace {

using cpu::SIMDLevel;
using registry::OpEntry;
using V = std::vector<double>;
using F = std::vector<float>;

// Drives every form through the OpEntry table that its Entry function returns, so one test body
// serves all of them. SetUp fetches the table under test and the generic table. The VectorFormTest
// cases feed both the same random arrays and compare bits, while the FormTest cases hold each form
// to worked values, NaN and signed-zero rules, dither state and fault texts. Inputs come from Rng
// with fixed seeds, and arrays that a call overwrites are copied first so that both sides start
// equal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the entry function, not its table, so that the table is fetched only after SetUp has
// checked the processor.
struct Form {
  const char* name;
  SIMDLevel level;
  OpEntry (*entry)();
};
constexpr Form kGenericForm{"generic", SIMDLevel::kGeneric, generic::Entry};
constexpr Form kSSE2Form{"sse2", SIMDLevel::kSSE2, amd64::sse2::Entry};
constexpr Form kAVX2Form{"avx2", SIMDLevel::kAVX2, amd64::avx2::Entry};

std::string formName(const ::testing::TestParamInfo<Form>& info) { return info.param.name; }
// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would dump
// the bytes of the struct.
void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

// FormTest: one form's operations (ops_) and the generic ones (ref_); skipped
// where the processor lacks the form's instruction set.
class FormTest : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    // The skip must come before any operation runs, since an unsupported instruction would end the
    // whole test program. GTEST_SKIP returns from SetUp, and the test body is then not run.
    if (!cpu::Supports(GetParam().level)) {
      GTEST_SKIP() << "this processor has no " << GetParam().name << " instructions";
    }
    ops_ = GetParam().entry();
    ref_ = generic::Entry();
  }
  OpEntry ops_, ref_;
};
using VectorFormTest = FormTest;

INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::Values(kGenericForm, kSSE2Form, kAVX2Form),
                         formName);
// TEST_P goes by the written suite name, so the alias makes a second suite. It leaves out the
// generic form, which would only be compared with itself.
INSTANTIATE_TEST_SUITE_P(Forms, VectorFormTest, ::testing::Values(kSSE2Form, kAVX2Form),
                         formName);

// ---------------------------------------------------------------------------
// Data

// Lengths 0 to 17 (every tail of both vector widths) and a long block.
std::vector<std::size_t> lengths() {
  std::vector<std::size_t> n;
  for (std::size_t i = 0; i <= 17; ++i) n.push_back(i);
  // 1000 is a multiple of 2, 4 and 8, so this block runs on whole vectors alone, with no tail.
  n.push_back(1000);
  return n;
}

// The whole state is s, so equal seeds replay equal sequences. The unsigned arithmetic wraps
// modulo 2^64 by definition.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, which a double holds exactly, so the result lies in [0, 1) and never
  // rounds up to 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
};

// sample<T>(rng): mostly ordinary values of mixed sign and magnitude, with
// NaNs, infinities, signed zeros, subnormals and values large enough that
// products overflow.
template <class T>
T sample(Rng& rng) {
  using L = std::numeric_limits<T>;
  // Kinds 0 to 4 each take about one draw in twenty; the other fifteen give ordinary values.
  const std::uint64_t kind = rng.next() % 20;
  const T sign = (rng.next() & 1) ? T(-1) : T(1);
  switch (kind) {
    case 0: return L::quiet_NaN();
    case 1: return sign * L::infinity();
    case 2: return sign * T(0);
    // Up to 1000 times the smallest subnormal is still subnormal in both float and double.
    case 3: return sign * L::denorm_min() * T(1 + rng.next() % 1000);
    case 4: return sign * L::max() / T(1 + rng.next() % 4);
    default: {
      // The remainder is cast to int before 20 is subtracted, or the unsigned difference would
      // wrap instead of going negative. The exponent runs from -20 to 19: a unit of 0.25 with
      // exponent 3 gives 0.75 * 8 = 6.
      const double mag = std::ldexp(rng.unit() + 0.5, static_cast<int>(rng.next() % 40) - 20);
      return sign * static_cast<T>(mag);
    }
  }
}

template <class T>
std::vector<T> randoms(std::size_t n, Rng& rng) {
  std::vector<T> v(n);
  for (T& x : v) x = sample<T>(rng);
  return v;
}

// sameBits(x, y): identical representations, or both NaN.
template <class T>
bool sameBits(T x, T y) {
  using B = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  // Comparing bits tells -0.0 from +0.0, which == would not. Two NaNs match whatever their sign or
  // payload.
  return (std::isnan(x) && std::isnan(y)) || std::bit_cast<B>(x) == std::bit_cast<B>(y);
}

template <class T>
::testing::AssertionResult sameArrays(const std::vector<T>& got, const std::vector<T>& want) {
  // Checked first, so that the loop below can index want by the size of got.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "length " << got.size() << " != " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!sameBits(got[i], want[i])) {
      return ::testing::AssertionFailure()
             << "element " << i << ": " << got[i] << " != " << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// untouched(a, b): every byte equal (a NaN must keep its payload too).
template <class T>
bool untouched(const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].size() != b[k].size()) return false;
    // Empty vectors are passed over because their data() may be null, which memcmp does not accept
    // even for zero bytes.
    if (!a[k].empty() && std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(T)) != 0) {
      return false;
    }
  }
  return true;
}

template <class Fn>
std::string faultText(Fn fn) {
  try {
    fn();
  } catch (const base::Fault& f) {
    return f.what();
  }
  // Differs from every expected text, so a call that fails to fault shows up as a failed
  // comparison. Exceptions other than base::Fault pass through to GoogleTest.
  return "(no fault)";
}

DitherField seededField(std::uint64_t seed) {
  Rng rng{seed};
  DitherField f;
  for (auto& w : f) w = static_cast<std::uint32_t>(rng.next());
  return f;
}

// ---------------------------------------------------------------------------
// Element-wise operations

// ElementOp: one call of an element-wise operation on (dst, a, b, c,
// scale); false when the form does not offer it.
struct ElementOp {
  const char* name;
  // dst is input as well as output, because the in-place operations read it. The table's lambdas
  // capture nothing, so they convert to this plain pointer.
  bool (*run)(const OpEntry& o, V& dst, const V& a, const V& b, const V& c, double s);
};

// All entries share one signature and leave unused parameters unnamed, so a single loop can run
// them. Magnitude and Power take a as the real and b as the imaginary part.
const ElementOp kElementOps[] = {
    {"AddBlock", [](const OpEntry& o, V& d, const V& a, const V& b, const V&, double) {
       o.AddBlock(d, a, b);
       return true;
     }},
    {"AddBlockInPlace", [](const OpEntry& o, V& d, const V& a, const V&, const V&, double) {
       o.AddBlockInPlace(d, a);
       return true;
     }},
    {"MulBlock", [](const OpEntry& o, V& d, const V& a, const V& b, const V&, double) {
       o.MulBlock(d, a, b);
       return true;
     }},
    {"MulBlockInPlace", [](const OpEntry& o, V& d, const V& a, const V&, const V&, double) {
       o.MulBlockInPlace(d, a);
       return true;
     }},
    {"ScaleBlock", [](const OpEntry& o, V& d, const V& a, const V&, const V&, double s) {
       o.ScaleBlock(d, a, s);
       return true;
     }},
    {"ScaleBlockInPlace", [](const OpEntry& o, V& d, const V&, const V&, const V&, double s) {
       o.ScaleBlockInPlace(d, s);
       return true;
     }},
    {"AddMulBlock", [](const OpEntry& o, V& d, const V& a, const V& b, const V&, double s) {
       o.AddMulBlock(d, a, b, s);
       return true;
     }},
    {"MulAddBlock", [](const OpEntry& o, V& d, const V& a, const V& b, const V& c, double) {
       o.MulAddBlock(d, a, b, c);
       return true;
     }},
    {"AddScaledBlockInPlace",
     [](const OpEntry& o, V& d, const V& a, const V&, const V&, double s) {
       if (o.AddScaledBlockInPlace == nullptr) return false;  // no SSE2 form
       o.AddScaledBlockInPlace(d, a, s);
       return true;
     }},
    {"Magnitude", [](const OpEntry& o, V& d, const V& a, const V& b, const V&, double) {
       o.Magnitude(d, a, b);
       return true;
     }},
    {"Power", [](const OpEntry& o, V& d, const V& a, const V& b, const V&, double) {
       o.Power(d, a, b);
       return true;
     }},
};

TEST_P(VectorFormTest, ElementWiseOperationsMatchGenericBitForBit) {
  Rng rng{1};
  for (std::size_t n : lengths()) {
    for (const ElementOp& op : kElementOps) {
      const V a = randoms<double>(n, rng), b = randoms<double>(n, rng);
      const V c = randoms<double>(n, rng), start = randoms<double>(n, rng);
      // Ordinary scales and the special ones.
      for (double s : {sample<double>(rng), 0.75, -0.0, kInf, kNaN}) {
        // Both sides start from the same contents, since the in-place operations compute from dst.
        V want = start, got = start;
        // A form may lack an operation, but the generic form must offer each one, hence the skip
        // here and the assertion on the next line.
        if (!op.run(ops_, got, a, b, c, s)) continue;
        ASSERT_TRUE(op.run(ref_, want, a, b, c, s));
        EXPECT_TRUE(sameArrays(got, want)) << op.name << " n=" << n << " scale=" << s;
      }
    }
  }
}

TEST_P(VectorFormTest, RotatingDecayMatchesGenericBitForBit) {
  Rng rng{2};
  for (std::size_t n : lengths()) {
    const F re = randoms<float>(n, rng), im = randoms<float>(n, rng);
    const F c = randoms<float>(n, rng), s = randoms<float>(n, rng);
    const F d = randoms<float>(n, rng), g = randoms<float>(n, rng);
    const F out = randoms<float>(n, rng);

    F re1 = re, im1 = im, re2 = re, im2 = im;
    ops_.RotateDecayComplexF32(re1, im1, c, s, d);
    ref_.RotateDecayComplexF32(re2, im2, c, s, d);
    EXPECT_TRUE(sameArrays(re1, re2)) << "n=" << n;
    EXPECT_TRUE(sameArrays(im1, im2)) << "n=" << n;

    F o1 = out, o2 = out;
    // The first call overwrote these arrays, so they are restored to feed the accumulating form
    // the original samples.
    re1 = re, im1 = im, re2 = re, im2 = im;
    ops_.RotateDecayAccumulateF32(o1, re1, im1, c, s, d, g);
    ref_.RotateDecayAccumulateF32(o2, re2, im2, c, s, d, g);
    EXPECT_TRUE(sameArrays(o1, o2)) << "n=" << n;
    EXPECT_TRUE(sameArrays(re1, re2)) << "n=" << n;
    EXPECT_TRUE(sameArrays(im1, im2)) << "n=" << n;
  }
}

TEST_P(VectorFormTest, DitherMatchesGenericInOutputStateAndIndex) {
  Rng rng{3};
  std::size_t seed = 100;
  for (std::size_t n : lengths()) {
    // Starting at 62 or 63 makes the index wrap to 0 after at most two draws.
    for (std::int64_t pos : {0, 5, 62, 63}) {
      for (double scale : {0x1p-31, 1.0, -3.7e-5}) {
        const DitherField field = seededField(++seed);
        const V start = randoms<double>(n, rng);
        for (bool add : {false, true}) {
          DitherField f1 = field, f2 = field;
          V got = start, want = start;
          // A pointer to member picks the operation once, so both forms are certain to run the
          // same one.
          const auto call = add ? &OpEntry::AddDitherTPDF : &OpEntry::GenerateTPDF;
          const std::int64_t p1 = (ops_.*call)(got, scale, f1, pos);
          const std::int64_t p2 = (ref_.*call)(want, scale, f2, pos);
          SCOPED_TRACE(::testing::Message() << (add ? "AddDitherTPDF" : "GenerateTPDF")
                                            << " n=" << n << " pos=" << pos);
          EXPECT_EQ(p1, p2);
          // The state is compared too: a form could give the right output now and still leave a
          // field that spoils the next call.
          EXPECT_EQ(f1, f2);
          EXPECT_TRUE(sameArrays(got, want));
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Reductions: each form's own order

// expected[level] for the generic, SSE2 and AVX2 forms.
struct PerForm {
  double generic, sse2, avx2;
  double at(SIMDLevel level) const {
    // Any level other than generic and SSE2 falls through to the AVX2 value.
    return level == SIMDLevel::kGeneric ? generic : level == SIMDLevel::kSSE2 ? sse2 : avx2;
  }
};

struct SumCase {
  const char* name;
  V x;
  PerForm want;
};

// Near 1e16 doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and the order of additions shows
// in the result. In the Tail case SSE2 ends with lanes 1 and 3, adds them to 4, then adds the last
// element for 5. The generic order loses the first 1 and reaches 4.
TEST_P(FormTest, SumsAddInEachFormsOrder) {
  const SumCase cases[] = {
      {"Empty", {}, {0, 0, 0}},
      // ((1e16 + 1) - 1e16) + 1; (1e16 - 1e16) + (1 + 1); four lanes of one.
      {"WorkedSum", {1e16, 1, -1e16, 1}, {1, 2, 1}},
      // Two whole blocks of four: the lanes meet 1e16 and -1e16 first.
      {"TwoBlocks", {1e16, 1, 0, 0, -1e16, 1, 0, 0}, {1, 2, 2}},
      // A tail after the lanes (AVX2: three elements one by one).
      {"Tail", {1e16, 1, 0, 0, -1e16, 1, 0, 0, 1, 1, 1}, {4, 5, 5}},
      // Below one AVX2 block: in order, like the generic form.
      {"Short", {1, 1e16, -1e16}, {0, 0, 0}},
  };
  for (const SumCase& c : cases) {
    const double want = c.want.at(GetParam().level);
    EXPECT_EQ(ops_.Sum(c.x), want) << c.name;
    // The same sums as dot products with ones (and with -1, negated).
    EXPECT_EQ(ops_.DotProduct(c.x, V(c.x.size(), 1.0)), want) << c.name;
    // Negating each term mirrors every rounding, so the total is exactly the negated sum.
    EXPECT_EQ(ops_.DotProduct(V(c.x.size(), -1.0), c.x), -want + 0.0) << c.name;
  }
}

// A sum that starts from +0 stays +0 when -0.0 is added, whereas one started from the first
// element would end as -0.0. MaxAbs gets there by clearing the sign bit.
TEST_P(FormTest, SumsOfNegativeZerosArePositiveZero) {
  for (std::size_t n = 1; n <= 9; ++n) {
    const V zeros(n, -0.0);
    EXPECT_FALSE(std::signbit(ops_.Sum(zeros))) << n;
    EXPECT_FALSE(std::signbit(ops_.DotProduct(zeros, V(n, 1.0)))) << n;
    EXPECT_FALSE(std::signbit(ops_.MaxAbs(zeros))) << n;
  }
  EXPECT_FALSE(std::signbit(ops_.Sum({})));
  EXPECT_FALSE(std::signbit(ops_.DotProduct({}, {})));
  EXPECT_FALSE(std::signbit(ops_.MaxAbs(V{})));
}

TEST_P(FormTest, DotProductRunsOverTheShorterLength) {
  const V five = {1, 2, 3, 4, 5}, three = {10, 20, 30};
  // 1 * 10 + 2 * 20 + 3 * 30 = 140. Unequal lengths are no fault here, unlike in the element-wise
  // operations.
  EXPECT_EQ(ops_.DotProduct(five, three), 140);
  EXPECT_EQ(ops_.DotProduct(three, five), 140);
  EXPECT_EQ(ops_.DotProduct(five, {}), 0);
  const V nine = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ops_.DotProduct(nine, V(1000, 2.0)), 18);
}

TEST_P(FormTest, MaxAbsOfSignedValues) {
  EXPECT_EQ(ops_.MaxAbs(V{-3, 2}), 3);
  EXPECT_EQ(ops_.MaxAbs(V{2, -3}), 3);
  EXPECT_EQ(ops_.MaxAbs(V{-0.5, 7, -9, 1, 2, -8, 0, 3, 4}), 9);
  EXPECT_EQ(ops_.MaxAbs(V{1, -kInf, 2, 3, 4}), kInf);
}

// A NaN among values whose largest magnitude comes last: the generic form
// keeps it only from x[0]; the vector forms only when it is the last element
// (no later step compares against it). Otherwise the result is the largest
// other magnitude.
TEST_P(FormTest, MaxAbsWithANaNAtEachPosition) {
  const bool generic = GetParam().level == SIMDLevel::kGeneric;
  for (std::size_t n = 1; n <= 17; ++n) {
    for (std::size_t p = 0; p < n; ++p) {
      V x(n);
      // Magnitudes rise from 1 to n with alternating signs, so the largest is known for any
      // position of the NaN.
      for (std::size_t i = 0; i < n; ++i) x[i] = (i % 2 ? -1.0 : 1.0) * static_cast<double>(i + 1);
      x[p] = (p % 2) ? -kNaN : kNaN;
      const double got = ops_.MaxAbs(x);
      // With SSE2 and n = 4, a NaN at 2 leaves lanes NaN and 4, and step(NaN, 4) gives 4. A NaN at
      // 3 leaves lanes 3 and NaN, and step(3, NaN) gives NaN.
      const bool nanWanted = generic ? p == 0 : p == n - 1;
      if (nanWanted) {
        EXPECT_TRUE(std::isnan(got)) << "n=" << n << " p=" << p << " got " << got;
      } else {
        // When the NaN replaces the last element, the value n is gone and n - 1 is the largest
        // left.
        const double largest = static_cast<double>(p == n - 1 ? n - 1 : n);
        EXPECT_EQ(got, largest) << "n=" << n << " p=" << p;
      }
    }
  }
  // The worked cases.
  if (generic) {
    EXPECT_TRUE(std::isnan(ops_.MaxAbs(V{kNaN, 1, 2})));
    EXPECT_EQ(ops_.MaxAbs(V{1, 2, kNaN}), 2);
  } else {
    EXPECT_TRUE(std::isnan(ops_.MaxAbs(V{1, 2, kNaN})));
    EXPECT_EQ(ops_.MaxAbs(V{kNaN, 1, 2}), 2);
  }
}

// ---------------------------------------------------------------------------
// Length mismatches

// expectMismatchFaults(arrays, call): with one array of the call at a wrong
// length (shorter, longer, empty, or the only non-empty one), the call faults
// with the text and no array changes.
template <class T, class Call>
void expectMismatchFaults(const char* name, std::size_t arrays, Call call) {
  struct Lengths {
    std::size_t base, wrong;
  };
  Rng rng{4};
  // Each array in turn gets the wrong length, so a check that forgets one argument is caught.
  for (std::size_t j = 0; j < arrays; ++j) {
    // In {5, 0} the first array may be the empty one, and in {0, 1} the others are: the lengths
    // must be compared before any early return on an empty array.
    for (Lengths l : {Lengths{5, 0}, Lengths{5, 4}, Lengths{5, 6}, Lengths{0, 1},
                      Lengths{9, 8}}) {
      std::vector<std::vector<T>> arr(arrays);
      for (std::size_t k = 0; k < arrays; ++k) arr[k] = randoms<T>(k == j ? l.wrong : l.base, rng);
      // Copied after filling and before the call, so a write made ahead of the length check is
      // noticed.
      const auto before = arr;
      EXPECT_EQ(faultText([&] { call(arr); }), "vecmath: slice length mismatch")
          << name << ": array " << j << " of length " << l.wrong << ", others " << l.base;
      EXPECT_TRUE(untouched(arr, before)) << name << ": array " << j;
    }
  }
}

// Sum, MaxAbs, ScaleBlockInPlace and the dither calls take a single array of samples, and
// DotProduct accepts unequal lengths, so none of them appears here.
TEST_P(FormTest, LengthMismatchFaultsAndTouchesNothing) {
  const OpEntry& o = ops_;
  using A = std::vector<V>;
  expectMismatchFaults<double>("AddBlock", 3, [&](A& v) { o.AddBlock(v[0], v[1], v[2]); });
  expectMismatchFaults<double>("AddBlockInPlace", 2,
                               [&](A& v) { o.AddBlockInPlace(v[0], v[1]); });
  expectMismatchFaults<double>("MulBlock", 3, [&](A& v) { o.MulBlock(v[0], v[1], v[2]); });
  expectMismatchFaults<double>("MulBlockInPlace", 2,
                               [&](A& v) { o.MulBlockInPlace(v[0], v[1]); });
  expectMismatchFaults<double>("ScaleBlock", 2, [&](A& v) { o.ScaleBlock(v[0], v[1], 2.0); });
  expectMismatchFaults<double>("AddMulBlock", 3,
                               [&](A& v) { o.AddMulBlock(v[0], v[1], v[2], 2.0); });
  expectMismatchFaults<double>("MulAddBlock", 4,
                               [&](A& v) { o.MulAddBlock(v[0], v[1], v[2], v[3]); });
  if (o.AddScaledBlockInPlace != nullptr) {
    expectMismatchFaults<double>("AddScaledBlockInPlace", 2,
                                 [&](A& v) { o.AddScaledBlockInPlace(v[0], v[1], 2.0); });
  }
  expectMismatchFaults<double>("Magnitude", 3, [&](A& v) { o.Magnitude(v[0], v[1], v[2]); });
  expectMismatchFaults<double>("Power", 3, [&](A& v) { o.Power(v[0], v[1], v[2]); });
  using B = std::vector<F>;
  expectMismatchFaults<float>("RotateDecayComplexF32", 5, [&](B& v) {
    o.RotateDecayComplexF32(v[0], v[1], v[2], v[3], v[4]);
  });
  expectMismatchFaults<float>("RotateDecayAccumulateF32", 7, [&](B& v) {
    o.RotateDecayAccumulateF32(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  });
}

// ---------------------------------------------------------------------------
// Dither

struct RawCase {
  const char* name;
  // Each draw is read as a signed value and halved before the two are added, which keeps the sum
  // within int32: for 0x80000000 twice, -2^30 - 2^30 = -2^31. Halving first also drops low bits,
  // so 1 and 1 give 0, not 1.
  std::uint32_t d1, d2;
  std::int32_t raw;
};

TEST_P(FormTest, DitherRawValuesHalveAndAddTheDraws) {
  const RawCase cases[] = {
      {"AllBitsSet", 0xFFFFFFFFu, 0xFFFFFFFFu, -2},
      {"MostNegative", 0x80000000u, 0x80000000u, std::numeric_limits<std::int32_t>::min()},
      {"MostPositive", 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFE},
      {"ShiftKeepsSign", 0xFFFFFFFDu, 0, -2},  // -3 >> 1 = -2
      {"OddHalves", 1, 1, 0},
  };
  for (const RawCase& c : cases) {
    for (std::int64_t pos : {0, 30, 62, 63}) {
      SCOPED_TRACE(::testing::Message() << c.name << " pos=" << pos);
      // Only the two words the draws add to zero are set: the draws at pos
      // and pos + 1 take the words at pos + 9 and pos + 10.
      DitherField field{};
      field[(pos + 9) & 63] = c.d1;
      field[(pos + 10) & 63] = c.d2;
      DitherField want = field;
      // Each draw stores its sum over the word at its own index. For pos 63 the inputs sit at
      // words 8 and 9, the results land in words 63 and 0, and the returned index is 1.
      want[pos] = c.d1;
      want[(pos + 1) & 63] = c.d2;

      DitherField f = field;
      V one(1);
      EXPECT_EQ(ops_.GenerateTPDF(one, 1.0, f, pos), (pos + 2) & 63);
      EXPECT_EQ(one[0], c.raw);
      EXPECT_EQ(f, want);
      // The same first value from the vector path.
      f = field;
      V four(4);
      // Four values take eight draws. Only the first two make up four[0], so it equals the single
      // value above.
      EXPECT_EQ(ops_.GenerateTPDF(four, 1.0, f, pos), (pos + 8) & 63);
      EXPECT_EQ(four[0], c.raw);
      // Scaled by 2^-31: the raw value times the scale.
      f = field;
      ops_.GenerateTPDF(four, 0x1p-31, f, pos);
      EXPECT_EQ(four[0], c.raw * 0x1p-31);
    }
  }
}

TEST_P(FormTest, DitherOfAnEmptyArrayReturnsTheIndexAndChangesNothing) {
  for (std::int64_t pos : std::initializer_list<std::int64_t>{
           0, 17, 63, -1, 64, std::numeric_limits<std::int64_t>::min()}) {
    const DitherField field = seededField(7);
    DitherField f = field;
    // With nothing to draw the index is never used, so even an out-of-range one comes back
    // unchanged without a fault.
    EXPECT_EQ(ops_.GenerateTPDF({}, 1.0, f, pos), pos);
    EXPECT_EQ(ops_.AddDitherTPDF({}, 1.0, f, pos), pos);
    EXPECT_EQ(f, field);
  }
}

TEST_P(FormTest, DitherIndexOutOfRangeFaultsBeforeTheFirstDraw) {
  for (std::int64_t pos : std::initializer_list<std::int64_t>{
           -1, 64, 65, 1000, std::numeric_limits<std::int64_t>::max(),
           std::numeric_limits<std::int64_t>::min()}) {
    for (std::size_t n : {1, 2, 4, 9}) {
      const DitherField field = seededField(8);
      const V start(n, 0.25);
      DitherField f = field;
      V dst = start;
      EXPECT_EQ(faultText([&] { ops_.GenerateTPDF(dst, 1.0, f, pos); }), "index out of range")
          << pos;
      EXPECT_EQ(faultText([&] { ops_.AddDitherTPDF(dst, 1.0, f, pos); }), "index out of range")
          << pos;
      // Both calls above share f and dst, so a draw or a store by either before its fault would
      // show here.
      EXPECT_EQ(f, field);
      EXPECT_EQ(dst, start);
    }
  }
}

TEST_P(FormTest, DitherCallsOfThreeThenFiveEqualOneOfEight) {
  for (bool add : {false, true}) {
    const auto call = add ? &OpEntry::AddDitherTPDF : &OpEntry::GenerateTPDF;
    const DitherField field = seededField(9);
    const V start = {0.5, -1, 2, 0, 3, -4, 1e-3, 7};
    DitherField whole = field, split = field;
    V one = start, two = start;
    // The call of eight uses whole vectors, while the calls of three and five leave tails, so this
    // also ties the vector and scalar draw orders together. Two draws per element take the index
    // from 61 to 3 after three elements and to 13 after all eight.
    const std::int64_t pWhole = (ops_.*call)(one, 0x1p-31, whole, 61);
    std::int64_t p = (ops_.*call)(std::span(two).first(3), 0x1p-31, split, 61);
    p = (ops_.*call)(std::span(two).subspan(3), 0x1p-31, split, p);
    EXPECT_EQ(p, pWhole);
    EXPECT_EQ(pWhole, (61 + 16) & 63);
    EXPECT_EQ(split, whole);
    EXPECT_TRUE(sameArrays(two, one));
  }
}

TEST_P(FormTest, AddDitherAddsTheRoundedNoise) {
  Rng rng{10};
  for (std::size_t n : {1, 2, 3, 4, 5, 8, 13}) {
    for (double scale : {0x1p-31, 0.1, -7.0}) {
      const DitherField field = seededField(11 + n);
      DitherField fg = field, fa = field, fz = field;
      V noise(n);
      ops_.GenerateTPDF(noise, scale, fg, 12);
      const V start = randoms<double>(n, rng);
      V added = start;
      ops_.AddDitherTPDF(added, scale, fa, 12);
      V want(n);
      // The noise is already a rounded product here, so a form that fused the multiply and the add
      // could differ in the last bit.
      for (std::size_t i = 0; i < n; ++i) want[i] = start[i] + noise[i];
      EXPECT_TRUE(sameArrays(added, want)) << "n=" << n;
      EXPECT_EQ(fa, fg);
      // On zeros the values equal the generated ones (a zero may lose its sign).
      V zeros(n, 0.0);
      ops_.AddDitherTPDF(zeros, scale, fz, 12);
      // Compared by value, not by bits: a raw value of 0 times -7.0 is -0.0, and adding that to
      // 0.0 gives +0.0.
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(zeros[i], noise[i]);
    }
  }
}

// ---------------------------------------------------------------------------
// Rotating decay

TEST_P(FormTest, RotatingDecayWorkedCases) {
  Rng rng{12};
  for (std::size_t n : {1, 4, 7, 8, 9, 17}) {
    SCOPED_TRACE(n);
    F re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Magnitudes lie between 0.25 and 1.25, so no element is zero, and multiplying by 0 or 1
      // keeps the cases below exact.
      re[i] = static_cast<float>(rng.unit() + 0.25) * ((i % 2) ? -1.0f : 1.0f);
      im[i] = static_cast<float>(rng.unit() + 0.25) * ((i % 3) ? 1.0f : -1.0f);
    }
    const F ones(n, 1.0f), zeros(n, 0.0f);

    // No rotation, no decay: unchanged.
    F r = re, m = im;
    ops_.RotateDecayComplexF32(r, m, ones, zeros, ones);
    EXPECT_EQ(r, re);
    EXPECT_EQ(m, im);

    // A quarter turn: (r, m) becomes (-m, r).
    r = re, m = im;
    ops_.RotateDecayComplexF32(r, m, zeros, ones, ones);
    for (std::size_t i = 0; i < n; ++i) {
      // With cosine 0 and sine 1 the new real part is 0 * r - 1 * m = -m. The new imaginary part
      // is r only if it uses the old real part, not the one just stored.
      EXPECT_EQ(r[i], -im[i]);
      EXPECT_EQ(m[i], re[i]);
    }

    // (1, 0) turned by (0.6, 0.8) and halved: (0.3, 0.4) in single precision,
    // and the accumulating form adds gain * 0.3.
    r.assign(n, 1.0f), m.assign(n, 0.0f);
    ops_.RotateDecayComplexF32(r, m, F(n, 0.6f), F(n, 0.8f), F(n, 0.5f));
    // Exact equality holds because halving only changes the exponent, so 0.6f * 0.5f is the same
    // float as 0.3f.
    EXPECT_EQ(r, F(n, 0.3f));
    EXPECT_EQ(m, F(n, 0.4f));
    r.assign(n, 1.0f), m.assign(n, 0.0f);
    F out(n, 1.0f);
    ops_.RotateDecayAccumulateF32(out, r, m, F(n, 0.6f), F(n, 0.8f), F(n, 0.5f), F(n, 2.0f));
    EXPECT_EQ(r, F(n, 0.3f));
    EXPECT_EQ(m, F(n, 0.4f));
    // Doubling 0.3f is exact as well, so the addition to 1 is the only step that rounds, on both
    // sides.
    EXPECT_EQ(out, F(n, 1.0f + 2.0f * 0.3f));
  }
}

}  // namespace
}  // namespace ravel::vecmath::arch
