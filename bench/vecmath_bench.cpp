// Table 4: the vector-math operations, each in its three forms (generic,
// SSE2, AVX2), at 64, 1024 and 65536 elements.
//
// Every benchmark keeps its arrays for all its iterations. The data are
// ordinary finite values (no subnormals, whose arithmetic is slow on some
// processors, and nothing that grows into them): in-place products multiply
// by 1, the rotating decay turns by a unit phasor with decay 1. The figure is
// wall-clock time per call divided by the element count. Forms the processor
// lacks are not run.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "ravel-vecmath/arch/amd64/avx2/avx2.h"
#include "ravel-vecmath/arch/amd64/sse2/sse2.h"
#include "ravel-vecmath/arch/generic/generic.h"
#include "ravel-vecmath/cpu/cpu.h"

namespace bench {
namespace {

namespace vm = ravel::vecmath;
namespace generic = ravel::vecmath::arch::generic;
namespace sse2 = ravel::vecmath::arch::amd64::sse2;
namespace avx2 = ravel::vecmath::arch::amd64::avx2;

// Times each operation of kOps at each size through one function pointer per form. Registration
// skips the forms that are null or that the processor lacks; a running benchmark builds its own
// buffers and calls the form's wrapper in a loop. The printer builds the same keys to find the
// figures in the store, so it has to run after the benchmarks have been registered and run.
constexpr std::size_t kSizes[] = {64, 1024, 65536};
// The index is the form number shared with kFormLevels and op::forms, so a change of order must be
// made in all three.
constexpr const char* kFormNames[] = {"generic", "sse2", "avx2"};
constexpr vm::cpu::SIMDLevel kFormLevels[] = {
    vm::cpu::SIMDLevel::kGeneric, vm::cpu::SIMDLevel::kSSE2, vm::cpu::SIMDLevel::kAVX2};

// buffers: every array an operation may take, n elements each.
struct buffers {
  // The seed is fixed, so the forms of an operation start from identical data at a given size.
  explicit buffers(std::size_t n)
      : dst(n), a(n), b(n), c(n), ones(n, 1.0), out(n), re(n), im(n), cosW(n), sinW(n),
        decay(n, 1.0f), gain(n) {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      // The shift leaves 53 bits, which a double holds exactly; scaled by 2^-53 they lie in [0,
      // 1). A shifted value of 2^52 gives 0.5 - 0.5 = 0.
      return static_cast<double>(s >> 11) * 0x1p-53 - 0.5;  // [-0.5, 0.5)
    };
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = next(), a[i] = next(), b[i] = next(), c[i] = next();
      // Cosine and sine of one angle make a phasor of length 1, so repeated rotation keeps the
      // size of (re, im) up to rounding.
      const double angle = 0.01 * static_cast<double>(i + 1);
      re[i] = static_cast<float>(next()), im[i] = static_cast<float>(next());
      cosW[i] = static_cast<float>(std::cos(angle)), sinW[i] = static_cast<float>(std::sin(angle));
      gain[i] = static_cast<float>(next());
      out[i] = static_cast<float>(next());
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
      field[i] = static_cast<std::uint32_t>(next() * 0x1p32) ^ static_cast<std::uint32_t>(i);
    }
  }
  std::vector<double> dst, a, b, c, ones;
  std::vector<float> out, re, im, cosW, sinW, decay, gain;
  vm::DitherField field{};
  // Position in the dither sequence, carried from one call to the next by the dither wrapper.
  std::int64_t pos = 0;
};

constexpr double kScale = 0.999;

