#pragma once

// Moving the launcher into the user's program folder (~/.local/bin) with a desktop entry, so
// that it starts from the applications menu.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fs/files.h"

namespace orvik::update {

// ~/.local/bin under the given home; none without a home.
std::optional<std::filesystem::path> applications_folder(const std::optional<std::string>& home);
// The home folder from HOME, when set and not empty.
std::optional<std::string> home_folder();

// The executable when it lies outside the folder, compared component by component.
std::optional<std::filesystem::path> outside_applications(
    const std::filesystem::path& executable, const std::optional<std::filesystem::path>& folder);

// The user's downloads folder: the last XDG_DOWNLOAD_DIR of user-dirs.dirs text ("$HOME/…"
// or an absolute path), else ~/Downloads.
std::filesystem::path downloads_folder(const std::string& home, std::string_view user_dirs);
// The same with user-dirs.dirs read from $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path downloads_folder(const std::string& home);

// Moving helps only where self-update can't work well: the executable lies outside the folder
// and either below the downloads folder or in a folder the user can't write.
bool move_helps(const std::filesystem::path& executable,
                const std::optional<std::filesystem::path>& folder,
                const std::filesystem::path& downloads, bool folder_writable);
// The same for this user, the executable's folder asked for write access.
bool move_helps(const std::filesystem::path& executable, const std::optional<std::string>& home);

// The desktop entry's text for a program at the path.
std::string desktop_entry(const std::filesystem::path& program);

struct Moved {
  std::filesystem::path path;                // the program's new place
  std::optional<fs::IoError> entry_failure;  // the desktop entry couldn't be written
};

// Copies the executable into the folder as "orvik" (an existing program or link there is
// replaced; a folder there is the user's and refuses the move), writes the desktop entry under
// `home`, then removes the executable.
std::expected<Moved, fs::IoError> move_to_applications(const std::filesystem::path& executable,
                                                       const std::filesystem::path& folder,
                                                       const std::filesystem::path& home);

}  // namespace orvik::update
