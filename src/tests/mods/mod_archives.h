#pragma once

// Geode mod archives made at test time, and game versions from their text.

#include <string>
#include <string_view>
#include <vector>

#include "gd/version.h"
#include "package_writer.h"

namespace orvik::testing {

// A .geode archive holding the manifest and, when given, an about text.
inline std::string mod_archive(std::string_view manifest, std::string_view about = {}) {
  std::vector<ZipEntry> entries{{"mod.json", std::string(manifest)}};
  if (!about.empty()) entries.push_back({"about.md", std::string(about)});
  return make_zip(entries);
}

inline gd::GdVersion gd_version(std::string_view text) {
  return *gd::GdVersion::from_str(text);
}

}  // namespace orvik::testing
