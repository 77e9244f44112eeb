/*
 * Checks the short texts of the details view against small fixture libraries: the facts line, the
 * shortened save location, the save line and the files field. Expected strings are compared whole,
 * so a change in wording or punctuation fails here.
 */
#include "ui/window/details.h"

#include <gtest/gtest.h>

#include "main_screen_fixture.h"

namespace orvik::ui::window::details {
namespace {

using testing::GameFiles;
using testing::GdPlatform;
using testing::MainScreenFixture;

TEST(DetailsText, FactsNamePlatformAndDefault) {
  MainScreenFixture f;
  // No platform is given, and the facts still read Windows: that is what the fixture uses by
  // default.
  const instances::Instance& windows = f.add({.name = "Win"});
  const instances::Instance& mac = f.add({.name = "Mac", .platform = GdPlatform::MacOs});
  f.app().settings.default_instance = testing::name("Win");
  EXPECT_EQ(facts(f.app(), windows), "- Windows - Default");
  EXPECT_EQ(facts(f.app(), mac), "- macOS");
}

// The Steam library prefix is replaced just at the start of a path, so the one under /mnt stays
// whole; the part between the compatdata number and the last folder becomes an ellipsis.
TEST(DetailsText, SaveLocationShortensPrefixesAndSteamLibraries) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"~/.local/share/Steam/steamapps/compatdata/322170/pfx/drive_c/users/steamuser/AppData/"
       "Local/GeometryDash",
       "Steam/compatdata/322170/\u2026/GeometryDash"},
      {"~/.steam/steam/steamapps/compatdata/9/pfx/drive_c/users/steamuser/AppData/Local/GD",
       "Steam/compatdata/9/\u2026/GD"},
      {"instances/2.2/save", "instances/2.2/save"},
      {"/mnt/~/.local/share/Steam/steamapps/x", "/mnt/~/.local/share/Steam/steamapps/x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(save_location(c.path), c.shown) << c.path;
}

TEST(DetailsText, SaveOfALinkedMacBuildIsTheProtonMainSave) {
  MainScreenFixture f;
  app::test::make_main_save(f.harness, "save");
  const instances::Instance& linked =
      f.add({.name = "Mac", .platform = GdPlatform::MacOs, .linked = true});
  // Linked like the first, but at version 2.113 its save is in its own folder rather than the main
  // save.
  const instances::Instance& old =
      f.add({.name = "Old", .version = "2.113", .platform = GdPlatform::MacOs, .linked = true});
  EXPECT_EQ(save_text(f.app(), linked),
            "Your main save: Steam/compatdata/322170/\u2026/GeometryDash");
  EXPECT_EQ(save_text(f.app(), old),
            "Per-instance save: " + f.app().library.short_path(old.folder / "save"));
}

TEST(DetailsText, FilesField) {
  MainScreenFixture f;
  EXPECT_EQ(files_text(f.app(), f.add({.name = "a", .files = GameFiles::Missing})),
            "Not downloaded");
  EXPECT_EQ(files_text(f.app(), f.add({.name = "b", .files = GameFiles::Unfinished})),
            "Unfinished download");
  EXPECT_EQ(files_text(f.app(), f.add({.name = "c"})), "Installed");
  EXPECT_EQ(files_text(f.app(), f.add({.name = "d", .game_folder = "/games/GD"})),
            "Imported install");
  // b is the second instance added, hence index 1; the running download takes the place of its
  // earlier Unfinished download text.
  f.download("b");
  EXPECT_EQ(files_text(f.app(), *f.app().library.instances[1]), "Downloading");
}

}  // namespace
}  // namespace orvik::ui::window::details
