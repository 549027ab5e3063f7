// Entries of the editor view: createView of IEditController, and IPlugView,
// IPlugViewContentScaleSupport and the timers' ITimerHandler. An editor's
// errors are never logged; they only decide the answer.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/entries_internal.h"
#include "velmor/pkg/plugin/view.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

namespace {

// Held as 64-bit values so that the edge sums and differences below are compared without wrapping.
constexpr int64_t kMinEdge = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxEdge = std::numeric_limits<int32_t>::max();

// withView(entry, handle, onFault, body): body(view state) for a registered
// handle; an unregistered one is a caught fault.
template <class R, class F>
R withView(const char* entry, uintptr_t handle, R onFault, F&& body) noexcept {
  return recoverPanicResult(entry, onFault, [&]() -> R {
    std::shared_ptr<editorViewBridge> state = lookupView(handle);  // held for the whole call
    return std::forward<F>(body)(*state);
  });
}

// inputOf(state): the editor's input interface while it is attached.
EditorInput* inputOf(editorViewBridge& state) {
  // Before attaching and after removal the answer is null, the same as for an editor without an
  // input interface; callers need one null test for both.
  if (state.attachment != editorAttachment::kAttached) return nullptr;
  return dynamic_cast<EditorInput*>(state.view.get());
}

}  // namespace

// Answers the handle of a new view, or 0 when there is no editor, its first size is unusable or a
// fault was caught. The state is registered last, so a failed attempt leaves no handle behind.
uintptr_t VmEditControllerCreateView(uintptr_t id, void* view, uint8_t* scalable) noexcept {
  return withComponent("VmEditControllerCreateView", id, uintptr_t{0}, uintptr_t{0},
                       [&](componentWrapper& w) -> uintptr_t {
                         componentImpl* impl = implOf(&w);
                         if (impl == nullptr) return 0;
                         impl->trace("IEditController.createView");
                         auto* provider = dynamic_cast<EditorProvider*>(impl->processor.get());
                         if (provider == nullptr) return 0;

                         auto state = std::make_shared<editorViewBridge>();
                         state->component = &w;
                         // The state owns the view, and the editor may keep its context. A shared
                         // pointer in the callbacks would then close a cycle and the state would
                         // never be freed. With a weak one, a late resize or timer request finds
                         // no state and gets an error.
                         std::weak_ptr<editorViewBridge> weak = state;
                         EditorContext context(
                             EditorParameters{.wrapper = &w},
                             [weak](EditorSize size) -> base::Status {
                               std::shared_ptr<editorViewBridge> s = weak.lock();
                               if (s == nullptr) return base::Unexpected(vst3::ErrNotImplemented);
                               return s->requestResize(size);
                             },
                             [weak](std::chrono::nanoseconds interval, std::function<void()> tick)
                                 -> std::expected<StopTimerFunc, base::Error> {
                               std::shared_ptr<editorViewBridge> s = weak.lock();
                               if (s == nullptr) return base::Unexpected(vst3::ErrNotImplemented);
                               return s->startTimer(interval, std::move(tick));
                             },
                             [wrapper = &w]() { return wrapper->markEditorDirty(); });
                         state->view = provider->CreateEditor(std::move(context));
                         if (state->view == nullptr) return 0;

                         const EditorSize size = state->view->InitialSize();
                         // Both edges must be at least 1: 800 by 600 becomes the rectangle 0, 0,
                         // 800, 600, while 0 by 600 gives no view.
                         if (size.Width < 1 || size.Height < 1) return 0;
                         state->rect = vst3::Steinberg_ViewRect{0, 0, size.Width, size.Height};
                         // Written only for a scalable editor, so the caller has to set the flag
                         // to 0 beforehand.
                         if (scalable != nullptr && dynamic_cast<ScalableEditor*>(state->view.get()) != nullptr) {
                           *scalable = 1;
                         }
                         state->native = static_cast<cbridge::PlugView*>(view);
                         return registerView(std::move(state));
                       });
}

