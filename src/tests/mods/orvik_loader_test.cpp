/*
 * Checks what installing and removing the carried loader does to a game folder, and how DLL mods
 * move between extensions and orvik-mods. Short texts play the foreign and older loaders, told
 * apart by the words inside them, while the current one is the carried DLL itself. Many tests
 * compare the folder's whole listing as well as file contents, so a stray backup, folder or
 * half-written file fails them too. Steps within a test share one temporary folder and rely on
 * what the earlier ones left there.
 */
#include "mods/orvik_loader.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "fs/files.h"
#include "mods/mods_folder.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::write_text;

const std::string kMegaHackLoader = "MZ mega hack loader: hackproldr.dll";
// Holds the "OrvikLoader " marker but differs from the carried DLL, so it counts as ours without
// being current.
const std::string kOlderLoader = "MZ an older build of OrvikLoader 1";

std::string carried() {
  return std::string(orvik_loader_dll());
}

// The names in the folder, sorted.
std::vector<std::string> entries(const sfs::path& folder) {
  // Directory iteration has no set order, so the names are sorted to compare with fixed lists. The
  // order is by bytes: "XInput9_1_0.dll" comes before "orvik-mods" because capitals sort first.
  std::vector<std::string> out;
  for (const auto& e : sfs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OrvikLoader, FileContainsFindsTheMarkerAcrossReadPieces) {
  TempDir dir;
  const sfs::path file = dir / "x.dll";
  // Twelve bytes, the trailing space included. At 65530 six of them fall on each side of 65536,
  // and at 65535 only the first does. The last position, 131072 - 12, ends the marker on the
  // file's final byte.
  const std::string marker = "OrvikLoader ";
  // Around the first piece's end, and at the very start and end of a file of two pieces.
  for (std::size_t at : {0, 65530, 65533, 65535, 65536, 131072 - 12}) {
    // The filler is the marker's own first letter, so a search meets a false start at every filler
    // byte and must still find the real one.
    std::string bytes(131072, 'O');
    bytes.replace(at, marker.size(), marker);
    write_text(file, bytes);
    EXPECT_TRUE(file_contains(file, marker)) << at;
    // Spoils only the marker's last byte, the space. Eleven matching bytes must not be enough,
    // even when they span two pieces.
    bytes.replace(at + 11, 1, "_");
    write_text(file, bytes);
    EXPECT_FALSE(file_contains(file, marker)) << at;
  }
  // A file that can't be read as one, missing or a folder, gives a plain false.
  EXPECT_FALSE(file_contains(dir / "missing.dll", marker));
  EXPECT_FALSE(file_contains(dir.path(), marker));
}

TEST(OrvikLoader, CarriesTheBuiltDllWithItsMarker) {
  const std::string_view dll = orvik_loader_dll();
  ASSERT_GT(dll.size(), 1024u);
  EXPECT_TRUE(dll.starts_with("MZ"));
  // The length is given because a plain literal would end at its first NUL: 13 characters of text
  // and three NULs make 16.
  EXPECT_NE(dll.find(std::string_view("OrvikLoader 2\0\0\0", 16)), std::string_view::npos);
}

TEST(OrvikLoader, InstallMovesAForeignLoaderAsideAndRemoveBringsItBack) {
  TempDir dir;
  const sfs::path g = dir.path();
  // An active and a switched-off foreign loader at once: each must get its own backup name, so
  // that removal can restore both states.
  write_text(g / "XInput9_1_0.dll", kMegaHackLoader);
  write_text(g / "XInput9_1_0.dll.disabled", "switched-off loader");
  EXPECT_FALSE(has_orvik_loader(g));

  ASSERT_TRUE(install_orvik_loader(g));
  EXPECT_TRUE(has_orvik_loader(g));
  EXPECT_TRUE(has_current_orvik_loader(g));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.orvik-backup"), kMegaHackLoader);
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.orvik-backup.disabled"), "switched-off loader");
  EXPECT_TRUE(sfs::is_directory(g / "orvik-mods"));
  EXPECT_EQ(entries(g),
            (std::vector<std::string>{"XInput9_1_0.dll", "XInput9_1_0.dll.orvik-backup",
                                      "XInput9_1_0.dll.orvik-backup.disabled", "orvik-mods"}));

  // A second install only rewrites the loader.
  write_text(g / "XInput9_1_0.dll", kOlderLoader);
  // Any build with the marker is ours, but only the carried one is current.
  EXPECT_TRUE(has_orvik_loader(g));
  EXPECT_FALSE(has_current_orvik_loader(g));
  ASSERT_TRUE(install_orvik_loader(g));
  EXPECT_TRUE(has_current_orvik_loader(g));
  // The file replaced by the second install was our own, so it must not be backed up: that would
  // clash with the player's real loader, which is still kept here.
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.orvik-backup"), kMegaHackLoader);

  // Removal takes away the loader, not the player's mods, so this file and its folder must outlast
  // it.
  write_text(g / "orvik-mods" / "a.dll", "a");
  ASSERT_TRUE(remove_orvik_loader(g));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHackLoader);
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.disabled"), "switched-off loader");
  EXPECT_EQ(contents(g / "orvik-mods" / "a.dll"), "a");
  EXPECT_EQ(entries(g), (std::vector<std::string>{"XInput9_1_0.dll", "XInput9_1_0.dll.disabled",
                                                  "orvik-mods"}));

  // Nothing of ours left: removing again touches nothing.
  ASSERT_TRUE(remove_orvik_loader(g));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHackLoader);
}

