/*
 * Reads CPUID, XCR0 and sysfs to describe an x86 processor, and measures how fast its time-stamp
 * counter runs. Raw registers flow from ReadCPURegisters through FeaturesFromRegisters into one
 * process-wide record; the sysfs index directories flow through readCachesFromSysfsDir and
 * ApplyCacheDefaults into another. The two Detect functions look first for a test override, then
 * for the detected value, which the first caller computes under a mutex or a once flag. Overrides
 * are swapped by atomic pointer and their records kept, so readers copy without locking.
 * WisdomCPUIdentifier joins both halves, taking the identity from its argument and the cache sizes
 * from DetectCaches.
 */
#include "ravel-fft/internal/cpu/cpu.h"

#include <cpuid.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/format.h"

namespace ravel::fft::cpu {
namespace {

// Precondition: bit lies in 0 to 31, because a wider shift of a 32-bit value is undefined.
constexpr bool Bit(std::uint32_t value, int bit) {
  return ((value >> bit) & 1u) != 0;
}

// Leaf 1 ECX / EDX and leaf 7 EBX bit positions.
constexpr int kEcxSSE3 = 0;
constexpr int kEcxSSSE3 = 9;
constexpr int kEcxFMA = 12;
constexpr int kEcxSSE41 = 19;
constexpr int kEcxOSXSAVE = 27;
constexpr int kEcxAVX = 28;
constexpr int kEdxSSE2 = 26;
constexpr int kEbx7AVX2 = 5;
constexpr int kEbx7AVX512F = 16;

// XCR0 state components: SSE and AVX (bits 1, 2); opmask, upper halves of
// ZMM0-15 and ZMM16-31 (bits 5, 6, 7).
constexpr std::uint64_t kXcr0AVXState = 0x6;
// Both masks are compared for equality after the AND, so a partly enabled state counts as absent.
constexpr std::uint64_t kXcr0AVX512State = 0xE0;

constexpr std::int64_t kDefaultL1DataBytes = 32768;
constexpr std::int64_t kDefaultL2Bytes = 262144;
constexpr const char* kSysfsCacheRoot = "/sys/devices/system/cpu/cpu0/cache";

// Test overrides and detected records, published through atomic pointers.
// Every record ever published stays alive until the process ends, so a reader
// that loaded a pointer can always finish its copy.
std::atomic<const Features*> forcedFeatures{nullptr};
// Null until the first detection finishes; afterwards it points at the static record in
// detectFeaturesSlow and stays there.
std::atomic<const Features*> detectedFeatures{nullptr};
std::mutex detectMutex;

std::atomic<const CacheInfo*> forcedCaches{nullptr};
// Guards detectedCaches, which is written inside call_once and read after that call returns, so it
// needs no atomic.
std::once_flag cacheDetectOnce;
CacheInfo detectedCaches;

std::once_flag calibrateOnce;
// Stays 0 when calibration sees no forward progress, so a caller must check before dividing by it.
std::atomic<std::uint64_t> cyclesPerNanosecond{0};
// The counter's frequency is not known on this platform.
constexpr std::int64_t counterFrequencyHz = 0;

std::mutex overrideMutex;  // guards the retired-override lists below

// Retired overrides live until the library is unloaded (or the process
// ends): readers may still hold them.
std::vector<std::unique_ptr<const Features>>& retiredFeatures() {
  // Built on first use, so an override installed during another file's static initialisation still
  // finds a constructed list. Callers hold overrideMutex while appending.
  static std::vector<std::unique_ptr<const Features>> list;
  return list;
}

std::vector<std::unique_ptr<const CacheInfo>>& retiredCaches() {
  static std::vector<std::unique_ptr<const CacheInfo>> list;
  return list;
}

Features detectFeaturesImpl() {
  return FeaturesFromRegisters(ReadCPURegisters());
}

const Features* detectFeaturesSlow() {
  std::lock_guard<std::mutex> lock(detectMutex);
  // Checked again under the lock, as another thread may have finished detection since the caller's
  // lock-free load. Without this, a second thread would assign to a record that readers are
  // already copying.
  if (const Features* f = detectedFeatures.load(std::memory_order_acquire)) {
    return f;
  }
  // Static storage, never changed once published: readers hold the
  // pointer without a lock.
  static Features detected;
  detected = detectFeaturesImpl();
  // The release store pairs with the acquire load in DetectFeatures: a reader that sees the
  // pointer also sees the filled record.
  detectedFeatures.store(&detected, std::memory_order_release);
  return &detected;
}

void calibrateCycleCounter() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  const std::int64_t c0 = readCycleCounter();
  constexpr std::chrono::nanoseconds kWait{10000000};
  while (Clock::now() - t0 < kWait) {
  }
  const std::int64_t c1 = readCycleCounter();
  // Reads the clock again instead of assuming 10 ms, since the thread may have been descheduled
  // before c1 was taken. If 15 ms passed on a 3 GHz counter, dividing 45,000,000 ticks by
  // 10,000,000 would give 4 instead of 3.
  const std::int64_t elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0)
          .count();
  cyclesPerNanosecond.store(cyclesPerNanosecondFrom(c0, c1, elapsed),
                            std::memory_order_release);
}

