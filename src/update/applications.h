#pragma once

// Moving the launcher into the user's program folder (~/.local/bin) with a desktop entry, so
// that it starts from the applications menu.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "fs/files.h"

namespace orvik::update {

// ~/.local/bin under the given home; none without a home.
std::optional<std::filesystem::path> applications_folder(const std::optional<std::string>& home);
// The home folder from HOME, when set and not empty.
std::optional<std::string> home_folder();

// The executable when it lies outside the folder, compared component by component.
std::optional<std::filesystem::path> outside_applications(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& folder);

// The desktop entry's text for a program at the path.
std::string desktop_entry(const std::filesystem::path& program);

struct Moved {
  std::filesystem::path path;                // the program's new place
  std::optional<fs::IoError> entry_failure;  // the desktop entry couldn't be written
};

// Copies the executable into the folder as "orvik" (an existing one is set aside and removed
// after), writes the desktop entry under `home`, then removes the executable.
std::expected<Moved, fs::IoError> move_to_applications(const std::filesystem::path& executable,
                                                       const std::filesystem::path& folder,
                                                       const std::filesystem::path& home);

}  // namespace orvik::update
