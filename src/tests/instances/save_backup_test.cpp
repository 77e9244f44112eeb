#include "instances/save_backup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "save_test_util.h"

namespace orvik::instances::save_backup {
namespace {

using test::read_tree;
using test::set_written;
using test::TempDir;
using test::Tree;
using test::write_tree;

constexpr Stamp kDay = 86'400'000;
// A fixed "now" for the tests that pass the clock: 2026-01-10 12:00 UTC.
constexpr Stamp kNow = Stamp{1'768'046'400'000};

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

gd::GdVersion version(std::string_view text) {
  return *gd::GdVersion::from_str(text);
}

Tree without_options(Tree tree) {
  tree.erase("options.txt");
  return tree;
}

// The backup folders, none when they can't be listed (the test then fails).
std::vector<fs::path> folders_in(const fs::path& backups) {
  auto folders = backup_folders(backups);
  if (!folders) {
    ADD_FAILURE() << "can't list " << backups << ": " << folders.error().message();
    return {};
  }
  return *folders;
}

TEST(SaveFiles, OnlyCcDatFilesCountSortedByName) {
  TempDir dir;
  write_tree(dir.path(), {{"CCLocalLevels.dat", "l"},
                          {"CC.dat", "c"},
                          {"CCGameManager.dat", "g"},
                          {"cc.dat", "x"},
                          {"CC.DAT", "x"},
                          {"CCx.dat/", ""},
                          {"notes.txt", "x"},
                          {"CC.dat.bak", "x"}});
  fs::create_symlink(dir / "CC.dat", dir / "CClink.dat");
  auto files = save_files(dir.path());
  ASSERT_TRUE(files);
  EXPECT_EQ(names(*files), (std::vector<std::string>{"CC.dat", "CCGameManager.dat",
                                                     "CCLocalLevels.dat", "CClink.dat"}));

  auto missing = save_files(dir / "nope");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  EXPECT_FALSE(save_files(dir / "notes.txt"));  // not a folder: an error, not "no files"
}

TEST(SaveBackup, StampOfReadsTheNumberBeforeTheFirstHyphen) {
  const std::string max128 = "340282366920938463463374607431768211455";
  struct Case {
    std::string name;
    std::optional<Stamp> stamp;
  };
  const Case cases[] = {
      {"0000000000005-2.2", 5},
      {"1768046400000-2.2081", 1'768'046'400'000},
      {"+12-x", 12},
      {"123", 123},
      {"7-a-b", 7},
      {max128 + "-2.2", ~Stamp{0}},
      {"340282366920938463463374607431768211456-2.2", std::nullopt},
      {"++1-x", std::nullopt},
      {"-2.2", std::nullopt},
      {"+-2.2", std::nullopt},
      {" 1-x", std::nullopt},
      {"12a-x", std::nullopt},
      {"notes", std::nullopt},
      {"1\xff-x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_of(fs::path("/b") / c.name), c.stamp) << c.name;
  }
  EXPECT_EQ(stamp_of("/b/42-2.2/"), Stamp{42});
  EXPECT_EQ(stamp_of("/"), std::nullopt);
}

TEST(SaveBackup, FolderNamesPadStampsToThirteenDigits) {
  EXPECT_EQ(detail::folder_name(5, "2.2"), "0000000000005-2.2");
  EXPECT_EQ(detail::folder_name(1'768'046'400'000, "2.2081"), "1768046400000-2.2081");
  EXPECT_EQ(detail::folder_name(12'345'678'901'234, "1.9"), "12345678901234-1.9");
}

TEST(SaveBackup, NoSaveFilesMeansNoBackupFolder) {
  TempDir dir;
  write_tree(dir / "save", {{"notes.txt", "x"}, {"CCsub.dat/", ""}});
  for (const fs::path& save : {dir / "save", dir / "missing"}) {
    auto made = back_up_save(save, dir / "backups", version("2.2"));
    ASSERT_TRUE(made);
    EXPECT_FALSE(*made);
  }
  EXPECT_FALSE(fs::exists(dir / "backups"));
}

TEST(SaveBackup, CopiesOnlyTheSaveFilesAndSkipsARepeat) {
  TempDir dir;
  fs::path save = dir / "save";
  fs::path backups = dir / "backups";
  write_tree(save, {{"CCGameManager.dat", "game"},
                    {"CCLocalLevels.dat", "levels"},
                    {"other.txt", "x"},
                    {"CCsub.dat/", ""}});
  fs::create_symlink(save / "CCGameManager.dat", save / "CCLink.dat");

  auto first = back_up_save(save, backups, version("2.200"));
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->parent_path(), backups);
  EXPECT_TRUE((*first)->filename().string().ends_with("-2.2"));
  EXPECT_EQ(read_tree(**first), (Tree{{"CCGameManager.dat", "game"},
                                      {"CCLink.dat", "game"},
                                      {"CCLocalLevels.dat", "levels"}}));

  auto again = back_up_save(save, backups, version("2.2"));
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(folders_in(backups).size(), 1u);
}

// The copy goes through copy_file_range on one file system and a plain read and write loop
// across two; both must give the same bytes.
TEST(SaveBackup, CopiesWholeFilesWithinAndAcrossFileSystems) {
  TempDir dir;
  std::string big(300'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 997);
  write_tree(dir / "save", {{"CCBig.dat", big}, {"CCEmpty.dat", ""}});
  test::TinyTmpfs other(dir / "other", 4 << 20);
  std::vector<fs::path> targets{dir / "b"};
  if (other.mounted()) targets.push_back(dir / "other/b");
  for (const fs::path& backups : targets) {
    auto made = detail::back_up_save_at(dir / "save", backups, "2.2", kNow);
    ASSERT_TRUE(made && *made) << backups;
    EXPECT_EQ(read_tree(**made), read_tree(dir / "save")) << backups;
  }
}

TEST(SaveBackup, AnyChangeOfTheSaveMakesANewBackup) {
  struct Change {
    const char* what;
    void (*apply)(const fs::path& save);
  };
  const Change changes[] = {
      {"one byte, same size", [](const fs::path& s) { test::write_file(s / "CCa.dat", "xbc"); }},
      {"a file gained", [](const fs::path& s) { test::write_file(s / "CCc.dat", ""); }},
      {"a file lost", [](const fs::path& s) { fs::remove(s / "CCb.dat"); }},
      {"a file renamed", [](const fs::path& s) { fs::rename(s / "CCb.dat", s / "CCz.dat"); }},
      {"a file grew", [](const fs::path& s) { test::write_file(s / "CCb.dat", "defg"); }},
  };
  for (const Change& change : changes) {
    TempDir dir;
    fs::path save = dir / "save";
    write_tree(save, {{"CCa.dat", "abc"}, {"CCb.dat", "def"}});
    ASSERT_TRUE(detail::back_up_save_at(save, dir / "b", "2.2", kNow));
    change.apply(save);
    auto second = detail::back_up_save_at(save, dir / "b", "2.2", kNow + 1);
    ASSERT_TRUE(second) << change.what;
    ASSERT_TRUE(*second) << change.what;
    EXPECT_EQ(read_tree(**second), read_tree(save)) << change.what;
    EXPECT_EQ(folders_in(dir / "b").size(), 2u) << change.what;
  }
}

TEST(SaveBackup, StampsStrictlyIncreaseWhenTheClockGoesBack) {
  TempDir dir;
  fs::path save = dir / "save";
  write_tree(save, {{"CC.dat", "1"}});
  auto first = detail::back_up_save_at(save, dir / "b", "2.2", kNow);
  test::write_file(save / "CC.dat", "2");
  auto same_ms = detail::back_up_save_at(save, dir / "b", "2.2", kNow);
  test::write_file(save / "CC.dat", "3");
  auto earlier = detail::back_up_save_at(save, dir / "b", "2.2", kNow - kDay);
  ASSERT_TRUE(first && *first && same_ms && *same_ms && earlier && *earlier);
  EXPECT_EQ(stamp_of(**first), kNow);
  EXPECT_EQ(stamp_of(**same_ms), kNow + 1);
  EXPECT_EQ(stamp_of(**earlier), kNow + 2);
}

TEST(SaveBackup, NeverWritesIntoAFolderThatAlreadyHasTheName) {
  TempDir dir;
  fs::path save = dir / "save";
  write_tree(save, {{"CC.dat", "new"}});
  // A stray folder sorts last but has the name the clock would give.
  write_tree(dir / "b" / detail::folder_name(kNow, "2.2"), {{"CC.dat", "kept"}});
  write_tree(dir / "b" / "zzz", {{"CC.dat", "other"}});
  auto made = detail::back_up_save_at(save, dir / "b", "2.2", kNow);
  ASSERT_TRUE(made && *made);
  EXPECT_EQ((*made)->filename(), detail::folder_name(kNow + 1, "2.2"));
  EXPECT_EQ(test::read_whole(dir / "b" / detail::folder_name(kNow, "2.2") / "CC.dat"), "kept");
}

// The backup ended by a kill after each of its disk changes in turn, the first copy among
// them: the listing never offers what was cut short, the next start clears it away, and the
// next backup is whole.
TEST(SaveBackup, AKillBetweenTwoCopiesLeavesNothingToOffer) {
  const Tree save_tree{{"CCGameManager.dat", "game"}, {"CCLocalLevels.dat", "the player's levels"}};
  const Tree older{{"CCGameManager.dat", "older game"}, {"CCLocalLevels.dat", "older levels"}};
  for (int stop_after = 1;; ++stop_after) {
    SCOPED_TRACE(stop_after);
    TempDir dir;
    const fs::path save = dir / "save";
    const fs::path auto_backups = dir / "auto";
    const fs::path backups = auto_backups / "instances" / "Pack";
    write_tree(save, save_tree);
    write_tree(backups / detail::folder_name(kNow - kDay, "2.2"), older);

    const bool finished = test::ran_out_before_change(
        stop_after, [&] { (void)detail::back_up_save_at(save, backups, "2.2", kNow); });

    auto listed = list_backups(backups);
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->empty());
    EXPECT_EQ(read_tree(listed->front().folder),
              finished || listed->size() == 2 ? save_tree : older);
    for (const SaveBackup& backup : *listed) {
      const std::optional<Tree> tree = read_tree(backup.folder);
      EXPECT_TRUE(tree == save_tree || tree == older) << backup.folder;
    }
    // Restoring the newest offered keeps every level.
    auto newest = read_backup(listed->front().folder);
    ASSERT_TRUE(newest) << newest.error().message();
    ASSERT_TRUE(restore_files(*newest, save));
    const std::optional<Tree> restored = read_tree(save);
    EXPECT_TRUE(restored && restored->contains("CCLocalLevels.dat"));
    write_tree(save, save_tree);

    // A start clears what was cut short; the next backup is whole.
    discard_unfinished_below(auto_backups);
    for (const auto& entry : fs::directory_iterator(backups)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
    auto made = detail::back_up_save_at(save, backups, "2.2", kNow + 5);
    ASSERT_TRUE(made);
    auto relisted = list_backups(backups);
    ASSERT_TRUE(relisted && !relisted->empty());
    EXPECT_EQ(read_tree(relisted->front().folder), save_tree);
    if (finished) break;
  }
}

// Pruning over plain folder names, newest first.
std::vector<std::string> pruned(const std::vector<std::string>& newest_first, Stamp now) {
  std::vector<fs::path> paths;
  for (const auto& n : newest_first) paths.push_back(fs::path("/b") / n);
  return names(detail::folders_to_prune(paths, now));
}

std::string at(Stamp stamp, std::string_view v) {
  return detail::folder_name(stamp, v);
}

TEST(SaveBackupPrune, KeepsTheTenNewestTheNewestPerVersionAndPerRecentDay) {
  // Twelve of one version within one day: the two oldest go.
  std::vector<std::string> day;
  for (int i = 11; i >= 0; --i) day.push_back(at(kNow - 12 * 3'600'000 + i * 60'000, "2.2"));
  EXPECT_EQ(pruned(day, kNow), (std::vector<std::string>{day[10], day[11]}));

  // Ten recent ones, then older ones of the same version on days within and beyond the week.
  std::vector<std::string> mixed;
  for (int i = 0; i < 10; ++i) mixed.push_back(at(kNow - i, "2.2"));
  std::vector<std::string> older = {
      at(kNow - 2 * kDay, "2.2"),      // newest of its day, within 7 days: stays
      at(kNow - 2 * kDay - 5, "2.2"),  // same day again: goes
      at(kNow - 3 * kDay, "2.2"),      // stays
      at(kNow - 8 * kDay, "2.2"),      // too old for the day rule: goes
      at(kNow - 9 * kDay, "1.9"),      // the only 1.9: stays for ever
      at(kNow - 10 * kDay, "1.9"),     // an older 1.9: goes
      "notes",                         // no stamp: age of the epoch, version "": stays once
      "123",                           // version "" again: goes
  };
  mixed.insert(mixed.end(), older.begin(), older.end());
  EXPECT_EQ(pruned(mixed, kNow),
            (std::vector<std::string>{older[1], older[3], older[5], older[7]}));
}

TEST(SaveBackupPrune, DaysAreUtcDaysAndFutureStampsHaveNoAge) {
  Stamp midnight = kNow / kDay * kDay;
  std::vector<std::string> folders;
  for (int i = 0; i < 10; ++i) folders.push_back(at(kNow + kDay * 30 + i, "2.2"));  // future
  folders.push_back(at(midnight, "2.2"));                                           // today: stays
  folders.push_back(at(midnight - 1, "2.2"));      // yesterday, one ms earlier: stays
  folders.push_back(at(midnight - 2, "2.2"));      // yesterday again: goes
  folders.push_back(at(kNow + 40 * kDay, "2.2"));  // a day of its own, no age: stays
  EXPECT_EQ(pruned(folders, kNow), (std::vector<std::string>{folders[12]}));
}

TEST(SaveBackupPrune, BackingUpPrunesTheFolder) {
  TempDir dir;
  fs::path save = dir / "save";
  for (int i = 0; i < 12; ++i) {
    test::write_file(save / "CC.dat", std::to_string(i));
    ASSERT_TRUE(detail::back_up_save_at(save, dir / "b", "2.2", kNow + i * 1000));
  }
  auto left = backup_folders(dir / "b");
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 10u);
  EXPECT_EQ(left->front().filename(), at(kNow + 2000, "2.2"));
  EXPECT_EQ(test::read_whole(left->back() / "CC.dat"), "11");
}

enum class Stop { Killed, Failed };

// Runs `work` with its disk change number `change` stopped: the process ends right after it (a
// forked child, so none of the work's own clean-up runs), or the change fails untouched. Only
// the failed run's result reaches the caller.
template <class Work>
void run_stopped(Stop stop, int change, Work work) {
  if (stop == Stop::Failed) {
    int tried = 0;
    orvik::fs::ScopedFileHook hook({.before = [&](orvik::fs::FileOp, const fs::path&) {
      return ++tried == change ? std::make_error_code(std::errc::permission_denied)
                               : std::error_code();
    }});
    work();
    return;
  }
  ASSERT_FALSE(test::ran_out_before_change(change, work)) << "fewer changes than that";
}

// Pruning stopped at each of its disk changes, by a kill or by the change failing (a file that
// can't be deleted): every listed backup still holds every file it held, the next start clears
// what is left of the doomed folders, and the next backup leaves the ten newest.
TEST(SaveBackupPrune, AKillOrAFailureAtAnyRemovalLeavesNoListedBackupShort) {
  const Tree save_tree{{"CCGameManager.dat", "game"}, {"CCLocalLevels.dat", "the player's levels"}};
  // Eleven of one version a month old: the new backup pushes the two oldest out.
  std::map<std::string, Tree> old;
  for (int i = 0; i < 11; ++i) {
    old[at(kNow - 30 * kDay + i, "2.2")] = {{"CCGameManager.dat", fmt::format("game {}", i)},
                                            {"CCLocalLevels.dat", fmt::format("levels {}", i)}};
  }
  const auto set_up = [&](const fs::path& save, const fs::path& backups) {
    write_tree(save, save_tree);
    for (const auto& [folder, tree] : old) write_tree(backups / folder, tree);
  };
  const auto back_up = [](const fs::path& save, const fs::path& backups) {
    return detail::back_up_save_at(save, backups, "2.2", kNow);
  };
  // The disk changes of the whole backup, and those of its pruning alone.
  int changes = 0;
  std::vector<int> removals;
  {
    TempDir dir;
    set_up(dir / "save", dir / "b");
    // The two oldest, under their own names or any other a pruning gives them.
    const std::string doomed[] = {old.begin()->first, std::next(old.begin())->first};
    const auto in_doomed = [&](const fs::path& path) {
      for (const fs::path& step : {path, path.parent_path()}) {
        const std::string name = step.filename();
        for (const std::string& folder : doomed) {
          if (name.ends_with(folder)) return true;
        }
      }
      return false;
    };
    orvik::fs::ScopedFileHook hook({.after = [&](orvik::fs::FileOp, const fs::path& path) {
      ++changes;
      if (in_doomed(path)) removals.push_back(changes);
    }});
    ASSERT_TRUE(back_up(dir / "save", dir / "b"));
  }
  // Per doomed folder: its two files and the folder itself, at least.
  ASSERT_GE(removals.size(), 6u);
  ASSERT_EQ(removals.back(), changes);

  for (const int at_change : removals) {
    for (const Stop stop : {Stop::Killed, Stop::Failed}) {
      SCOPED_TRACE(fmt::format("change {} of {} {}", at_change, changes,
                               stop == Stop::Killed ? "killed" : "failed"));
      TempDir dir;
      const fs::path save = dir / "save";
      const fs::path backups = dir / "b";
      set_up(save, backups);
      run_stopped(stop, at_change, [&] {
        // The backup was made: a pruning that fails doesn't fail it.
        auto made = back_up(save, backups);
        if (stop == Stop::Failed) {
          EXPECT_TRUE(made && *made);
        }
      });

      auto listed = list_backups(backups);
      ASSERT_TRUE(listed);
      ASSERT_EQ(listed->front().folder.filename(), at(kNow, "2.2"));
      EXPECT_EQ(read_tree(listed->front().folder), save_tree);
      for (auto it = std::next(listed->begin()); it != listed->end(); ++it) {
        const std::string name = it->folder.filename().string();
        ASSERT_TRUE(old.contains(name)) << name;
        EXPECT_EQ(read_tree(it->folder), old.at(name)) << "a listed backup lost files: " << name;
      }

      // The next start clears what is left; the next backup keeps the ten newest.
      discard_unfinished(backups);
      std::vector<std::string> whole;
      for (const auto& entry : fs::directory_iterator(backups)) {
        whole.push_back(entry.path().filename().string());
      }
      for (const std::string& name : whole) EXPECT_FALSE(name.starts_with('.')) << name;
      test::write_file(save / "CCLocalLevels.dat", "levels played since");
      ASSERT_TRUE(detail::back_up_save_at(save, backups, "2.2", kNow + 5));
      whole.push_back(at(kNow + 5, "2.2"));
      std::sort(whole.begin(), whole.end());
      EXPECT_EQ(names(folders_in(backups)),
                std::vector<std::string>(whole.end() - 10, whole.end()));
      if (HasFailure()) return;
    }
  }
}

// A start that doesn't hold the data folder clears nothing, so what a pruning and a backup cut
// short left is cleared by the next backup made in that folder.
TEST(SaveBackupPrune, TheNextBackupClearsWhatACutPruningLeft) {
  TempDir dir;
  const fs::path save = dir / "save";
  const fs::path backups = dir / "b";
  const Tree save_tree{{"CCGameManager.dat", "game"}, {"CCLocalLevels.dat", "levels"}};
  const Tree older{{"CCGameManager.dat", "older game"}, {"CCLocalLevels.dat", "older levels"}};
  write_tree(save, save_tree);
  write_tree(backups / at(kNow - kDay, "2.2"), older);
  // A pruned backup with one of its files deleted, and a backup with one of its two copies in.
  const fs::path pruned =
      backups / (std::string(detail::kPrunedPrefix) + at(kNow - 40 * kDay, "2.2"));
  const fs::path unfinished =
      backups / (std::string(detail::kUnfinishedPrefix) + at(kNow - 2 * kDay, "2.2"));
  write_tree(pruned, {{"CCLocalLevels.dat", "pruned levels"}});
  write_tree(unfinished, {{"CCGameManager.dat", "game"}});

  auto made = detail::back_up_save_at(save, backups, "2.2", kNow);
  ASSERT_TRUE(made && *made);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(backups)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{at(kNow - kDay, "2.2"), at(kNow, "2.2")}));
  auto listed = list_backups(backups);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(listed->front().folder, **made);
  EXPECT_EQ(read_tree(listed->front().folder), save_tree);
  EXPECT_EQ(read_tree(listed->back().folder), older);
}

// A leftover folder may hold links (one put there by hand, or by a sync tool): clearing it
// removes each as a link and never goes into what it leads to.
TEST(SaveBackup, ClearingALeftoverRemovesItsLinksNeverWhatTheyLeadTo) {
  const Tree outside{{"CCGameManager.dat", "kept game"}, {"notes.txt", "kept"}, {"sub/", ""}};
  for (const std::string_view prefix : {detail::kPrunedPrefix, detail::kUnfinishedPrefix}) {
    SCOPED_TRACE(prefix);
    TempDir dir;
    const fs::path elsewhere = dir / "elsewhere";
    write_tree(elsewhere, outside);
    test::write_file(elsewhere / "sub" / "CCLocalLevels.dat", "kept levels");
    const fs::path auto_backups = dir / "auto";
    const fs::path backups = auto_backups / "instances" / "Pack";
    const fs::path leftover = backups / (std::string(prefix) + at(kNow, "2.2"));
    write_tree(leftover, {{"CCGameManager.dat", "game"}, {"deeper/", ""}});
    fs::create_directory_symlink(elsewhere, leftover / "folder");
    fs::create_directory_symlink(elsewhere / "sub", leftover / "deeper" / "sub");
    fs::create_symlink(elsewhere / "CCGameManager.dat", leftover / "CCLocalLevels.dat");
    fs::create_symlink(dir / "gone", leftover / "dangling");
    write_tree(backups / at(kNow - kDay, "2.2"), {{"CC.dat", "whole"}});

    discard_unfinished_below(auto_backups);
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
    EXPECT_EQ(read_tree(elsewhere), outside);
    EXPECT_EQ(read_tree(elsewhere / "sub"), (Tree{{"CCLocalLevels.dat", "kept levels"}}));
    EXPECT_EQ(names(folders_in(backups)), std::vector<std::string>{at(kNow - kDay, "2.2")});
  }
}

TEST(SaveBackup, ListsStampedFoldersWithAHyphenNewestFirst) {
  TempDir dir;
  fs::path b = dir / "b";
  write_tree(b, {{"0000000000005-2.2/", ""},
                 {"1768046400000-2.2081/", ""},
                 {"1768046400001-/", ""},
                 {"notes/", ""},
                 {"123/", ""},
                 {"18446744073709551616-2.2/", ""},
                 {"18446744073709551615-big/", ""},
                 {"9-file", ""}});
  auto listed = list_backups(b);
  ASSERT_TRUE(listed);
  auto ms = [](std::uint64_t v) { return BackupTime(BackupTime::duration(v)); };
  EXPECT_EQ(*listed, (std::vector<SaveBackup>{
                         {b / "18446744073709551615-big", "big", ms(18446744073709551615ull)},
                         {b / "1768046400001-", "", ms(1768046400001)},
                         {b / "1768046400000-2.2081", "2.2081", ms(1768046400000)},
                         {b / "0000000000005-2.2", "2.2", ms(5)},
                     }));
  auto missing = list_backups(dir / "none");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
}

// The check a screen makes again and again answers as the full listing does, on random folders
// of listed and unlisted entries, on a missing folder, and on a file or a loop of links in its
// place, which the listing fails to read and the screen must still offer to explain. A link to
// nothing is as missing as no folder.
TEST(SaveBackup, HasBackupOrErrorAnswersAsTheListingOnRandomFolders) {
  const std::string kEntries[] = {"0000000000005-2.2/",
                                  "1768046400001-/",
                                  "18446744073709551615-big/",
                                  "18446744073709551616-2.2/",
                                  "notes/",
                                  "123/",
                                  "+12-2.2/",
                                  "-2.2/",
                                  "12a-2.2/",
                                  std::string("12-\xff/"),
                                  "9-file",
                                  "1700000000000-2.2"};
  std::mt19937 random(77);
  TempDir dir;
  for (int round = 0; round < 120; ++round) {
    const fs::path b = dir / fmt::format("b{}", round);
    const unsigned shape = random() % 10;
    if (shape == 0) {
      test::write_file(b, "not a folder");
    } else if (shape == 2) {
      fs::create_directory_symlink(b, b);
    } else if (shape == 3) {
      fs::create_directory_symlink(dir / "nowhere", b);
    } else if (shape != 1) {
      Tree tree;
      for (int i = static_cast<int>(random() % 4); i > 0; --i) {
        tree[kEntries[random() % std::size(kEntries)]] = "x";
      }
      write_tree(b, tree);
      if (random() % 4 == 0) {
        fs::create_directories(dir / "target-1700000000000-2.2");
        fs::create_directory_symlink(dir / "target-1700000000000-2.2", b / "1700000000001-2.2");
      }
    }
    const auto listed = list_backups(b);
    EXPECT_EQ(has_backup_or_error(b), !listed || !listed->empty()) << "round " << round;
    if (shape == 0 || shape == 2) {
      EXPECT_FALSE(listed) << "round " << round;
    } else if (shape == 1 || shape == 3) {
      EXPECT_TRUE(listed && listed->empty()) << "round " << round;
    }
  }
}

TEST(SaveBackup, ReadBackupGivesNamesAndBytesOrSaysItHasNone) {
  TempDir dir;
  write_tree(dir / "1-2.2", {{"CCb.dat", "bee"}, {"CCa.dat", std::string("a\0b", 3)}, {"x", ""}});
  auto contents = read_backup(dir / "1-2.2");
  ASSERT_TRUE(contents);
  EXPECT_EQ(*contents, (Contents{{"CCa.dat", std::string("a\0b", 3)}, {"CCb.dat", "bee"}}));

  write_tree(dir / "2-2.2", {{"notes.txt", "x"}});
  auto empty = read_backup(dir / "2-2.2");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(empty.error().message(), (dir / "2-2.2").string() + " has no save files");
}

TEST(SaveRestore, LeavesExactlyTheBackupsSaveFilesAndNothingElseChanges) {
  TempDir dir;
  fs::path save = dir / "save";
  write_tree(save, {{"CCa.dat", "old a"},
                    {"CCb.dat", "old b"},
                    {"CCc.dat", "old c"},
                    {"options.txt", "mine"},
                    {"CCdir.dat/", ""}});
  ASSERT_TRUE(restore_files({{"CCa.dat", "new a"}, {"CCz.dat", "new z"}}, save));
  EXPECT_EQ(read_tree(save), (Tree{{"CCa.dat", "new a"},
                                   {"CCz.dat", "new z"},
                                   {"options.txt", "mine"},
                                   {"CCdir.dat/", ""}}));

  ASSERT_TRUE(restore_files({}, save));
  EXPECT_EQ(read_tree(save), (Tree{{"options.txt", "mine"}, {"CCdir.dat/", ""}}));

  ASSERT_TRUE(restore_files({{"CC.dat", "into a new folder"}}, dir / "fresh" / "save"));
  EXPECT_EQ(read_tree(dir / "fresh" / "save"), (Tree{{"CC.dat", "into a new folder"}}));
}

TEST(SaveRestore, RefusesNamesThatWouldLeaveTheSaveFolder) {
  TempDir dir;
  write_tree(dir / "save", {{"CC.dat", "kept"}});
  for (const std::string& name :
       std::vector<std::string>{"CC/../../x.dat", "notes.txt", "", std::string("CC\0.dat", 7)}) {
    auto restored = restore_files({{"CCok.dat", "x"}, {name, "evil"}}, dir / "save");
    ASSERT_FALSE(restored) << name;
    EXPECT_EQ(restored.error().error.code, std::errc::invalid_argument);
    EXPECT_EQ(restored.error().cut_short, std::nullopt);
  }
  EXPECT_EQ(read_tree(dir / "save"), (Tree{{"CC.dat", "kept"}}));
  EXPECT_EQ(read_tree(dir.path()).value_or(Tree{}).size(), 1u);
}

TEST(SaveRestore, ARestoreCutShortIsFinishedOrDroppedByItsPlan) {
  TempDir dir;
  fs::path save = dir / "save";
  // Staged but never committed: the save stays as it was.
  write_tree(save, {{"CCa.dat", "old"}, {"CCa.dat.orvik-restore", "new"}});
  ASSERT_TRUE(finish_restore(save));
  EXPECT_EQ(read_tree(save), (Tree{{"CCa.dat", "old"}}));

  // Committed and half applied: the rest goes through, even from a backup of the save.
  write_tree(save, {{"CCa.dat", "old a"}, {"CCc.dat", "old c"}, {"options.txt", "mine"}});
  ASSERT_TRUE(detail::stage_restore({{"CCa.dat", "new a"}, {"CCb.dat", "new b"}}, save));
  fs::rename(save / "CCa.dat.orvik-restore", save / "CCa.dat");
  ASSERT_TRUE(detail::back_up_save_at(save, dir / "b", "2.2", kNow));
  EXPECT_EQ(read_tree(save),
            (Tree{{"CCa.dat", "new a"}, {"CCb.dat", "new b"}, {"options.txt", "mine"}}));
  const std::vector<fs::path> made = folders_in(dir / "b");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(read_tree(made.back()), (Tree{{"CCa.dat", "new a"}, {"CCb.dat", "new b"}}));
}

// An older launcher's plan names what it puts but not what that replaces: nothing of the save
// can be told safe to replace, so the save stays as it is and the start says so once, naming
// what the cut restore had already put in place.
TEST(SaveRestore, AnOlderLaunchersPlanLeavesTheSaveAsItIs) {
  const std::string plan("orvik restore plan\nCCa.dat\0CCb.dat\0", 35);
  const std::string cut_short = "an older Orvik's restore was cut short";
  const std::string unsaid = ", and its plan doesn't say what it replaces, so ";
  struct Case {
    const char* label;
    Tree staged;
    std::string said;
  };
  const Case cases[] = {
      {"nothing put yet",
       {{"CCa.dat.orvik-restore", "backup a"}, {"CCb.dat.orvik-restore", "b"}},
       cut_short + unsaid + "the save was left as it is"},
      {"one put",
       {{"CCb.dat.orvik-restore", "backup b"}},
       cut_short + " after it had put CCa.dat in place" + unsaid +
           "Orvik went no further: the save holds that file from the backup, and the rest as it "
           "was"},
      {"both put",
       {},
       cut_short + " after it had put CCa.dat, CCb.dat in place" + unsaid +
           "Orvik went no further: the save holds those files from the backup, and the rest as "
           "it was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path save = dir / "save";
    const Tree before{{"CCa.dat", "restored before the kill, or the player's"},
                      {"CCb.dat", "the player's, whatever its time"},
                      {"CCc.dat", "would have gone"}};
    write_tree(save, before);
    write_tree(save, c.staged);
    write_tree(save, {{".orvik-restore-plan", plan}});
    set_written(save / "CCb.dat", -std::chrono::hours(1));
    auto finished = finish_restore(save);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message(), c.said);
    EXPECT_EQ(read_tree(save), before);
    EXPECT_TRUE(finish_restore(save));
  }
}

// A kill after the plan, then a game played on the save before any launcher ran again. A file
// the game wrote stays, whatever its time says: an hour before the plan (a clock set back), or
// the very time it had (a write in the same tick), as well as a later one. So does a file made
// at a name the restore would fill, or one it would remove. What nobody touched is restored.
TEST(SaveRestore, ARestoreFinishedLateKeepsWhatThePlayerWroteSince) {
  enum class Write { None, Later, AnHourBeforeThePlan, InTheSameTick };
  struct Case {
    const char* label;
    Write write;
  };
  const Case cases[] = {{"untouched", Write::None},
                        {"written later", Write::Later},
                        {"written with the clock an hour back", Write::AnHourBeforeThePlan},
                        {"written in the same tick", Write::InTheSameTick}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path save = dir / "save";
    write_tree(save, {{"CCGameManager.dat", "old manager"},
                      {"CCLocalLevels.dat", "old levels"},
                      {"CCOld.dat", "old extra"},
                      {"CCGone.dat", "goes with the restore"},
                      {"options.txt", "mine"}});
    ASSERT_TRUE(detail::stage_restore({{"CCGameManager.dat", "backup manager"},
                                       {"CCLocalLevels.dat", "backup levels"},
                                       {"CCNew.dat", "backup new"}},
                                      save));
    const timespec plan = test::written_at(save / ".orvik-restore-plan");
    const timespec an_hour_before{plan.tv_sec - 3600, plan.tv_nsec};

    // The player's game, before the next start; the same size as what it replaces.
    const fs::path levels = save / "CCLocalLevels.dat";
    const timespec levels_had = test::written_at(levels);
    if (c.write != Write::None) test::write_file(levels, "new levels");
    if (c.write == Write::AnHourBeforeThePlan) test::set_written_at(levels, an_hour_before);
    if (c.write == Write::InTheSameTick) test::set_written_at(levels, levels_had);
    test::write_file(save / "CCOld.dat", "old extra, played on");
    test::set_written_at(save / "CCOld.dat", an_hour_before);
    test::write_file(save / "CCNew.dat", "made by the game");
    test::set_written_at(save / "CCNew.dat", an_hour_before);

    const auto kept = clean_up_restore(save);
    ASSERT_TRUE(kept) << kept.error().message();
    std::vector<std::string> changed{"CCNew.dat", "CCOld.dat"};
    if (c.write != Write::None) changed.insert(changed.begin(), "CCLocalLevels.dat");
    EXPECT_EQ(*kept, changed);
    const Tree expected{
        {"CCGameManager.dat", "backup manager"},
        {"CCLocalLevels.dat", c.write == Write::None ? "backup levels" : "new levels"},
        {"CCOld.dat", "old extra, played on"},
        {"CCNew.dat", "made by the game"},
        {"options.txt", "mine"}};
    EXPECT_EQ(read_tree(save), expected);
    auto made = detail::back_up_save_at(save, dir / "b", "2.2", kNow);
    ASSERT_TRUE(made && *made);
    EXPECT_EQ(read_tree(**made), without_options(expected));
  }
}

// ---- Plans read back at a later start ----

const std::string kPlanHeader = "orvik restore plan\n";

// A file of 200 KiB restored late, changed by the player at one byte and left at its size and
// time: wherever the byte is, the player's file stays and the start names it.
TEST(SaveRestoreLate, AChangeAnywhereInALargeFileKeepsIt) {
  constexpr std::size_t kSize = 200 << 10;
  for (const std::size_t at : {std::size_t{0}, std::size_t{(64 << 10) - 1}, std::size_t{64 << 10},
                               std::size_t{150 << 10}, kSize - 1}) {
    SCOPED_TRACE(at);
    TempDir dir;
    const fs::path save = dir / "save";
    const fs::path levels = save / "CCLocalLevels.dat";
    write_tree(save, {{"CCLocalLevels.dat", std::string(kSize, 'o')}});
    ASSERT_TRUE(detail::stage_restore({{"CCLocalLevels.dat", std::string(kSize, 'b')}}, save));
    const timespec had = test::written_at(levels);
    std::string played(kSize, 'o');
    played[at] = 'p';
    test::write_file(levels, played);
    test::set_written_at(levels, had);

    const auto kept = clean_up_restore(save);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(*kept, std::vector<std::string>{"CCLocalLevels.dat"});
    EXPECT_TRUE(read_tree(save) == (Tree{{"CCLocalLevels.dat", played}}));
  }
}

// A damaged plan naming a file outside the save folder, by "../" or through a folder named like
// a save file: nothing outside is replaced or removed, and the plan is set aside like any plan
// that can't be read.
TEST(SaveRestoreLate, NoNameAPlanGivesReachesOutsideTheSaveFolder) {
  struct Case {
    const char* label;
    bool put;  // else the plan removes the file
    std::string name;
    bool older = false;  // a plan of names alone
  };
  const Case cases[] = {
      {"removes ../", false, "../CCvictim.dat"},
      {"removes through a folder", false, "CC/../../CCvictim.dat"},
      {"puts ../", true, "../CCvictim.dat"},
      {"puts through a folder", true, "CC/../../CCvictim.dat"},
      {"an older plan puts ../", true, "../CCvictim.dat", true},
      {"an older plan puts through a folder", true, "CC/../../CCvictim.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path save = dir / "save";
    // The plan is one the launcher wrote for a file of the victim's bytes, its name then damaged.
    write_tree(save, {{"CCvictim.dat", "the victim"}, {"CC/", ""}});
    const Contents contents = c.put ? Contents{{"CCvictim.dat", "from the plan"}} : Contents{};
    ASSERT_TRUE(detail::stage_restore(contents, save));
    std::string plan = test::read_whole(save / ".orvik-restore-plan");
    const std::string was = std::string(1, '\0') + "CCvictim.dat" + std::string(1, '\0');
    const std::size_t at = plan.find(was);
    ASSERT_NE(at, std::string::npos);
    plan.replace(at + 1, was.size() - 2, c.name);
    if (c.older) plan = kPlanHeader + c.name + std::string(1, '\0');
    write_tree(save, {{".orvik-restore-plan", plan}});
    write_tree(dir.path(), {{"CCvictim.dat", "the victim"}});
    Tree outside{{"CCvictim.dat", "the victim"}};
    if (c.put) {
      fs::rename(save / "CCvictim.dat.orvik-restore", dir / "CCvictim.dat.orvik-restore");
      outside["CCvictim.dat.orvik-restore"] = "from the plan";
    }

    const auto finished = finish_restore(save);
    ASSERT_FALSE(finished);
    EXPECT_TRUE(finished.error().message().starts_with(
        "a restore was cut short, and its plan can't be read"))
        << finished.error().message();
    Tree now = read_tree(dir.path()).value_or(Tree{});
    now.erase("save/");
    EXPECT_EQ(now, outside);
  }
}

// A plan that can't be read or is of a newer format says nothing this launcher can act on:
// the save stays as it is, the plan and the staged files move into a folder of their own, the
// failure says so once, and backups and restores of the save go on.
TEST(SaveRestoreLate, APlanThatCantBeActedOnIsSetAsideAndTheSaveGoesOn) {
  const std::string damaged = "a restore was cut short, and its plan can't be read";
  const std::string newer =
      "a newer Orvik's restore was cut short, and its plan is of a format this Orvik doesn't know";
  const std::string nul(1, '\0');
  enum class Kind { Text, Folder, Fifo, Link };
  struct Case {
    const char* label;
    Kind kind;
    std::string text;
    const std::string& why;
  };
  const Case cases[] = {
      {"no header", Kind::Text, "garbage", damaged},
      {"empty", Kind::Text, "", damaged},
      {"a field cut off", Kind::Text, kPlanHeader + "format 2" + nul + "put" + nul + "CCa.dat",
       damaged},
      {"a step short", Kind::Text, kPlanHeader + "format 2" + nul + "put" + nul + "CCa.dat" + nul,
       damaged},
      {"an unknown step", Kind::Text,
       kPlanHeader + "format 2" + nul + "move" + nul + "CCa.dat" + nul + "none" + nul, damaged},
      {"an older plan of a name no restore writes", Kind::Text,
       kPlanHeader + "CCa.dat" + nul + "notes.txt" + nul, damaged},
      {"format 1, which never was", Kind::Text, kPlanHeader + "format 1" + nul, damaged},
      {"format 02", Kind::Text, kPlanHeader + "format 02" + nul, damaged},
      {"format 3x", Kind::Text, kPlanHeader + "format 3x" + nul, damaged},
      {"larger than any plan", Kind::Text, kPlanHeader + std::string(9 << 20, 'x'), damaged},
      {"a folder", Kind::Folder, "", damaged},
      {"a FIFO", Kind::Fifo, "", damaged},
      {"a link", Kind::Link, "", damaged},
      {"format 3", Kind::Text,
       kPlanHeader + "format 3" + nul + "put" + nul + "CCa.dat" + nul + "none" + nul, newer},
      {"format 12", Kind::Text, kPlanHeader + "format 12" + nul + "anything" + nul, newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path save = dir / "save";
    const Tree before{{"CCa.dat", "the player's a"},
                      {"CCb.dat", "the player's b"},
                      {"options.txt", "mine"},
                      {".orvik-restore-set-aside-1/", ""}};
    write_tree(save, before);
    write_tree(save,
               {{"CCa.dat.orvik-restore", "backup a"}, {"CCc.dat.orvik-restore", "backup c"}});
    write_tree(dir / "elsewhere", {{"plan", "the link's target"}});
    const fs::path plan = save / ".orvik-restore-plan";
    switch (c.kind) {
      case Kind::Text:
        write_tree(save, {{".orvik-restore-plan", c.text}});
        break;
      case Kind::Folder:
        write_tree(save, {{".orvik-restore-plan/", ""}});
        break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(plan.c_str(), 0600), 0);
        break;
      case Kind::Link:
        fs::create_symlink(dir / "elsewhere" / "plan", plan);
        break;
    }

    const auto finished = finish_restore(save);
    ASSERT_FALSE(finished);
    // The number 1 is taken.
    const fs::path aside = save / ".orvik-restore-set-aside-2";
    EXPECT_EQ(
        finished.error().message(),
        c.why +
            ", so Orvik went no further: the save holds whatever the restore had put in place "
            "before it was cut short, and the rest as it was. The plan and its files are in " +
            aside.string());
    EXPECT_EQ(read_tree(save).value_or(Tree{}), [&] {
      Tree t = before;
      t[".orvik-restore-set-aside-2/"] = "";
      return t;
    }());
    Tree set_aside{{"CCa.dat.orvik-restore", "backup a"}, {"CCc.dat.orvik-restore", "backup c"}};
    if (c.kind == Kind::Text) set_aside[".orvik-restore-plan"] = c.text;
    if (c.kind == Kind::Folder) set_aside[".orvik-restore-plan/"] = "";
    if (c.kind == Kind::Link) set_aside[".orvik-restore-plan@"] = "";
    if (c.kind == Kind::Fifo) {
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside / ".orvik-restore-plan")));
      fs::remove(aside / ".orvik-restore-plan");
    }
    EXPECT_TRUE(read_tree(aside) == set_aside);
    EXPECT_EQ(read_tree(dir / "elsewhere"), (Tree{{"plan", "the link's target"}}));

