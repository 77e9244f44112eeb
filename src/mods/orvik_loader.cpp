#include "mods/orvik_loader.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "format/text.h"
#include "fs/files.h"
#include "mods/dll_mod.h"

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
  return entry_exists(game_folder / kOwnModsFolder / kTakenOverMarker);
}

std::expected<void, ModError> move_dll_mods(const sfs::path& from, const sfs::path& to) {
  std::error_code ec;
  sfs::directory_iterator it(from, ec);
  if (ec == std::errc::no_such_file_or_directory) return {};
  if (ec) return std::unexpected(io_error(fs::os_error(ec)));
  if (auto made = fs::make_dirs(to); !made) return std::unexpected(io_error(made.error()));
  for (; it != sfs::directory_iterator(); it.increment(ec)) {
    const sfs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (!sfs::is_regular_file(status)) continue;
    const std::string name = it->path().filename().string();
    const std::string lower = format::to_lower(format::lossy_utf8(name));
    if (!lower.ends_with(".dll") && !lower.ends_with(".dll.disabled") &&
        lower != ".orvik-extensions-off") {
      continue;
    }
    if (entry_exists(to / name)) return std::unexpected(ModError{ModError::FileInTheWay{name}});
    if (auto moved = fs::rename(it->path(), to / name); !moved) {
      return std::unexpected(io_error(moved.error()));
    }
  }
  if (ec) return std::unexpected(io_error(fs::os_error(ec)));
  return {};
}

std::expected<void, ModError> take_over_extensions(const sfs::path& game_folder) {
  const sfs::path own = game_folder / kOwnModsFolder;
  if (auto moved = move_dll_mods(game_folder / kExtensionsFolder, own); !moved) return moved;
  if (auto marked = fs::write_durable(own / kTakenOverMarker, ""); !marked) {
    return std::unexpected(io_error(marked.error()));
  }
  return {};
}

}  // namespace orvik::mods
