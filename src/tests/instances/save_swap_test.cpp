#include "instances/save_swap.h"

#include <gtest/gtest.h>

#include "save_swap_world.h"

namespace orvik::instances {
namespace {

namespace fs = std::filesystem;
using test::read_tree;
using test::SwapWorld;
using test::Tree;
using test::write_tree;

TEST(SaveSwap, PathsComeFromTheDataFolderAndTheSaveFolder) {
  SaveSwap swap(DataDir{"/d"}, "/h/Library/Application Support/GeometryDash");
  EXPECT_EQ(swap.main_save, "/h/Library/Application Support/GeometryDash");
  EXPECT_EQ(swap.parked, "/h/Library/Application Support/GeometryDash.orvik-usual");
  EXPECT_EQ(swap.lock_file, "/d/save-swap.lock");
  EXPECT_EQ(swap.first_swap_copy, "/d/save-backups/usual-before-first-swap");
  EXPECT_EQ(SaveSwap(DataDir{"/d"}, "/h/GD/").parked, "/h/GD.orvik-usual");
}

TEST(SaveSwap, FirstSwapCopiesTheUsualSaveOnceParksItAndRestoreUndoesAll) {
  SwapWorld w;
  w.set_up();
  fs::create_symlink(w.main_save / "CCGameManager.dat", w.main_save / "CCLinked.dat");
  write_tree(w.main_save, {{"CCsub.dat/", ""}, {"cc.dat", "x"}});
  Tree usual_now = *read_tree(w.main_save);

  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  EXPECT_EQ(read_tree(w.swap.first_swap_copy), (Tree{{"CCGameManager.dat", "usual game"},
                                                     {"CCLinked.dat", "usual game"},
                                                     {"CCLocalLevels.dat", "usual levels"}}));
  EXPECT_EQ(read_tree(w.swap.parked), usual_now);
  EXPECT_EQ(read_tree(w.main_save), w.pack);
  EXPECT_FALSE(fs::exists(w.save_of("Pack")));
  EXPECT_EQ(
      test::read_whole(w.swap.lock_file),
      "instance Pack\nsave " + w.save_of("Pack").string() + "\nhad-usual yes\nstate swapped-in\n");

  // The game changes the pack's save; restore takes the change home.
  test::write_file(w.main_save / "CCGameManager.dat", "pack played");
  auto restored = w.swap.restore();
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, w.name("Pack"));
  EXPECT_EQ(read_tree(w.main_save), usual_now);
  EXPECT_EQ(read_tree(w.save_of("Pack")),
            (Tree{{"CCGameManager.dat", "pack played"}, {"CCLocalLevels.dat", "pack levels"}}));
  EXPECT_FALSE(fs::exists(w.swap.parked));
  EXPECT_FALSE(w.journal_exists());

