// The mod manager inside the controller, frame by frame through the harness: the refresh
// clock, the one install at a time and its notices, the Echo fetch and offer, Echo's loader
// before a start, and the Geode loader actions.

#include "app/mods/manager.h"

#include <gtest/gtest.h>

#include <future>

#include "../frame_harness.h"
#include "app/mods/coordinator.h"
#include "app/play/coordinator.h"
#include "mod_fixtures.h"
#include "mod_sites.h"
#include "mods/geode_install.h"
#include "mods/orvik_loader.h"
#include "test_support/temp_dir.h"

namespace orvik::app::mods {
namespace {

using namespace std::chrono_literals;
using app::test::FrameHarness;
using app::test::FrameResult;
using app::test::make_instance;
using app::test::name;
using app::test::record_game;
using mods::test::ModSites;
using test_support::TempDir;
using testing::contents;
using testing::write_text;
namespace stdfs = std::filesystem;

// Only builds the path of an instance that keeps its game in the launcher's own data folder. An
// imported instance has its game elsewhere.
stdfs::path game_of(FrameHarness& h, std::string_view instance) {
  return h.data() / "instances" / std::string(instance) / "game";
}

// The instance must already be in the library. The result refers to the library's own entry, so
// the tests look it up again for each use and don't keep it from frame to frame.
const instances::Instance& loaded(FrameHarness& h, std::string_view instance) {
  const instances::Instance* found = h.app().library.find(name(instance));
  EXPECT_NE(found, nullptr) << instance;
  return *found;
}

// Frames, each after a wake-up, until `done` holds; the toasts of those frames.
std::vector<Notice> frames_until(FrameHarness& h, const std::function<bool()>& done) {
  std::vector<Notice> toasts;
  while (!done()) {
    // Read before the frame, so that a wake-up arriving while the frame runs still counts. Read
    // afterwards, it would include that wake-up, and the wait below would be for another one that
    // may never come.
    int seen = h.wakes.count();
    FrameResult frame = h.frame();
    toasts.insert(toasts.end(), frame.toasts.begin(), frame.toasts.end());
    // The frame itself may have finished the work, and then no further wake-up needs to come.
    if (done()) break;
    if (!h.wakes.wait_for(seen + 1)) {
      ADD_FAILURE() << "the background work never finished";
      break;
    }
  }
  return toasts;
}

// Frames until the running install is taken.
std::vector<Notice> finish_install(FrameHarness& h) {
  return frames_until(h, [&] { return !h.app().mods.task; });
}

// An install that runs until the test lets it end.
class HeldInstall {
 public:
  GeodeTask task(std::string_view instance, std::optional<ModRef> mod,
                 const platform::Waker& waker) {
    // The job gets its own copy of the shared future and blocks on it, so it counts as running
    // until finish is called.
    return GeodeTask{
        name(instance), std::move(mod),
        platform::Job<InstallResult>::spawn(waker, [result = result_] { return result.get(); })};
  }
  void finish(InstallResult result) {
    // Setting a promise twice throws, and the destructor calls finish again after a test already
    // has. The flag makes the second call do nothing.
    if (!done_) promise_.set_value(std::move(result));
    done_ = true;
  }
  // Ends a job the test never finished. Without a result the promise would be broken as it is
  // destroyed, and get() would throw inside the job.
  ~HeldInstall() { finish(std::unexpected("stopped")); }

