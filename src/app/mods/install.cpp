/*
 * Does the blocking work of the mod installs: fetch, write into the game folder, and return one
 * text for the user. Each job body works only on its arguments and touches no shared state of the
 * app, which lets it run on a job thread. The first step that fails ends the job with its message,
 * and on success the text names what was installed.
 */
#include "app/mods/install.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/try.h"
#include "fs/files.h"
#include "mods/echo.h"
#include "mods/geode_install.h"
#include "mods/geode_mod_install.h"
#include "mods/geode_release.h"
#include "mods/orvik_loader.h"
#include "net/sha256.h"

namespace orvik::app::mods {

namespace stdfs = std::filesystem;
namespace om = orvik::mods;

std::string echo_host(const om::EchoSite& site) {
  std::string_view rest = site.address;
  // The scheme has to go first: its colon and slashes would otherwise be taken for the port and
  // the path.
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  // Up to the path, then without the port.
  rest = rest.substr(0, rest.find('/'));
  if (auto colon = rest.rfind(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
  return std::string(rest);
}

InstallResult loader_install_work(const gd::GdVersion& version, const stdfs::path& game,
                                  gd::GdPlatform platform, const om::GeodeServer& server) {
  auto found = om::fetch_latest_geode(version, platform, server);
  if (!found) return std::unexpected(found.error().message());
  // Two layers: the outer one says whether the request worked, the inner one is empty when it
  // worked but no release fits this version.
  if (!*found) return std::unexpected(fmt::format("there's no Geode for {}", version));
  const om::GeodeRelease& release = **found;
  if (auto installed = om::install_geode(game, release); !installed) {
    return std::unexpected(installed.error().message());
  }
  if (release.prerelease) return fmt::format("{} (prerelease)", release.version);
  return release.version;
}

namespace {

std::string write_failure(const fs::IoError& error) {
  return om::write_error(error).message();
}

}  // namespace

InstallResult echo_install_work(const EchoInstall& install) {
  auto bytes = om::download(install.release.url);
  if (!bytes) return std::unexpected(bytes.error().message());
  // The Geode build hands its digest over with the archive and is written among the Geode mods;
  // the rest of the function is for the DLL build.
  if (!install.dll) {
    std::vector<om::ModArchive> archives{
        {install.mod_id, std::move(*bytes), install.release.sha256}};
    if (auto written = om::write_geode_mods(om::geode_mods_dir(install.game), archives); !written) {
      return std::unexpected(written.error().message());
    }
    return install.label;
  }
  // Nothing reaches the game folder before the digest matched.
  if (!net::sha256_matches(*bytes, install.release.sha256)) {
    return std::unexpected(om::GeodeError{om::GeodeError::ChecksumMismatch{}}.message());
  }
  const stdfs::path folder = install.game / om::kEchoFolder;
  TRY(fs::make_dirs(folder), write_failure);
  // The installed version is later read back from this name: the offer looks for the prefix "Echo
  // v", so both must change together.
  const std::string name = fmt::format("Echo v{}.dll", install.release.version);
  // Written under a partial name and then put in place, so the game folder doesn't get a
  // half-written DLL under the real name.
  TRY(fs::write_atomic(folder / name, *bytes, ".orvik-partial"), write_failure);
  // Looked up only now, with the new DLL in place, to learn whether something in this folder
  // already loads it. If so, no loader is added.
  std::optional<om::EchoDll> echo = om::find_echo(install.game);
  if (!echo || echo->loaded) return install.label;
  if (auto loader = om::install_orvik_loader(install.game); !loader) {
    return std::unexpected(loader.error().message());
  }
  return fmt::format("{}, with Orvik Loader", install.label);
}

std::string installed_names(const std::vector<std::string>& names, std::string_view id) {
  if (names.empty()) return std::string(id);
  if (names.size() == 1) return names.front();
  // These views point into `names`, which outlives the join below.
  std::vector<std::string_view> others(names.begin() + 1, names.end());
  return fmt::format("{}, with {}", names.front(), fmt::join(others, ", "));
}

InstallResult index_install_work(const stdfs::path& game, const std::string& id,
                                 const gd::GdVersion& version, bool mac,
                                 const om::GeodeServer& server) {
  auto names = om::install_geode_mod(game, id, version, mac, server);
  if (!names) return std::unexpected(names.error().message());
  return installed_names(*names, id);
}

}  // namespace orvik::app::mods