    // Said once; from then on the save backs up and restores as any other.
    const auto again = clean_up_restore(save);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, std::nullopt);
    auto made = detail::back_up_save_at(save, dir / "b", "2.2", kNow);
    ASSERT_TRUE(made && *made);
    EXPECT_EQ(read_tree(**made),
              (Tree{{"CCa.dat", "the player's a"}, {"CCb.dat", "the player's b"}}));
    ASSERT_TRUE(restore_files({{"CCa.dat", "restored"}}, save));
    EXPECT_EQ(test::read_whole(save / "CCa.dat"), "restored");
  }
}

// The staged files move before the plan: stopped between the two, the next start sets the plan
// aside again, and nothing is lost.
TEST(SaveRestoreLate, SettingAsideStoppedHalfWayLosesNothing) {
  TempDir dir;
  const fs::path save = dir / "save";
  write_tree(save, {{"CCa.dat", "the player's"},
                    {"CCa.dat.orvik-restore", "backup a"},
                    {".orvik-restore-plan", "garbage"}});
  {
    int renames = 0;
    orvik::fs::ScopedFileHook hook({.before = [&](orvik::fs::FileOp op, const fs::path&) {
      return op == orvik::fs::FileOp::Rename && ++renames == 2
                 ? std::make_error_code(std::errc::io_error)
                 : std::error_code();
    }});
    EXPECT_FALSE(finish_restore(save));
  }
  EXPECT_FALSE(clean_up_restore(save));
  EXPECT_TRUE(clean_up_restore(save));
  Tree kept;
  for (const auto& entry : fs::recursive_directory_iterator(save)) {
    if (entry.is_regular_file())
      kept[entry.path().filename().string()] = test::read_whole(entry.path());
  }
  EXPECT_EQ(kept, (Tree{{"CCa.dat", "the player's"},
                        {"CCa.dat.orvik-restore", "backup a"},
                        {".orvik-restore-plan", "garbage"}}));
}

