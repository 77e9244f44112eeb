#include "app/saves.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/files.h"
#include "app/app.h"
#include "app/play/coordinator.h"
#include "app/play/running.h"
#include "app/save_swap.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/instance_store.h"
#include "instances/save_backup.h"
#include "instances/save_swap.h"
#include "launch/wine/distribution.h"
#include "platform/os_error.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
namespace save_backup = instances::save_backup;
using save_swap::OldSaveMove;
using test::FrameHarness;
using test::FrameResult;
using test::make_instance;
using test::make_main_save;
using test::name;
using test::version;

constexpr gd::GdPlatform kMac = gd::GdPlatform::MacOs;
constexpr gd::GdPlatform kWindows = gd::GdPlatform::Windows;

std::string game_manager(const fs::path& save) {
  return testing::contents(save / "CCGameManager.dat");
}

bool log_has(const App& app, std::string_view line) {
  return std::find(app.activity.log.begin(), app.activity.log.end(), line) !=
         app.activity.log.end();
}

// ---- The save swap around a native start ----

class SaveSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_save = make_main_save(h, "usual");
    make_instance(h, "A", "2.2", kMac);
    make_instance(h, "B", "2.2", kMac);
    make_instance(h, "Linked", "2.2", kMac, true);
    testing::write_text(own("A") / "CCGameManager.dat", "a");
    testing::write_text(own("B") / "CCGameManager.dat", "b");
  }
  fs::path own(std::string_view instance) const {
    return h.data() / "instances" / std::string(instance) / "save";
  }
  fs::path journal() const { return h.data() / "save-swap.lock"; }
  const instances::Instance& instance(std::string_view n) { return *h.app().library.find(name(n)); }
  // A's save swapped in by a launcher that then died: the journal is all that's left.
  void leave_a_swapped_in() {
    instances::SaveSwap swap(DataDir{h.data()}, main_save);
    ASSERT_TRUE(swap.swap_in(name("A"), own("A")).has_value());
    ASSERT_EQ(game_manager(main_save), "a");
  }

  FrameHarness h;
  fs::path main_save;
};

