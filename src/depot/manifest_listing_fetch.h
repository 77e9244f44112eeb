#pragma once

// The manifest-only DepotDownloader run that lists a release's files before seeding.

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

#include "depot/depot_error.h"
#include "depot/download_request.h"
#include "depot/manifest_listing.h"

namespace orvik::depot {

// Runs the tool in manifest-only mode into the request's folder (emptied before and removed
// after) and reads the listing it writes. Gives up at the first sign-in prompt: the run
// relies on a sign-in the tool remembered. Looks at the cancel flag at least ten times a
// second.
std::expected<ManifestListing, DepotError> fetch_manifest_listing(
    const std::filesystem::path& program, const DownloadRequest& request,
    const std::atomic<bool>& cancel);

// "manifest_{depot}_{manifest}.txt"
std::string listing_file_name(const gd::CatalogEntry& entry);

}  // namespace orvik::depot