// Setting a plan aside, killed or failing at each of its disk changes: the next start goes on
// into the folder it began, so the plan and every staged file end in one folder, that is the
// folder the notice names, and no folder is left empty. An earlier one keeps its number.
TEST(SaveRestoreLate, ASettingAsideCutShortGoesOnIntoTheFolderItBegan) {
  const Tree player{{"CCa.dat", "the player's a"}, {"options.txt", "mine"}};
  const Tree staged{{"CCa.dat.orvik-restore", "backup a"},
                    {"CCb.dat.orvik-restore", "backup b"},
                    {"CCc.dat.orvik-restore", "backup c"}};
  const Tree earlier{{".orvik-restore-plan", "an earlier plan"}};
  const auto set_up = [&](const fs::path& save) {
    write_tree(save, player);
    write_tree(save, staged);
    write_tree(save, {{".orvik-restore-plan", "garbage"}});
    write_tree(save / ".orvik-restore-set-aside-1", earlier);
  };
  int changes = 0;
  {
    TempDir dir;
    set_up(dir / "save");
    orvik::fs::ScopedFileHook hook(
        {.after = [&](orvik::fs::FileOp, const fs::path&) { ++changes; }});
    ASSERT_FALSE(finish_restore(dir / "save"));
  }
  // The folder, three staged files, the plan, the number.
  ASSERT_EQ(changes, 6);

  for (int at_change = 1; at_change <= changes; ++at_change) {
    for (const Stop stop : {Stop::Killed, Stop::Failed}) {
      SCOPED_TRACE(
          fmt::format("change {} {}", at_change, stop == Stop::Killed ? "killed" : "failed"));
      TempDir dir;
      const fs::path save = dir / "save";
      set_up(save);
      run_stopped(stop, at_change, [&] { EXPECT_FALSE(finish_restore(save)); });

      // The next start; the last change done, it has nothing left to say.
      const auto next = clean_up_restore(save);
      const fs::path aside = save / ".orvik-restore-set-aside-2";
      if (stop == Stop::Killed && at_change == changes) {
        EXPECT_TRUE(next);
      } else {
        ASSERT_FALSE(next);
        EXPECT_TRUE(
            next.error().message().ends_with("The plan and its files are in " + aside.string()))
            << next.error().message();
      }
      const auto again = clean_up_restore(save);
      EXPECT_TRUE(again) << again.error().message();

      Tree expected = player;
      expected[".orvik-restore-set-aside-1/"] = "";
      expected[".orvik-restore-set-aside-2/"] = "";
      EXPECT_EQ(read_tree(save), expected);
      EXPECT_EQ(read_tree(save / ".orvik-restore-set-aside-1"), earlier);
      Tree all = staged;
      all[".orvik-restore-plan"] = "garbage";
      EXPECT_EQ(read_tree(aside), all);
      if (HasFailure()) return;
    }
  }

  // Begun with nothing to gather, the plan gone since: no folder is named for nothing.
  TempDir dir;
  write_tree(dir / "save", player);
  write_tree(dir / "save", {{".orvik-restore-setting-aside/", ""}});
  const auto next = clean_up_restore(dir / "save");
  EXPECT_TRUE(next) << next.error().message();
  EXPECT_EQ(read_tree(dir / "save"), player);
}

