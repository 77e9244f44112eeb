/*
 * Drives SaveSwap over real folders in a scratch world and checks what each step leaves on disk. A
 * swap copies the usual save once, parks it beside the game's save folder and moves the instance's
 * save in; restore sends that save home and brings the parked one back. What ties the two together
 * is the journal in the lock file, which says whose save is in and whether there was a usual one.
 * The tests compare whole trees taken before and after, plus the exact error texts, because those
 * tell a player how to repair the saves by hand.
 */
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

// The parked folder is the save folder's own path with a suffix, so it sits beside it and both
// have the same parent. A trailing slash has to go first: "/h/GD/" gives "/h/GD.orvik-usual", not
// a folder inside the save.
TEST(SaveSwap, PathsComeFromTheDataFolderAndTheSaveFolder) {
  SaveSwap swap(DataDir{"/d"}, "/h/Library/Application Support/GeometryDash");
  EXPECT_EQ(swap.main_save, "/h/Library/Application Support/GeometryDash");
  EXPECT_EQ(swap.parked, "/h/Library/Application Support/GeometryDash.orvik-usual");
  EXPECT_EQ(swap.lock_file, "/d/save-swap.lock");
  EXPECT_EQ(swap.first_swap_copy, "/d/save-backups/usual-before-first-swap");
  EXPECT_EQ(SaveSwap(DataDir{"/d"}, "/h/GD/").parked, "/h/GD.orvik-usual");
}

