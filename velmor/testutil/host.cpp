/*
 * Plays the host side of the plug-in interface: it opens a module, hands it fake host objects and
 * records what the module does with them. The fakes are C vtables whose interface struct also
 * carries an owner pointer, which leads a callback from self back to the C++ object. Reference
 * calls are tallied and never free anything, so the test owns the fakes and a leak shows as an
 * imbalance. Walk drives a module from entry to exit and reports on every class it could list,
 * while HostInstance keeps a single component alive for a test to work with.
 */
#include "velmor/testutil/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

// C linkage lets InProcess take the addresses of the entry points linked into the test program
// itself.
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();
extern "C" void* GetPluginFactory();

namespace velmor::testutil {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

// ---------------------------------------------------------------------------
// Module

std::unique_ptr<Module> Module::Open(const std::string& path, std::string* error) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a first call, and RTLD_LOCAL keeps
  // the module's symbols from satisfying libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) *error = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "ModuleEntry"));
  auto exit = reinterpret_cast<ExitFn>(dlsym(handle, "ModuleExit"));
  auto factory = reinterpret_cast<FactoryFn>(dlsym(handle, "GetPluginFactory"));
  // All three symbols are required; if one is absent the library is closed again, since no Module
  // exists yet to own the handle.
  if (entry == nullptr || exit == nullptr || factory == nullptr) {
    if (error != nullptr) *error = "missing entry point";
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<Module>(new Module(handle, entry, exit, factory));
}

std::unique_ptr<Module> Module::InProcess() {
  // The null handle tells the destructor that there is no library to close.
  return std::unique_ptr<Module>(new Module(nullptr, &ModuleEntry, &ModuleExit, &GetPluginFactory));
}

Module::~Module() {
  // Closing may unmap the module's code, so interface pointers obtained from it must no longer be
  // used after this.
  if (handle_ != nullptr) dlclose(handle_);
}

// ---------------------------------------------------------------------------
// HostStream

const Steinberg_IBStreamVtbl HostStream::kVtbl = {
    &HostStream::QueryInterface, &HostStream::AddRef, &HostStream::Release, &HostStream::Read,
    &HostStream::Write,          &HostStream::Seek,   &HostStream::Tell,
};

// The interface stores the address of this object, so the stream has to stay where it is while a
// module holds the pointer.
HostStream::HostStream() : iface_{&kVtbl, this} {}
HostStream::HostStream(std::vector<uint8_t> b) : bytes(std::move(b)), iface_{&kVtbl, this} {}

tresult HostStream::QueryInterface(void* self, const TUID iid, void** obj) noexcept {
  *obj = nullptr;
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IBStream_iid)) {
    of(self)->refs.addRefs++;
    *obj = self;
    return kResultOk;
  }
  return kNoInterface;
}

// Answers the running total of references added, not a live count, and Release does the same with
// its own total. Nothing is deleted, whatever the totals are.
uint32_t HostStream::AddRef(void* self) noexcept { return static_cast<uint32_t>(++of(self)->refs.addRefs); }
uint32_t HostStream::Release(void* self) noexcept { return static_cast<uint32_t>(++of(self)->refs.releases); }

// Serves the smallest of the request, the bytes left and maxRead, which lets a test force short
// reads. With 10 bytes, position 6, a request of 8 and maxRead 3, 4 bytes are left and 3 are
// delivered.
tresult HostStream::Read(void* self, void* buffer, int32_t n, int32_t* got) noexcept {
  HostStream* s = of(self);
  // Logged before the forced failure is checked, so refused reads show up as well.
  s->readRequests.push_back(n);
  if (s->readResult != kResultOk) return s->readResult;
  // A non-negative endOfData ends the data early. With size 10, endOfData 4 and position 6, the
  // difference is -2, which the next step raises to 0 so that the read delivers nothing.
  const int64_t end = s->endOfData >= 0 ? std::min(s->endOfData, s->size()) : s->size();
  const int64_t left = std::max<int64_t>(0, end - s->pos);
  const auto count = static_cast<int32_t>(std::min<int64_t>({int64_t{n}, left, int64_t{s->maxRead}}));
  if (count > 0) {
    // A non-negative syntheticSize means the content is zeros produced on demand; bytes is not
    // touched then.
    if (s->syntheticSize >= 0) {
      std::memset(buffer, 0, static_cast<size_t>(count));
    } else {
      std::memcpy(buffer, s->bytes.data() + s->pos, static_cast<size_t>(count));
    }
  }
  s->pos += count;
  // Only the reported number is falsified; the position has moved by the true count. A count of 3
  // with reportExtra 5 reports 8, and negativeRead reports -1 whatever was copied.
  int32_t reported = s->negativeRead ? -1 : count + s->reportExtra;
  s->readCounts.push_back(reported);
  if (got != nullptr) *got = reported;
  return kResultOk;
}

