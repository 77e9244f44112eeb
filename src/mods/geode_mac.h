#pragma once

// The macOS Geode installer package, read by hand: a xar archive whose "Payload" member is a
// gzip-compressed cpio archive in the portable ASCII ("odc") form. Nothing runs the installer;
// the loader's files are placed into the game's application bundle directly.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mods/geode_error.h"

namespace orvik::mods {

// The largest Payload inflated; what lies beyond is not read.
inline constexpr std::uint64_t kPayloadCap = 314'572'800;
// The largest table of contents inflated: a real one is a few kilobytes.
inline constexpr std::uint64_t kTocCap = 16ull * 1024 * 1024;

struct PayloadFile {
  std::string name;  // leading "./" removed, invalid UTF-8 replaced
  std::string bytes;

  friend bool operator==(const PayloadFile&, const PayloadFile&) = default;
};

struct PayloadLocation {
  std::uint64_t offset = 0;  // from the start of the heap
  std::uint64_t length = 0;

  friend bool operator==(const PayloadLocation&, const PayloadLocation&) = default;
};

// The regular files of the package's Payload, in archive order, or Unpack with
// "the installer {}". At most payload_cap inflated bytes of the Payload are read.
std::expected<std::vector<PayloadFile>, GeodeError> pkg_payload(
    std::string_view package, std::uint64_t payload_cap = kPayloadCap);

// Where the Payload's data lies, found by a text search of the table of contents.
std::optional<PayloadLocation> payload_location(std::string_view toc);

// The regular files of an odc cpio archive; none when it is broken or has no trailer.
std::optional<std::vector<PayloadFile>> cpio_files(std::string_view archive);

// Places the package's three libraries into Contents/Frameworks (the game's FMOD moved aside
// once as restore_fmod.dylib) and its top-level resources into Geode's resources folder. The
// package and the bundle are checked before anything in the bundle changes.
std::expected<void, GeodeError> install_mac_geode(const std::filesystem::path& app,
                                                  std::string_view package);

// Undoes an install made by install_mac_geode; a bundle without restore_fmod.dylib is left as
// it is.
std::expected<void, GeodeError> remove_mac_geode(const std::filesystem::path& app);

// Deletes a file of a game folder; one that isn't there is fine.
std::expected<void, GeodeError> remove_if_present(const std::filesystem::path& file);

}  // namespace orvik::mods
