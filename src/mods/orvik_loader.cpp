#include "mods/orvik_loader.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "fs/files.h"

namespace orvik::mods {

namespace sfs = std::filesystem;

bool contains_bytes(std::string_view bytes, std::string_view needle) {
  const std::boyer_moore_horspool_searcher search(needle.begin(), needle.end());
  return std::search(bytes.begin(), bytes.end(), search) != bytes.end();
}

bool file_contains(const sfs::path& file, std::string_view needle) {
  auto bytes = fs::read_file(file);
  return bytes && contains_bytes(*bytes, needle);
}

bool has_orvik_loader(const sfs::path& game_folder) {
  return file_contains(game_folder / kLoaderFile, kLoaderMarker);
}

bool has_taken_over_extensions(const sfs::path& game_folder) {
  std::error_code ec;
  return sfs::exists(sfs::symlink_status(game_folder / kOwnModsFolder / kTakenOverMarker, ec));
}

}  // namespace orvik::mods
