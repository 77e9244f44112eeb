/*
 * Runs the updater through whole app frames against an HTTPS server on this machine, and checks
 * the log, the notices and the state it ends in. A test either lets a check read the feed or puts
 * an Offered release into the updater's state by hand, then sends the click as an action of a
 * frame. Network work goes on beside the frames and reports by wake-ups, so the two run helpers
 * alternate a frame with a wait until the state moves on. The feed, its certificate and the
 * options have to be in place before the app is first used.
 */
#include "app/updates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "../mods/package_writer.h"
#include "../support/https_server.h"
#include "fmt/format.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "net/sha256.h"
#include "update/version.h"

namespace orvik::app::test {
namespace {

namespace stdfs = std::filesystem;
using update::Release;

// Compares whole lines, so a message that ends in text from the system can't be looked up with
// this.
bool logged(const App& app, std::string_view line) {
  return std::ranges::find(app.activity.log, line) != app.activity.log.end();
}

// Frames until the updater leaves the state it is in, each after a wake-up.
template <class State>
void run_until_not(FrameHarness& h) {
  for (int i = 0; i < 2000 && std::holds_alternative<State>(h.app().updater.state); ++i) {
    // Counted before the frame, so a wake-up that arrives while the frame runs already satisfies
    // the wait below and isn't lost.
    int seen = h.wakes.count();
    h.frame();
    if (std::holds_alternative<State>(h.app().updater.state)) h.wakes.wait_for(seen + 1);
  }
  // A failed assertion here leaves this helper but not the calling test, which goes on to its own
  // checks.
  ASSERT_FALSE(std::holds_alternative<State>(h.app().updater.state));
}

// The release site: one handler gives the feed, the other the archive. The answers are written
// without the lock, so offer() and serve() have to come before the request that reads them.
class Feed {
 public:
  Feed() {
    server_.http().Get("/download/latest.json",
                       [this](const httplib::Request&, httplib::Response& res) {
                         std::unique_lock lock(mutex_);
                         // Parks the server's thread while the feed is held. With the feed open
                         // the condition is true at once and the answer goes straight out.
                         released_.wait(lock, [&] { return open_; });
                         res.set_content(body_, "application/json");
                       });
    server_.http().Get("/orvik.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive_, "application/zip");
    });
    server_.start();
  }
  // Runs before the members are destroyed, so that a handler still parked on the condition can
  // return while the server shuts down.
  ~Feed() { open(); }
  void offer(std::string_view version) {
    // The braces nest into objects: "files", then the archive's name, then its version, url and
    // sha256. CheckOutcomes expects that archive name in the error for a bad version.
    body_ = nlohmann::json{{"files",
                            {{"orvik-linux-x86_64.zip",
                              {{"version", version},
                               {"url", server_.url("/orvik.zip")},
                               {"sha256", std::string(64, '0')}}}}}}
                .dump();
  }
  // Has to come before the check sends its request; an answer already given can't be held back.
  void hold() { open_ = false; }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }
  std::string host() const { return fmt::format("127.0.0.1:{}", server_.port()); }
  // The digest is computed from the bytes served, so the release passes the checksum unless the
  // test changes it. Its version is one step above the 0.1.1 that runs.
  Release serve(std::string archive) {
    archive_ = std::move(archive);
    return Release{{0, 1, 2}, server_.url("/orvik.zip"), orvik::net::hex(net::sha256(archive_)), 0};
  }
  const stdfs::path& ca() const { return server_.ca_file(); }

 private:
  // Before the server, so a request still in flight when a test ends finds them.
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = true;
  std::string body_;
  std::string archive_;
  orvik::testing::HttpsServer server_;
};

TEST(Updater, CheckOutcomes) {
  struct Case {
    const char* feed;
    const char* log;
    bool offered;
  };
  // Against the running 0.1.1, the same version and an older one both count as up to date, and
  // 0.1.2 is offered. The two-part 0.1 is an error; it isn't read as 0.1.0.
  for (const Case& c : {Case{"0.1.1", "Orvik 0.1.1 is up to date", false},
                        Case{"0.0.9", "Orvik 0.1.1 is up to date", false},
                        Case{"0.1.2", "Orvik 0.1.2 is out, you have 0.1.1", true},
                        Case{"0.1",
                             "Couldn't check for Orvik updates: orvik-linux-x86_64.zip's "
                             "version: \"0.1\" isn't a version like 1.2.3",
                             false}}) {
    Feed feed;
    orvik::testing::TrustServer trust(feed.ca());
    feed.offer(c.feed);
    FrameHarness h;
    h.options.update.check = true;
    h.options.update.site = feed.host();
    run_until_not<Updater::Checking>(h);
    EXPECT_TRUE(logged(h.app(), c.log)) << c.feed;
    EXPECT_EQ(std::holds_alternative<Updater::Offered>(h.app().updater.state), c.offered);
  }
}

