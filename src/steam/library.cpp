#include "steam/library.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>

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

std::optional<AppInstall> find_app(std::span<const std::filesystem::path> libraries,
                                   std::uint32_t app_id) {
  for (const auto& library : libraries) {
    auto manifest = read_text(library / "steamapps" / fmt::format("appmanifest_{}.acf", app_id));
    if (!manifest) continue;
    auto dir = steam_value(*manifest, "installdir");
    if (!dir || dir->empty()) continue;
    return AppInstall{library, std::move(*dir)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> steam_app_library(const std::filesystem::path& steam,
                                                       std::uint32_t app_id) {
  return steam_app_library(steam_libraries(steam), app_id);
}

std::optional<std::filesystem::path> steam_app_library(
    std::span<const std::filesystem::path> libraries, std::uint32_t app_id) {
  auto app = find_app(libraries, app_id);
  if (!app) return std::nullopt;
  return std::move(app->library);
}

std::optional<std::filesystem::path> steam_app_install(const std::filesystem::path& steam,
                                                       std::uint32_t app_id) {
  auto app = find_app(steam_libraries(steam), app_id);
  if (!app) return std::nullopt;
  return app->library / "steamapps" / "common" / app->installdir;
}

const std::vector<std::filesystem::path>& SteamLibraryList::libraries(
    const std::filesystem::path& steam) {
  const std::filesystem::path file = steam / "steamapps" / "libraryfolders.vdf";
  // The file clock ticks coarsely: a file changed in the tick its stamp was taken may change
  // again in that tick, keeping the stamp. Such a stamp is trusted only until the next look.
  timespec before{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &before);
  std::optional<Stamp> now;
  if (struct stat st{}; ::stat(file.c_str(), &st) == 0) {
    now = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if (steam_ == steam && now && stamp_ && now->device == stamp_->device &&
      now->inode == stamp_->inode && now->size == stamp_->size &&
      same(now->modified, stamp_->modified) && same(now->changed, stamp_->changed)) {
    return libraries_;
  }
  libraries_ = read_(steam);
  steam_ = steam;
  stamp_.reset();
  if (now && (now->changed.tv_sec < before.tv_sec ||
              (now->changed.tv_sec == before.tv_sec && now->changed.tv_nsec < before.tv_nsec))) {
    stamp_ = now;
  }
  return libraries_;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return comparison_text(a) == comparison_text(b);
}

}  // namespace orvik::steam
