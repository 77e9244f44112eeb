#pragma once

// Zip archives for fixtures made at test time, written by libzip.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "test_support/temp_dir.h"

namespace orvik::testing {

// The external attributes of an entry: the system that wrote it and its value there (for Unix,
// the mode in the upper 16 bits).
struct ZipAttributes {
  std::uint8_t system = ZIP_OPSYS_UNIX;
  std::uint32_t value = 0100644u << 16;
};

struct ZipEntry {
  std::string name;  // a trailing slash makes a folder
  std::string bytes;
  std::optional<ZipAttributes> attributes = std::nullopt;  // libzip's own when absent
};

// Deflated, or stored as they are so that a test can damage an entry's bytes in place.
enum class ZipStorage { Deflated, Stored };

inline std::string make_zip(const std::vector<ZipEntry>& entries,
                            ZipStorage storage = ZipStorage::Deflated) {
  test_support::TempDir dir;
  const auto path = dir / "archive.zip";
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  for (const auto& e : entries) {
    zip_int64_t index = 0;
    if (e.name.ends_with('/')) {
      index = zip_dir_add(zip, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
      index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0 && storage == ZipStorage::Stored) {
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
      }
    }
    EXPECT_GE(index, 0) << e.name;
    if (index >= 0 && e.attributes) {
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                       e.attributes->system, e.attributes->value);
    }
  }
  EXPECT_EQ(zip_close(zip), 0);
  return contents(path);
}

}  // namespace orvik::testing
