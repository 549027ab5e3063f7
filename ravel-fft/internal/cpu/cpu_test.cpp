/*
 * Checks processor detection mostly on made-up input, so those results do not depend on the
 * machine running them. Leaf0For, Signature, B and FullRegisters build register values for
 * IdentityFromRegisters and FeaturesFromRegisters, while SysfsTree builds a throwaway directory
 * for the cache reader. A few tests use the live processor and compare with the compiler's
 * builtins or check relations between results. Overrides are process-wide state shared by the
 * whole test program, so a test that installs one outside a scope removes it before it ends.
 */
#include "ravel-fft/internal/cpu/cpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ravel::fft::cpu {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Identity from raw registers

// Leaf0For(vendor, maxLeaf): leaf 0 registers spelling the vendor in EBX,
// EDX, ECX order.
CPUIDResult Leaf0For(const char (&vendor)[13], std::uint32_t maxLeaf) {
  // The parameter type accepts just a 13-element array, so a vendor literal that is not twelve
  // characters long does not compile. The terminator is not copied.
  CPUIDResult r;
  r.EAX = maxLeaf;
  std::memcpy(&r.EBX, vendor + 0, 4);
  std::memcpy(&r.EDX, vendor + 4, 4);
  std::memcpy(&r.ECX, vendor + 8, 4);
  return r;
}

// Signature(family, model, extModel, extFamily): a leaf-1 EAX value.
std::uint32_t Signature(std::uint32_t family, std::uint32_t model,
                        std::uint32_t extModel, std::uint32_t extFamily) {
  // Signature(6, 14, 9, 0) is 0x90000 | 0x600 | 0xE0 | 3, or 0x906E3. Arguments are not masked, so
  // a family, model or extended model above 15 would spill into the next field.
  return (extFamily << 20) | (extModel << 16) | (family << 8) | (model << 4) |
         3u /* stepping, ignored */;
}

struct IdentityCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  // The raw leaf 1 EAX; the two fields after it are the decoded values expected from it.
  std::uint32_t eax1;
  std::uint32_t family;
  std::uint32_t model;
};

class IdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTest, FamilyAndModel) {
  const IdentityCase& c = GetParam();
  CPUIDResult leaf1;
  leaf1.EAX = c.eax1;
  const X86Identity id =
      IdentityFromRegisters(Leaf0For("GenuineIntel", 0x16), leaf1);
  EXPECT_EQ(id.Vendor, "GenuineIntel");
  EXPECT_EQ(id.Family, c.family);
  EXPECT_EQ(id.Model, c.model);
}

