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

// Downloads, checks and unpacks the configured Wine build into the tools folder.
std::expected<fs::path, std::string> fetch_wine(const fs::path& tools, const WineArchive& archive,
                                                const BytesCallback& on_bytes) {
  if (auto made = files::make_dirs(tools); !made) return std::unexpected(made.error().message());
  fs::path archive_path = tools / fmt::format("{}.tar.xz.part", kWineFolder);
  TRY(download_checked(archive, archive_path, on_bytes));
  fs::path unpacking = tools / fmt::format("{}.part", kWineFolder);
  remove_quietly(unpacking);
  auto unpacked = [&]() -> std::expected<void, std::string> {
    if (auto made = files::make_dirs(unpacking); !made) {
      return std::unexpected(made.error().message());
    }
    platform::Command tar;
    tar.program = "/usr/bin/tar";
    tar.args = {"-xJf", archive_path.native(), "-C", unpacking.native()};
    tar.in = tar.out = tar.err = platform::Stdio::Null;
    auto child = platform::spawn(tar);
    if (!child) return std::unexpected(files::os_error(child.error()).message());
    auto status = child->wait();
    if (!status) return std::unexpected(files::os_error(status.error()).message());
    if (!status->success()) {
      remove_quietly(unpacking);
      return std::unexpected(fmt::format("unpacking it stopped with {}", status->to_string()));
    }
    return {};
  }();
  remove_quietly(archive_path);
  if (!unpacked) return std::unexpected(unpacked.error());
  fs::path folder = tools / kWineFolder;
  remove_quietly(folder);
  if (auto moved = files::rename(unpacking, folder); !moved) {
    return std::unexpected(moved.error().message());
  }
  std::optional<fs::path> wine = orvik_wine(tools, archive);
  if (!wine) return std::unexpected(fmt::format("the download has no {}", kWineExecutable));
  return *wine;
}

std::expected<void, std::string> fetch_steam_installer(const fs::path& prefix,
                                                       const SetupSources& sources,
                                                       const BytesCallback& on_bytes) {
  net::Request request = net::download_request(sources.steam_installer, sources.steam_cap);
  request.timeout = sources.steam_timeout;
  std::string body;
  auto answer = net::read_pieces(
      request,
      [&](std::string_view piece,
          std::optional<std::uint64_t> total) -> std::expected<void, net::NetError> {
        body.append(piece);
        if (on_bytes) on_bytes(body.size(), total);
        return {};
      });
  if (!answer) return std::unexpected(answer.error().message());
  // No digest of Steam's installer can be known ahead: say where it really came from.
  if (sources.log) sources.log(fmt::format("Steam's installer came from {}", answer->address));
  fs::path drive_c = prefix / "drive_c";
  fs::path part = drive_c / "SteamSetup.part";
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
  std::optional<fs::path> wine = orvik_wine(tools, sources.wine_archive);
  if (!wine && !sources.wine_archive) {
    return std::unexpected("Couldn't find Wine: install the wine package");
  }
  if (!wine) {
    step(SetupStep::DownloadingWine);
    auto fetched = fetch_wine(tools, *sources.wine_archive, on_bytes);
    if (!fetched) {
      return std::unexpected(
          fmt::format("Couldn't download Wine {}: {}", kWineVersion, fetched.error()));
    }
    wine = *fetched;
  }

  const WineSteam steam{*wine, prefix};
  std::error_code ec;
  if (!fs::is_regular_file(prefix / "system.reg", ec)) {
    step(SetupStep::MakingPrefix);
    if (auto made = steam.create_prefix(); !made) {
      return std::unexpected(
          fmt::format("Couldn't make Orvik's Wine folder: {}", made.error().message()));
    }
  }

  step(SetupStep::DownloadingSteam);
  if (auto fetched = fetch_steam_installer(prefix, sources, on_bytes); !fetched) {
    return std::unexpected(fmt::format("Couldn't download Steam for Windows: {}", fetched.error()));
  }

  step(SetupStep::InstallingSteam);
  auto installed = steam.run_steam_setup();
  remove_quietly(prefix / "drive_c" / "SteamSetup.exe");
  if (!installed) {
    return std::unexpected(
        fmt::format("Couldn't install Steam for Windows: {}", installed.error().message()));
  }
  if (!steam.is_steam_installed()) {
    return std::unexpected("Steam installer finished but Steam isn't there");
  }

  step(SetupStep::StartingSteam);
  if (auto started = steam.start_steam(); !started) {
    return std::unexpected(
        fmt::format("Couldn't start Steam for Windows: {}", started.error().message()));
  }
  return {};
}

}  // namespace orvik::launch::wine
