#include "steam/files.h"

#include <utility>

#include "format/text.h"

namespace orvik::steam {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  // The own-file reader refuses a link in the last step; Steam's files may be links, so the
  // path is resolved first.
  auto bytes = orvik::fs::read_own_file(canonical_or_given(path), kSteamFileCap);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes || !format::is_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical;
}

}  // namespace orvik::steam
