#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "instance_name.h"

namespace orvik {

// The save mode offered for new instances.
enum class NewInstanceSave { Link, Own, Ask };

// "link", "own" or "ask", as written in settings.txt.
std::string_view to_string(NewInstanceSave mode);

// The launcher's preferences, settings.txt in the data folder.
struct Settings {
  std::optional<InstanceName> default_instance;
  std::optional<std::string> steam_username;
  std::vector<InstanceName> favorites;  // file order, duplicates kept
  NewInstanceSave new_instance_save = NewInstanceSave::Own;
  bool stay_outside_applications = false;

  // The file in the data folder; the defaults when it is missing, unreadable or not UTF-8.
  static Settings load(const std::filesystem::path& data_dir);
  // A line that doesn't make sense (unknown key, no value, a bad name or mode) is skipped on
  // its own; every other line still counts, so one bad line can't reset the preferences.
  static Settings from_text(std::string_view text);

  // Only the lines that differ from the defaults.
  std::string to_text() const;
  // Creates the data folder when needed and replaces settings.txt through a temporary
  // sibling, so a crash leaves the old file or the new one.
  std::expected<void, std::error_code> save(const std::filesystem::path& data_dir) const;

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace orvik
