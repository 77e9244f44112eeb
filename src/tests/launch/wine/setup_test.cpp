#include "launch/wine/setup.h"

#include <gtest/gtest.h>

#include <mutex>

#include "../../platform/stand_in.h"
#include "../../steam/temp_tree.h"
#include "../../support/files.h"
#include "../../support/https_server.h"
#include "fmt/format.h"
#include "launch/wine/steam.h"
#include "mods/geode_install.h"
#include "net/request.h"
#include "net/sha256.h"
#include "platform/process.h"

namespace orvik::launch::wine {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;
using orvik::testing::WineScript;
using Steps = std::vector<SetupStep>;

// Serves one body, with its length announced or not.
void serve(httplib::Server& http, const std::string& path, std::shared_ptr<const std::string> body,
           bool announce_length = true) {
  // The handler runs long after serve has returned, so it holds the body by shared pointer instead
  // of by reference.
  http.Get(path, [body, announce_length](const httplib::Request&, httplib::Response& res) {
    if (announce_length) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    // A chunked answer carries no Content-Length, so the client can't know the total beforehand.
    res.set_chunked_content_provider(
        "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          // At most 16384 bytes go out per call. A body of 40000 bytes leaves as 16384, 16384 and
          // 7232, and the call at offset 40000 ends the answer.
          std::size_t n = std::min<std::size_t>(16384, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
  });
}

// The order of the members matters: the paths are built from t, so t has to be declared before
// them, and it is destroyed after them.
struct SetupWorld {
  TempTree t;
  fs::path tools = t / "data/tools";
  fs::path prefix = t / "data/wine";
  fs::path built = t / "build/Wine Devel.app/Contents/Resources/wine";
  orvik::testing::HttpsServer server;
  std::unique_ptr<orvik::testing::TrustServer> trust;
  std::shared_ptr<const std::string> archive;
  std::string digest;
  SetupSources sources;
  Steps steps;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> bytes;
  std::vector<std::string> log;

  // A Wine build of stand-ins packed as the real archive is: "Wine Devel.app" at its top.
  explicit SetupWorld(const WineScript& script = {}, bool with_executable = true,
                      bool announce_length = true, std::size_t installer_size = 1000) {
    orvik::testing::write_wine_stand_in(built, script);
    // This must come before tar runs, so that the archive itself lacks the executable.
    if (!with_executable) fs::remove(built / "bin/wine");
    platform::Command tar;
    tar.program = "/usr/bin/tar";
    // With -C the names in the archive start at "Wine Devel.app" and not at the temporary folder,
    // so they unpack to the path setup looks for.
    tar.args = {"-cJf", (t / "wine.tar.xz").native(), "-C", (t / "build").native(),
                "Wine Devel.app"};
    auto packed = platform::run_output(tar);
    // A constructor can't use ASSERT, which returns from the function, so a failed tar is only
    // noted here and the test goes on.
    EXPECT_TRUE(packed && packed->status.success());
    archive = std::make_shared<const std::string>(orvik::testing::read_text(t / "wine.tar.xz"));
    digest = net::hex(net::sha256(*archive));
    serve(server.http(), "/wine.tar.xz", archive, announce_length);
    serve(server.http(), "/SteamSetup.exe",
          std::make_shared<const std::string>(installer_size, 'S'));
    server.start();
    // Made here and not as a member initialiser, since it needs the certificate file of the
    // server. It is kept in the world so that the trust lasts for every run.
    trust = std::make_unique<orvik::testing::TrustServer>(server.ca_file());
    sources.wine_archive = WineArchive{.address = server.url("/wine.tar.xz"), .sha256 = digest};
    sources.steam_installer = server.url("/SteamSetup.exe");
    // The callback keeps this, so a SetupWorld must stay where it was constructed.
    sources.log = [this](std::string_view line) { log.emplace_back(line); };
  }

  std::expected<void, std::string> run() {
    steps.clear();
    bytes.clear();
    return setup_wine(
        tools, prefix, [this](SetupStep s) { steps.push_back(s); },
        [this](std::uint64_t got, std::optional<std::uint64_t> total) {
          bytes.emplace_back(got, total);
        },
        sources);
  }

  // The Wine build as an earlier setup left it, for tests of the later steps.
  void place_wine() const {
    // This has to be the very folder that wine() points into, or setup would download Wine again.
    fs::path folder = tools / "wine-11.21/Wine Devel.app/Contents/Resources/wine";
    fs::create_directories(folder);
    fs::copy(built, folder, fs::copy_options::recursive);
  }

  std::vector<orvik::testing::WineCall> calls() const {
    return orvik::testing::WineStandIn{built}.calls();
  }
  fs::path wine() const { return tools / "wine-11.21" / kWineExecutable; }
};

TEST(WineSetup, FromNothingThenResumedFromDisk) {
  SetupWorld s;
  auto done = s.run();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(s.steps,
            (Steps{SetupStep::DownloadingWine, SetupStep::MakingPrefix, SetupStep::DownloadingSteam,
                   SetupStep::InstallingSteam, SetupStep::StartingSteam}));
  EXPECT_TRUE(fs::is_regular_file(s.wine()));
  // Archive and unpacking folder carry .part names while work goes on; none of them may outlive a
  // finished setup.
  EXPECT_FALSE(fs::exists(s.tools / "wine-11.21.tar.xz.part"));
  EXPECT_FALSE(fs::exists(s.tools / "wine-11.21.part"));
  EXPECT_FALSE(fs::exists(s.prefix / "drive_c/SteamSetup.exe"));
  EXPECT_FALSE(fs::exists(s.prefix / "drive_c/SteamSetup.part"));
  EXPECT_EQ(s.log, std::vector<std::string>{"Steam's installer came from " +
                                            s.server.url("/SteamSetup.exe")});
  // The Wine archive's counts end at its announced size, then the installer's begin again.
  ASSERT_FALSE(s.bytes.empty());
  // The default installer is 1000 bytes long and its length is announced, so the last count is
  // 1000 of 1000.
  EXPECT_EQ(s.bytes.back(), (std::pair<std::uint64_t, std::optional<std::uint64_t>>{1000, 1000}));
  auto archive_end = std::find(
      s.bytes.begin(), s.bytes.end(),
      std::pair<std::uint64_t, std::optional<std::uint64_t>>{s.archive->size(), s.archive->size()});
  EXPECT_NE(archive_end, s.bytes.end());
  std::vector<std::string> firsts;
  // Program and first argument are enough to tell the calls apart, for instance "wineserver -w".
  for (const auto& call : s.calls()) firsts.push_back(call.program + " " + call.args.front());
  // Not an exact count: Steam is started last without being waited for, so its call may not be
  // logged yet. The first four run one after another.
  ASSERT_GE(firsts.size(), 4u);
  EXPECT_EQ(firsts[0], "wine wineboot");
  EXPECT_EQ(firsts[1], "wineserver -w");
  EXPECT_EQ(firsts[2], "wine C:\\SteamSetup.exe");
  EXPECT_EQ(firsts[3], "wine reg");

  // With the Wine build and a prefix there, only Steam's steps run again.
  auto again = s.run();
  // Steam is installed already by the first run, but its installer is fetched and run again all
  // the same.
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(s.steps, (Steps{SetupStep::DownloadingSteam, SetupStep::InstallingSteam,
                            SetupStep::StartingSteam}));
}

TEST(WineSetup, WineDownloadFailuresLeaveNoArchive) {
  struct Case {
    std::string_view name;
    std::function<void(SetupWorld&)> change;
    // The reason is a function because digest and cap texts depend on the world, which doesn't
    // exist when the table is built.
    std::function<std::string(const SetupWorld&)> reason;
  };
  // On a checksum mismatch the text names the digest of the bytes that arrived, not the one that
  // was expected.
  const Case cases[] = {
      {"digest differs",
       [](SetupWorld& s) { s.sources.wine_archive->sha256 = std::string(64, '0'); },
       [](const SetupWorld& s) { return fmt::format("checksum mismatch ({})", s.digest); }},
      {"over the cap", [](SetupWorld& s) { s.sources.wine_archive->cap = 100; },
       [](const SetupWorld&) { return net::over_cap_text(100); }},
      {"no such file",
       [](SetupWorld& s) { s.sources.wine_archive->address = s.server.url("/missing.tar.xz"); },
       [](const SetupWorld&) { return std::string("http status: 404"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupWorld s;
    // The change has to come before run(), which hands the sources to setup_wine.
    c.change(s);
    auto done = s.run();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "Couldn't download Wine 11.21: " + c.reason(s));
    EXPECT_FALSE(fs::exists(s.tools / "wine-11.21.tar.xz.part"));
    EXPECT_FALSE(fs::exists(s.tools / "wine-11.21"));
    EXPECT_EQ(s.steps, Steps{SetupStep::DownloadingWine});
    // A failed Wine download ends the run before the prefix is touched.
    EXPECT_FALSE(fs::exists(s.prefix));
  }
}

TEST(WineSetup, NoAnnouncedLengthGivesNoTotal) {
  SetupWorld s({}, true, false);
  s.sources.steam_installer = s.server.url("/wine.tar.xz");  // unannounced too
  s.sources.steam_cap = 512ull * 1024 * 1024;
  s.sources.wine_archive->sha256 = std::string(64, '0');  // stop after the download
  (void)s.run();
  ASSERT_FALSE(s.bytes.empty());
  for (const auto& [got, total] : s.bytes) EXPECT_EQ(total, std::nullopt);
  // The digest is compared only after the last byte, so the counts still reach the full size
  // although the run fails.
  EXPECT_EQ(s.bytes.back().first, s.archive->size());
}

TEST(WineSetup, UnpackingFailures) {
  // An archive without the executable stays unpacked as wine-11.21.
  SetupWorld missing({}, false);
  auto done = missing.run();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(),
            "Couldn't download Wine 11.21: the download has no Wine "
            "Devel.app/Contents/Resources/wine/bin/wine");
  // The folder already has its final name when the executable is looked for, so the unpacked files
  // remain, while the archive is removed.
  EXPECT_TRUE(fs::is_directory(missing.tools / "wine-11.21/Wine Devel.app"));
  EXPECT_FALSE(fs::exists(missing.tools / "wine-11.21.tar.xz.part"));

  // Bytes tar can't read: archive and unpacking folder both gone.
  SetupWorld broken;
  auto garbage = std::make_shared<const std::string>("not an xz archive");
  serve(broken.server.http(), "/garbage", garbage);
  broken.sources.wine_archive->address = broken.server.url("/garbage");
  // The digest fits the garbage, so the checksum passes and the failure comes from tar.
  broken.sources.wine_archive->sha256 = net::hex(net::sha256(*garbage));
  done = broken.run();
  ASSERT_FALSE(done);
  // GNU tar ends with status 2 on a fatal error; the expected text depends on that.
  EXPECT_EQ(done.error(), "Couldn't download Wine 11.21: unpacking it stopped with exit status: 2");
  EXPECT_FALSE(fs::exists(broken.tools / "wine-11.21.tar.xz.part"));
  EXPECT_FALSE(fs::exists(broken.tools / "wine-11.21.part"));
  EXPECT_FALSE(fs::exists(broken.tools / "wine-11.21"));
}

TEST(WineSetup, LaterStepFailures) {
  WineScript boot_fails;
  boot_fails.wineboot = "exit 1";
  WineScript installs_nothing;
  installs_nothing.installer = "exit 0";
  WineScript installer_fails;
  installer_fails.installer = "exit 3";
  struct Case {
    WineScript script;
    std::size_t installer_size;
    std::string text;
  };
  // The Wine build is in place already: these cases are about the steps after it.
  const Case cases[] = {
      {boot_fails, 1000, "Couldn't make Orvik's Wine folder: wineboot stopped with exit status: 1"},
      {installs_nothing, 1000, "Steam installer finished but Steam isn't there"},
      {installer_fails, 1000,
       "Couldn't install Steam for Windows: Steam's installer stopped with exit status: 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetupWorld s(c.script, true, true, c.installer_size);
    s.place_wine();
    auto done = s.run();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.text);
    // The installer is removed from the prefix whether it failed, installed nothing or never ran.
    EXPECT_FALSE(fs::exists(s.prefix / "drive_c/SteamSetup.exe"));
    for (const auto& call : s.calls()) {
      EXPECT_NE(call.args.front(), std::string(kSteamExe)) << "Steam was started";
    }
  }
}

TEST(WineSetup, SteamInstallerOverItsCap) {
  // One byte more than the cap of 32 MiB: 32 * 1024 * 1024 = 33554432.
  SetupWorld s({}, true, true, 33554433);
  s.place_wine();
  auto done = s.run();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Couldn't download Steam for Windows: " + net::over_cap_text(33554432));
  EXPECT_FALSE(fs::exists(s.prefix / "drive_c/SteamSetup.part"));
  EXPECT_FALSE(fs::exists(s.prefix / "drive_c/SteamSetup.exe"));
  EXPECT_EQ(s.steps, (Steps{SetupStep::MakingPrefix, SetupStep::DownloadingSteam}));
}

TEST(WineSetup, WithoutAnArchiveTheSystemsWineOrNothing) {
  TempTree t;
  orvik::testing::write_wine_stand_in(t / "system");
  SetupSources sources;
  sources.wine_archive = std::nullopt;
  // Nothing is expected to listen there, so the download fails without leaving the machine.
  sources.steam_installer = "https://127.0.0.1:1/never";
  {
    const std::string dirs = (t / "system/bin").native() + ":/usr/bin:/bin";
    orvik::testing::ScopedEnv path("PATH", dirs.c_str());
    EXPECT_EQ(orvik_wine(t / "tools", std::nullopt), t / "system/bin/wine");
    // Once an archive is given, only the build under tools counts. The Wine found through PATH a
    // line earlier is ignored.
    EXPECT_EQ(orvik_wine(t / "tools", WineArchive{}), std::nullopt);
    Steps steps;
    auto done = setup_wine(
        t / "tools", t / "prefix", [&](SetupStep s) { steps.push_back(s); }, {}, sources);
    ASSERT_FALSE(done);
    // Only the start is compared, as the rest is the network error's own wording.
    EXPECT_TRUE(done.error().starts_with("Couldn't download Steam for Windows: ")) << done.error();
    EXPECT_EQ(steps, (Steps{SetupStep::MakingPrefix, SetupStep::DownloadingSteam}));
  }
  orvik::testing::ScopedEnv path("PATH", (t / "nothing").c_str());
  // Both callbacks are left empty, which setup_wine has to accept.
  auto done = setup_wine(t / "tools", t / "prefix", {}, {}, sources);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Couldn't find Wine: install the wine package");
}

}  // namespace
}  // namespace orvik::launch::wine
