// The editor view object (IPlugView with IPlugViewContentScaleSupport) and
// the run-loop timer object (ITimerHandler), with their tables. The slots
// check their pointer arguments and forward to the view entries with the
// view's handle; the frame, the run loop and the reference counts are kept
// here.
#include <cstring>
#include <new>

#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/entries.h"

namespace velmor::plugin::cbridge {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

namespace {

template <class Vtbl>
const Vtbl* vtbl(void* iface) {
  if (iface == nullptr) return nullptr;
  return *static_cast<const Vtbl* const*>(iface);
}

// The object's own address serves as the interface pointer, so `iface` must sit at the very start
// of the object, where the host looks for the table. `fromView` and `fromTimer` rely on the same
// fact in the other direction.
Steinberg_IPlugView* asInterface(PlugView* v) { return reinterpret_cast<Steinberg_IPlugView*>(v); }
Steinberg_Linux_ITimerHandler* asInterface(PlugViewTimer* t) {
  return reinterpret_cast<Steinberg_Linux_ITimerHandler*>(t);
}

// ---------------------------------------------------------------------------
// The view's reference count and identity, shared by both sub-objects.

void destroyView(PlugView* v) {
  // The view entry is destroyed first, while the frame and the owner are still referenced. The
  // owner comes last of the releases because it may take the component with it.
  VmPlugViewDestroy(v->vmView);
  if (v->frame != nullptr) funknown_release(v->frame);
  funknown_release(v->owner);  // may be the component's final release
  delete v;
}

uint32_t addRefView(PlugView* v) {
  if (v == nullptr) return 0;
  return v->references.fetch_add(1) + 1;
}

uint32_t releaseView(PlugView* v) {
  if (v == nullptr) return 0;
  // `fetch_sub` returns the count before the subtraction, so exactly one caller sees 0 and
  // destroys the view. Loading the count again instead would race with other threads and could
  // read a deleted object.
  const uint32_t left = v->references.fetch_sub(1) - 1;
  if (left == 0) destroyView(v);
  return left;
}

// Answers interface queries for both sub-objects. The output is cleared before the other checks,
// so a failed query leaves null in it.
tresult queryView(PlugView* v, const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (v == nullptr || iid == nullptr) return kInvalidArgument;
  void* found = nullptr;
  // A query for FUnknown gives the main object even when it came in through the scale sub-object.
  // COM identity needs this: the same object must give the same FUnknown pointer.
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IPlugView_iid)) {
    found = v;
  } else if (SameIID(iid, Steinberg_IPlugViewContentScaleSupport_iid) && v->scalable == 1) {
    // Handed out only when creation set `scalable` to 1. The pointer differs from `v`, because the
    // sub-object carries its own table.
    found = &v->scale;
  }
  if (found == nullptr) return kNoInterface;
  // Both interfaces share this one count, so the new reference can be released through either of
  // them.
  v->references.fetch_add(1);
  *obj = found;
  return kResultOk;
}

PlugView* fromView(void* self) { return static_cast<PlugView*>(self); }
// The scale sub-object lies inside the view at another address, so a cast would be wrong here; the
// back pointer set in `createPlugView` leads to the view.
PlugView* fromScale(void* self) { return self == nullptr ? nullptr : static_cast<ViewScale*>(self)->view; }

// `From` turns the incoming `self` into the view. One body thus serves both tables, with
// `fromView` in the first and `fromScale` in the second.
template <PlugView* (*From)(void*)>
tresult vQuery(void* self, const TUID iid, void** obj) noexcept {
  return queryView(From(self), iid, obj);
}
template <PlugView* (*From)(void*)>
uint32_t vAddRef(void* self) noexcept {
  return addRefView(From(self));
}
template <PlugView* (*From)(void*)>
uint32_t vRelease(void* self) noexcept {
  return releaseView(From(self));
}

// ---------------------------------------------------------------------------
// IPlugView