tresult HostStream::Write(void* self, void* buffer, int32_t n, int32_t* wrote) noexcept {
  HostStream* s = of(self);
  s->writeCalls++;
  if (s->writeResult != kResultOk) return s->writeResult;
  const auto* p = static_cast<const uint8_t*>(buffer);
  // The buffer only grows: 4 bytes written at position 8 of 10 extend it to 12, while a write in
  // the middle overwrites in place. A gap left by seeking past the end is filled with zeros.
  if (static_cast<int64_t>(s->bytes.size()) < s->pos + n) s->bytes.resize(static_cast<size_t>(s->pos + n));
  std::copy(p, p + n, s->bytes.begin() + s->pos);
  s->pos += n;
  // All n bytes have been stored; just the answer is reduced. Writing 8 with writeShortBy 3
  // reports 5.
  if (wrote != nullptr) *wrote = n - s->writeShortBy;
  return kResultOk;
}

tresult HostStream::Seek(void* self, int64_t pos, int32_t mode, int64_t* result) noexcept {
  HostStream* s = of(self);
  if (!s->canSeek) return kNotImplemented;
  int64_t target = 0;
  switch (mode) {
    case kIBSeekSet: target = pos; break;
    case kIBSeekCur: target = s->pos + pos; break;
    // The offset is added to the size, so -3 on a 10-byte stream leads to position 7.
    case kIBSeekEnd: target = s->size() + pos; break;
    default: return kInvalidArgument;
  }
  // A refused seek leaves the position unchanged. Targets beyond the end are accepted; a read
  // there delivers 0 bytes.
  if (target < 0) return kInvalidArgument;
  s->pos = target;
  if (result != nullptr) *result = target;
  return kResultOk;
}

tresult HostStream::Tell(void* self, int64_t* pos) noexcept {
  HostStream* s = of(self);
  // Independent of canSeek, so a stream can offer one without the other. On refusal the caller's
  // variable is left unwritten.
  if (!s->canTell) return kNotImplemented;
  *pos = s->pos;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// HostComponentHandler

const Steinberg_Vst_IComponentHandlerVtbl HostComponentHandler::kVtbl1 = {
    [](void* self, const TUID iid, void** obj) noexcept { return Query(of<Iface1>(self), iid, obj); },
    [](void* self) noexcept { return static_cast<uint32_t>(++of<Iface1>(self)->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++of<Iface1>(self)->refs.releases); },
    [](void*, uint32_t) noexcept -> tresult { return kResultOk; },
    [](void*, uint32_t, double) noexcept -> tresult { return kResultOk; },
    [](void*, uint32_t) noexcept -> tresult { return kResultOk; },
    [](void* self, int32_t flags) noexcept -> tresult {
      of<Iface1>(self)->restarts.push_back(flags);
      return kResultOk;
    },
};

// The second interface of the same object. Its struct has its own type but the same owner, so
// references taken through either interface land in one tally.
const Steinberg_Vst_IComponentHandler2Vtbl HostComponentHandler::kVtbl2 = {
    [](void* self, const TUID iid, void** obj) noexcept { return Query(of<Iface2>(self), iid, obj); },
    [](void* self) noexcept { return static_cast<uint32_t>(++of<Iface2>(self)->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++of<Iface2>(self)->refs.releases); },
    [](void* self, TBool) noexcept -> tresult {
      HostComponentHandler* h = of<Iface2>(self);
      // Counted for both values of the flag, and before the answer chosen by the test is given.
      h->dirtyCalls++;
      return h->dirtyAnswer;
    },
    [](void*, FIDString) noexcept -> tresult { return kNotImplemented; },
    [](void*) noexcept -> tresult { return kNotImplemented; },
    [](void*) noexcept -> tresult { return kNotImplemented; },
};

// Without offer2 the object behaves like a host that has only the first handler interface.
HostComponentHandler::HostComponentHandler(bool offer2)
    : offerHandler2(offer2), handler_{&kVtbl1, this}, handler2_{&kVtbl2, this} {}

// Shared by both vtables. A request for FUnknown gives handler_ whichever interface was asked,
// which keeps the object's identity comparable by pointer.
tresult HostComponentHandler::Query(HostComponentHandler* h, const TUID iid, void** obj) {
  *obj = nullptr;
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_Vst_IComponentHandler_iid)) {
    *obj = &h->handler_;
  } else if (h->offerHandler2 && SameIID(iid, Steinberg_Vst_IComponentHandler2_iid)) {
    *obj = &h->handler2_;
  } else {
    return kNoInterface;
  }
  // Reached only when an interface was handed out, so a refused query leaves the tally alone.
  h->refs.addRefs++;
  return kResultOk;
}

