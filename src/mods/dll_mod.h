#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/text.h"
#include "fs/files.h"
#include "mods/mod_error.h"

namespace orvik::mods {

inline constexpr std::string_view kDisabledSuffix = ".disabled";

using format::ends_with_ascii_ci;
using format::equals_ascii_ci;

// Any kind of entry, a link to nothing included.
bool entry_exists(const std::filesystem::path& path);

// A plain DLL mod: a file that a loader loads from its folder unless it ends in ".disabled".
struct DllMod {
  std::string name;       // without ".disabled" and ".dll", letter case kept
  std::string file_name;  // as it is in the folder
  bool enabled = true;

  static std::optional<DllMod> from_file_name(std::string_view file_name);

  bool operator==(const DllMod&) const = default;
};

// The mods of a folder in display order; a missing folder has none.
std::expected<std::vector<DllMod>, fs::IoError> list_dll_mods(const std::filesystem::path& folder);
std::expected<DllMod, ModError> add_dll_mod(const std::filesystem::path& folder,
                                            const std::filesystem::path& dll);
std::expected<void, ModError> remove_dll_mod(const std::filesystem::path& folder,
                                             std::string_view file_name);
std::expected<DllMod, ModError> set_dll_mod_enabled(const std::filesystem::path& folder,
                                                    std::string_view file_name, bool enabled);
// Refuses names that are no mod or that could reach outside the folder, before any file is
// touched.
std::expected<DllMod, ModError> mod_in_folder(std::string_view file_name);

}  // namespace orvik::mods
