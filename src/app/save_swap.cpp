/*
 * Detects save files in a folder and moves an old save folder's entries into a new one by renaming
 * them one at a time. Both folders are tested before anything is created or renamed, so two saves
 * are never mixed.
 */
#include "app/save_swap.h"

#include <vector>

#include "common/try.h"
#include "format/text.h"

namespace orvik::app::save_swap {

namespace fs = std::filesystem;
using orvik::fs::IoError;

bool has_save_files(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that can't be opened sets `ec` and ends the loop before its first round; increment
  // reports through `ec` too instead of throwing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = format::lossy_utf8(it->path().filename().native());
    if (name.starts_with("CC") && name.ends_with(".dat")) return true;
  }
  return false;
}

std::expected<OldSaveMove, IoError> move_old_save(const fs::path& old_save,
                                                  const fs::path& new_save) {
  if (!has_save_files(old_save)) return OldSaveMove::NothingToMove;
  if (has_save_files(new_save)) return OldSaveMove::BothKept;
  TRY(orvik::fs::make_dirs(new_save));

  // The whole listing first: renaming while iterating could skip or repeat entries.
  std::vector<fs::path> names;
  std::error_code ec;
  fs::directory_iterator it(old_save, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename());
  }
  // A listing that broke off partway stops here, while every entry is still in the old folder.
  if (ec) return std::unexpected(orvik::fs::os_error(ec));
  for (const fs::path& name : names) {
    if (orvik::fs::exists(new_save / name)) continue;
    TRY(orvik::fs::rename(old_save / name, new_save / name));
  }
  // Entries left behind keep the old folder; that is no failure.
  (void)orvik::fs::remove(old_save);
  return OldSaveMove::Moved;
}

}  // namespace orvik::app::save_swap
