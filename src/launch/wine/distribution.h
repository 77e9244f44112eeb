#pragma once

// Where the launcher's Wine comes from. The system's `wine` on PATH serves unless the build
// names a Wine archive and its SHA-256 digest (CMake cache values ORVIK_WINE_ARCHIVE_URL and
// ORVIK_WINE_ARCHIVE_SHA256); then the setup downloads that archive into the tools folder,
// checks the digest and unpacks it, and only that build is used.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::launch::wine {

inline constexpr std::string_view kWineVersion = "11.21";
inline constexpr std::string_view kWineFolder = "wine-11.21";
inline constexpr std::string_view kWineExecutable =
    "Wine Devel.app/Contents/Resources/wine/bin/wine";

// The archive a build may carry the address and digest of.
struct WineArchive {
  std::string address;
  std::string sha256;  // 64 lower-case hexadecimal characters
  std::chrono::milliseconds timeout = std::chrono::seconds(1800);
  std::uint64_t cap = 512ull * 1024 * 1024;
};

// The archive this build was configured with, when both cache values were set.
std::optional<WineArchive> configured_archive();

// The Wine to run: with an archive, the unpacked build's executable in the tools folder when
// it is there; without one, `wine` on PATH.
std::optional<std::filesystem::path> orvik_wine(const std::filesystem::path& tools,
                                                const std::optional<WineArchive>& archive);

// The first regular, executable file called name in the folders of path_list (PATH's form).
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_list);
// The same with the launcher's own PATH.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// Bytes received so far and the announced length, after every piece.
using BytesCallback =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// Streams the archive to archive_path while hashing it, and fails with "checksum mismatch
// ({})" (the computed digest) unless it matches. Any failure removes the file.
std::expected<void, std::string> download_checked(const WineArchive& archive,
                                                  const std::filesystem::path& archive_path,
                                                  const BytesCallback& on_bytes);

}  // namespace orvik::launch::wine