// Adds three odd entries to the usual save to show what the one-time copy takes: the bytes behind
// a link, but neither a folder named like a save file nor the lower-case "cc.dat". Parking is
// different: the folder moves whole, odd entries included.
TEST(SaveSwap, FirstSwapCopiesTheUsualSaveOnceParksItAndRestoreUndoesAll) {
  SwapWorld w;
  w.set_up();
  fs::create_symlink(w.main_save / "CCGameManager.dat", w.main_save / "CCLinked.dat");
  write_tree(w.main_save, {{"CCsub.dat/", ""}, {"cc.dat", "x"}});
  // Read after the odd entries went in, as w.usual no longer describes this save.
  Tree usual_now = *read_tree(w.main_save);

  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  EXPECT_EQ(read_tree(w.swap.first_swap_copy), (Tree{{"CCGameManager.dat", "usual game"},
                                                     {"CCLinked.dat", "usual game"},
                                                     {"CCLocalLevels.dat", "usual levels"}}));
  EXPECT_EQ(read_tree(w.swap.parked), usual_now);
  EXPECT_EQ(read_tree(w.main_save), w.pack);
  EXPECT_FALSE(fs::exists(w.save_of("Pack")));
  // The whole text is compared, so a change to the journal's format shows up here. A journal left
  // on a player's disk has to stay readable at the next start.
  EXPECT_EQ(
      test::read_whole(w.swap.lock_file),
      "instance Pack\nsave " + w.save_of("Pack").string() + "\nhad-usual yes\nstate swapped-in\n");

  // The game changes the pack's save; restore takes the change home.
  test::write_file(w.main_save / "CCGameManager.dat", "pack played");
  // The result has two layers: the outer one says whether the restore worked, the inner one names
  // the instance whose save went home. A second restore finds no journal and succeeds with an
  // empty inner value, so calling it with nothing to do is harmless.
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

// The usual save is changed between two swaps, so a copy made again would hold "changed later".
// The unchanged write time also rules out a rewrite with the same bytes.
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

// A leftover ".partial" folder stands for a copy that was cut short. Its contents must not be
// reused: the finished copy holds neither the "half" bytes nor the junk folder, and the partial
// folder is gone.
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

// The journal has to record "had-usual no", because restore must later tell a player who never had
// a usual save from one whose usual save has gone missing.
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

// read_tree gives an empty tree for an empty folder and no value for a missing one, so these
// checks ask for a real, empty folder: first as the game's save, then at the instance's own path,
// where there was none before.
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

// With no journal, nothing says whose save the parked folder is, so the swap refuses to choose. It
// fails before a journal is written and leaves both saves where they were.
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

// "maybe" is neither yes nor no, so the journal can't be read. Both calls report the same error,
// as a swap also has to settle any old journal before it starts a new one.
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

// The byte 0xff can't occur in UTF-8, so the path can't be written as text that would lead back to
// the same folder. The message shows it as U+FFFD, the three bytes EF BF BD, while the folder on
// disk keeps its real name.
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
  // Fails only the rename that starts from the pack's folder. The renames that park the usual save
  // and bring it back start from other paths and go through, so the undo can finish.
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

// The failing rename is the last move of a restore: the pack has already left the game's folder
// and the usual save is still parked. The journal must outlive the failure, since it alone
// explains that arrangement.
TEST(SaveSwap, AFailedMoveBackLeavesTheJournalForTheNextRestore) {
  SwapWorld w;
  w.set_up();
  ASSERT_TRUE(w.swap.swap_in(w.name("Pack"), w.save_of("Pack")));
  {
    // The hook lasts only for this block, so the restore after it meets a working disk and can
    // finish from the "swapping-out" state.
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
  // All sixteen combinations of the four flags. For example, "p - m" for a usual save with M and P
  // present and S missing: M held the instance's save, so "m" goes home to S and the parked "p"
  // returns to M. With M and S present and P missing, the usual save is already in place and
  // nothing moves. Where M and S both exist beside a parked save, M's owner is unclear and restore
  // refuses.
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
      // Each folder's file holds its own letter, so the contents afterwards show which folder they
      // came from.
      if (present[i]) write_tree(*folders[i], {{"CC.dat", marks[i]}});
    }
    // The journal is written by hand in the state a finished swap leaves, whatever the folders
    // look like. SwapWorld::set_up isn't called here, so the data folder has to be made first.
    SwapLock lock{w.name("Pack"), s, row.had_usual, SwapState::SwappedIn};
    fs::create_directories(w.data.path);
    ASSERT_TRUE(lock.write(w.swap.lock_file));

    std::string label =
        fmt::format("had_usual={} M={} P={} S={}", row.had_usual, row.m, row.p, row.s);
    auto restored = w.swap.restore();
    std::string after(row.after);
    // A folder pattern such as "p - e" is five characters long and every error text in the table
    // is longer, so the length tells the two kinds of row apart.
    if (after.size() == 5) {
      ASSERT_TRUE(restored) << label << ": " << restored.error().message();
      EXPECT_EQ(*restored, w.name("Pack"));
      EXPECT_FALSE(w.journal_exists()) << label;
      for (int i = 0; i < 3; ++i) {
        // The marks stand at positions 0, 2 and 4, in the order of `folders`: in "p - m", main is
        // "p", parked is "-" and the instance's save is "m".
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
      // The state was written as swapped-in, so restore records that it is swapping out before it
      // judges the folders. The journal stays after a refusal, and the message asks the player to
      // delete it once the saves are fixed.
      EXPECT_NE(test::read_whole(w.swap.lock_file).find("state swapping-out\n"), std::string::npos);
    }
  }
}

// ---- Save files kept elsewhere and linked in ----

// A folder as the game would find it, and where each link in it leads: the folder's own link
// as "=>", a link as "@" and its target, a file by its bytes.
Tree links_and_bytes(const fs::path& folder) {
  Tree tree;
  std::error_code ec;
  // symlink_status looks at the link itself, while is_directory below follows it. A linked folder
  // therefore gives both its "=>" entry and the files it leads to; a missing folder gives an empty
  // tree.
  if (fs::is_symlink(fs::symlink_status(folder, ec)))
    tree["=>"] = fs::read_symlink(folder).string();
  if (!fs::is_directory(folder, ec)) return tree;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Must come before the regular-file test, which follows links and would record a linked file
    // by its bytes, hiding a changed target.
    if (entry.is_symlink()) {
      tree[name] = "@" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[name] = test::read_whole(entry.path());
    }
  }
  return tree;
}

