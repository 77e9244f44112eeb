/*
 * Takes the disk from whatever state it is in to a prefix with Steam for Windows started,
 * announcing each step as it begins. setup_wine settles the Wine executable first, since the later
 * steps run through it, then the prefix, then Steam. An existing Wine or prefix is kept, while
 * Steam's installer is downloaded and run on every call. Both fetch helpers work under a .part
 * name and rename at the end, so the final names only appear with complete contents. Helpers
 * return plain error text, to which setup_wine adds what was being attempted.
 */
#include "launch/wine/setup.h"

#include "common/try.h"
#include "fmt/format.h"
#include "fs/files.h"
#include "launch/wine/steam.h"
#include "net/request.h"
#include "platform/process.h"

namespace orvik::launch::wine {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

// Leftovers of an earlier try: a failure here shows again when the step that needs the room runs.
void remove_quietly(const fs::path& path) {
  (void)files::remove_all(path);
}

// Setup reports its failures as text.
constexpr auto as_text = [](const auto& error) { return error.message(); };
constexpr auto os_text = [](std::error_code code) { return files::os_error(code).message(); };

// Downloads, checks and unpacks the configured Wine build into the tools folder.
std::expected<fs::path, std::string> fetch_wine(const fs::path& tools, const WineArchive& archive,
                                                const BytesCallback& on_bytes) {
  TRY(files::make_dirs(tools), as_text);
  fs::path archive_path = tools / fmt::format("{}.tar.xz.part", kWineFolder);
  TRY(download_checked(archive, archive_path, on_bytes));
  // Unpacks into wine-11.21.part, because orvik_wine accepts wine-11.21 as soon as the executable
  // is in it, and a half-unpacked tree could pass for a finished one.
  fs::path unpacking = tools / fmt::format("{}.part", kWineFolder);
  remove_quietly(unpacking);
  // The lambda holds the early returns of these steps, so the archive is deleted whether or not
  // unpacking worked, and only then is the error passed on.
  auto unpacked = [&]() -> std::expected<void, std::string> {
    TRY(files::make_dirs(unpacking), as_text);
    platform::Command tar;
    tar.program = "/usr/bin/tar";
    tar.args = {"-xJf", archive_path.native(), "-C", unpacking.native()};
    // tar's own messages are discarded; a failure is known by its exit status alone.
    tar.in = tar.out = tar.err = platform::Stdio::Null;
    platform::Child child = TRY(platform::spawn(tar), os_text);
    const platform::ExitStatus status = TRY(child.wait(), os_text);
    if (!status.success()) {
      remove_quietly(unpacking);
      return std::unexpected(fmt::format("unpacking it stopped with {}", status.to_string()));
    }
    return {};
  }();
  remove_quietly(archive_path);
  TRY(unpacked);
  fs::path folder = tools / kWineFolder;
  // A folder can exist here without the expected executable in it, and renaming onto a folder that
  // isn't empty fails, so it is cleared first.
  remove_quietly(folder);
  TRY(files::rename(unpacking, folder), as_text);
  // Looks again with the same test as the next start will use. An archive with a different layout
  // matches its digest and unpacks, yet has no executable at the expected path.
  std::optional<fs::path> wine = orvik_wine(tools, archive);
  if (!wine) return std::unexpected(fmt::format("the download has no {}", kWineExecutable));
  return *wine;
}

std::expected<void, std::string> fetch_steam_installer(const fs::path& prefix,
                                                       const SetupSources& sources,
                                                       const BytesCallback& on_bytes) {
  net::Request request = net::download_request(sources.steam_installer, sources.steam_cap);
  request.timeout = sources.steam_timeout;
  // The installer is gathered in memory and written only once the transfer has ended, so a broken
  // download leaves no file in the prefix.
  std::string body;
  const auto keep = [&](std::string_view piece,
                        std::optional<std::uint64_t> total) -> std::expected<void, net::NetError> {
    body.append(piece);
    if (on_bytes) on_bytes(body.size(), total);
    return {};
  };
  const net::Answer answer = TRY(net::read_pieces(request, keep), as_text);
  // No digest of Steam's installer can be known ahead: say where it really came from.
  if (sources.log) sources.log(fmt::format("Steam's installer came from {}", answer.address));
  fs::path drive_c = prefix / "drive_c";
  fs::path part = drive_c / "SteamSetup.part";
  // Each step runs only if the one before it succeeded, so written ends up holding the first
  // error.
  auto written = files::make_dirs(drive_c);
  if (written) written = files::write_durable(part, body);
  if (written) written = files::rename(part, drive_c / "SteamSetup.exe");
  if (!written) return std::unexpected(written.error().message());
  return {};
}

}  // namespace

std::expected<void, std::string> setup_wine(const fs::path& tools, const fs::path& prefix,
                                            const StepCallback& on_step,
                                            const BytesCallback& on_bytes,
                                            const SetupSources& sources) {
  auto step = [&](SetupStep s) {
    if (on_step) on_step(s);
  };
  // A Wine that is found goes straight on to the prefix. If none is found, the setup stops when no
  // archive is configured and downloads the build when one is.
  std::optional<fs::path> wine = orvik_wine(tools, sources.wine_archive);
  if (!wine && !sources.wine_archive) {
    return std::unexpected("Couldn't find Wine: install the wine package");
  }
  if (!wine) {
    step(SetupStep::DownloadingWine);
    wine = TRY(fetch_wine(tools, *sources.wine_archive, on_bytes), [](const std::string& error) {
      return fmt::format("Couldn't download Wine {}: {}", kWineVersion, error);
    });
  }

  const WineSteam steam{*wine, prefix};
  std::error_code ec;
  // system.reg is a registry file that Wine keeps at the root of a prefix; its presence is taken
  // to mean that the prefix has been made.
  if (!fs::is_regular_file(prefix / "system.reg", ec)) {
    step(SetupStep::MakingPrefix);
    TRY(steam.create_prefix(), [](const IoError& error) {
      return fmt::format("Couldn't make Orvik's Wine folder: {}", error.message());
    });
  }

  // on_bytes serves both downloads and counts from zero in each, so the step announced just before
  // tells the caller which one the numbers belong to.
  step(SetupStep::DownloadingSteam);
  TRY(fetch_steam_installer(prefix, sources, on_bytes), [](const std::string& error) {
    return fmt::format("Couldn't download Steam for Windows: {}", error);
  });

  step(SetupStep::InstallingSteam);
  auto installed = steam.run_steam_setup();
  // Deleted before the result is looked at, so that neither outcome leaves the installer behind.
  remove_quietly(prefix / "drive_c" / "SteamSetup.exe");
  if (!installed) {
    return std::unexpected(
        fmt::format("Couldn't install Steam for Windows: {}", installed.error().message()));
  }
  // A zero exit status only says that the installer ended normally, so steam.exe itself is looked
  // for before it is started.
  if (!steam.is_steam_installed()) {
    return std::unexpected("Steam installer finished but Steam isn't there");
  }

  step(SetupStep::StartingSteam);
  TRY(steam.start_steam(), [](const IoError& error) {
    return fmt::format("Couldn't start Steam for Windows: {}", error.message());
  });
  return {};
}

}  // namespace orvik::launch::wine