// A setting-aside cut short after it gathered one staged file, its plan still beside the save
// or gathered too. Whatever the plan reads as by the next start (this launcher's own format
// included: it says nothing of the staged file gone into the folder), nothing of it is done:
// everything ends in one numbered folder, the save is as it was, and the notice gives the
// reason a newer launcher's plan has, or else that of a plan that can't be read.
TEST(SaveRestoreLate, AResumedSettingAsideActsOnNoPlanWhateverItReadsAs) {
  const std::string nul(1, '\0');
  const std::string unreadable = "a restore was cut short, and its plan can't be read";
  const std::string newer =
      "a newer Orvik's restore was cut short, and its plan is of a format this Orvik doesn't know";
  enum class Plan { Own, Older, Newer, Damaged };
  struct Case {
    const char* label;
    Plan plan;
    bool plan_gathered;
    const std::string& why;
  };
  const Case cases[] = {
      {"this launcher's plan, beside the save", Plan::Own, false, unreadable},
      {"this launcher's plan, gathered", Plan::Own, true, unreadable},
      {"an older launcher's plan, beside the save", Plan::Older, false, unreadable},
      {"a newer launcher's plan, beside the save", Plan::Newer, false, newer},
      {"a newer launcher's plan, gathered", Plan::Newer, true, newer},
      {"a damaged plan, gathered", Plan::Damaged, true, unreadable},
  };
  const Tree player{{"CCa.dat", "the player's a"}, {"CCb.dat", "the player's b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path save = dir / "save";
    const fs::path gathering = save / ".orvik-restore-setting-aside";
    write_tree(save, player);
    ASSERT_TRUE(detail::stage_restore({{"CCa.dat", "backup a"}, {"CCb.dat", "backup b"}}, save));
    std::string plan = test::read_whole(save / ".orvik-restore-plan");
    if (c.plan == Plan::Older) plan = kPlanHeader + "CCa.dat" + nul + "CCb.dat" + nul;
    if (c.plan == Plan::Newer) plan = kPlanHeader + "format 3" + nul;
    if (c.plan == Plan::Damaged) plan = "garbage";
    write_tree(save, {{".orvik-restore-plan", plan}});
    write_tree(gathering, {});
    fs::rename(save / "CCa.dat.orvik-restore", gathering / "CCa.dat.orvik-restore");
    if (c.plan_gathered)
      fs::rename(save / ".orvik-restore-plan", gathering / ".orvik-restore-plan");

    const auto next = clean_up_restore(save);
    ASSERT_FALSE(next);
    const fs::path aside = save / ".orvik-restore-set-aside-1";
    EXPECT_EQ(next.error().message(),
              c.why +
                  ", so Orvik went no further: the save holds whatever the restore had put in "
                  "place before it was cut short, and the rest as it was. The plan and its files "
                  "are in " +
                  aside.string());
    Tree expected = player;
    expected[".orvik-restore-set-aside-1/"] = "";
    EXPECT_EQ(read_tree(save), expected);
    EXPECT_EQ(read_tree(aside), (Tree{{"CCa.dat.orvik-restore", "backup a"},
                                      {"CCb.dat.orvik-restore", "backup b"},
                                      {".orvik-restore-plan", plan}}));
    const auto again = clean_up_restore(save);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, std::nullopt);
    EXPECT_EQ(read_tree(save), expected);
  }
}

