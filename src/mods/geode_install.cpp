/*
 * Installs the Geode loader into a game folder, detects it there and removes it again. An install
 * downloads the release into memory, checks its digest, and then picks a route by whether the
 * folder holds the app bundle. A bundle is handed to the macOS package code; otherwise the zip is
 * read in full before the first file is written. Removal picks its route by the same test, so both
 * treat a folder alike.
 */
#include "mods/geode_install.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/try.h"
#include "format/zip_buffer.h"
#include "fs/files.h"
#include "mods/geode_mac.h"
#include "mods/geode_server.h"
#include "net/sha256.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;

// Removal goes by this list, not by what an install wrote: a loader file not named here stays in
// the folder.
constexpr std::array<std::string_view, 5> kWindowsFiles = {"Geode.dll", "Geode.lib", "Geode.pdb",
                                                           "GeodeUpdater.exe", "XInput1_4.dll"};

GeodeError unpack_error(std::string text) {
  return {GeodeError::Unpack{std::move(text)}};
}

stdfs::path app_of(const stdfs::path& game) {
  return game / "Geometry Dash.app";
}

// As stdfs::is_regular_file(game / tail) for a relative tail, joined into the caller's room: a
// path built per check costs an allocation per component.
bool is_regular_under(const stdfs::path& game, std::string_view tail, std::string& joined) {
  fs::join_into(joined, game, tail);
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts. A failed call, for whatever
  // reason, reads as no file.
  return ::stat(joined.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

using format::ZipFile;

GeodeError too_big(std::uint64_t cap) {
  return unpack_error(fmt::format("it unpacks to more than {} bytes", cap));
}

struct ZipEntry {
  std::string name;
  std::string bytes;
};

// Every file entry of a flat zip, read whole before anything is written.
std::expected<std::vector<ZipEntry>, GeodeError> read_flat_zip(std::string_view bytes,
                                                               std::uint64_t cap) {
  format::ZipArchive zip = TRY(format::open_zip_buffer(bytes), unpack_error);

  std::vector<ZipEntry> entries;
  // Large reads: libzip moves its inflated bytes once per read.
  std::string buffer(1 << 20, '\0');
  std::uint64_t unpacked = 0;
  std::uint64_t declared = 0;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(zip.get(), index, 0);
    if (raw == nullptr) return std::unexpected(unpack_error(zip_strerror(zip.get())));
    const std::string_view name = raw;
    // Folder entries are skipped, but a file inside a folder has a separator in its name and fails
    // the whole zip below.
    if (name.ends_with('/') || name.ends_with('\\')) continue;
    // The loader's zip is flat: a separator or a leading dot could place a file elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        name.starts_with('.')) {
      return std::unexpected(unpack_error(fmt::format("bad path in zip: {}", name)));
    }
    // The sizes the archive declares give an early answer; the count below is what holds.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A failed query may leave the struct half filled; clearing it again unsets the valid bits, so
    // the entry is bounded by the counted bytes alone.
    if (zip_stat_index(zip.get(), index, 0, &stat) != 0) zip_stat_init(&stat);
    // Subtracting from the cap avoids a sum that could wrap. With a cap of 100 and 70 declared so
    // far, an entry of 40 exceeds the remaining 30 and is refused.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > cap - std::min(declared, cap)) {
      return std::unexpected(too_big(cap));
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0) declared += stat.size;
    ZipFile file(zip_fopen_index(zip.get(), index, 0));
    if (!file) return std::unexpected(unpack_error(zip_strerror(zip.get())));
    ZipEntry entry{std::string(name), {}};
    while (true) {
      const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
      if (n < 0) return std::unexpected(unpack_error(zip_file_strerror(file.get())));
      if (n == 0) break;
      unpacked += static_cast<std::uint64_t>(n);
      // Checked before the append, so the kept entries never hold more than the cap in all.
      if (unpacked > cap) return std::unexpected(too_big(cap));
      entry.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

bool has_geode(const stdfs::path& game, std::string& room) {
  return is_regular_under(game, "Geode.dll", room) ||
         is_regular_under(game, "Geometry Dash.app/Contents/Frameworks/Geode.dylib", room);
}

bool has_geode(const stdfs::path& game) {
  std::string room;
  return has_geode(game, room);
}

stdfs::path geode_dir(const stdfs::path& game) {
  stdfs::path contents = app_of(game) / "Contents";
  // The test is for Contents itself: a bundle without that folder yields the game folder.
  return orvik::fs::is_folder(contents) ? contents : game;
}

std::expected<void, GeodeError> install_geode_zip(const stdfs::path& game, std::string_view zip,
                                                  std::uint64_t unpacked_cap) {
  const auto entries = TRY(read_flat_zip(zip, unpacked_cap));
  for (const ZipEntry& entry : entries) {
    TRY(fs::write_atomic(game / entry.name, entry.bytes, ".orvik-partial", stdfs::perms(0666)),
        write_error);
  }
  return {};
}

std::expected<void, GeodeError> install_geode(const stdfs::path& game,
                                              const GeodeRelease& release) {
  const std::string bytes = TRY(download(release.url));
  // The digest is compared before anything is unpacked, so a mismatch leaves the game folder as it
  // was.
  if (!net::sha256_matches(bytes, release.hash)) {
    return std::unexpected(GeodeError{GeodeError::ChecksumMismatch{}});
  }
  if (orvik::fs::is_folder(app_of(game))) return install_mac_geode(app_of(game), bytes);
  return install_geode_zip(game, bytes);
}

std::expected<void, GeodeError> remove_geode(const stdfs::path& game) {
  if (orvik::fs::is_folder(app_of(game))) return remove_mac_geode(app_of(game));
  // A file already gone counts as removed, so a partial install can be cleared; another error ends
  // the loop at that file.
  for (std::string_view name : kWindowsFiles) TRY(remove_if_present(game / name));
  return {};
}

}  // namespace orvik::mods