tresult vIsPlatformTypeSupported(void* self, FIDString type) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewSupportsPlatform(fromView(self)->vmView, type);
}
tresult vAttached(void* self, void* parent, FIDString type) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewAttach(fromView(self)->vmView, parent, type);
}
tresult vRemoved(void* self) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewRemove(fromView(self)->vmView);
}
tresult vOnWheel(void* self, float distance) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewWheel(fromView(self)->vmView, distance);
}
tresult vOnKeyDown(void* self, char16 key, int16_t keyCode, int16_t modifiers) noexcept {
  if (self == nullptr) return kInvalidArgument;
  // Key down and key up share one entry; the last argument, 1 or 0, tells them apart.
  return VmPlugViewKey(fromView(self)->vmView, key, keyCode, modifiers, 1);
}
tresult vOnKeyUp(void* self, char16 key, int16_t keyCode, int16_t modifiers) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewKey(fromView(self)->vmView, key, keyCode, modifiers, 0);
}
tresult vGetSize(void* self, Steinberg_ViewRect* size) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewGetSize(fromView(self)->vmView, size);
}
tresult vOnSize(void* self, Steinberg_ViewRect* size) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewResize(fromView(self)->vmView, size);
}
tresult vOnFocus(void* self, TBool state) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewFocus(fromView(self)->vmView, state);
}
tresult vSetFrame(void* self, Steinberg_IPlugFrame* frame) noexcept {
  if (self == nullptr) return kInvalidArgument;
  PlugView* v = fromView(self);
  // Setting the same frame again changes no count, as the view already holds its reference.
  if (frame == v->frame) return kResultOk;
  // The new frame is referenced and stored before the old one is released. If that release calls
  // back into the view, it finds the new frame and not one that is going away.
  if (frame != nullptr) funknown_addRef(frame);
  Steinberg_IPlugFrame* previous = v->frame;
  v->frame = frame;
  if (previous != nullptr) funknown_release(previous);
  return kResultOk;
}
tresult vCanResize(void* self) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewCanResize(fromView(self)->vmView);
}
tresult vCheckSizeConstraint(void* self, Steinberg_ViewRect* rect) noexcept {
  if (self == nullptr) return kInvalidArgument;
  return VmPlugViewConstrainSize(fromView(self)->vmView, rect);
}

// The host calls by position, so the order must match the interface declaration, with the three
// FUnknown slots first. Several neighbours, such as `vOnKeyDown` and `vOnKeyUp`, have the same
// type, so a swap would still compile.
constinit const Steinberg_IPlugViewVtbl kPlugViewVtbl = {
    vQuery<fromView>,     vAddRef<fromView>, vRelease<fromView>, vIsPlatformTypeSupported, vAttached,
    vRemoved,             vOnWheel,          vOnKeyDown,         vOnKeyUp,                 vGetSize,
    vOnSize,              vOnFocus,          vSetFrame,          vCanResize,               vCheckSizeConstraint,
};

// ---------------------------------------------------------------------------
// IPlugViewContentScaleSupport

tresult sSetContentScaleFactor(void* self, float factor) noexcept {
  PlugView* v = fromScale(self);
  if (v == nullptr) return kInvalidArgument;
  return VmPlugViewScale(v->vmView, factor);
}

constinit const Steinberg_IPlugViewContentScaleSupportVtbl kScaleVtbl = {
    vQuery<fromScale>,
    vAddRef<fromScale>,
    vRelease<fromScale>,
    sSetContentScaleFactor,
};

// ---------------------------------------------------------------------------
// ITimerHandler

PlugViewTimer* fromTimer(void* self) { return static_cast<PlugViewTimer*>(self); }

uint32_t releaseTimer(PlugViewTimer* t) {
  const uint32_t left = t->references.fetch_sub(1) - 1;
  // The run loop is not released here. `stopPlugViewTimer`, or the failure path of
  // `startPlugViewTimer`, has done that and cleared `loop` before the last reference can normally
  // go.
  if (left == 0) delete t;
  return left;
}

tresult tQuery(void* self, const TUID iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (self == nullptr || iid == nullptr) return kInvalidArgument;
  if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Linux_ITimerHandler_iid)) {
    return kNoInterface;
  }
  fromTimer(self)->references.fetch_add(1);
  *obj = self;
  return kResultOk;
}
uint32_t tAddRef(void* self) noexcept {
  if (self == nullptr) return 0;
  return fromTimer(self)->references.fetch_add(1) + 1;
}
uint32_t tRelease(void* self) noexcept {
  if (self == nullptr) return 0;
  return releaseTimer(fromTimer(self));
}
void tOnTimer(void* self) noexcept {
  PlugViewTimer* t = fromTimer(self);
  // An `id` of 0 marks a stopped timer, so a tick that the host delivers late does nothing.
  if (t == nullptr || t->id == 0) return;
  // A stop during the tick frees the timer only when the tick returns.
  t->references.fetch_add(1);
  VmPlugViewTimerTick(t->id);
  releaseTimer(t);
}

constinit const Steinberg_Linux_ITimerHandlerVtbl kTimerVtbl = {tQuery, tAddRef, tRelease, tOnTimer};

}  // namespace

