// The editions' editors as the processor makes them: their size and
// platform, and under a private Xvfb the caption each one shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "velmor-plugins/plugins/spatial/ambivox/ambivox.h"
#include "velmor-plugins/plugins/spatial/ambivox/captions.h"
#include "velmor-plugins/plugins/spatial/ambivox/screen_testing.h"

namespace velmor::plugins::ambivox {
namespace {

using plugin::EditorSize;

// The array is indexed by edition number, so its order must match the values given to
// testing::Values: value 2 becomes QSEncode. gtest needs these suffixes to be unique and made of
// letters and digits.
std::string EditionName(const testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"SQEncode", "SQDecode", "QSEncode", "QSDecodeRetained"};
  return names[info.param];
}

class AmbivoxEditorTest : public testing::TestWithParam<int> {};

TEST_P(AmbivoxEditorTest, AFixedPanelOfTheNaturalSizeForX11) {
  auto p = newProcessor(static_cast<codec>(GetParam()));
  std::unique_ptr<plugin::EditorView> view = p->CreateEditor(plugin::EditorContext{});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->InitialSize(), (EditorSize{374, 79}));
  EXPECT_TRUE(view->SupportsPlatform("X11EmbedWindowID"));
  EXPECT_FALSE(view->SupportsPlatform("HWND"));
  // The casts ask which optional interfaces the view also implements. A fixed panel can be scaled,
  // but it offers neither free resizing nor an input interface.
  EXPECT_NE(dynamic_cast<plugin::ScalableEditor*>(view.get()), nullptr);
  EXPECT_EQ(dynamic_cast<plugin::ResizableEditor*>(view.get()), nullptr);
  EXPECT_EQ(dynamic_cast<plugin::EditorInput*>(view.get()), nullptr);
  // Each call makes a new editor.
  std::unique_ptr<plugin::EditorView> again = p->CreateEditor(plugin::EditorContext{});
  EXPECT_NE(again.get(), view.get());
}

class AmbivoxEditorXvfbTest : public testing::TestWithParam<int> {
 protected:
  // The suite shares one server, so the session lives in a raw static pointer: release() hands it
  // over here and TearDownTestSuite deletes it.
  static void SetUpTestSuite() { screen_ = testing_screen::StartScreen().release(); }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  void SetUp() override {
    // A session without a server still exists, with host null and the reason in why. Skipping here
    // keeps the test body from running, so the body can dereference host without a check.
    if (!screen_->host) GTEST_SKIP() << "no X server for this test: " << screen_->why;
  }

  static testing_screen::Screen* screen_;
};
testing_screen::Screen* AmbivoxEditorXvfbTest::screen_ = nullptr;

TEST_P(AmbivoxEditorXvfbTest, ShowsTheEditionsCaption) {
  const int e = GetParam();
  auto& host = *screen_->host;
  const uint32_t parent = host.TopLevel(800, 200);
  auto p = newProcessor(static_cast<codec>(e));
  std::unique_ptr<plugin::EditorView> view = p->CreateEditor(plugin::EditorContext{});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->Attach("X11EmbedWindowID", parent));
  const std::vector<uint32_t> children = host.Children(parent);
  ASSERT_EQ(children.size(), 1u);
  const captionTable& captions = editorCaptions();
  // Mismatches gives -1 for a window it cannot read, so this line and the > 0 checks below both
  // fail on an unreadable window.
  EXPECT_EQ(testing_screen::Mismatches(host, children[0], captions[0][e]), 0);
  for (int other = 0; other < captionEditions; ++other) {
    if (other != e) {
      EXPECT_GT(testing_screen::Mismatches(host, children[0], captions[0][other]), 0) << "panel " << other;
    }
  }
  // Remove comes before the parent is destroyed, because X destroys children with their parent and
  // a window left behind by the view would go unnoticed.
  view->Remove();
  host.Sync();
  EXPECT_TRUE(host.Children(parent).empty());
  host.Destroy(parent);
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxEditorTest, testing::Values(0, 1, 2, 3), EditionName);
INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxEditorXvfbTest, testing::Values(0, 1, 2, 3), EditionName);

}  // namespace
}  // namespace velmor::plugins::ambivox
