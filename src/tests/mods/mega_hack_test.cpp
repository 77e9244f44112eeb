/*
 * Checks how Mega Hack's loader is found and switched on or off in a game folder, and how a folder
 * of extension DLLs is switched as a whole. Each test writes small text files into a temporary
 * folder, makes the calls and reads the files back. A .disabled suffix marks a file as off, and a
 * marker file carries the list of names from switching extensions off to switching them on again.
 * The steps of the two switching tests build on each other, so their order matters.
 */
#include "mods/mega_hack.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::write_text;

constexpr const char* kMegaHack = "MZ..loads hackproldr.dll..";

TEST(MegaHack, FindsTheLoaderInCandidateOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<std::string> found;
    bool enabled;
  };
  // The second case shows that a foreign active file doesn't hide a match in a backup. The third
  // has two matches, and the .disabled file wins over the orvik backup, so the answer is also "not
  // enabled".
  const Case cases[] = {
      {{{"XInput9_1_0.dll", "foreign"}}, std::nullopt, false},
      {{{"XInput9_1_0.dll", "foreign"}, {"XInput9_1_0.dll.echo-backup", kMegaHack}},
       "XInput9_1_0.dll.echo-backup",
       true},
      {{{"XInput9_1_0.dll.disabled", kMegaHack}, {"XInput9_1_0.dll.orvik-backup", kMegaHack}},
       "XInput9_1_0.dll.disabled",
       false},
      {{{"XInput9_1_0.dll.orvik-backup.disabled", kMegaHack}},
       "XInput9_1_0.dll.orvik-backup.disabled",
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, text] : c.files) write_text(dir.path() / name, text);
    const auto found = find_mega_hack_loader(dir.path());
    ASSERT_EQ(found.has_value(), c.found.has_value());
    // Past this line both optionals hold a value, so the dereferences below are valid.
    if (!found) continue;
    EXPECT_EQ(found->path, dir.path() / *c.found);
    EXPECT_EQ(found->enabled, c.enabled);
  }
}

TEST(MegaHack, SwitchesTheLoader) {
  TempDir dir;
  const sfs::path g = dir.path();
  EXPECT_EQ(set_mega_hack_enabled(g, false).error().message(), "Mega Hack's loader is missing");
  write_text(g / "XInput9_1_0.dll", kMegaHack);
  // Already on: this succeeds and leaves the file for the next call to rename.
  ASSERT_TRUE(set_mega_hack_enabled(g, true));
  ASSERT_TRUE(set_mega_hack_enabled(g, false));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll.disabled"), kMegaHack);
  EXPECT_FALSE(sfs::exists(g / "XInput9_1_0.dll"));
  // The loader is now off under its .disabled name while another file has the active name.
  // Switching on must refuse, or the rename would destroy that file.
  write_text(g / "XInput9_1_0.dll", "someone else's");
  EXPECT_EQ(set_mega_hack_enabled(g, true).error().message(),
            "The game folder has XInput9_1_0.dll");
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), "someone else's");
  sfs::remove(g / "XInput9_1_0.dll");
  ASSERT_TRUE(set_mega_hack_enabled(g, true));
  EXPECT_EQ(contents(g / "XInput9_1_0.dll"), kMegaHack);

  write_text(g / "XInput9_1_0.dll.disabled", "in the way");
  EXPECT_EQ(set_mega_hack_enabled(g, false).error().message(),
            "The game folder has XInput9_1_0.dll.disabled");
}

TEST(MegaHack, ExtensionsSwitchRemembersWhatItTurnedOff) {
  TempDir dir;
  const sfs::path e = dir.path() / "extensions";
  write_text(e / "a.dll", "a");
  write_text(e / "B.DLL", "b");
  write_text(e / "c.dll.disabled", "c");
  write_text(e / "readme.txt", "r");
  EXPECT_TRUE(extensions_enabled(e));

  ASSERT_TRUE(set_extensions_enabled(e, false));
  EXPECT_FALSE(extensions_enabled(e));
  // Only what this call turned off is listed, by its name without .disabled. c.dll was off
  // already, so it is absent and stays off later.
  EXPECT_EQ(contents(e / ".orvik-extensions-off"), "a.dll\nB.DLL");
  EXPECT_TRUE(sfs::exists(e / "a.dll.disabled"));
  EXPECT_TRUE(sfs::exists(e / "B.DLL.disabled"));
  ASSERT_TRUE(set_extensions_enabled(e, false));  // already off: nothing changes

  sfs::remove(e / "B.DLL.disabled");  // deleted meanwhile: skipped on the way back
  ASSERT_TRUE(set_extensions_enabled(e, true));
  EXPECT_TRUE(extensions_enabled(e));
  EXPECT_EQ(contents(e / "a.dll"), "a");
  EXPECT_EQ(contents(e / "c.dll.disabled"), "c");  // was off before, stays off
  EXPECT_FALSE(sfs::exists(e / ".orvik-extensions-off"));

  // Nothing to switch off still leaves an empty marker; CR LF lines are read too.
  TempDir other;
  ASSERT_TRUE(set_extensions_enabled(other.path() / "ext", false));
  EXPECT_EQ(contents(other.path() / "ext" / ".orvik-extensions-off"), "");
  write_text(other.path() / "ext" / "x.dll.disabled", "x");
  // The blank line and the name that points outside the folder don't make the switch fail, and
  // x.dll still comes back.
  write_text(other.path() / "ext" / ".orvik-extensions-off", "x.dll\r\n\r\n../y.dll\r\n");
  ASSERT_TRUE(set_extensions_enabled(other.path() / "ext", true));
  EXPECT_EQ(contents(other.path() / "ext" / "x.dll"), "x");
}

}  // namespace
}  // namespace orvik::mods
