#pragma once

// The Geode loader in a game folder. A folder holding "Geometry Dash.app" is a macOS build and
// takes the installer package route; any other is a Windows build.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "mods/geode_error.h"
#include "mods/geode_release.h"

namespace orvik::mods {

// The most a loader zip may unpack to, in all: the download cap does not bound what a
// compressed archive expands to.
inline constexpr std::uint64_t kUnpackedZipCap = 209'715'200;

// Geode.dll, or the bundle's Contents/Frameworks/Geode.dylib, is a regular file.
bool has_geode(const std::filesystem::path& game);
// The same, with the files' paths written into `room`, which keeps its capacity between calls
// for callers that ask every frame.
bool has_geode(const std::filesystem::path& game, std::string& room);

// Where Geode keeps its data: the bundle's Contents for a macOS build, else the game folder.
std::filesystem::path geode_dir(const std::filesystem::path& game);

// Downloads the release, checks its digest and installs it. Blocks: job threads only.
std::expected<void, GeodeError> install_geode(const std::filesystem::path& game,
                                              const GeodeRelease& release);

// Windows route: the files of a flat zip written into the game folder in archive order, once
// every entry has been read and found to unpack to at most unpacked_cap bytes in all.
std::expected<void, GeodeError> install_geode_zip(const std::filesystem::path& game,
                                                  std::string_view zip,
                                                  std::uint64_t unpacked_cap = kUnpackedZipCap);

// Deletes Geode.dll, Geode.lib, Geode.pdb, GeodeUpdater.exe and XInput1_4.dll; on a macOS build
// undoes the bundle install. Geode's data and mods stay.
std::expected<void, GeodeError> remove_geode(const std::filesystem::path& game);

}  // namespace orvik::mods
