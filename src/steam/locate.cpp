#include "steam/locate.h"

#include <cstdlib>

#include "steam/files.h"

namespace orvik::steam {

std::optional<std::filesystem::path> steam_folder() {
  const char* home = std::getenv("HOME");
  return steam_folder(home ? std::optional<std::string_view>(home) : std::nullopt);
}

std::optional<std::filesystem::path> steam_folder(std::optional<std::string_view> home) {
  if (!home || home->empty()) return std::nullopt;
  std::filesystem::path candidate =
      std::filesystem::path(*home) / "Library/Application Support/Steam";
  if (!is_folder(candidate / "steamapps")) return std::nullopt;
  return candidate;
}

}  // namespace orvik::steam
