#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

#include "instance_name.h"
#include "instances/config.h"
#include "instances/game_files.h"

namespace orvik::instances {

// One instance as loaded: a plain value, not refreshed after it is made.
struct Instance {
  InstanceName name;
  InstanceConfig config;
  std::filesystem::path folder;
  GameFiles files = GameFiles::Missing;  // worked out when the record is made

  static Instance make(InstanceName name, InstanceConfig config, std::filesystem::path folder);

  // The outside game folder when there is one, else the instance's own "game" folder.
  std::filesystem::path game_dir() const;
  // True when the game folder can't be listed or holds nothing but the download marker.
  bool has_empty_game_dir() const;
  // Creates the game folder when needed and leaves the marker in it.
  std::expected<void, std::error_code> mark_download_started() const;
  // Removes the marker; a marker that is already gone is fine.
  std::expected<void, std::error_code> mark_download_finished() const;
};

}  // namespace orvik::instances