 private:
  std::promise<InstallResult> promise_;
  // Initialised from promise_, so it has to be declared after it.
  std::shared_future<InstallResult> result_ = promise_.get_future().share();
  bool done_ = false;
};

Action mod_change(std::string_view instance, ModChange change) {
  return Action{Action::ChangeMods{name(instance), std::move(change)}};
}

// ---- The refresh ----

TEST(ModManagerRefresh, RunsOnTheFirstFrameThenEveryTwoWholeSeconds) {
  FrameHarness h;
  auto now = std::chrono::steady_clock::time_point{} + 100s;
  // The clock reads the local variable by reference, so assigning to `now` moves the manager's
  // time and the test never has to sleep.
  h.options.mods.clock = [&now] { return now; };
  make_instance(h, "A", "2.2");
  const stdfs::path game = game_of(h, "A");
  test::game_exe(game);
  test::geode_loader(game);
  auto mod_ids = [&] { return test::describe(h.app().mods.cache.mods_state(loaded(h, "A"))); };

  const auto start = now;
  h.frame();
  EXPECT_EQ(h.app().mods.cache.refreshed_at, start);
  EXPECT_EQ(mod_ids(), "Geode[]");

  // The mod is on disk from here on, but at 1.9 seconds the cached list is still shown. Exactly
  // 2.0 seconds is enough to read the folder again.
  test::geode_mod(game, "dev.new");
  now = start + 1900ms;
  h.frame();
  EXPECT_EQ(h.app().mods.cache.refreshed_at, start);
  EXPECT_EQ(mod_ids(), "Geode[]");

  now = start + 2000ms;
  h.frame();
  EXPECT_EQ(h.app().mods.cache.refreshed_at, now);
  EXPECT_EQ(mod_ids(), "Geode[dev.new]");

  // An action, even one without a notice, makes the next frame read again at once.
  test::geode_mod(game, "dev.newer");
  // The clock stands still from here on, so only the action can cause the new read. The first
  // frame carries out the action, and the second one reads the folder.
  h.frame({Action{Action::SetDefaultInstance{name("A")}}});
  h.frame();
  EXPECT_EQ(mod_ids(), "Geode[dev.new, dev.newer]");

  // So does a notice that came without an action.
  test::geode_mod(game, "dev.newest");
  h.app().activity.notice(Notice{"something happened"});
  h.frame();
  // The frame that meets the notice still shows the old list and only marks it as out of date, so
  // the new mod appears one frame later.
  EXPECT_EQ(mod_ids(), "Geode[dev.new, dev.newer]");
  h.frame();
  EXPECT_EQ(mod_ids(), "Geode[dev.new, dev.newer, dev.newest]");
}

// ---- Installs ----

TEST(ModManagerInstalls, PollInstallQueuesOneNoticePerOutcome) {
  struct Case {
    std::optional<ModRef> mod;
    InstallResult result;
    Notice expected;
  };
  // A task without a mod is an install of the Geode loader. On success the notice takes the names
  // from the job's result, such as "Mod A, with Lib B"; on failure the result holds only the
  // reason, so the name comes from the ModRef, or is "Geode" for the loader.
  const Case cases[] = {
      {std::nullopt, "4.1.0 (prerelease)", Notice{"Installed Geode 4.1.0 (prerelease) into \"A\""}},
      {std::nullopt, std::unexpected("there's no Geode for 2.3"),
       Notice::failure("Couldn't install Geode: there's no Geode for 2.3")},
      {ModRef{"dev.a", "Mod A"}, "Mod A, with Lib B",
       Notice{"Installed Mod A, with Lib B into \"A\""}},
      {ModRef{"didaz.ovar", "Echo"}, std::unexpected("checksum mismatch"),
       Notice::failure("Couldn't install Echo: checksum mismatch")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.text);
    app::test::CountingWaker wakes;
    ModManager manager;
    Activity activity;
    manager.task.emplace(GeodeTask{
        name("A"), c.mod,
        platform::Job<InstallResult>::spawn(wakes.waker(), [r = c.result] { return r; })});
    // poll_install is called by hand here, so the result has to be in before the first call.
    ASSERT_TRUE(wakes.wait_for(1));
    manager.poll_install(activity);
    EXPECT_FALSE(manager.task);
    EXPECT_EQ(activity.notices, std::vector{c.expected});
    // The first poll cleared the task, so a second one must not announce the same outcome again.
    manager.poll_install(activity);
    EXPECT_EQ(activity.notices.size(), 1u);
  }
}

TEST(ModManagerInstalls, OneInstallAtATime) {
  FrameHarness h;
  make_instance(h, "A", "2.2");
  make_instance(h, "Old", "2.113");
  test::game_exe(game_of(h, "A"));
  test::geode_loader(game_of(h, "A"));
  test::game_exe(game_of(h, "Old"));
  // Filled in by hand so that there is an Echo build for "Old". Its install below is then refused
  // because of the running one, not for want of a release.
  h.app().mods.echo.state =
      EchoFetch::Done{orvik::mods::EchoReleases{{}, orvik::mods::EchoRelease{"1.2", {}, "u", "d"}}};
  // Declared after the harness, so it is destroyed first and gives the job its result while the
  // harness and its waker still exist.
  HeldInstall held;
  h.app().mods.task.emplace(held.task("A", std::nullopt, h.wakes.waker()));
  // The held task names "A" and has no mod, which makes it a loader install there. "Old" isn't
  // affected, and 2.113 has no Geode in any case.
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::InstallingGeode);
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "Old")), ModLoader::NoGeode);

  // The one slot is shared by the loader, index mods and Echo, and by all instances. The refusal
  // also comes before the instance is looked up: "Nope" doesn't exist and still gets the same
  // answer.
  const std::pair<std::string_view, Action> starts[] = {
      {"InstallGeode", Action{Action::InstallGeode{name("A")}}},
      {"RemoveLoader", Action{Action::RemoveLoader{name("A")}}},
      {"InstallIndexMod", mod_change("A", {ModChange::InstallIndexMod{"dev.a", "Mod A"}})},
      {"InstallIndexMod for no instance",
       mod_change("Nope", {ModChange::InstallIndexMod{"x", "X"}})},
      {"InstallEcho", mod_change("Old", {ModChange::InstallEcho{}})},
  };
  for (const auto& [label, action] : starts) {
    SCOPED_TRACE(label);
    EXPECT_EQ(h.frame({action}).toasts, std::vector{Notice::failure("Another install is running")});
  }
  EXPECT_TRUE(stdfs::exists(game_of(h, "A") / "Geode.dll"));
  // An update of the launcher is held back by the same task, but with its own message.
  EXPECT_EQ(h.frame({Action{Action::InstallUpdate{}}}).toasts,
            std::vector{Notice::failure("Wait for the mod install to finish")});

  // The held install writes no files. "A" counts as having Geode afterwards because the loader was
  // put there at the start of the test.
  held.finish("4.1.0");
  EXPECT_EQ(finish_install(h), std::vector{Notice{"Installed Geode 4.1.0 into \"A\""}});
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::GeodeInstalled);
}

