#include "steam/library.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "format/text.h"
#include "steam/files.h"
#include "steam/key_values.h"

namespace orvik::steam {

namespace {

std::string comparison_text(const std::filesystem::path& p) {
  std::string s = format::lossy_utf8(p.native());
  std::replace(s.begin(), s.end(), '\\', '/');
  while (s.ends_with('/')) s.pop_back();
  return format::to_lower(s);
}

}  // namespace

std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& steam) {
  std::vector<std::filesystem::path> libraries{steam};
  auto text = read_text(steam / "steamapps" / "libraryfolders.vdf");
  if (!text) return libraries;
  std::unordered_set<std::string> seen{comparison_text(steam)};
  Lines lines(*text);
  std::string_view line;
  while (libraries.size() < kMaxSteamLibraries && lines.next(line)) {
    auto kv = key_value(line);
    if (!kv || kv->key != "path") continue;
    if (!seen.insert(comparison_text(kv->value)).second) continue;
    libraries.emplace_back(std::move(kv->value));
  }
  return libraries;
}

namespace {

struct AppInstall {
  std::filesystem::path library;
  std::string installdir;
};

std::optional<AppInstall> find_app(const std::filesystem::path& steam, std::uint32_t app_id) {
  for (auto& library : steam_libraries(steam)) {
    auto manifest = read_text(library / "steamapps" / fmt::format("appmanifest_{}.acf", app_id));
    if (!manifest) continue;
    auto dir = steam_value(*manifest, "installdir");
    if (!dir || dir->empty()) continue;
    return AppInstall{std::move(library), std::move(*dir)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> steam_app_library(const std::filesystem::path& steam,
                                                       std::uint32_t app_id) {
  auto app = find_app(steam, app_id);
  if (!app) return std::nullopt;
  return std::move(app->library);
}

std::optional<std::filesystem::path> steam_app_install(const std::filesystem::path& steam,
                                                       std::uint32_t app_id) {
  auto app = find_app(steam, app_id);
  if (!app) return std::nullopt;
  return app->library / "steamapps" / "common" / app->installdir;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return comparison_text(a) == comparison_text(b);
}

}  // namespace orvik::steam