// ---------------------------------------------------------------------------
// HostContext

const Steinberg_Vst_IHostApplicationVtbl HostContext::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Vst_IHostApplication_iid)) {
        return kNoInterface;
      }
      // The caller receives a reference of its own, which it has to release.
      static_cast<Iface*>(self)->owner->refs.addRefs++;
      *obj = self;
      return kResultOk;
    },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.releases); },
    [](void*, char16* name) noexcept -> tresult {
      const char text[] = "velmor test host";
      // sizeof includes the terminator, so 17 units are written for the 16 characters and name
      // needs room for them. Plain ASCII can be widened by a cast.
      for (size_t i = 0; i < sizeof text; ++i) name[i] = static_cast<char16>(text[i]);
      return kResultOk;
    },
    [](void*, TUID, TUID, void** obj) noexcept -> tresult {
      *obj = nullptr;
      // This host creates no objects, so a plug-in that asks for one gets a null pointer and has
      // to manage without it.
      return kNoInterface;
    },
};

HostContext::HostContext() : iface_{&kVtbl, this} {}

// ---------------------------------------------------------------------------
// HostEventList

namespace {

// Used for the lists of indices at which a test wants a lookup to fail.
bool contains(const std::vector<int32_t>& list, int32_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

const Steinberg_Vst_IEventListVtbl HostEventList::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Vst_IEventList_iid)) return kNoInterface;
      static_cast<Iface*>(self)->owner->refs.addRefs++;
      *obj = self;
      return kResultOk;
    },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.releases); },
    [](void* self) noexcept -> int32_t {
      HostEventList* l = static_cast<Iface*>(self)->owner;
      // A claimed count overrides the real one. Claiming 5 with 2 events stored makes the plug-in
      // ask for indices 2 to 4, which are then refused.
      return l->claimedCount.value_or(static_cast<int32_t>(l->events.size()));
    },
    [](void* self, int32_t index, Steinberg_Vst_Event* e) noexcept -> tresult {
      HostEventList* l = static_cast<Iface*>(self)->owner;
      l->getEventCalls++;
      // On refusal the caller's event is left as it was, and the call has already been counted.
      if (index < 0 || static_cast<size_t>(index) >= l->events.size() || contains(l->failing, index)) {
        return kResultFalse;
      }
      *e = l->events[static_cast<size_t>(index)];
      return kResultOk;
    },
    [](void* self, Steinberg_Vst_Event* e) noexcept -> tresult {
      HostEventList* l = static_cast<Iface*>(self)->owner;
      l->addEventCalls++;
      // The event is copied, so it outlives the caller's variable, and it is kept even when
      // addAnswer reports a failure.
      l->added.push_back(*e);
      return l->addAnswer;
    },
};

HostEventList::HostEventList() : iface_{&kVtbl, this} {}

Steinberg_Vst_Event NoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
  Steinberg_Vst_Event e;
  // Clears the union and the fields not set below, so the event holds no leftover stack contents.
  std::memset(&e, 0, sizeof e);
  e.sampleOffset = offset;
  e.type = kNoteOnEvent;
  // Tuning, length and note id are fixed non-zero values, so a field lost on the way can be told
  // from a cleared one.
  e.noteOn = {.channel = channel, .pitch = pitch, .tuning = 0.25f, .velocity = velocity, .length = 99, .noteId = 7};
  return e;
}

