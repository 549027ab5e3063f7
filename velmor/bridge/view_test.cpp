// The editor view as a host drives it: createView through the controller's
// table, the IPlugView and IPlugViewContentScaleSupport slots, a host frame
// and run loop of the test's own, and fake editors that journal what the
// bridge asked of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/stream.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/capture.h"
#include "velmor/testutil/editor.h"
#include "velmor/testutil/host.h"
#include "velmor/testutil/instance.h"
#include "velmor/testutil/product.h"

namespace velmor::vst3 {

// Rectangles compare and print by their four edges (found by argument
// lookup from the assertions below).
bool operator==(const Steinberg_ViewRect& a, const Steinberg_ViewRect& b) {
  // Edges are compared, not sizes, so two rectangles of equal width and height at different
  // origins are unequal; the tests use this to check that an offset is kept.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
void PrintTo(const Steinberg_ViewRect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

}  // namespace velmor::vst3

namespace velmor::bridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
using namespace std::chrono_literals;
using testutil::EditorJournal;
using testutil::EditorProcessor;
using testutil::FakeEditor;
using testutil::HostPlugFrame;
using testutil::HostRunLoop;
using testutil::IIDArg;
using testutil::InteractiveFakeEditor;
using testutil::ScalableFakeEditor;
using testutil::TestInstance;
using testutil::TestPlugin;
namespace vplugin = velmor::plugin;

// These limits build rectangles whose edges each fit 32 bits while their width, height or
// constrained edge does not.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr char kX11[] = "X11EmbedWindowID";
// An arbitrary number in pointer form. It is compared as an integer with what the editor was given
// and must not be dereferenced.
void* const kParent = reinterpret_cast<void*>(uintptr_t{0x4a0001});

// The editor class of the test product builds the editor `make` gives; the
// test keeps a copy of each context and a pointer to the newest editor.
struct ViewProduct {
  // Both lambdas capture this, so a ViewProduct has to stay at its address and outlive the views
  // made from it. The inner one reads make at the time of the call, so a later Use, or setting
  // make to null, also affects processors that already exist.
  ViewProduct() {
    editor = std::make_shared<TestPlugin>("velmor.test.editor", "Test Editor", [this] {
      return std::make_unique<EditorProcessor>([this](vplugin::EditorContext ctx) -> std::unique_ptr<vplugin::EditorView> {
        // Copied before the move below, which would leave ctx emptied. Tests call the bridge
        // through this copy, even after the view is gone.
        context = ctx;
        if (!make) return nullptr;
        return make(std::move(ctx));
      });
    });
    plain = std::make_shared<TestPlugin>("velmor.test.plain", "Test Plain",
                                         [] { return std::make_unique<testutil::TestProcessor>(); });
    EXPECT_TRUE(vplugin::RegisterClasses({editor, plain}));
  }

  // Use<E>(initial): the editor class E, journaling into `journal`.
  template <class E>
  void Use(vplugin::EditorSize initial = {374, 79}) {
    // The initial size is captured by value because this function runs later, when the host calls
    // createView.
    make = [this, initial](vplugin::EditorContext ctx) {
      auto e = std::make_unique<E>(std::move(ctx), journal, initial);
      // A borrowed pointer: ownership goes to the caller with the return, so last dangles once the
      // view has dropped its editor.
      last = e.get();
      if (adjust) adjust(*e);
      return e;
    };
  }

  EditorProcessor* processor() const { return editor->lastAs<EditorProcessor>(); }

  std::shared_ptr<TestPlugin> editor, plain;
  std::function<std::unique_ptr<vplugin::EditorView>(vplugin::EditorContext)> make;
  std::function<void(FakeEditor&)> adjust;
  // Empty until a createView call gets as far as the editor factory.
  std::optional<vplugin::EditorContext> context;
  // Shared with the editors, so that calls made during an editor's destruction, and the destroyed
  // flag, can still be read afterwards.
  std::shared_ptr<EditorJournal> journal = std::make_shared<EditorJournal>();
  FakeEditor* last = nullptr;
};

// View: the host's handle on one view.
struct View {
  // Takes over the reference that createView returns. The pointer may be null, and the methods
  // other than Release need it not to be, hence the null checks at the start of the tests.
  View(TestInstance& i, const char* name = "editor") : v(i.et().createView(i.e, name)) {}
  ~View() { Release(); }
  // Returns the count left after giving back the host's reference. Clearing v makes a second call,
  // such as the destructor's, do nothing and return 0, so a test can release early without a
  // double release.
  uint32_t Release() {
    uint32_t left = 0;
    if (v != nullptr) left = v->lpVtbl->release(v);
    v = nullptr;
    return left;
  }
  const Steinberg_IPlugViewVtbl& t() const { return *v->lpVtbl; }
  // Looks behind the interface at the bridge's own object. The cast holds because the IPlugView
  // pointer is the address of the PlugView itself; the scale interface has a different address and
  // must not be cast this way.
  vplugin::cbridge::PlugView* native() const { return reinterpret_cast<vplugin::cbridge::PlugView*>(v); }
  uint32_t references() const { return native()->references.load(); }
  uintptr_t handle() const { return native()->vmView; }
  Steinberg_ViewRect Size() const {
    // Seeded with a rectangle no test expects, so a getSize that answers kResultOk without writing
    // is noticed.
    Steinberg_ViewRect r{-1, -1, -1, -1};
    EXPECT_EQ(t().getSize(v, &r), kResultOk);
    return r;
  }
  // A successful query adds a reference that the caller has to release; the result is null when
  // the view has no such interface.
  Steinberg_IPlugViewContentScaleSupport* Scale() const {
    return testutil::Query<Steinberg_IPlugViewContentScaleSupport>(v, Steinberg_IPlugViewContentScaleSupport_iid);
  }
  // Takes the rectangle by value because the slot wants a pointer to a mutable one, which lets
  // tests pass a braced literal.
  tresult OnSize(Steinberg_ViewRect r) const { return t().onSize(v, &r); }
  tresult Attach() const { return t().attached(v, kParent, kX11); }

  Steinberg_IPlugView* v;
};

// ---------------------------------------------------------------------------
// Creation, identity and references

TEST(BridgeViewTest, CreateViewOnlyForTheEditorName) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  ASSERT_NE(i.c, nullptr);
  // Near misses in case, trailing space, length and prefix: the name has to match as a whole, so
  // neither a prefix nor a case-blind comparison would pass.
  for (const char* name : {"Editor", "editor ", "", "edito", "editorx"}) {
    EXPECT_EQ(i.et().createView(i.e, name), nullptr) << name;
  }
  EXPECT_EQ(i.et().createView(i.e, nullptr), nullptr);
  // Refused names are turned away before the editor factory runs, so no editor is built and thrown
  // away.
  EXPECT_EQ(product.processor()->created, 0);
  {
    View view(i);
    ASSERT_NE(view.v, nullptr);
    EXPECT_EQ(product.processor()->created, 1);
    EXPECT_EQ(view.Size(), (Steinberg_ViewRect{0, 0, 374, 79}));
    EXPECT_EQ(view.Release(), 0u);
  }
  EXPECT_TRUE(product.journal->destroyed);
  EXPECT_EQ(product.processor()->observed.front(), "IEditController.createView");

  // A processor without an editor, an editor factory that gives none.
  TestInstance plain(*product.plain);
  EXPECT_EQ(plain.et().createView(plain.e, "editor"), nullptr);
  // The instance made earlier sees this change, since its factory looks up make at the call and
  // now returns a null editor.
  product.make = nullptr;
  EXPECT_EQ(i.et().createView(i.e, "editor"), nullptr);
}

TEST(BridgeViewTest, AnEditorWithoutAnAreaGivesNoView) {
  // One dimension zero, the other zero, one negative, and both at the lowest value: a view needs
  // both to be positive.
  for (vplugin::EditorSize size : {vplugin::EditorSize{0, 79}, vplugin::EditorSize{374, 0},
                                   vplugin::EditorSize{-5, 10}, vplugin::EditorSize{kMin, kMin}}) {
    // A fresh product for each size gives a fresh journal, so the destroyed flag below cannot be
    // left over from the size before.
    ViewProduct product;
    product.Use<FakeEditor>(size);
    TestInstance i(*product.editor);
    // Taken before the attempt, to show that a refused view leaves no reference behind on the
    // component.
    const int32_t before = i.References();
    EXPECT_EQ(i.et().createView(i.e, "editor"), nullptr) << size.Width << "x" << size.Height;
    // The size is known once the editor exists, so the editor is built first and has to be
    // destroyed on the refusal.
    EXPECT_TRUE(product.journal->destroyed);
    EXPECT_EQ(i.References(), before);
  }
}

TEST(BridgeViewTest, IdentityAndBalancedReferences) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  const int32_t before = i.References();
  View view(i);
  ASSERT_NE(view.v, nullptr);
  EXPECT_EQ(i.References(), before + 1);  // the view holds the controller
  EXPECT_EQ(view.references(), 1u);

