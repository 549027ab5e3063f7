// File: ravel-fft/internal/cpu/cpu.h
//
// What the processor can do, how large its data caches are, and a cheap cycle
// counter for the measuring planner.
//
// DetectFeatures() gives the instruction-set flags and processor identity,
// DetectCaches() the level-1 data and level-2 cache sizes; both are computed
// once per process (on first call) and fixed afterwards. Every SIMD gate and
// every codelet-registry lookup reads its `Features` through DetectFeatures(),
// so a test can force any feature set with SetFeaturesForTesting() (or the
// scoped form) and the whole library follows it.
//
// Thread safety: every function may be called from any thread at any time.
// After the first detection DetectFeatures() and DetectCaches() take no lock
// and allocate nothing (the vendor and architecture texts are short enough to
// be held inside std::string without heap storage).
//
// The identity and flag rules are pure functions of raw CPUID/XGETBV register
// values (FeaturesFromRegisters, IdentityFromRegisters), and cache parsing is a
// pure function of a directory (readCachesFromSysfsDir), so both are testable
// without the machine they describe.
#ifndef RAVEL_FFT_INTERNAL_CPU_CPU_H_
#define RAVEL_FFT_INTERNAL_CPU_CPU_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace ravel::fft::cpu {

// Features: the processor's capabilities and identity.
//
// A default-constructed record has every flag false and empty texts (useful
// for building feature sets in tests); a detected record has HasSSE true,
// Architecture "amd64" and ForceGeneric false. ForceGeneric set means every
// consumer uses portable code only. HasAVX, HasAVX2, HasFMA are set only when
// the operating system saves the AVX register state; HasAVX512 (the AVX-512
// Foundation) only when it saves the AVX-512 state.
struct Features {
  bool HasSSE = false;
  bool HasSSE2 = false;
  bool HasSSE3 = false;
  bool HasSSSE3 = false;
  bool HasSSE41 = false;
  bool HasAVX = false;
  bool HasAVX2 = false;
  bool HasFMA = false;
  bool HasAVX512 = false;
  bool HasNEON = false;
  bool ForceGeneric = false;
  std::string Architecture;
  // The 12-character vendor identification (for example GenuineIntel);
  // empty, with family and model 0, when CPUID reports no leaves.
  std::string CPUVendor;
  std::uint32_t CPUFamily = 0;
  std::uint32_t CPUModel = 0;

  bool operator==(const Features&) const = default;
};

// CacheInfo: data cache sizes in bytes.
struct CacheInfo {
  std::int64_t L1DataBytes = 0;
  std::int64_t L2Bytes = 0;

  bool operator==(const CacheInfo&) const = default;
};

// DetectFeatures(): a copy of the process-wide Features (the test override
// when one is installed, else the detected record).
Features DetectFeatures();

// DetectCaches(): a copy of the process-wide CacheInfo (the test override when
// one is installed, else the sizes read once from
// /sys/devices/system/cpu/cpu0/cache with the defaults of ApplyCacheDefaults).
CacheInfo DetectCaches();

// WisdomCPUIdentifier(features): the CPU identifier of a wisdom key,
// "<arch>_<vendor>_f<family>_m<model>_l1d<L1>_l2<L2>", for example
// amd64_GenuineIntel_f6_m158_l1d32768_l2262144. An empty architecture reads
// "amd64", an empty vendor "unknown"; both are sanitised; the cache sizes come
// from DetectCaches().
std::string WisdomCPUIdentifier(const Features& features);

// readCycleCounter(): the time-stamp counter, read after a load fence.
std::int64_t readCycleCounter();

// CyclesPerNanosecond(): counter ticks per nanosecond, truncated (a 2.9 GHz
// counter gives 2); 0 when the counter or the clock did not advance. The
// calibration (a 10 ms busy-wait) runs once, on the first call, so loading the
// library costs nothing; the value is fixed afterwards.
std::uint64_t CyclesPerNanosecond();

// CounterFrequencyHz(): the counter's frequency when known; always 0 on this
// platform, so the measuring planner converts ticks with
// CyclesPerNanosecond().
std::int64_t CounterFrequencyHz();

// SetFeaturesForTesting(features): installs (or, with nullopt, removes) the
// record that DetectFeatures() returns from the next call on.
void SetFeaturesForTesting(std::optional<Features> features);

