/*
 * Checks list validation, the registered parameter and the hand-over of selections between
 * controller and audio block. Each selection test builds a Programs fixture, drives the selection
 * methods on one thread, and then reads the processor's applied list and the raw selection word.
 * The word shows what is parked and the list shows what reached the provider, so together they
 * tell a deferred selection from a dropped one. Races between threads are not exercised.
 */
#include "velmor/pkg/plugin/programs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "velmor/testutil/product.h"

namespace velmor::plugin {
namespace {

using testutil::RichProcessor;

// Pairs a processor with the program state built from it. If building fails, the expectation
// reports the error and programs stays null.
struct Programs {
  Programs() {
    auto made = newFactoryPrograms(processor, processor.GetParameters());
    EXPECT_TRUE(made) << made.error().Message();
    if (made) programs = std::move(*made);
  }
  // The normalised value that selects program i of three.
  static double Of(int32_t i) { return i / 2.0; }
  // Declared before programs so that it is destroyed after it; the apply callback holds a
  // reference to this processor.
  RichProcessor processor;
  std::unique_ptr<factoryPrograms> programs;
};

TEST(FactoryProgramsTest, RefusesBadLists) {
  struct Case {
    const char* what;
    FactoryProgramList list;
    const char* message;
  };
  // Each case breaks one rule and is otherwise acceptable, so the expected message identifies the
  // check that refused it.
  const Case cases[] = {
      {"default index at the end", {.ID = 0, .Name = "L", .ParameterID = 1, .Names = {"a"}, .DefaultIndex = 1},
       "invalid factory program list: invalid argument"},
      {"negative default", {.ID = 0, .Name = "L", .ParameterID = 1, .Names = {"a"}, .DefaultIndex = -1},
       "invalid factory program list: invalid argument"},
      {"empty list", {.ID = 0, .Name = "L", .ParameterID = 1, .Names = {}, .DefaultIndex = 0},
       "invalid factory program list: invalid argument"},
      {"empty list name", {.ID = 0, .Name = "", .ParameterID = 1, .Names = {"a"}, .DefaultIndex = 0},
       "invalid factory program list: invalid argument"},
      {"negative ID", {.ID = -1, .Name = "L", .ParameterID = 1, .Names = {"a"}, .DefaultIndex = 0},
       "invalid factory program list: invalid argument"},
      {"empty program name", {.ID = 0, .Name = "L", .ParameterID = 1, .Names = {"a", ""}, .DefaultIndex = 0},
       "empty name for factory program 1: invalid argument"},
      {"parameter ID taken", {.ID = 0, .Name = "L", .ParameterID = 5, .Names = {"a"}, .DefaultIndex = 0},
       "register factory program parameter: parameter ID already registered: 5"},
  };
  for (const Case& c : cases) {
    RichProcessor p;
    // Only the last case asks for ID 5, so the others fail before registration is tried.
    testutil::AddParameter(*p.registry, 5, "Taken");
    p.programs = c.list;
    auto made = newFactoryPrograms(p, p.GetParameters());
    ASSERT_FALSE(made) << c.what;
    EXPECT_EQ(made.error().Message(), c.message) << c.what;
  }
  RichProcessor p;
  // This processor keeps its default list, leaving the null registry as the reason for refusal.
  EXPECT_FALSE(newFactoryPrograms(p, nullptr));
}

TEST(FactoryProgramsTest, TheProgramParameter) {
  Programs t;
  ASSERT_NE(t.programs, nullptr);
  const param::Parameter* p = t.processor.registry->Get(100);
  ASSERT_EQ(p, t.programs->parameter);
  EXPECT_EQ(p->Name, "Program");
  EXPECT_EQ(p->Flags, 0x8009u);
  EXPECT_EQ(p->StepCount, 2);
  // Program 2 normalises to 1, the top of the range, and must still map to the last name.
  EXPECT_EQ(p->FormatValue(Programs::Of(2)), "third");

  // One program (as the plug-in has): a constant parameter at 0.
  RichProcessor single;
  single.programs = {.ID = 0, .Name = "Ambivox", .ParameterID = 0, .Names = {"default"}, .DefaultIndex = 0};
  auto one = newFactoryPrograms(single, single.GetParameters());
  ASSERT_TRUE(one);
  EXPECT_EQ((*one)->parameter->Flags, 0x8009u);
  EXPECT_EQ((*one)->parameter->StepCount, 0);
  EXPECT_EQ((*one)->parameter->GetNormalized(), 0.0);
  EXPECT_EQ((*one)->parameter->FormatValue(0), "default");
  // With a single program the range is empty, so 0.7 selects index 0 like any other position.
  EXPECT_EQ((*one)->index(0.7), 0);
}

TEST(FactoryProgramsTest, ControllerSelectionWhileProcessingIsOff) {
  Programs t;
  ASSERT_TRUE(t.programs->selectFromController(Programs::Of(1)));
  // With the mark clear the provider is called inside selectFromController, with no applyPending
  // needed.
  EXPECT_EQ(t.processor.applied, std::vector<int32_t>{1});
  EXPECT_EQ(t.programs->index(t.programs->parameter->GetNormalized()), 1);
  // The current program again: nothing applied.
  ASSERT_TRUE(t.programs->selectFromController(Programs::Of(1)));
  EXPECT_EQ(t.processor.applied, std::vector<int32_t>{1});
  // Non-finite values give no index, so the call returns an error before touching the selection
  // word.
  EXPECT_FALSE(t.programs->selectFromController(NAN));
  EXPECT_FALSE(t.programs->selectFromController(INFINITY));
}

TEST(FactoryProgramsTest, WhileProcessingOnlyTheLastSelectionIsApplied) {
  Programs t;
  t.programs->setProcessingMark();
  ASSERT_TRUE(t.programs->selectFromController(Programs::Of(1)));
  ASSERT_TRUE(t.programs->selectFromController(Programs::Of(2)));
  EXPECT_TRUE(t.processor.applied.empty());
  // The second selection overwrote the first: program 2 is stored as 2 + 1 = 3 beside the mark.
  EXPECT_EQ(t.programs->selection.load(), kProcessingMark | 3u);
  t.programs->applyPending({});
  EXPECT_EQ(t.processor.applied, std::vector<int32_t>{2});
  // Applying clears the pending bits but keeps the mark, so later controller selections are still
  // deferred.
  EXPECT_EQ(t.programs->selection.load(), kProcessingMark);
}

TEST(FactoryProgramsTest, PendingSelectionAgainstTheHostsChanges) {
  {
    // The host selects the same program in the block: the pending one is
    // dropped (the host's change applies it at its offset).
    Programs t;
    t.programs->setProcessingMark();
    ASSERT_TRUE(t.programs->selectFromController(Programs::Of(2)));
    const process::ParameterChange same{.ParamID = 100, .Value = Programs::Of(2), .SampleOffset = 10};
    t.programs->applyPending({&same, 1});
    // applyPending only clears the parked selection; it leaves the host's own change for its
    // caller to apply.
    EXPECT_TRUE(t.processor.applied.empty());
    EXPECT_EQ(t.programs->selection.load(), kProcessingMark);
  }
  {
    // The host selects another program: the pending one waits a block.
    Programs t;
    t.programs->setProcessingMark();
    ASSERT_TRUE(t.programs->selectFromController(Programs::Of(2)));
    const process::ParameterChange other{.ParamID = 100, .Value = Programs::Of(1), .SampleOffset = 10};
    // Carries the value of the parked program under another parameter ID. If IDs were ignored, it
    // would count as the same selection and clear the parked one.
    const process::ParameterChange unrelated{.ParamID = 3, .Value = Programs::Of(2), .SampleOffset = 0};
    const process::ParameterChange block[] = {unrelated, other};
    t.programs->applyPending(block);
    EXPECT_TRUE(t.processor.applied.empty());
    EXPECT_EQ(t.programs->selection.load(), kProcessingMark | 3u);
    // The next block brings no competing change, so the parked program 2 is applied now.
    t.programs->applyPending({});
    EXPECT_EQ(t.processor.applied, std::vector<int32_t>{2});
  }
}

TEST(FactoryProgramsTest, MarkAndPendingBits) {
  Programs t;
  t.programs->setProcessingMark();
  ASSERT_TRUE(t.programs->selectFromController(Programs::Of(1)));
  // Clearing the mark neither applies nor discards what is parked: program 1 remains as 1 + 1 = 2.
  t.programs->clearProcessingMark();
  EXPECT_EQ(t.programs->selection.load(), 2u);  // the pending selection stays
  t.programs->setProcessingMark();
  // The opposite mask: the pending bits go and the mark stays.
  t.programs->clearPending();
  EXPECT_EQ(t.programs->selection.load(), kProcessingMark);
}

}  // namespace
}  // namespace velmor::plugin
