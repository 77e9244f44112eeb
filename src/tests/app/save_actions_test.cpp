#include "app/save_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/files.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/instance_store.h"
#include "instances/save_backup.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
namespace disk = orvik::fs;
namespace save_backup = instances::save_backup;
using test::FrameHarness;
using test::FrameResult;
using test::make_instance;
using test::make_main_save;
using test::name;
using test::record_game;
using test::version;

constexpr gd::GdPlatform kMac = gd::GdPlatform::MacOs;
constexpr gd::GdPlatform kWindows = gd::GdPlatform::Windows;

std::string save_bytes(const fs::path& save) {
  return testing::contents(save / "CCGameManager.dat");
}

// Steam for Linux with a Proton: Windows builds take the Proton route.
void make_proton(FrameHarness& h) {
  testing::write_text(h.home() / ".local/share/Steam/steamapps/common/Proton - Experimental/proton",
                      "");
}

TEST(SaveFoldersTest, SaveAndBackupsFolders) {
  enum Save { Own, Main, Prefix, NoSave };
  enum Backups { OwnBackups, MainBackups, NoBackups };
  enum Setup {
    Plain,
    SwappedIn,     // the launcher's running game, with this instance's save swapped in
    Imported,      // plays from an outside game folder
    Proton,        // Steam for Linux has a Proton
    NoDataFolder,  // nor a home folder
  };
  struct Case {
    std::string label;
    std::string_view version;
    gd::GdPlatform platform;
    bool linked;
    Setup setup;
    Save save;
    Backups backups;
  };
  // Backups follow the save in use: the main save's exactly when the instance plays on it.
  const Case cases[] = {
      {"macOS linked", "2.2", kMac, true, Plain, Main, MainBackups},
      {"macOS own", "2.2", kMac, false, Plain, Own, OwnBackups},
      {"macOS own, swapped in", "2.2", kMac, false, SwappedIn, Main, OwnBackups},
      {"macOS before 2.2, linked", "2.113", kMac, true, Plain, Own, OwnBackups},
      {"Windows linked", "2.2", kWindows, true, Plain, Own, OwnBackups},
      {"Windows imported, linked", "2.2", kWindows, true, Imported, Own, OwnBackups},
      {"Windows own", "2.2", kWindows, false, Plain, Own, OwnBackups},
      {"Windows on the Proton route", "2.2", kWindows, false, Proton, Prefix, OwnBackups},
      {"macOS linked, Proton found", "2.2", kMac, true, Proton, Main, MainBackups},
      {"no data folder, macOS linked", "2.2", kMac, true, NoDataFolder, NoSave, NoBackups},
      {"no data folder, Windows", "2.2", kWindows, false, NoDataFolder, Own, NoBackups},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool data_folder = c.setup != NoDataFolder;
    FrameHarness h(data_folder ? FrameHarness::Home::Set : FrameHarness::Home::Unset);
    fs::path main_save;
    if (data_folder) main_save = make_main_save(h, "main");
    if (c.setup == Proton) make_proton(h);
    instances::InstanceConfig config{.version = version(c.version),
                                     .game_folder = std::nullopt,
                                     .platform = c.platform,
                                     .linked = c.linked};
    if (c.setup == Imported) config.game_folder = h.scratch() / "GD";
    // Without a data folder there is no store: the instance is made by hand.
    instances::Instance instance =
        instances::Instance::make(name("I"), config, h.data() / "instances" / "I");
    if (data_folder) {
      ASSERT_TRUE(instances::InstanceStore(h.data()).create(name("I"), config).has_value());
    }
    App& app = h.app();
    if (c.setup == SwappedIn) record_game(app, "I", true);
    fs::path own = instance.folder / "save";
    fs::path prefix =
        instance.folder / "proton/pfx/drive_c/users/steamuser/AppData/Local" / "GeometryDash";
    const fs::path expected_save[] = {own, main_save, prefix, fs::path()};
    EXPECT_EQ(app.gd_save_dir(instance), expected_save[c.save]);
    const std::optional<fs::path> expected_backups[] = {h.data() / "save-backups/auto/instances/I",
                                                        h.data() / "save-backups/auto/main-save",
                                                        std::nullopt};
    EXPECT_EQ(app.backups_dir(instance), expected_backups[c.backups]);
  }
}

