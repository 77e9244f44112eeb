// Crash safety, proven by force: every save operation is run once per disk change it makes,
// and that one change either fails or is the last thing the process does (a forked child
// that exits right after it). Recovery then runs as it would at the next start, and the
// player's files must be exactly as before or exactly as after, with nothing lost.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

#include "instances/save_backup.h"
#include "save_swap_world.h"

namespace orvik::instances {
namespace {

namespace fs = std::filesystem;
using orvik::fs::FileHook;
using orvik::fs::FileOp;
using orvik::fs::ScopedFileHook;
using test::read_tree;
using test::set_written;
using test::SwapWorld;
using test::Tree;
using test::write_tree;

struct Scenario {
  const char* name;
  std::function<void(SwapWorld&)> set_up;
  std::function<void(SwapWorld&)> operation;
  // What may be seen between the interruption and the recovery.
  std::function<void(SwapWorld&)> check_interrupted;
  std::function<void(SwapWorld&)> recover;
  std::function<void(SwapWorld&)> check_recovered;
};

// One run of the operation: disk change `fail_at` fails (0: none fails), and the process ends
// right after the `stop_after`-th change that went through (0: it runs to the end; otherwise
// the run is a forked child, so nothing of the operation's own clean-up happens). Returns how
// many changes went through.
int run_operation(const Scenario& s, SwapWorld& w, int fail_at, int stop_after) {
  int tried = 0;
  int done = 0;
  FileHook hook{.before =
                    [&](FileOp, const fs::path&) {
                      return ++tried == fail_at ? std::make_error_code(std::errc::io_error)
                                                : std::error_code();
                    },
                .after =
                    [&](FileOp, const fs::path&) {
                      if (++done == stop_after) ::_exit(0);
                    }};
  if (stop_after == 0) {
    ScopedFileHook scoped(hook);
    s.operation(w);
    return done;
  }
  std::cout.flush();
  pid_t child = ::fork();
  if (child == 0) {
    ScopedFileHook scoped(hook);
    s.operation(w);
    ::_exit(3);  // fewer changes than counted
  }
  int status = 0;
  EXPECT_GT(child, 0);
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return stop_after;
}

// Interrupts the operation as asked, then recovers and checks. Returns the changes made.
int interrupt(const Scenario& s, int fail_at, int stop_after) {
  SCOPED_TRACE(
      fmt::format("{}: change {} fails, stop after change {}", s.name, fail_at, stop_after));
  SwapWorld w;
  s.set_up(w);
  int done = run_operation(s, w, fail_at, stop_after);
  s.check_interrupted(w);
  s.recover(w);
  s.check_recovered(w);
  return done;
}

// The usual save is in the save folder or parked with a journal saying so; every instance save
// is at home or in the save folder. Never anywhere else, never damaged.
void expect_nothing_lost(SwapWorld& w) {
  auto m = read_tree(w.main_save);
  auto p = read_tree(w.swap.parked);
  EXPECT_TRUE(m == w.usual || p == w.usual) << "usual save lost";
  if (m != w.usual) {
    EXPECT_TRUE(w.journal_exists()) << "usual save away without a journal";
  }
  EXPECT_TRUE(read_tree(w.save_of("Pack")) == w.pack || m == w.pack) << "pack save lost";
  EXPECT_TRUE(read_tree(w.save_of("Other")) == w.other || m == w.other) << "other save lost";
}

void restore_swap(SwapWorld& w) {
  auto restored = w.swap.restore();
  ASSERT_TRUE(restored) << restored.error().message();
}

Scenario swap_scenario(const char* name, std::function<void(SwapWorld&)> set_up,
                       std::function<void(SwapWorld&)> operation) {
  return Scenario{name,
                  std::move(set_up),
                  std::move(operation),
                  expect_nothing_lost,
                  restore_swap,
                  [](SwapWorld& w) { w.expect_settled(); }};
}

// [SECTION] Restoring a backup into a save folder

const Tree kBeforeRestore{
    {"CCa.dat", "old a"}, {"CCb.dat", "old b"}, {"CCc.dat", "old c"}, {"options.txt", "mine"}};
const Tree kAfterRestore{{"CCa.dat", "new a"}, {"CCz.dat", "new z"}, {"options.txt", "mine"}};

Scenario restore_files_scenario() {
  auto save = [](SwapWorld& w) { return w.dir / "save"; };
  return Scenario{
      "restore a backup",
      [=](SwapWorld& w) { write_tree(save(w), kBeforeRestore); },
      [=](SwapWorld& w) {
        (void)save_backup::restore_files({{"CCa.dat", "new a"}, {"CCz.dat", "new z"}}, save(w));
      },
      [=](SwapWorld& w) {
        // Half applied is allowed only while the plan is there to finish it.
        auto tree = read_tree(save(w));
        if (!fs::exists(save(w) / ".orvik-restore-plan")) {
          std::erase_if(*tree, [](const auto& e) { return e.first.ends_with(".orvik-restore"); });
          EXPECT_TRUE(tree == kBeforeRestore || tree == kAfterRestore);
        }
      },
      [=](SwapWorld& w) { ASSERT_TRUE(save_backup::finish_restore(save(w))); },
      [=](SwapWorld& w) {
        auto tree = read_tree(save(w));
        EXPECT_TRUE(tree == kBeforeRestore || tree == kAfterRestore);
      }};
}

// [SECTION] Backing up

constexpr save_backup::Stamp kNow = save_backup::Stamp{1'768'046'400'000};
const Tree kSave{{"CCGameManager.dat", std::string(100'000, 'g')}, {"CCLocalLevels.dat", "l"}};

Scenario back_up_scenario() {
  auto save = [](SwapWorld& w) { return w.dir / "save"; };
  auto backups = [](SwapWorld& w) { return w.dir / "backups"; };
  // Every backup offered is an untouched old one or the whole save: restoring one cut short
  // would delete the files it lacks.
  auto check_backups = [=](SwapWorld& w) {
    EXPECT_EQ(read_tree(save(w)), kSave);
    auto listed = save_backup::list_backups(backups(w));
    ASSERT_TRUE(listed);
    auto folders = save_backup::backup_folders(backups(w));
    ASSERT_TRUE(folders);
    EXPECT_EQ(listed->size(), folders->size());
    for (const save_backup::SaveBackup& backup : *listed) {
      Tree tree = *read_tree(backup.folder);
      const Tree old{{"CCGameManager.dat", "old"}};
      EXPECT_TRUE(tree == old || tree == kSave) << backup.folder;
    }
  };
  return Scenario{
      "back up",
      [=](SwapWorld& w) {
        write_tree(save(w), kSave);
        // Eleven old ones of one day: the new backup pushes one out.
        for (int i = 0; i < 11; ++i) {
          write_tree(backups(w) / save_backup::detail::folder_name(kNow - 3'600'000 + i, "2.2"),
                     {{"CCGameManager.dat", "old"}});
        }
      },
      [=](SwapWorld& w) {
        (void)save_backup::detail::back_up_save_at(save(w), backups(w), "2.2", kNow);
      },
      check_backups,
      [=](SwapWorld& w) {
        ASSERT_TRUE(save_backup::detail::back_up_save_at(save(w), backups(w), "2.2", kNow + 1));
      },
      [=](SwapWorld& w) {
        check_backups(w);
        auto newest = save_backup::backup_folders(backups(w))->back();
        EXPECT_EQ(read_tree(newest), kSave);
      }};
}

std::vector<Scenario> scenarios() {
  auto name = SwapWorld::name;
  auto swap_in_pack = [=](SwapWorld& w) { (void)w.swap.swap_in(name("Pack"), w.save_of("Pack")); };
  return {
      swap_scenario(
          "first swap in", [](SwapWorld& w) { w.set_up(); }, swap_in_pack),
      swap_scenario(
          "second swap in",
          [=](SwapWorld& w) {
            w.set_up();
            ASSERT_TRUE(w.swap.swap_in(name("Other"), w.save_of("Other")));
            ASSERT_TRUE(w.swap.restore());
          },
          swap_in_pack),
      swap_scenario(
          "swap in over a swap left pending",
          [=](SwapWorld& w) {
            w.set_up();
            ASSERT_TRUE(w.swap.swap_in(name("Other"), w.save_of("Other")));
          },
          swap_in_pack),
      swap_scenario(
          "swap out",
          [=](SwapWorld& w) {
            w.set_up();
            ASSERT_TRUE(w.swap.swap_in(name("Pack"), w.save_of("Pack")));
          },
          [](SwapWorld& w) { (void)w.swap.restore(); }),
      Scenario{"swap in and out without a usual save", [](SwapWorld& w) { w.set_up(false); },
               [=](SwapWorld& w) {
                 if (w.swap.swap_in(name("Pack"), w.save_of("Pack"))) (void)w.swap.restore();
               },
               [](SwapWorld& w) {
                 EXPECT_TRUE(read_tree(w.save_of("Pack")) == w.pack ||
                             read_tree(w.main_save) == w.pack);
                 EXPECT_FALSE(fs::exists(w.swap.parked));
               },
               restore_swap, [](SwapWorld& w) { w.expect_settled(false); }},
      restore_files_scenario(),
      back_up_scenario(),
  };
}

TEST(SaveCrash, EveryInterruptionOfEverySaveOperationRecovers) {
  int points = 0;
  for (const Scenario& s : scenarios()) {
    int ops = interrupt(s, 0, 0);
    ASSERT_GT(ops, 0) << s.name;
    int scenario_points = 0;
    for (int k = 1; k <= ops; ++k) {
      interrupt(s, 0, k);
      // A failed change sends the operation down its error path (undo, clean-up): a stop
      // after each change of that path too.
      int done = interrupt(s, k, 0);
      scenario_points += 2;
      for (int j = k; j <= done; ++j, ++scenario_points) interrupt(s, k, j);
      if (HasFailure()) return;
    }
    std::cout << "[ crash    ] " << s.name << ": " << ops << " disk changes, " << scenario_points
              << " interruptions\n";
    points += scenario_points;
  }
  std::cout << "[ crash    ] " << points << " interruptions tried\n";
}

// [SECTION] A restore killed at any moment, a game played, the next start

// Where a run of the restore ends: at its `mark`-th report of a disk change (one as each starts,
// one once it is done), or `delay` later, wherever the work has got to by then (in the middle
// of writing a file, say).
struct KillAt {
  int mark = 0;
  std::chrono::microseconds delay{0};
};

// Runs `work` in a forked child that dies at that moment as a killed launcher does, with nothing
// of its own clean-up run; without a moment, runs it here to the end and returns the number of
// reports it makes.
int run_killed(const std::function<void()>& work, std::optional<KillAt> kill_at) {
  int seen = 0;
  std::function<void()> report = [&] { ++seen; };
  if (kill_at) {
    report = [&, at = *kill_at] {
      if (++seen != at.mark) return;
      if (at.delay.count() == 0) ::raise(SIGKILL);
      // The alarm's default action ends the process wherever it is.
      itimerval alarm{};
      alarm.it_value.tv_usec = static_cast<suseconds_t>(at.delay.count());
      ::setitimer(ITIMER_REAL, &alarm, nullptr);
    };
  }
  const auto run = [&] {
    ScopedFileHook reporting({.before =
                                  [&](FileOp, const fs::path&) {
                                    report();
                                    return std::error_code();
                                  },
                              .after = [&](FileOp, const fs::path&) { report(); }});
    work();
  };
  if (!kill_at) {
    run();
    return seen;
  }
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    run();
    ::_exit(0);  // the moment came after the end
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  const bool killed =
      WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGALRM);
  EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
  return seen;
}

// The save before the restore, the backup put back, and what the player's game writes later.
// The levels are large enough for a kill to land in the middle of writing them.
const Tree kPlayedBefore{{"CCGameManager.dat", "manager before"},
                         {"CCLocalLevels.dat", std::string(1 << 20, 'o')},
                         {"CCOnlyBefore.dat", "gone after the restore"},
                         {"options.txt", "not a save file"}};
const Tree kBackedUp{{"CCGameManager.dat", "manager backed up"},
                     {"CCLocalLevels.dat", std::string(1 << 20, 'b')},
                     {"options.txt", "not a save file"}};
const std::string kPlayedSince = "levels the player made after the kill";
// The same size as the levels it replaces, for a write that leaves the time as it was.
const std::string kPlayedInPlace(1 << 20, 'p');

// When the player's game writes the levels, and the time the file system gives the write.
enum class Play { BeforeTheStart, WithTheClockAnHourBack, InTheSameTick, AfterTheStart };
constexpr const char* kPlayNames[] = {"before the next start",
                                      "before it, with the clock an hour back",
                                      "before it, in the same tick", "after the next start"};

Tree without(Tree tree, const std::string& name) {
  tree.erase(name);
  return tree;
}

// Each file by name, and its bytes when short: the levels run to a megabyte.
std::string summary(const std::optional<Tree>& tree) {
  if (!tree) return "no folder";
  std::string text;
  for (const auto& [name, bytes] : *tree) {
    text += bytes.size() <= 64 ? fmt::format("{}: \"{}\"; ", name, bytes)
                               : fmt::format("{}: {} bytes of {}; ", name, bytes.size(), bytes[0]);
  }
  return text;
}

// How a kill lands and when the player plays. The clock's cases ask only what a kill at the
// report itself left.
struct KillCase {
  const char* name;
  std::chrono::microseconds delay;
  Play when;
};
const KillCase kKillCases[] = {
    {"AtTheReportPlayedBeforeTheStart", std::chrono::microseconds(0), Play::BeforeTheStart},
    {"AtTheReportPlayedAnHourBack", std::chrono::microseconds(0), Play::WithTheClockAnHourBack},
    {"AtTheReportPlayedInTheSameTick", std::chrono::microseconds(0), Play::InTheSameTick},
    {"AtTheReportPlayedAfterTheStart", std::chrono::microseconds(0), Play::AfterTheStart},
    {"50usLaterPlayedBeforeTheStart", std::chrono::microseconds(50), Play::BeforeTheStart},
    {"50usLaterPlayedAfterTheStart", std::chrono::microseconds(50), Play::AfterTheStart},
    {"500usLaterPlayedBeforeTheStart", std::chrono::microseconds(500), Play::BeforeTheStart},
    {"500usLaterPlayedAfterTheStart", std::chrono::microseconds(500), Play::AfterTheStart},
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

// One test per case, for ctest to run side by side: each kills at every report.
class RestoreKilled : public ::testing::TestWithParam<KillCase> {};

// The launcher restores a backup (the save backed up first, as every restore does) and is killed
// at each disk change in turn. The player then plays, before or after the next start, with the
// file system's clock ahead, an hour back or in the tick of the levels' last write, and the
// next Play backs the save up. Whatever the moment, the save holds what the player wrote last,
// the rest of it is wholly as before or wholly restored with nothing a kill left beside it, and
// the backups hold what it replaced.
TEST_P(RestoreKilled, AnywhereNeverOverwritesWhatThePlayerWroteSince) {
  const KillCase& c = GetParam();
  save_backup::Contents contents;
  for (const auto& [name, bytes] : without(kBackedUp, "options.txt")) {
    contents.emplace_back(name, bytes);
  }
  const auto restore = [&](const fs::path& save, const fs::path& backups) {
    return [=] {
      if (save_backup::detail::back_up_save_at(save, backups, "2.2", kNow)) {
        (void)save_backup::restore_files(contents, save);
      }
    };
  };
  int marks = 0;
  {
    test::TempDir dir;
    write_tree(dir / "save", kPlayedBefore);
    marks = run_killed(restore(dir / "save", dir / "backups"), std::nullopt);
    ASSERT_TRUE(read_tree(dir / "save") == kBackedUp) << summary(read_tree(dir / "save"));
  }
  ASSERT_GT(marks, 10);

  const Play when = c.when;
  int went_forward = 0;
  for (int mark = 1; mark <= marks; ++mark) {
    SCOPED_TRACE(fmt::format("killed {} us after report {}, played {}", c.delay.count(), mark,
                             kPlayNames[static_cast<int>(when)]));
    test::TempDir dir;
    const fs::path save = dir / "save";
    const fs::path backups = dir / "backups";
    write_tree(save, kPlayedBefore);
    run_killed(restore(save, backups), KillAt{mark, c.delay});

    const fs::path levels = save / "CCLocalLevels.dat";
    const std::string& played = when == Play::InTheSameTick ? kPlayedInPlace : kPlayedSince;
    const auto play = [&] {
      const timespec had = test::written_at(levels);
      test::write_file(levels, played);
      if (when == Play::BeforeTheStart) set_written(levels, std::chrono::seconds(2));
      if (when == Play::WithTheClockAnHourBack) set_written(levels, -std::chrono::hours(1));
      if (when == Play::InTheSameTick) test::set_written_at(levels, had);
    };
    if (when != Play::AfterTheStart) play();
    ASSERT_TRUE(save_backup::clean_up_restore(save));
    if (when == Play::AfterTheStart) play();
    ASSERT_TRUE(save_backup::detail::back_up_save_at(save, backups, "2.2", kNow + 10));

    const std::optional<Tree> now = read_tree(save);
    ASSERT_TRUE(now);
    const auto now_levels = now->find("CCLocalLevels.dat");
    EXPECT_TRUE(now_levels != now->end() && now_levels->second == played)
        << "what the player wrote is gone: " << summary(now);
    // Apart from the levels the player wrote over.
    const Tree rest = without(*now, "CCLocalLevels.dat");
    const bool forward = rest == without(kBackedUp, "CCLocalLevels.dat");
    EXPECT_TRUE(forward || rest == without(kPlayedBefore, "CCLocalLevels.dat"))
        << "a mixed save or a leftover: " << summary(now);
    auto listed = save_backup::list_backups(backups);
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->empty());
    const std::optional<Tree> newest = read_tree(listed->front().folder);
    EXPECT_TRUE(newest == without(*now, "options.txt"))
        << "the newest backup isn't the save: " << summary(newest);
    if (forward) {
      ++went_forward;
      const bool kept = std::any_of(listed->begin(), listed->end(), [](const auto& backup) {
        return read_tree(backup.folder) == without(kPlayedBefore, "options.txt");
      });
      EXPECT_TRUE(kept) << "the save the restore replaced is in no backup";
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(went_forward, 0);
  std::cout << "[ crash    ] a restore killed " << c.name << ": " << marks << " kills\n";
}

INSTANTIATE_TEST_SUITE_P(SaveCrash, RestoreKilled, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik::instances
