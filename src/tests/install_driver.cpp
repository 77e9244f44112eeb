// One install as a program of its own, for the tests that kill it at any moment and start it
// again: a game download (DepotDownloader fetched first when the tools folder lacks it), a
// Geode mod install with its dependency, or a self-update, each against the test's loopback
// server. Every disk change is reported on descriptor 3 as it starts ('b') and once it is done
// ('a'), and every event of the download tool as 'e'; each report then waits for the test's
// go-ahead on descriptor 4, so that the test's kill lands at the moment it picked.
//
//   orvik_install_driver download|mod|update <folder> <server address> <CA file> [<digest>
//   <size>]
//
// Exits 0 when the install finished, 1 when it failed (the reason on standard error).

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "depot/depot_process.h"
#include "depot/fetch.h"
#include "fs/files.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "mods/geode_mod_install.h"
#include "net/request.h"
#include "update/apply.h"
#include "update/release.h"

namespace {

namespace stdfs = std::filesystem;
using namespace orvik;

constexpr int kProgressFd = 3;
constexpr int kGoAheadFd = 4;

void report(char what) {
  (void)!::write(kProgressFd, &what, 1);
  char go = 0;
  while (::read(kGoAheadFd, &go, 1) < 0 && errno == EINTR) {
  }
}

int fail(std::string_view what, const std::string& why) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()), what.data(), why.c_str());
  return 1;
}

int download(const stdfs::path& folder, const std::string& server) {
  const gd::GdVersion version = *gd::GdVersion::from_str("2.2074");
  const instances::Instance instance = instances::Instance::make(
      *InstanceName::from_str("Mine"),
      instances::InstanceConfig{.version = version, .game_folder = std::nullopt},
      folder / "instances" / "Mine");
  if (auto marked = instance.mark_download_started(); !marked) {
    return fail("marking", marked.error().message());
  }
  const stdfs::path tools = folder / "tools";
  stdfs::path program = tools / "DepotDownloader";
  if (!fs::is_file(program)) {
    auto fetched = depot::fetch_depot(tools, depot::DepotSource{.host = server, .log = {}});
    if (!fetched) return fail("fetching DepotDownloader", fetched.error().message());
    program = *fetched;
  }

  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  const depot::DownloadRequest request{.entry = {version, gd::ManifestId{1}},
                                       .dir = instance.game_dir(),
                                       .username = "alice",
                                       .remember_password = true};
  auto process = depot::DepotProcess::start(program, request, [&] {
    std::lock_guard lock(mutex);
    wake = true;
    woken.notify_all();
  });
  if (!process) return fail("starting DepotDownloader", process.error().message());
  for (;;) {
    {
      std::unique_lock lock(mutex);
      woken.wait_for(lock, std::chrono::seconds(1), [&] { return wake; });
      wake = false;
    }
    for (const depot::DepotUpdate& update : process->drain()) {
      if (const auto* exited = update.exited()) {
        if (!exited->success) return fail("downloading", "DepotDownloader failed");
        if (auto finished = instance.mark_download_finished(); !finished) {
          return fail("finishing", finished.error().message());
        }
        return 0;
      }
      report('e');
    }
  }
}

int mod(const stdfs::path& folder, const std::string& server) {
  auto installed = mods::install_geode_mod(folder / "game", "a.b", *gd::GdVersion::from_str("2.2"),
                                           false, mods::GeodeServer{server + "/v1", server});
  if (!installed) return fail("installing a.b", installed.error().message());
  return 0;
}

int self_update(const stdfs::path& folder, const std::string& server, const std::string& digest,
                const std::string& size) {
  const stdfs::path program = folder / "bin" / "orvik";
  // As a start does before anything else.
  update::clean_up_old_files(program);
  const update::Release release{{0, 1, 2}, server + "/orvik.zip", digest, std::stoull(size)};
  auto installed = update::install(release, program, "127.0.0.1");
  if (!installed) return fail("updating", installed.error().message());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return fail("usage", "download|mod|update <folder> <server> <CA file>");
  const std::string_view what = argv[1];
  const stdfs::path folder = argv[2];
  const std::string server = argv[3];
  net::set_trust_store(stdfs::path(argv[4]));
  fs::FileHook hook{.before = [](fs::FileOp, const stdfs::path&) -> std::error_code {
                      report('b');
                      return {};
                    },
                    .after = [](fs::FileOp, const stdfs::path&) { report('a'); }};
  fs::ScopedFileHook reporting(std::move(hook));
  if (what == "download") return download(folder, server);
  if (what == "mod") return mod(folder, server);
  if (what == "update" && argc == 7) return self_update(folder, server, argv[5], argv[6]);
  return fail("usage", "unknown install");
}
