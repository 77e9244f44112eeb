#pragma once

// Finding a DepotDownloader the user already has.

#include <filesystem>
#include <optional>

namespace orvik::depot {

// QVN_DEPOTDOWNLOADER when it names a regular file, else the first of "DepotDownloader" and
// "depotdownloader" found in the tools folder, then in each folder of PATH.
std::optional<std::filesystem::path> find_depot(const std::filesystem::path& tools_dir);

// "DepotDownloader", then "depotdownloader", in one folder: the first that is a regular file.
std::optional<std::filesystem::path> find_in(const std::filesystem::path& folder);

}  // namespace orvik::depot