// The usual save links one file in by a relative path and has a link that leads nowhere; the
// instance's save is linked in one way or another. A swap moves the links with their folders
// and never through them: the one-time copy holds what the usual save's links lead to, the game
// reads the instance's kept file, and after the restore every link leads where it did. A link
// that would lead elsewhere from the game's save folder stops the swap before anything moves.
TEST(SaveSwap, LinkedSaveFilesMoveWithTheirFoldersOrTheSwapSaysWhyNot) {
  enum Linked {
    FileByFullPath,
    FileByRelativePath,
    NowhereByFullPath,
    NowhereByRelativePath,
    FolderByFullPath,
    FolderByRelativePath
  };
  struct Case {
    const char* what;
    Linked linked;
    bool refused;
  };
  const Case cases[] = {
      {"a save file linked by its full path", FileByFullPath, false},
      {"a save file linked by a relative path", FileByRelativePath, true},
      {"a link by its full path to nothing", NowhereByFullPath, false},
      {"a link by a relative path to nothing", NowhereByRelativePath, true},
      {"the save folder linked by its full path, a relative link in it", FolderByFullPath, false},
      {"the save folder linked by a relative path", FolderByRelativePath, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwapWorld w;
    w.set_up();
    const fs::path sync = w.dir / "sync";
    write_tree(sync, {{"usual.dat", "usual levels kept"}, {"pack.dat", "pack levels kept"}});
    fs::remove(w.main_save / "CCLocalLevels.dat");
    // Four steps up from the game's save folder is the scratch folder. The parked folder is a
    // sibling at the same depth, so this relative link still leads to the same file while parked,
    // and the usual save needs no refusal.
    fs::create_symlink("../../../../sync/usual.dat", w.main_save / "CCLocalLevels.dat");
    fs::create_symlink(w.dir / "gone.dat", w.main_save / "CCDangling.dat");

    // Two folders below the scratch folder, the game's save folder four: a relative path from
    // one leads elsewhere from the other.
    const fs::path s = w.dir / "own/save";
    write_tree(s, w.pack);
    // The path the refusal must name: the file's link, or the folder itself when that is what is
    // linked by a relative path.
    fs::path link = s / "CCLocalLevels.dat";
    fs::remove(link);
    switch (c.linked) {
      case FileByFullPath:
        fs::create_symlink(sync / "pack.dat", link);
        break;
      case FileByRelativePath:
        // From own/save this climbs two folders to the scratch folder. From the game's save
        // folder, four deep, the same text would stop two folders short of it.
        fs::create_symlink("../../sync/pack.dat", link);
        break;
      case NowhereByFullPath:
        fs::create_symlink(w.dir / "gone.dat", link);
        break;
      case NowhereByRelativePath:
        fs::create_symlink("../gone.dat", link);
        break;
      case FolderByFullPath:
      case FolderByRelativePath:
        // The real folder moves to kept-save and only a link to it stays at `s`. A swap then moves
        // that link, not the folder, so the relative link inside still starts from kept-save and
        // is allowed.
        fs::rename(s, w.dir / "kept-save");
        fs::create_symlink("../sync/pack.dat", w.dir / "kept-save/CCLocalLevels.dat");
        if (c.linked == FolderByFullPath) {
          fs::create_directory_symlink(w.dir / "kept-save", s);
        } else {
          fs::create_directory_symlink("../kept-save", s);
          link = s;
        }
        break;
    }
    const Tree usual_before = links_and_bytes(w.main_save);
    const Tree save_before = links_and_bytes(s);

    auto swapped = w.swap.swap_in(w.name("Pack"), s);
    if (c.refused) {
      ASSERT_FALSE(swapped);
      EXPECT_EQ(swapped.error().message(),
                "couldn't move " + link.string() +
                    ": it's a link by a relative path, which would lead elsewhere from the game's "
                    "save folder; link it by its full path");
      EXPECT_FALSE(w.journal_exists());
      EXPECT_FALSE(fs::exists(w.swap.parked));
      // A refusal comes before even the one-time copy, so it leaves no trace in the data folder.
      EXPECT_FALSE(fs::exists(w.swap.first_swap_copy));
    } else {
      ASSERT_TRUE(swapped) << swapped.error().message();
      // The linked levels are copied as bytes, and CCDangling.dat is left out because there is
      // nothing behind it to copy.
      EXPECT_EQ(
          read_tree(w.swap.first_swap_copy),
          (Tree{{"CCGameManager.dat", "usual game"}, {"CCLocalLevels.dat", "usual levels kept"}}));
      EXPECT_EQ(test::read_whole(w.swap.parked / "CCLocalLevels.dat"), "usual levels kept");
      // fs::exists follows links, so it is false for a link that leads nowhere, even though the
      // link itself moved in with its folder.
      const bool reads_pack = c.linked != NowhereByFullPath;
      EXPECT_EQ(fs::exists(w.main_save / "CCLocalLevels.dat"), reads_pack);
      if (reads_pack) {
        EXPECT_EQ(test::read_whole(w.main_save / "CCLocalLevels.dat"), "pack levels kept");
      }
      ASSERT_TRUE(w.swap.restore());
    }
    // Checked for refused and finished swaps alike. Link targets are compared as text, so a link
    // rewritten to another path for the same file would fail too.
    EXPECT_EQ(links_and_bytes(w.main_save), usual_before);
    EXPECT_EQ(links_and_bytes(s), save_before);
    EXPECT_EQ(read_tree(sync),
              (Tree{{"usual.dat", "usual levels kept"}, {"pack.dat", "pack levels kept"}}));
  }
}

}  // namespace
}  // namespace orvik::instances
