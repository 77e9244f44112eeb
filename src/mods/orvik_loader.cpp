#include "mods/orvik_loader.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "common/try.h"
#include "format/text.h"
#include "fs/files.h"
#include "mods/dll_mod.h"
#include "platform/fd.h"

extern "C" {
extern const std::uint8_t orvik_loader_dll_begin[];
extern const std::uint8_t orvik_loader_dll_end[];
}

namespace orvik::mods {

namespace sfs = std::filesystem;

namespace {

std::string disabled(std::string_view name) {
  std::string out(name);
  out += kDisabledSuffix;
  return out;
}

// Renames from to to unless from is missing. An entry already at to is never replaced: it is a
// file the player has.
std::expected<void, ModError> put_back(const sfs::path& from, const sfs::path& to) {
  if (!entry_exists(from)) return {};
  if (entry_exists(to)) {
    return std::unexpected(ModError{ModError::FileInTheWay{to.filename().string()}});
  }
  TRY(fs::rename(from, to), io_error);
  return {};
}

}  // namespace

std::string_view orvik_loader_dll() {
  return {reinterpret_cast<const char*>(orvik_loader_dll_begin),
          static_cast<std::size_t>(orvik_loader_dll_end - orvik_loader_dll_begin)};
}

// memchr runs at memory speed: it finds each place of the needle's last byte, and only those
// are compared whole.
bool contains_bytes(std::string_view bytes, std::string_view needle) {
  if (needle.empty()) return true;
  if (bytes.size() < needle.size()) return false;
  const std::size_t last = needle.size() - 1;
  const char* at = bytes.data() + last;
  const char* end = bytes.data() + bytes.size();
  while (at < end) {
    at =
        static_cast<const char*>(std::memchr(at, needle[last], static_cast<std::size_t>(end - at)));
    if (at == nullptr) return false;
    if (std::memcmp(at - last, needle.data(), last) == 0) return true;
    ++at;
  }
  return false;
}

// Read in pieces that overlap by the needle's length less one, so a needle across two pieces is
// found and a large DLL is never held whole: the mod state refresh runs this every 2 seconds.
bool file_contains(const sfs::path& file, std::string_view needle) {
  constexpr std::size_t kPiece = 1 << 16;
  platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  const std::size_t carry = needle.empty() ? 0 : needle.size() - 1;
  std::vector<char> buffer(carry + kPiece);
  std::size_t kept = 0;
  for (;;) {
    auto n = platform::read_some(fd.get(), std::span(buffer).subspan(kept, kPiece));
    if (!n || *n == 0) return false;
    const std::size_t size = kept + *n;
    if (contains_bytes({buffer.data(), size}, needle)) return true;
    kept = std::min(size, carry);
    std::memmove(buffer.data(), buffer.data() + size - kept, kept);
  }
}

bool has_orvik_loader(const sfs::path& game_folder) {
  return file_contains(game_folder / kLoaderFile, kLoaderMarker);
}

bool has_current_orvik_loader(const sfs::path& game_folder) {
  const sfs::path file = game_folder / kLoaderFile;
  const std::string_view carried = orvik_loader_dll();
  // Most folders hold a foreign loader or none: the size settles those without a read.
  std::error_code ec;
  if (sfs::file_size(file, ec) != carried.size() || ec) return false;
  auto bytes = fs::read_file(file);
  return bytes && *bytes == carried;
}

std::expected<void, ModError> install_orvik_loader(const sfs::path& game_folder) {
  const sfs::path loader = game_folder / kLoaderFile;
  const sfs::path backup = game_folder / kLoaderBackup;
  bool moved = false;
  if (entry_exists(loader) && !has_orvik_loader(game_folder)) {
    if (entry_exists(backup)) {
      return std::unexpected(ModError{ModError::FileInTheWay{std::string(kLoaderBackup)}});
    }
    TRY(fs::rename(loader, backup), io_error);
    moved = true;
  }
  // Through a temporary sibling: a failed write leaves the old loader whole, never a torn one
  // that would stop the game from starting.
  if (auto written = fs::write_atomic(loader, orvik_loader_dll()); !written) {
    if (moved) (void)fs::rename(backup, loader);
    return std::unexpected(io_error(written.error()));
  }
  const sfs::path off = game_folder / disabled(kLoaderFile);
  const sfs::path backup_off = game_folder / disabled(kLoaderBackup);
  if (entry_exists(off) && !entry_exists(backup_off)) TRY(fs::rename(off, backup_off), io_error);
  TRY(fs::make_dirs(game_folder / kOwnModsFolder), io_error);
  return {};
}

std::expected<void, ModError> remove_orvik_loader(const sfs::path& game_folder) {
  if (!has_orvik_loader(game_folder)) return {};
  const sfs::path own = game_folder / kOwnModsFolder;
  if (has_taken_over_extensions(game_folder)) {
    TRY(move_dll_mods(own, game_folder / kExtensionsFolder));
    TRY(fs::remove(own / kTakenOverMarker), io_error);
  }
  TRY(fs::remove(game_folder / kLoaderFile), io_error);
  TRY(put_back(game_folder / kLoaderBackup, game_folder / kLoaderFile));
  TRY(put_back(game_folder / disabled(kLoaderBackup), game_folder / disabled(kLoaderFile)));
  return {};
}

bool has_taken_over_extensions(const sfs::path& game_folder) {
  return entry_exists(game_folder / kOwnModsFolder / kTakenOverMarker);
}

std::expected<void, ModError> move_dll_mods(const sfs::path& from, const sfs::path& to) {
  std::error_code ec;
  sfs::directory_iterator it(from, ec);
  if (ec == std::errc::no_such_file_or_directory) return {};
  if (ec) return std::unexpected(io_error(fs::os_error(ec)));
  TRY(fs::make_dirs(to), io_error);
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
    TRY(fs::rename(it->path(), to / name), io_error);
  }
  if (ec) return std::unexpected(io_error(fs::os_error(ec)));
  return {};
}

std::expected<void, ModError> take_over_extensions(const sfs::path& game_folder) {
  const sfs::path own = game_folder / kOwnModsFolder;
  if (auto moved = move_dll_mods(game_folder / kExtensionsFolder, own); !moved) return moved;
  TRY(fs::write_durable(own / kTakenOverMarker, ""), io_error);
  return {};
}

}  // namespace orvik::mods