// Family15ExtModel traces as 15 + 8 = 23 for the family and (3 << 4) | 2 = 0x32 for the model.
// Family6ExtModel gives (9 << 4) | 14 = 158. The Family5 case sets both extended fields to show
// that neither is used.
INSTANTIATE_TEST_SUITE_P(
    Rules, IdentityTest,
    ::testing::Values(
        // Base family 15 with extended family 1 reports 16.
        IdentityCase{"ExtendedFamily", Signature(15, 1, 0, 1), 16, 1},
        // Family 15 also takes the extended model.
        IdentityCase{"Family15ExtModel", Signature(15, 2, 3, 8), 23, 0x32},
        // Base family 6 with extended model 9 and model 14 reports 158.
        IdentityCase{"Family6ExtModel", Signature(6, 14, 9, 0), 6, 158},
        // Family 6 ignores the extended family.
        IdentityCase{"Family6IgnoresExtFamily", Signature(6, 5, 0, 7), 6, 5},
        // Base family 5 ignores the extended model.
        IdentityCase{"Family5", Signature(5, 4, 9, 3), 5, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentityTest, NoLeavesGivesEmptyIdentity) {
  CPUIDResult leaf1;
  // A valid signature on purpose: it would decode to family 6, model 158 if the highest leaf of 0
  // were not honoured.
  leaf1.EAX = Signature(6, 14, 9, 0);
  const X86Identity id =
      IdentityFromRegisters(Leaf0For("GenuineIntel", 0), leaf1);
  EXPECT_EQ(id, X86Identity{});
}

// The name splits into "Auth", "enti" and "cAMD". Reading the registers in EBX, ECX, EDX order
// would give "AuthcAMDenti", so a wrong order shows up.
TEST(IdentityTest, VendorIsTwelveBytesInEbxEdxEcxOrder) {
  const X86Identity id =
      IdentityFromRegisters(Leaf0For("AuthenticAMD", 1), CPUIDResult{});
  EXPECT_EQ(id.Vendor, "AuthenticAMD");
  EXPECT_EQ(id.Vendor.size(), 12u);
}

// ---------------------------------------------------------------------------
// Flags from raw registers

constexpr std::uint32_t B(int bit) { return 1u << bit; }

// A processor offering everything up to AVX-512F.
CPURegisters FullRegisters() {
  // The baseline for the gating tests, which take away one condition at a time and look at which
  // flags fall.
  CPURegisters r;
  r.Leaf0 = Leaf0For("GenuineIntel", 0x16);
  r.Leaf1.EAX = Signature(6, 5, 5, 0);
  r.Leaf1.EDX = B(26);  // SSE2
  r.Leaf1.ECX =
      B(0) | B(9) | B(12) | B(19) | B(27) | B(28);  // SSE3 SSSE3 FMA
                                                    // SSE4.1 OSXSAVE AVX
  r.Leaf7.EBX = B(5) | B(16);                       // AVX2 AVX512F
  r.XCR0 = 0xE7;  // x87, SSE, AVX, opmask, ZMM_Hi256, Hi16_ZMM
  return r;
}

TEST(FeaturesFromRegistersTest, EverythingReportedAndSaved) {
  const Features f = FeaturesFromRegisters(FullRegisters());
  EXPECT_TRUE(f.HasSSE);
  EXPECT_TRUE(f.HasSSE2);
  EXPECT_TRUE(f.HasSSE3);
  EXPECT_TRUE(f.HasSSSE3);
  EXPECT_TRUE(f.HasSSE41);
  EXPECT_TRUE(f.HasAVX);
  EXPECT_TRUE(f.HasAVX2);
  EXPECT_TRUE(f.HasFMA);
  EXPECT_TRUE(f.HasAVX512);
  // No register bit feeds this flag or ForceGeneric, so both must keep their defaults.
  EXPECT_FALSE(f.HasNEON);
  EXPECT_FALSE(f.ForceGeneric);
  EXPECT_EQ(f.Architecture, "amd64");
  EXPECT_EQ(f.CPUVendor, "GenuineIntel");
  EXPECT_EQ(f.CPUFamily, 6u);
  // Base model 5 and extended model 5 combine as (5 << 4) | 5.
  EXPECT_EQ(f.CPUModel, 0x55u);
}

TEST(FeaturesFromRegistersTest, OperatingSystemStateGatesWideRegisters) {
  // AVX-512 state not saved: AVX-512 off, AVX family still on.
  CPURegisters r = FullRegisters();
  // Keeps bits 1 and 2, which the AVX family needs, but none of the bits in 0xE0.
  r.XCR0 = 0x7;
  Features f = FeaturesFromRegisters(r);
  EXPECT_TRUE(f.HasAVX);
  EXPECT_TRUE(f.HasAVX2);
  EXPECT_TRUE(f.HasFMA);
  EXPECT_FALSE(f.HasAVX512);

  // AVX state not saved: nothing that uses the YMM registers.
  r.XCR0 = 0x3;
  // 0x3 & 0x6 is 2, not 6, so the AVX state counts as unsaved. HasSSE41 does not depend on XCR0
  // and stays true.
  f = FeaturesFromRegisters(r);
  EXPECT_TRUE(f.HasSSE41);
  EXPECT_FALSE(f.HasAVX);
  EXPECT_FALSE(f.HasAVX2);
  EXPECT_FALSE(f.HasFMA);
  EXPECT_FALSE(f.HasAVX512);

  // No OSXSAVE: XCR0 is not to be trusted at all.
  r = FullRegisters();
  // XCR0 still holds 0xE7 here, so the flags can only fall through the missing OSXSAVE bit.
  r.Leaf1.ECX &= ~B(27);
  f = FeaturesFromRegisters(r);
  EXPECT_FALSE(f.HasAVX);
  EXPECT_FALSE(f.HasAVX2);
  EXPECT_FALSE(f.HasAVX512);
}

TEST(FeaturesFromRegistersTest, LeavesAboveTheHighestAreIgnored) {
  CPURegisters r = FullRegisters();
  // Leaf7 keeps its AVX2 and AVX-512 bits, so a reader that ignored the highest leaf would wrongly
  // report both.
  r.Leaf0.EAX = 6;  // leaf 7 not offered
  Features f = FeaturesFromRegisters(r);
  EXPECT_TRUE(f.HasAVX);
  EXPECT_FALSE(f.HasAVX2);
  EXPECT_FALSE(f.HasAVX512);

  // Leaf1 is still filled in too; its flags and signature must now be ignored.
  r.Leaf0.EAX = 0;  // no leaves at all
  f = FeaturesFromRegisters(r);
  EXPECT_TRUE(f.HasSSE);
  EXPECT_FALSE(f.HasSSE2);
  EXPECT_FALSE(f.HasAVX);
  EXPECT_EQ(f.CPUVendor, "");
  EXPECT_EQ(f.CPUFamily, 0u);
  EXPECT_EQ(f.CPUModel, 0u);
}

TEST(FeaturesFromRegistersTest, SingleFlags) {
  CPURegisters r;
  r.Leaf0 = Leaf0For("GenuineIntel", 7);
  // With a single bit set, a flag wired to the wrong position would show up as an extra true or a
  // missing one.
  r.Leaf1.ECX = B(9);  // SSSE3 only
  Features f = FeaturesFromRegisters(r);
  EXPECT_TRUE(f.HasSSSE3);
  EXPECT_FALSE(f.HasSSE2);
  EXPECT_FALSE(f.HasSSE3);
  EXPECT_FALSE(f.HasSSE41);
  EXPECT_FALSE(f.HasFMA);
}

TEST(DetectFeaturesTest, MatchesTheCompilersOwnDetection) {
  // Clears any leftover override so that the call below returns the detected record.
  SetFeaturesForTesting(std::nullopt);
  const Features f = DetectFeatures();
  EXPECT_TRUE(f.HasSSE);
  EXPECT_FALSE(f.ForceGeneric);
  EXPECT_FALSE(f.HasNEON);
  EXPECT_EQ(f.Architecture, "amd64");
  // Fills the compiler runtime's own feature table, which the comparisons below read as an
  // independent answer.
  __builtin_cpu_init();
  EXPECT_EQ(f.HasSSE2, __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(f.HasSSE3, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(f.HasSSSE3, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(f.HasSSE41, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(f.HasAVX, __builtin_cpu_supports("avx") != 0);
  EXPECT_EQ(f.HasAVX2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(f.HasFMA, __builtin_cpu_supports("fma") != 0);
  EXPECT_EQ(f.HasAVX512, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(f.CPUVendor.size(), 12u);
  // Queries CPUID again on its own path, so the identity is checked against a fresh reading and
  // not the stored record.
  const X86Identity id = detectX86Identity();
  EXPECT_EQ(f.CPUVendor, id.Vendor);
  EXPECT_EQ(f.CPUFamily, id.Family);
  EXPECT_EQ(f.CPUModel, id.Model);
  EXPECT_EQ(DetectFeatures(), f);
}

TEST(DetectFeaturesTest, OverrideTakesPrecedenceUntilRemoved) {
  const Features detected = DetectFeatures();
  Features forced;
  forced.ForceGeneric = true;
  forced.CPUVendor = "TestVendor";
  SetFeaturesForTesting(forced);
  EXPECT_EQ(DetectFeatures(), forced);
  {
    Features inner;
    inner.HasSSE2 = true;
    // Installed over an existing override, so the scope has a previous record to save and put
    // back.
    ScopedFeaturesForTesting scope(inner);
    EXPECT_EQ(DetectFeatures(), inner);
  }
  EXPECT_EQ(DetectFeatures(), forced);  // the scope restored the override
  SetFeaturesForTesting(std::nullopt);
  EXPECT_EQ(DetectFeatures(), detected);
  {
    // This time no override is installed, so the scope saves nothing and its destructor must clear
    // the override.
    ScopedFeaturesForTesting scope(forced);
    EXPECT_EQ(DetectFeatures(), forced);
  }
  EXPECT_EQ(DetectFeatures(), detected);  // and none when there was none
}

TEST(FeaturesConcurrentTest, FirstCallsFromManyThreadsAgree) {
  constexpr int kThreads = 8;
  std::vector<Features> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads spin until go is set, so that their calls overlap as much as possible instead of
      // following thread start-up.
      while (!go.load()) {
      }
      // Each thread writes its own element of a vector sized beforehand, so no lock is needed; the
      // results are read after the joins.
      seen[static_cast<std::size_t>(t)] = DetectFeatures();
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  for (const Features& f : seen) EXPECT_EQ(f, seen[0]);
}

TEST(FeaturesConcurrentTest, OverrideSwapsWhileReadersCopy) {
  // The two records differ in both a flag and the vendor, so a copy mixing parts of them would
  // match neither.
  Features a;
  a.HasSSE2 = true;
  a.CPUVendor = "VendorA";
  Features b;
  b.HasAVX2 = true;
  b.CPUVendor = "VendorB";
  const Features detected = DetectFeatures();
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const Features f = DetectFeatures();
        // The detected record is a valid answer as well, because every third step of the writer
        // removes the override.
        if (!(f == a || f == b || f == detected)) bad.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    // Steps cycle through a, b and none: i = 0 installs a, i = 1 installs b, i = 2 removes. The
    // last step, i = 199, leaves b installed, so the override has to be removed after the joins.
    SetFeaturesForTesting(i % 3 == 2 ? std::nullopt
                                     : std::optional<Features>(i % 3 ? b : a));
  }
  stop.store(true);
  // The readers capture locals of this test by reference, so they must be joined before it
  // returns.
  for (auto& th : readers) th.join();
  SetFeaturesForTesting(std::nullopt);
  EXPECT_EQ(bad.load(), 0);
}

// ---------------------------------------------------------------------------
// Cache sizes

struct SizeCase {
  const char* text;
  std::int64_t want;
};

class ParseSizeTest : public ::testing::TestWithParam<SizeCase> {};

// A failure prints the text in quotes, which keeps blank inputs such as " \n" recognisable.
TEST_P(ParseSizeTest, Parses) {
  EXPECT_EQ(parseSysfsCacheSize(GetParam().text), GetParam().want)
      << "text: \"" << GetParam().text << "\"";
}

// "  48K\n" is trimmed and gives 48 * 1024 = 49152. "1 K" fails because the space left after
// removing the suffix is not part of a number. 9007199254740993 fits 64 bits by itself but exceeds
// 8589934591, the most that G allows. The last case is the largest 64-bit value and must pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSizeTest,
    ::testing::Values(
        SizeCase{"32K", 32768}, SizeCase{"32k", 32768}, SizeCase{"1M", 1048576},
        SizeCase{"1m", 1048576}, SizeCase{"2G", 2147483648},
        SizeCase{"2g", 2147483648}, SizeCase{"512", 512},
        SizeCase{"  48K\n", 49152}, SizeCase{"", 0}, SizeCase{" \n", 0},
        SizeCase{"K", 0}, SizeCase{"0K", 0}, SizeCase{"0", 0},
        SizeCase{"-4K", 0}, SizeCase{"abc", 0}, SizeCase{"12X", 0},
        SizeCase{"1 K", 0}, SizeCase{"1.5M", 0}, SizeCase{"+8K", 8192},
        // Too large for 64 bits, before or after the suffix.
        SizeCase{"99999999999999999999", 0}, SizeCase{"9007199254740993G", 0},
        SizeCase{"9223372036854775807", 9223372036854775807}));

// SysfsTree: a temporary cache directory with index entries.
class SysfsTree {
 public:
  SysfsTree() {
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/fft1_cache_XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    root_ = made;
  }
  ~SysfsTree() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing out of a destructor.
    fs::remove_all(root_, ec);
  }

  // Add(name, level, type, size): an index entry; a null text leaves that
  // file out.
  void Add(const std::string& name, const char* level, const char* type,
           const char* size) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    Write(dir / "level", level);
    Write(dir / "type", type);
    Write(dir / "size", size);
  }

  const fs::path& root() const { return root_; }

 private:
  static void Write(const fs::path& p, const char* text) {
    // Leaves the file absent, which is different from empty: reading it then fails at open.
    if (text == nullptr) return;
    // The temporary stream is flushed and closed at the end of this statement, so the contents are
    // complete before any test reads them.
    std::ofstream(p) << text;
  }
  fs::path root_;
};

TEST(SysfsCacheTest, TypicalTree) {
  SysfsTree tree;
  tree.Add("index0", "1\n", "Data\n", "32K\n");
  // If the type were ignored, this later level 1 entry would replace 32K with 64K.
  tree.Add("index1", "1\n", "Instruction\n", "64K\n");
  tree.Add("index2", "2\n", "Unified\n", "1024K\n");
  // Level 3 is read but stored nowhere, so it must not disturb the L2 value of 1024 * 1024 =
  // 1048576.
  tree.Add("index3", "3\n", "Unified\n", "8192K\n");
  const CacheInfo raw = readCachesFromSysfsDir(tree.root());
  EXPECT_EQ(raw, (CacheInfo{32768, 1048576}));
  EXPECT_EQ(ApplyCacheDefaults(raw), (CacheInfo{32768, 1048576}));
}

TEST(SysfsCacheTest, MissingDirectoryGivesDefaults) {
  const CacheInfo raw = readCachesFromSysfsDir("/nonexistent/fft1/cache");
  // The reader reports plain zeros for a directory it cannot list; the fallback sizes appear only
  // after ApplyCacheDefaults.
  EXPECT_EQ(raw, (CacheInfo{0, 0}));
  EXPECT_EQ(ApplyCacheDefaults(raw), (CacheInfo{32768, 262144}));
}

TEST(SysfsCacheTest, UnparsableL2FallsBackToDefault) {
  // "0K" parses but is not positive, and "abc" does not parse. Both yield 0, so the entry is
  // skipped and L2 takes its default, while L1 keeps 48 * 1024 = 49152.
  for (const char* bad : {"0K", "abc"}) {
    SysfsTree tree;
    tree.Add("index0", "1", "Data", "48K");
    tree.Add("index2", "2", "Unified", bad);
    EXPECT_EQ(ApplyCacheDefaults(readCachesFromSysfsDir(tree.root())),
              (CacheInfo{49152, 262144}))
        << bad;
  }
}

TEST(SysfsCacheTest, L2BelowL1IsRaised) {
  SysfsTree tree;
  // Sizes without a suffix are plain bytes: 512 KiB for L1 against 256 KiB for L2.
  tree.Add("index0", "1", "Data", "524288");
  tree.Add("index2", "2", "Unified", "262144");
  const CacheInfo raw = readCachesFromSysfsDir(tree.root());
  // The raw result keeps the odd ordering; raising L2 is left to ApplyCacheDefaults.
  EXPECT_EQ(raw, (CacheInfo{524288, 262144}));
  EXPECT_EQ(ApplyCacheDefaults(raw), (CacheInfo{524288, 524288}));
}

TEST(SysfsCacheTest, LevelTextMustBeOneCharacterAfterTrimming) {
  SysfsTree tree;
  // The blanks are trimmed before the length is tested, so this level still reads as "1".
  tree.Add("index0", " 1\n", "Data", "16K");
  tree.Add("index1", "10", "Unified", "4M");  // not a single character
  const CacheInfo raw = readCachesFromSysfsDir(tree.root());
  EXPECT_EQ(raw, (CacheInfo{16384, 0}));
}

TEST(SysfsCacheTest, NameOrderDecidesAndTypeIsExact) {
  SysfsTree tree;
  // index10 sorts before index2, so index2 wins for level 2.
  tree.Add("index10", "2", "Unified", "2M");
  // Read after index10, so its 512 * 1024 = 524288 replaces the 2M stored before.
  tree.Add("index2", "2", "Unified", "512K");
  // An L1 "data" (wrong case) and an instruction cache are ignored.
  tree.Add("index0", "1", "data", "64K");
  tree.Add("index1", "1", "Instruction", "32K");
  // L1 remains 0 because neither level 1 entry has an accepted type.
  EXPECT_EQ(readCachesFromSysfsDir(tree.root()), (CacheInfo{0, 524288}));
}

TEST(SysfsCacheTest, EntriesThatCannotBeReadOrAreNotIndexesAreSkipped) {
  SysfsTree tree;
  tree.Add("index0", "1", "Data", "32K");
  // Had this entry been accepted, its 1M would have replaced the 32K of index0.
  tree.Add("index1", "1", nullptr, "1M");       // no type file
  tree.Add("index3", "2", "Unified", nullptr);  // no size file
  tree.Add("indx4", "2", "Unified", "4M");      // not an index entry
  tree.Add("index", "2", "Unified", "4M");      // five characters: counts
  // Sorts last, so if the name were not checked its 8M would win level 2 instead of the 4M from
  // "index".
  tree.Add("uevent", "2", "Unified", "8M");
  EXPECT_EQ(readCachesFromSysfsDir(tree.root()), (CacheInfo{32768, 4194304}));
}

TEST(SysfsCacheTest, ReadFailureIsWrapped) {
  auto r = readSysfsString("/nonexistent/fft1/level");
  ASSERT_FALSE(r.has_value());
  // Only the prefix is compared, since the rest holds the path and the system's own error text.
  EXPECT_TRUE(r.error().Message().starts_with("read sysfs cache file: "))
      << r.error().Message();
}

TEST(SysfsCacheTest, StringIsTrimmed) {
  SysfsTree tree;
  // White space on both sides and a doubled newline, with the digit between them left intact.
  tree.Add("index0", "\t 2 \n\n", "Data", "1K");
  auto r = readSysfsString(tree.root() / "index0" / "level");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "2");
}

TEST(DetectCachesTest, DetectedSizesObeyTheDefaults) {
  // Removes any earlier override; the comparisons below need the detected sizes.
  SetCachesForTesting(std::nullopt);
  const CacheInfo c = DetectCaches();
  EXPECT_GT(c.L1DataBytes, 0);
  // The machine's sizes are unknown here, so the test relies on the ordering that
  // ApplyCacheDefaults establishes.
  EXPECT_GE(c.L2Bytes, c.L1DataBytes);
  EXPECT_EQ(DetectCaches(), c);
  // Sizes far below the defaults come back unchanged, showing that an override bypasses
  // ApplyCacheDefaults.
  SetCachesForTesting(CacheInfo{1, 2});
  EXPECT_EQ(DetectCaches(), (CacheInfo{1, 2}));
  SetCachesForTesting(std::nullopt);
  EXPECT_EQ(DetectCaches(), c);
}

// ---------------------------------------------------------------------------
// CPU identifier

TEST(WisdomCPUIdentifierTest, Formats) {
  // The identifier takes its sizes from DetectCaches, so they are pinned here to make the expected
  // text independent of the machine.
  SetCachesForTesting(CacheInfo{32768, 262144});
  Features f;
  f.Architecture = "amd64";
  f.CPUVendor = "GenuineIntel";
  f.CPUFamily = 6;
  f.CPUModel = 158;
  EXPECT_EQ(WisdomCPUIdentifier(f),
            "amd64_GenuineIntel_f6_m158_l1d32768_l2262144");

  Features empty;
  // Both texts are empty, so the replacements "amd64" and "unknown" appear, with family and model
  // at 0.
  EXPECT_EQ(WisdomCPUIdentifier(empty),
            "amd64_unknown_f0_m0_l1d32768_l2262144");

  Features odd;
  odd.Architecture = "x86-64";
  odd.CPUVendor = "Some Vendor\xC3\xA9!";  // e-acute is one character
  odd.CPUFamily = 25;
  odd.CPUModel = 1;
  SetCachesForTesting(CacheInfo{49152, 1048576});
  // The three underscores after "Vendor" come from the two-byte accented letter, the exclamation
  // mark and the separator before "f25". The hyphen of "x86-64" becomes one as well.
  EXPECT_EQ(WisdomCPUIdentifier(odd),
            "x86_64_Some_Vendor___f25_m1_l1d49152_l21048576");
  SetCachesForTesting(std::nullopt);
}

TEST(WisdomCPUIdentifierTest, Sanitise) {
  EXPECT_EQ(sanitizeIdentityComponent("AuthenticAMD"), "AuthenticAMD");
  EXPECT_EQ(sanitizeIdentityComponent(""), "");
  EXPECT_EQ(sanitizeIdentityComponent("a b-c_d"), "a_b_c_d");
  // The literal is split because a hex escape takes as many hex digits as follow, so a joined "1"
  // would become part of the last escape.
  EXPECT_EQ(sanitizeIdentityComponent("\xE2\x82\xAC"
                                      "1"),
            "_1");                                                // euro sign
  EXPECT_EQ(sanitizeIdentityComponent("\xF0\x9F\x98\x80"), "_");  // 4 bytes
  // Invalid bytes count one each.
  EXPECT_EQ(sanitizeIdentityComponent("\xFF\xFE"), "__");
  EXPECT_EQ(sanitizeIdentityComponent("\xC3"), "_");    // truncated sequence
  // 0xC3 asks for a continuation byte and finds a letter, so it counts as one character by itself
  // and the x is kept.
  EXPECT_EQ(sanitizeIdentityComponent("\xC3x"), "_x");  // bad continuation
  // After 0xED a second byte of 0xA0 is out of range, so the lead counts alone, and then the two
  // stray continuation bytes do.
  EXPECT_EQ(sanitizeIdentityComponent("\xED\xA0\x80"), "___");  // surrogate
}

// ---------------------------------------------------------------------------
// Cycle counter

TEST(CycleCounterTest, RatioIsTruncatedAndGuarded) {
  EXPECT_EQ(cyclesPerNanosecondFrom(0, 29000000, 10000000), 2u);  // 2.9 GHz
  // A nonzero start shows that the difference is used: 30000000 / 10000000 = 3. Dividing c1 alone
  // would also truncate to 3, so the equal and reversed pairs below cover the subtraction further.
  EXPECT_EQ(cyclesPerNanosecondFrom(100, 30000100, 10000000), 3u);
  // Half a tick per nanosecond truncates to 0, the same value that the guards return.
  EXPECT_EQ(cyclesPerNanosecondFrom(0, 5, 10), 0u);
  // An elapsed time of 0 must be caught before the division.
  EXPECT_EQ(cyclesPerNanosecondFrom(0, 29000000, 0), 0u);
  EXPECT_EQ(cyclesPerNanosecondFrom(0, 29000000, -5), 0u);
  EXPECT_EQ(cyclesPerNanosecondFrom(50, 50, 10), 0u);
  // Without the guard, the unsigned difference of a reversed pair would wrap to a huge tick count.
  EXPECT_EQ(cyclesPerNanosecondFrom(60, 50, 10), 0u);
}

TEST(CycleCounterTest, CalibratesOnceAndCounterAdvances) {
  const std::int64_t c0 = readCycleCounter();
  // If this is the first call in the process it busy-waits for about 10 ms, which puts the two
  // counter reads well apart.
  const std::uint64_t first = CyclesPerNanosecond();
  const std::int64_t c1 = readCycleCounter();
  EXPECT_GT(c1, c0);
  // A second measurement could differ slightly; equality is expected because the stored value is
  // returned.
  EXPECT_EQ(CyclesPerNanosecond(), first);
  EXPECT_EQ(CounterFrequencyHz(), 0);
}

}  // namespace
}  // namespace ravel::fft::cpu
