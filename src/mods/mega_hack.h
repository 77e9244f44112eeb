#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "mods/mod_error.h"

namespace orvik::mods {

inline constexpr std::string_view kExtensionsOffMarker = ".orvik-extensions-off";

struct MegaHackLoader {
  std::filesystem::path path;
  bool enabled = true;  // the path has no ".disabled"
};

// Recognised by content: Mega Hack's loader names its own "hackproldr.dll".
std::optional<MegaHackLoader> find_mega_hack_loader(const std::filesystem::path& game_folder);
std::expected<void, ModError> set_mega_hack_enabled(const std::filesystem::path& game_folder,
                                                    bool enabled);
bool extensions_enabled(const std::filesystem::path& extensions);
// Off remembers exactly the names it switched off, so on restores those and no others.
std::expected<void, ModError> set_extensions_enabled(const std::filesystem::path& extensions,
                                                     bool enabled);

}  // namespace orvik::mods