TEST(OrvikLoader, InstallRefusesToOverwriteABackup) {
  TempDir dir;
  const sfs::path g = dir.path();
  write_text(g / "XInput9_1_0.dll", kMegaHackLoader);
  write_text(g / "XInput9_1_0.dll.orvik-backup", "older backup");
  auto installed = install_orvik_loader(g);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().message(), "The game folder has XInput9_1_0.dll.orvik-backup");
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHackLoader);
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.orvik-backup"), "older backup");
  // The refusal comes before any change: not even orvik-mods was made.
  EXPECT_EQ(entries(g),
            (std::vector<std::string>{"XInput9_1_0.dll", "XInput9_1_0.dll.orvik-backup"}));
}

TEST(OrvikLoader, AFailedWriteLeavesTheOldLoaderWhole) {
  // A foreign loader comes back from its backup; an older loader of ours was never touched.
  for (const std::string& before : {kMegaHackLoader, kOlderLoader}) {
    SCOPED_TRACE(before);
    TempDir dir;
    const sfs::path g = dir.path();
    write_text(g / "XInput9_1_0.dll", before);
    // Fails just the atomic write, as a full disk would. An empty error code lets the other
    // operations go ahead, so moving the foreign loader aside can succeed before the write fails.
    fs::ScopedFileHook hook({.before = [](fs::FileOp op, const sfs::path&) {
      return op == fs::FileOp::WriteAtomic ? std::make_error_code(std::errc::no_space_on_device)
                                           : std::error_code();
    }});
    auto installed = install_orvik_loader(g);
    ASSERT_FALSE(installed);
    EXPECT_TRUE(std::holds_alternative<ModError::Io>(installed.error().kind));
    EXPECT_EQ(contents(g / "XInput9_1_0.dll"), before);
    // No backup and no orvik-mods folder may be left behind by the failed install.
    EXPECT_EQ(entries(g), std::vector<std::string>{"XInput9_1_0.dll"});
  }
}

