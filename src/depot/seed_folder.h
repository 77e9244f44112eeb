#pragma once

// Copying the files of a listing from another install into a new download folder, so the
// download fetches only what is missing or different.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "depot/manifest_listing.h"

namespace orvik::depot {

struct SeedError {
  bool into_itself = false;
  std::error_code os;

  // "can't copy a folder into itself", or the system's error.
  std::string message() const;
};

// Copies each listed file that is a regular file in the source and absent from the target.
// Never overwrites, never follows or copies a symbolic link (in either folder, at any level
// of the entry's path), and stops within one chunk of a file once the cancel flag is set (a
// cancelled copy returns the total so far; the caller checks the flag). progress gets the
// running total after each file. The first copy error ends the whole copy.
std::expected<std::uint64_t, SeedError> seed_folder(
    const ManifestListing& listing, const std::filesystem::path& source,
    const std::filesystem::path& target, const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t)>& progress);

}  // namespace orvik::depot
