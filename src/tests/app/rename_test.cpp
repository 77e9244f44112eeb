// Renaming an instance through the controller: its backups go with it, whatever cuts the rename
// short, and the next start puts every backup with the instance it was made for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>

#include "../support/files.h"
#include "app/app.h"
#include "app/play/coordinator.h"
#include "app/save_actions.h"
#include "app/saves.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/save_backup.h"
#include "launch/wine/distribution.h"
#include "platform/os_error.h"

namespace orvik::app::rename_test {
namespace {

namespace fs = std::filesystem;
namespace disk = orvik::fs;
using test::FrameHarness;
using test::FrameResult;
using test::make_instance;
using test::name;
using test::version;

// Folder name -> the bytes of its one save file.
using Held = std::map<std::string, std::string>;

const Held kMine = {{"0000000000001-2.2", "mine 1"}, {"0000000000002-2.2", "mine 2"}};
// Left under "Renamed" by an instance deleted before.
const Held kLeft = {{"0000000000005-2.1", "deleted"}};

struct RenameWorld {
  explicit RenameWorld(gd::GdPlatform platform = gd::GdPlatform::Windows) {
    make_instance(h, "Main", "2.2", platform);
    write(DataDir{h.data()}.own_save_backups_dir(name("Main")), kMine);
    write(DataDir{h.data()}.own_save_backups_dir(name("Renamed")), kLeft);
  }
  static void write(const fs::path& backups, const Held& held) {
    for (const auto& [folder, bytes] : held) {
      testing::write_text(backups / folder / "CCGameManager.dat", bytes);
    }
  }
  static Held held(const fs::path& backups) {
    Held out;
    if (!fs::is_directory(backups)) return out;
    for (const auto& entry : fs::directory_iterator(backups)) {
      out[entry.path().filename()] = testing::contents(entry.path() / "CCGameManager.dat");
    }
    return out;
  }
  // A new "Main", as the New instance dialog makes it.
  static std::optional<Notice> create_main(App& app) {
    return app.library.create(
        name("Main"), gd::CatalogEntry{version("2.2"), gd::ManifestId{1}, gd::GdPlatform::Windows},
        false, app.activity);
  }
  // What the backups dialog lists for the instance of that name.
  static Held listed(const App& app, std::string_view instance) {
    Held out;
    for (const auto& backup : save_backups(app, name(instance))
                                  .value_or(std::vector<instances::save_backup::SaveBackup>{})) {
      out[backup.folder.filename()] = testing::contents(backup.folder / "CCGameManager.dat");
    }
    return out;
  }

  FrameResult rename() {
    return h.frame(std::vector{Action{Action::RenameInstance{name("Main"), name("Renamed")}}});
  }

