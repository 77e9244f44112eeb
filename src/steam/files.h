#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fs/files.h"

// Reading Steam's files. Every failure is a plain "no": Steam's files are hints, never
// something the launcher reports on.
namespace orvik::steam {

// Steam's library lists, manifests and configs are a few KiB; one far beyond that is not
// Steam's, and reading it would hold the launcher up.
inline constexpr std::uint64_t kSteamFileCap = 4 << 20;

// The whole content of a regular file of at most kSteamFileCap bytes (links followed), read
// without blocking; none when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// As read_file, and none unless the content is valid UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path);

// The path with every link resolved, made absolute; the path as given when that fails.
std::filesystem::path canonical_or_given(const std::filesystem::path& path);

using orvik::fs::is_file;
using orvik::fs::is_folder;

}  // namespace orvik::steam
