#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tovu_ui/text_edit/selection.h"

namespace tovu_ui::text_edit {

// One undoable replacement: `removed` began at `position`, where `inserted` now begins.
struct Edit {
  std::string removed;
  std::string inserted;
  Selection before;
  Selection after;
  std::size_t position = 0;

  friend bool operator==(const Edit&, const Edit&) = default;
};

// The merge class of a recorded edit.
enum class EditKind : std::uint8_t {
  Insert = 0,
  BackwardDelete = 1,
  ForwardDelete = 2,
  Unmerged = 255,
};

struct UndoStack {
  static constexpr std::size_t kMaxEdits = 200;
  // Enforced while more than one edit remains: a single huge paste stays undoable.
  static constexpr std::uint64_t kMaxBytes = 0x100000;

  std::deque<Edit> undo;    // oldest first
  std::vector<Edit> redo;   // most recently undone last
  std::uint64_t bytes = 0;  // removed plus inserted over `undo`
  EditKind last_kind = EditKind::Unmerged;

  // Empties redo, then merges the edit into the newest one or pushes it, and trims.
  void record(Edit edit, EditKind kind);
  // The undone edit, now the last of `redo`; null when there is nothing to undo.
  const Edit* undo_last();
  // The redone edit, now the newest of `undo`; null when there is nothing to redo.
  const Edit* redo_last();
  void clear();
};

}  // namespace tovu_ui::text_edit