// What a kill leaves in a save folder goes at the next start: exactly the temporaries of the
// staged files and of the plan, never a file of another name, a folder or a link.
TEST(SaveRestore, AStartRemovesExactlyTheTemporariesAKillLeft) {
  TempDir dir;
  const fs::path save = dir / "save";
  const std::string tail = "0123456789ab";
  const std::vector<std::string> leftovers = {
      "CCLocalLevels.dat.orvik-restore.orvik-tmp-" + tail,
      "CCGameManager.dat.orvik-restore.orvik-tmp-ffffffffffff",
      "CC.dat.orvik-restore.orvik-tmp-" + tail,
      ".orvik-restore-plan.partial-" + tail,
  };
  const std::vector<std::string> look_alikes = {
      "CCLocalLevels.dat.orvik-restore.orvik-tmp-0123456789AB",   // not the layer's digits
      "CCLocalLevels.dat.orvik-restore.orvik-tmp-0123456789a",    // one short
      "CCLocalLevels.dat.orvik-restore.orvik-tmp-0123456789abc",  // one over
      "CCLocalLevels.dat.orvik-restore.orvik-tmp" + tail,         // no hyphen
      "CCLocalLevels.dat.orvik-restore.partial-" + tail,          // the plan's suffix
      "CCLocalLevels.dat.orvik-tmp-" + tail,                      // not a staged file's
      "cclocallevels.dat.orvik-restore.orvik-tmp-" + tail,        // not a save file's
      "notes.txt.orvik-restore.orvik-tmp-" + tail,
      ".orvik-restore-plan.orvik-tmp-" + tail,  // the staged files' suffix
      "x.orvik-restore-plan.partial-" + tail,
      ".orvik-restore-plan.partial-" + tail + ".dat",
      "CCLocalLevels.dat",
      "options.txt",
  };
  for (const std::string& name : leftovers) write_tree(save, {{name, "half written"}});
  Tree kept;
  for (const std::string& name : look_alikes) kept[name] = "someone's";
  write_tree(save, kept);
  write_tree(save, {{"CCGameManager.dat.orvik-restore.orvik-tmp-111111111111/", ""}});
  kept["CCGameManager.dat.orvik-restore.orvik-tmp-111111111111/"] = "";
  write_tree(dir / "elsewhere", {{"CCLocalLevels.dat", "the target"}});
  for (const std::string link : {"CCLocalLevels.dat.orvik-restore.orvik-tmp-222222222222",
                                 ".orvik-restore-plan.partial-333333333333"}) {
    fs::create_symlink(dir / "elsewhere" / "CCLocalLevels.dat", save / link);
    kept[link + "@"] = "";
  }

  // A FIFO, only looked at: none of this opens it.
  const fs::path fifo = save / "CC.dat.orvik-restore.orvik-tmp-444444444444";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  ASSERT_TRUE(clean_up_restore(save));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  fs::remove(fifo);
  EXPECT_EQ(read_tree(save), kept);
  EXPECT_EQ(read_tree(dir / "elsewhere"), (Tree{{"CCLocalLevels.dat", "the target"}}));
  // A folder that isn't there has nothing to clean.
  EXPECT_TRUE(clean_up_restore(dir / "absent"));
}

