/*
 * Moves a cursor through one list of whole-document steps, where Undo hands out the state before a
 * step, Redo the state after it, and both close merging.
 */
#include "app/editor/edit_history.h"

namespace trickshot::editor {

void EditHistory::Record(std::string label, const Json& before, const Json& after, const std::string& mergeKey) {
  const bool merge = mergeOpen_ && !mergeKey.empty() && cursor_ == steps_.size() && cursor_ > 0 &&
                     steps_.back().mergeKey == mergeKey;
  if (merge) {
    // `before` stays as the drag found it: A to B, then B to C, is kept as A to C.
    steps_.back().after = after;
    // A drag that ends where it began is no edit at all.
    if (steps_.back().before == steps_.back().after) {
      steps_.pop_back();
      --cursor_;
      mergeOpen_ = false;
    }
    return;
  }
  if (before == after) return;
  // Cuts off the undone steps: of five with the cursor at 3, the last two go.
  steps_.resize(cursor_);
  steps_.push_back({std::move(label), before, after, mergeKey});
  if (steps_.size() > kLimit) steps_.erase(steps_.begin());
  cursor_ = steps_.size();
  mergeOpen_ = !mergeKey.empty();
}

// The pointer reaches into steps_, so use or copy it before the next Record or Clear.
const Json* EditHistory::Undo() {
  if (!CanUndo()) return nullptr;
  mergeOpen_ = false;
  return &steps_[--cursor_].before;
}

const Json* EditHistory::Redo() {
  if (!CanRedo()) return nullptr;
  mergeOpen_ = false;
  return &steps_[cursor_++].after;
}

void EditHistory::Clear() {
  steps_.clear();
  cursor_ = 0;
  mergeOpen_ = false;
}

}  // namespace trickshot::editor