  // A non-null seed, so the check for null below proves that a failed query clears the result and
  // does not merely leave it alone.
  void* out = reinterpret_cast<void*>(uintptr_t{1});
  EXPECT_EQ(view.t().queryInterface(view.v, IIDArg(Steinberg_FUnknown_iid), nullptr), kInvalidArgument);
  EXPECT_EQ(view.t().queryInterface(view.v, nullptr, &out), kInvalidArgument);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(uintptr_t{1});
  // The view knows this interface, but a FakeEditor is not scalable, so the query is refused like
  // that for a foreign interface.
  EXPECT_EQ(view.t().queryInterface(view.v, IIDArg(Steinberg_IPlugViewContentScaleSupport_iid), &out),
            kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(view.t().queryInterface(view.v, IIDArg(Steinberg_Vst_IComponent_iid), &out), kNoInterface);
  // Both identities give the same pointer, and each success adds a reference: 1 from createView
  // plus 2 makes the 3 expected below.
  for (const IID& iid : {Steinberg_FUnknown_iid, Steinberg_IPlugView_iid}) {
    ASSERT_EQ(view.t().queryInterface(view.v, IIDArg(iid), &out), kResultOk);
    EXPECT_EQ(out, view.v);
  }
  EXPECT_EQ(view.references(), 3u);
  EXPECT_EQ(view.t().release(view.v), 2u);
  EXPECT_EQ(view.t().addRef(view.v), 3u);
  EXPECT_EQ(view.t().release(view.v), 2u);
  EXPECT_EQ(view.t().release(view.v), 1u);

  // The component outlives its view: the host's own references go first.
  EXPECT_EQ(i.Release(), 1u);
  // The host has let go, yet the view's single reference keeps the component registered. The
  // view's last release then ends both, which the second lookup shows.
  EXPECT_NE(vplugin::lookupComponent(i.id), nullptr);
  EXPECT_EQ(view.Release(), 0u);
  EXPECT_EQ(vplugin::lookupComponent(i.id), nullptr);
  EXPECT_TRUE(product.journal->destroyed);
}

TEST(BridgeViewTest, ScaleSupportOnlyForAScalableEditor) {
  ViewProduct product;
  product.Use<ScalableFakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  Steinberg_IPlugViewContentScaleSupport* scale = view.Scale();
  ASSERT_NE(scale, nullptr);
  // The scale interface has its own address because it needs its own table pointer, but it shares
  // the view's reference count, as the numbers below show.
  EXPECT_NE(static_cast<void*>(scale), static_cast<void*>(view.v));
  EXPECT_EQ(view.references(), 2u);
  void* out = nullptr;
  // Asking the second interface for FUnknown must lead back to the view's pointer, since a host
  // compares FUnknown pointers to tell whether two interfaces belong to one object. This query
  // raises the count from 2 to 3.
  ASSERT_EQ(scale->lpVtbl->queryInterface(scale, IIDArg(Steinberg_FUnknown_iid), &out), kResultOk);
  EXPECT_EQ(out, view.v);  // one identity for both interfaces
  EXPECT_EQ(scale->lpVtbl->addRef(scale), 4u);
  EXPECT_EQ(scale->lpVtbl->release(scale), 3u);
  // Released through the other interface on purpose: 3 goes to 2, leaving one reference for view
  // and one for scale.
  EXPECT_EQ(view.t().release(view.v), 2u);

  struct Case {
    float factor;
    tresult answer;
  };
  // Zero, NaN, negative and infinite factors are refused as invalid arguments. The factor 9 is
  // valid and reaches the editor, whose own refusal comes back as kResultFalse.
  for (const Case& c : {Case{0.0f, kInvalidArgument}, Case{std::nanf(""), kInvalidArgument},
                        Case{-1.0f, kInvalidArgument}, Case{std::numeric_limits<float>::infinity(), kInvalidArgument},
                        Case{2.0f, kResultOk}, Case{9.0f, kResultFalse}, Case{0.5f, kResultOk}}) {
    EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale, c.factor), c.answer) << c.factor;
  }
  // The editor saw only the positive, finite factors.
  EXPECT_EQ(product.journal->calls,
            (std::vector<std::string>{"Scale 2.000000", "Scale 9.000000", "Scale 0.500000"}));
  EXPECT_EQ(scale->lpVtbl->release(scale), 1u);

  // Without ScalableEditor there is no scale interface, and the entry
  // refuses.
  ViewProduct plainProduct;
  plainProduct.Use<FakeEditor>();
  TestInstance j(*plainProduct.editor);
  View plainView(j);
  ASSERT_NE(plainView.v, nullptr);
  EXPECT_EQ(plainView.Scale(), nullptr);
  // Calls the entry by handle, past the query that already failed, so the entry must check the
  // editor for itself.
  EXPECT_EQ(vplugin::VmPlugViewScale(plainView.handle(), 2.0f), kResultFalse);
}