  // The rename in a forked child (the App starts there, so the test forks on one thread),
  // killed right after the first disk change `kill` picks. True when it ran to its end.
  bool rename_killed(const std::function<bool(disk::FileOp, const fs::path&)>& kill) {
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      (void)h.app();
      disk::ScopedFileHook hook({.after = [&](disk::FileOp op, const fs::path& path) {
        if (kill(op, path)) ::raise(SIGKILL);
      }});
      (void)rename();
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    const bool ran_out = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(ran_out || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;
    return ran_out;
  }
  bool rename_killed_at(int change) {
    int seen = 0;
    return rename_killed([&](disk::FileOp, const fs::path&) { return ++seen == change; });
  }

  FrameHarness h;
};

bool listed_instance(const App& app, std::string_view instance) {
  return app.library.find(name(instance)) != nullptr;
}

// Killed at each disk change of the rename action, then started again: one instance, which
// lists exactly its own backups; the deleted instance's are whole, and a new "Main" lists none.
TEST(RenameTest, AKillAtAnyChangeLeavesEveryBackupWithItsInstanceAfterTheNextStart) {
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(::testing::Message() << "killed at change " << kill_at);
    RenameWorld w;
    const bool ran_out = w.rename_killed_at(kill_at);
    ASSERT_FALSE(HasFailure());
    const bool cut_short = fs::exists(DataDir{w.h.data()}.path / "instance-rename.lock");

    App next(w.h.wakes.waker(), w.h.options);
    const bool renamed = listed_instance(next, "Renamed");
    ASSERT_NE(renamed, listed_instance(next, "Main"));
    const DataDir data{w.h.data()};
    if (renamed) {
      EXPECT_EQ(RenameWorld::listed(next, "Renamed"), kMine);
      EXPECT_EQ(RenameWorld::held(data.set_aside_backups_dir() / "Renamed"), kLeft);
      const auto made = RenameWorld::create_main(next);
      ASSERT_EQ(made, Notice{"Created \"Main\""});
      EXPECT_EQ(RenameWorld::listed(next, "Main"), Held{});
    } else {
      EXPECT_EQ(RenameWorld::listed(next, "Main"), kMine);
      EXPECT_EQ(RenameWorld::held(data.own_save_backups_dir(name("Renamed"))), kLeft);
    }
    EXPECT_FALSE(fs::exists(next.library.store->rename_journal()));
    // A start that finished the rename tells where the older backups of that name went.
    if (renamed && cut_short) {
      EXPECT_EQ(next.activity.take_notices(),
                std::vector{Notice{"Finished renaming \"Main\" to \"Renamed\". Orvik moved the "
                                   "older backups kept under \"Renamed\" to " +
                                   (data.set_aside_backups_dir() / "Renamed").string()}});
    }
    // The journal, the folder for the set-aside backups, three renames, the journal's removal.
    if (ran_out) {
      EXPECT_GT(kill_at, 6);
    }
    if (HasFailure() || ran_out) return;
  }
}

TEST(RenameTest, TheNoticeSaysWhereTheBackupsKeptUnderTheNewNameWent) {
  RenameWorld w;
  const fs::path aside = DataDir{w.h.data()}.set_aside_backups_dir() / "Renamed";
  EXPECT_EQ(w.rename().toasts,
            std::vector{Notice{"Renamed \"Main\" to \"Renamed\". Orvik moved the older backups "
                               "kept under \"Renamed\" to " +
                               aside.string()}});
  EXPECT_EQ(RenameWorld::listed(w.h.app(), "Renamed"), kMine);
  EXPECT_EQ(RenameWorld::held(aside), kLeft);
  // The details pane's Backups button reads what the next pass finds.
  (void)w.h.frame();
  EXPECT_TRUE(has_save_backups(w.h.app(), *w.h.app().library.find(name("Renamed"))));
}

// Backups that can't move: the rename is taken back and says why.
TEST(RenameTest, BackupsThatCantMoveKeepTheInstanceItsNameAndSaySo) {
  RenameWorld w;
  (void)w.h.app();
  const fs::path mine = DataDir{w.h.data()}.own_save_backups_dir(name("Main"));
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  disk::ScopedFileHook failing({.before = [&](disk::FileOp op, const fs::path& path) {
    return op == disk::FileOp::Rename && path == mine ? denied : std::error_code();
  }});
  EXPECT_EQ(
      w.rename().toasts,
      std::vector{Notice::failure(fmt::format("Couldn't rename: couldn't move the backups "
                                              "in {}: {}",
                                              mine.string(), platform::os_error_text(denied)))});
  EXPECT_TRUE(listed_instance(w.h.app(), "Main"));
  EXPECT_FALSE(listed_instance(w.h.app(), "Renamed"));
  EXPECT_EQ(RenameWorld::listed(w.h.app(), "Main"), kMine);
  EXPECT_EQ(RenameWorld::held(DataDir{w.h.data()}.own_save_backups_dir(name("Renamed"))), kLeft);
}

// [SECTION] A rename cut short, and the backups made before it is finished

// What backs the renamed instance's save up while its rename waits.
enum class Meanwhile { Play, CopyMainSave };

void PrintTo(Meanwhile what, std::ostream* out) {
  *out << (what == Meanwhile::Play ? "Play" : "CopyMainSave");
}

// Play of a Windows build whose Wine isn't set up backs the save up and starts nothing; Copy
// main save needs a macOS build with a save of its own.
struct CutWorld : RenameWorld {
  explicit CutWorld(Meanwhile what)
      : RenameWorld(what == Meanwhile::Play ? gd::GdPlatform::Windows : gd::GdPlatform::MacOs),
        what(what) {
    if (what == Meanwhile::Play) {
      h.options.wine.sources.wine_archive =
          launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
    } else {
      make_main_save(h, "main");
    }
    testing::write_text(h.data() / "instances/Main/save/CCGameManager.dat", "now");
    Settings settings;
    settings.favorites = {name("Other"), name("Main")};
    settings.default_instance = name("Main");
    EXPECT_TRUE(settings.save(h.data()));
  }

