#include <gtest/gtest.h>

#include "velmor/pkg/plugin/cbridge/cbridge.h"

namespace velmor::plugin::cbridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

// A parameter queue whose getPoint answers `answer` after writing 7 / 0.25.
struct Queue {
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
  tresult answer;
};

tresult writeAndAnswer(void* self, int32_t, int32_t* offset, double* value) noexcept {
  *offset = 7;
  *value = 0.25;
  return static_cast<Queue*>(self)->answer;
}

TEST(HostAccessorsTest, NullInterfacesTablesAndSlots) {
  const Steinberg_Vst_IParameterChangesVtbl noSlots{};
  Steinberg_Vst_IParameterChanges tableless{nullptr};
  Steinberg_Vst_IParameterChanges slotless{&noSlots};
  for (Steinberg_Vst_IParameterChanges* changes : {static_cast<Steinberg_Vst_IParameterChanges*>(nullptr),
                                                   &tableless, &slotless}) {
    EXPECT_EQ(getParameterChangeCount(changes), 0);
    EXPECT_EQ(getParameterData(changes, 0), nullptr);
  }
  const Steinberg_Vst_IParamValueQueueVtbl noQueueSlots{};
  Steinberg_Vst_IParamValueQueue emptyQueue{&noQueueSlots};
  int32_t offset = -1;
  double value = -1;
  for (Steinberg_Vst_IParamValueQueue* queue : {static_cast<Steinberg_Vst_IParamValueQueue*>(nullptr), &emptyQueue}) {
    EXPECT_EQ(getParameterId(queue), 0u);
    EXPECT_EQ(getPointCount(queue), 0);
    EXPECT_EQ(getPoint(queue, 0, &offset, &value), kResultFalse);
  }
  const Steinberg_Vst_IEventListVtbl noEventSlots{};
  Steinberg_Vst_IEventList emptyList{&noEventSlots};
  Steinberg_Vst_Event event{};
  for (Steinberg_Vst_IEventList* list : {static_cast<Steinberg_Vst_IEventList*>(nullptr), &emptyList}) {
    EXPECT_EQ(getEventCount(list), 0);
    EXPECT_EQ(getEvent(list, 0, &event), kResultFalse);
  }
  funknown_addRef(nullptr);
  funknown_release(&tableless);
  componentHandler_latencyChanged(nullptr);
  EXPECT_EQ(componentHandler_setDirty(nullptr), kNotImplemented);
}

TEST(HostAccessorsTest, PointsAreCopiedOnlyWhenTheHostSucceeds) {
  Steinberg_Vst_IParamValueQueueVtbl t{};
  t.getPoint = writeAndAnswer;
  Queue ok{&t, kResultOk};
  Queue refused{&t, kResultFalse};
  int32_t offset = -1;
  double value = -1;
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&refused), 0, &offset, &value), kResultFalse);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&ok), 0, nullptr, &value), kResultFalse);
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&ok), 0, &offset, &value), kResultOk);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(value, 0.25);
}

}  // namespace
}  // namespace velmor::plugin::cbridge
