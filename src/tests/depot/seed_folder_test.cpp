/*
 * Exercises seed_folder, which copies the files named in a manifest listing from one folder to
 * another and returns the number of bytes copied. The fixture supplies both folders under one
 * temporary folder, a cancel flag and a progress callback that records the running totals. The
 * tests check what is skipped, what is refused, and how a cancel or a failed write ends the copy.
 * They judge by the files on disk as well as by the returned total, since a skipped entry is not
 * an error.
 */
#include "depot/seed_folder.h"

#include <sys/stat.h>

#include <fstream>

#include "../platform/stand_in.h"
#include "fs/files.h"
#include "gtest/gtest.h"
#include "test_support/temp_dir.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, because opening an ofstream does not create them. The stream
// closes at the end of its statement, so the bytes are on disk when the function returns.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

ManifestListing listing_of(std::vector<ListedEntry> entries) {
  return {std::move(entries)};
}

class Seed : public ::testing::Test {
 protected:
  fs::path src() { return dir / "from"; }
  fs::path dst() { return dir / "to"; }
  test_support::TempDir dir;
  std::atomic<bool> cancel = false;
  std::vector<std::uint64_t> totals;
  // Captures the fixture itself, so each call adds to the totals of the running test.
  std::function<void(std::uint64_t)> progress = [this](std::uint64_t t) { totals.push_back(t); };
};

TEST_F(Seed, CopiesListedRegularFilesAndNeverOverwrites) {
  write(src() / "GeometryDash.exe", "exe!");
  ::chmod((src() / "GeometryDash.exe").c_str(), 0755);
  write(src() / "Resources/a b.png", "png");
  write(src() / "Resources/kept.dat", "new contents");
  write(dst() / "Resources/kept.dat", "old");
  write(src() / "unlisted.txt", "u");
  // The listed size of 999 is deliberately wrong for a file of 4 bytes: the totals count what was
  // really copied. The missing file is passed over without an error.
  auto listing = listing_of({{"GeometryDash.exe", 999, false},
                             {"Resources", 0, true},
                             {"Resources/a b.png", 3, false},
                             {"Resources/kept.dat", 12, false},
                             {"missing.dll", 1, false}});
  auto total = seed_folder(listing, src(), dst(), cancel, progress);
  ASSERT_TRUE(total) << total.error().message();
  EXPECT_EQ(*total, 7u);
  // One call for each copied file with the sum so far, 4 and then 4 + 3 = 7; the folder, the kept
  // file and the missing one cause no call.
  EXPECT_EQ(totals, (std::vector<std::uint64_t>{4, 7}));
  EXPECT_EQ(testing::read_text(dst() / "GeometryDash.exe"), "exe!");
  // The source file's mode comes along with its contents.
  EXPECT_EQ(fs::status(dst() / "GeometryDash.exe").permissions() & fs::perms::all,
            static_cast<fs::perms>(0755));
  EXPECT_EQ(testing::read_text(dst() / "Resources/a b.png"), "png");
  EXPECT_EQ(testing::read_text(dst() / "Resources/kept.dat"), "old");
  EXPECT_FALSE(fs::exists(dst() / "unlisted.txt"));
}

// Covers links on both sides: a linked file and a linked folder in the source, then a linked
// folder and a dangling link in the target.
TEST_F(Seed, NeverFollowsOrCopiesLinks) {
  write(dir / "outside/secret", "secret");
  write(src() / "real", "r");
  fs::create_directories(src());
  fs::create_symlink(dir / "outside/secret", src() / "link.dll");
  fs::create_directory_symlink(dir / "outside", src() / "linkdir");
  // A link inside the target must not carry a copy out of it either.
  fs::create_directories(dst());
  fs::create_directory_symlink(dir / "outside", dst() / "sub");
  write(src() / "sub/planted", "p");
  // Writing through this link would create outside/dangling, so the copy must treat the name as
  // taken although the link leads nowhere.
  fs::create_symlink(dir / "outside/dangling", dst() / "real2");
  write(src() / "real2", "r2");
  // The plain file comes last, so its copy shows that the skipped links before it did not end the
  // run. Its single byte is the whole total.
  auto listing = listing_of({{"link.dll", 6, false},
                             {"linkdir/secret", 6, false},
                             {"sub/planted", 1, false},
                             {"real2", 2, false},
                             {"real", 1, false}});
  auto total = seed_folder(listing, src(), dst(), cancel, progress);
  ASSERT_TRUE(total);
  EXPECT_EQ(*total, 1u);
  // symlink_status looks at the name itself, so a link copied as a link would be noticed too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst() / "link.dll")));
  EXPECT_FALSE(fs::exists(dst() / "linkdir"));
  EXPECT_FALSE(fs::exists(dir / "outside/planted"));
  EXPECT_FALSE(fs::exists(dir / "outside/dangling"));
  EXPECT_EQ(testing::read_text(dst() / "real"), "r");
}