// Takes the view down in two guarded steps: first the editor is removed, then the handle is
// deleted. The local shared pointer keeps the state alive through the first step.
void VmPlugViewDestroy(uintptr_t handle) noexcept {
  recoverPanic("VmPlugViewDestroy", [&] {
    std::shared_ptr<editorViewBridge> state = lookupView(handle);
    // Cleared before remove(), so nothing that runs during the removal sees the native view. The
    // component pointer stays set until the removal is over.
    state->native = nullptr;
    (void)state->remove();
    state->component = nullptr;
  });
  // Also after a fault in the editor, the handle goes.
  recoverPanic("VmPlugViewDestroy", [&] { deleteHandle(handle); });
}

int32_t VmPlugViewSupportsPlatform(uintptr_t handle, const char* type) noexcept {
  return withView("VmPlugViewSupportsPlatform", handle, 1, [&](editorViewBridge& s) {
    // A missing type counts as an unsupported platform and answers 1, not the 2 that other entries
    // give for a null argument.
    if (type == nullptr) return 1;
    return s.view->SupportsPlatform(type) ? 0 : 1;
  });
}

int32_t VmPlugViewAttach(uintptr_t handle, void* parent, const char* type) noexcept {
  return withView("VmPlugViewAttach", handle, 1, [&](editorViewBridge& s) {
    // 2 means a bad argument and leaves the editor untouched; 1 means that attaching failed or a
    // fault was caught.
    if (parent == nullptr || type == nullptr) return 2;
    return s.attach(type, reinterpret_cast<uintptr_t>(parent)) ? 0 : 1;
  });
}

int32_t VmPlugViewRemove(uintptr_t handle) noexcept {
  return withView("VmPlugViewRemove", handle, 1, [&](editorViewBridge& s) { return s.remove() ? 0 : 1; });
}

// Answers from the stored rectangle without asking the editor.
int32_t VmPlugViewGetSize(uintptr_t handle, vst3::Steinberg_ViewRect* rect) noexcept {
  return withView("VmPlugViewGetSize", handle, 1, [&](editorViewBridge& s) {
    if (rect == nullptr) return 2;
    *rect = s.rect;
    return 0;
  });
}

int32_t VmPlugViewResize(uintptr_t handle, const vst3::Steinberg_ViewRect* rect) noexcept {
  return withView("VmPlugViewResize", handle, 1, [&](editorViewBridge& s) {
    if (rect == nullptr) return 2;
    // Copied once, so the size given to the editor and the rectangle stored afterwards come from
    // the same values.
    const vst3::Steinberg_ViewRect wanted = *rect;
    // Widened before subtracting: edges at -2147483648 and 2147483647 are 4294967295 apart, which
    // 32 bits cannot hold. The upper limit below then rejects such a width, and the casts to
    // int32_t lose nothing.
    const int64_t width = int64_t{wanted.right} - wanted.left;
    const int64_t height = int64_t{wanted.bottom} - wanted.top;
    if (width <= 0 || height <= 0 || width > kMaxEdge || height > kMaxEdge) return 2;
    if (!s.view->Resize(EditorSize{static_cast<int32_t>(width), static_cast<int32_t>(height)})) return 1;
    // Stored only after the editor has accepted; a refused size leaves the old rectangle in force.
    s.rect = wanted;
    return 0;
  });
}

// The interface alone decides. VmPlugViewConstrainSize asks for the same one, so an editor that
// answers 1 here gets 1 there too.
int32_t VmPlugViewCanResize(uintptr_t handle) noexcept {
  return withView("VmPlugViewCanResize", handle, 1, [&](editorViewBridge& s) {
    return dynamic_cast<ResizableEditor*>(s.view.get()) != nullptr ? 0 : 1;
  });
}