TEST(Updater, PollWhileCheckingChangesNothing) {
  Feed feed;
  orvik::testing::TrustServer trust(feed.ca());
  feed.offer("0.1.2");
  feed.hold();
  FrameHarness h;
  h.options.update.check = true;
  h.options.update.site = feed.host();
  // The held answer keeps the updater in Checking for this whole frame, so the click is certain to
  // meet that state.
  h.frame({Action{Action::InstallUpdate{}}});
  EXPECT_TRUE(std::holds_alternative<Updater::Checking>(h.app().updater.state));
  EXPECT_FALSE(logged(h.app(), "Orvik 0.1.2 is out, you have 0.1.1"));
  feed.open();
  run_until_not<Updater::Checking>(h);
  // Offered and not Installing: the early click wasn't remembered until the check ended.
  EXPECT_TRUE(std::holds_alternative<Updater::Offered>(h.app().updater.state));
}

// Frames until the install job's result was taken; the notices on the way.
std::vector<Notice> run_install(FrameHarness& h) {
  // The caller has already run the frame that started the install. Notices of that frame aren't
  // collected here.
  std::vector<Notice> toasts;
  for (int i = 0; i < 2000 && h.app().updater.installing(); ++i) {
    int seen = h.wakes.count();
    auto f = h.frame();
    toasts.insert(toasts.end(), f.toasts.begin(), f.toasts.end());
    if (h.app().updater.installing()) h.wakes.wait_for(seen + 1);
  }
  EXPECT_FALSE(h.app().updater.installing());
  return toasts;
}

// Shared between a test and the relaunch function, which reads fail at each call, so a test can
// switch between refusal and success while the app runs.
struct Relaunches {
  std::vector<stdfs::path> started;
  std::optional<std::errc> fail;
};

void stub_relaunch(FrameHarness& h, const std::shared_ptr<Relaunches>& r) {
  h.options.update.relaunch = [r](const stdfs::path& p) -> std::expected<void, std::error_code> {
    // A refused start returns before it is recorded, so the list holds successful starts alone.
    if (r->fail) return std::unexpected(std::make_error_code(*r->fail));
    r->started.push_back(p);
    return {};
  };
}

TEST(Updater, InstallOutcomes) {
  Feed feed;
  orvik::testing::TrustServer trust(feed.ca());
  FrameHarness h;
  auto relaunches = std::make_shared<Relaunches>();
  stub_relaunch(h, relaunches);
  const stdfs::path exe = *h.options.update.executable;
  ASSERT_TRUE(fs::make_dirs(exe.parent_path()));
  ASSERT_TRUE(fs::write_durable(exe, "old"));

  // Nothing on offer: nothing happens.
  EXPECT_TRUE(h.frame({Action{Action::InstallUpdate{}}}).toasts.empty());
  EXPECT_TRUE(std::holds_alternative<Updater::Idle>(h.app().updater.state));

  // A download that doesn't match its digest.
  Release wrong = feed.serve("not a zip");
  // The archive isn't a zip either, yet the notice expected below is about the checksum: the
  // digest is compared before the archive is unpacked.
  wrong.sha256 = std::string(64, 'f');
  h.app().updater.state = Updater::Offered{wrong};
  h.frame({Action{Action::InstallUpdate{}}});
  EXPECT_TRUE(logged(h.app(), fmt::format("Downloading Orvik 0.1.2 from {}", update::kSiteHost)));
  ASSERT_TRUE(h.app().updater.installing());
  // A second click while installing starts nothing. The job may end before that frame, which
  // then takes its outcome: its notices count too.
  std::vector<Notice> toasts = h.frame({Action{Action::InstallUpdate{}}}).toasts;
  for (Notice& n : run_install(h)) toasts.push_back(std::move(n));
  EXPECT_EQ(toasts, std::vector{Notice::failure(
                        "Couldn't update Orvik: the download doesn't match its checksum")});
  EXPECT_TRUE(std::holds_alternative<Updater::Idle>(h.app().updater.state));
  EXPECT_EQ(*fs::read_file(exe), "old");

  // An archive that can't be fetched names the configured site.
  h.app().updater.site = "https://127.0.0.1:1";
  Release gone = wrong;
  gone.url = "https://127.0.0.1:1/orvik.zip";
  h.app().updater.state = Updater::Offered{gone};
  h.frame({Action{Action::InstallUpdate{}}});
  EXPECT_TRUE(logged(h.app(), "Downloading Orvik 0.1.2 from https://127.0.0.1:1"));
  toasts = run_install(h);
  ASSERT_EQ(toasts.size(), 1u);
  // Compared only up to the last colon, since the connection error's own words follow it.
  EXPECT_TRUE(
      toasts[0].text.starts_with("Couldn't update Orvik: couldn't reach https://127.0.0.1:1: "))
      << toasts[0].text;
  EXPECT_EQ(*fs::read_file(exe), "old");

  // Installed, but the new copy can't be started.
  relaunches->fail = std::errc::permission_denied;
  h.app().updater.state =
      Updater::Offered{feed.serve(orvik::testing::make_zip({{"orvik", "new"}}))};
  h.frame({Action{Action::InstallUpdate{}}});
  toasts = run_install(h);
  ASSERT_EQ(toasts.size(), 1u);
  // Not a failure: the new program is already in place, as the file's content shows, and just
  // reopening it is left to the user.
  EXPECT_FALSE(toasts[0].failed);
  EXPECT_TRUE(toasts[0].text.starts_with("Updated to Orvik 0.1.2. Reopen Orvik to use it ("))
      << toasts[0].text;
  EXPECT_EQ(*fs::read_file(exe), "new");

  // Installed and started: the run ends.
  relaunches->fail.reset();
  h.app().updater.state =
      Updater::Offered{feed.serve(orvik::testing::make_zip({{"orvik", "newer"}}))};
  h.frame({Action{Action::InstallUpdate{}}});
  EXPECT_TRUE(run_install(h).empty());
  EXPECT_TRUE(h.app().updater.relaunched());
  EXPECT_TRUE(h.frame().quit);
  // Two installs asked for a relaunch, but the first was refused and so left no entry.
  EXPECT_EQ(relaunches->started, std::vector{exe});
  EXPECT_EQ(*fs::read_file(exe), "newer");
}