TEST(ModManagerInstalls, TheLoaderAndAnIndexModEndToEnd) {
  ModSites sites;
  sites.loader("4.1.0", false);
  sites.mod("dev.a", {"dev.b", "dev.c"});
  sites.mod("dev.b");
  sites.mod("dev.c");
  FrameHarness h;
  h.options.mods.sources = sites.sources();
  make_instance(h, "A", "2.2");
  test::game_exe(game_of(h, "A"));
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::GeodeInstallable);

  // A start shows no toast, just a line in the log. The notice comes with the result, in the frame
  // that takes it.
  EXPECT_TRUE(h.frame({Action{Action::InstallGeode{name("A")}}}).toasts.empty());
  EXPECT_EQ(h.app().activity.log.back(), "Installing Geode into \"A\"");
  // Busy before any file changed: the cache reads Geode mods for it.
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::InstallingGeode);
  EXPECT_EQ(finish_install(h), std::vector{Notice{"Installed Geode 4.1.0 into \"A\""}});
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::GeodeInstalled);

  EXPECT_TRUE(
      h.frame({mod_change("A", {ModChange::InstallIndexMod{"dev.a", "Mod A"}})}).toasts.empty());
  // The log line is written before anything is downloaded, so it uses the name and id from the
  // action. The notice at the end uses the names the install came back with, "Name of dev.a"
  // instead of "Mod A".
  EXPECT_EQ(h.app().activity.log.back(), "Installing Mod A (dev.a) into \"A\"");
  // An index install leaves the loader as it was.
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "A")), ModLoader::GeodeInstalled);
  EXPECT_EQ(
      finish_install(h),
      std::vector{Notice{"Installed Name of dev.a, with Name of dev.c, Name of dev.b into \"A\""}});
}

TEST(ModManagerInstalls, StartsAreRefusedWhereTheyCannotRun) {
  FrameHarness h;
  make_instance(h, "NoGeode", "2.2");
  make_instance(h, "Open", "2.2");
  test::game_exe(game_of(h, "NoGeode"));
  test::game_exe(game_of(h, "Open"));
  test::geode_loader(game_of(h, "Open"));
  // Makes the app believe that the launcher started a game for "Open". That instance has Geode, so
  // the running game is the only reason left to refuse.
  record_game(h.app(), "Open");
  EXPECT_EQ(h.frame({mod_change("NoGeode", {ModChange::InstallIndexMod{"dev.a", "Mod A"}})}).toasts,
            std::vector{Notice::failure("Install Geode first")});
  EXPECT_EQ(h.frame({mod_change("Open", {ModChange::InstallIndexMod{"dev.a", "Mod A"}})}).toasts,
            std::vector{Notice::failure("Close the game first")});
  // A loader install for an instance nobody has does nothing.
  EXPECT_TRUE(h.frame({Action{Action::InstallGeode{name("Nope")}}}).toasts.empty());
  // None of the refused starts may leave a task behind, as that would block every later install.
  EXPECT_FALSE(h.app().mods.task);
}

