#pragma once

// A fresh folder, removed with everything in it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class TempDir {
 public:
  enum class Where {
    Disk,    // under the system's temporary folder
    Memory,  // in /dev/shm where the machine has it: for code that flushes every change, whose
             // flushes would dominate a test's time on a disk
  };

  explicit TempDir(Where where = Where::Disk) {
    std::error_code ec;
    std::filesystem::path base = where == Where::Memory &&
                                         std::filesystem::is_directory("/dev/shm", ec) &&
                                         ::access("/dev/shm", W_OK) == 0
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "orvik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
