#pragma once

// Replacing the running executable with the one in a release archive, starting it again, and
// clearing what an earlier replacement left behind. Everything happens beside the executable:
// it is unpacked into a hidden staging folder in the same folder and renamed over the old one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "update/release.h"
#include "update/update_error.h"

namespace orvik::update {

// The executable inside the archive, at its top.
inline constexpr std::string_view kProgramName = "orvik";
inline constexpr std::string_view kStagingName = ".orvik-update";
// All the archive's entries together unpack to at most this; its digest vouches for it, but an
// archive past the cap is refused as it is read all the same.
inline constexpr std::uint64_t kUnpackedCap = 536'870'912;

// Whether the SHA-256 digest of the bytes, written in lower-case hexadecimal, equals the
// expected text exactly. Callers lower-case the expected text where they read it.
bool verify(std::string_view bytes, std::string_view expected);

// The path with "." and the tag appended to its file name, in the same folder.
std::filesystem::path sibling(const std::filesystem::path& path, std::string_view tag);

// Removes the folder tree; a missing one is no error.
std::expected<void, std::error_code> remove_dir(const std::filesystem::path& dir);

// The running program's file.
std::expected<std::filesystem::path, std::error_code> running_executable();
// The arguments this program was started with, after its own name.
std::vector<std::string> own_arguments();

// Removes the executable's ".old" and ".new" siblings and the staging folder beside it.
// Every error is ignored.
void clean_up_old_files(const std::filesystem::path& executable);

// Downloads and verifies the release's archive, then puts its "orvik" in the executable's
// place. Returns the executable's path, which now holds the new version. The executable is
// untouched by every failure, which names `site` when the archive can't be fetched.
std::expected<std::filesystem::path, UpdateError> install(const Release& release,
                                                          const std::filesystem::path& executable,
                                                          std::string_view site = kSiteHost);

// Installs the downloaded archive's bytes; the part of install after the download.
// A refused archive leaves no staging folder behind.
std::expected<std::filesystem::path, UpdateError> install_archive(
    const Release& release, std::string_view archive, const std::filesystem::path& executable,
    std::uint64_t unpacked_cap = kUnpackedCap);

// Set in the environment of a copy started by relaunch(): it starts while this one still holds
// the data folder, so it waits for the lock instead of leaving as a second copy would.
inline constexpr const char* kRelaunchedVariable = "ORVIK_RELAUNCHED";

// Starts the program at the path with the arguments and doesn't wait for it.
std::expected<void, std::error_code> relaunch(const std::filesystem::path& program,
                                              const std::vector<std::string>& args);

}  // namespace orvik::update