TEST_F(Seed, RefusesItselfAndStopsOnCancel) {
  write(src() / "a", "aa");
  write(src() / "b", "bb");
  auto listing = listing_of({{"a", 2, false}, {"b", 2, false}});
  // The doubled slash makes the target differ from the source as text, so comparing the two
  // strings would not catch that they are the same folder.
  auto itself = seed_folder(listing, src(), dir / "from//", cancel, progress);
  ASSERT_FALSE(itself);
  EXPECT_EQ(itself.error().message(), "can't copy a folder into itself");

  // Cancelled after the first file: the rest is left, the total so far returned.
  std::function<void(std::uint64_t)> cancel_after_one = [this](std::uint64_t) { cancel = true; };
  auto total = seed_folder(listing, src(), dst(), cancel, cancel_after_one);
  ASSERT_TRUE(total);
  EXPECT_EQ(*total, 2u);
  EXPECT_TRUE(fs::exists(dst() / "a"));
  EXPECT_FALSE(fs::exists(dst() / "b"));
}

// A file cut short would count as present and never be copied again: a cancel that lands once
// the target is made leaves nothing at its name, and the next seed copies it whole.
TEST_F(Seed, ACancelledCopyLeavesNoPartFileBehind) {
  const std::string game(std::size_t{3} << 20, 'g');
  write(src() / "Resources/game.dat", game);
  auto listing = listing_of({{"Resources/game.dat", game.size(), false}});
  {
    // Sets cancel at the moment the target has been created, before its contents are finished. The
    // block ends the hook before the second seed runs.
    orvik::fs::ScopedFileHook cut({.after = [this](orvik::fs::FileOp op, const fs::path& path) {
      if (op == orvik::fs::FileOp::CreateNew && path == dst() / "Resources/game.dat") cancel = true;
    }});
    auto total = seed_folder(listing, src(), dst(), cancel, progress);
    ASSERT_TRUE(total);
    // The file that was cut short adds nothing to the total, and the cancel is still not an error.
    EXPECT_EQ(*total, 0u);
  }
  // Proves that the hook fired; without that, the missing file below would say nothing about
  // cleaning up.
  ASSERT_TRUE(cancel);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst() / "Resources/game.dat")));

  // The flag stays set until it is cleared here, and the second seed would stop on it.
  cancel = false;
  auto again = seed_folder(listing, src(), dst(), cancel, progress);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, game.size());
  EXPECT_EQ(testing::read_text(dst() / "Resources/game.dat"), game);
}

TEST_F(Seed, ACopyErrorEndsTheCopy) {
  write(src() / "a", "aa");
  write(src() / "b/c", "cc");
  write(dst() / "b", "a file where a folder is needed");
  fs::create_directories(dst() / "ro");
  ::chmod((dst() / "ro").c_str(), 0555);
  // The total of 2 comes from "a" alone, because "b" is a plain file in the target and "b/c" has
  // no folder to go into.
  auto listing = listing_of({{"a", 2, false}, {"b/c", 2, false}});
  auto total = seed_folder(listing, src(), dst(), cancel, progress);
  ASSERT_TRUE(total);  // a level that is not a folder only skips its entry
  EXPECT_EQ(*total, 2u);

  if (::geteuid() != 0) {  // root writes anywhere
    // The source can be read and the target folder exists without write permission, so creating
    // the file is the step that fails, and the system's own error is passed on.
    write(src() / "ro/x", "x");
    auto denied = seed_folder(listing_of({{"ro/x", 1, false}}), src(), dst(), cancel, progress);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().message(), "Permission denied (os error 13)");
  }
  ::chmod((dst() / "ro").c_str(), 0755);
}

}  // namespace
}  // namespace orvik::depot
