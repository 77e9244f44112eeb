#include "platform/paths.h"

#include <cstdlib>

namespace orvik::platform {

std::optional<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::filesystem::path(home);
}

std::optional<std::filesystem::path> data_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / "Library" / "Application Support" / "orvik";
}

std::optional<std::filesystem::path> native_save_dir(
    const std::optional<std::filesystem::path>& home) {
  auto base = home ? home : home_dir();
  if (!base) return std::nullopt;
  return *base / "Library" / "Application Support" / "GeometryDash";
}

}  // namespace orvik::platform