// SetCachesForTesting(caches): the same for DetectCaches().
void SetCachesForTesting(std::optional<CacheInfo> caches);

// ScopedFeaturesForTesting: installs an override for its lifetime and restores
// the previous override (or none) when it goes.
class ScopedFeaturesForTesting {
 public:
  explicit ScopedFeaturesForTesting(Features features);
  ~ScopedFeaturesForTesting();
  ScopedFeaturesForTesting(const ScopedFeaturesForTesting&) = delete;
  ScopedFeaturesForTesting& operator=(const ScopedFeaturesForTesting&) = delete;

 private:
  std::optional<Features> previous_;
};

// ---------------------------------------------------------------------------
// Pure pieces of detection, exposed for tests.

// CPUIDResult: the four registers of one CPUID leaf.
struct CPUIDResult {
  std::uint32_t EAX = 0;
  std::uint32_t EBX = 0;
  std::uint32_t ECX = 0;
  std::uint32_t EDX = 0;
};

// CPURegisters: everything detection reads from the processor: CPUID leaves 0,
// 1 and 7 (subleaf 0) and the XCR0 register (XGETBV 0). Leaves above the
// highest leaf that leaf 0 reports are ignored, and XCR0 is ignored unless
// leaf 1 reports OSXSAVE.
struct CPURegisters {
  CPUIDResult Leaf0;
  CPUIDResult Leaf1;
  CPUIDResult Leaf7;
  std::uint64_t XCR0 = 0;
};

// cpuid(leaf, subleaf): the processor's answer.
CPUIDResult cpuid(std::uint32_t leaf, std::uint32_t subleaf);

// ReadCPURegisters(): the running processor's registers.
CPURegisters ReadCPURegisters();

// X86Identity: vendor, family and model as detectX86Identity computes them.
struct X86Identity {
  std::string Vendor;
  std::uint32_t Family = 0;
  std::uint32_t Model = 0;

  bool operator==(const X86Identity&) const = default;
};

// IdentityFromRegisters(leaf0, leaf1): vendor from EBX, EDX, ECX of leaf 0;
// family and model from leaf 1's EAX with the extended-family rule (family 15)
// and the extended-model rule (families 6 and 15). Empty when leaf 0 reports
// a highest leaf of 0.
X86Identity IdentityFromRegisters(CPUIDResult leaf0, CPUIDResult leaf1);

// detectX86Identity(): the running processor's identity (CPUID leaves 0, 1).
X86Identity detectX86Identity();

// FeaturesFromRegisters(regs): the detected record for these register values.
Features FeaturesFromRegisters(const CPURegisters& regs);

// readSysfsString(path): the whole file with surrounding white space removed;
// a failure reads "read sysfs cache file: <reason>".
std::expected<std::string, base::Error> readSysfsString(
    const std::filesystem::path& path);

// parseSysfsCacheSize(text): "32K" -> 32768, "1M" -> 1048576, "512" -> 512
// (suffixes K, M, G in either case); 0 for text that does not parse, for a
// value that is not positive, and for one that does not fit 64 bits.
std::int64_t parseSysfsCacheSize(std::string_view text);

// readCachesFromSysfsDir(root): the L1 data and L2 sizes described by the
// index* entries below root, taken in name order (a later entry of a level
// wins); 0 for a level that none describes, both 0 when root cannot be
// listed. No defaults are applied.
CacheInfo readCachesFromSysfsDir(const std::filesystem::path& root);

// ApplyCacheDefaults(raw): L1 of 0 or less becomes 32768, L2 of 0 or less
// 262144, and an L2 below L1 is raised to L1.
CacheInfo ApplyCacheDefaults(CacheInfo raw);

// sanitizeIdentityComponent(text): keeps 0-9, A-Z and a-z and turns every
// other character (a UTF-8 sequence counts as one) into "_".
std::string sanitizeIdentityComponent(std::string_view text);

// cyclesPerNanosecondFrom(c0, c1, elapsedNs): (c1 - c0) / elapsedNs in
// unsigned integer division, or 0 unless both the tick difference and the
// elapsed time are positive.
std::uint64_t cyclesPerNanosecondFrom(std::int64_t c0, std::int64_t c1,
                                      std::int64_t elapsedNs);

}  // namespace ravel::fft::cpu

#endif  // RAVEL_FFT_INTERNAL_CPU_CPU_H_