// ---------------------------------------------------------------------------
// Attachment

TEST(BridgeViewTest, AttachAndRemove) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  EXPECT_EQ(view.t().isPlatformTypeSupported(view.v, kX11), kResultOk);
  EXPECT_EQ(view.t().isPlatformTypeSupported(view.v, "HWND"), kResultFalse);
  EXPECT_EQ(view.t().isPlatformTypeSupported(view.v, nullptr), kResultFalse);

  EXPECT_EQ(view.t().removed(view.v), kResultFalse);  // removed before attached
  EXPECT_EQ(view.t().attached(view.v, nullptr, kX11), kInvalidArgument);
  EXPECT_EQ(view.t().attached(view.v, kParent, nullptr), kInvalidArgument);
  EXPECT_EQ(view.t().attached(view.v, kParent, "HWND"), kResultFalse);
  // None of the refusals above, neither the early removal nor the bad arguments, got as far as the
  // editor.
  EXPECT_TRUE(product.journal->calls.empty());

  EXPECT_EQ(view.Attach(), kResultOk);
  EXPECT_EQ(product.journal->parent, reinterpret_cast<uintptr_t>(kParent));
  EXPECT_EQ(product.journal->platform, kX11);
  EXPECT_EQ(view.Attach(), kResultFalse);  // attached twice
  EXPECT_EQ(view.t().removed(view.v), kResultOk);
  EXPECT_EQ(view.t().removed(view.v), kResultFalse);
  // The second attach and the second removal were answered from the view's own state; the editor
  // saw one of each.
  EXPECT_EQ(product.journal->calls, (std::vector<std::string>{"Attach", "Remove"}));

  // A failed attach leaves the view detached: the next one is tried.
  product.last->failAttach = true;
  EXPECT_EQ(view.Attach(), kResultFalse);
  // The removal is refused because the failed attach did not count as attached.
  EXPECT_EQ(view.t().removed(view.v), kResultFalse);
  product.last->failAttach = false;
  EXPECT_EQ(view.Attach(), kResultOk);

  // The final release removes an attached editor before dropping it.
  EXPECT_EQ(view.Release(), 0u);
  // The middle Attach is the failed try, which the editor journals as well; the last Remove comes
  // from the final release.
  EXPECT_EQ(product.journal->calls,
            (std::vector<std::string>{"Attach", "Remove", "Attach", "Attach", "Remove"}));
  EXPECT_TRUE(product.journal->destroyed);
  const std::vector<std::string>& observed = product.processor()->observed;
  // Seven attached calls were made and five are recorded, which fits the two with a null argument
  // being turned away before the processor is told. Refused calls with valid pointers, such as the
  // second attach, count.
  EXPECT_EQ(std::count(observed.begin(), observed.end(), "IPlugView.attached"), 5);
  // Four removed calls by the host, two of them while detached after an attach or a failed one and
  // one before any, plus the removal inside the final release.
  EXPECT_EQ(std::count(observed.begin(), observed.end(), "IPlugView.removed"), 5);  // the release too
}