  auto again = w.swap.restore();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST(SaveSwap, TheFirstSwapCopyIsNeverRemade) {
  SwapWorld w;
  w.set_up();
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  ASSERT_TRUE(w.swap.restore());
  auto copy_time = fs::last_write_time(w.swap.first_swap_copy / "CCGameManager.dat");
  test::write_file(w.main_save / "CCGameManager.dat", "changed later");
  ASSERT_TRUE(w.swap.swap_in(w.name("Other"), w.save_of("Other")));
  EXPECT_EQ(test::read_whole(w.swap.first_swap_copy / "CCGameManager.dat"), "usual game");
  EXPECT_EQ(fs::last_write_time(w.swap.first_swap_copy / "CCGameManager.dat"), copy_time);
}

TEST(SaveSwap, AnInterruptedFirstCopyIsMadeAgain) {
  SwapWorld w;
  w.set_up();
  fs::path staging = w.data.path / "save-backups/usual-before-first-swap.partial";
  write_tree(staging, {{"CCGameManager.dat", "half"}, {"junk/", ""}});
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(read_tree(w.swap.first_swap_copy),
            (Tree{{"CCGameManager.dat", "usual game"}, {"CCLocalLevels.dat", "usual levels"}}));
}

TEST(SaveSwap, WithoutAUsualSaveNothingIsParkedOrCopied) {
  SwapWorld w;
  w.set_up(false);
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  EXPECT_FALSE(fs::exists(w.swap.first_swap_copy));
  EXPECT_FALSE(fs::exists(w.swap.parked));
  EXPECT_NE(test::read_whole(w.swap.lock_file).find("had-usual no\n"), std::string::npos);
  EXPECT_EQ(read_tree(w.main_save), w.pack);
  ASSERT_TRUE(w.swap.restore());
  w.expect_settled(false);
}

TEST(SaveSwap, AnInstanceWithoutASaveFolderSwapsInAnEmptySave) {
  SwapWorld w;
  w.set_up();
  ASSERT_TRUE(w.swap.swap_in(w.name("New"), w.save_of("New")));
  EXPECT_EQ(read_tree(w.main_save), Tree{});
  ASSERT_TRUE(w.swap.restore());
  EXPECT_EQ(read_tree(w.save_of("New")), Tree{});
  w.expect_settled();
}

TEST(SaveSwap, ASwapLeftByACrashIsPutBackBeforeTheNextOne) {
  SwapWorld w;
  w.set_up();
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  ASSERT_TRUE(w.swap.swap_in(w.name("Other"), w.save_of("Other")));
  EXPECT_EQ(read_tree(w.main_save), w.other);
  EXPECT_EQ(read_tree(w.save_of("Pack")), w.pack);
  EXPECT_EQ(read_tree(w.swap.parked), w.usual);
  EXPECT_EQ(*w.swap.restore(), w.name("Other"));
  w.expect_settled();
}

TEST(SaveSwap, AParkedFolderWithoutAJournalStopsTheSwap) {
  SwapWorld w;
  w.set_up();
  write_tree(w.swap.parked, {{"CCGameManager.dat", "stray"}});
  auto swapped = w.swap.swap_in(w.name("Pack"), w.save_of("Pack"));
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().message(), "unexpected " + w.swap.parked.string() +
                                           ". Fix the saves by hand and delete " +
                                           w.swap.lock_file.string());
  EXPECT_EQ(read_tree(w.main_save), w.usual);
  EXPECT_EQ(read_tree(w.save_of("Pack")), w.pack);
  EXPECT_FALSE(w.journal_exists());
}

TEST(SaveSwap, ABadJournalStopsEverySwapAndRestore) {
  SwapWorld w;
  w.set_up();
  test::write_file(w.swap.lock_file, "instance Pack\nsave /x\nhad-usual maybe\nstate swapped-in\n");
  std::string lock = w.swap.lock_file.string();
  std::string expected = "couldn't read " + lock + ": bad swap lock " + lock;
  auto restored = w.swap.restore();
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().message(), expected);
  auto swapped = w.swap.swap_in(w.name("Pack"), w.save_of("Pack"));
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().message(), expected);
  EXPECT_EQ(read_tree(w.main_save), w.usual);
  EXPECT_EQ(read_tree(w.save_of("Pack")), w.pack);
}

TEST(SaveSwap, APathTheJournalCannotHoldFailsBeforeAnythingMoves) {
  SwapWorld w;
  w.set_up();
  fs::path odd = w.dir / "saves\xff";
  write_tree(odd, w.pack);
  auto swapped = w.swap.swap_in(w.name("Pack"), odd);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().message(), "couldn't write " + w.swap.lock_file.string() +
                                           ": can't write path " + w.dir.path().string() +
                                           "/saves\xEF\xBF\xBD");
  EXPECT_EQ(read_tree(odd), w.pack);
  EXPECT_EQ(read_tree(w.main_save), w.usual);
  EXPECT_FALSE(w.journal_exists());
}

TEST(SaveSwap, AFailedMoveIntoTheSaveFolderPutsTheUsualSaveBack) {
  SwapWorld w;
  w.set_up();
  fs::path pack = w.save_of("Pack");
  orvik::fs::ScopedFileHook hook({.before = [&](orvik::fs::FileOp op, const fs::path& p) {
    return op == orvik::fs::FileOp::Rename && p == pack ? std::make_error_code(std::errc::io_error)
                                                        : std::error_code();
  }});
  auto swapped = w.swap.swap_in(w.name("Pack"), pack);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().message(), "couldn't move " + pack.string() + " to " +
                                           w.main_save.string() +
                                           ": Input/output error (os error 5)");
  ASSERT_TRUE(std::holds_alternative<SaveSwapError::Move>(swapped.error().kind));
  w.expect_settled();
}

