#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gd/platform.h"
#include "gd/version.h"
#include "parse_error.h"

namespace orvik::instances {

// The contents of an instance's instance.txt.
struct InstanceConfig {
  gd::GdVersion version;
  // Set when the game lives outside the instance folder (an install that existed before).
  std::optional<std::filesystem::path> game_folder;
  gd::GdPlatform platform = gd::GdPlatform::Windows;
  // True: plays on the game's shared save. False: keeps a save of its own.
  bool linked = false;

  // "version …", "platform …", "game-folder …" when set, "save linked|own", one per line.
  std::string to_text() const;
  static std::expected<InstanceConfig, ParseError> from_text(std::string_view text);

  // An install adopted from folder: it plays on the shared save unless the user says not.
  InstanceConfig with_game_folder(const std::filesystem::path& folder) const;

  friend bool operator==(const InstanceConfig&, const InstanceConfig&) = default;
};

}  // namespace orvik::instances