Steinberg_IPlugView* createPlugView(void* controller, uintptr_t componentID) noexcept {
  auto* v = new (std::nothrow) PlugView{};
  if (v == nullptr) return nullptr;
  // The entry receives the view's address before the table, the owner and the count are set. It
  // also fills in `scalable`, on which `queryView` later decides about scaling.
  const uintptr_t handle = VmEditControllerCreateView(componentID, v, &v->scalable);
  if (handle == 0) {
    // Nothing has been acquired at this point, so a plain delete is enough; `destroyView` would
    // also destroy a view handle that does not exist.
    delete v;
    return nullptr;
  }
  v->vmView = handle;
  v->scale = ViewScale{&kScaleVtbl, v};
  v->owner = static_cast<Steinberg_Vst_IEditController*>(controller);
  v->iface = &kPlugViewVtbl;
  // This one reference belongs to the caller, who ends it through the release slot.
  v->references.store(1);
  // The view keeps its controller alive until `destroyView` gives this reference back.
  funknown_addRef(controller);
  return asInterface(v);
}

tresult requestPlugViewResize(PlugView* v, Steinberg_ViewRect* rect) noexcept {
  if (v == nullptr || v->frame == nullptr) return kResultFalse;
  // The host may call `vSetFrame` or drop the view from inside `resizeView`. The local copy and
  // the two extra references keep both objects alive until the call has returned.
  Steinberg_IPlugFrame* frame = v->frame;
  funknown_addRef(frame);
  v->references.fetch_add(1);
  tresult answer = kResultFalse;
  const auto* t = vtbl<Steinberg_IPlugFrameVtbl>(frame);
  if (t != nullptr && t->resizeView != nullptr) answer = t->resizeView(frame, asInterface(v), rect);
  funknown_release(frame);
  releaseView(v);  // the host may have dropped its last reference meanwhile
  return answer;
}

PlugViewTimer* startPlugViewTimer(PlugView* v, uintptr_t handle, uint64_t milliseconds) noexcept {
  if (v == nullptr || v->frame == nullptr) return nullptr;
  // VST 3 interface tables begin with the three FUnknown slots, so the frame's table can be read
  // as a plain FUnknown one.
  const auto* ft = vtbl<Steinberg_FUnknownVtbl>(v->frame);
  if (ft == nullptr || ft->queryInterface == nullptr) return nullptr;
  void* found = nullptr;
  const auto* iid = reinterpret_cast<const char*>(Steinberg_Linux_IRunLoop_iid.data());
  // The reference gained by this query passes to the timer and is released when the timer stops,
  // or below if starting fails.
  if (ft->queryInterface(v->frame, iid, &found) != kResultOk || found == nullptr) return nullptr;
  auto* loop = static_cast<Steinberg_Linux_IRunLoop*>(found);
  auto* timer = new (std::nothrow) PlugViewTimer{};
  if (timer == nullptr) {
    funknown_release(loop);
    return nullptr;
  }
  timer->iface = &kTimerVtbl;
  timer->loop = loop;
  timer->references.store(1);
  // Set before registration, because the loop may tick as soon as it knows the timer, and a tick
  // with `id` 0 is ignored.
  timer->id = handle;
  const auto* lt = vtbl<Steinberg_Linux_IRunLoopVtbl>(loop);
  const tresult answer = lt != nullptr && lt->registerTimer != nullptr
                             ? lt->registerTimer(loop, asInterface(timer), milliseconds)
                             : kNotImplemented;
  if (answer == kResultOk) return timer;
  // Clearing the ID first turns the handler into a no-op, in case the loop took a reference of its
  // own before refusing. After that the timer's starting reference and the loop are let go.
  timer->id = 0;
  timer->loop = nullptr;
  releaseTimer(timer);
  funknown_release(loop);
  return nullptr;
}

// Consumes the reference that `startPlugViewTimer` returned, so it may be called once per timer.
void stopPlugViewTimer(PlugViewTimer* timer) noexcept {
  if (timer == nullptr) return;
  // Cleared before unregistering, so a tick that arrives during the calls below finds the timer
  // already stopped.
  timer->id = 0;
  Steinberg_Linux_IRunLoop* loop = timer->loop;
  timer->loop = nullptr;
  const auto* lt = vtbl<Steinberg_Linux_IRunLoopVtbl>(loop);
  if (lt != nullptr && lt->unregisterTimer != nullptr) (void)lt->unregisterTimer(loop, asInterface(timer));
  // The loop is released only after it has been asked to forget the timer. If a tick is still
  // running, its own reference keeps the timer alive past the next line.
  funknown_release(loop);
  releaseTimer(timer);
}

}  // namespace velmor::plugin::cbridge