Steinberg_Vst_Event NoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity) {
  Steinberg_Vst_Event e;
  std::memset(&e, 0, sizeof e);
  e.sampleOffset = offset;
  e.type = kNoteOffEvent;
  // Carries the same note id, 7, as NoteOn, so the two form a pair by id as well as by pitch.
  e.noteOff = {.channel = channel, .pitch = pitch, .velocity = velocity, .noteId = 7, .tuning = 0.25f};
  return e;
}

// ---------------------------------------------------------------------------
// HostParameterChanges

const Steinberg_Vst_IParamValueQueueVtbl HostParameterChanges::Queue::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Vst_IParamValueQueue_iid)) {
        return kNoInterface;
      }
      *obj = self;
      // No reference is counted here: the queue is owned by the HostParameterChanges that made it,
      // and its addRef and release just answer 1.
      return kResultOk;
    },
    [](void*) noexcept -> uint32_t { return 1; },
    [](void*) noexcept -> uint32_t { return 1; },
    [](void* self) noexcept -> uint32_t { return static_cast<Iface*>(self)->owner->id; },
    [](void* self) noexcept -> int32_t {
      Queue* q = static_cast<Iface*>(self)->owner;
      // Together with cycle, a large claimed count simulates a huge queue from a few stored
      // points.
      return q->claimedCount.value_or(static_cast<int32_t>(q->points.size()));
    },
    [](void* self, int32_t index, int32_t* offset, double* value) noexcept -> tresult {
      Queue* q = static_cast<Iface*>(self)->owner;
      ++q->getPointCalls;
      const bool beyond = index < 0 || static_cast<size_t>(index) >= q->points.size();
      // An index past the end is accepted only with cycle set and at least one point stored;
      // negative and listed failing indices are always refused. A refusal still writes -12345 and
      // 0.875, so a caller that ignores the result ends up with recognisable values.
      if ((beyond && !(q->cycle && index >= 0 && !q->points.empty())) || contains(q->failing, index)) {
        *offset = -12345;
        *value = 0.875;
        return kResultFalse;
      }
      // With cycle, index 7 of 3 points gives point 1. Without it the index is already below the
      // size and the remainder changes nothing.
      const auto& point = q->points[static_cast<size_t>(index) % q->points.size()];
      *offset = point.first;
      *value = point.second;
      return kResultOk;
    },
    [](void*, int32_t, double, int32_t*) noexcept -> tresult { return kResultFalse; },
};

HostParameterChanges::Queue::Queue(uint32_t i) : id(i), iface_{&kVtbl, this} {}

const Steinberg_Vst_IParameterChangesVtbl HostParameterChanges::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Vst_IParameterChanges_iid)) {
        return kNoInterface;
      }
      static_cast<Iface*>(self)->owner->refs.addRefs++;
      *obj = self;
      return kResultOk;
    },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.releases); },
    [](void* self) noexcept -> int32_t {
      HostParameterChanges* c = static_cast<Iface*>(self)->owner;
      // May claim more queues than exist; the lookup below then answers null for the surplus
      // indices.
      return c->claimedCount.value_or(static_cast<int32_t>(c->queues.size()));
    },
    [](void* self, int32_t index) noexcept -> Steinberg_Vst_IParamValueQueue* {
      HostParameterChanges* c = static_cast<Iface*>(self)->owner;
      ++c->getParameterDataCalls;
      // nullQueues lets a valid index answer null too, as if the host had failed to supply that
      // queue.
      if (index < 0 || static_cast<size_t>(index) >= c->queues.size() || contains(c->nullQueues, index)) {
        return nullptr;
      }
      // The pointer is lent without adding a reference, so it is valid only as long as this object
      // keeps the queue.
      return c->queues[static_cast<size_t>(index)]->get();
    },
    [](void*, const uint32_t*, int32_t*) noexcept -> Steinberg_Vst_IParamValueQueue* { return nullptr; },
};

HostParameterChanges::HostParameterChanges() : iface_{&kVtbl, this} {}

// Sums the point lookups over the queues, refused ones included, which shows how much work a
// plug-in did.
int64_t HostParameterChanges::GetPointCalls() const {
  int64_t calls = 0;
  for (const auto& q : queues) calls += q->getPointCalls;
  return calls;
}