TEST(OrvikLoader, RemoveLeavesForeignLoadersAndFilesInTheWay) {
  TempDir dir;
  const sfs::path g = dir.path();
  write_text(g / "XInput9_1_0.dll", kMegaHackLoader);
  // No loader of ours is here, so removal succeeds without doing anything.
  ASSERT_TRUE(remove_orvik_loader(g));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHackLoader);

  // Without a backup removing only deletes the loader.
  write_text(g / "XInput9_1_0.dll", kOlderLoader);
  // The marker alone decides, so an older build is removed like the current one.
  ASSERT_TRUE(remove_orvik_loader(g));
  EXPECT_EQ(entries(g), std::vector<std::string>{});

  // A switched-off loader the player put back meanwhile is never replaced by the backup's.
  write_text(g / "XInput9_1_0.dll", carried());
  write_text(g / "XInput9_1_0.dll.orvik-backup.disabled", "backup off");
  write_text(g / "XInput9_1_0.dll.disabled", "player's own");
  // Bringing the backup back would need the name the player's file now has, so removal reports the
  // clash and keeps both files.
  auto removed = remove_orvik_loader(g);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().message(), "The game folder has XInput9_1_0.dll.disabled");
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.disabled"), "player's own");
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.orvik-backup.disabled"), "backup off");
}

TEST(OrvikLoader, RemoveHandsTakenOverExtensionsBack) {
  TempDir dir;
  const sfs::path g = dir.path();
  write_text(g / "XInput9_1_0.dll", kMegaHackLoader);
  write_text(g / "hackpro.dll", "x");
  write_text(g / "hackproldr.dll", "x");
  write_text(g / "extensions" / "ext.dll", "ext");
  ASSERT_TRUE(install_orvik_loader(g));
  // Moves ext.dll into orvik-mods, which then becomes the mods folder that is found.
  ASSERT_TRUE(take_over_extensions(g));
  EXPECT_EQ(find_mods_folder(g), (ModsFolder{g / "orvik-mods", true}));
  write_text(g / "orvik-mods" / "orvik-loader.log", "Loaded ext.dll\r\n");

  ASSERT_TRUE(remove_orvik_loader(g));
  EXPECT_EQ(contents(g / "extensions" / "ext.dll"), "ext");
  // The log is no DLL mod, so it stays behind when the mods go back to extensions.
  EXPECT_EQ(entries(g / "orvik-mods"), std::vector<std::string>{"orvik-loader.log"});
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHackLoader);
  EXPECT_EQ(find_mods_folder(g), (ModsFolder{g / "extensions", false}));
}

TEST(OrvikLoader, MoveDllModsTakesModsAndTheSwitchOnly) {
  TempDir dir;
  const sfs::path g = dir.path();
  const sfs::path ext = g / "extensions";
  for (const char* name : {"A.DLL", "b.dll.DISABLED", ".orvik-extensions-off", "readme.txt"}) {
    // Each file holds its own name, so the checks below can tell that the right content arrived
    // under the right name.
    write_text(ext / name, name);
  }
  // A folder and a symlink with DLL names: only regular files are moved, so both must stay.
  sfs::create_directory(ext / "x.dll");
  sfs::create_symlink(ext / "readme.txt", ext / "y.dll");
  ASSERT_TRUE(take_over_extensions(g));
  EXPECT_TRUE(has_taken_over_extensions(g));
  for (const char* name : {"A.DLL", "b.dll.DISABLED", ".orvik-extensions-off"}) {
    EXPECT_EQ(contents(g / "orvik-mods" / name), name);
    EXPECT_FALSE(sfs::exists(ext / name)) << name;
  }
  EXPECT_TRUE(sfs::is_regular_file(ext / "readme.txt"));
  EXPECT_TRUE(sfs::is_directory(ext / "x.dll"));
  EXPECT_TRUE(sfs::is_symlink(ext / "y.dll"));

  write_text(ext / "c.dll", "new c");
  write_text(g / "orvik-mods" / "c.dll", "old c");
  // The same name on both sides stops the move with an error, and neither copy is lost.
  auto clash = move_dll_mods(ext, g / "orvik-mods");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "The game folder has c.dll");
  EXPECT_EQ(contents(ext / "c.dll"), "new c");
  EXPECT_EQ(contents(g / "orvik-mods" / "c.dll"), "old c");

  // A missing source folder counts as nothing to move: it succeeds and the target isn't created.
  EXPECT_TRUE(move_dll_mods(g / "missing", g / "elsewhere"));
  EXPECT_FALSE(sfs::exists(g / "elsewhere"));
}

}  // namespace
}  // namespace orvik::mods
