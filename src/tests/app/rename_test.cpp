// Renaming an instance through the controller: its backups go with it, whatever cuts the rename
// short, and the next start puts every backup with the instance it was made for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "../support/files.h"
#include "app/app.h"
#include "app/saves.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/save_backup.h"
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
  RenameWorld() {
    make_instance(h, "Main", "2.2");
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
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      (void)w.h.app();
      int seen = 0;
      disk::ScopedFileHook hook({.after = [&](disk::FileOp, const fs::path&) {
        if (++seen == kill_at) ::raise(SIGKILL);
      }});
      (void)w.rename();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool ran_out = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(ran_out || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;

    App next(w.h.wakes.waker(), w.h.options);
    const bool renamed = listed_instance(next, "Renamed");
    ASSERT_NE(renamed, listed_instance(next, "Main"));
    const DataDir data{w.h.data()};
    if (renamed) {
      EXPECT_EQ(RenameWorld::listed(next, "Renamed"), kMine);
      EXPECT_EQ(RenameWorld::held(data.set_aside_backups_dir() / "Renamed"), kLeft);
      const auto made = next.library.create(
          name("Main"),
          gd::CatalogEntry{version("2.2"), gd::ManifestId{1}, gd::GdPlatform::Windows}, false,
          next.activity);
      ASSERT_EQ(made, Notice{"Created \"Main\""});
      EXPECT_EQ(RenameWorld::listed(next, "Main"), Held{});
    } else {
      EXPECT_EQ(RenameWorld::listed(next, "Main"), kMine);
      EXPECT_EQ(RenameWorld::held(data.own_save_backups_dir(name("Renamed"))), kLeft);
    }
    EXPECT_FALSE(fs::exists(next.library.store->rename_journal()));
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

}  // namespace
}  // namespace orvik::app::rename_test
