#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace orvik::fixtures {

// A folder tree under the system's temporary folder, removed when the test ends.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return root_ / rel; }

  // Writes bytes to rel, creating its folders.
  std::filesystem::path write(const std::filesystem::path& rel, std::string_view bytes) const {
    std::filesystem::path p = root_ / rel;
    make_dirs(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "couldn't write " << p;
    return p;
  }

  std::filesystem::path mkdir(const std::filesystem::path& rel) const {
    std::filesystem::path p = root_ / rel;
    make_dirs(p);
    return p;
  }

  // A symbolic link at rel pointing to target (taken as written).
  std::filesystem::path link(const std::filesystem::path& target,
                             const std::filesystem::path& rel) const {
    std::filesystem::path p = root_ / rel;
    make_dirs(p.parent_path());
    std::error_code ec;
    std::filesystem::create_symlink(target, p, ec);
    if (ec) ADD_FAILURE() << "couldn't link " << p << ": " << ec.message();
    return p;
  }

 private:
  static void make_dirs(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) ADD_FAILURE() << "couldn't create " << p << ": " << ec.message();
  }

  std::filesystem::path root_;
};

}  // namespace orvik::fixtures