TEST(SaveFoldersTest, TheMainSaveThatIsNotThereIsAnEmptyPath) {
  FrameHarness h;
  make_instance(h, "I", "2.2", kMac, true);
  App& app = h.app();
  EXPECT_EQ(app.gd_save_dir(*app.library.find(name("I"))), fs::path());
}

TEST(SaveFoldersTest, AGameIsOpenWhenRecordedOrRunningFromItsFolder) {
  FrameHarness h;
  make_instance(h, "A", "2.2", kWindows);
  make_instance(h, "B", "2.2", kWindows);
  App& app = h.app();
  const instances::Instance& a = *app.library.find(name("A"));
  const instances::Instance& b = *app.library.find(name("B"));
  EXPECT_FALSE(app.is_game_open(a));
  record_game(app, "A");
  EXPECT_TRUE(app.is_game_open(a));
  EXPECT_FALSE(app.is_game_open(b));
  h.set_running_games({b.game_dir()});
  EXPECT_TRUE(app.is_game_open(b));
}

TEST(SetLinkedTest, Refusals) {
  struct Case {
    std::string_view instance;
    bool linked;
    Notice expected;
  };
  const Case cases[] = {
      {"Win", true, Notice::failure("Windows builds on a Mac keep their own save")},
      {"Old", true, Notice::failure("2.1 and older can't use your main save, copy it instead")},
      {"New", true, Notice{"\"New\" uses your main save now"}},
      {"Win", false, Notice{"\"Win\" uses a per-instance save now"}},
      {"Old", false, Notice{"\"Old\" uses a per-instance save now"}},
  };
  for (const Case& c : cases) {
    FrameHarness h;
    make_instance(h, "Win", "2.2", kWindows);
    make_instance(h, "Old", "2.113", kMac);
    make_instance(h, "New", "2.2", kMac);
    FrameResult frame = h.frame({Action{Action::SetLinked{name(c.instance), c.linked}}});
    EXPECT_EQ(frame.toasts, std::vector{c.expected}) << c.instance;
  }
  // A name nobody has goes to the library, which reports it.
  FrameHarness h;
  FrameResult frame = h.frame({Action{Action::SetLinked{name("Nobody"), true}}});
  ASSERT_EQ(frame.toasts.size(), 1u);
  EXPECT_TRUE(frame.toasts[0].text.starts_with("Couldn't change the save: "))
      << frame.toasts[0].text;
}

TEST(CopyMainSaveTest, CopiesOnlyIntoAnOwnSaveAfterBackingItUp) {
  struct Case {
    std::string label;
    std::string_view instance;
    bool main_save_there = true;
    bool game_recorded = false;
    Notice expected;
  };
  const Case cases[] = {
      {"Windows", "Win", true, false, Notice::failure("This instance can't copy your main save")},
      {"linked 2.2", "Linked", true, false,
       Notice::failure("This instance can't copy your main save")},
      {"another game runs", "Old", true, true, Notice::failure("Close Geometry Dash first")},
      {"no main save", "Old", false, false, Notice::failure("Couldn't find your main save")},
      {"nobody", "Nobody", true, false, Notice::failure("There is no instance called \"Nobody\"")},
      {"linked 2.113 keeps its own", "Old", true, false,
       Notice{"Copied your main save into \"Old\". Orvik backed up the per-instance save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    if (c.main_save_there) make_main_save(h, "main");
    make_instance(h, "Win", "2.2", kWindows);
    make_instance(h, "Linked", "2.2", kMac, true);
    make_instance(h, "Old", "2.113", kMac, true);
    fs::path own = h.data() / "instances" / "Old" / "save";
    testing::write_text(own / "CCGameManager.dat", "own");
    if (c.game_recorded) record_game(h.app(), "Win");
    FrameResult frame = h.frame({Action{Action::CopyMainSave{name(c.instance)}}});
    EXPECT_EQ(frame.toasts, std::vector{c.expected});
    bool copied = !c.expected.failed;
    EXPECT_EQ(save_bytes(own), copied ? "main" : "own");
    auto backups = save_backup::list_backups(h.data() / "save-backups/auto/instances/Old");
    ASSERT_TRUE(backups.has_value());
    EXPECT_EQ(backups->size(), copied ? 1u : 0u);
  }
}

class RestoreBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_instance(h, "Own", "2.2", kMac);
    make_instance(h, "Linked", "2.2", kMac, true);
    testing::write_text(save() / "CCGameManager.dat", "current");
    fs::path old = h.scratch() / "old";
    testing::write_text(old / "CCGameManager.dat", "old");
    auto made = save_backup::back_up_save(old, backups(), version("2.2"));
    ASSERT_TRUE(made.has_value() && made->has_value());
    backup = **made;
  }
  fs::path save() const { return h.data() / "instances" / "Own" / "save"; }
  fs::path backups() const { return h.data() / "save-backups/auto/instances/Own"; }
  FrameResult restore(const fs::path& from, std::string_view instance = "Own") {
    return h.frame({Action{Action::RestoreBackup{name(instance), from}}});
  }

  FrameHarness h;
  fs::path backup;
};

