// The built bundle as hosts load it: our own test host through dlopen, and
// Ardour's VST 3 scanner from Debian when it is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "velmor/testutil/host.h"

namespace velmor::bridge {
namespace {

// The classes the shipped bundle registers, in factory order.
const std::vector<std::string> kBundleClassNames = {"SQ Encode", "SQ Decode", "QS Encode",
                                                    "QS Decode (Retained)"};

const char kBundle[] = AMBIVOX_BUNDLE_DIR;
const char kModule[] = AMBIVOX_BUNDLE_DIR "/Contents/x86_64-linux/Ambivox.so";

TEST(BundleTest, HostWalkThroughTheTables) {
  std::string error;
  std::unique_ptr<testutil::Module> module = testutil::Module::Open(kModule, &error);
  ASSERT_NE(module, nullptr) << error;
  const testutil::ModuleReport r = testutil::Walk(*module);
  EXPECT_TRUE(r.entry);
  EXPECT_TRUE(r.exit);
  EXPECT_FALSE(r.vendor.empty());
  EXPECT_EQ(r.flags, 16);
  std::vector<std::string> names;
  for (const auto& c : r.classes) {
    names.push_back(c.name);
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  }
  EXPECT_EQ(names, kBundleClassNames);
  ASSERT_EQ(r.instances.size(), r.classes.size());
  for (const testutil::InstanceReport& inst : r.instances) {
    EXPECT_TRUE(inst.nullOnRefusal);
    EXPECT_EQ(inst.initialize, 0);
    EXPECT_EQ(inst.setState, 0);
    EXPECT_EQ(inst.controllerSetState, 0);
    EXPECT_EQ(inst.terminate, 0);
    EXPECT_EQ(inst.finalCount, 0u);
  }
  EXPECT_EQ(r.factoryFinalCount, 0u);
  EXPECT_EQ(r.contextHeld, 0);
  EXPECT_EQ(r.streamsHeld, 0);
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

TEST(BundleTest, ArdourScannerLoadsTheBundle) {
  const char scanner[] = "/usr/lib/ardour7/ardour-vst3-scanner";
  if (!Exists(scanner)) GTEST_SKIP() << scanner << " is not installed";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized bundle needs its runtime loaded first in the scanner";
#endif
  char home[] = "/tmp/velmor-scan-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const std::string command = std::string("env HOME=") + home + " XDG_CACHE_HOME=" + home +
                              "/cache LD_LIBRARY_PATH=/usr/lib/ardour7 " + scanner + " -v -f " + kBundle + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  (void)std::system((std::string("rm -rf ") + home).c_str());

  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("[Info]: FactoryInfo: "), std::string::npos) << out;
  EXPECT_NE(out.find("[Info]: Class count: " + std::to_string(kBundleClassNames.size()) + "\n"), std::string::npos)
      << out;
  for (const std::string& name : kBundleClassNames) {
    EXPECT_NE(out.find("[Info]: Found Plugin: " + name + "\n"), std::string::npos) << name << "\n" << out;
  }
  // No diagnostic line of the module and no error of the scanner.
  EXPECT_EQ(out.find("velmor:"), std::string::npos) << out;
  EXPECT_EQ(out.find("[ERROR]"), std::string::npos) << out;
}

}  // namespace
}  // namespace velmor::bridge