// A temporary this process is still writing is no leftover, though named like one.
TEST(SaveRestore, AStartLeavesATemporaryThisProcessIsWriting) {
  TempDir dir;
  const fs::path save = dir / "save";
  const fs::path staged = save / "CCGameManager.dat.orvik-restore";
  fs::create_directories(save);
  int pieces = 0;
  const auto written = orvik::fs::write_durable_from(staged, [&](std::span<char> into) {
    if (pieces++ > 0) return std::expected<std::size_t, IoError>(0);
    std::vector<std::string> temporaries;
    for (const auto& entry : fs::directory_iterator(save)) {
      temporaries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(temporaries.size(), 1u);
    EXPECT_TRUE(clean_up_restore(save));
    for (const std::string& name : temporaries) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(save / name))) << name << " was removed";
    }
    const std::string_view bytes = "whole";
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return std::expected<std::size_t, IoError>(bytes.size());
  });
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(read_tree(save), (Tree{{"CCGameManager.dat.orvik-restore", "whole"}}));
}

// [SECTION] A save file kept elsewhere and linked into the save folder

// A player keeps CCLocalLevels.dat in a sync folder and links it into the save folder.
struct LinkedSave {
  TempDir dir;
  fs::path save = dir / "save";
  fs::path kept = dir / "sync" / "CCLocalLevels.dat";
  fs::path link = save / "CCLocalLevels.dat";