  void back_up(App& app, std::string_view instance) {
    if (what == Meanwhile::Play) {
      (void)play::start_ready(app, *app.library.find(name(instance)), LaunchRoute::Wine);
    } else {
      app.activity.take_notices();
      std::optional<Notice> copied = copy_main_save(app, name(instance));
      EXPECT_EQ(copied, Notice{fmt::format("Copied your main save into \"{}\". Orvik backed up "
                                           "the per-instance save",
                                           instance)});
    }
  }

  // What a new start lists and keeps: `who` is the one instance there is, with every backup it
  // had and the one made meanwhile, the backups of a deleted namesake whole and apart, and the
  // settings naming it.
  void expect_whole_after_a_start(std::string_view who, bool settings_follow = true) {
    App next(h.wakes.waker(), h.options);
    const DataDir data{h.data()};
    EXPECT_FALSE(fs::exists(data.path / "instance-rename.lock"));
    ASSERT_TRUE(listed_instance(next, who));
    const std::string_view other = who == "Main" ? "Renamed" : "Main";
    EXPECT_FALSE(listed_instance(next, other));

    Held listed = RenameWorld::listed(next, who);
    Held since;
    for (const auto& [folder, bytes] : listed) {
      if (kMine.contains(folder)) {
        EXPECT_EQ(bytes, kMine.at(folder)) << folder;
      } else {
        since[folder] = bytes;
      }
    }
    EXPECT_EQ(listed.size() - since.size(), kMine.size());
    ASSERT_EQ(since.size(), 1u) << "the backup made meanwhile";
    EXPECT_EQ(since.begin()->second, "now");

    if (who == "Renamed") {
      EXPECT_EQ(held(data.own_save_backups_dir(name("Main"))), Held{});
      EXPECT_EQ(held(data.set_aside_backups_dir() / "Renamed"), kLeft);
      const auto made = RenameWorld::create_main(next);
      EXPECT_EQ(made, Notice{"Created \"Main\""});
      EXPECT_EQ(RenameWorld::listed(next, "Main"), Held{});
    } else {
      EXPECT_EQ(held(data.own_save_backups_dir(name("Renamed"))), kLeft);
    }
    if (settings_follow) {
      const Settings settings = Settings::load(h.data());
      EXPECT_EQ(settings.favorites, (std::vector{name("Other"), name(who)}));
      EXPECT_EQ(settings.default_instance, name(who));
    }
  }

