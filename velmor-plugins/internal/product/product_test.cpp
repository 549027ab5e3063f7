/*
 * Checks registration against the bridge's real process-wide state. The fixture publishes a known
 * record and a one-class list before each test; a test then registers a product and reads back the
 * factory record or the published class names. Refusals are checked through both Register and
 * MustRegister.
 */
#include "velmor-plugins/internal/product/product.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fault.h"
#include "velmor/pkg/plugin/classes.h"
#include "velmor/testutil/product.h"

namespace velmor::plugins::product {
namespace {

using testutil::TestPlugin;
using testutil::TestProcessor;

// The id is passed on unchecked, so a test can build a class that the bridge refuses, such as one
// with an empty id.
std::shared_ptr<const plugin::Plugin> Class(const std::string& id, const std::string& name) {
  return std::make_shared<TestPlugin>(id, name, [] { return std::make_unique<TestProcessor>(); });
}

// Names come back in published order. A null list gives an empty vector, so no list and an empty
// list look alike here.
std::vector<std::string> PublishedNames() {
  std::vector<std::string> names;
  if (const plugin::factoryClassList* list = plugin::loadFactoryClasses()) {
    for (const plugin::factoryClass& c : *list) names.push_back(c.name);
  }
  return names;
}

// The tests share the bridge's process-wide factory record and class list,
// so each one starts from a known record and list.
class ProductTest : public testing::Test {
 protected:
  void SetUp() override {
    // All three fields are filled, so a record that was merged instead of replaced would show.
    plugin::SetFactoryInfo({.Vendor = "Before", .URL = "https://before.example/", .Email = "b@before.example"});
    ASSERT_TRUE(plugin::RegisterClasses({Class("test.before", "Before")}));
  }
};

TEST_F(ProductTest, RegisterPublishesTheClassesAndReplacesTheWholeFactoryRecord) {
  const Product p{.Name = "Pair",
                  .Factory = {.Vendor = "QRN", .URL = "", .Email = ""},
                  .Classes = {Class("test.pair.one", "One"), Class("test.pair.two", "Two")}};
  ASSERT_TRUE(p.Register());
  EXPECT_EQ(PublishedNames(), (std::vector<std::string>{"One", "Two"}));
  const plugin::FactoryInfo info = plugin::GetFactoryInfo();
  EXPECT_EQ(info.Vendor, "QRN");
  EXPECT_EQ(info.URL, "");  // replaced, not merged
  EXPECT_EQ(info.Email, "");
}

TEST_F(ProductTest, WithoutClassesNothingChanges) {
  const Product p{.Name = "Empty", .Factory = {.Vendor = "Other", .URL = "", .Email = ""}, .Classes = {}};
  ASSERT_TRUE(p.Register());
  EXPECT_NO_THROW(p.MustRegister());
  EXPECT_EQ(PublishedNames(), (std::vector<std::string>{"Before"}));
  EXPECT_EQ(plugin::GetFactoryInfo().Vendor, "Before");
}

TEST_F(ProductTest, AnEmptyFactoryRecordKeepsTheBridgesRecord) {
  // With three empty fields the record step is skipped, yet the class list is still replaced.
  const Product p{.Name = "Plain", .Factory = {}, .Classes = {Class("test.plain", "Plain")}};
  ASSERT_TRUE(p.Register());
  EXPECT_EQ(PublishedNames(), (std::vector<std::string>{"Plain"}));
  const plugin::FactoryInfo info = plugin::GetFactoryInfo();
  EXPECT_EQ(info.Vendor, "Before");
  EXPECT_EQ(info.URL, "https://before.example/");
  EXPECT_EQ(info.Email, "b@before.example");
}

TEST_F(ProductTest, RefusedClassListsNameTheProductAndKeepThePublishedList) {
  struct Case {
    std::vector<std::shared_ptr<const plugin::Plugin>> classes;
    std::string message;
  };
  // The number in each message counts from zero: in the first case A is class 0 and B, class 1,
  // repeats its id.
  const std::vector<Case> cases = {
      {{Class("test.same", "A"), Class("test.same", "B")},
       "Broken: register class 1: duplicate class ID for \"test.same\""},
      {{Class("", "Nameless")}, "Broken: register class 0: plugin ID cannot be empty"},
      {{Class("test.ok", "Ok"), nullptr}, "Broken: register class 1: plugin is nil"},
  };
  for (const Case& c : cases) {
    const Product p{.Name = "Broken", .Factory = {}, .Classes = c.classes};
    const base::Status st = p.Register();
    ASSERT_FALSE(st) << c.message;
    EXPECT_EQ(st.error().Message(), c.message);
    // In the last case the valid class "Ok" is not published either: a list is taken whole or not
    // at all.
    EXPECT_EQ(PublishedNames(), (std::vector<std::string>{"Before"}));
    try {
      p.MustRegister();
      // Reached only when nothing was thrown; without it a missing throw would pass unnoticed.
      ADD_FAILURE() << "MustRegister accepted: " << c.message;
    } catch (const base::Fault& f) {
      EXPECT_EQ(std::string(f.what()), c.message);
    }
  }
}

TEST_F(ProductTest, TheBridgesErrorStaysInsideTheWrapping) {
  const Product p{.Name = "Nameless", .Factory = {}, .Classes = {Class("", "X")}};
  const base::Status st = p.Register();
  ASSERT_FALSE(st);
  // Is looks through the product's "%w" wrapping to the cause.
  EXPECT_TRUE(st.error().Is(framework::plugin::ErrEmptyPluginID));
}

}  // namespace
}  // namespace velmor::plugins::product
