#pragma once

// Saves kept where older launchers kept them, and the test both the move and the swap ask:
// does a folder hold a save at all?

#include <expected>
#include <filesystem>

#include "fs/files.h"

namespace orvik::app::save_swap {

// The folder can be listed and holds an entry of any kind named "CC…" ending in ".dat" (the
// name read as UTF-8, bad bytes replaced). A missing or unreadable folder holds none.
bool has_save_files(const std::filesystem::path& folder);

enum class OldSaveMove { NothingToMove, Moved, BothKept };

// Moves every entry of `old_save` into `new_save`, unless the new folder already holds a save
// (then nothing moves: BothKept). An entry whose name the new folder already has stays behind;
// the old folder goes once it is empty. The first failure is returned, with the entries moved
// before it left moved.
std::expected<OldSaveMove, orvik::fs::IoError> move_old_save(const std::filesystem::path& old_save,
                                                             const std::filesystem::path& new_save);

}  // namespace orvik::app::save_swap
