/*
 * Ties a scratch folder's life to an object: the constructor makes it, the destructor deletes it,
 * and both ignore filesystem errors.
 */
#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace orvik::testing {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter = 0;
    std::error_code ec;
    // Process 812 gets orvik-test-812-0, then orvik-test-812-1.
    path_ = std::filesystem::temp_directory_path(ec) /
            ("orvik-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a killed run may have left a folder of this name.
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder the other still uses.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

 private:
  std::filesystem::path path_;
};

}  // namespace orvik::testing