// Points are (sample offset, value) pairs kept in the given order, without sorting. Adding the
// same id twice makes two separate queues.
HostParameterChanges::Queue& HostParameterChanges::Add(uint32_t id, std::vector<std::pair<int32_t, double>> points) {
  // Each queue has its own allocation, so the returned reference and the interface pointers stay
  // valid when the vector grows.
  queues.push_back(std::make_unique<Queue>(id));
  queues.back()->points = std::move(points);
  return *queues.back();
}

// ---------------------------------------------------------------------------
// HostRunLoop and HostPlugFrame

const Steinberg_Linux_IRunLoopVtbl HostRunLoop::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      if (!SameIID(iid, Steinberg_FUnknown_iid) && !SameIID(iid, Steinberg_Linux_IRunLoop_iid)) return kNoInterface;
      static_cast<Iface*>(self)->owner->refs.addRefs++;
      *obj = self;
      return kResultOk;
    },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.releases); },
    [](void*, Steinberg_Linux_IEventHandler*, int) noexcept -> tresult { return kNotImplemented; },
    [](void*, Steinberg_Linux_IEventHandler*) noexcept -> tresult { return kNotImplemented; },
    [](void* self, Steinberg_Linux_ITimerHandler* handler, uint64_t ms) noexcept -> tresult {
      HostRunLoop* l = static_cast<Iface*>(self)->owner;
      // Logged before the answer is chosen, so refused registrations are visible as well.
      l->registered.push_back(ms);
      if (l->registerAnswer != kResultOk) return l->registerAnswer;
      // Like a real run loop, it keeps a reference while the timer runs.
      handler->lpVtbl->addRef(handler);
      // Counts references the loop holds on handlers, kept apart from refs, which counts those
      // held on the loop itself.
      l->handlerRefs.addRefs++;
      l->timers.push_back({handler, ms});
      return kResultOk;
    },
    [](void* self, Steinberg_Linux_ITimerHandler* handler) noexcept -> tresult {
      HostRunLoop* l = static_cast<Iface*>(self)->owner;
      l->unregistered++;
      for (auto it = l->timers.begin(); it != l->timers.end(); ++it) {
        if (it->handler == handler) {
          // The entry is removed before the release, because releasing may destroy the handler.
          // Erasing invalidates the iterator, which is harmless as the function returns without
          // advancing it. Only one entry goes, so a handler registered twice needs two calls.
          l->timers.erase(it);
          l->handlerRefs.releases++;
          handler->lpVtbl->release(handler);
          return kResultOk;
        }
      }
      // Counts attempts to remove a handler that is not registered, such as a second removal.
      l->unknownUnregisters++;
      return kInvalidArgument;
    },
};

HostRunLoop::HostRunLoop() : iface_{&kVtbl, this} {}

// Runs one round over the timers by hand, ignoring their intervals, so tests need not wait for
// time to pass.
void HostRunLoop::Fire() {
  // A copy is walked because a handler may register or unregister timers while it runs. Timers
  // added during the round wait for the next Fire.
  const std::vector<Timer> round = timers;
  for (const Timer& t : round) {
    // If A's callback unregisters B, B is still in the copy but no longer in timers and is
    // skipped. Only the pointer values are compared, since B may already be destroyed.
    const bool still = std::any_of(timers.begin(), timers.end(), [&](const Timer& x) { return x.handler == t.handler; });
    if (!still) continue;
    // Hold the handler across the call, as a host does.
    t.handler->lpVtbl->addRef(t.handler);
    t.handler->lpVtbl->onTimer(t.handler);
    t.handler->lpVtbl->release(t.handler);
  }
}