TEST(BridgeViewTest, InputOnlyWhileAttached) {
  ViewProduct product;
  product.Use<InteractiveFakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  // An interactive editor is used here, so these refusals come from the missing attachment and not
  // from an editor without input.
  EXPECT_EQ(view.t().onWheel(view.v, 1.0f), kResultFalse);
  EXPECT_EQ(view.t().onKeyDown(view.v, u'a', 65, 0), kResultFalse);
  EXPECT_EQ(view.t().onFocus(view.v, 1), kResultFalse);
  EXPECT_TRUE(product.journal->calls.empty());

  ASSERT_EQ(view.Attach(), kResultOk);
  EXPECT_EQ(view.t().onWheel(view.v, 1.5f), kResultOk);
  // Delivered but declined: the journal below holds this wheel step, so kResultFalse is the
  // editor's answer passed on.
  EXPECT_EQ(view.t().onWheel(view.v, -1.0f), kResultFalse);
  EXPECT_EQ(view.t().onKeyDown(view.v, u'a', 65, 2), kResultOk);
  // Negative key code and modifiers must arrive with their sign; the character u'b' is journaled
  // as 98.
  EXPECT_EQ(view.t().onKeyUp(view.v, u'b', -3, -1), kResultFalse);
  // The state is a byte, and a value other than 1 still means focus gained: 7 is journaled as on.
  EXPECT_EQ(view.t().onFocus(view.v, 7), kResultOk);
  EXPECT_EQ(product.journal->calls,
            (std::vector<std::string>{"Attach", "Wheel 1.500000", "Wheel -1.000000", "KeyDown 97 65 2",
                                      "KeyUp 98 -3 -1", "Focus on"}));
  ASSERT_EQ(view.t().removed(view.v), kResultOk);
  EXPECT_EQ(view.t().onFocus(view.v, 0), kResultFalse);

  // An editor that takes no input: never handled.
  ViewProduct plainProduct;
  plainProduct.Use<FakeEditor>();
  TestInstance j(*plainProduct.editor);
  View plainView(j);
  // Attached first, so that the refusals below can only come from the editor taking no input.
  ASSERT_EQ(plainView.Attach(), kResultOk);
  EXPECT_EQ(plainView.t().onWheel(plainView.v, 1.0f), kResultFalse);
  EXPECT_EQ(plainView.t().onKeyDown(plainView.v, u'a', 0, 0), kResultFalse);
  EXPECT_EQ(plainView.t().onFocus(plainView.v, 1), kResultFalse);
}

// ---------------------------------------------------------------------------
// Sizes

TEST(BridgeViewTest, OnSizeRefusalsKeepTheRectangle) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  EXPECT_EQ(view.t().getSize(view.v, nullptr), kInvalidArgument);
  EXPECT_EQ(view.t().onSize(view.v, nullptr), kInvalidArgument);
  // In order: width -5, height 0, width 2^32 - 1, height 2^32 - 1, and height -20. The two large
  // spans would wrap to -1 in 32-bit arithmetic, and computing them that way would be signed
  // overflow.
  for (const Steinberg_ViewRect& bad : {Steinberg_ViewRect{10, 0, 5, 79}, Steinberg_ViewRect{0, 0, 374, 0},
                                        Steinberg_ViewRect{kMin, 0, kMax, 79}, Steinberg_ViewRect{0, kMin, 10, kMax},
                                        Steinberg_ViewRect{0, 10, 10, -10}}) {
    EXPECT_EQ(view.OnSize(bad), kInvalidArgument) << bad.left << " " << bad.top << " " << bad.right << " "
                                                  << bad.bottom;
  }
  product.last->failResize = true;
  // A valid rectangle this time, so the editor is asked; since it fails, the view must go on
  // reporting 374 by 79.
  EXPECT_EQ(view.OnSize({0, 0, 748, 158}), kResultFalse);
  EXPECT_EQ(view.Size(), (Steinberg_ViewRect{0, 0, 374, 79}));
  product.last->failResize = false;
  // The editor is told the size alone, 758 - 10 = 748 by 178 - 20 = 158, while the view keeps the
  // full rectangle with its offset.
  EXPECT_EQ(view.OnSize({10, 20, 758, 178}), kResultOk);
  EXPECT_EQ(view.Size(), (Steinberg_ViewRect{10, 20, 758, 178}));
  EXPECT_EQ(view.OnSize({-100, -100, kMax, kMax}), kInvalidArgument);  // 2^31 + 99 wide
  // One entry for the resize the editor failed and one for the one it took; the invalid
  // rectangles, before and after, left no trace.
  EXPECT_EQ(product.journal->calls, (std::vector<std::string>{"Resize 748x158", "Resize 748x158"}));

  // A fixed-size editor constrains nothing.
  EXPECT_EQ(view.t().canResize(view.v), kResultFalse);
  // Must come back unchanged, because a refusal may not leave a half-adjusted rectangle with the
  // host.
  Steinberg_ViewRect r{0, 0, 100, 100};
  EXPECT_EQ(view.t().checkSizeConstraint(view.v, &r), kResultFalse);
  EXPECT_EQ(r, (Steinberg_ViewRect{0, 0, 100, 100}));
  EXPECT_EQ(view.t().checkSizeConstraint(view.v, nullptr), kInvalidArgument);
}