// ---- The Geode loader's actions while the game runs or an install writes ----

TEST(GeodeLoaderActions, NeverChangeGeodesFilesUnderTheGameOrAnInstall) {
  struct Case {
    std::string_view label;
    std::function<void(FrameHarness&)> busy;
    Action action;
    Notice expected;
  };
  // A running game is known in two ways: the launcher started it, or a process runs from the
  // instance's game folder. Either one has to stop both actions.
  auto open_by_launcher = [](FrameHarness& h) { record_game(h.app(), "A"); };
  auto open_outside = [](FrameHarness& h) { h.set_running_games({game_of(h, "A")}); };
  HeldInstall held;
  // The install is for "B", yet it also stops a removal in "A".
  auto installing_elsewhere = [&held](FrameHarness& h) {
    h.app().mods.task.emplace(held.task("B", ModRef{"dev.x", "X"}, h.wakes.waker()));
  };
  const Case cases[] = {
      {"remove, the launcher's game runs", open_by_launcher,
       Action{Action::RemoveLoader{name("A")}}, Notice::failure("Close the game first")},
      {"remove, a game runs from the folder", open_outside, Action{Action::RemoveLoader{name("A")}},
       Notice::failure("Close the game first")},
      {"remove, an install runs", installing_elsewhere, Action{Action::RemoveLoader{name("A")}},
       Notice::failure("Another install is running")},
      {"install, the launcher's game runs", open_by_launcher,
       Action{Action::InstallGeode{name("A")}}, Notice::failure("Close the game first")},
      {"install, a game runs from the folder", open_outside,
       Action{Action::InstallGeode{name("A")}}, Notice::failure("Close the game first")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    make_instance(h, "A", "2.2");
    make_instance(h, "B", "2.2");
    test::game_exe(game_of(h, "A"));
    // The removals start with Geode in place and the installs without it. Comparing the file
    // before and after thus shows that nothing was deleted in the first and nothing added in the
    // second.
    if (std::holds_alternative<Action::RemoveLoader>(c.action.value))
      test::geode_loader(game_of(h, "A"));
    h.app();
    c.busy(h);
    // Taken after the busy state is set up, so the comparison below covers the action alone. In
    // the case with a running install a task already exists and has to stay.
    const bool had_geode = stdfs::exists(game_of(h, "A") / "Geode.dll");
    const bool had_task = h.app().mods.task.has_value();
    EXPECT_EQ(h.frame({c.action}).toasts, std::vector{c.expected});
    EXPECT_EQ(stdfs::exists(game_of(h, "A") / "Geode.dll"), had_geode);
    EXPECT_EQ(h.app().mods.task.has_value(), had_task);
    h.app().mods.task.reset();
  }
}

TEST(GeodeLoaderActions, RemoveTakesGeodeOutOfOwnFoldersOnly) {
  // Declared before the harness, so the folder is still there for as long as the app refers to it.
  TempDir outside;
  test::game_exe(outside.path());
  test::geode_loader(outside.path());
  FrameHarness h;
  make_instance(h, "A", "2.2");
  test::game_exe(game_of(h, "A"));
  test::geode_loader(game_of(h, "A"));
  test::geode_mod(game_of(h, "A"), "dev.kept");
  // Created through the store because the config needs a game_folder. That is what makes the
  // instance an imported one, whose files belong to somebody else.
  auto added = instances::InstanceStore(h.data()).create(
      name("Imported"), instances::InstanceConfig{.version = app::test::version("2.204"),
                                                  .game_folder = outside.path(),
                                                  .platform = gd::GdPlatform::Windows,
                                                  .linked = false});
  ASSERT_TRUE(added);
  h.app();
  // Geode in an imported folder is still recognised; only changing it is refused.
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "Imported")), ModLoader::GeodeInstalled);
  EXPECT_EQ(h.frame({Action{Action::RemoveLoader{name("Imported")}}}).toasts,
            std::vector{Notice::failure("Orvik doesn't change imported installs")});
  EXPECT_TRUE(stdfs::exists(outside / "Geode.dll"));
  EXPECT_EQ(h.frame({Action{Action::RemoveLoader{name("A")}}}).toasts,
            std::vector{Notice{"Removed Geode from \"A\""}});
  EXPECT_FALSE(stdfs::exists(game_of(h, "A") / "Geode.dll"));
  // Removing the loader leaves the mods, so they are there again if Geode is put back.
  EXPECT_TRUE(stdfs::exists(game_of(h, "A") / "geode" / "mods" / "dev.kept.geode"));
  // Without Geode an imported 2.204 can't get it from here.
  stdfs::remove(outside / "Geode.dll");
  // No frame runs between the deletion and this check, so the answer follows the folder as it is
  // now and not the last refresh.
  EXPECT_EQ(h.app().mods.mod_loader(loaded(h, "Imported")), ModLoader::NoGeode);
}

