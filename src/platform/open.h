#pragma once

// Opening folders and links in the user's programs (xdg-open).

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace orvik::platform {

inline constexpr const char* kOpener = "xdg-open";

// Starts the opener with the target as its only argument and does not wait for it (a thread
// of its own reaps it). Only a failure to start is an error: the opener reports the rest.
std::expected<void, std::error_code> open_detached(const std::string& target,
                                                   const std::filesystem::path& opener = kOpener);

// Opens folders for the user, ignoring a repeat of the same folder within 4 seconds so that
// repeated clicks open one window. Main thread only.
class FolderOpener {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit FolderOpener(
      std::filesystem::path opener = kOpener,
      Clock now = [] { return std::chrono::steady_clock::now(); });

  // True when an opening was started, false for an ignored repeat.
  std::expected<bool, std::error_code> open(const std::filesystem::path& folder);

 private:
  std::filesystem::path opener_;
  Clock now_;
  std::optional<std::filesystem::path> last_folder_;
  std::chrono::steady_clock::time_point last_time_{};
};

}  // namespace orvik::platform
