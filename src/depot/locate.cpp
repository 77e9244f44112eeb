#include "depot/locate.h"

#include <cstdlib>
#include <string_view>

#include "fs/files.h"

namespace orvik::depot {

std::optional<std::filesystem::path> find_in(const std::filesystem::path& folder) {
  for (const char* name : {"DepotDownloader", "depotdownloader"}) {
    std::filesystem::path candidate = folder / name;
    if (orvik::fs::is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_depot(const std::filesystem::path& tools_dir) {
  if (const char* named = std::getenv("QVN_DEPOTDOWNLOADER"); named != nullptr) {
    std::filesystem::path path(named);
    if (orvik::fs::is_file(path)) return path;
  }
  if (auto found = find_in(tools_dir)) return found;

  const char* path_list = std::getenv("PATH");
  if (path_list == nullptr) return std::nullopt;
  std::string_view rest(path_list);
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    // An empty entry is the current folder, as the shell reads it; spelt "." so the result
    // is never a bare name that a later start would look up on PATH again.
    if (auto found =
            find_in(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder))) {
      return found;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace orvik::depot
