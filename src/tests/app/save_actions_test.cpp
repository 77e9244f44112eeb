#include "app/save_actions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "../support/files.h"
#include "app/play/coordinator.h"
#include "app/saves.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/instance_store.h"
#include "instances/save_backup.h"
#include "launch/wine/distribution.h"
#include "paths.h"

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

// The save's folder under a Proton prefix's data folder.
fs::path prefix_save(const fs::path& compat_data) {
  return compat_data / "pfx/drive_c/users/steamuser/AppData/Local/GeometryDash";
}

// Steam's copy of the game in a second library that libraryfolders.vdf lists, with its save.
fs::path make_main_save_in_other_library(FrameHarness& h, const fs::path& library) {
  testing::write_text(
      h.home() / ".local/share/Steam/steamapps/libraryfolders.vdf",
      "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" + library.native() + "\"\n\t}\n}\n");
  testing::write_text(library / "steamapps/appmanifest_322170.acf",
                      "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
  fs::create_directories(library / "steamapps/common/Geometry Dash");
  fs::path save = prefix_save(library / "steamapps/compatdata/322170");
  testing::write_text(save / "CCGameManager.dat", "main");
  return save;
}

// Where an instance's save is, whose backups it has, which Proton prefix it runs in and whether
// the details call it the main save, by platform, linked flag and route.
TEST(SaveFoldersTest, SavePrefixBackupsAndLabelByPlatformLinkAndRoute) {
  enum Save { Own, Main, Prefix };
  enum Backups { OwnBackups, MainBackups, NoBackups };
  enum Compat { NotAsked, SteamsPrefix, OwnPrefix };
  enum Setup {
    Plain,           // no Proton: Windows builds take the Wine route
    SwappedIn,       // the launcher's running game, with this instance's save swapped in
    Imported,        // plays from an outside game folder
    Proton,          // Steam for Linux has a Proton
    ImportedProton,  // both: the Steam copy adopted at start-up
    OtherLibrary,    // Proton, and Steam's copy lies in a second library
    NoSteamPrefix,   // Proton, and Steam's copy never ran: its prefix isn't made yet
    NoDataFolder,    // nor a home folder
  };
  struct Case {
    std::string label;
    std::string_view version;
    gd::GdPlatform platform;
    bool linked;
    Setup setup;
    Save save;
    Backups backups;
    Compat compat;
    bool main_save;  // "Your main save", else "Per-instance save"
  };
  // Backups follow the save in use: the main save's exactly when the instance plays on it.
  const Case cases[] = {
      {"macOS linked", "2.2", kMac, true, Plain, Main, MainBackups, NotAsked, true},
      {"macOS own", "2.2", kMac, false, Plain, Own, OwnBackups, NotAsked, false},
      {"macOS own, swapped in", "2.2", kMac, false, SwappedIn, Main, OwnBackups, NotAsked, false},
      {"macOS before 2.2, linked", "2.113", kMac, true, Plain, Own, OwnBackups, NotAsked, false},
      {"macOS linked, Proton found", "2.2", kMac, true, Proton, Main, MainBackups, NotAsked, true},
      {"Windows linked, Wine route", "2.2", kWindows, true, Plain, Own, OwnBackups, NotAsked,
       false},
      {"Windows imported, linked, Wine route", "2.2", kWindows, true, Imported, Own, OwnBackups,
       NotAsked, false},
      {"Windows own, Wine route", "2.2", kWindows, false, Plain, Own, OwnBackups, NotAsked, false},
      {"Windows linked, Proton route", "2.2", kWindows, true, Proton, Main, MainBackups,
       SteamsPrefix, true},
      {"the adopted Steam copy, Proton route", "2.2", kWindows, true, ImportedProton, Main,
       MainBackups, SteamsPrefix, true},
      {"Windows linked, Steam's copy in another library", "2.2", kWindows, true, OtherLibrary, Main,
       MainBackups, SteamsPrefix, true},
      {"Windows linked, Steam's prefix not made yet", "2.2", kWindows, true, NoSteamPrefix, Main,
       MainBackups, SteamsPrefix, true},
      {"Windows own, Proton route", "2.2", kWindows, false, Proton, Prefix, OwnBackups, OwnPrefix,
       false},
      {"Windows before 2.2, linked, Proton route", "2.113", kWindows, true, Proton, Prefix,
       OwnBackups, OwnPrefix, false},
      // No home, so no main save found: the link waits, and the build keeps its own.
      {"no data folder, macOS linked", "2.2", kMac, true, NoDataFolder, Own, NoBackups, NotAsked,
       false},
      {"no data folder, Windows", "2.2", kWindows, false, NoDataFolder, Own, NoBackups, NotAsked,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool data_folder = c.setup != NoDataFolder;
    FrameHarness h(data_folder ? FrameHarness::Home::Set : FrameHarness::Home::Unset);
    fs::path main_save;
    fs::path steam_compat = h.home() / ".local/share/Steam/steamapps/compatdata/322170";
    if (c.setup == OtherLibrary) {
      main_save = make_main_save_in_other_library(h, h.scratch() / "library");
      steam_compat = h.scratch() / "library/steamapps/compatdata/322170";
    } else if (data_folder) {
      main_save = make_main_save(h, "main");
    }
    if (c.setup == NoSteamPrefix) fs::remove_all(steam_compat);
    const bool proton = c.setup == Proton || c.setup == ImportedProton || c.setup == OtherLibrary ||
                        c.setup == NoSteamPrefix;
    if (proton) make_proton(h);
    instances::InstanceConfig config{.version = version(c.version),
                                     .game_folder = std::nullopt,
                                     .platform = c.platform,
                                     .linked = c.linked};
    if (c.setup == Imported || c.setup == ImportedProton) config.game_folder = h.scratch() / "GD";
    // Without a data folder there is no store: the instance is made by hand.
    instances::Instance instance =
        instances::Instance::make(name("I"), config, h.data() / "instances" / "I");
    if (data_folder) {
      ASSERT_TRUE(instances::InstanceStore(h.data()).create(name("I"), config).has_value());
    }
    App& app = h.app();
    if (c.setup == SwappedIn) record_game(app, "I", true);
    const fs::path own = instance.folder / "save";
    const fs::path own_compat = instance.folder / "proton";
    const fs::path expected_save[] = {own, main_save, prefix_save(own_compat)};
    EXPECT_EQ(gd_save_dir(app, instance), expected_save[c.save]);
    const std::optional<fs::path> expected_backups[] = {h.data() / "save-backups/auto/instances/I",
                                                        h.data() / "save-backups/auto/main-save",
                                                        std::nullopt};
    EXPECT_EQ(backups_dir(app, instance), expected_backups[c.backups]);
    EXPECT_EQ(plays_on_main_save(app.play.environment, instance), c.main_save);
    if (c.compat != NotAsked) {
      std::optional<launch::LaunchRequest> request =
          proton_request(app.play.environment, instance, c.main_save);
      ASSERT_TRUE(request);
      EXPECT_EQ(request->compat_data, c.compat == SteamsPrefix ? steam_compat : own_compat);
    }
  }
}

// A macOS build's link is to a main save that was found: with none here it keeps its own save,
// and never an empty path.
TEST(SaveFoldersTest, ALinkedMacBuildWithNoMainSaveFoundKeepsItsOwn) {
  FrameHarness h;
  make_instance(h, "I", "2.2", kMac, true);
  App& app = h.app();
  const instances::Instance& instance = *app.library.find(name("I"));
  EXPECT_FALSE(plays_on_main_save(app.play.environment, instance));
  EXPECT_EQ(gd_save_dir(app, instance), instance.folder / "save");
}

TEST(SaveFoldersTest, AGameIsOpenWhenRecordedOrRunningFromItsFolder) {
  FrameHarness h;
  make_instance(h, "A", "2.2", kWindows);
  make_instance(h, "B", "2.2", kWindows);
  App& app = h.app();
  const instances::Instance& a = *app.library.find(name("A"));
  const instances::Instance& b = *app.library.find(name("B"));
  EXPECT_FALSE(is_game_open(app, a));
  record_game(app, "A");
  EXPECT_TRUE(is_game_open(app, a));
  EXPECT_FALSE(is_game_open(app, b));
  h.set_running_games({b.game_dir()});
  EXPECT_TRUE(is_game_open(app, b));
}

TEST(SetLinkedTest, Refusals) {
  struct Case {
    std::string_view instance;
    bool linked;
    bool proton;
    Notice expected;
    bool main_save = false;  // Steam's copy ran through Proton: the main save is there
  };
  const Case cases[] = {
      {"Win", true, false, Notice::failure("Windows builds keep their own save under Wine")},
      // Through Proton a Windows build runs in the prefix of Steam's copy, on the main save.
      {"Win", true, true, Notice{"\"Win\" uses your main save now"}},
      {"OldWin", true, true,
       Notice::failure("2.1 and older can't use your main save, copy it instead")},
      {"Old", true, false,
       Notice::failure("2.1 and older can't use your main save, copy it instead")},
      {"New", true, false, Notice{"\"New\" uses your main save now"}, true},
      // A macOS build's save would be the main save itself.
      {"New", true, true, Notice::failure("Couldn't find your main save")},
      {"Win", false, false, Notice{"\"Win\" uses a per-instance save now"}},
      {"Old", false, false, Notice{"\"Old\" uses a per-instance save now"}},
  };
  for (const Case& c : cases) {
    FrameHarness h;
    if (c.proton) make_proton(h);
    if (c.main_save) make_main_save(h, "main");
    make_instance(h, "Win", "2.2", kWindows);
    make_instance(h, "OldWin", "2.113", kWindows);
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
  // A linked 2.2 build waits for a main save, which this home doesn't have: it keeps its own
  // save meanwhile, and a backup of the main save isn't one of its own.
  fs::path main_backups = h.data() / "save-backups/auto/main-save";
  auto made = save_backup::back_up_save(backup, main_backups, version("2.2"));
  ASSERT_TRUE(made.has_value() && made->has_value());
  FrameResult frame = restore(**made, "Linked");
  EXPECT_EQ(frame.toasts, std::vector{Notice::failure("That backup isn't this instance's")});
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

// ---- A save file kept elsewhere and linked into the save folder ----

// The player's levels, kept in a sync folder and linked into `save`; the link's path.
fs::path link_levels_in(FrameHarness& h, const fs::path& save) {
  const fs::path kept = h.scratch() / "sync/CCLocalLevels.dat";
  testing::write_text(kept, "the player's levels");
  fs::create_directories(save);
  fs::create_symlink(kept, save / "CCLocalLevels.dat");
  return save / "CCLocalLevels.dat";
}

std::string refusal(std::string_view verb, const fs::path& link) {
  return fmt::format("Didn't {}, {} is a link, and Orvik doesn't {} over a linked save file", verb,
                     link.string(), verb);
}

// Play's backup holds the bytes the game reads through the link. Restoring that backup would
// replace the link and hide the player's file from the game: the restore refuses and says why,
// and the save, the link and the kept file stay as they were.
TEST(LinkedSaveFileTest, PlaysBackupHoldsTheLinkedFileAndARestoreOverItRefuses) {
  FrameHarness h;
  // Only the launcher's own Wine, which this home lacks: Play backs up and starts nothing.
  h.options.wine.sources.wine_archive =
      launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
  make_instance(h, "Win", "2.2", kWindows);
  const fs::path save = h.data() / "instances/Win/save";
  testing::write_text(save / "CCGameManager.dat", "game");
  const fs::path link = link_levels_in(h, save);
  const fs::path kept = fs::read_symlink(link);

  EXPECT_EQ(play::start_ready(h.app(), *h.app().library.find(name("Win")), LaunchRoute::Wine),
            std::nullopt);
  auto listed = save_backups(h.app(), name("Win"));
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const fs::path backup = (*listed)[0].folder;
  EXPECT_FALSE(fs::is_symlink(backup / "CCLocalLevels.dat"));
  EXPECT_EQ(testing::contents(backup / "CCLocalLevels.dat"), "the player's levels");

  testing::write_text(kept, "levels played since");
  FrameResult frame = h.frame({Action{Action::RestoreBackup{name("Win"), backup}}});
  EXPECT_EQ(frame.toasts, std::vector{Notice::failure(refusal("restore", link))});
  EXPECT_EQ(fs::read_symlink(link), kept);
  EXPECT_EQ(testing::contents(kept), "levels played since");
  EXPECT_EQ(save_bytes(save), "game");
  EXPECT_EQ(save_backups(h.app(), name("Win")), listed);
  for (const std::string& line : h.app().activity.log) {
    EXPECT_FALSE(line.starts_with("Restored ")) << line;
  }
}

// The main save's linked file is copied by its bytes; a copy into an own save that links a file
// in refuses as a restore does.
TEST(LinkedSaveFileTest, CopyingTheMainSaveReadsThroughALinkAndNeverWritesOverOne) {
  FrameHarness h;
  const fs::path main_save = make_main_save(h, "main");
  make_instance(h, "Old", "2.113", kMac, true);
  const fs::path own = h.data() / "instances/Old/save";
  const fs::path main_link = link_levels_in(h, main_save);
  FrameResult copied = h.frame({Action{Action::CopyMainSave{name("Old")}}});
  EXPECT_EQ(copied.toasts,
            std::vector{Notice{
                "Copied your main save into \"Old\". Orvik backed up the per-instance save"}});
  EXPECT_FALSE(fs::is_symlink(own / "CCLocalLevels.dat"));
  EXPECT_EQ(testing::contents(own / "CCLocalLevels.dat"), "the player's levels");
  EXPECT_TRUE(fs::is_symlink(main_link));

  fs::remove(own / "CCLocalLevels.dat");
  fs::create_symlink(fs::read_symlink(main_link), own / "CCLocalLevels.dat");
  FrameResult refused = h.frame({Action{Action::CopyMainSave{name("Old")}}});
  EXPECT_EQ(refused.toasts,
            std::vector{Notice::failure(refusal("copy", own / "CCLocalLevels.dat"))});
  EXPECT_TRUE(fs::is_symlink(own / "CCLocalLevels.dat"));
  EXPECT_EQ(save_bytes(own), "main");
  EXPECT_EQ(testing::contents(fs::read_symlink(main_link)), "the player's levels");
}

// ---- Old backups pruned, the pruning cut short ----

using Files = std::map<std::string, std::string>;

// The regular files directly in a folder, by name.
Files files_in(const fs::path& folder) {
  Files files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files[it->path().filename()] = testing::contents(it->path());
  }
  return files;
}

enum class SaveAction { Play, Restore, CopyMainSave };

// An instance whose backups folder holds eleven backups of its version a month old, so that the
// backup the action makes first pushes the two oldest out.
struct PruneWorld {
  explicit PruneWorld(SaveAction action) : action(action) {
    const std::string_view v = action == SaveAction::CopyMainSave ? "2.113" : "2.2";
    switch (action) {
      case SaveAction::Play:
        // Only the launcher's own Wine, which this home lacks: Play backs up and starts nothing.
        h.options.wine.sources.wine_archive =
            launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
        make_instance(h, "Win", v, kWindows);
        instance = "Win";
        break;
      case SaveAction::Restore:
        make_instance(h, "Own", v, kMac);
        instance = "Own";
        break;
      case SaveAction::CopyMainSave:
        make_main_save(h, "main");
        make_instance(h, "Old", v, kMac, true);
        instance = "Old";
        break;
    }
    save = h.data() / "instances" / instance / "save";
    backups = h.data() / "save-backups/auto/instances" / instance;
    for (const auto& [file, bytes] : before) testing::write_text(save / file, bytes);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const auto month_ago = static_cast<save_backup::Stamp>(now.count()) - 30 * 86'400'000ull;
    for (int i = 0; i < 11; ++i) {
      const std::string folder = save_backup::detail::folder_name(month_ago + i, v);
      old[folder] = {{"CCGameManager.dat", fmt::format("game {}", i)},
                     {"CCLocalLevels.dat", fmt::format("levels {}", i)}};
      for (const auto& [file, bytes] : old[folder])
        testing::write_text(backups / folder / file, bytes);
    }
  }

  // The notices the action gives.
  std::vector<Notice> act() {
    switch (action) {
      case SaveAction::Play: {
        auto notice =
            play::start_ready(h.app(), *h.app().library.find(name(instance)), LaunchRoute::Wine);
        return notice ? std::vector{*notice} : std::vector<Notice>{};
      }
      case SaveAction::Restore:
        return h
            .frame({Action{Action::RestoreBackup{name(instance), backups / old.rbegin()->first}}})
            .toasts;
      case SaveAction::CopyMainSave:
        return h.frame({Action{Action::CopyMainSave{name(instance)}}}).toasts;
    }
    return {};
  }
  // What the action says and leaves in the save once it went through.
  std::vector<Notice> said() const {
    switch (action) {
      case SaveAction::Play:
        return {};
      case SaveAction::Restore:
        return {Notice{"Restored the save. Orvik backed up the one it replaced"}};
      case SaveAction::CopyMainSave:
        return {
            Notice{"Copied your main save into \"Old\". Orvik backed up the per-instance save"}};
    }
    return {};
  }
  Files save_after() const {
    switch (action) {
      case SaveAction::Play:
        return before;
      case SaveAction::Restore:
        return old.rbegin()->second;
      case SaveAction::CopyMainSave:
        return {{"CCGameManager.dat", "main"}};
    }
    return {};
  }

  bool in_backups(const fs::path& path) const {
    return path == backups || path.string().starts_with(backups.string() + "/");
  }
  // In one of the two oldest backups, under its own name or any other a pruning gives it.
  bool in_doomed(const fs::path& path) const {
    for (const fs::path& step : {path, path.parent_path()}) {
      const std::string name = step.filename();
      if (name.ends_with(old.begin()->first) || name.ends_with(std::next(old.begin())->first)) {
        return true;
      }
    }
    return false;
  }

  // Every backup offered holds every file it held: one of the old ones, or the save as it was.
  void expect_every_listed_backup_whole() const {
    auto listed = save_backup::list_backups(backups);
    ASSERT_TRUE(listed);
    ASSERT_GE(listed->size(), 10u);
    for (const save_backup::SaveBackup& backup : *listed) {
      const std::string folder = backup.folder.filename();
      const Files& held = old.contains(folder) ? old.at(folder) : before;
      EXPECT_EQ(files_in(backup.folder), held) << "a listed backup lost files: " << folder;
    }
  }

  // What the next start does to the backups: nothing is left of the doomed folders.
  void expect_the_next_start_clears() const {
    save_backup::discard_unfinished_below(DataDir{h.data()}.auto_save_backups_dir());
    for (const auto& entry : fs::directory_iterator(backups)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
    }
  }

  SaveAction action;
  FrameHarness h;
  std::string instance;
  fs::path save;
  fs::path backups;
  const Files before{{"CCGameManager.dat", "game"}, {"CCLocalLevels.dat", "the player's levels"}};
  std::map<std::string, Files> old;
};

void PrintTo(SaveAction action, std::ostream* out) {
  constexpr const char* kNames[] = {"Play", "Restore", "CopyMainSave"};
  *out << kNames[static_cast<int>(action)];
}

std::string action_name(const ::testing::TestParamInfo<SaveAction>& info) {
  std::ostringstream out;
  PrintTo(info.param, &out);
  return out.str();
}

class PruneCutShortTest : public ::testing::TestWithParam<SaveAction> {};

// The action runs in a forked child (the App starts there, so the test forks on one thread)
// that is killed at its `kill_at`-th report of a change in the backups folder, one report as a
// change starts and one once it is done. Without a kill it runs to the end and the child exits
// with the number of reports.
int run_killed(PruneWorld& w, int kill_at) {
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    (void)w.h.app();
    int seen = 0;
    const auto report = [&](const fs::path& path) {
      if (w.in_backups(path) && ++seen == kill_at) ::raise(SIGKILL);
    };
    disk::ScopedFileHook hook({.before =
                                   [&](disk::FileOp, const fs::path& path) {
                                     report(path);
                                     return std::error_code();
                                   },
                               .after = [&](disk::FileOp, const fs::path& path) { report(path); }});
    (void)w.act();
    ::_exit(std::min(seen, 255));
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (kill_at == 0) {
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return kill_at;
}

// Killed at each change its backup makes, the pruning's removals among them: the save is as it
// was, every listed backup is whole, and the next start clears what the kill left.
TEST_P(PruneCutShortTest, AKillAtAnyRemovalLeavesEveryListedBackupWhole) {
  int reports = 0;
  {
    PruneWorld w(GetParam());
    reports = run_killed(w, 0);
    // The backup's own changes and, per doomed folder, its rename, two files and the folder.
    ASSERT_GE(reports, 2 * 8);
    ASSERT_LT(reports, 255);
    EXPECT_EQ(files_in(w.save), w.save_after());
    auto listed = save_backup::list_backups(w.backups);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 10u);
  }
  for (int kill_at = 1; kill_at <= reports; ++kill_at) {
    SCOPED_TRACE(fmt::format("killed at report {} of {}", kill_at, reports));
    PruneWorld w(GetParam());
    run_killed(w, kill_at);
    EXPECT_EQ(files_in(w.save), w.before);
    w.expect_every_listed_backup_whole();
    w.expect_the_next_start_clears();
    if (HasFailure()) return;
  }
}

// A removal of the pruning that fails (a file that can't be deleted) fails neither the backup
// nor the action, and leaves no listed backup short of a file for its success to hide.
TEST_P(PruneCutShortTest, ARemovalThatFailsLeavesEveryListedBackupWhole) {
  const auto pruning = [](const PruneWorld& w, const fs::path& path) {
    return w.in_backups(path) && w.in_doomed(path);
  };
  int removals = 0;
  {
    PruneWorld w(GetParam());
    disk::ScopedFileHook counting({.before = [&](disk::FileOp, const fs::path& path) {
      if (pruning(w, path)) ++removals;
      return std::error_code();
    }});
    EXPECT_EQ(w.act(), w.said());
  }
  // Per doomed folder: its two files and the folder itself, at least.
  ASSERT_GE(removals, 6);
  for (int fail_at = 1; fail_at <= removals; ++fail_at) {
    SCOPED_TRACE(fmt::format("removal {} fails", fail_at));
    PruneWorld w(GetParam());
    (void)w.h.app();
    {
      int seen = 0;
      disk::ScopedFileHook failing({.before = [&](disk::FileOp, const fs::path& path) {
        return pruning(w, path) && ++seen == fail_at
                   ? std::make_error_code(std::errc::permission_denied)
                   : std::error_code();
      }});
      EXPECT_EQ(w.act(), w.said());
    }
    EXPECT_EQ(files_in(w.save), w.save_after());
    w.expect_every_listed_backup_whole();
    w.expect_the_next_start_clears();
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(SaveActions, PruneCutShortTest,
                         ::testing::Values(SaveAction::Play, SaveAction::Restore,
                                           SaveAction::CopyMainSave),
                         action_name);

// ---- A restore that fails past its commit point ----

// The save files of a folder, without what a restore leaves beside them.
Files save_files_in(const fs::path& folder) {
  Files files = files_in(folder);
  std::erase_if(files,
                [](const auto& file) { return !save_backup::is_save_file_name(file.first); });
  return files;
}

bool logged(const App& app, const std::string& line) {
  return std::find(app.activity.log.begin(), app.activity.log.end(), line) !=
         app.activity.log.end();
}

// A restore whose step past its plan fails, at each such step in turn: the notice says what the
// save holds, that the next start finishes the restore, or that only clearing up is left. The
// next start finishes it and says so.
TEST(RestoreCutShortTest, TheNoticeSaysWhatTheSaveHoldsAndTheNextStartFinishes) {
  const std::string io = disk::os_error(EIO).message();
  const Files now{{"CCGameManager.dat", "game now"},
                  {"CCLocalLevels.dat", "levels now"},
                  {"CCExtra.dat", "extra now"}};
  const Files then{{"CCGameManager.dat", "game then"}, {"CCLocalLevels.dat", "levels then"}};
  const std::string later =
      " and the rest is as it was until Orvik finishes the restore at its next start";
  struct Case {
    const char* label;
    disk::FileOp op;
    std::string fails;  // the path of the step that fails, in the save
    std::string said;
    Files holds;
  };
  const Case cases[] = {
      {"the first staged file's rename", disk::FileOp::Rename, "CCGameManager.dat.orvik-restore",
       "Couldn't restore the save: " + io +
           ". No file of the save changed yet, and Orvik finishes the restore at its next start",
       now},
      {"a later staged file's rename",
       disk::FileOp::Rename,
       "CCLocalLevels.dat.orvik-restore",
       "Couldn't restore the save: " + io + ". The save holds CCGameManager.dat from the backup," +
           later,
       {{"CCGameManager.dat", "game then"},
        {"CCLocalLevels.dat", "levels now"},
        {"CCExtra.dat", "extra now"}}},
      {"the removal of a file the backup lacks",
       disk::FileOp::Remove,
       "CCExtra.dat",
       "Couldn't restore the save: " + io +
           ". The save holds CCGameManager.dat and CCLocalLevels.dat from the backup," + later,
       {{"CCGameManager.dat", "game then"},
        {"CCLocalLevels.dat", "levels then"},
        {"CCExtra.dat", "extra now"}}},
      {"the plan's removal", disk::FileOp::Remove, ".orvik-restore-plan",
       "Restored the save, but couldn't clear up after it: " + io +
           ". Orvik does that at its next start",
       then},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    make_instance(h, "Own", "2.2", kMac);
    const fs::path save = h.data() / "instances/Own/save";
    const fs::path backup =
        h.data() / "save-backups/auto/instances/Own" / save_backup::detail::folder_name(1, "2.2");
    for (const auto& [file, bytes] : now) testing::write_text(save / file, bytes);
    for (const auto& [file, bytes] : then) testing::write_text(backup / file, bytes);
    (void)h.app();
    {
      disk::ScopedFileHook failing({.before = [&](disk::FileOp op, const fs::path& path) {
        return op == c.op && path == save / c.fails ? std::make_error_code(std::errc::io_error)
                                                    : std::error_code();
      }});
      EXPECT_EQ(h.frame({Action{Action::RestoreBackup{name("Own"), backup}}}).toasts,
                std::vector{Notice::failure(c.said)});
    }
    EXPECT_EQ(save_files_in(save), c.holds);

    App next(h.wakes.waker(), h.options);
    EXPECT_EQ(next.activity.take_notices(), std::vector<Notice>{});
    EXPECT_TRUE(logged(next, "Finished restoring the save in " + save.string()));
    // Restored whole, and nothing of the restore is left beside it.
    EXPECT_EQ(files_in(save), then);
    if (HasFailure()) return;
  }
}

class CutRestoreFirstTest : public ::testing::TestWithParam<SaveAction> {};

// Play, a restore and Copy main save each back the save up first, and a restore cut short
// before goes on ahead of that backup. When it fails again, the notice says so and what the
// save holds, never that the backup failed, and nothing is backed up. When it goes through, the
// log says so, and the backup holds the save restored whole.
TEST_P(CutRestoreFirstTest, ItsFailureIsNotTheBackupsAndItsFinishIsLogged) {
  PruneWorld w(GetParam());
  (void)w.h.app();
  const Files cut{{"CCGameManager.dat", "cut game"}, {"CCLocalLevels.dat", "cut levels"}};
  ASSERT_TRUE(save_backup::detail::stage_restore({cut.begin(), cut.end()}, w.save));
  fs::rename(w.save / "CCGameManager.dat.orvik-restore", w.save / "CCGameManager.dat");

  const std::string refusal = GetParam() == SaveAction::Play      ? "Didn't start"
                              : GetParam() == SaveAction::Restore ? "Didn't restore"
                                                                  : "Didn't copy";
  {
    disk::ScopedFileHook failing({.before = [&](disk::FileOp op, const fs::path& path) {
      return op == disk::FileOp::Rename && path == w.save / "CCLocalLevels.dat.orvik-restore"
                 ? std::make_error_code(std::errc::io_error)
                 : std::error_code();
    }});
    EXPECT_EQ(w.act(),
              std::vector{Notice::failure(
                  refusal + ", couldn't finish restoring the save in " + w.save.string() + ": " +
                  disk::os_error(EIO).message() +
                  ". The save holds CCGameManager.dat from the restore, and the rest is as it "
                  "was until Orvik finishes the restore at its next start")});
  }
  EXPECT_EQ(save_files_in(w.save), (Files{{"CCGameManager.dat", "cut game"},
                                          {"CCLocalLevels.dat", "the player's levels"}}));
  auto listed = save_backup::list_backups(w.backups);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 11u);

  EXPECT_EQ(w.act(), w.said());
  EXPECT_TRUE(logged(w.h.app(), "Finished restoring the save in " + w.save.string()));
  listed = save_backup::list_backups(w.backups);
  ASSERT_TRUE(listed && !listed->empty());
  EXPECT_EQ(files_in(listed->front().folder), cut);
}

INSTANTIATE_TEST_SUITE_P(SaveActions, CutRestoreFirstTest,
                         ::testing::Values(SaveAction::Play, SaveAction::Restore,
                                           SaveAction::CopyMainSave),
                         action_name);

}  // namespace
}  // namespace orvik::app