const Steinberg_IPlugFrameVtbl HostPlugFrame::kVtbl = {
    [](void* self, const TUID iid, void** obj) noexcept -> tresult {
      *obj = nullptr;
      HostPlugFrame* f = static_cast<Iface*>(self)->owner;
      if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IPlugFrame_iid)) {
        f->refs.addRefs++;
        *obj = self;
        return kResultOk;
      }
      if (f->loop != nullptr && SameIID(iid, Steinberg_Linux_IRunLoop_iid)) {
        // The pointer handed out belongs to the loop, so the reference is counted there, where its
        // later release will arrive. A frame without a loop refuses this request.
        f->loop->refs.addRefs++;
        *obj = f->loop->get();
        return kResultOk;
      }
      return kNoInterface;
    },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.addRefs); },
    [](void* self) noexcept { return static_cast<uint32_t>(++static_cast<Iface*>(self)->owner->refs.releases); },
    [](void* self, Steinberg_IPlugView* view, Steinberg_ViewRect* rect) noexcept -> tresult {
      HostPlugFrame* f = static_cast<Iface*>(self)->owner;
      f->resizes.push_back(*rect);
      // The callback runs while the plug-in is still inside its own resize request, so it can call
      // back into the view. The answer is read afterwards and may be changed by it.
      if (f->onResize) f->onResize(view, *rect);
      return f->resizeAnswer;
    },
};

HostPlugFrame::HostPlugFrame(HostRunLoop* l) : loop(l), iface_{&kVtbl, this} {}

// ---------------------------------------------------------------------------
// Helpers

const std::vector<NamedIID>& AllInterfaceIDs() {
  // Built on first use and kept for the whole run, so the reference stays valid. The list includes
  // interfaces a host implements, such as IBStream and IPlugFrame, so the walk sees refusals too.
  static const std::vector<NamedIID> ids = {
      {"FUnknown", Steinberg_FUnknown_iid},
      {"IPluginBase", Steinberg_IPluginBase_iid},
      {"IPluginFactory", Steinberg_IPluginFactory_iid},
      {"IPluginFactory2", Steinberg_IPluginFactory2_iid},
      {"IPluginFactory3", Steinberg_IPluginFactory3_iid},
      {"IComponent", Steinberg_Vst_IComponent_iid},
      {"IAudioProcessor", Steinberg_Vst_IAudioProcessor_iid},
      {"IEditController", Steinberg_Vst_IEditController_iid},
      {"IEditController2", Steinberg_Vst_IEditController2_iid},
      {"IMidiMapping", Steinberg_Vst_IMidiMapping_iid},
      {"IUnitInfo", Steinberg_Vst_IUnitInfo_iid},
      {"IConnectionPoint", Steinberg_Vst_IConnectionPoint_iid},
      {"IPlugView", Steinberg_IPlugView_iid},
      {"IPlugViewContentScaleSupport", Steinberg_IPlugViewContentScaleSupport_iid},
      {"IPlugFrame", Steinberg_IPlugFrame_iid},
      {"IRunLoop", Steinberg_Linux_IRunLoop_iid},
      {"ITimerHandler", Steinberg_Linux_ITimerHandler_iid},
      {"IBStream", Steinberg_IBStream_iid},
      {"IComponentHandler", Steinberg_Vst_IComponentHandler_iid},
      {"IEventList", Steinberg_Vst_IEventList_iid},
      {"IParameterChanges", Steinberg_Vst_IParameterChanges_iid},
      {"IProcessContextRequirements", Steinberg_Vst_IProcessContextRequirements_iid},
      {"INoteExpressionController", Steinberg_Vst_INoteExpressionController_iid},
      {"IProgramListData", Steinberg_Vst_IProgramListData_iid},
  };
  return ids;
}

// Accepts any interface pointer, because every interface's vtable begins with the three FUnknown
// functions. The result is the count the object reports.
uint32_t Release(void* object) {
  auto* unknown = static_cast<Steinberg_FUnknown*>(object);
  return unknown->lpVtbl->release(object);
}

uint32_t AddRef(void* object) {
  auto* unknown = static_cast<Steinberg_FUnknown*>(object);
  return unknown->lpVtbl->addRef(object);
}

std::string FromUTF16(const char16* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && s[i] != 0; ++i) {
    // Units outside ASCII become '?', one per unit, so a surrogate pair gives two.
    out.push_back(s[i] < 0x80 ? static_cast<char>(s[i]) : '?');
  }
  return out;
}

