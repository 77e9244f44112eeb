/*
 * Checks where the launcher finds its data folder, the Steam folder and the game's save folder,
 * using throwaway home directories. Each case builds a file tree, points HOME and XDG_DATA_HOME at
 * it through scoped variables, and compares the results with paths given relative to that home.
 * The lookups read the environment, so the variables must be set before the calls and stay in
 * force during them. The last tests need no tree: they check how backup folders are joined from a
 * data folder and an instance name.
 */
#include "platform/paths.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../steam/temp_tree.h"
#include "../support/files.h"
#include "format/format.h"
#include "fs/files.h"
#include "paths.h"
#include "steam/library.h"
#include "steam/locate.h"

namespace orvik::platform {
namespace {

using fixtures::TempTree;
namespace fs = std::filesystem;

// The save folder below a Proton prefix, that is, below compatdata/322170/pfx.
constexpr std::string_view kSave = "drive_c/users/steamuser/AppData/Local/GeometryDash";

// A Steam library as Steam for Linux lays it out: the game's manifest, its install folder and
// the Proton prefix it made at the first start.
void add_game(const TempTree& t, const fs::path& library, bool with_prefix = true) {
  t.write(library / "steamapps/appmanifest_322170.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"322170\"\n\t\"universe\"\t\t\"1\"\n"
          "\t\"name\"\t\t\"Geometry Dash\"\n\t\"StateFlags\"\t\t\"4\"\n"
          "\t\"installdir\"\t\t\"Geometry Dash\"\n}\n");
  t.mkdir(library / "steamapps/common/Geometry Dash");
  // Without the prefix the game still counts as installed in the fixture, but there is no place
  // for a save folder.
  if (with_prefix) t.mkdir(library / "steamapps/compatdata/322170/pfx/drive_c/users/steamuser");
}

// libraryfolders.vdf as Steam for Linux writes it, one block per library.
void add_library_folders(const TempTree& t, const fs::path& steam,
                         std::initializer_list<fs::path> libraries) {
  std::string text = "\"libraryfolders\"\n{\n";
  int i = 0;
  for (const auto& lib : libraries) {
    // Doubled braces come out as single ones; the two plain {} take the running block number and
    // the library path.
    text += fmt::format(
        "\t\"{}\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n\t\t\"label\"\t\t\"\"\n"
        "\t\t\"contentid\"\t\t\"7261526145390128714\"\n\t\t\"totalsize\"\t\t\"0\"\n"
        "\t\t\"apps\"\n\t\t{{\n\t\t\t\"228980\"\t\t\"435117925\"\n\t\t}}\n\t}}\n",
        i++, lib.string());
  }
  t.write(steam / "steamapps/libraryfolders.vdf", text + "}\n");
}

// One row of the table: how to fill the fixture home, and what each lookup must then return.
struct Layout {
  std::string_view name;
  const char* xdg;  // XDG_DATA_HOME, nullptr for unset
  std::function<void(const TempTree&)> lay_out;
  std::string data;   // "{home}" stands for the fixture home
  std::string steam;  // relative to the fixture home; empty for none
  std::string save;   // relative to the fixture home; empty for none
};

// Turns a table entry into the optional the lookups return, so that an empty string means "nothing
// found" and not the home folder itself.
std::optional<fs::path> under(const fs::path& home, const std::string& rel) {
  if (rel.empty()) return std::nullopt;
  return home / rel;
}

TEST(Paths, FoldersOfAFixtureHome) {
  const std::string native = ".local/share/Steam";
  const std::string flatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  const std::string in_native = fmt::format("{}/steamapps/compatdata/322170/pfx/{}", native, kSave);
  const Layout layouts[] = {
      {"nothing installed", nullptr, [](const TempTree&) {}, "{home}/.local/share/orvik", "", ""},
      {"XDG_DATA_HOME absolute", "/xdg/data", [](const TempTree&) {}, "/xdg/data/orvik", "", ""},
      {"XDG_DATA_HOME relative is ignored", "xdg/data", [](const TempTree&) {},
       "{home}/.local/share/orvik", "", ""},
      {"XDG_DATA_HOME empty is ignored", "", [](const TempTree&) {}, "{home}/.local/share/orvik",
       "", ""},
      {"Steam's own folder with the game", nullptr, [&](const TempTree& t) { add_game(t, native); },
       "{home}/.local/share/orvik", native, in_native},
      {"~/.steam/steam linking to the installed folder", nullptr,
       [](const TempTree& t) {
         // The game lives in the real folder and ~/.steam/steam only points there. The row expects
         // the real folder, so the link must come back resolved.
         add_game(t, ".steam/debian-installation");
         t.link(t / ".steam/debian-installation", ".steam/steam");
       },
       "{home}/.local/share/orvik", ".steam/debian-installation",
       fmt::format(".steam/debian-installation/steamapps/compatdata/322170/pfx/{}", kSave)},
      {"the Flatpak install", nullptr, [&](const TempTree& t) { add_game(t, flatpak); },
       "{home}/.local/share/orvik", flatpak,
       fmt::format("{}/steamapps/compatdata/322170/pfx/{}", flatpak, kSave)},
      {"Steam's own folder before the Flatpak", nullptr,
       [&](const TempTree& t) {
         // An own folder with nothing but steamapps is enough to be chosen. The game sits in the
         // Flatpak folder, which is then not searched, so no save folder is expected.
         t.mkdir(native + "/steamapps");
         add_game(t, flatpak);
       },
       "{home}/.local/share/orvik", native, ""},
      {"the game in a second library on another path", nullptr,
       [&](const TempTree& t) {
         // The Steam folder stays the native one, while the save folder comes from the second
         // library named in its list.
         add_library_folders(t, native, {t / native, t / "mnt/games/SteamLibrary"});
         add_game(t, "mnt/games/SteamLibrary");
       },
       "{home}/.local/share/orvik", native,
       fmt::format("mnt/games/SteamLibrary/steamapps/compatdata/322170/pfx/{}", kSave)},
      {"the game without a Proton prefix", nullptr,
       [&](const TempTree& t) { add_game(t, native, /*with_prefix=*/false); },
       "{home}/.local/share/orvik", native, ""},
      {"Steam's folder a dangling link", nullptr,
       [&](const TempTree& t) {
         // A link whose target does not exist must not count as a Steam folder; the search goes on
         // to the Flatpak one.
         t.link(t / "gone", native);
         add_game(t, flatpak);
       },
       "{home}/.local/share/orvik", flatpak,
       fmt::format("{}/steamapps/compatdata/322170/pfx/{}", flatpak, kSave)},
      {"steamapps a file", nullptr, [&](const TempTree& t) { t.write(native + "/steamapps", ""); },
       "{home}/.local/share/orvik", "", ""},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempTree t;
    layout.lay_out(t);
    // Expected paths are built on the resolved root, because the lookups return resolved folders
    // and the temporary directory may itself be reached through a link.
    const fs::path home = fs::canonical(t.root());
    testing::ScopedEnv home_env("HOME", home.c_str());
    // A nullptr in the row leaves the variable unset, which is a different case from the empty
    // string.
    testing::ScopedEnv xdg_env("XDG_DATA_HOME", layout.xdg);
    EXPECT_EQ(home_dir(), home);
    // The pattern is only known at run time, hence fmt::runtime. For a home of /tmp/h,
    // "{home}/.local/share/orvik" becomes /tmp/h/.local/share/orvik, and a pattern without {home}
    // stays as it is.
    EXPECT_EQ(data_dir(),
              fs::path(fmt::format(fmt::runtime(layout.data), fmt::arg("home", home.string()))));
    EXPECT_EQ(steam::steam_folder(), under(home, layout.steam));
    EXPECT_EQ(steam::main_save_dir(), under(home, layout.save));
    // An instance's own home keeps the old relative place, whatever is installed.
    EXPECT_EQ(native_save_dir(fs::path("/i/home")),
              fs::path("/i/home/Library/Application Support/GeometryDash"));
  }
}

TEST(Paths, WithoutAHomeFolder) {
  // An empty HOME must behave just like an unset one.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    testing::ScopedEnv home("HOME", value);
    {
      // Lives in an inner block so that it is undone before XDG_DATA_HOME is set again below.
      testing::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
      EXPECT_EQ(home_dir(), std::nullopt);
      EXPECT_EQ(data_dir(), std::nullopt);
      EXPECT_TRUE(steam_folder_candidates().empty());
      EXPECT_EQ(steam::steam_folder(), std::nullopt);
      EXPECT_EQ(steam::main_save_dir(), std::nullopt);
      EXPECT_EQ(native_save_dir(fs::path("/i")),
                fs::path("/i/Library/Application Support/GeometryDash"));
    }
    // The XDG folder stands on its own.
    testing::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(data_dir(), fs::path("/xdg/orvik"));
  }
}

TEST(Paths, SteamForLinuxNamesItsOwnFolderInTheLibraryList) {
  // The Debian package installs Steam under ~/.steam/debian-installation and writes that path
  // into libraryfolders.vdf; reached through the ~/.steam/steam link it must be listed once.
  TempTree t;
  const fs::path home = fs::canonical(t.root());
  const fs::path real = home / ".steam/debian-installation";
  add_library_folders(t, real, {real, home / "mnt/lib"});
  t.link(real, ".steam/steam");
  testing::ScopedEnv home_env("HOME", home.c_str());
  auto steam = steam::steam_folder();
  ASSERT_TRUE(steam);
  // The order of the list is kept. The second library is expected although the fixture never
  // creates its folder, so being listed is enough here.
  EXPECT_EQ(steam::steam_libraries(*steam), (std::vector<fs::path>{real, home / "mnt/lib"}));
  // HOME still points at the fixture, which is what lets the path be shortened to start with a
  // tilde.
  EXPECT_EQ(format::home_relative(*steam), "~/.steam/debian-installation");
}

TEST(DataDir, DerivesTheBackupFolders) {
  DataDir data{"/d"};
  auto name = *InstanceName::from_str("My GD");
  EXPECT_EQ(data.own_save_backups_dir(name), fs::path("/d/save-backups/auto/instances/My GD"));
  EXPECT_EQ(data.main_save_backups_dir(), fs::path("/d/save-backups/auto/main-save"));
  EXPECT_EQ(data.auto_save_backups_dir(), fs::path("/d/save-backups/auto"));
  EXPECT_EQ(data.first_swap_copy(), fs::path("/d/save-backups/usual-before-first-swap"));
  // The written form is the same text, over whatever `out` held.
  std::string out = "a longer text that was there before";
  // The text must replace what out held, not be appended to it.
  DataDir::main_save_backups_into(out, data.path);
  EXPECT_EQ(out, "/d/save-backups/auto/main-save");
  // The folder already ends in a slash, and no second one may be added.
  DataDir::own_save_backups_into(out, "d/", name);
  EXPECT_EQ(out, "d/save-backups/auto/instances/My GD");
}

// The backup folder is joined as one string; it must be the path that joining the folder and
// then appending the name makes, for any data folder and any name.
TEST(DataDir, OwnBackupFolderAsOneStringIsTheAppendedPath) {
  // The fixed seed gives the same names and folders on each run, so a failure can be repeated.
  std::mt19937 rng(1215);
  // Covers the joins that differ: no trailing slash, one, two, the root alone, and the empty
  // folder, which must not gain a leading slash.
  const std::vector<std::string> folders{"/d", "/d/", "d", "", "/", "/a b/c.d/", "rel/x//"};
  // The last two bytes form one accented letter in UTF-8, but they are picked singly, so broken
  // sequences turn up as well.
  const std::string_view letters = "aZ 9.-_~\xc3\xa9";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = 1 + rng() % 12;
    while (text.size() < length) text += letters[rng() % letters.size()];
    const auto name = InstanceName::from_str(text);
    // Texts that are not accepted as instance names have no backup folder to compare.
    if (!name) continue;
    const fs::path folder = folders[rng() % folders.size()];
    fs::path plain = orvik::fs::join(folder, "save-backups/auto/instances");
    plain /= name->as_str();
    const fs::path joined = DataDir{folder}.own_save_backups_dir(*name);
    // Compares the exact bytes. Path equality alone would miss a doubled slash, since it goes by
    // components: a//b equals a/b.
    ASSERT_EQ(joined.native(), plain.native()) << "folder " << folder << " name " << text;
    ASSERT_EQ(joined, plain);
  }
}

}  // namespace
}  // namespace orvik::platform
