#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "instances/config.h"

namespace orvik::instances {

// Why a folder couldn't be recognised as a game install.
struct RecognizeError {
  struct NothingHere {};
  struct Read {
    std::filesystem::path path;
    std::error_code error;
  };
  struct NotWindows {};
  struct UnknownBuild {
    std::uint32_t timestamp = 0;
  };
  struct NotMac {};
  struct UnknownMacBuild {
    std::string uuid;
  };
  std::variant<NothingHere, Read, NotWindows, UnknownBuild, NotMac, UnknownMacBuild> value;

  std::string message() const;
};

// Up to length bytes of path from offset (fewer when the file ends first).
std::expected<std::vector<std::uint8_t>, RecognizeError> read_part(
    const std::filesystem::path& path, std::uint64_t offset, std::size_t length);

// The build in folder, told by the executable itself: the PE time stamp of GeometryDash.exe,
// else the Mach-O UUID of Geometry Dash.app. The folder may be the app bundle itself. The
// configuration links to the folder and plays on the shared save.
std::expected<InstanceConfig, RecognizeError> recognize_install(
    const std::filesystem::path& folder);

// The programs recognize_install may read for folder, whether they exist or not: a change to
// none of them leaves its answer as it was.
std::vector<std::filesystem::path> install_programs(const std::filesystem::path& folder);

// The macOS build in folder, which holds Geometry Dash.app.
std::expected<InstanceConfig, RecognizeError> recognize_mac(const std::filesystem::path& folder);

}  // namespace orvik::instances
