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

struct LoadedSettings;
struct RefusedSettings;

// The launcher's preferences, settings.txt in the data folder.
struct Settings {
  std::optional<InstanceName> default_instance;
  std::optional<std::string> steam_username;
  std::vector<InstanceName> favorites;  // file order, duplicates kept
  NewInstanceSave new_instance_save = NewInstanceSave::Own;
  bool stay_outside_applications = false;

  // The file in the data folder; the defaults when it is missing, unreadable or not UTF-8.
  static Settings load(const std::filesystem::path& data_dir);
  // As load, and what was passed over: something at the file's name that couldn't be read, or
  // a Steam user name that no account can have.
  static LoadedSettings load_checked(const std::filesystem::path& data_dir);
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

// Something at settings.txt that couldn't be read (a link, a FIFO, a file too large): the
// preferences start from the defaults, and before a save replaces it, it is moved aside.
struct RefusedSettings {
  std::filesystem::path file;
  std::string reason;           // why it wasn't read, as the user reads it
  std::filesystem::path aside;  // where it goes, in the same folder: a name nothing has yet
};

struct LoadedSettings {
  Settings settings;
  std::optional<RefusedSettings> refused;
  // Why the file's Steam user name was dropped: one the sign-in dialog would refuse, or one
  // that isn't UTF-8 text.
  std::optional<std::string> username_problem;
};

// Moves what is at the refused file's name to its aside name, or to the next free one should
// that be taken by now. The name it went to; none when nothing is there any more.
std::expected<std::optional<std::filesystem::path>, std::error_code> set_aside(
    const RefusedSettings& refused);

}  // namespace orvik