TEST(SaveSwap, AFailedMoveBackLeavesTheJournalForTheNextRestore) {
  SwapWorld w;
  w.set_up();
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  {
    orvik::fs::ScopedFileHook hook({.before = [&](orvik::fs::FileOp op, const fs::path& p) {
      return op == orvik::fs::FileOp::Rename && p == w.swap.parked
                 ? std::make_error_code(std::errc::io_error)
                 : std::error_code();
    }});
    auto restored = w.swap.restore();
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().message(),
              "couldn't move " + w.swap.parked.string() + " to " + w.main_save.string() +
                  ": Input/output error (os error 5). Restart Orvik to put the saves back (see " +
                  w.swap.lock_file.string() + ")");
    EXPECT_NE(test::read_whole(w.swap.lock_file).find("state swapping-out\n"), std::string::npos);
  }
  ASSERT_TRUE(w.swap.restore());
  w.expect_settled();
}

// Every arrangement of the three folders a journal can meet, and what restore makes of it.
TEST(SaveSwap, RestoreDecidesByTheFoldersOnDisk) {
  struct Row {
    bool had_usual, m, p, s;
    const char* after;  // "M P S" contents afterwards (- missing, e empty) or the error
  };
  const Row rows[] = {
      {true, false, true, false, "p - e"},
      {true, false, true, true, "p - s"},
      {true, false, false, false, "usual save missing from {M} and {P}"},
      {true, false, false, true, "usual save missing from {M} and {P}"},
      {true, true, false, false, "m - e"},
      {true, true, false, true, "m - s"},
      {true, true, true, true, "both {M} and {S} exist (usual save parked at {P})"},
      {true, true, true, false, "p - m"},
      {false, false, true, false, "unexpected {P}"},
      {false, false, true, true, "unexpected {P}"},
      {false, true, true, false, "unexpected {P}"},
      {false, true, true, true, "unexpected {P}"},
      {false, false, false, false, "- - e"},
      {false, false, false, true, "- - s"},
      {false, true, false, true, "both {M} and {S} exist"},
      {false, true, false, false, "- - m"},
  };
  for (const Row& row : rows) {
    SwapWorld w;
    fs::path s = w.save_of("Pack");
    const fs::path* folders[] = {&w.main_save, &w.swap.parked, &s};
    const bool present[] = {row.m, row.p, row.s};
    const char* marks[] = {"m", "p", "s"};
    for (int i = 0; i < 3; ++i) {
      if (present[i]) write_tree(*folders[i], {{"CC.dat", marks[i]}});
    }
    SwapLock lock{w.name("Pack"), s, row.had_usual, SwapState::SwappedIn};
    fs::create_directories(w.data.path);
    ASSERT_TRUE(lock.write(w.swap.lock_file));

    std::string label =
        fmt::format("had_usual={} M={} P={} S={}", row.had_usual, row.m, row.p, row.s);
    auto restored = w.swap.restore();
    std::string after(row.after);
    if (after.size() == 5) {
      ASSERT_TRUE(restored) << label << ": " << restored.error().message();
      EXPECT_EQ(*restored, w.name("Pack"));
      EXPECT_FALSE(w.journal_exists()) << label;
      for (int i = 0; i < 3; ++i) {
        char want = after[static_cast<std::size_t>(i) * 2];
        auto tree = read_tree(*folders[i]);
        if (want == '-') {
          EXPECT_FALSE(tree) << label << " folder " << i;
        } else if (want == 'e') {
          EXPECT_EQ(tree, Tree{}) << label << " folder " << i;
        } else {
          EXPECT_EQ(tree, (Tree{{"CC.dat", std::string(1, want)}})) << label << " folder " << i;
        }
      }
    } else {
      for (auto [key, path] :
           {std::pair{"{M}", &w.main_save}, {"{P}", &w.swap.parked}, {"{S}", &s}}) {
        for (std::size_t at; (at = after.find(key)) != std::string::npos;) {
          after.replace(at, 3, path->string());
        }
      }
      ASSERT_FALSE(restored) << label;
      EXPECT_EQ(restored.error().message(),
                after + ". Fix the saves by hand and delete " + w.swap.lock_file.string())
          << label;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(fs::exists(*folders[i]), present[i]) << label;
      EXPECT_NE(test::read_whole(w.swap.lock_file).find("state swapping-out\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvik::instances
