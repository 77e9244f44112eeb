#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "test_support/temp_dir.h"

namespace orvik::fixtures {

// A temporary folder with helpers to lay out the small file trees the tests read.
class TempTree {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return dir_ / rel; }

  // Writes bytes to rel, creating its folders.
  std::filesystem::path write(const std::filesystem::path& rel, std::string_view bytes) const {
    std::filesystem::path p = dir_ / rel;
    make_dirs(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "couldn't write " << p;
    return p;
  }

  std::filesystem::path mkdir(const std::filesystem::path& rel) const {
    std::filesystem::path p = dir_ / rel;
    make_dirs(p);
    return p;
  }

  // A symbolic link at rel pointing to target (taken as written).
  std::filesystem::path link(const std::filesystem::path& target,
                             const std::filesystem::path& rel) const {
    std::filesystem::path p = dir_ / rel;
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

  test_support::TempDir dir_;
};

}  // namespace orvik::fixtures
