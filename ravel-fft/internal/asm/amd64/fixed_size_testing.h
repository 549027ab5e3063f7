// File: ravel-fft/internal/asm/amd64/fixed_size_testing.h
//
// The checks every AVX2 fixed-size kernel pair goes through in its tests, for
// both precisions: a member is (name, forward, inverse, n, twiddle entries it
// reads), and each Expect... function runs one property on it. The callers
// skip when the processor cannot run the members' instruction set:
// Runs(set) for a feature set of cpu/testutil/feature_sets.h (RunsAVX2() for
// the AVX2 members).
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_TESTING_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_TESTING_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64::fixedtest {

inline bool Runs(const cpu::Features& set) { return cpu::testutil::ProcessorRuns(set); }

inline bool RunsAVX2() {
  const cpu::Features f = cpu::testutil::ProcessorFeatures();
  return f.HasAVX2 && f.HasFMA;
}

template <fftypes::Complex T>
struct Member {
  const char* name;
  fftypes::CodeletFunc<T> forward;
  fftypes::CodeletFunc<T> inverse;
  std::size_t n;
  std::function<bool(std::size_t)> reads;  // the twiddle entries it reads
  bool usesScratch = true;                 // as its work buffer when in place
};

// Both directions, in and out of place, two inputs, and in place with a
// longer dst, against the long-double reference.
template <fftypes::Complex T>
void ExpectMatchesReference(const Member<T>& m) {
  for (bool inverse : {false, true}) {
    const auto fn = inverse ? m.inverse : m.forward;
    for (bool inPlace : {false, true}) {
      for (std::uint64_t seed : {1u, 2u}) {
        EXPECT_TRUE(testutil::CheckTransform<T>(fn, m.n, inverse, inPlace, 4.0, seed))
            << (inverse ? "inverse" : "forward") << (inPlace ? ", in place" : "");
      }
    }
    EXPECT_TRUE(testutil::CheckInPlaceLongerDst<T>(fn, m.n, inverse));
  }
}

// Both directions read the entries m.reads lists and no other: the others
// may be NaN, and each listed one changes the result.
template <fftypes::Complex T>
void ExpectReadsExactlyItsTwiddles(const Member<T>& m) {
  EXPECT_TRUE(testutil::CheckTwiddleReadSet<T>(m.forward, m.n, false, m.reads));
  EXPECT_TRUE(testutil::CheckTwiddleReadSet<T>(m.inverse, m.n, true, m.reads));
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
template <fftypes::Complex T>
void ExpectRefusals(const Member<T>& m) {
  using R = fftypes::Real<T>;
  for (const auto fn : {m.forward, m.inverse}) {
    EXPECT_TRUE(testutil::CheckRefusals<T>(fn, m.n));
    const T marker(R(7.25), R(-3.5));
    const std::vector<T> src = testutil::Noise<T>(m.n + 1, 3);
    const std::vector<T> twiddle(m.n + 1, T(R(1), R(0)));
    std::vector<T> dst(m.n + 1, marker), scratch(m.n + 1, marker);
    EXPECT_FALSE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(dst, std::vector<T>(m.n + 1, marker));
    EXPECT_EQ(scratch, std::vector<T>(m.n + 1, marker));
  }
}

// dst, src and scratch overlapping one another: each call refuses having
// written nothing or gives the separate-array result.
template <fftypes::Complex T>
void ExpectOverlapsRefusedOrServed(const Member<T>& m) {
  EXPECT_TRUE(testutil::CheckAliasing<T>(m.forward, m.n)) << "forward";
  EXPECT_TRUE(testutil::CheckAliasing<T>(m.inverse, m.n)) << "inverse";
}

// An impulse at index 0 gives exactly n ones forward and n values 1/n
// inverse.
template <fftypes::Complex T>
void ExpectExactImpulse(const Member<T>& m) {
  using R = fftypes::Real<T>;
  std::vector<T> src(m.n), dst(m.n), scratch(m.n);
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(m.n);
  src[0] = T(R(1), R(0));
  ASSERT_TRUE(m.forward(dst, src, twiddle, scratch));
  EXPECT_EQ(dst, std::vector<T>(m.n, T(R(1), R(0))));
  ASSERT_TRUE(m.inverse(dst, src, twiddle, scratch));
  EXPECT_EQ(dst, std::vector<T>(m.n, T(R(1) / static_cast<R>(m.n), R(0))));
}

// No call allocates or locks, also on a small stack.
template <fftypes::Complex T>
void ExpectNoAllocationOnASmallStack(const Member<T>& m) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer stacks are larger";
#endif
  using R = fftypes::Real<T>;
  const std::vector<T> src = testutil::Noise<T>(m.n, 4);
  const std::vector<T> twiddle(m.n, T(R(1), R(0)));
  std::vector<T> dst(m.n), scratch(m.n);
  testutil::RunOnSmallStack([&] {
    base::testutil::CountingScope counting;
    EXPECT_TRUE(m.forward(dst, src, twiddle, scratch));
    EXPECT_TRUE(m.inverse(dst, dst, twiddle, scratch));
    counting.Stop();
    if (base::testutil::kCountingAvailable) {
      EXPECT_EQ(counting.allocations(), 0);
      EXPECT_EQ(counting.locks(), 0);
    }
  });
}

// Out of place no member touches scratch; in place only the members with a
// work buffer do, and they give the out-of-place result bit for bit.
template <fftypes::Complex T>
void ExpectScratchOnlyAsTheInPlaceWorkBuffer(const Member<T>& m) {
  using R = fftypes::Real<T>;
  const T marker(R(7.25), R(-3.5));
  const std::vector<T> src = testutil::Noise<T>(m.n, 5);
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(m.n);
  for (const auto fn : {m.forward, m.inverse}) {
    std::vector<T> dst(m.n), scratch(m.n, marker);
    ASSERT_TRUE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(scratch, std::vector<T>(m.n, marker)) << "out of place";
    std::vector<T> same = src;
    ASSERT_TRUE(fn(same, same, twiddle, scratch));
    EXPECT_EQ(same, dst);
    if (!m.usesScratch) {
      EXPECT_EQ(scratch, std::vector<T>(m.n, marker)) << "in place";
    }
  }
}

}  // namespace ravel::fft::asm_amd64::fixedtest

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_TESTING_H_
