#include "mods/orvik_loader.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::write_text;

TEST(OrvikLoader, MoveDllModsTakesModsAndTheSwitchOnly) {
  TempDir dir;
  const sfs::path g = dir.path();
  const sfs::path ext = g / "extensions";
  for (const char* name : {"A.DLL", "b.dll.DISABLED", ".orvik-extensions-off", "readme.txt"}) {
    write_text(ext / name, name);
  }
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
  auto clash = move_dll_mods(ext, g / "orvik-mods");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "The game folder has c.dll");
  EXPECT_EQ(contents(ext / "c.dll"), "new c");
  EXPECT_EQ(contents(g / "orvik-mods" / "c.dll"), "old c");

  EXPECT_TRUE(move_dll_mods(g / "missing", g / "elsewhere"));
  EXPECT_FALSE(sfs::exists(g / "elsewhere"));
}

}  // namespace
}  // namespace orvik::mods
