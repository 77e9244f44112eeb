#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/game_app.h"

namespace orvik::steam {

// Geometry Dash's Steam app.
inline constexpr std::uint32_t kGameAppId = platform::kGameAppId;

// Steam makes a library per drive, so a machine has a handful. Every library is looked into on
// the two-second refresh, which runs on the window's thread: a list longer than this is not
// Steam's, and the rest of it is left unread.
inline constexpr std::size_t kMaxSteamLibraries = 256;

// Steam's library folders: the Steam folder first, then every "path" of
// steamapps/libraryfolders.vdf not already listed, in file order, as written in the file, up to
// kMaxSteamLibraries in all.
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& steam);

// The first library whose manifest of the app names a non-empty install folder.
std::optional<std::filesystem::path> steam_app_library(const std::filesystem::path& steam,
                                                       std::uint32_t app_id);
std::optional<std::filesystem::path> steam_app_library(
    std::span<const std::filesystem::path> libraries, std::uint32_t app_id);

// Steam's library list as last read, read again only once libraryfolders.vdf changed: the file
// may take megabytes and the list is wanted every two seconds on the window's thread.
class SteamLibraryList {
 public:
  using Reader = std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>;
  // The wall clock that file times are written by.
  using Clock = std::function<timespec()>;
  static timespec wall_clock();

  // A file system may keep file times this coarsely (two seconds on FAT): a file changed less
  // than this before it was read may change again without a new stamp.
  static constexpr std::chrono::seconds kFileTimeGrain{2};

  explicit SteamLibraryList(Reader read = steam_libraries, Clock now = wall_clock)
      : read_(std::move(read)), now_(std::move(now)) {}

  const std::vector<std::filesystem::path>& libraries(const std::filesystem::path& steam);

 private:
  // What tells one version of the file from another without reading it.
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};
  };

  Reader read_;
  Clock now_;
  std::optional<std::filesystem::path> steam_;
  std::optional<Stamp> stamp_;  // none: read again next time
  std::vector<std::filesystem::path> libraries_;
};

// The install folder an app's manifest names, from the first library that has one. The
// folder is not checked for existence.
std::optional<std::filesystem::path> steam_app_install(const std::filesystem::path& steam,
                                                       std::uint32_t app_id);

// Loose sameness of two library paths: backslashes as slashes, trailing slashes dropped,
// Unicode lower case.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace orvik::steam