int32_t VmPlugViewConstrainSize(uintptr_t handle, vst3::Steinberg_ViewRect* rect) noexcept {
  return withView("VmPlugViewConstrainSize", handle, 1, [&](editorViewBridge& s) {
    if (rect == nullptr) return 2;
    const int64_t width = int64_t{rect->right} - rect->left;
    const int64_t height = int64_t{rect->bottom} - rect->top;
    // Unlike VmPlugViewResize, this lets zero and negative sizes through, so the editor can
    // correct them. A left edge of 100 with a right edge of 0 passes -100 on; the difference only
    // has to fit 32 bits.
    if (width < kMinEdge || width > kMaxEdge || height < kMinEdge || height > kMaxEdge) return 2;
    auto* resizable = dynamic_cast<ResizableEditor*>(s.view.get());
    if (resizable == nullptr) return 1;
    const EditorSize got =
        resizable->ConstrainSize(EditorSize{static_cast<int32_t>(width), static_cast<int32_t>(height)});
    // The editor's answer is checked before the rectangle changes. With left at 2147483000, a
    // width of 800 would put the right edge at 2147483800, past the 32-bit limit, so the call
    // answers 1 and the rectangle stays as it was.
    if (got.Width < 1 || got.Height < 1 || int64_t{rect->left} + got.Width > kMaxEdge ||
        int64_t{rect->top} + got.Height > kMaxEdge) {
      return 1;
    }
    // The top left corner stays fixed. From left 100 and right 1100, an answer of 800 moves right
    // to 900.
    rect->right = rect->left + got.Width;
    rect->bottom = rect->top + got.Height;
    return 0;
  });
}

// The handle is looked up among the ticks, not the views, and a fault in the callback has no
// answer to change.
void VmPlugViewTimerTick(uintptr_t handle) noexcept {
  recoverPanic("VmPlugViewTimerTick", [&] {
    std::shared_ptr<std::function<void()>> tick = lookupTick(handle);  // survives a stop inside the tick
    (*tick)();
  });
}

int32_t VmPlugViewWheel(uintptr_t handle, float distance) noexcept {
  return withView("VmPlugViewWheel", handle, 1, [&](editorViewBridge& s) {
    EditorInput* input = inputOf(s);
    // 0 tells the caller that the editor used the event. Not attached, no input interface and not
    // used all answer 1.
    return input != nullptr && input->OnWheel(distance) ? 0 : 1;
  });
}

int32_t VmPlugViewKey(uintptr_t handle, char16 key, int16_t keyCode, int16_t modifiers, uint8_t down) noexcept {
  return withView("VmPlugViewKey", handle, 1, [&](editorViewBridge& s) {
    EditorInput* input = inputOf(s);
    const EditorKey k{.Character = static_cast<uint16_t>(key), .Code = keyCode, .Modifiers = modifiers};
    return input != nullptr && input->OnKey(k, down != 0) ? 0 : 1;
  });
}

int32_t VmPlugViewFocus(uintptr_t handle, uint8_t state) noexcept {
  return withView("VmPlugViewFocus", handle, 1, [&](editorViewBridge& s) {
    EditorInput* input = inputOf(s);
    if (input == nullptr) return 1;
    // OnFocus gives no verdict, so delivering the change is enough for 0.
    input->OnFocus(state != 0);
    return 0;
  });
}

int32_t VmPlugViewScale(uintptr_t handle, float factor) noexcept {
  return withView("VmPlugViewScale", handle, 1, [&](editorViewBridge& s) {
    // Written as a negated comparison so that NaN fails too; isfinite then stops infinity. The
    // test precedes the interface lookup, so a bad factor answers 2 even for an editor that cannot
    // scale.
    if (!(factor > 0) || !std::isfinite(factor)) return 2;
    auto* scalable = dynamic_cast<ScalableEditor*>(s.view.get());
    if (scalable == nullptr) return 1;
    return scalable->SetScaleFactor(factor) ? 0 : 1;
  });
}

}  // namespace velmor::plugin