TEST_F(SaveSwapTest, OnTheMainSaveWithNothingPendingNoProcessListIsAsked) {
  // An unreadable process list would fail the swap, had it been asked.
  h.fail_game_dirs(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(swap_save_in(h.app(), instance("Linked"), true), false);
  EXPECT_EQ(game_manager(main_save), "usual");
}

TEST_F(SaveSwapTest, SwapsTheOwnSaveInAndBackWhenTheGameHasClosed) {
  EXPECT_EQ(swap_save_in(h.app(), instance("A"), false), true);
  EXPECT_EQ(game_manager(main_save), "a");
  EXPECT_TRUE(fs::exists(journal()));
  finish_save_swap(h.app());
  EXPECT_EQ(game_manager(main_save), "usual");
  EXPECT_EQ(game_manager(own("A")), "a");
  EXPECT_FALSE(fs::exists(journal()));
  EXPECT_TRUE(log_has(h.app(), "Swapped the save of \"A\" back"));
  // Nothing pending: nothing to say.
  finish_save_swap(h.app());
  EXPECT_TRUE(h.frame().toasts.empty());
}

TEST_F(SaveSwapTest, ASwapLeftByACrashGoesBackBeforeAnotherSaveGoesIn) {
  h.app();
  leave_a_swapped_in();
  EXPECT_EQ(swap_save_in(h.app(), instance("B"), false), true);
  EXPECT_EQ(game_manager(own("A")), "a");
  EXPECT_EQ(game_manager(main_save), "b");
  finish_save_swap(h.app());
  EXPECT_EQ(game_manager(main_save), "usual");
  EXPECT_EQ(game_manager(own("B")), "b");
}

TEST_F(SaveSwapTest, APendingSwapGoesBackBeforeAGameOnTheMainSave) {
  h.app();
  leave_a_swapped_in();
  EXPECT_EQ(swap_save_in(h.app(), instance("Linked"), true), false);
  EXPECT_EQ(game_manager(main_save), "usual");
  EXPECT_EQ(game_manager(own("A")), "a");
  EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(SaveSwapTest, WhileAGameRunsNothingMoves) {
  h.set_running_games({"/games/GD"});
  leave_a_swapped_in();
  EXPECT_EQ(swap_save_in(h.app(), instance("B"), false),
            std::unexpected(std::string("GD is open")));
  EXPECT_EQ(swap_save_in(h.app(), instance("Linked"), true),
            std::unexpected(std::string("GD is open")));
  finish_save_swap(h.app());
  EXPECT_EQ(h.frame().toasts, std::vector{Notice::failure(
                                  "GD is open with an instance's save swapped in. Close it and "
                                  "restart Orvik")});
  EXPECT_EQ(game_manager(main_save), "a");
  EXPECT_EQ(game_manager(own("B")), "b");
  EXPECT_TRUE(fs::exists(journal()));

  h.fail_game_dirs(std::make_error_code(std::errc::permission_denied));
  auto refused = swap_save_in(h.app(), instance("B"), false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Couldn't check if GD is open: ")) << refused.error();
  finish_save_swap(h.app());
  FrameResult frame = h.frame();
  ASSERT_EQ(frame.toasts.size(), 1u);
  EXPECT_TRUE(frame.toasts[0].text.starts_with("Couldn't check if GD is open, restart Orvik: "))
      << frame.toasts[0].text;
  EXPECT_EQ(game_manager(main_save), "a");
}

// As shipped, the swap's look at the running games reads a process folder: one that can't be
// listed must stop the swap, not pass for a machine where no game runs.
TEST_F(SaveSwapTest, TheShippedGameListThatCantBeReadMovesNothing) {
  h.app();
  leave_a_swapped_in();
  const fs::path not_a_folder = h.scratch() / "proc-file";
  testing::write_text(not_a_folder, "");
  struct Case {
    const char* what;
    fs::path proc;
    const char* error;
  };
  const Case cases[] = {
      {"missing", h.scratch() / "no-proc", "No such file or directory (os error 2)"},
      {"not a folder", not_a_folder, "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play::GameDirsSource shipped = AppOptions().game_dirs;
    play::GameDirsList* list = shipped.target<play::GameDirsList>();
    ASSERT_NE(list, nullptr) << "the program lists the running games some other way";
    list->processes.proc = c.proc;
    h.app().options.game_dirs = shipped;

    // The swap's answer as text, so a swap that went ahead shows as one.
    auto said = [](const std::expected<bool, std::string>& swapped) {
      return swapped ? std::string(*swapped ? "swapped in" : "nothing swapped") : swapped.error();
    };
    EXPECT_EQ(said(swap_save_in(h.app(), instance("B"), false)),
              std::string("Couldn't check if GD is open: ") + c.error);
    EXPECT_EQ(said(swap_save_in(h.app(), instance("Linked"), true)),
              std::string("Couldn't check if GD is open: ") + c.error);
    finish_save_swap(h.app());
    EXPECT_EQ(h.frame().texts(),
              std::vector<std::string>{
                  std::string("Couldn't check if GD is open, restart Orvik: ") + c.error});
    EXPECT_EQ(game_manager(main_save), "a");
    EXPECT_EQ(game_manager(own("B")), "b");
    EXPECT_TRUE(fs::exists(journal()));
  }
}

TEST_F(SaveSwapTest, AStartFinishesASwapLeftByTheLastRun) {
  leave_a_swapped_in();
  EXPECT_TRUE(h.frame().toasts.empty());
  EXPECT_EQ(game_manager(main_save), "usual");
  EXPECT_EQ(game_manager(own("A")), "a");
  EXPECT_TRUE(log_has(h.app(), "Swapped the save of \"A\" back"));
}

TEST(SaveSwapWithoutMainSaveTest, AnOwnSaveCantGoIn) {
  FrameHarness h;
  make_instance(h, "A", "2.2", kMac);
  make_instance(h, "Linked", "2.2", kMac, true);
  App& app = h.app();
  EXPECT_EQ(swap_save_in(app, *app.library.find(name("A")), false),
            std::unexpected(std::string("Couldn't find your main save folder")));
  EXPECT_EQ(swap_save_in(app, *app.library.find(name("Linked")), true), false);
}

// ---- A restore a kill cut short ----

// A restore of one file, killed after its plan was written, with a temporary of the staged file
// and one of the plan left half written. Without a plan, `plan` is written in its place.
void leave_restore_cut_short(const fs::path& save, std::optional<std::string> plan = {}) {
  if (plan) {
    testing::write_text(save / "CCGameManager.dat.orvik-restore", "restored");
    testing::write_text(save / ".orvik-restore-plan", *plan);
  } else {
    ASSERT_TRUE(
        instances::save_backup::detail::stage_restore({{"CCGameManager.dat", "restored"}}, save));
  }
  testing::write_text(save / "CCGameManager.dat.orvik-restore.orvik-tmp-0123456789ab", "half");
  testing::write_text(save / ".orvik-restore-plan.partial-0123456789ab", "half");
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FinishSaveRestoresTest, AStartFinishesRestoresInEverySaveFolderAndShowsWhatItCant) {
  FrameHarness h;
  const fs::path main_save = make_main_save(h, "before");
  make_instance(h, "Own", "2.2", kMac);
  make_instance(h, "Bad", "2.2", kMac);
  const fs::path own = h.data() / "instances/Own/save";
  const fs::path bad = h.data() / "instances/Bad/save";
  testing::write_text(own / "CCGameManager.dat", "before");
  leave_restore_cut_short(main_save);
  leave_restore_cut_short(own);
  leave_restore_cut_short(bad, "not a plan");

  const fs::path aside = bad / ".orvik-restore-set-aside-1";
  EXPECT_EQ(h.frame().toasts,
            std::vector{Notice::failure(
                "Couldn't finish restoring the save in " + bad.string() +
                ": a restore was cut short, and its plan can't be read, so Orvik went no "
                "further: the save holds whatever the restore had put in place before it was cut "
                "short, and the rest as it was. The plan and its files are in " +
                aside.string())});
  for (const fs::path& save : {main_save, own}) {
    EXPECT_EQ(entries(save), std::vector<std::string>{"CCGameManager.dat"}) << save;
    EXPECT_EQ(game_manager(save), "restored") << save;
    EXPECT_TRUE(log_has(h.app(), "Finished restoring the save in " + save.string())) << save;
  }
  EXPECT_FALSE(log_has(h.app(), "Finished restoring the save in " + bad.string()));
  // Nothing is restored by a plan that can't be read: it moves aside with its staged file, and
  // what the kill left half written goes.
  EXPECT_EQ(entries(bad), std::vector<std::string>{".orvik-restore-set-aside-1"});
  EXPECT_EQ(entries(aside),
            (std::vector<std::string>{".orvik-restore-plan", "CCGameManager.dat.orvik-restore"}));
  // Said once.
  App next(h.wakes.waker(), h.options);
  EXPECT_EQ(next.activity.take_notices(), std::vector<Notice>{});
}

// A restore finished late leaves the files the game changed since as they are, and the start
// names them, once: the save is part backup, part newer.
TEST(FinishSaveRestoresTest, AStartNamesTheFilesItLeftAsTheGameChangedThem) {
  FrameHarness h;
  const fs::path main_save = make_main_save(h, "before");
  make_instance(h, "Own", "2.2", kMac);
  const fs::path own = h.data() / "instances/Own/save";
  testing::write_text(own / "CCGameManager.dat", "before");
  testing::write_text(own / "CCLocalLevels.dat", "levels before");
  testing::write_text(own / "CCExtra.dat", "extra");
  ASSERT_TRUE(save_backup::detail::stage_restore(
      {{"CCGameManager.dat", "restored"}, {"CCLocalLevels.dat", "restored levels"}}, own));
  testing::write_text(own / "CCLocalLevels.dat", "played levels");
  testing::write_text(own / "CCExtra.dat", "played extra");
  leave_restore_cut_short(main_save);

  EXPECT_EQ(h.frame().toasts,
            std::vector{Notice::failure("Finished restoring the save in " + own.string() +
                                        ", except CCExtra.dat and CCLocalLevels.dat, which "
                                        "changed after the restore was cut short")});
  EXPECT_EQ(game_manager(own), "restored");
  EXPECT_EQ(testing::contents(own / "CCLocalLevels.dat"), "played levels");
  EXPECT_EQ(testing::contents(own / "CCExtra.dat"), "played extra");
  EXPECT_EQ(game_manager(main_save), "restored");
  App next(h.wakes.waker(), h.options);
  EXPECT_EQ(next.activity.take_notices(), std::vector<Notice>{});
}

// A start whose finishing of a restore fails, at each kind of step: the notice says what the
// save holds, and the start after it finishes the restore and says so.
TEST(FinishSaveRestoresTest, AFinishThatFailsSaysWhatTheSaveHoldsAndTheNextStartFinishes) {
  const std::string failed = ": " + orvik::fs::os_error(EIO).message() + ". ";
  struct Case {
    const char* label;
    orvik::fs::FileOp op;
    std::string fails;  // the path of the step that fails, in the save
    std::string said;   // after the save's path
    std::string game_manager;
  };
  const Case cases[] = {
      {"the first staged file's rename", orvik::fs::FileOp::Rename,
       "CCGameManager.dat.orvik-restore",
       failed + "No file of the save changed yet, and Orvik finishes the restore at its next start",
       "before"},
      {"a later staged file's rename", orvik::fs::FileOp::Rename, "CCLocalLevels.dat.orvik-restore",
       failed + "The save holds CCGameManager.dat from the restore, and the rest is as it was "
                "until Orvik finishes the restore at its next start",
       "restored"},
      {"the plan's removal", orvik::fs::FileOp::Remove, ".orvik-restore-plan",
       ", but couldn't clear up after it" + failed + "Orvik does that at its next start",
       "restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    make_instance(h, "Own", "2.2", kMac);
    const fs::path own = h.data() / "instances/Own/save";
    testing::write_text(own / "CCGameManager.dat", "before");
    ASSERT_TRUE(save_backup::detail::stage_restore(
        {{"CCGameManager.dat", "restored"}, {"CCLocalLevels.dat", "restored levels"}}, own));
    const std::string lead = c.op == orvik::fs::FileOp::Remove ? "Finished restoring the save in "
                                                               : "Couldn't finish restoring "
                                                                 "the save in ";
    {
      orvik::fs::ScopedFileHook failing({.before = [&](orvik::fs::FileOp op, const fs::path& path) {
        return op == c.op && path == own / c.fails ? std::make_error_code(std::errc::io_error)
                                                   : std::error_code();
      }});
      EXPECT_EQ(h.app().activity.take_notices(),
                std::vector{Notice::failure(lead + own.string() + c.said)});
    }
    EXPECT_EQ(game_manager(own), c.game_manager);

    App next(h.wakes.waker(), h.options);
    EXPECT_EQ(next.activity.take_notices(), std::vector<Notice>{});
    EXPECT_TRUE(log_has(next, "Finished restoring the save in " + own.string()));
    EXPECT_EQ(entries(own), (std::vector<std::string>{"CCGameManager.dat", "CCLocalLevels.dat"}));
    EXPECT_EQ(game_manager(own), "restored");
  }
}

// ---- Saves of the older layout ----

TEST(SaveFilesTest, AnyEntryNamedLikeASaveFile) {
  struct Case {
    std::string label;
    std::vector<std::string> entries;  // a trailing "/" makes a folder
    bool expected;
  };
  const Case cases[] = {
      {"missing folder", {}, false},
      {"game manager", {"CCGameManager.dat"}, true},
      {"folder named like one", {"CCLocalLevels.dat/"}, true},
      {"bad UTF-8 in the middle", {"CC\xff.dat"}, true},
      {"case matters", {"ccGameManager.dat", "CCGameManager.DAT"}, false},
      {"other files", {"notes.txt", "CC.dat.bak"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    fs::path folder = temp / "save";
    for (const std::string& entry : c.entries) {
      if (entry.ends_with('/')) {
        fs::create_directories(folder / entry);
      } else {
        testing::write_text(folder / entry, "x");
      }
    }
    EXPECT_EQ(save_swap::has_save_files(folder), c.expected);
  }
}

TEST(MoveOldSaveTest, MovesEveryEntryButNamesTheNewFolderHas) {
  test_support::TempDir temp;
  fs::path old_save = temp / "home/Library/Application Support/GeometryDash";
  fs::path new_save = temp / "save";
  testing::write_text(old_save / "CCGameManager.dat", "game");
  testing::write_text(old_save / "notes.txt", "old notes");
  testing::write_text(old_save / "geode/mods/x.geode", "mod");
  testing::write_text(new_save / "notes.txt", "new notes");

  EXPECT_EQ(save_swap::move_old_save(old_save, new_save), OldSaveMove::Moved);
  EXPECT_EQ(game_manager(new_save), "game");
  EXPECT_EQ(testing::contents(new_save / "geode/mods/x.geode"), "mod");
  EXPECT_EQ(testing::contents(new_save / "notes.txt"), "new notes");
  // The entry left behind keeps the old folder.
  EXPECT_EQ(testing::contents(old_save / "notes.txt"), "old notes");
  EXPECT_FALSE(fs::exists(old_save / "CCGameManager.dat"));

  // Moved whole, the old folder goes.
  fs::path other_old = temp / "other-old";
  testing::write_text(other_old / "CCGameManager.dat", "game");
  EXPECT_EQ(save_swap::move_old_save(other_old, temp / "a/b/c"), OldSaveMove::Moved);
  EXPECT_FALSE(fs::exists(other_old));
  EXPECT_EQ(game_manager(temp / "a/b/c"), "game");

  EXPECT_EQ(save_swap::move_old_save(temp / "missing", new_save), OldSaveMove::NothingToMove);
  EXPECT_EQ(save_swap::move_old_save(old_save, new_save), OldSaveMove::NothingToMove);
}

TEST(MoveOldSaveTest, ASaveInBothFoldersMovesNothingAndIsReportedAtEveryStart) {
  FrameHarness h;
  make_instance(h, "Old", "2.113", kMac);
  fs::path instance = h.data() / "instances" / "Old";
  fs::path old_save = instance / "home/Library/Application Support/GeometryDash";
  testing::write_text(old_save / "CCGameManager.dat", "old");
  testing::write_text(instance / "save/CCGameManager.dat", "new");
  const Notice expected = Notice::failure("\"Old\" has saves in " + old_save.string() + " and " +
                                          (instance / "save").string() + ", Orvik left both");
  EXPECT_EQ(h.frame().toasts, std::vector{expected});
  EXPECT_EQ(game_manager(old_save), "old");
  EXPECT_EQ(game_manager(instance / "save"), "new");

  // The next start of the same data folder says it again.
  App next(h.wakes.waker(), h.options);
  EXPECT_EQ(next.activity.take_notices(), std::vector{expected});
}

TEST(MoveOldSaveTest, AtStartSavesMoveIntoTheirInstanceFoldersOrTheFailureIsShown) {
  FrameHarness h;
  make_instance(h, "Moves", "2.2", kMac);
  make_instance(h, "Stuck", "2.2", kMac);
  fs::path moves = h.data() / "instances" / "Moves";
  fs::path stuck = h.data() / "instances" / "Stuck";
  testing::write_text(moves / "home/Library/Application Support/GeometryDash/CCGameManager.dat",
                      "moves");
  fs::path stuck_old = stuck / "home/Library/Application Support/GeometryDash";
  testing::write_text(stuck_old / "CCGameManager.dat", "stuck");
  // A file where the save folder should be: it can't be made.
  fs::remove_all(stuck / "save");
  testing::write_text(stuck / "save", "not a folder");

  FrameResult frame = h.frame();
  ASSERT_EQ(frame.toasts.size(), 1u);
  EXPECT_TRUE(frame.toasts[0].failed);
  EXPECT_TRUE(frame.toasts[0].text.starts_with("Couldn't move \"Stuck\"'s save from " +
                                               stuck_old.string() + ": "))
      << frame.toasts[0].text;
  EXPECT_TRUE(log_has(h.app(), "Moved \"Moves\"'s save into its save folder"));
  EXPECT_EQ(game_manager(moves / "save"), "moves");
  EXPECT_EQ(game_manager(stuck_old), "stuck");
}

// ---- Backups by the save in use ----

// What the backups dialog lists for the instance; a folder that can't be read fails the test.
std::vector<save_backup::SaveBackup> listed(const App& app, std::string_view instance) {
  auto backups = save_backups(app, name(instance));
  if (!backups) {
    ADD_FAILURE() << backups.error();
    return {};
  }
  return std::move(*backups);
}

// A linked Windows build (as every imported one is) and a linked macOS build before 2.2 play
// on saves of their own: their backups must not mix with the main save's, where pruning would
// drop one save's backups for the other's and a restore would offer the wrong save.
TEST(SaveBackupsTest, FollowTheSaveInUseNotTheLinkedFlag) {
  FrameHarness h;
  // Only the launcher's own Wine, which this home lacks: Play backs up and starts nothing.
  h.options.wine.sources.wine_archive =
      launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
  make_main_save(h, "main");
  fs::path outside = h.scratch() / "GD";
  ASSERT_TRUE(instances::InstanceStore(h.data())
                  .create(name("Imported"), instances::InstanceConfig{.version = version("2.2"),
                                                                      .game_folder = outside,
                                                                      .platform = kWindows,
                                                                      .linked = true})
                  .has_value());
  make_instance(h, "Old", "2.113", kMac, true);
  make_instance(h, "Linked", "2.2", kMac, true);
  fs::path main_backups = h.data() / "save-backups/auto/main-save";
  fs::path scratch_save = h.scratch() / "save";
  testing::write_text(scratch_save / "CCGameManager.dat", "main's");
  auto main_backup = save_backup::back_up_save(scratch_save, main_backups, version("2.2"));
  ASSERT_TRUE(main_backup.has_value() && main_backup->has_value());

  for (std::string_view instance : {"Imported", "Old"}) {
    SCOPED_TRACE(instance);
    fs::path own_backups = h.data() / "save-backups/auto/instances" / std::string(instance);
    fs::path save = h.data() / "instances" / std::string(instance) / "save";
    testing::write_text(save / "CCGameManager.dat", "own");
    testing::write_text(scratch_save / "CCGameManager.dat", std::string(instance) + "'s");
    auto own_backup = save_backup::back_up_save(scratch_save, own_backups, version("2.2"));
    ASSERT_TRUE(own_backup.has_value() && own_backup->has_value());

    App& app = h.app();
    std::vector<save_backup::SaveBackup> own = listed(app, instance);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].folder, **own_backup);

    // Only what the dialog lists can be restored.
    FrameResult refused = h.frame({Action{Action::RestoreBackup{name(instance), **main_backup}}});
    EXPECT_EQ(refused.toasts, std::vector{Notice::failure("That backup isn't this instance's")});
    FrameResult restored = h.frame({Action{Action::RestoreBackup{name(instance), **own_backup}}});
    EXPECT_EQ(restored.toasts,
              std::vector{Notice{"Restored the save. Orvik backed up the one it replaced"}});
    EXPECT_EQ(game_manager(save), std::string(instance) + "'s");
    // The save it replaced went among its own backups; the main save's stay as they were.
    EXPECT_EQ(listed(app, instance).size(), 2u);
    auto main_listed = save_backup::list_backups(main_backups);
    ASSERT_TRUE(main_listed.has_value());
    EXPECT_EQ(main_listed->size(), 1u);
  }
  // Play backs the save up where the dialog lists it.
  testing::write_text(h.data() / "instances/Imported/save/CCGameManager.dat", "played");
  EXPECT_EQ(play::start_ready(h.app(), *h.app().library.find(name("Imported")), LaunchRoute::Wine),
            std::nullopt);
  EXPECT_EQ(listed(h.app(), "Imported").size(), 3u);
  EXPECT_EQ(save_backup::list_backups(main_backups)->size(), 1u);

  // The instance that does play on the main save lists the main save's backups.
  ASSERT_EQ(listed(h.app(), "Linked").size(), 1u);
  EXPECT_EQ(listed(h.app(), "Linked")[0].folder, **main_backup);
  EXPECT_TRUE(listed(h.app(), "Nobody").empty());
}

// A backups folder that is there but can't be read is no empty one: the dialog says why in the
// list's place, and the details pane keeps the way to it open. Made unreadable in ways that hold
// for root too.
TEST(SaveBackupsTest, AFolderThatCantBeReadSaysWhyAndNoneIsEmpty) {
  struct Case {
    const char* shape;
    std::function<void(const fs::path&)> make;
    std::optional<std::errc> error;  // none: listed
    std::size_t listed = 0;
  };
  const std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, std::nullopt},
      {"a link to nothing",
       [](const fs::path& b) { fs::create_directory_symlink(b.parent_path() / "nowhere", b); },
       std::nullopt},
      {"empty", [](const fs::path& b) { fs::create_directories(b); }, std::nullopt},
      {"two backups",
       [](const fs::path& b) {
         testing::write_text(b / "1700000000000-2.2" / "CCGameManager.dat", "old");
         testing::write_text(b / "1700000000001-2.2" / "CCGameManager.dat", "new");
       },
       std::nullopt, 2},
      {"a file", [](const fs::path& b) { testing::write_text(b, "not a folder"); },
       std::errc::not_a_directory},
      {"a loop of links", [](const fs::path& b) { fs::create_directory_symlink(b, b); },
       std::errc::too_many_symbolic_link_levels},
  };
  FrameHarness h;
  make_instance(h, "Main", "2.2");
  const fs::path backups = DataDir{h.data()}.own_save_backups_dir(name("Main"));
  KeptPath room;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    fs::remove_all(backups);
    fs::create_directories(backups.parent_path());
    c.make(backups);
    const auto got = save_backups(h.app(), name("Main"));
    if (c.error) {
      ASSERT_FALSE(got) << got->size() << " listed";
      EXPECT_EQ(got.error(), fmt::format("Couldn't read the backups in {}: {}", backups.string(),
                                         platform::os_error_text(std::make_error_code(*c.error))));
    } else {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->size(), c.listed);
    }
    // The details pane's Backups button opens the dialog on either.
    EXPECT_EQ(save_backups_on_disk(h.app(), *h.app().library.find(name("Main")), room),
              c.error || c.listed > 0);
  }
}

TEST(SaveBackupsTest, NoneWithoutADataFolder) {
  FrameHarness h(FrameHarness::Home::Unset);
  EXPECT_TRUE(listed(h.app(), "2.2").empty());
}

}  // namespace
}  // namespace orvik::app
