// EditHistory: undo and redo over the level document's states. Each edit records the document
// before and after it with a label ("Move Enemy"); undo puts the earlier state back, redo the later
// one. A drag that records many small steps under one key (the prop being dragged) merges into one
// edit. Undo with nothing to undo, or redo with nothing to redo, changes nothing and says so.
#pragma once

#include "app/editor/level_document.h"

#include <cstddef>
#include <string>
#include <vector>

namespace trickshot::editor {

class EditHistory {
 public:
  // Edits kept; the oldest are forgotten past this.
  static constexpr size_t kLimit = 500;

  // Records an edit that turned `before` into `after`. An edit with the same non-empty merge key
  // as the last one (and nothing undone since) extends it instead of adding a step. An edit that
  // changed nothing is not recorded. Recording drops everything that was undone.
  void Record(std::string label, const Json& before, const Json& after, const std::string& mergeKey = {});
  // Ends merging: the next edit is a step of its own even under the same key.
  void Seal() { mergeOpen_ = false; }

  bool CanUndo() const { return cursor_ > 0; }
  bool CanRedo() const { return cursor_ < steps_.size(); }
  // The state to restore, or null when there is nothing to undo / redo.
  const Json* Undo();
  const Json* Redo();
  // The label of the edit the next Undo / Redo would take back / make again (empty when none).
  std::string UndoLabel() const { return CanUndo() ? steps_[cursor_ - 1].label : std::string(); }
  std::string RedoLabel() const { return CanRedo() ? steps_[cursor_].label : std::string(); }
  size_t size() const { return steps_.size(); }
  size_t cursor() const { return cursor_; }
  void Clear();

 private:
  struct Step {
    std::string label;
    Json before, after;
    std::string mergeKey;
  };
  std::vector<Step> steps_;
  size_t cursor_ = 0;  // steps before it are done
  bool mergeOpen_ = false;
};

}  // namespace trickshot::editor