// One call of an operation through one form's function, by signature.
template <auto fn> void binary(buffers& x) { fn(x.dst, x.a, x.b); }
template <auto fn> void inPlace(buffers& x) { fn(x.dst, x.a); }
// Uses ones instead of a: the elements of a are at most 0.5 in size, so repeated products would at
// least halve dst each call and reach subnormals within about 1022 calls.
template <auto fn> void inPlaceOnes(buffers& x) { fn(x.dst, x.ones); }
template <auto fn> void scaled(buffers& x) { fn(x.dst, x.a, kScale); }
// The factor is 1.0 and not kScale because dst feeds back into itself: 0.999 per call would bring
// 0.5 down to subnormals after about 707,000 calls.
template <auto fn> void scaledInPlace(buffers& x) { fn(x.dst, 1.0); }
template <auto fn> void addMul(buffers& x) { fn(x.dst, x.a, x.b, kScale); }
template <auto fn> void mulAdd(buffers& x) { fn(x.dst, x.a, x.b, x.c); }
// The result is otherwise unused; DoNotOptimize keeps the compiler from dropping the computation.
template <auto fn> void reduce(buffers& x) { benchmark::DoNotOptimize(fn(x.a)); }
template <auto fn> void dot(buffers& x) { benchmark::DoNotOptimize(fn(x.a, x.b)); }
// Feeding the returned position back makes each call go on where the last one stopped.
template <auto fn> void dither(buffers& x) { x.pos = fn(x.dst, 0x1p-31, x.field, x.pos); }
template <auto fn> void rotate(buffers& x) { fn(x.re, x.im, x.cosW, x.sinW, x.decay); }
template <auto fn> void rotateAccumulate(buffers& x) {
  fn(x.out, x.re, x.im, x.cosW, x.sinW, x.decay, x.gain);
}

using runFunc = void (*)(buffers&);

// op: an operation and its three forms (null where a form lacks it).
struct op {
  const char* name;
  // Indexed as kFormNames. Registration skips a null entry and the table shows it as "n/a".
  runFunc forms[3];
};

// The order here is the row order of the table. The generic entry is the base of both speed-up
// columns, so an operation without it would show no speed-ups.
const op kOps[] = {
    {"AddBlock", {binary<generic::AddBlock>, binary<sse2::AddBlock>, binary<avx2::AddBlock>}},
    {"AddBlockInPlace",
     {inPlace<generic::AddBlockInPlace>, inPlace<sse2::AddBlockInPlace>,
      inPlace<avx2::AddBlockInPlace>}},
    {"MulBlock", {binary<generic::MulBlock>, binary<sse2::MulBlock>, binary<avx2::MulBlock>}},
    {"MulBlockInPlace",
     {inPlaceOnes<generic::MulBlockInPlace>, inPlaceOnes<sse2::MulBlockInPlace>,
      inPlaceOnes<avx2::MulBlockInPlace>}},
    {"ScaleBlock",
     {scaled<generic::ScaleBlock>, scaled<sse2::ScaleBlock>, scaled<avx2::ScaleBlock>}},
    {"ScaleBlockInPlace",
     {scaledInPlace<generic::ScaleBlockInPlace>, scaledInPlace<sse2::ScaleBlockInPlace>,
      scaledInPlace<avx2::ScaleBlockInPlace>}},
    {"AddMulBlock",
     {addMul<generic::AddMulBlock>, addMul<sse2::AddMulBlock>, addMul<avx2::AddMulBlock>}},
    {"MulAddBlock",
     {mulAdd<generic::MulAddBlock>, mulAdd<sse2::MulAddBlock>, mulAdd<avx2::MulAddBlock>}},
    {"AddScaledBlockInPlace",
     {scaled<generic::AddScaledBlockInPlace>, nullptr, scaled<avx2::AddScaledBlockInPlace>}},
    {"MaxAbs", {reduce<generic::MaxAbs>, reduce<sse2::MaxAbs>, reduce<avx2::MaxAbs>}},
    {"Sum", {reduce<generic::Sum>, reduce<sse2::Sum>, reduce<avx2::Sum>}},
    {"DotProduct", {dot<generic::DotProduct>, dot<sse2::DotProduct>, dot<avx2::DotProduct>}},
    {"Magnitude", {binary<generic::Magnitude>, binary<sse2::Magnitude>, binary<avx2::Magnitude>}},
    {"Power", {binary<generic::Power>, binary<sse2::Power>, binary<avx2::Power>}},
    {"GenerateTPDF",
     {dither<generic::GenerateTPDF>, dither<sse2::GenerateTPDF>, dither<avx2::GenerateTPDF>}},
    {"AddDitherTPDF",
     {dither<generic::AddDitherTPDF>, dither<sse2::AddDitherTPDF>,
      dither<avx2::AddDitherTPDF>}},
    {"RotateDecayComplexF32",
     {rotate<generic::RotateDecayComplexF32>, rotate<sse2::RotateDecayComplexF32>,
      rotate<avx2::RotateDecayComplexF32>}},
    {"RotateDecayAccumulateF32",
     {rotateAccumulate<generic::RotateDecayAccumulateF32>,
      rotateAccumulate<sse2::RotateDecayAccumulateF32>,
      rotateAccumulate<avx2::RotateDecayAccumulateF32>}},
};

