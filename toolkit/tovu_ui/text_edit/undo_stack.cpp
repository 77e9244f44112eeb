/*
 * Keeps edit history as two stacks. Recording merges into or pushes onto `undo`; undoing and
 * redoing move one edit across and return a pointer to it, leaving the text itself to the caller.
 * `bytes` follows the `undo` side only, so each move adjusts it.
 */
#include "tovu_ui/text_edit/undo_stack.h"

#include <utility>

namespace tovu_ui::text_edit {
namespace {

std::uint64_t size_of(const Edit& e) {
  return e.removed.size() + e.inserted.size();
}

// Folds `e` into `l` when typing or deleting continued where `l` left off.
bool merge_into(Edit& l, Edit& e, EditKind kind) {
  switch (kind) {
    case EditKind::Insert:
      if (!e.removed.empty() || e.position != l.position + l.inserted.size()) return false;
      l.inserted += e.inserted;
      break;
    case EditKind::BackwardDelete:
      // The new removal must end where the last began: "d" at 3 after "e" at 4 gives "de" at 3.
      if (!e.inserted.empty() || !l.inserted.empty() ||
          e.position + e.removed.size() != l.position) {
        return false;
      }
      l.position = e.position;
      l.removed.insert(0, e.removed);
      break;
    case EditKind::ForwardDelete:
      if (!e.inserted.empty() || !l.inserted.empty() || e.position != l.position) return false;
      l.removed += e.removed;
      break;
    case EditKind::Unmerged:
      return false;
  }
  // `before` stays the first edit's, so the merged edit spans the whole run.
  l.after = e.after;
  return true;
}

}  // namespace

void UndoStack::record(Edit edit, EditKind kind) {
  redo.clear();
  bool merged = false;
  if (last_kind != EditKind::Unmerged && kind == last_kind && !undo.empty()) {
    Edit& newest = undo.back();
    const std::uint64_t old_size = size_of(newest);
    merged = merge_into(newest, edit, kind);
    if (merged) bytes += size_of(newest) - old_size;
  }
  if (!merged) {
    bytes += size_of(edit);
    undo.push_back(std::move(edit));
    last_kind = kind;
  }
  // Runs after a merge too, since merged text can also pass the byte limit.
  while (undo.size() > kMaxEdits || (undo.size() >= 2 && bytes > kMaxBytes)) {
    bytes -= size_of(undo.front());
    undo.pop_front();
  }
}

const Edit* UndoStack::undo_last() {
  // Ends the run even when nothing is undone, so the next recorded edit starts its own entry.
  last_kind = EditKind::Unmerged;
  if (undo.empty()) return nullptr;
  bytes -= size_of(undo.back());
  redo.push_back(std::move(undo.back()));
  undo.pop_back();
  return &redo.back();
}

const Edit* UndoStack::redo_last() {
  last_kind = EditKind::Unmerged;
  if (redo.empty()) return nullptr;
  bytes += size_of(redo.back());
  undo.push_back(std::move(redo.back()));
  redo.pop_back();
  return &undo.back();
}

void UndoStack::clear() {
  undo.clear();
  redo.clear();
  bytes = 0;
  last_kind = EditKind::Unmerged;
}

}  // namespace tovu_ui::text_edit