TEST(BridgeViewTest, SizeConstraintOfAResizableEditor) {
  ViewProduct product;
  product.Use<InteractiveFakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  // The minimum belongs to the interactive editor, while last is a pointer to its base.
  auto* editor = dynamic_cast<InteractiveFakeEditor*>(product.last);
  EXPECT_EQ(view.t().canResize(view.v), kResultOk);
  struct Case {
    Steinberg_ViewRect in;
    vplugin::EditorSize minimum;
    tresult answer;
    Steinberg_ViewRect out;
  };
  // The first row is 123 by 457 and becomes 120 by 450 with left and top kept. In the third, a
  // width of 5 is raised to 100, and kMax - 5 + 100 no longer fits an edge. The fourth is refused
  // on its input width of 2^32 - 1. In the last, -40 by 50 is raised to 60 by 60. Whenever the
  // answer is not kResultOk, the rectangle stays as it was.
  const Case cases[] = {
      {{10, 20, 133, 477}, {0, 0}, kResultOk, {10, 20, 130, 470}},
      {{0, 0, 5, 500}, {0, 0}, kResultFalse, {0, 0, 5, 500}},              // constrained to width 0
      {{kMax - 5, 0, kMax, 100}, {100, 100}, kResultFalse, {kMax - 5, 0, kMax, 100}},  // edge beyond 32 bits
      {{kMin, 0, kMax, 100}, {0, 0}, kInvalidArgument, {kMin, 0, kMax, 100}},  // width beyond 32 bits
      {{0, 0, -40, 50}, {60, 60}, kResultOk, {0, 0, 60, 60}},              // a negative width is the editor's
  };
  for (const Case& c : cases) {
    // Set before each call, since the same editor and view serve all the cases.
    editor->minimum = c.minimum;
    Steinberg_ViewRect r = c.in;
    EXPECT_EQ(view.t().checkSizeConstraint(view.v, &r), c.answer) << c.in.left << " " << c.in.right;
    EXPECT_EQ(r, c.out) << c.in.left << " " << c.in.right;
  }
}

// ---------------------------------------------------------------------------
// The host frame: resize requests and references

TEST(BridgeViewTest, ResizeRequestsGoThroughTheFrame) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  ASSERT_TRUE(product.context.has_value());
  const vplugin::EditorContext& ctx = *product.context;

  // Without a frame there is nobody to ask, and the request fails with the code of kResultFalse,
  // 1, in its message.
  auto noFrame = ctx.RequestResize({748, 158});
  ASSERT_FALSE(noFrame);
  EXPECT_EQ(noFrame.error().Message(), "host resizeView returned 1");

  HostPlugFrame frame, other;
  // Setting the same frame twice must leave one reference, not two; replacing it gives back the
  // old one, and null gives back the last.
  EXPECT_EQ(view.t().setFrame(view.v, frame.get()), kResultOk);
  EXPECT_EQ(view.t().setFrame(view.v, frame.get()), kResultOk);
  EXPECT_EQ(frame.refs.held(), 1);
  EXPECT_EQ(view.t().setFrame(view.v, other.get()), kResultOk);
  EXPECT_EQ(frame.refs.held(), 0);
  EXPECT_EQ(other.refs.held(), 1);
  EXPECT_EQ(view.t().setFrame(view.v, nullptr), kResultOk);
  EXPECT_EQ(other.refs.held(), 0);
  ASSERT_EQ(view.t().setFrame(view.v, frame.get()), kResultOk);

  // The request leaves the rectangle to the host's onSize; during the call
  // the view and the frame are held once more.
  uint32_t viewRefsDuring = 0;
  int32_t frameRefsDuring = 0;
  frame.onResize = [&](Steinberg_IPlugView*, Steinberg_ViewRect) {
    viewRefsDuring = view.references();
    frameRefsDuring = frame.refs.held();
  };
  EXPECT_TRUE(ctx.RequestResize({748, 158}));
  ASSERT_EQ(frame.resizes.size(), 1u);
  // The requested size is laid out from the view's current left and top, which are still 0 here.
  EXPECT_EQ(frame.resizes[0], (Steinberg_ViewRect{0, 0, 748, 158}));
  EXPECT_EQ(viewRefsDuring, 2u);
  EXPECT_EQ(frameRefsDuring, 2);
  EXPECT_EQ(view.Size(), (Steinberg_ViewRect{0, 0, 374, 79}));

  // A host that confirms at once, from inside the request.
  frame.onResize = [](Steinberg_IPlugView* v, Steinberg_ViewRect r) { v->lpVtbl->onSize(v, &r); };
  // Moves the origin while keeping 374 by 79, so the next request must ask for 5 + 748 = 753 and 6
  // + 158 = 164 as right and bottom edges.
  ASSERT_EQ(view.OnSize({5, 6, 379, 85}), kResultOk);
  EXPECT_TRUE(ctx.RequestResize({748, 158}));
  EXPECT_EQ(frame.resizes.back(), (Steinberg_ViewRect{5, 6, 753, 164}));
  EXPECT_EQ(view.Size(), (Steinberg_ViewRect{5, 6, 753, 164}));

  // Refusals.
  frame.onResize = nullptr;
  // This answer has the code 3, which the error message below has to carry.
  frame.resizeAnswer = kNotImplemented;
  auto refused = ctx.RequestResize({374, 79});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "host resizeView returned 3");
  // Remembered so that the end of this block can show that the invalid requests were refused
  // before the host was called.
  const size_t asked = frame.resizes.size();
  for (vplugin::EditorSize bad : {vplugin::EditorSize{0, 79}, vplugin::EditorSize{374, -1}}) {
    auto st = ctx.RequestResize(bad);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(vst3::ErrInvalidArgument));
  }
  // The view now ends exactly at the largest edge. Asking for a width of 11 would put the right
  // edge at kMax + 1, so it is refused although the size itself is fine.
  ASSERT_EQ(view.OnSize({kMax - 10, 0, kMax, 10}), kResultOk);
  auto beyond = ctx.RequestResize({11, 10});
  ASSERT_FALSE(beyond);
  EXPECT_TRUE(beyond.error().Is(vst3::ErrInvalidArgument));
  EXPECT_EQ(frame.resizes.size(), asked);  // none of these reached the host

  EXPECT_EQ(view.Release(), 0u);
  EXPECT_EQ(frame.refs.held(), 0);
  // The context copy outlives its view, and a request through it must end in an error without
  // touching the destroyed view.
  auto gone = ctx.RequestResize({374, 79});
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().Is(vst3::ErrNotImplemented));
}