  LinkedSave() {
    write_tree(dir / "sync", {{"CCLocalLevels.dat", "the player's levels"}});
    write_tree(save, {{"CCGameManager.dat", "game"}});
    fs::create_symlink(kept, link);
  }
};

// What the game reads through a link is backed up as bytes; a link that leads to no regular
// file holds nothing to back up, and none of them is opened or changed.
TEST(LinkedSaveFile, BackupsHoldWhatALinkLeadsToAndNeverTheLink) {
  LinkedSave w;
  write_tree(w.dir / "sync", {{"CCOther.dat", "by a relative path"}});
  fs::create_symlink("../sync/CCOther.dat", w.save / "CCRelative.dat");
  fs::create_symlink(w.dir / "gone.dat", w.save / "CCDangling.dat");
  fs::create_directories(w.dir / "folder");
  fs::create_symlink(w.dir / "folder", w.save / "CCFolder.dat");
  ASSERT_EQ(::mkfifo((w.dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(w.dir / "fifo", w.save / "CCFifo.dat");
  const Tree save_before = *read_tree(w.save);

  auto files = save_files(w.save);
  ASSERT_TRUE(files);
  EXPECT_EQ(names(*files),
            (std::vector<std::string>{"CCGameManager.dat", "CCLocalLevels.dat", "CCRelative.dat"}));
  auto linked = linked_save_files(w.save);
  ASSERT_TRUE(linked);
  EXPECT_EQ(names(*linked),
            (std::vector<std::string>{"CCDangling.dat", "CCFifo.dat", "CCFolder.dat",
                                      "CCLocalLevels.dat", "CCRelative.dat"}));

  const fs::path backups = w.dir / "backups";
  auto made = back_up_save(w.save, backups, version("2.2"));
  ASSERT_TRUE(made && *made);
  // A link would read back as "name@".
  const Tree expected{{"CCGameManager.dat", "game"},
                      {"CCLocalLevels.dat", "the player's levels"},
                      {"CCRelative.dat", "by a relative path"}};
  EXPECT_EQ(read_tree(**made), expected);
  auto contents = read_backup(w.save);
  ASSERT_TRUE(contents);
  EXPECT_EQ(*contents, Contents(expected.begin(), expected.end()));

  // The repeat check reads through the link as well: the same bytes make no backup, one byte
  // changed in the kept file (the size the same) makes one.
  auto again = back_up_save(w.save, backups, version("2.2"));
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  test::write_file(w.kept, "the player's levelz");
  auto changed = back_up_save(w.save, backups, version("2.2"));
  ASSERT_TRUE(changed && *changed);
  EXPECT_EQ(read_tree(**changed).value_or(Tree{})["CCLocalLevels.dat"], "the player's levelz");

  EXPECT_EQ(read_tree(w.save), save_before);
  EXPECT_EQ(fs::read_symlink(w.link), w.kept);
  EXPECT_EQ(test::read_whole(w.kept), "the player's levelz");
}

// Renaming a restored file over the link would replace the link, and removing it would drop
// it: either way the game would no longer read the player's file. The restore refuses, saying
// why, before anything is staged; the save, the link and the kept file stay as they were.
TEST(LinkedSaveFile, ARestoreRefusesWhileANameOfTheSaveIsALink) {
  enum Leads { ToTheFile, ToNothing, ToAFolder };
  struct Case {
    const char* what;
    Leads leads;
    Contents contents;
  };
  const Contents both{{"CCGameManager.dat", "old game"}, {"CCLocalLevels.dat", "old levels"}};
  const Contents game_only{{"CCGameManager.dat", "old game"}};
  const Case cases[] = {
      {"a link the restore would replace", ToTheFile, both},
      {"a link the restore would remove", ToTheFile, game_only},
      {"a dangling link the restore would replace", ToNothing, both},
      {"a dangling link left beside the restored files", ToNothing, game_only},
      {"a link to a folder the restore would replace", ToAFolder, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedSave w;
    if (c.leads != ToTheFile) {
      fs::remove(w.link);
      fs::create_symlink(c.leads == ToNothing ? w.dir / "gone.dat" : w.dir / "sync", w.link);
    }
    const Tree save_before = *read_tree(w.save);
    auto restored = restore_files(c.contents, w.save);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().error.code, std::errc::operation_not_permitted);
    EXPECT_EQ(restored.error().message(),
              w.link.string() + " is a link, and Orvik doesn't restore over a linked save file");
    EXPECT_EQ(read_tree(w.save), save_before);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(w.link)));
    EXPECT_EQ(test::read_whole(w.kept), "the player's levels");
  }
}

// A restore cut short, and the player links the file in before the next start: the late finish
// leaves the link, and the file it leads to, as they are.
TEST(LinkedSaveFile, ARestoreFinishedLateLeavesALinkMadeSince) {
  LinkedSave w;
  fs::remove(w.link);
  write_tree(w.save, {{"CCLocalLevels.dat", "levels before"}});
  ASSERT_TRUE(detail::stage_restore({{"CCLocalLevels.dat", "old levels"}}, w.save));
  fs::remove(w.link);
  fs::create_symlink(w.kept, w.link);
  ASSERT_TRUE(finish_restore(w.save));
  EXPECT_EQ(read_tree(w.save), (Tree{{"CCLocalLevels.dat@", ""}}));
  EXPECT_EQ(fs::read_symlink(w.link), w.kept);
  EXPECT_EQ(test::read_whole(w.kept), "the player's levels");
}

}  // namespace
}  // namespace orvik::instances::save_backup