namespace {

// A field may be filled to its last byte without a terminator, so the search for one is bounded by
// the field size.
std::string text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// Takes one class through creation, interface queries, initialize, listing, a state round trip,
// terminate and the last release. If creation fails, the report is returned with nothing recorded.
// References the module still holds on the streams are added to streamsHeld.
InstanceReport WalkInstance(Steinberg_IPluginFactory* factory, const ModuleReport::Class& cls, HostContext& context,
                            int32_t& streamsHeld) {
  InstanceReport r;
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, reinterpret_cast<const char*>(cls.cid.data()), IIDArg(Steinberg_Vst_IComponent_iid), &obj) !=
          kResultOk ||
      obj == nullptr) {
    return r;
  }
  auto* component = static_cast<Steinberg_Vst_IComponent*>(obj);

  for (const NamedIID& id : AllInterfaceIDs()) {
    // Starts as a non-null marker, so a refusal that forgets to clear the pointer can be detected.
    void* out = reinterpret_cast<void*>(uintptr_t{1});
    const tresult answer = component->lpVtbl->queryInterface(component, IIDArg(id.iid), &out);
    if (answer == kResultOk && out != nullptr) {
      r.answered.push_back(id.name);
      // Gives back the reference from the query; otherwise finalCount would come out too high.
      Release(out);
    } else {
      r.refused.push_back(id.name);
      // Success with a null pointer also lands here and clears the flag, because its answer is not
      // kNoInterface.
      if (answer != kNoInterface || out != nullptr) r.nullOnRefusal = false;
    }
  }

  r.initialize = component->lpVtbl->initialize(component, context.get());

  for (int32_t media : {kAudio, kEvent}) {
    for (int32_t dir : {kInput, kOutput}) {
      const int32_t n = component->lpVtbl->getBusCount(component, media, dir);
      for (int32_t i = 0; i < n; ++i) {
        Steinberg_Vst_BusInfo bus{};
        if (component->lpVtbl->getBusInfo(component, media, dir, i, &bus) != kResultOk) continue;
        // A two-channel input named Main with flags 1 becomes "in audio Main 2 1".
        r.buses.push_back(std::string(dir == kInput ? "in " : "out ") + (media == kAudio ? "audio " : "event ") +
                          FromUTF16(bus.name) + " " + std::to_string(bus.channelCount) + " " +
                          std::to_string(bus.flags));
      }
    }
  }

  // The controller is asked of the component itself. If it is refused, the parameter, unit and
  // state steps are all skipped.
  if (auto* controller = Query<Steinberg_Vst_IEditController>(component, Steinberg_Vst_IEditController_iid)) {
    const int32_t n = controller->lpVtbl->getParameterCount(controller);
    for (int32_t i = 0; i < n; ++i) {
      Steinberg_Vst_ParameterInfo info{};
      if (controller->lpVtbl->getParameterInfo(controller, i, &info) != kResultOk) continue;
      r.parameters.push_back(std::to_string(info.id) + " " + FromUTF16(info.title) + " " +
                             std::to_string(info.flags) + " " + std::to_string(info.stepCount));
    }
    if (auto* units = Query<Steinberg_Vst_IUnitInfo>(component, Steinberg_Vst_IUnitInfo_iid)) {
      r.programLists = units->lpVtbl->getProgramListCount(units);
      Steinberg_Vst_ProgramListInfo list{};
      // Only the first program list is read; its own id, not its index, is used to fetch the
      // program names.
      if (units->lpVtbl->getProgramListInfo(units, 0, &list) == kResultOk) {
        r.programListName = FromUTF16(list.name);
        for (int32_t i = 0; i < list.programCount; ++i) {
          String128 name{};
          if (units->lpVtbl->getProgramName(units, list.id, i, name) == kResultOk) {
            r.programNames.push_back(FromUTF16(name));
          }
        }
      }
      Steinberg_Vst_UnitInfo unit{};
      if (units->lpVtbl->getUnitInfo(units, 0, &unit) == kResultOk) r.unitName = FromUTF16(unit.name);
      Release(units);
    }

    HostStream saved;
    if (component->lpVtbl->getState(component, saved.get()) == kResultOk) r.state = saved.bytes;
    // A new stream over a copy is needed because writing has moved the position of saved. If
    // getState failed, the plug-in is given an empty stream here.
    HostStream restore(r.state);
    r.setState = component->lpVtbl->setState(component, restore.get());
    HostStream again(r.state);
    r.controllerSetState = controller->lpVtbl->setComponentState(controller, again.get());
    // Must be added up while the streams still exist. Anything other than 0 means the plug-in kept
    // or over-released a reference.
    streamsHeld += saved.refs.held() + restore.refs.held() + again.refs.held();
    Release(controller);
  }

  r.terminate = component->lpVtbl->terminate(component);
  // The other references taken here have been returned by now, so a count above 0 points to one
  // that is still held.
  r.finalCount = Release(component);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// HostInstance