// Registration and printing must both build names here, or the figures are not found. Example:
// "vecmath/Sum/avx2/1024".
std::string Key(const op& o, int form, std::size_t n) {
  return std::string("vecmath/") + o.name + "/" + kFormNames[form] + "/" + std::to_string(n);
}

void benchOp(benchmark::State& state, runFunc run, std::size_t n) {
  // Built outside the loop, so filling the arrays is not timed. Their contents carry over from one
  // iteration to the next.
  buffers x(n);
  for (auto _ : state) {
    run(x);
    // Makes the compiler assume that memory is read here, so the writes to the arrays count as
    // needed.
    benchmark::ClobberMemory();
  }
}

// PerElement(t, n): the cell of one figure.
std::string PerElement(const Timing* t, std::size_t n) {
  // No figure means the benchmark did not run, for instance because a filter left it out.
  if (t == nullptr) return "-";
  if (!t->error.empty()) return "failed";
  // One call handles n elements: 2048 ns at n = 1024 gives "2.000".
  return Fixed(t->realNs / static_cast<double>(n), 3);
}

// Above 1 when t is faster: a base of 300 ns against 100 ns gives "3.00". Both must be of the same
// n, since whole-call times are compared.
std::string Speedup(const Timing* base, const Timing* t) {
  if (base == nullptr || t == nullptr || !base->error.empty() || !t->error.empty() ||
      t->realNs <= 0) {
    return "-";
  }
  return Fixed(base->realNs / t->realNs, 2);
}

}  // namespace

void RegisterVecmathBenchmarks() {
  for (const op& o : kOps) {
    for (std::size_t n : kSizes) {
      for (int form = 0; form < 3; ++form) {
        if (o.forms[form] == nullptr || !vm::cpu::Supports(kFormLevels[form])) continue;
        // The nanosecond unit matters beyond display: the reporter stores the time in the
        // benchmark's own unit, and PerElement takes it as nanoseconds. UseRealTime lets
        // wall-clock time, the figure printed, decide the iteration count.
        benchmark::RegisterBenchmark(Key(o, form, n).c_str(), benchOp, o.forms[form], n)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
      }
    }
  }
}

void PrintVecmathTable() {
  Table table({"operation", "n", "generic ns/elem", "sse2 ns/elem", "avx2 ns/elem",
               "generic/sse2", "generic/avx2"});
  for (const op& o : kOps) {
    for (std::size_t n : kSizes) {
      const Timing* t[3];
      bool any = false;
      for (int form = 0; form < 3; ++form) {
        t[form] = FindTiming(Key(o, form, n));
        any |= t[form] != nullptr;
      }
      // Leaves out a row when none of its forms has a figure, as after filtering.
      if (!any) continue;
      auto cell = [&](int form) {
        // The order of the tests picks the reason shown: a form that does not exist comes before
        // one the processor cannot run, and only then is the figure looked at.
        if (o.forms[form] == nullptr) return std::string("n/a");
        if (!vm::cpu::Supports(kFormLevels[form])) return std::string("unsupported");
        return PerElement(t[form], n);
      };
      // Only the SSE2 entry is tested for null, as AddScaledBlockInPlace lacks it; a missing AVX2
      // figure turns into "-" inside Speedup.
      table.AddRow({o.name, std::to_string(n), cell(0), cell(1), cell(2),
                    o.forms[1] ? Speedup(t[0], t[1]) : "n/a", Speedup(t[0], t[2])});
    }
  }
  // With no rows the heading is left out too, so a filtered run prints nothing for this section.
  if (table.Empty()) return;
  std::printf("## 4. Vector math: ns per element of each form, speed-up over the generic form\n\n");
  table.Print();
}

}  // namespace bench