// ---- Echo ----

TEST(EchoFetchInApp, AFailedFetchLogsOnceAndNeverOffers) {
  FrameHarness h;
  h.options.mods.fetch_echo = true;
  // Nothing listens on port 1.
  h.options.mods.sources.echo = orvik::mods::EchoSite{"https://127.0.0.1:1"};
  make_instance(h, "Old", "2.113");
  test::game_exe(game_of(h, "Old"));
  h.app();
  // Only the start of the line is compared, as the reason after it depends on the system. The host
  // is shown without its port.
  auto failed_lines = [&] {
    return std::count_if(h.app().activity.log.begin(), h.app().activity.log.end(),
                         [](const std::string& line) {
                           return line.starts_with("Couldn't check 127.0.0.1 for Echo: ");
                         });
  };
  frames_until(
      h, [&] { return !std::holds_alternative<EchoFetch::Running>(h.app().mods.echo.state); });
  // A failed fetch goes back to Idle instead of a state of its own. The two further frames show
  // that Idle doesn't start another attempt or log the failure again.
  EXPECT_TRUE(std::holds_alternative<EchoFetch::Idle>(h.app().mods.echo.state));
  h.frame();
  h.frame();
  EXPECT_EQ(failed_lines(), 1);
  // 2.113 on Windows is a version the DLL build is for, so the offer is missing only because no
  // release was fetched.
  EXPECT_FALSE(echo_offer(h.app(), loaded(h, "Old")));
}

TEST(EchoFetchInApp, TheDllBuildInstallsWithTheOwnLoader) {
  ModSites sites;
  orvik::mods::EchoRelease dll = sites.echo_build("/files/echo.dll", "MZ echo", "1.2");
  // The first argument, the Geode builds, is empty, so the site offers the DLL build alone.
  sites.echo_feeds({}, dll);
  FrameHarness h;
  h.options.mods.fetch_echo = true;
  h.options.mods.sources = sites.sources();
  make_instance(h, "Old", "2.1130");
  test::game_exe(game_of(h, "Old"));
  h.app();
  // releases() is null until the fetch has succeeded, so there is no offer to look at before this.
  frames_until(h, [&] { return h.app().mods.echo.releases() != nullptr; });
  std::optional<EchoOffer> offer = echo_offer(h.app(), loaded(h, "Old"));
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->dll);
  EXPECT_EQ(offer->installed, EchoInstalled::Nothing);

  EXPECT_TRUE(h.frame({mod_change("Old", {ModChange::InstallEcho{}})}).toasts.empty());
  // The display name is made from the release's version, 1.2 giving "Echo v1.2", and the same name
  // becomes the file's name below.
  EXPECT_EQ(h.app().activity.log.back(), "Installing Echo v1.2 from 127.0.0.1 into \"Old\"");
  EXPECT_EQ(finish_install(h),
            std::vector{Notice{"Installed Echo v1.2, with Orvik Loader into \"Old\""}});
  EXPECT_EQ(contents(game_of(h, "Old") / ".echo" / "Echo v1.2.dll"), "MZ echo");
  EXPECT_TRUE(orvik::mods::has_orvik_loader(game_of(h, "Old")));
  // The next refresh sees it installed.
  h.frame();
  EXPECT_EQ(echo_offer(h.app(), loaded(h, "Old"))->installed, EchoInstalled::This);
}

