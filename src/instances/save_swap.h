#pragma once

// Moves an instance's own save into the game's shared save folder for the length of a game and
// back out afterwards. The player's usual save is parked beside the save folder meanwhile, and
// every step is journaled before a folder moves, so a launcher that dies half way puts every
// folder back at its next restore. Only whole folders move; no save file is read or changed,
// apart from a one-time copy of the usual save before the first swap ever.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "fs/files.h"
#include "instance_name.h"
#include "instances/save_swap_error.h"
#include "instances/swap_lock.h"
#include "paths.h"

namespace orvik::instances {

struct SaveSwap {
  std::filesystem::path main_save;        // the game's save folder
  std::filesystem::path parked;           // <main_save>.orvik-usual: the usual save meanwhile
  std::filesystem::path lock_file;        // the journal
  std::filesystem::path first_swap_copy;  // the usual save as it was before the first swap

  SaveSwap(const DataDir& data_dir, const std::filesystem::path& main_save);

  // Ends any swap left over, then swaps `save`, the instance's own save folder, in. Nothing
  // moves while the folder, or a save file in it, is a link by a relative path: in the game's
  // save folder it would lead elsewhere.
  std::expected<void, SaveSwapError> swap_in(const InstanceName& instance,
                                             const std::filesystem::path& save) const;
  // Ends whatever swap the journal records and names its instance; none without a journal.
  std::expected<std::optional<InstanceName>, SaveSwapError> restore() const;

 private:
  std::expected<void, SaveSwapError> back_up_once() const;
  SaveSwapError undo(const std::filesystem::path& from, const std::filesystem::path& to,
                     orvik::fs::IoError error, bool usual_parked) const;
  std::expected<void, SaveSwapError> move_back(const std::filesystem::path& from,
                                               const std::filesystem::path& to) const;
  SaveSwapError unexpected_error(std::string message) const;
};

namespace save_swap {

// The error of removing the journal at the end of a restore.
SaveSwapError io_error(const std::filesystem::path& path, orvik::fs::IoError error);

}  // namespace save_swap

}  // namespace orvik::instances
