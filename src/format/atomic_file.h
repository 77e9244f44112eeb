#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace orvik::format {

// Replaces path with bytes so that a crash leaves either the old file or the new one: the
// bytes go to the sibling path+temp_suffix, are flushed to disk, renamed over path, and the
// folder is flushed. The temporary is removed on failure.
std::expected<void, std::error_code> write_file_atomic(
    const std::filesystem::path& path, std::string_view bytes,
    std::string_view temp_suffix = ".orvik-tmp",
    std::filesystem::perms mode = static_cast<std::filesystem::perms>(0644));

// Flushes a folder's entries (a rename or a new file in it) to disk.
std::error_code fsync_dir(const std::filesystem::path& dir);

}  // namespace orvik::format