HostInstance::HostInstance(Steinberg_IPluginFactory* factory, int32_t classIndex) {
  Steinberg_PClassInfo info{};
  // An early return leaves the component pointer unset, which the destructor checks before it does
  // anything.
  if (factory == nullptr || factory->lpVtbl->getClassInfo(factory, classIndex, &info) != kResultOk) return;
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, info.cid, IIDArg(Steinberg_Vst_IComponent_iid), &obj) != kResultOk) {
    return;
  }
  component = static_cast<Steinberg_Vst_IComponent*>(obj);
  audio = Query<Steinberg_Vst_IAudioProcessor>(component, Steinberg_Vst_IAudioProcessor_iid);
  controller = Query<Steinberg_Vst_IEditController>(component, Steinberg_Vst_IEditController_iid);
  // The result is kept for the test to examine; a failure does not undo the construction.
  initialized = component->lpVtbl->initialize(component, context.get());
}

// Shuts down in the reverse order of Start, then terminates while the interfaces are still held.
// The component reference goes last, and the shutdown calls are made even if Start was not.
HostInstance::~HostInstance() {
  if (component == nullptr) return;
  if (audio != nullptr) audio->lpVtbl->setProcessing(audio, 0);
  component->lpVtbl->setActive(component, 0);
  component->lpVtbl->terminate(component);
  if (controller != nullptr) Release(controller);
  if (audio != nullptr) Release(audio);
  Release(component);
}

tresult SetupProcessing(Steinberg_Vst_IAudioProcessor* audio, double sampleRate, int32_t maxBlock, int32_t sampleSize) {
  Steinberg_Vst_ProcessSetup setup{};
  setup.processMode = kRealtime;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  return audio->lpVtbl->setupProcessing(audio, &setup);
}

bool HostInstance::Start(double sampleRate, int32_t maxBlock) {
  // Setup has to come before activation and activation before processing. The chain stops at the
  // first failure, leaving the earlier steps in force until the destructor undoes them.
  return SetupProcessing(sampleRate, maxBlock) == kResultOk && SetActive(true) == kResultOk &&
         SetProcessing(true) == kResultOk;
}

ModuleReport Walk(const Module& module) {
  ModuleReport report;
  // Entry has to run before the factory is requested. Its result is only recorded, and the walk
  // continues either way.
  report.entry = module.Entry();
  Steinberg_IPluginFactory* factory = module.Factory();
  if (factory != nullptr) {
    Steinberg_PFactoryInfo info{};
    if (factory->lpVtbl->getFactoryInfo(factory, &info) == kResultOk) {
      report.vendor = text(info.vendor, sizeof info.vendor);
      report.url = text(info.url, sizeof info.url);
      report.email = text(info.email, sizeof info.email);
      report.flags = info.flags;
    }
    const int32_t n = factory->lpVtbl->countClasses(factory);
    for (int32_t i = 0; i < n; ++i) {
      Steinberg_PClassInfo ci{};
      // A class whose information is refused is left out, so the report can list fewer classes
      // than the factory counts.
      if (factory->lpVtbl->getClassInfo(factory, i, &ci) != kResultOk) continue;
      ModuleReport::Class c;
      std::memcpy(c.cid.data(), ci.cid, 16);
      c.category = text(ci.category, sizeof ci.category);
      c.name = text(ci.name, sizeof ci.name);
      c.cardinality = ci.cardinality;
      report.classes.push_back(c);
    }
    // One context serves all instances, so references to it that any of them kept add up in
    // contextHeld.
    HostContext context;
    for (const ModuleReport::Class& c : report.classes) {
      report.instances.push_back(WalkInstance(factory, c, context, report.streamsHeld));
    }
    report.contextHeld = context.refs.held();
    // The factory is given back after the last instance and before the exit call, while the module
    // is still active.
    report.factoryFinalCount = Release(factory);
  }
  report.exit = module.Exit();
  return report;
}

}  // namespace velmor::testutil
