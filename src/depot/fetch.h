#pragma once

// Fetching DepotDownloader's published release into the tools folder.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "depot/fetch_error.h"

namespace orvik::depot {

inline constexpr std::string_view kDepotVersion = "3.4.0";
inline constexpr std::uint64_t kDepotArchiveCap = 104'857'600;
inline constexpr std::string_view kDepotEntry = "DepotDownloader";
// The program unpacks to a few dozen megabytes; an entry that claims or turns out to be larger
// than this is refused as it is read.
inline constexpr std::uint64_t kDepotEntryCap = 268'435'456;

// Where the release comes from (tests point it at a loopback server) and where the line
// saying so goes.
struct DepotSource {
  std::string host = "https://github.com";
  std::chrono::milliseconds timeout = std::chrono::seconds(300);
  // Given a line naming the address the archive really came from, after redirects.
  // Unset: the line goes to standard error.
  std::function<void(const std::string&)> log;
};

// "DepotDownloader-{os}-{processor}.zip" for this build; none where no build is published.
std::optional<std::string> depot_asset_name();
// The release asset's path on the code host.
std::string depot_download_path(std::string_view asset);

// Downloads the release archive and installs its "DepotDownloader" entry as the tools
// folder's DepotDownloader (unpacked piece by piece into a DepotDownloader.part-… sibling, made
// 0755, renamed into place).
// Blocks: job threads only.
std::expected<std::filesystem::path, FetchError> fetch_depot(const std::filesystem::path& tools_dir,
                                                             const DepotSource& source = {});

// The part of fetch_depot after the download: installs the archive's entry, refusing it once
// it claims or turns out to unpack to more than unpacked_cap bytes.
std::expected<std::filesystem::path, FetchError> install_depot_archive(
    const std::filesystem::path& tools_dir, std::string_view archive,
    std::uint64_t unpacked_cap = kDepotEntryCap);

}  // namespace orvik::depot
