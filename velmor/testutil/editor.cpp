/*
 * Records calls as text in a journal shared with the test, and answers from fields the test sets
 * or from fixed rules, so that call order and failure paths can both be checked. The derived
 * editors add scaling, size rules and input while writing into the same journal. The processor at
 * the end builds editors through a callable.
 */
#include "velmor/testutil/editor.h"

#include <algorithm>
#include <string>
#include <utility>

namespace velmor::testutil {

namespace {

inline constexpr base::Sentinel ErrFakeRefused{"fake editor refused"};

std::string sizeText(vplugin::EditorSize size) {
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

}  // namespace

FakeEditor::FakeEditor(vplugin::EditorContext c, std::shared_ptr<EditorJournal> j, vplugin::EditorSize i)
    : context(std::move(c)), journal(std::move(j)), initial(i) {}

// The journal must not be null: it is used unchecked here and in the recording calls.
FakeEditor::~FakeEditor() { journal->destroyed = true; }

base::Status FakeEditor::Attach(vplugin::EditorPlatform platform, uintptr_t parent) {
  journal->calls.push_back("Attach");
  journal->platform = std::string(platform);
  journal->parent = parent;
  // The hook runs before failAttach is read, so it can still decide how this very call ends.
  if (duringAttach) duringAttach(*this);
  if (failAttach) return base::Unexpected(ErrFakeRefused);
  return base::OkStatus();
}

vplugin::EditorSize FakeEditor::InitialSize() { return initial; }

void FakeEditor::Remove() { journal->calls.push_back("Remove"); }

base::Status FakeEditor::Resize(vplugin::EditorSize size) {
  journal->calls.push_back("Resize " + sizeText(size));
  if (failResize) return base::Unexpected(ErrFakeRefused);
  return base::OkStatus();
}

bool FakeEditor::SupportsPlatform(vplugin::EditorPlatform platform) { return platform == "X11EmbedWindowID"; }

base::Status ScalableFakeEditor::SetScaleFactor(float factor) {
  journal->calls.push_back("Scale " + std::to_string(factor));
  if (factor < 0.5f || factor > 8.0f) return base::Unexpected(ErrFakeRefused);
  return base::OkStatus();
}

vplugin::EditorSize InteractiveFakeEditor::ConstrainSize(vplugin::EditorSize size) {
  journal->calls.push_back("Constrain " + sizeText(size));
  // Integer division rounds down before the minimum applies: 374x79 becomes 370x70, and a minimum
  // width of 375 then gives 375, itself not rounded.
  return {std::max(size.Width / 10 * 10, minimum.Width), std::max(size.Height / 10 * 10, minimum.Height)};
}

void InteractiveFakeEditor::OnFocus(bool focused) { journal->calls.push_back(focused ? "Focus on" : "Focus off"); }

bool InteractiveFakeEditor::OnKey(vplugin::EditorKey key, bool down) {
  journal->calls.push_back(std::string(down ? "KeyDown " : "KeyUp ") + std::to_string(key.Character) + " " +
                           std::to_string(key.Code) + " " + std::to_string(key.Modifiers));
  return key.Character == 'a';
}

bool InteractiveFakeEditor::OnWheel(float distance) {
  journal->calls.push_back("Wheel " + std::to_string(distance));
  return distance > 0;
}

EditorProcessor::EditorProcessor(Make m) : make(std::move(m)) {}

std::unique_ptr<vplugin::EditorView> EditorProcessor::CreateEditor(vplugin::EditorContext context) {
  (void)call("CreateEditor");
  // Requests that end in a null editor are counted too.
  ++created;
  return make ? make(std::move(context)) : nullptr;
}

void EditorProcessor::ObserveHostCall(const vplugin::HostCall& c) { observed.emplace_back(c.Method); }

}  // namespace velmor::testutil