TEST(BridgeViewTest, AHostReleasingTheViewInsideResizeView) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  const int32_t before = i.References();
  View view(i);
  ASSERT_NE(view.v, nullptr);
  HostPlugFrame frame;
  ASSERT_EQ(view.t().setFrame(view.v, frame.get()), kResultOk);
  ASSERT_EQ(view.Attach(), kResultOk);
  // The raw pointer takes over the one host reference. Clearing view.v keeps the View destructor
  // from releasing it again.
  Steinberg_IPlugView* held = view.v;
  view.v = nullptr;  // the host lets go inside the request
  frame.onResize = [held](Steinberg_IPlugView*, Steinberg_ViewRect) { held->lpVtbl->release(held); };
  // The release in the callback leaves the reference that the request itself holds, so the view
  // lives until the host's call has returned and is destroyed after that. The request still
  // reports success.
  EXPECT_TRUE(product.context->RequestResize({748, 158}));
  EXPECT_TRUE(product.journal->destroyed);
  // The view was attached, so its destruction has to remove the editor first.
  EXPECT_EQ(product.journal->calls.back(), "Remove");
  EXPECT_EQ(frame.refs.held(), 0);
  EXPECT_EQ(i.References(), before);
}

TEST(BridgeViewTest, MarkDirtyReachesTheComponentHandler) {
  ViewProduct product;
  product.Use<FakeEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  // No component handler has been set yet, so there is nowhere to report the change.
  auto none = product.context->MarkDirty();
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().Is(vst3::ErrNotImplemented));
  testutil::HostComponentHandler handler;
  ASSERT_EQ(i.et().setComponentHandler(i.e, handler.get()), kResultOk);
  EXPECT_TRUE(product.context->MarkDirty());
  EXPECT_EQ(handler.dirtyCalls, 1);
  // The editor's parameter access goes to the same component that the controller's table belongs
  // to.
  EXPECT_EQ(product.context->Parameters.wrapper, vplugin::lookupComponent(i.id));
  ASSERT_EQ(i.et().setComponentHandler(i.e, nullptr), kResultOk);
  EXPECT_EQ(handler.refs.held(), 0);
}

// ---------------------------------------------------------------------------
// Timers

struct TimerRig {
  // The frame is set before any attach because the run loop is found through it, and an editor may
  // start timers while it is attaching.
  TimerRig() : frame(&loop) {
    product.Use<FakeEditor>();
    instance = std::make_unique<TestInstance>(*product.editor);
    view = std::make_unique<View>(*instance);
    EXPECT_NE(view->v, nullptr);
    EXPECT_EQ(view->t().setFrame(view->v, frame.get()), kResultOk);
  }
  // The tick writes through the pointer, so the counter must live until the timer has stopped.
  std::expected<vplugin::StopTimerFunc, base::Error> Start(std::chrono::nanoseconds interval, int* ticks) {
    return product.context->StartTimer(interval, [ticks] { ++*ticks; });
  }

  // Member order matters: destruction runs backwards, so the view goes first and can still release
  // the frame, and unregister timers from the loop, while both exist.
  ViewProduct product;
  HostRunLoop loop;
  HostPlugFrame frame;
  std::unique_ptr<TestInstance> instance;
  std::unique_ptr<View> view;
};

