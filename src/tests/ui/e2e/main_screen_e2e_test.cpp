// The main screen as the user meets it: the real program on a data folder with a Geode
// Windows 2.2 instance, a Mega Hack Windows 2.113 instance with two DLL mods, a macOS 2.1
// instance and a folder that can't be read, driven by real input.
#include <algorithm>
#include <fstream>

#include "../../../tests/instances/game_builds.h"
#include "instances/instance_store.h"
#include "launcher_desktop.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;

class MainScreenEndToEnd : public LauncherEndToEnd {
 protected:
  void SetUp() override {
    LauncherEndToEnd::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be looked up here
    // before more work is done.
    if (IsSkipped()) return;
    instances::InstanceStore store(data());
    // The ASSERT inside returns from this lambda only: SetUp carries on after a failed create, and
    // GoogleTest then leaves out the test body.
    auto make = [&](const char* name, const char* version, gd::GdPlatform platform) {
      auto made =
          store.create(*InstanceName::from_str(name),
                       instances::InstanceConfig{.version = *gd::GdVersion::from_str(version),
                                                 .game_folder = std::nullopt,
                                                 .platform = platform,
                                                 .linked = false});
      ASSERT_TRUE(made.has_value()) << made.error().message();
    };
    make("Geode", "2.2", gd::GdPlatform::Windows);
    make("Mega Hack", "2.113", gd::GdPlatform::Windows);
    make("Mac", "2.1", gd::GdPlatform::MacOs);
    write(game("Geode") / "GeometryDash.exe", "MZ");
    write(game("Geode") / "Geode.dll", "MZ");
    write(game("Mega Hack") / "GeometryDash.exe", "MZ");
    write(game("Mega Hack") / "hackpro.dll", "MZ");
    write(game("Mega Hack") / "hackproldr.dll", "MZ");
    write(game("Mega Hack") / "XInput9_1_0.dll", "MZ loads hackproldr.dll");
    write(game("Mega Hack") / "extensions" / "Alpha Mod.dll", "MZ");
    write(game("Mega Hack") / "extensions" / "Beta Mod.dll", "MZ");
    // The text can't be parsed as an instance, yet the tests expect a row for it, last in both
    // sort directions and kept by the filter.
    write(data() / "instances" / "Broken" / "instance.txt", "not an instance file");
  }

  fs::path game(const char* instance) const { return data() / "instances" / instance / "game"; }
  static void write(const fs::path& path, std::string_view text) {
    orvik::testing::write_text(path, text);
  }

  // The instance names in the order the table shows them, top to bottom.
  std::string order() const {
    // The top edge comes first in the pair, so a plain sort gives the order from top to bottom.
    std::vector<std::pair<float, std::string>> rows;
    for (const auto& r : rects()) {
      // The table's rows sit left of the details pane, below the header.
      if (r.rect.min.x > 300 || r.rect.min.y < 110) continue;
      // Names are compared whole, so a node such as "Geode Mods" doesn't count as the Geode row.
      for (const char* name : {"Geode", "Mega Hack", "Mac", "Broken"}) {
        if (r.name == name) rows.emplace_back(r.rect.min.y, name);
      }
    }
    std::ranges::sort(rows);
    std::string out;
    // The separator goes before each name but the first: rows at heights 160 (Mac) and 120 (Geode)
    // give "Geode, Mac", and no rows give an empty text.
    for (const auto& [y, name] : rows) out += (out.empty() ? "" : ", ") + name;
    return out;
  }
  bool wait_order(const std::string& wanted) {
    return poll_until([&] { return order() == wanted; });
  }
  // Button 3 is the right button, pressed wherever the pointer is, so the move must come first. A
  // failed ASSERT ends this helper but not the calling test.
  void right_click(std::string_view name) {
    move_to(name);
    ASSERT_EQ(xdo({"click", "3"}), 0);
  }
  // Takes the error code overload, so a failed lookup reads as "not there" instead of throwing out
  // of a poll.
  static bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
  }
};

