#pragma once

// The file list DepotDownloader writes in manifest-only mode.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvik::depot {

struct ListedEntry {
  std::filesystem::path path;  // relative, checked: see ManifestListing::from_text
  std::uint64_t size = 0;
  bool is_dir = false;  // flag 0x40
  friend bool operator==(const ListedEntry&, const ListedEntry&) = default;
};

struct ManifestListing {
  std::vector<ListedEntry> entries;

  // Nothing when no header line ("Size Chunks File SHA" after leading white space) is found.
  // Lines after it that do not fit, or whose path is refused, are skipped. A path is taken
  // only when every component between slashes and backslashes is non-empty, not "." or ".."
  // and holds no colon: nothing absolute, no drive letter, no step out of the folder.
  static std::optional<ManifestListing> from_text(std::string_view text);
};

// The entry path as a relative path, or nothing when it is refused (the rule above).
std::optional<std::filesystem::path> listed_path(std::string_view path);

}  // namespace orvik::depot