  Meanwhile what;
};

class CutRenameTest : public ::testing::TestWithParam<Meanwhile> {};

// The backups can't follow the rename and the folder can't move back; the save is backed up
// under the new name meanwhile, and no namesake can be made. Once the folders can move, the
// next start puts every backup with the renamed instance.
TEST_P(CutRenameTest, FailuresThenABackupThenAStartLoseNothing) {
  CutWorld w(GetParam());
  App& app = w.h.app();
  const DataDir data{w.h.data()};
  const fs::path mine = data.own_save_backups_dir(name("Main"));
  const fs::path folder = data.path / "instances/Renamed";
  const std::error_code busy = std::make_error_code(std::errc::device_or_resource_busy);
  {
    disk::ScopedFileHook failing({.before = [&](disk::FileOp op, const fs::path& path) {
      // As an immutable folder: nothing in it moves either.
      const bool held = path == mine || path.parent_path() == mine || path == folder;
      return op == disk::FileOp::Rename && held ? busy : std::error_code();
    }});
    EXPECT_EQ(w.rename().toasts,
              std::vector{Notice::failure(fmt::format(
                  "Couldn't rename: couldn't move the backups in {}: {}. Orvik finishes renaming "
                  "\"Main\" to \"Renamed\" when it next starts",
                  mine.string(), platform::os_error_text(busy)))});
    // It is called "Renamed" now, so the star and the default go with it at once.
    EXPECT_EQ(Settings::load(w.h.data()).default_instance, name("Renamed"));

    w.back_up(app, "Renamed");
    const auto made = RenameWorld::create_main(app);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->failed) << made->text;
    EXPECT_FALSE(listed_instance(app, "Main"));
  }
  w.expect_whole_after_a_start("Renamed");
}

// Killed at any change of the rename, then a start that can't move the old backups folder, a
// backup of the save, and a start that can: every backup ends with the one instance.
TEST_P(CutRenameTest, AKillThenAStartThatCantFinishThenABackupLoseNothing) {
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(::testing::Message() << "killed at change " << kill_at);
    CutWorld w(GetParam());
    const bool ran_out = w.rename_killed_at(kill_at);
    ASSERT_FALSE(HasFailure());
    const DataDir data{w.h.data()};
    // Killed once the rename was through but before the settings were written: out of reach.
    const bool settings_written = ran_out || fs::exists(data.path / "instance-rename.lock") ||
                                  !fs::exists(data.path / "instances/Renamed");

    // Once the folder moved, the old backups folder stays put for a while: nothing in it moves.
    // Before, it is the instance's own, where its next backup goes.
    const fs::path mine = data.own_save_backups_dir(name("Main"));
    const bool moved = fs::exists(data.path / "instances/Renamed");
    std::string who;
    {
      disk::ScopedFileHook stuck({.before = [&](disk::FileOp op, const fs::path& path) {
        return moved && op == disk::FileOp::Rename && (path == mine || path.parent_path() == mine)
                   ? std::make_error_code(std::errc::operation_not_permitted)
                   : std::error_code();
      }});
      App first(w.h.wakes.waker(), w.h.options);
      who = listed_instance(first, "Renamed") ? "Renamed" : "Main";
      w.back_up(first, who);
    }
    w.expect_whole_after_a_start(who, settings_written);
    if (HasFailure() || ran_out) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Renames, CutRenameTest,
                         ::testing::Values(Meanwhile::Play, Meanwhile::CopyMainSave),
                         [](const ::testing::TestParamInfo<Meanwhile>& info) {
                           return info.param == Meanwhile::Play ? std::string("Play")
                                                                : std::string("CopyMainSave");
                         });

// A rename a kill cut once the folder moved, while another copy held the data folder, so that
// this start left it alone: whichever change finishes it, the star and the default follow.
TEST(RenameSettingsTest, FollowARenameWhicheverStepFinishesIt) {
  enum class Finisher { Start, Create, RenameAnother, DeleteAnother, Play, CopyMainSave };
  const Finisher finishers[] = {Finisher::Start,         Finisher::Create, Finisher::RenameAnother,
                                Finisher::DeleteAnother, Finisher::Play,   Finisher::CopyMainSave};
  for (Finisher finisher : finishers) {
    SCOPED_TRACE(::testing::Message() << "finished by " << static_cast<int>(finisher));
    const bool backs_up = finisher == Finisher::Play || finisher == Finisher::CopyMainSave;
    CutWorld w(finisher == Finisher::CopyMainSave ? Meanwhile::CopyMainSave : Meanwhile::Play);
    make_instance(w.h, "Other", "2.2");
    const DataDir data{w.h.data()};
    const fs::path moved = data.path / "instances/Main";
    ASSERT_FALSE(w.rename_killed([&](disk::FileOp op, const fs::path& path) {
      return op == disk::FileOp::Rename && path == moved;
    }));
    ASSERT_TRUE(fs::exists(data.path / "instance-rename.lock"));

    if (finisher == Finisher::Start) {
      App start(w.h.wakes.waker(), w.h.options);
    } else {
      AppOptions held_elsewhere = w.h.options;
      held_elsewhere.lock_failure = LockFailure{"held by another copy", false};
      App app(w.h.wakes.waker(), held_elsewhere);
      EXPECT_EQ(Settings::load(w.h.data()).default_instance, name("Main"));
      std::vector<Action> actions;
      switch (finisher) {
        case Finisher::Create:
          actions.push_back(Action{
              Action::CreateInstance{version("2.2"), gd::GdPlatform::Windows, name("New"), false}});
          break;
        case Finisher::RenameAnother:
          actions.push_back(Action{Action::RenameInstance{name("Other"), name("Other 2")}});
          break;
        case Finisher::DeleteAnother:
          actions.push_back(Action{Action::DeleteInstance{name("Other")}});
          break;
        default:
          break;
      }
      std::optional<std::string> selected;
      if (backs_up) {
        w.back_up(app, "Renamed");
        app.follow_renames();
      } else {
        (void)apply_actions(app, actions, selected, [] { return true; });
      }
      EXPECT_FALSE(fs::exists(data.path / "instance-rename.lock"));
    }
    const Settings settings = Settings::load(w.h.data());
    std::vector<InstanceName> favorites = {name("Other"), name("Renamed")};
    if (finisher == Finisher::RenameAnother) favorites[0] = name("Other 2");
    if (finisher == Finisher::DeleteAnother) favorites.erase(favorites.begin());
    EXPECT_EQ(settings.favorites, favorites);
    EXPECT_EQ(settings.default_instance, name("Renamed"));
    App next(w.h.wakes.waker(), w.h.options);
    EXPECT_EQ(RenameWorld::listed(next, "Renamed").size(), kMine.size() + (backs_up ? 1 : 0));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace orvik::app::rename_test