TEST_F(MainScreenEndToEnd, LooksAsDesigned) {
  start();
  ASSERT_TRUE(wait_for("Geode Mods"));
  // The picture is compared only once the rows are in place, or it could catch a half-filled
  // table.
  ASSERT_TRUE(wait_order("Geode, Mac, Mega Hack, Broken"));
  expect_golden("main-screen");
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, VersionHeaderThenAFilterReorderAndNarrow) {
  start();
  ASSERT_TRUE(wait_order("Geode, Mac, Mega Hack, Broken"));
  click("Version");
  // Versions order as 2.1, 2.113, 2.2. Reading the part after the dot as a whole number would put
  // 113 after 2 and Geode before Mega Hack.
  ASSERT_TRUE(wait_order("Mac, Mega Hack, Geode, Broken"));
  key("ctrl+f");
  type("mac");
  // Lowercase "mac" still finds Mac, and Broken stays although its name doesn't hold the text.
  EXPECT_TRUE(wait_order("Mac, Broken"));
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, VersionHeaderTwiceSortsDescending) {
  start();
  ASSERT_TRUE(wait_order("Geode, Mac, Mega Hack, Broken"));
  click("Version");
  ASSERT_TRUE(wait_order("Mac, Mega Hack, Geode, Broken"));
  click("Version");
  // Only the readable instances turn round; Broken stays at the bottom instead of moving to the
  // top.
  EXPECT_TRUE(wait_order("Geode, Mega Hack, Mac, Broken")) << order();
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, StarAndSetAsDefaultAreWrittenToSettings) {
  start();
  ASSERT_TRUE(wait_for("Geode Mods"));
  click("Add to favorites");
  // The button's changed name shows that the star was taken before the menu is opened.
  ASSERT_TRUE(wait_for("Remove from favorites"));
  click("More");
  ASSERT_TRUE(wait_for("Set as default"));
  click("Set as default");
  // Settings are loaded afresh on each pass, since the launcher may not have written them yet. The
  // size is tested before favorites[0], and default_instance before it is dereferenced.
  EXPECT_TRUE(poll_until([&] {
    const Settings saved = Settings::load(data());
    return saved.favorites.size() == 1 && saved.favorites[0].as_str() == "Geode" &&
           saved.default_instance && saved.default_instance->as_str() == "Geode";
  })) << orvik::testing::contents(data() / "settings.txt");
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, RowMenuOpenFolderHandsTheFolderToTheOpener) {
  start();
  ASSERT_TRUE(wait_order("Geode, Mac, Mega Hack, Broken"));
  right_click("Geode");
  ASSERT_TRUE(wait_for("Open folder"));
  click("Open folder");
  EXPECT_TRUE(poll_until([&] {
    const auto opened = calls("xdg-open");
    // Looks at the last argument of each recorded call and tests for an empty list first, as
    // back() on one is undefined.
    return std::ranges::any_of(opened, [&](const std::vector<std::string>& args) {
      return !args.empty() && fs::path(args.back()) == data() / "instances" / "Geode";
    });
  }));
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, PlayThroughProtonUntilTheGameCloses) {
  // Steam for Linux with a Proton whose "game" runs for two seconds.
  const fs::path steam = home() / ".local/share/Steam";
  fs::create_directories(steam / "steamapps");
  const fs::path proton = steam / "steamapps/common/Proton - Experimental/proton";
  // Two seconds leave time to see "Playing" and are still short enough for the "closed within
  // seconds" message.
  write(proton, "#!/bin/sh\nsleep 2\nexit 0\n");
  // A freshly written file has no execute permission, and the script couldn't be started without
  // it.
  fs::permissions(proton, fs::perms::owner_all);
  start();
  ASSERT_TRUE(wait_for("Geode Mods"));
  ASSERT_TRUE(wait_for("Play"));
  click("Play");
  EXPECT_TRUE(wait_for("Playing"));
  EXPECT_TRUE(wait_text(" - Playing Geode"));
  EXPECT_TRUE(wait_text("closed within seconds"));
  EXPECT_EQ(quit(), 0);
}

