#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvik::format {

// The text with its first character upper-cased by the full Unicode mapping (ß becomes SS);
// the rest unchanged.
std::string capitalized(std::string_view text);

// "~/rest" for a path inside the home folder (HOME, by whole components), else the whole
// path. Bytes that are not UTF-8 show as replacement characters.
std::string home_relative(const std::filesystem::path& path);
std::string home_relative(const std::filesystem::path& path,
                          const std::optional<std::filesystem::path>& home);

// A path as text for messages: bytes that are not UTF-8 become replacement characters.
std::string path_text(const std::filesystem::path& path);

}  // namespace orvik::format
