/*
 * Checks how an instance's game is placed into the Steam library of a Wine prefix, how the app
 * manifest queues an install and tells when it is complete, and which running processes count as
 * the game. Library gives each test its own tree: game() is the instance's folder, place() the
 * folder Steam starts the game from, and aside() where Steam's own copy is kept. put_instance
 * fills place() and leaves a marker file naming the instance; the tests then compare whole folders
 * through tree(), so leftovers are noticed as well as missing files. Running games are judged from
 * process lists made up here.
 */
#include "launch/wine/steam_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "../../platform/stand_in.h"
#include "../../steam/temp_tree.h"
#include "fmt/format.h"

namespace orvik::launch::wine {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;
using orvik::testing::read_text;

// The files under root, relative, with their contents, sorted.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // A missing folder gives an empty map, so a comparison with it fails as a difference instead of
  // throwing.
  if (!fs::exists(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // This follows links, so a link to a file shows up with its target's contents, and empty
    // folders don't show at all. Whether something is a link has to be checked separately.
    if (it->is_regular_file()) {
      files[fs::relative(it->path(), root).native()] = read_text(it->path());
    }
  }
  return files;
}

// A file that was replaced normally has another inode even when its bytes are the same, which
// contents alone couldn't show.
ino_t inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

// The tree has to stay declared before lib, whose paths are made from it.
struct Library {
  TempTree t;
  SteamLibrary lib = SteamLibrary::in_prefix(t / "prefix");
  fs::path place() const { return lib.steamapps / "common/Geometry Dash"; }
  fs::path aside() const { return lib.steamapps / "common/Geometry Dash (Steam)"; }
  fs::path game(std::string_view instance) const { return t / "instances" / instance / "game"; }
  // One of the three files lies in a subfolder, so a placement that copied only the top level
  // would be noticed.
  void make_game(std::string_view instance, std::string_view exe) const {
    t.write(game(instance) / "GeometryDash.exe", exe);
    t.write(game(instance) / "libcocos2d.dll", "cocos");
    t.write(game(instance) / "Resources/GJ_GameSheet.png", "sheet");
  }
};

TEST(SteamLibrary, ManifestQueuesTheInstallAndStateFlagsFour) {
  Library l;
  EXPECT_FALSE(l.lib.is_installing_gd());
  ASSERT_TRUE(l.lib.queue_gd_install());
  EXPECT_EQ(read_text(l.lib.steamapps / "appmanifest_322170.acf"),
            "\"AppState\"\n{\n"
            "\t\"appid\"\t\t\"322170\"\n"
            "\t\"Universe\"\t\t\"1\"\n"
            "\t\"name\"\t\t\"Geometry Dash\"\n"
            "\t\"StateFlags\"\t\t\"1026\"\n"
            "\t\"installdir\"\t\t\"Geometry Dash\"\n"
            "\t\"AutoUpdateBehavior\"\t\t\"1\"\n"
            "}\n");
  EXPECT_TRUE(l.lib.is_installing_gd());
  EXPECT_FALSE(l.lib.has_gd());

  struct Case {
    std::string_view flags_line;
    bool exe;
    bool has;
  };
  // The value must be exactly 4; having that bit set is not enough, as 6 = 4 + 2 and 68 = 64 + 4
  // show. 4294967300 is 2^32 + 4 and would turn into 4 if it were cut to 32 bits. A single plus
  // sign is accepted, two are not, and neither is anything after the digits.
  const Case cases[] = {
      {"\"StateFlags\" \"4\"", true, true},           {"\"StateFlags\" \"+4\"", true, true},
      {"\"StateFlags\" \"4\"", false, false},         {"\"StateFlags\" \"1026\"", true, false},
      {"\"StateFlags\" \"6\"", true, false},          {"\"StateFlags\" \"68\"", true, false},
      {"\"StateFlags\" \"4a\"", true, false},         {"\"StateFlags\" \"++4\"", true, false},
      {"\"StateFlags\" \"4294967300\"", true, false}, {"\"Flags\" \"4\"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags_line);
    Library m;
    // Doubled braces are fmt's way to write a single one.
    m.t.write(m.lib.steamapps / "appmanifest_322170.acf",
              fmt::format("\"AppState\"\n{{\n\t\"appid\" \"322170\"\n\t{}\n}}\n", c.flags_line));
    if (c.exe) m.t.write(m.place() / "GeometryDash.exe", "exe");
    EXPECT_EQ(m.lib.has_gd(), c.has);
    // Once there is a manifest, the install is under way until has_gd is true. That includes flags
    // of 4 with the executable missing.
    EXPECT_EQ(m.lib.is_installing_gd(), !c.has);
  }
}

TEST(SteamLibrary, SteamsOwnCopyIsSetAsideOnceAndKept) {
  Library l;
  // There is no marker in the folder, and that is what makes it Steam's own copy.
  l.t.write(l.place() / "GeometryDash.exe", "steam's exe");
  l.make_game("a", "exe of a");
  l.make_game("b", "exe of b, longer");

  ASSERT_TRUE(l.lib.put_instance(l.game("a"), "a"));
  EXPECT_EQ(tree(l.aside()),
            (std::map<std::string, std::string>{{"GeometryDash.exe", "steam's exe"}}));
  EXPECT_EQ(tree(l.place()),
            (std::map<std::string, std::string>{{".orvik-instance", "a"},
                                                {"GeometryDash.exe", "exe of a"},
                                                {"Resources/GJ_GameSheet.png", "sheet"},
                                                {"libcocos2d.dll", "cocos"}}));

  // The folder now carries the marker of "a", so it is replaced and not moved. Otherwise the copy
  // of "a" would end up where Steam's is kept.
  ASSERT_TRUE(l.lib.put_instance(l.game("b"), "b"));
  EXPECT_EQ(read_text(l.place() / "GeometryDash.exe"), "exe of b, longer");
  EXPECT_EQ(read_text(l.place() / ".orvik-instance"), "b");
  EXPECT_EQ(tree(l.aside()),
            (std::map<std::string, std::string>{{"GeometryDash.exe", "steam's exe"}}));
}

TEST(SteamLibrary, SecondPlacementCopiesNothingUntilTheInstanceChanges) {
  Library l;
  l.make_game("a", "exe");
  l.t.write(l.game("a") / "mods/menu.dll", "mod");
  ASSERT_TRUE(l.lib.put_instance(l.game("a"), "a"));
  // Remembered so that the second call can be shown to leave the file in place.
  ino_t first = inode(l.place() / "GeometryDash.exe");
  ASSERT_TRUE(l.lib.put_instance(l.game("a"), "a"));
  EXPECT_EQ(inode(l.place() / "GeometryDash.exe"), first) << "copied again";

  struct Change {
    std::string_view name;
    std::function<void(const Library&)> apply;
  };
  // The changes build on one another in the same library: "mod removed" deletes the file that "mod
  // added" wrote, so their order can't be changed freely.
  const Change changes[] = {
      {"executable size",
       [](const Library& l) { l.t.write(l.game("a") / "GeometryDash.exe", "longer exe"); }},
      // The executable keeps its size while a mod is switched off, added or removed.
      {"mod switched off",
       [](const Library& l) {
         fs::rename(l.game("a") / "mods/menu.dll", l.game("a") / "mods/menu.dll.disabled");
       }},
      {"mod added", [](const Library& l) { l.t.write(l.game("a") / "mods/extra.dll", "x"); }},
      {"mod removed", [](const Library& l) { fs::remove(l.game("a") / "mods/extra.dll"); }},
      {"same size, newer time",
       [](const Library& l) {
         // Five bytes as before, so neither the size nor the list of names gives the change away.
         l.t.write(l.game("a") / "libcocos2d.dll", "COCOS");
         // A fixed time well apart from that of the first write, so the difference doesn't depend
         // on how fast the test runs.
         struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, (l.game("a") / "libcocos2d.dll").c_str(), later, 0);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply(l);
    ASSERT_TRUE(l.lib.put_instance(l.game("a"), "a"));
    // Taken after the change, so the placed folder must equal the instance as it is now, plus the
    // marker.
    std::map<std::string, std::string> want = tree(l.game("a"));
    want[".orvik-instance"] = "a";
    EXPECT_EQ(tree(l.place()), want);
  }
  EXPECT_FALSE(fs::exists(l.place() / "mods/menu.dll"));
  EXPECT_TRUE(fs::exists(l.place() / "mods/menu.dll.disabled"));
}

TEST(SteamLibrary, MarkersThatDoNotMatchCauseAFreshCopy) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> marker;
    bool aside_exists;
    bool moved_aside;
  };
  // The marker has to equal the instance's name to the byte. Without one the folder is taken for
  // Steam's and moved aside, unless a copy is kept there already; then it is dropped, so that the
  // kept copy survives.
  const Case cases[] = {
      {"marker with a line end", "a\n", false, false},
      {"another instance", "b", false, false},
      {"a copy that stopped half-way", std::nullopt, false, true},
      {"half-way copy with Steam's copy kept already", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library l;
    l.make_game("a", "exe");
    // The same contents as in the instance, so the executable gives no reason to copy again.
    l.t.write(l.place() / "GeometryDash.exe", "exe");
    l.t.write(l.place() / "stale.dll", "stale");
    if (c.marker) l.t.write(l.place() / ".orvik-instance", *c.marker);
    if (c.aside_exists) l.t.write(l.aside() / "GeometryDash.exe", "steam's");
    ASSERT_TRUE(l.lib.put_instance(l.game("a"), "a"));
    EXPECT_FALSE(fs::exists(l.place() / "stale.dll"));
    EXPECT_EQ(read_text(l.place() / ".orvik-instance"), "a");
    // The stale file turns up in the kept folder only if the whole folder was moved there.
    EXPECT_EQ(fs::exists(l.aside() / "stale.dll"), c.moved_aside);
    if (c.aside_exists) {
      EXPECT_EQ(read_text(l.aside() / "GeometryDash.exe"), "steam's");
    }
  }
}

TEST(CopyGame, SkipsHiddenNamesButEchoAndAppIdFilesAtEveryDepthKeepsModesFollowsLinks) {
  TempTree t;
  t.write("src/GeometryDash.exe", "exe");
  ::chmod((t / "src/GeometryDash.exe").c_str(), 0750);
  t.write("src/.DS_Store", "x");
  // The app id file is recognised in any letter case, but only by its whole name: the .bak file
  // below is copied.
  t.write("src/STEAM_APPID.TXT", "x");
  t.write("src/Resources/.hidden", "x");
  t.write("src/Resources/Steam_AppId.txt", "x");
  t.write("src/Resources/steam_appid.txt.bak", "kept");
  t.write("src/.git/config", "x");
  t.write("src/.echo/Echo.dll", "echo");  // the launcher installed it: the game loads it
  t.write("outside.dll", "linked");
  t.link(t / "outside.dll", "src/linked.dll");
  // Neither dst nor dst/deep exists yet, so copy_game has to make both.
  ASSERT_TRUE(copy_game(t / "src", t / "dst/deep"));
  EXPECT_EQ(tree(t / "dst/deep"),
            (std::map<std::string, std::string>{{".echo/Echo.dll", "echo"},
                                                {"GeometryDash.exe", "exe"},
                                                {"Resources/steam_appid.txt.bak", "kept"},
                                                {"linked.dll", "linked"}}));
  // tree() reads through links, so it couldn't tell a copied link from a copied file.
  EXPECT_FALSE(fs::is_symlink(t / "dst/deep/linked.dll"));
  // 0750 is unlikely as a default for a new file, so finding it shows that the mode was carried
  // over.
  EXPECT_EQ(fs::status(t / "dst/deep/GeometryDash.exe").permissions(),
            static_cast<fs::perms>(0750));
  EXPECT_FALSE(copy_game(t / "missing", t / "dst2"));
}

TEST(SteamLibrary, OnlyTheGameInThisPrefixCounts) {
  EXPECT_EQ(SteamLibrary::applaunch_args()[0], "-applaunch");
  EXPECT_EQ(SteamLibrary::applaunch_args()[1], "322170");
  using platform::host::ProcessInfo;
  const fs::path prefix = "/home/a/.local/share/orvik/wine";
  const std::string proton_prefix = "/home/a/.steam/steam/steamapps/compatdata/322170/pfx";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> wine_prefix;
    bool running;
  };
  // The arguments have to be joined with spaces before they are compared: the first case only then
  // gives a path ending in steamapps\common\Geometry Dash\GeometryDash.exe. Letter case is
  // ignored, but the path must be in Windows form, and the folder of the copy set aside doesn't
  // count.
  const Case cases[] = {
      // Wine may split a path with spaces into arguments.
      {{"C:\\Program", "Files", "(x86)\\Steam\\steamapps\\common\\Geometry",
        "Dash\\GeometryDash.exe"},
       prefix.native(),
       true},
      {{"Z:\\PFX\\STEAMAPPS\\COMMON\\GEOMETRY DASH\\GEOMETRYDASH.EXE", "-flag"},
       prefix.native(),
       true},
      // Steam for Linux's own copy under Proton runs from the same place in its library.
      {{"Z:\\home\\a\\.steam\\steam\\steamapps\\common\\Geometry Dash\\GeometryDash.exe"},
       proton_prefix,
       false},
      {{"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Geometry Dash\\GeometryDash.exe"},
       std::nullopt,
       false},
      {{"/home/a/steamapps/common/Geometry Dash/GeometryDash.exe"}, prefix.native(), false},
      {{"C:\\steamapps\\common\\Geometry Dash (Steam)\\GeometryDash.exe"}, prefix.native(), false},
  };
  for (const Case& c : cases) {
    // A case without a prefix stands for a process whose environment couldn't be read; it must not
    // be taken for ours.
    const ProcessInfo process{.executable = "/usr/lib/wine/wine64",
                              .args = c.args,
                              .cwd = "/",
                              .environment_read = c.wine_prefix.has_value(),
                              .wine_prefix = c.wine_prefix};
    std::vector<ProcessInfo> list = {process};
    EXPECT_EQ(steam_gd_running_in(list, prefix), c.running) << c.args[0];
  }
}

}  // namespace
}  // namespace orvik::launch::wine
