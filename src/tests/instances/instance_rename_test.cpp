// A rename takes the instance's backups along, and a rename killed or failing at any step leaves
// every backup whole and with the instance it was made for.
#include <gtest/gtest.h>

#include "fs/files.h"
#include "instances/instance_store.h"
#include "paths.h"
#include "platform/os_error.h"
#include "save_test_util.h"

namespace orvik::instances::rename_test {
namespace {

using test::read_tree;
using test::Tree;
using test::write_tree;
namespace stdfs = std::filesystem;

InstanceName named(std::string_view text) {
  return *InstanceName::from_str(text);
}

// Backup folder name -> its files.
using Backups = std::map<std::string, Tree>;

Backups backups_in(const stdfs::path& folder) {
  Backups out;
  std::error_code ec;
  if (!stdfs::is_directory(stdfs::symlink_status(folder, ec))) return out;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    out[entry.path().filename().string()] = read_tree(entry.path()).value_or(Tree{});
  }
  return out;
}

void write_backups(const stdfs::path& folder, const Backups& backups) {
  for (const auto& [name, files] : backups) write_tree(folder / name, files);
}

const Backups kOwn = {
    {"0000000000001-2.2", {{"CCGameManager.dat", "a1"}}},
    {"0000000000002-2.2", {{"CCGameManager.dat", "a2"}, {"CCLocalLevels.dat", "a2 levels"}}},
};
// What an instance deleted before left under its name.
const Backups kLeft = {{"0000000000005-2.1", {{"CCGameManager.dat", "deleted b"}}}};

struct World {
  explicit World(bool own_backups = true, bool left_under_b = true) {
    EXPECT_TRUE(store.create(named("A"), InstanceConfig{.version = *gd::GdVersion::from_str("2.2"),
                                                        .game_folder = std::nullopt,
                                                        .platform = gd::GdPlatform::Windows,
                                                        .linked = false}));
    write_tree(store.folder_of(named("A")) / "save", {{"CCGameManager.dat", "now"}});
    if (own_backups) write_backups(data.own_save_backups_dir(named("A")), kOwn);
    if (left_under_b) write_backups(data.own_save_backups_dir(named("B")), kLeft);
  }

  Backups listed_by(std::string_view name) const {
    return backups_in(data.own_save_backups_dir(named(name)));
  }
  Backups set_aside(std::string_view folder) const {
    return backups_in(data.set_aside_backups_dir() / folder);
  }
  bool has_instance(std::string_view name) const {
    return stdfs::exists(store.folder_of(named(name)) / "instance.txt");
  }

  // Whatever became of a rename of A to B: one instance, listing exactly its own backups, the
  // ones left under B whole and apart, and nothing pending.
  void expect_settled() const {
    ASSERT_NE(has_instance("A"), has_instance("B"));
    EXPECT_FALSE(stdfs::exists(store.rename_journal()));
    if (has_instance("B")) {
      EXPECT_EQ(listed_by("B"), kOwn);
      EXPECT_EQ(listed_by("A"), Backups{});
      EXPECT_EQ(set_aside("B"), kLeft);
    } else {
      EXPECT_EQ(listed_by("A"), kOwn);
      EXPECT_EQ(listed_by("B"), kLeft);
      EXPECT_EQ(set_aside("B"), Backups{});
    }
    EXPECT_EQ(read_tree(store.folder_of(has_instance("B") ? named("B") : named("A")) / "save"),
              (Tree{{"CCGameManager.dat", "now"}}));
  }

