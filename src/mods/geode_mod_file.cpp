/*
 * Copies a picked archive into a game's mods folder. The bytes are read once into memory, and the
 * manifest check and the write share that buffer, so what was checked is what gets written. The
 * manifest's id, not the picked file's name, decides the target name. Failures to stat, open or
 * read come back as Read, and a file that is too large or has no usable manifest as NotGeodeFile.
 */
#include "mods/geode_mod_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/try.h"
#include "format/text.h"
#include "mods/geode_mod_install.h"
#include "mods/geode_mods.h"
#include "mods/geode_server.h"
#include "platform/fd.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;

// The file's own name, or the whole path when it ends in none ("/", "..").
std::string label_of(const stdfs::path& file) {
  // "/a/b.geode/" iterates with an empty last part, which is skipped, so the label is still
  // "b.geode".
  std::string last;
  for (const stdfs::path& part : file) {
    if (part.empty() || part == ".") continue;
    last = part.string();
  }
  if (last.empty() || last == ".." || last == "/") last = file.string();
  return format::lossy_utf8(last);
}

std::expected<std::string, std::error_code> read_capped(const stdfs::path& file,
                                                        std::uint64_t size_hint) {
  // Non-blocking, so a FIFO picked by mistake reads as empty instead of hanging the window.
  platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(platform::last_os_error());
  std::string bytes;
  // The hint only sizes the reservation; the loop reads to the end or the cap, whatever stat
  // reported.
  bytes.reserve(static_cast<std::size_t>(std::min(size_hint, kModFileCap)));
  char buffer[1 << 16];
  while (bytes.size() < kModFileCap) {
    const std::size_t want = std::min<std::uint64_t>(sizeof buffer, kModFileCap - bytes.size());
    const std::size_t n = TRY(platform::read_some(fd.get(), std::span(buffer, want)));
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

}  // namespace

std::expected<AddedGeodeMod, GeodeError> add_geode_mod_file(const stdfs::path& game,
                                                            const stdfs::path& file,
                                                            const gd::GdVersion& gd, bool mac) {
  const std::string label = label_of(file);
  const auto read_error = [&](std::error_code ec) {
    return GeodeError{GeodeError::Read{label, ec}};
  };
  const GeodeError not_geode{GeodeError::NotGeodeFile{label}};

  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::unexpected(read_error(platform::last_os_error()));
  if (static_cast<std::uint64_t>(st.st_size) > kModFileCap) return std::unexpected(not_geode);
  const std::string bytes =
      TRY(read_capped(file, static_cast<std::uint64_t>(st.st_size)), read_error);

  const std::string_view platform_key = mac ? "mac" : "win";
  auto manifest = mod_json(bytes);
  if (!manifest) return std::unexpected(not_geode);
  auto info = mod_from_json(*manifest, platform_key);
  // Checked here so that a bad id is reported as NotGeodeFile, not as the writer's server error.
  if (!info || !is_mod_id(info->id)) return std::unexpected(not_geode);

  // Compared before info->gd is moved into the result. A manifest without a game version counts as
  // no match.
  const bool gd_matches =
      info->gd && (*info->gd == "*" || *info->gd == server_gd(gd) || *info->gd == gd.to_string());
  TRY(write_geode_mod(geode_mods_dir(game), info->id, bytes));
  return AddedGeodeMod{std::move(info->id), std::move(info->name), std::move(info->gd), gd_matches};
}

}  // namespace orvik::mods