TEST(BridgeViewTimerTest, IntervalsStopsAndReferences) {
  TimerRig rig;
  // One counter belongs to the timer started during the attach; the other is shared by the two
  // started later.
  int ticks = 0, other = 0;
  // Timers need an attaching or attached view; bad arguments come first.
  auto early = rig.Start(2ms, &ticks);
  ASSERT_FALSE(early);
  EXPECT_TRUE(early.error().Is(vst3::ErrNotImplemented));
  // The view is still detached here, yet the error is about the argument, which shows that the
  // interval is checked before the attachment.
  for (std::chrono::nanoseconds bad : {0ns, -5ns}) {
    auto st = rig.Start(bad, &ticks);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(vst3::ErrInvalidArgument));
  }
  auto noTick = rig.product.context->StartTimer(1ms, nullptr);
  ASSERT_FALSE(noTick);
  EXPECT_TRUE(noTick.error().Is(vst3::ErrInvalidArgument));

  std::optional<vplugin::StopTimerFunc> started;
  ASSERT_NE(rig.product.last, nullptr);
  // Runs inside the attached call, before the view has reported success, and a timer must already
  // be accepted there.
  rig.product.last->duringAttach = [&](FakeEditor& e) {
    auto st = e.context.StartTimer(1500us, [&ticks] { ++ticks; });
    ASSERT_TRUE(st);
    started = *st;
  };
  ASSERT_EQ(rig.view->Attach(), kResultOk);
  ASSERT_TRUE(started.has_value());
  auto second = rig.Start(20ms, &other);
  ASSERT_TRUE(second);
  auto third = rig.Start(1ns, &other);
  ASSERT_TRUE(third);
  // Intervals are rounded up to whole milliseconds: 1500us becomes 2, 20ms stays 20, and 1ns
  // becomes 1 and not 0.
  EXPECT_EQ(rig.loop.registered, (std::vector<uint64_t>{2, 20, 1}));
  EXPECT_EQ(rig.loop.refs.held(), 3);  // one per running timer

  rig.loop.Fire();
  rig.loop.Fire();
  EXPECT_EQ(ticks, 2);
  // Two firings times two timers; the test loop ticks its timers on each Fire whatever their
  // interval.
  EXPECT_EQ(other, 4);

  // Stopped once, however often stop is called.
  (*started)();
  (*started)();
  EXPECT_EQ(rig.loop.unregistered, 1);
  rig.loop.Fire();
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(other, 6);

  // Removal stops the rest; their stop functions then do nothing.
  ASSERT_EQ(rig.view->t().removed(rig.view->v), kResultOk);
  // One stopped by hand plus the two that removal stopped.
  EXPECT_EQ(rig.loop.unregistered, 3);
  EXPECT_TRUE(rig.loop.timers.empty());
  (*second)();
  // Unchanged, and no unknown handler was reported either: a late stop must not unregister a
  // second time.
  EXPECT_EQ(rig.loop.unregistered, 3);
  EXPECT_EQ(rig.loop.unknownUnregisters, 0);
  EXPECT_EQ(rig.loop.refs.held(), 0);
  // The run loop has given back its references to the timer objects, so none is left alive by it.
  EXPECT_EQ(rig.loop.handlerRefs.held(), 0);

  // Not attached any more: no timer.
  auto after = rig.Start(1ms, &other);
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().Is(vst3::ErrNotImplemented));
  EXPECT_EQ(rig.view->Release(), 0u);
  EXPECT_EQ(rig.frame.refs.held(), 0);
}

TEST(BridgeViewTimerTest, HostsWithoutTimers) {
  TimerRig rig;
  ASSERT_EQ(rig.view->Attach(), kResultOk);
  int ticks = 0;
  rig.loop.registerAnswer = kResultFalse;  // the run loop refuses
  auto refused = rig.Start(1ms, &ticks);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(vst3::ErrNotImplemented));
  // A refused registration must also return the reference to the run loop that a running timer
  // would hold.
  EXPECT_EQ(rig.loop.refs.held(), 0);

  HostPlugFrame loopless;  // a frame without a run loop
  // Replaces the frame on an attached view; the next timer has to look for a run loop in the new
  // frame, not remember the old one.
  ASSERT_EQ(rig.view->t().setFrame(rig.view->v, loopless.get()), kResultOk);
  EXPECT_FALSE(rig.Start(1ms, &ticks));
  ASSERT_EQ(rig.view->t().setFrame(rig.view->v, nullptr), kResultOk);
  EXPECT_FALSE(rig.Start(1ms, &ticks));
  EXPECT_EQ(loopless.refs.held(), 0);
}

TEST(BridgeViewTimerTest, AFailedAttachStopsItsTimers) {
  TimerRig rig;
  int ticks = 0;
  // The timer starts successfully and the attach fails afterwards, so the view must undo the
  // registration although it never became attached.
  rig.product.last->duringAttach = [&](FakeEditor& e) { ASSERT_TRUE(e.context.StartTimer(5ms, [&] { ++ticks; })); };
  rig.product.last->failAttach = true;
  EXPECT_EQ(rig.view->Attach(), kResultFalse);
  EXPECT_EQ(rig.loop.registered.size(), 1u);
  EXPECT_EQ(rig.loop.unregistered, 1);
  EXPECT_TRUE(rig.loop.timers.empty());
  EXPECT_EQ(rig.loop.refs.held(), 0);
}

