#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "mods/mod_error.h"

namespace orvik::mods {

inline constexpr std::string_view kLoaderFile = "XInput9_1_0.dll";
inline constexpr std::string_view kOwnModsFolder = "orvik-mods";
inline constexpr std::string_view kExtensionsFolder = "extensions";
inline constexpr std::string_view kTakenOverMarker = ".from-mega-hack";
// Every version of the launcher's loader carries this text.
inline constexpr std::string_view kLoaderMarker = "OrvikLoader ";

// True when `bytes` holds `needle` anywhere.
bool contains_bytes(std::string_view bytes, std::string_view needle);
// True when the file can be read and holds `needle` anywhere.
bool file_contains(const std::filesystem::path& file, std::string_view needle);

bool has_orvik_loader(const std::filesystem::path& game_folder);
bool has_taken_over_extensions(const std::filesystem::path& game_folder);

// Moves DLL mods (on or off) and the extensions switch's marker; folders and links stay. A
// name already taken in `to` stops the walk; what was moved stays moved.
std::expected<void, ModError> move_dll_mods(const std::filesystem::path& from,
                                            const std::filesystem::path& to);
// Mega Hack's extensions move into the launcher's own mods folder, which is marked for the way
// back.
std::expected<void, ModError> take_over_extensions(const std::filesystem::path& game_folder);

}  // namespace orvik::mods