  test::TempDir dir;
  InstanceStore store{dir.path()};
  DataDir data{dir.path()};
};

TEST(InstanceRename, TakesTheBackupsAlongAndSetsAsideThoseKeptUnderTheNewName) {
  struct Case {
    const char* what;
    bool own_backups;
    bool left_under_b;
    bool set_aside_taken;  // an earlier rename set backups of a "B" aside already
    const char* to;
    Backups listed_after;
    std::optional<std::string> set_aside;
  };
  const Case cases[] = {
      {"to a new name", true, false, false, "C", kOwn, std::nullopt},
      {"onto a deleted instance's name", true, true, false, "B", kOwn, "B"},
      {"onto it a second time", true, true, true, "B", kOwn, "B (2)"},
      {"without backups of its own", false, true, false, "B", {}, "B"},
      {"nothing to take", false, false, false, "C", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w(c.own_backups, c.left_under_b);
    const Backups earlier = {{"0000000000003-2.0", {{"CCGameManager.dat", "earlier"}}}};
    if (c.set_aside_taken) write_backups(w.data.set_aside_backups_dir() / "B", earlier);

    auto renamed = w.store.rename(named("A"), named(c.to));
    ASSERT_TRUE(renamed) << renamed.error().message();
    EXPECT_EQ(renamed->instance.name, named(c.to));
    EXPECT_EQ(w.listed_by(c.to), c.listed_after);
    EXPECT_FALSE(stdfs::exists(w.data.own_save_backups_dir(named("A"))));
    EXPECT_FALSE(stdfs::exists(w.store.rename_journal()));
    if (c.set_aside) {
      EXPECT_EQ(renamed->set_aside, w.data.set_aside_backups_dir() / *c.set_aside);
      EXPECT_EQ(w.set_aside(*c.set_aside), kLeft);
    } else {
      EXPECT_EQ(renamed->set_aside, std::nullopt);
    }
    if (c.set_aside_taken) {
      EXPECT_EQ(w.set_aside("B"), earlier);
    }

    // A namesake made later starts with no backups.
    ASSERT_TRUE(w.store.create(named("A"), renamed->instance.config));
    EXPECT_EQ(w.listed_by("A"), Backups{});
  }
}

TEST(InstanceRename, AKillAtAnyStepIsFinishedOrUndoneByTheNextStart) {
  int changes = 0;
  for (int change = 1;; ++change) {
    SCOPED_TRACE(::testing::Message() << "killed after change " << change);
    World w;
    const bool ran_out =
        test::ran_out_before_change(change, [&] { (void)w.store.rename(named("A"), named("B")); });
    const bool cut_short = stdfs::exists(w.store.rename_journal());
    auto finished = w.store.finish_rename();
    ASSERT_TRUE(finished) << finished.error().message();
    EXPECT_EQ(finished->has_value(), cut_short);
    if (*finished) {
      EXPECT_EQ((*finished)->outcome,
                w.has_instance("B") ? CutRename::Outcome::Finished : CutRename::Outcome::Undone);
    }
    w.expect_settled();
    if (HasFailure() || ran_out) break;
    ++changes;
  }
  // The journal, the folder made for the set-aside backups, three renames, the journal's removal.
  EXPECT_GE(changes, 6);
}

TEST(InstanceRename, AStepThatFailsIsTakenBackOrFinishedLater) {
  int changes = 0;
  {
    World w;
    orvik::fs::ScopedFileHook counting({.before = [&](orvik::fs::FileOp, const stdfs::path&) {
      ++changes;
      return std::error_code();
    }});
    ASSERT_TRUE(w.store.rename(named("A"), named("B")));
  }
  ASSERT_GE(changes, 6);
  for (int fail_at = 1; fail_at <= changes; ++fail_at) {
    SCOPED_TRACE(::testing::Message() << "change " << fail_at << " fails");
    World w;
    auto renamed = [&] {
      int seen = 0;
      orvik::fs::ScopedFileHook failing({.before = [&](orvik::fs::FileOp, const stdfs::path&) {
        return ++seen == fail_at ? std::make_error_code(std::errc::permission_denied)
                                 : std::error_code();
      }});
      return w.store.rename(named("A"), named("B"));
    }();
    // Said as it is: renamed, or not and why.
    EXPECT_EQ(renamed.has_value(), w.has_instance("B"));
    if (!renamed) {
      EXPECT_NE(renamed.error().message().find("Permission denied"), std::string::npos);
    }
    // Only a journal that couldn't go is left; the next call settles it.
    auto finished = w.store.finish_rename();
    ASSERT_TRUE(finished) << finished.error().message();
    w.expect_settled();
    if (HasFailure()) return;
  }
}

// The backups can't follow and the folder can't come back: the notice says so, and no namesake
// takes them while the rename stays unfinished.
TEST(InstanceRename, BackupsThatCantFollowAreNeverANamesakes) {
  World w;
  const stdfs::path own = w.data.own_save_backups_dir(named("A"));
  const stdfs::path folder_b = w.store.folder_of(named("B"));
  bool stuck = true;
  orvik::fs::ScopedFileHook failing({.before = [&](orvik::fs::FileOp op, const stdfs::path& path) {
    const bool blocked = op == orvik::fs::FileOp::Rename && (path == own || path == folder_b);
    return stuck && blocked ? std::make_error_code(std::errc::permission_denied)
                            : std::error_code();
  }});
  auto renamed = w.store.rename(named("A"), named("B"));
  ASSERT_FALSE(renamed);
  EXPECT_EQ(
      renamed.error().message(),
      fmt::format("couldn't move the backups in {}: {}. Orvik finishes renaming \"A\" to "
                  "\"B\" when it next starts",
                  own.string(),
                  platform::os_error_text(std::make_error_code(std::errc::permission_denied))));
  EXPECT_TRUE(w.has_instance("B"));

  const InstanceConfig config{.version = *gd::GdVersion::from_str("2.2"),
                              .game_folder = std::nullopt,
                              .platform = gd::GdPlatform::Windows,
                              .linked = false};
  auto namesake = w.store.create(named("A"), config);
  ASSERT_FALSE(namesake);
  EXPECT_FALSE(w.has_instance("A"));
  EXPECT_FALSE(w.store.delete_instance(named("B")));

  stuck = false;
  ASSERT_TRUE(w.store.create(named("A"), config));
  EXPECT_EQ(w.listed_by("B"), kOwn);
  EXPECT_EQ(w.listed_by("A"), Backups{});
  EXPECT_EQ(w.set_aside("B"), kLeft);
}

// A rename whose backups couldn't follow, so that its journal stays: the folder moved, the
// backups didn't, and nothing could take it back.
void cut_after_the_folder_moved(World& w) {
  const stdfs::path own = w.data.own_save_backups_dir(named("A"));
  const stdfs::path folder_b = w.store.folder_of(named("B"));
  orvik::fs::ScopedFileHook failing({.before = [&](orvik::fs::FileOp op, const stdfs::path& path) {
    const bool blocked = op == orvik::fs::FileOp::Rename && (path == own || path == folder_b);
    return blocked ? std::make_error_code(std::errc::device_or_resource_busy) : std::error_code();
  }});
  ASSERT_FALSE(w.store.rename(named("A"), named("B")));
  ASSERT_TRUE(w.has_instance("B"));
  ASSERT_TRUE(stdfs::exists(w.store.rename_journal()));
}

// Every backup's files wherever it is kept, as a sorted list: a backup lost, cut short or made
// twice changes it, one that only moved does not.
std::vector<Tree> every_backup(const World& w) {
  std::vector<Tree> out;
  for (const stdfs::path& folder :
       {w.data.own_save_backups_dir(named("A")), w.data.own_save_backups_dir(named("B")),
        w.data.set_aside_backups_dir() / "B"}) {
    for (auto& [name, files] : backups_in(folder)) out.push_back(files);
  }
  std::ranges::sort(out);
  return out;
}

// Made under the new name while the rename waited: one of them at a name the old ones hold.
const Backups kMadeSince = {
    {"0000000000002-2.2", {{"CCGameManager.dat", "since, at an old name"}}},
    {"0000000000009-2.2", {{"CCGameManager.dat", "since"}}},
};

// Finishing such a rename puts every backup under the new name, the ones made since included;
// killed at any of its steps, the next call goes on from there, and a failing step leaves the
// journal for the next.
TEST(InstanceRename, FinishingLaterMergesTheBackupsMadeMeanwhile) {
  const auto cut_with_backups_since = [](World& w) {
    cut_after_the_folder_moved(w);
    write_backups(w.data.own_save_backups_dir(named("B")), kMadeSince);
  };
  const auto expect_merged = [](const World& w, const std::vector<Tree>& before) {
    EXPECT_FALSE(stdfs::exists(w.store.rename_journal()));
    EXPECT_FALSE(stdfs::exists(w.data.own_save_backups_dir(named("A"))));
    EXPECT_EQ(every_backup(w), before);
    Backups merged = w.listed_by("B");
    EXPECT_EQ(merged.size(), kOwn.size() + kMadeSince.size());
    for (const auto& [name, files] : kMadeSince) EXPECT_EQ(merged[name], files) << name;
    // The old one whose name was taken comes right after it.
    EXPECT_EQ(merged["0000000000003-2.2"], kOwn.at("0000000000002-2.2"));
    EXPECT_EQ(w.set_aside("B"), kLeft);
  };

  int changes = 0;
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(::testing::Message() << "killed after change " << kill_at);
    World w;
    cut_with_backups_since(w);
    const std::vector<Tree> before = every_backup(w);
    const bool ran_out =
        test::ran_out_before_change(kill_at, [&] { (void)w.store.finish_rename(); });
    EXPECT_EQ(every_backup(w), before);
    auto finished = w.store.finish_rename();
    ASSERT_TRUE(finished) << finished.error().message();
    expect_merged(w, before);
    if (HasFailure() || ran_out) break;
    ++changes;
  }
  // Two backups moved one by one, the emptied folder and the journal removed.
  EXPECT_GE(changes, 4);

  for (int fail_at = 1; fail_at <= changes; ++fail_at) {
    SCOPED_TRACE(::testing::Message() << "change " << fail_at << " fails");
    World w;
    cut_with_backups_since(w);
    const std::vector<Tree> before = every_backup(w);
    {
      int seen = 0;
      orvik::fs::ScopedFileHook failing({.before = [&](orvik::fs::FileOp, const stdfs::path&) {
        return ++seen == fail_at ? std::make_error_code(std::errc::device_or_resource_busy)
                                 : std::error_code();
      }});
      auto failed = w.store.finish_rename();
      ASSERT_FALSE(failed);
      EXPECT_TRUE(stdfs::exists(w.store.rename_journal()));
    }
    EXPECT_EQ(every_backup(w), before);
    auto finished = w.store.finish_rename();
    ASSERT_TRUE(finished) << finished.error().message();
    expect_merged(w, before);
    if (HasFailure()) return;
  }
}

// Backups kept through a link of the player's are not taken out of the folder it leads to: the
// rename waits, and says why.
TEST(InstanceRename, AnOldBackupsFolderThatIsALinkIsNotEmptiedThroughIt) {
  World w(false, false);
  const stdfs::path elsewhere = w.dir.path() / "elsewhere";
  write_backups(elsewhere, kOwn);
  stdfs::create_directories(w.data.own_save_backups_dir(named("A")).parent_path());
  stdfs::create_directory_symlink(elsewhere, w.data.own_save_backups_dir(named("A")));
  cut_after_the_folder_moved(w);
  write_backups(w.data.own_save_backups_dir(named("B")), kMadeSince);

  auto finished = w.store.finish_rename();
  ASSERT_FALSE(finished);
  EXPECT_TRUE(std::holds_alternative<InstanceError::BackupsLeftBehind>(finished.error().value));
  EXPECT_EQ(backups_in(elsewhere), kOwn);
  EXPECT_EQ(w.listed_by("B"), kMadeSince);
  EXPECT_TRUE(stdfs::exists(w.store.rename_journal()));
}

// A journal is read back from the data folder: a set-aside name that would lead out of the
// set-aside folder is refused whole, and nothing is moved on it.
TEST(InstanceRename, AJournalWhoseSetAsideNameLeadsElsewhereMovesNothing) {
  const char* const kAsides[] = {"../../outside", "x/../../../outside", "..", ".", "", "\xff"};
  for (const char* aside : kAsides) {
    SCOPED_TRACE(aside);
    World w(true, false);
    // Killed before the instance's folder moved: the start would undo it and move the set-aside
    // folder back under "B".
    const stdfs::path outside = w.dir.path() / "outside";
    write_backups(outside, kLeft);
    const std::string journal = fmt::format("from A\nto B\naside {}\n", aside);
    ASSERT_TRUE(orvik::fs::write_atomic(w.store.rename_journal(), journal));

    EXPECT_FALSE(w.store.finish_rename());
    EXPECT_EQ(backups_in(outside), kLeft);
    EXPECT_EQ(w.listed_by("B"), Backups{});
    EXPECT_EQ(w.listed_by("A"), kOwn);
    EXPECT_TRUE(stdfs::exists(w.store.rename_journal()));
  }
}

}  // namespace
}  // namespace orvik::instances::rename_test
