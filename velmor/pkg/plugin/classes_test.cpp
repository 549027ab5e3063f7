/*
 * Tests class registration and the factory information through their public functions. Both are
 * process-wide, so each registration test publishes its own list first, and the information test
 * puts the initial value back.
 */
#include "velmor/pkg/plugin/classes.h"

#include <gtest/gtest.h>

#include "velmor/pkg/framework/plugin/plugin.h"
#include "velmor/testutil/product.h"

namespace velmor::plugin {
namespace {

using testutil::TestPlugin;
using testutil::TestProcessor;

std::shared_ptr<const Plugin> Make(std::string id, std::string name) {
  return std::make_shared<TestPlugin>(std::move(id), std::move(name),
                                      [] { return std::make_unique<TestProcessor>(); });
}

TEST(RegisterClassesTest, PublishesInOrder) {
  ASSERT_TRUE(RegisterClasses({Make("velmor.test.a", "A"), Make("velmor.test.b", "B")}));
  const factoryClassList* classes = loadFactoryClasses();
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(classes->size(), 2u);
  EXPECT_EQ((*classes)[0].name, "A");
  EXPECT_EQ((*classes)[1].name, "B");
  // Only the ID is set here, which shows that the class identifier does not depend on the name.
  const framework::plugin::Info b{.ID = "velmor.test.b"};
  EXPECT_EQ((*classes)[1].cid, b.UID());
}

TEST(RegisterClassesTest, RefusesBadListsAndKeepsThePublishedOne) {
  ASSERT_TRUE(RegisterClasses({Make("velmor.test.kept", "Kept")}));
  // Comparing this pointer later shows that a refused call published nothing, not even an equal
  // copy.
  const factoryClassList* before = loadFactoryClasses();
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<const Plugin>> plugins;
    const char* message;
  };
  // Positions in the messages count from 0, so the null plugin in second place is reported as
  // class 1.
  const std::vector<Case> cases = {
      {"empty", {}, "register classes: at least one plugin is required"},
      {"nil second", {Make("velmor.test.x", "X"), nullptr}, "register class 1: plugin is nil"},
      {"duplicate",
       {Make("velmor.test.same", "One"), Make("velmor.test.same", "Two")},
       "register class 1: duplicate class ID for \"velmor.test.same\""},
      {"empty id", {Make("", "Nameless")}, "register class 0: plugin ID cannot be empty"},
  };
  for (const Case& c : cases) {
    const base::Status st = RegisterClasses(c.plugins);
    ASSERT_FALSE(st) << c.what;
    EXPECT_EQ(st.error().Message(), c.message) << c.what;
    EXPECT_EQ(loadFactoryClasses(), before) << c.what;
  }
  // The added position text must not hide the cause: the wrapped error still has to be recognized
  // by `Is`.
  EXPECT_TRUE(RegisterClasses({Make("", "x")}).error().Is(framework::plugin::ErrEmptyPluginID));
}

TEST(FactoryInfoTest, ReplacedAsAWhole) {
  const FactoryInfo initial = GetFactoryInfo();
  EXPECT_EQ(initial.Vendor, "Velmor");
  SetFactoryInfo({.Vendor = "QRN", .URL = "", .Email = ""});
  const FactoryInfo now = GetFactoryInfo();
  EXPECT_EQ(now.Vendor, "QRN");
  EXPECT_EQ(now.URL, "");
  EXPECT_EQ(now.Email, "");
  // Restores the shared value for tests that run later in the same process.
  SetFactoryInfo(initial);
}

}  // namespace
}  // namespace velmor::plugin