TEST(BridgeViewTimerTest, ATickThatStopsItsOwnTimer) {
  TimerRig rig;
  ASSERT_EQ(rig.view->Attach(), kResultOk);
  int ticks = 0;
  // Filled in after StartTimer returns, since the tick needs the stop function of its own timer.
  // That is in time because ticks run inside Fire.
  std::optional<vplugin::StopTimerFunc> stop;
  auto st = rig.product.context->StartTimer(1ms, [&] {
    ++ticks;
    (*stop)();
  });
  ASSERT_TRUE(st);
  stop = *st;
  // The first firing stops the timer from within its own tick, so the timer object has to survive
  // until that call returns; the second finds nothing to call.
  rig.loop.Fire();
  rig.loop.Fire();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(rig.loop.unregistered, 1);
  EXPECT_EQ(rig.loop.handlerRefs.held(), 0);
}

TEST(BridgeViewTimerTest, TimerObjectAndATickAfterTheStop) {
  TimerRig rig;
  ASSERT_EQ(rig.view->Attach(), kResultOk);
  int ticks = 0;
  auto stop = rig.Start(10ms, &ticks);
  ASSERT_TRUE(stop);
  ASSERT_EQ(rig.loop.timers.size(), 1u);
  // Borrowed from the loop's list without a reference, so it is valid only while the timer is
  // registered, until the addRef further down.
  Steinberg_Linux_ITimerHandler* handler = rig.loop.timers[0].handler;
  void* out = reinterpret_cast<void*>(uintptr_t{1});
  EXPECT_EQ(handler->lpVtbl->queryInterface(handler, IIDArg(Steinberg_IPlugView_iid), &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(handler->lpVtbl->queryInterface(handler, nullptr, &out), kInvalidArgument);
  EXPECT_EQ(handler->lpVtbl->queryInterface(handler, IIDArg(Steinberg_FUnknown_iid), nullptr), kInvalidArgument);
  // Each successful query adds a reference, given back at the end of the round so that the final
  // count comes out at 0.
  for (const IID& iid : {Steinberg_FUnknown_iid, Steinberg_Linux_ITimerHandler_iid}) {
    ASSERT_EQ(handler->lpVtbl->queryInterface(handler, IIDArg(iid), &out), kResultOk);
    EXPECT_EQ(out, handler);
    handler->lpVtbl->release(handler);
  }
  // A host that still holds the timer after the stop may call it: nothing.
  handler->lpVtbl->addRef(handler);
  (*stop)();
  handler->lpVtbl->onTimer(handler);
  EXPECT_EQ(ticks, 0);
  // Reaching 0 here shows that the stop gave up the bridge's and the run loop's references and
  // that the test held the last one.
  EXPECT_EQ(handler->lpVtbl->release(handler), 0u);  // freed now
}

TEST(BridgeViewTimerTest, DestroyingAnAttachedViewStopsItsTimers) {
  TimerRig rig;
  ASSERT_EQ(rig.view->Attach(), kResultOk);
  int ticks = 0;
  ASSERT_TRUE(rig.Start(10ms, &ticks));
  ASSERT_TRUE(rig.Start(20ms, &ticks));
  // No removed call comes first: the final release alone must stop both timers and give back the
  // loop, the handlers and the frame.
  EXPECT_EQ(rig.view->Release(), 0u);
  EXPECT_EQ(rig.loop.unregistered, 2);
  EXPECT_EQ(rig.loop.refs.held(), 0);
  EXPECT_EQ(rig.loop.handlerRefs.held(), 0);
  EXPECT_EQ(rig.frame.refs.held(), 0);
}

// ---------------------------------------------------------------------------
// Faults inside an editor

class FaultingEditor : public FakeEditor {
 public:
  using FakeEditor::FakeEditor;
  // Panics on every resize, so that the fault arises below a host call and must be caught in the
  // entry before it reaches the host.
  base::Status Resize(vplugin::EditorSize) override { base::Panic("editor resize fault"); }
};

TEST(BridgeViewTest, AFaultInTheEditorIsLoggedAndRefused) {
  ViewProduct product;
  product.Use<FaultingEditor>();
  TestInstance i(*product.editor);
  View view(i);
  ASSERT_NE(view.v, nullptr);
  // A value the bridge does not return, so an onSize that never assigned an answer would show.
  tresult answer = -100;
  const std::string err = testutil::CaptureStderr([&] { answer = view.OnSize({0, 0, 748, 158}); });
  EXPECT_EQ(answer, kResultFalse);
  // A search from position 0 that returns 0 tests for a prefix, so further output after the first
  // line is allowed.
  EXPECT_EQ(err.rfind("velmor: panic in VmPlugViewResize: editor resize fault\n", 0), 0u) << err;
  // The rectangle is taken over only after the editor has accepted it, so a fault leaves the old
  // one in place.
  EXPECT_EQ(view.Size(), (Steinberg_ViewRect{0, 0, 374, 79}));
  // A handle that names no view is a fault, caught by the entry.
  const std::string stale = testutil::CaptureStderr([&] { answer = vplugin::VmPlugViewRemove(~uintptr_t{0}); });
  EXPECT_EQ(answer, kResultFalse);
  EXPECT_EQ(stale.rfind("velmor: panic in VmPlugViewRemove: ", 0), 0u) << stale;
}

}  // namespace
}  // namespace velmor::bridge