TEST_F(RestoreBackupTest, PutsTheBackupBackAndKeepsTheSaveItReplaced) {
  FrameResult frame = restore(backup);
  EXPECT_EQ(frame.toasts,
            std::vector{Notice{"Restored the save. Orvik backed up the one it replaced"}});
  EXPECT_EQ(save_bytes(save()), "old");
  const auto& log = h.app().activity.log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Restored " + backup.string() + " into " + save().string());
  auto listed = save_backup::list_backups(backups());
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(save_bytes(listed->front().folder), "current");
}

TEST_F(RestoreBackupTest, TheBackupMustLieInThisInstancesBackupsFolder) {
  fs::path main_backups = h.data() / "save-backups/auto/main-save";
  fs::path elsewhere = main_backups / backup.filename();
  fs::create_directories(elsewhere);
  struct Case {
    fs::path path;
    bool accepted;
  };
  const Case cases[] = {
      {backups().string() + "//" + backup.filename().string() + "/", true},
      {elsewhere, false},
      {backups() / "..", false},
      {backup.filename(), false},
      {backups() / ".." / "Own" / backup.filename(), false},
  };
  for (const Case& c : cases) {
    FrameResult frame = restore(c.path);
    ASSERT_EQ(frame.toasts.size(), 1u) << c.path;
    EXPECT_EQ(frame.toasts[0] == Notice::failure("That backup isn't this instance's"), !c.accepted)
        << c.path << ": " << frame.toasts[0].text;
  }
}

TEST_F(RestoreBackupTest, NothingIsRestoredWithoutABackupOfTheCurrentSave) {
  {
    // Every change inside the backups folder fails, as on a full disk.
    disk::ScopedFileHook no_backups(
        disk::FileHook{.before =
                           [folder = backups().string() + "/"](disk::FileOp, const fs::path& p) {
                             return p.string().starts_with(folder)
                                        ? std::make_error_code(std::errc::no_space_on_device)
                                        : std::error_code();
                           },
                       .after = {}});
    FrameResult frame = restore(backup);
    ASSERT_EQ(frame.toasts.size(), 1u);
    EXPECT_TRUE(frame.toasts[0].failed);
    EXPECT_TRUE(frame.toasts[0].text.starts_with(
        "Didn't restore, couldn't back up the current save first: "))
        << frame.toasts[0].text;
  }
  EXPECT_EQ(save_bytes(save()), "current");
}

TEST_F(RestoreBackupTest, NothingIsWrittenWhenTheMainSaveIsNotThere) {
  // A linked 2.2 build plays on the main save, which this home doesn't have.
  fs::path main_backups = h.data() / "save-backups/auto/main-save";
  auto made = save_backup::back_up_save(backup, main_backups, version("2.2"));
  ASSERT_TRUE(made.has_value() && made->has_value());
  FrameResult frame = restore(**made, "Linked");
  EXPECT_EQ(frame.toasts, std::vector{Notice::failure("Couldn't find your main save")});
  EXPECT_FALSE(fs::exists(fs::current_path() / "CCGameManager.dat"));
}

TEST_F(RestoreBackupTest, RefusedWhileAGameRuns) {
  h.set_running_games({h.data() / "instances" / "Own" / "game"});
  EXPECT_EQ(restore(backup).toasts, std::vector{Notice::failure("Close Geometry Dash first")});
  h.set_running_games({});
  record_game(h.app(), "Linked");
  EXPECT_EQ(restore(backup).toasts, std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_EQ(save_bytes(save()), "current");
}

}  // namespace
}  // namespace orvik::app