TEST(EnsureEchoLoads, InstallsTheOwnLoaderBeforeAPre22Start) {
  struct Case {
    std::string_view label;
    std::string_view version;
    std::function<void(const stdfs::path&)> lay_out;
    std::optional<Notice> expected;
    bool loader_after;
    bool logged;
  };
  // A file ending in .dll under .echo is an Echo that is switched on. With .disabled after it,
  // Echo is off and needs no loader.
  const auto echo = [](const stdfs::path& g) { write_text(g / ".echo" / "Echo v1.dll", "MZ"); };
  const Case cases[] = {
      {"no Echo", "2.113", [](const stdfs::path&) {}, std::nullopt, false, false},
      {"Echo switched off", "2.113",
       [](const stdfs::path& g) { write_text(g / ".echo" / "Echo v1.dll.disabled", "MZ"); },
       std::nullopt, false, false},
      {"Echo's own loader loads it", "2.113",
       [&](const stdfs::path& g) {
         echo(g);
         write_text(g / orvik::mods::kLoaderFile, "MZ echo_auto_loader");
       },
       std::nullopt, false, false},
      {"2.2 or later", "2.2", echo, std::nullopt, false, false},
      {"nothing loads it", "2.113", echo, std::nullopt, true, true},
      {"the own loader can't go in", "2.113",
       [&](const stdfs::path& g) {
         echo(g);
         write_text(g / orvik::mods::kLoaderFile, "MZ foreign");
         // The backup name is already taken, so the foreign loader can't be moved aside without
         // losing the older backup. The setup then fails and the start is called off.
         write_text(g / orvik::mods::kLoaderBackup, "MZ older foreign");
       },
       Notice::failure("Didn't start, couldn't set up Orvik Loader for Echo: "
                       "The game folder has XInput9_1_0.dll.orvik-backup"),
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    make_instance(h, "Old", c.version);
    test::game_exe(game_of(h, "Old"));
    c.lay_out(game_of(h, "Old"));
    // Fills the cache, so that refreshed_at is set and the check further down can see it being
    // cleared.
    h.frame();
    ASSERT_TRUE(h.app().mods.cache.refreshed_at);
    const std::size_t lines = h.app().activity.log.size();
    EXPECT_EQ(ensure_echo_loads(h.app(), loaded(h, "Old")), c.expected);
    EXPECT_EQ(orvik::mods::has_orvik_loader(game_of(h, "Old")), c.loader_after);
    if (c.logged) {
      EXPECT_EQ(h.app().activity.log.back(), "Installed Orvik Loader into \"Old\" so Echo loads");
      // Clearing the time makes the next frame read the game folder again, so the loader that just
      // went in is noticed without waiting for the two seconds.
      EXPECT_FALSE(h.app().mods.cache.refreshed_at);
    } else {
      // A start that needs no loader adds no log line. Neither does a failed setup, whose reason
      // is in the returned notice.
      EXPECT_EQ(h.app().activity.log.size(), lines);
    }
  }
}

// The start of a ready instance asks first: a failure stops it before anything runs, a loader
// that went in lets it go on (here to the missing Proton).
TEST(EnsureEchoLoads, StopsOrLetsThePlayActionGoOn) {
  for (bool loader_fits : {false, true}) {
    SCOPED_TRACE(loader_fits);
    FrameHarness h;
    make_instance(h, "Old", "2.113");
    const stdfs::path game = game_of(h, "Old");
    test::game_exe(game);
    write_text(game / ".echo" / "Echo v1.dll", "MZ");
    if (!loader_fits) {
      write_text(game / orvik::mods::kLoaderFile, "MZ foreign");
      write_text(game / orvik::mods::kLoaderBackup, "MZ older foreign");
    }
    // Both rounds return a notice, since neither can really start a game, so having one proves
    // nothing. Its opening words tell the loader's failure from the later stop at Proton.
    std::optional<Notice> notice =
        play::start_ready(h.app(), loaded(h, "Old"), LaunchRoute::Proton);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text.starts_with("Didn't start, couldn't set up Orvik Loader for Echo: "),
              !loader_fits)
        << notice->text;
    // In the round that gets past the check the loader stays installed even though the start fails
    // afterwards. In the other round the foreign file isn't replaced.
    EXPECT_EQ(orvik::mods::has_orvik_loader(game), loader_fits);
    EXPECT_FALSE(h.app().play.game);
  }
}

}  // namespace
}  // namespace orvik::app::mods
