#pragma once

#include <filesystem>
#include <optional>

// The one place that turns the home folder into the launcher's folders. They keep the macOS
// names under HOME on every system.
namespace orvik::platform {

// HOME when it is set and not empty.
std::optional<std::filesystem::path> home_dir();

// HOME/Library/Application Support/orvik, or nothing without a home folder.
std::optional<std::filesystem::path> data_dir();

// Library/Application Support/GeometryDash under home, or under HOME when no home is given.
std::optional<std::filesystem::path> native_save_dir(
    const std::optional<std::filesystem::path>& home = std::nullopt);

}  // namespace orvik::platform
