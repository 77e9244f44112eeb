/*
 * Lists Steam's library folders, finds which of them holds an app, and caches the list. The Steam
 * folder itself comes first, followed by the "path" values of libraryfolders.vdf; an app belongs
 * to the first library whose manifest for it names an install folder. SteamLibraryList keeps the
 * last list with a stamp of the file it came from, and reads again when the stamp differs or none
 * was kept.
 */
#include "steam/library.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "format/text.h"
#include "steam/files.h"
#include "steam/key_values.h"

namespace orvik::steam {

namespace {

// Compares by spelling alone, without a look at the disk: "D:\Games\" and "d:/games" both become
// "d:/games", while a link and its target stay different.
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
  // Seeded with the Steam folder, so a file that lists it too doesn't add it twice.
  std::unordered_set<std::string> seen{comparison_text(steam)};
  Lines lines(*text);
  std::string_view line;
  // The limit counts the Steam folder, and stops the reading rather than failing the list.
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

// A manifest that can't be read or has no install folder doesn't end the search; a later library
// may still hold the app.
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

timespec SteamLibraryList::wall_clock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// The reference is to the member list, which a later call may replace, so it shouldn't be kept
// across calls.
const std::vector<std::filesystem::path>& SteamLibraryList::libraries(
    const std::filesystem::path& steam) {
  const std::filesystem::path file = steam / "steamapps" / "libraryfolders.vdf";
  // A file changed within the grain of its times before it is read may be changed again with
  // the same stamp: the list read from it is trusted only until the next look.
  const timespec before = now_();
  // Taken before the read: a rewrite while the file is read leaves it a newer stamp than the
  // one kept with the list, so the next look reads it again.
  std::optional<Stamp> now;
  // A file that can't be looked at leaves now empty, which never matches, so the list is read on
  // each call.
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
  // Cleared first: unless the new stamp proves old enough below, the next call has nothing to
  // match and reads again.
  stamp_.reset();
  auto older_by_a_grain = [&](const timespec& t) {
    // Seconds first: a time set far off would overflow as nanoseconds.
    const std::int64_t seconds = std::int64_t{before.tv_sec} - t.tv_sec;
    // The nanosecond parts shift the difference by less than a second, so whole seconds decide
    // outside one second of the grain. With a grain of 2, 4 seconds is old enough, 0 or a time in
    // the future is not, and 1 to 3 need the exact sum.
    if (seconds > kFileTimeGrain.count() + 1) return true;
    if (seconds < kFileTimeGrain.count() - 1) return false;
    return seconds * 1'000'000'000 + (before.tv_nsec - t.tv_nsec) >
           std::chrono::nanoseconds(kFileTimeGrain).count();
  };
  if (now && older_by_a_grain(now->modified) && older_by_a_grain(now->changed)) stamp_ = now;
  return libraries_;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return comparison_text(a) == comparison_text(b);
}

}  // namespace orvik::steam