// A fixed ASCII set, so the result does not depend on the C locale and a negative char is valid
// input.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// The result is a view into the caller's buffer and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// Utf8Width(s, i): the byte length of the UTF-8 sequence at s[i]; 1 for an
// invalid or truncated sequence (which then counts as one character).
std::size_t Utf8Width(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) -> int {
    // Past the end this gives -1, which fails the range checks in cont, so a truncated sequence
    // needs no separate length test.
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1;
  };
  const auto cont = [&](std::size_t k, int lo = 0x80, int hi = 0xBF) {
    const int b = at(k);
    return b >= lo && b <= hi;
  };
  const int b0 = at(0);
  if (b0 < 0x80) return 1;
  // Lead bytes 0x80 to 0xC1 match no branch and reach the final return: they are stray
  // continuation bytes or could only start an overlong form.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 1;
  // A second byte below 0xA0 would encode a value under U+0800, which belongs in two bytes.
  if (b0 == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2) ? 3 : 1;
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
    return cont(1) && cont(2) ? 3 : 1;
  }
  // A second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF, which UTF-8 forbids.
  if (b0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 1;
  // A second byte below 0x90 would encode a value under U+10000, which belongs in three bytes.
  if (b0 == 0xF0) return cont(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 1;
  if (b0 >= 0xF1 && b0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 1;
  // A second byte above 0x8F would pass U+10FFFF, the last code point.
  if (b0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 1;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Features

Features DetectFeatures() {
  // Tested first, so while an override is installed detection does not run from here at all.
  if (const Features* f = forcedFeatures.load(std::memory_order_acquire)) {
    return *f;
  }
  if (const Features* f = detectedFeatures.load(std::memory_order_acquire)) {
    return *f;
  }
  return *detectFeaturesSlow();
}

void SetFeaturesForTesting(std::optional<Features> features) {
  std::lock_guard<std::mutex> lock(overrideMutex);
  if (!features) {
    // Removal just unpublishes the pointer; the record stays in the retired list for readers still
    // copying it.
    forcedFeatures.store(nullptr, std::memory_order_release);
    return;
  }
  auto owned = std::make_unique<const Features>(std::move(*features));
  // The raw pointer remains valid after the move below, because moving a unique_ptr leaves the
  // record at the same heap address.
  forcedFeatures.store(owned.get(), std::memory_order_release);
  retiredFeatures().push_back(std::move(owned));
}

ScopedFeaturesForTesting::ScopedFeaturesForTesting(Features features) {
  // Saves the override, not the detected record. With none installed previous_ stays empty, and
  // the destructor then removes the override instead of forcing detected values.
  if (const Features* f = forcedFeatures.load(std::memory_order_acquire)) {
    previous_ = *f;
  }
  SetFeaturesForTesting(std::move(features));
}

ScopedFeaturesForTesting::~ScopedFeaturesForTesting() {
  // Scopes must end in reverse order of creation, as nested blocks do, or an outer scope's saved
  // value would be restored too early.
  SetFeaturesForTesting(std::move(previous_));
}

CPUIDResult cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  CPUIDResult r;
  __cpuid_count(leaf, subleaf, r.EAX, r.EBX, r.ECX, r.EDX);
  return r;
}

CPURegisters ReadCPURegisters() {
  CPURegisters regs;
  regs.Leaf0 = cpuid(0, 0);
  const std::uint32_t maxLeaf = regs.Leaf0.EAX;
  // A leaf above the reported maximum can return another leaf's data, so queries are gated and
  // skipped registers stay 0.
  if (maxLeaf >= 1) regs.Leaf1 = cpuid(1, 0);
  if (maxLeaf >= 7) regs.Leaf7 = cpuid(7, 0);
  // XGETBV exists only when the operating system enabled it (OSXSAVE).
  if (maxLeaf >= 1 && Bit(regs.Leaf1.ECX, kEcxOSXSAVE)) {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    // XGETBV faults without OSXSAVE, hence the test above. ECX 0 selects XCR0, returned in two
    // halves as EDX:EAX.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0u));
    regs.XCR0 = (static_cast<std::uint64_t>(hi) << 32) | lo;
  }
  return regs;
}

X86Identity IdentityFromRegisters(CPUIDResult leaf0, CPUIDResult leaf1) {
  X86Identity id;
  if (leaf0.EAX == 0) return id;
  char vendor[12];
  std::memcpy(vendor + 0, &leaf0.EBX, 4);
  std::memcpy(vendor + 4, &leaf0.EDX, 4);
  std::memcpy(vendor + 8, &leaf0.ECX, 4);
  // The twelve bytes have no terminator, so the length is passed explicitly.
  id.Vendor.assign(vendor, sizeof(vendor));
  const std::uint32_t e = leaf1.EAX;
  id.Family = (e >> 8) & 15u;
  id.Model = (e >> 4) & 15u;
  // Both tests look at the base family, so this must run before the block below widens it. With
  // base family 15, model 2, extended model 3 and extended family 8, the model becomes 0x32 and
  // then the family 23.
  if (id.Family == 6 || id.Family == 15) {
    id.Model |= ((e >> 16) & 15u) << 4;
  }
  if (id.Family == 15) {
    id.Family = 15 + ((e >> 20) & 255u);
  }
  return id;
}

X86Identity detectX86Identity() {
  const CPUIDResult leaf0 = cpuid(0, 0);
  const CPUIDResult leaf1 = leaf0.EAX >= 1 ? cpuid(1, 0) : CPUIDResult{};
  return IdentityFromRegisters(leaf0, leaf1);
}

Features FeaturesFromRegisters(const CPURegisters& regs) {
  Features f;
  // SSE belongs to the x86-64 baseline, so it is set even when leaf 0 reports no further leaves.
  f.HasSSE = true;
  f.Architecture = "amd64";
  const std::uint32_t maxLeaf = regs.Leaf0.EAX;
  if (maxLeaf >= 1) {
    const std::uint32_t ecx = regs.Leaf1.ECX;
    const std::uint32_t edx = regs.Leaf1.EDX;
    f.HasSSE2 = Bit(edx, kEdxSSE2);
    f.HasSSE3 = Bit(ecx, kEcxSSE3);
    f.HasSSSE3 = Bit(ecx, kEcxSSSE3);
    f.HasSSE41 = Bit(ecx, kEcxSSE41);
    const bool osxsave = Bit(ecx, kEcxOSXSAVE);
    const bool osAVX = osxsave && (regs.XCR0 & kXcr0AVXState) == kXcr0AVXState;
    // AVX-512 needs the AVX state as well: XCR0 of 0xE7 passes both masks, while 0x7 passes just
    // the first.
    const bool osAVX512 =
        osAVX && (regs.XCR0 & kXcr0AVX512State) == kXcr0AVX512State;
    f.HasAVX = osAVX && Bit(ecx, kEcxAVX);
    // FMA instructions use the AVX registers: usable only with their state.
    f.HasFMA = osAVX && Bit(ecx, kEcxFMA);
    if (maxLeaf >= 7) {
      f.HasAVX2 = osAVX && Bit(regs.Leaf7.EBX, kEbx7AVX2);
      f.HasAVX512 = osAVX512 && Bit(regs.Leaf7.EBX, kEbx7AVX512F);
    }
  }
  X86Identity id = IdentityFromRegisters(regs.Leaf0, regs.Leaf1);
  f.CPUVendor = std::move(id.Vendor);
  f.CPUFamily = id.Family;
  f.CPUModel = id.Model;
  return f;
}

// ---------------------------------------------------------------------------
// Caches

CacheInfo DetectCaches() {
  if (const CacheInfo* c = forcedCaches.load(std::memory_order_acquire)) {
    return *c;
  }
  std::call_once(cacheDetectOnce, [] {
    // Defaults are applied before the value is stored, so detected sizes are positive with L2 at
    // least L1. An override is returned exactly as installed.
    detectedCaches =
        ApplyCacheDefaults(readCachesFromSysfsDir(kSysfsCacheRoot));
  });
  return detectedCaches;
}

void SetCachesForTesting(std::optional<CacheInfo> caches) {
  std::lock_guard<std::mutex> lock(overrideMutex);
  if (!caches) {
    forcedCaches.store(nullptr, std::memory_order_release);
    return;
  }
  auto owned = std::make_unique<const CacheInfo>(*caches);
  forcedCaches.store(owned.get(), std::memory_order_release);
  retiredCaches().push_back(std::move(owned));
}

CacheInfo ApplyCacheDefaults(CacheInfo raw) {
  // The order matters: defaults come first, then the comparison. An L1 of 524288 with no L2 takes
  // 262144 and is then raised to 524288.
  if (raw.L1DataBytes <= 0) raw.L1DataBytes = kDefaultL1DataBytes;
  if (raw.L2Bytes <= 0) raw.L2Bytes = kDefaultL2Bytes;
  if (raw.L2Bytes < raw.L1DataBytes) raw.L2Bytes = raw.L1DataBytes;
  return raw;
}

std::expected<std::string, base::Error> readSysfsString(
    const std::filesystem::path& path) {
  const auto fail = [&](const char* op) {
    // Saved before the formatting below, whose allocations and library calls may change errno.
    const int err = errno;
    return base::Unexpected(
        base::Errorf("read sysfs cache file: %w",
                     base::Error::New(base::Format(
                         "%s %s: %s", op, path.string(), std::strerror(err)))));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("open");
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof(buf));
    if (got < 0) {
      // A signal interrupted the call before data arrived, so the read is simply retried.
      if (errno == EINTR) continue;
      // The message is built before close, which could overwrite errno.
      auto error = fail("read");
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return std::string(Trim(text));
}

std::int64_t parseSysfsCacheSize(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return 0;
  std::int64_t multiplier = 1;
  switch (text.back()) {
    case 'K':
    case 'k':
      multiplier = 1024;
      break;
    case 'M':
    case 'm':
      multiplier = 1048576;
      break;
    case 'G':
    case 'g':
      multiplier = 1073741824;
      break;
    default:
      break;
  }
  if (multiplier != 1) text.remove_suffix(1);
  // A decimal integer with an optional sign, nothing else.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts a leading minus but not a plus, which is why the plus is stripped by hand
  // above.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Requiring ptr to reach the end rejects trailing text: "12X" stops at X and "1.5M" at the dot.
  if (text.empty() || ec != std::errc() || ptr != end || value <= 0) return 0;
  // Dividing the limit avoids overflowing the product. For G the largest accepted value is
  // 8589934591.
  if (value > std::numeric_limits<std::int64_t>::max() / multiplier) return 0;
  return value * multiplier;
}

CacheInfo readCachesFromSysfsDir(const std::filesystem::path& root) {
  CacheInfo out;
  std::vector<std::string> names;
  {
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec);
    if (ec) return {};
    for (const std::filesystem::directory_iterator end; it != end;
         it.increment(ec)) {
      if (ec) return {};
      names.push_back(it->path().filename().string());
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop, so the
    // error is tested here too. A partial listing is discarded.
    if (ec) return {};
  }
  // Directory order is unspecified; sorting makes the entry that wins a level repeatable. The
  // order is textual, so index10 precedes index2.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The text after "index" is not checked, so a bare "index" is accepted as well.
    if (name.size() < 5 || !name.starts_with("index")) continue;
    const std::filesystem::path dir = root / name;
    auto level = readSysfsString(dir / "level");
    // An unreadable file drops this entry alone; the other entries still count.
    if (!level) continue;
    auto type = readSysfsString(dir / "type");
    if (!type) continue;
    auto sizeText = readSysfsString(dir / "size");
    if (!sizeText) continue;
    const std::int64_t size = parseSysfsCacheSize(*sizeText);
    if (size <= 0 || level->size() != 1) continue;
    const bool dataOrUnified = *type == "Data" || *type == "Unified";
    if (!dataOrUnified) continue;
    if (*level == "1") out.L1DataBytes = size;
    if (*level == "2") out.L2Bytes = size;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Identity

std::string sanitizeIdentityComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsAsciiAlnum(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      out.push_back('_');
      // Utf8Width returns at least 1, so the loop always advances.
      i += Utf8Width(text, i);
    }
  }
  return out;
}

std::string WisdomCPUIdentifier(const Features& features) {
  const std::string arch = sanitizeIdentityComponent(
      features.Architecture.empty() ? std::string_view("amd64")
                                    : std::string_view(features.Architecture));
  const std::string vendor =
      features.CPUVendor.empty()
          ? std::string("unknown")
          : sanitizeIdentityComponent(features.CPUVendor);
  // Process-wide state, so a cache override changes the identifier even for the same Features.
  const CacheInfo caches = DetectCaches();
  return base::Format("%s_%s_f%d_m%d_l1d%d_l2%d", arch, vendor,
                      features.CPUFamily, features.CPUModel, caches.L1DataBytes,
                      caches.L2Bytes);
}

// ---------------------------------------------------------------------------
// Cycle counter

std::int64_t readCycleCounter() {
  // The fence makes earlier instructions complete before the counter is read; otherwise the
  // processor could read it ahead of the work being timed.
  __builtin_ia32_lfence();
  return static_cast<std::int64_t>(__builtin_ia32_rdtsc());
}

std::uint64_t cyclesPerNanosecondFrom(std::int64_t c0, std::int64_t c1,
                                      std::int64_t elapsedNs) {
  if (elapsedNs <= 0 || c1 <= c0) return 0;
  // c1 > c0: the difference is positive, formed without signed overflow.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(c1) - static_cast<std::uint64_t>(c0);
  return ticks / static_cast<std::uint64_t>(elapsedNs);
}

std::uint64_t CyclesPerNanosecond() {
  // Concurrent first callers block here until the calibration ends, so none of them sees the
  // initial 0 by mistake.
  std::call_once(calibrateOnce, calibrateCycleCounter);
  return cyclesPerNanosecond.load(std::memory_order_acquire);
}

std::int64_t CounterFrequencyHz() { return counterFrequencyHz; }

}  // namespace ravel::fft::cpu