TEST(Updater, Refusals) {
  FrameHarness h;
  make_instance(h, "A", "2.2");
  h.app().updater.state = Updater::Offered{Release{{0, 1, 2}, "https://x", "", 0}};
  record_game(h.app(), "A");
  for (Action a : {Action{Action::InstallUpdate{}}, Action{Action::MoveToApplications{}}}) {
    EXPECT_EQ(h.frame({a}).toasts, std::vector{Notice::failure("Close Geometry Dash first")});
  }
  // A refusal keeps the offer, so the same click can work once the game is closed.
  EXPECT_TRUE(std::holds_alternative<Updater::Offered>(h.app().updater.state));
}

TEST(Updater, MoveToApplications) {
  FrameHarness h;
  auto relaunches = std::make_shared<Relaunches>();
  stub_relaunch(h, relaunches);
  const stdfs::path exe = *h.options.update.executable;
  const stdfs::path bin = h.home() / ".local" / "bin";

  // A failed copy: the program file isn't there.
  auto failed = h.frame({Action{Action::MoveToApplications{}}}).texts();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("Couldn't move Orvik to ~/.local/bin: ")) << failed[0];

  ASSERT_TRUE(fs::make_dirs(exe.parent_path()));
  ASSERT_TRUE(fs::write_durable(exe, "program", static_cast<stdfs::perms>(0755)));
  // Never while an update installs. The install is held until the frame has run: one that
  // ended first would be taken as a finished update.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  h.app().updater.state = Updater::Installing{
      platform::Job<std::expected<stdfs::path, std::string>>::spawn(
          h.wakes.waker(),
          [released] {
            released.wait();
            return std::expected<stdfs::path, std::string>(std::unexpected("x"));
          }),
      {0, 1, 2}};
  EXPECT_EQ(h.frame({Action{Action::MoveToApplications{}}}).toasts,
            std::vector{Notice::failure("Wait for the update to finish")});
  EXPECT_TRUE(stdfs::exists(exe));
  // The job's thread is let go before its Job is replaced. Setting Idle by hand then drops the
  // result "x", which would otherwise add a notice to the next frame.
  release.set_value();
  h.app().updater.state = Updater::Idle{};

  relaunches->fail = std::errc::permission_denied;
  auto moved = h.frame({Action{Action::MoveToApplications{}}});
  ASSERT_EQ(moved.toasts.size(), 1u);
  EXPECT_FALSE(moved.toasts[0].failed);
  EXPECT_TRUE(moved.toasts[0].text.starts_with(
      fmt::format("Moved Orvik to {}. Open it from there (", (bin / "orvik").string())))
      << moved.toasts[0].text;
  EXPECT_FALSE(moved.quit);
  // The old copy goes even though the relaunch failed, because the program is already complete in
  // its new place.
  EXPECT_FALSE(stdfs::exists(exe));
  EXPECT_EQ(*fs::read_file(bin / "orvik"), "program");

  // From inside nothing happens; from outside again the relaunch ends this run.
  h.options.update.executable = bin / "orvik";
  h.app().options.update.executable = bin / "orvik";
  EXPECT_TRUE(h.frame({Action{Action::MoveToApplications{}}}).toasts.empty());
  // The app's own options decide where the program counts as running from, so changing them is
  // enough to be outside again. The target file exists by now, so this move also covers replacing
  // it.
  h.app().options.update.executable = exe;
  ASSERT_TRUE(fs::write_durable(exe, "program 2", static_cast<stdfs::perms>(0755)));
  relaunches->fail.reset();
  auto done = h.frame({Action{Action::MoveToApplications{}}});
  EXPECT_TRUE(done.toasts.empty());
  EXPECT_TRUE(done.quit);
  EXPECT_EQ(relaunches->started, std::vector{bin / "orvik"});
  EXPECT_EQ(*fs::read_file(bin / "orvik"), "program 2");
}

}  // namespace
}  // namespace orvik::app::test
