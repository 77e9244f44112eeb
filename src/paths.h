#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "instance_name.h"

namespace orvik {

// The launcher's data folder (settings.txt, instances, save-backups, tools, wine …) and the
// paths derived from it. Nothing is created here.
struct DataDir {
  std::filesystem::path path;

  // save-backups/auto: every automatic backup, one folder per save below it.
  std::filesystem::path auto_save_backups_dir() const;
  // save-backups/auto/instances/<name>: automatic backups of an instance's own save.
  std::filesystem::path own_save_backups_dir(const InstanceName& name) const;
  // save-backups/auto/main-save: automatic backups of the game's shared save.
  std::filesystem::path main_save_backups_dir() const;

  // The two above below a data folder held elsewhere, written over `out`, which keeps its
  // room: a screen asks for them every frame.
  static void own_save_backups_into(std::string& out, const std::filesystem::path& data,
                                    const InstanceName& name);
  static void main_save_backups_into(std::string& out, const std::filesystem::path& data);

  // save-backups/set-aside: backups that a rename found under the new name, left by an instance
  // deleted (or renamed away) before; one folder each, named after that name.
  std::filesystem::path set_aside_backups_dir() const;

  // save-backups/usual-before-first-swap: the main save as it was before the first swap.
  std::filesystem::path first_swap_copy() const;

  friend bool operator==(const DataDir&, const DataDir&) = default;
};

}  // namespace orvik
