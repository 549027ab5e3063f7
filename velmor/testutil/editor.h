// File: velmor/testutil/editor.h
//
// Fake editors for the view bridge's tests, and a processor that supplies
// them. A fake editor writes what the bridge asked of it into an
// `EditorJournal` that the test holds, so the journal stays readable after
// the bridge destroyed the editor.
//
//   auto journal = std::make_shared<EditorJournal>();
//   EditorProcessor p([journal](vplugin::EditorContext ctx) {
//     return std::make_unique<FakeEditor>(std::move(ctx), journal);
//   });
//
// Hooks run inside the editor's own calls, so a test can make an editor
// start timers or request a new size while it attaches.
#ifndef VELMOR_TESTUTIL_EDITOR_H_
#define VELMOR_TESTUTIL_EDITOR_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/plugin/editor.h"
#include "velmor/testutil/product.h"

namespace velmor::testutil {

// EditorJournal: what the bridge did with one editor.
struct EditorJournal {
  std::vector<std::string> calls;  // "Attach", "Remove", "Resize 10x20", "Scale 2", ...
  std::string platform;            // of the last Attach
  uintptr_t parent = 0;            // of the last Attach
  bool destroyed = false;
};

class FakeEditor;

// FakeEditor: an EditorView only (not resizable, not scalable, no input).
class FakeEditor : public vplugin::EditorView {
 public:
  FakeEditor(vplugin::EditorContext context, std::shared_ptr<EditorJournal> journal,
             vplugin::EditorSize initial = {374, 79});
  ~FakeEditor() override;

  base::Status Attach(vplugin::EditorPlatform platform, uintptr_t parent) override;
  vplugin::EditorSize InitialSize() override;
  void Remove() override;
  base::Status Resize(vplugin::EditorSize size) override;
  bool SupportsPlatform(vplugin::EditorPlatform platform) override;

  vplugin::EditorContext context;
  std::shared_ptr<EditorJournal> journal;
  vplugin::EditorSize initial;
  bool failAttach = false;
  bool failResize = false;
  // Runs inside Attach before it answers (after "Attach" is journaled).
  std::function<void(FakeEditor&)> duringAttach;
};

// ScalableFakeEditor: also a ScalableEditor; factors outside [0.5, 8] fail.
class ScalableFakeEditor : public FakeEditor, public vplugin::ScalableEditor {
 public:
  using FakeEditor::FakeEditor;
  base::Status SetScaleFactor(float factor) override;
};

// InteractiveFakeEditor: scalable, resizable (sizes are rounded down to
// multiples of 10, at least `minimum`) and taking input (keys with
// character 'a', positive wheel distances are handled).
class InteractiveFakeEditor : public ScalableFakeEditor,
                              public vplugin::ResizableEditor,
                              public vplugin::EditorInput {
 public:
  using ScalableFakeEditor::ScalableFakeEditor;
  vplugin::EditorSize ConstrainSize(vplugin::EditorSize size) override;
  void OnFocus(bool focused) override;
  bool OnKey(vplugin::EditorKey key, bool down) override;
  bool OnWheel(float distance) override;

  vplugin::EditorSize minimum{0, 0};
};

// EditorProcessor: a TestProcessor that supplies the editor `make` builds
// (null: none) and records the names of the traced host calls.
class EditorProcessor : public TestProcessor, public vplugin::EditorProvider, public vplugin::HostCallObserver {
 public:
  using Make = std::function<std::unique_ptr<vplugin::EditorView>(vplugin::EditorContext)>;
  explicit EditorProcessor(Make make);
  std::unique_ptr<vplugin::EditorView> CreateEditor(vplugin::EditorContext context) override;
  void ObserveHostCall(const vplugin::HostCall& call) override;

  Make make;
  int32_t created = 0;
  std::vector<std::string> observed;
};

}  // namespace velmor::testutil

#endif  // VELMOR_TESTUTIL_EDITOR_H_
