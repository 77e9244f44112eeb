#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "mods/mod_error.h"

namespace orvik::mods {

inline constexpr std::string_view kLoaderFile = "XInput9_1_0.dll";
// A foreign loader that ours replaced; ours loads it.
inline constexpr std::string_view kLoaderBackup = "XInput9_1_0.dll.orvik-backup";
inline constexpr std::string_view kOwnModsFolder = "orvik-mods";
inline constexpr std::string_view kExtensionsFolder = "extensions";
inline constexpr std::string_view kTakenOverMarker = ".from-mega-hack";
// Every version of the launcher's loader carries this text.
inline constexpr std::string_view kLoaderMarker = "OrvikLoader ";

// True when `bytes` holds `needle` anywhere.
bool contains_bytes(std::string_view bytes, std::string_view needle);
// True when the file can be read and holds `needle` anywhere.
bool file_contains(const std::filesystem::path& file, std::string_view needle);

// The loader DLL the launcher carries, byte for byte as the build made it.
std::string_view orvik_loader_dll();

// Any version of the launcher's loader is the game folder's "XInput9_1_0.dll".
bool has_orvik_loader(const std::filesystem::path& game_folder);
// The loader there is byte for byte the one carried.
bool has_current_orvik_loader(const std::filesystem::path& game_folder);
bool has_taken_over_extensions(const std::filesystem::path& game_folder);

// Writes the carried loader as "XInput9_1_0.dll". A foreign loader there moves to the backup
// name first, and back again when the write fails.
std::expected<void, ModError> install_orvik_loader(const std::filesystem::path& game_folder);
// Puts back what install moved (and any taken-over extensions); the mods folder stays.
std::expected<void, ModError> remove_orvik_loader(const std::filesystem::path& game_folder);

// Moves DLL mods (on or off) and the extensions switch's marker; folders and links stay. A
// name already taken in `to` stops the walk; what was moved stays moved.
std::expected<void, ModError> move_dll_mods(const std::filesystem::path& from,
                                            const std::filesystem::path& to);
// Mega Hack's extensions move into the launcher's own mods folder, which is marked for the way
// back.
std::expected<void, ModError> take_over_extensions(const std::filesystem::path& game_folder);

}  // namespace orvik::mods
