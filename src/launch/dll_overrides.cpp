#include "launch/dll_overrides.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "format/text.h"

namespace orvik::launch {

namespace {

// The value is a list Wine splits at ';', ',' and '=': a file name carrying any of them (or
// anything else odd) must not become an override of its own.
bool is_plain_stem(std::string_view stem) {
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::string dll_overrides(const std::filesystem::path& game_folder) {
  std::vector<std::string> stems;
  std::error_code ec;
  std::filesystem::directory_iterator it(game_folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!format::is_utf8(name)) continue;
    std::string lower = format::to_lower(name);
    if (!lower.ends_with(".dll")) continue;
    std::string_view stem = std::string_view(lower).substr(0, lower.size() - 4);
    if (!stem.starts_with("xinput") || !is_plain_stem(stem)) continue;
    stems.emplace_back(stem);
  }
  std::sort(stems.begin(), stems.end());
  std::string out;
  for (const auto& stem : stems) {
    if (!out.empty()) out += ';';
    out += stem;
    out += "=n,b";
  }
  return out;
}

}  // namespace orvik::launch