TEST_F(MainScreenEndToEnd, DllModsFlipRemoveAndMoveToTheOwnLoader) {
  start();
  ASSERT_TRUE(wait_order("Geode, Mac, Mega Hack, Broken"));
  click("Mega Hack");
  ASSERT_TRUE(wait_for("Alpha Mod"));
  const fs::path extensions = game("Mega Hack") / "extensions";

  click("Alpha Mod");
  EXPECT_TRUE(poll_until([&] { return exists(extensions / "Alpha Mod.dll.disabled"); }));
  // The old name is checked without polling, so this relies on the new name appearing and the old
  // one going in one step, as a rename does.
  EXPECT_FALSE(exists(extensions / "Alpha Mod.dll"));

  ASSERT_TRUE(wait_for("Beta Mod"));
  // Alpha Mod is listed first: its row's button is the first "Remove".
  click("Remove");
  ASSERT_TRUE(wait_for("Delete file"));
  click("Delete file");
  // Both names are tested, so a file that was only switched on again doesn't pass for a deleted
  // one.
  EXPECT_TRUE(poll_until([&] {
    return !exists(extensions / "Alpha Mod.dll.disabled") && !exists(extensions / "Alpha Mod.dll");
  }));
  EXPECT_TRUE(exists(extensions / "Beta Mod.dll"));

  // The removed row has to be gone before the next click, or the layout could still shift under
  // the pointer.
  ASSERT_TRUE(wait_gone("Alpha Mod"));
  click("Install Orvik Loader");
  // Both halves must hold in the same pass: the old "MZ loads hackproldr.dll" file now carries the
  // new loader's text, and the remaining mod sits in the new loader's folder.
  EXPECT_TRUE(poll_until([&] {
    return orvik::testing::contents(game("Mega Hack") / "XInput9_1_0.dll").find("OrvikLoader ") !=
               std::string::npos &&
           exists(game("Mega Hack") / "orvik-mods" / "Beta Mod.dll");
  }));
  EXPECT_EQ(quit(), 0);
}

// A new Linux player's Steam for Linux: the game in a second library that libraryfolders.vdf
// names, its Proton prefix holding the main save, and a Proton that notes the prefix it is
// given. The launcher adopts the copy on a fresh data folder.
class SteamCopyEndToEnd : public LauncherEndToEnd {};

TEST_F(SteamCopyEndToEnd, TheAdoptedCopyPlaysInSteamsPrefixOnTheMainSave) {
  const fs::path steam = home() / ".local/share/Steam";
  const fs::path library = scratch() / "SteamLibrary";
  // Entry 0 is the Steam folder itself and entry 1 the second library. The game is only in the
  // second, so it can't be found without reading this list.
  orvik::testing::write_text(steam / "steamapps/libraryfolders.vdf",
                             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\"" +
                                 steam.string() + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" +
                                 library.string() + "\"\n\t}\n}\n");
  orvik::testing::write_text(library / "steamapps/appmanifest_322170.acf",
                             "\"AppState\"\n{\n\t\"appid\"\t\"322170\"\n\t\"installdir\"\t"
                             "\"Geometry Dash\"\n}\n");
  orvik::testing::write_bytes(library / "steamapps/common/Geometry Dash/GeometryDash.exe",
                              orvik::testing::pe_file(1731376950));  // 2.2074
  // The prefix lies in the game's library, while Proton lies in the main Steam folder, so the two
  // paths can't be derived from one root.
  const fs::path compat = library / "steamapps/compatdata/322170";
  orvik::testing::write_text(
      compat / "pfx/drive_c/users/steamuser/AppData/Local/GeometryDash/CCGameManager.dat", "main");
  const fs::path noted = scratch() / "proton-prefix";
  const fs::path proton = steam / "steamapps/common/Proton - Experimental/proton";
  // The path is written to a ".part" file and then renamed, so the poll below can't find the noted
  // file half written. printf ends it with the newline that the comparison expects.
  orvik::testing::write_text(proton, "#!/bin/sh\nprintf '%s\\n' \"$STEAM_COMPAT_DATA_PATH\" > \"" +
                                         noted.string() + ".part\"\nmv \"" + noted.string() +
                                         ".part\" \"" + noted.string() + "\"\n");
  fs::permissions(proton, fs::perms::owner_all);

  start();
  ASSERT_TRUE(wait_text("Your main save"));
  EXPECT_FALSE(find("Per-instance save"));
  click("Play");
  ASSERT_TRUE(poll_until([&] { return fs::exists(noted); }));
  EXPECT_EQ(orvik::testing::contents(noted), compat.string() + "\n");
  // The save it plays on was backed up with the main save's backups.
  const fs::path backups = data() / "save-backups/auto/main-save";
  // Stops here if the folder is missing, since is_empty would throw on it.
  ASSERT_TRUE(fs::is_directory(backups));
  EXPECT_FALSE(fs::is_empty(backups));
  EXPECT_FALSE(fs::exists(data() / "instances/Steam/proton"));
  EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace orvik::ui::testing
