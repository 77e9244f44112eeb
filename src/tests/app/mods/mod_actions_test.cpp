// change_mods through the frame: every kind of change, its notices and what it leaves in
// the game folder.

#include <gtest/gtest.h>

#include "../frame_harness.h"
#include "format/format.h"
#include "mod_fixtures.h"
#include "mods/orvik_loader.h"
#include "test_support/temp_dir.h"

namespace orvik::app::mods {
namespace {

using app::test::FrameHarness;
using app::test::make_instance;
using app::test::name;
using app::test::record_game;
using test_support::TempDir;
using testing::write_text;
namespace stdfs = std::filesystem;

using Folder = std::function<void(const stdfs::path& game, const stdfs::path& instance)>;

// Drives each kind of mod change through the app and looks at both what the user is told and what
// is on disk afterwards. The first test is a table: a row lays out a game folder, sends one change
// in one frame, then compares the toasts and runs a check on the folders. Each row gets a harness
// of its own, so nothing carries over but the picked files. The second test covers a linked macOS
// instance with no main save and watches where the Geode switches are written.
TEST(ChangeMods, EveryKindWithItsNotices) {
  TempDir picks;
  write_text(picks / "Picked.dll", "MZ picked");
  // One version for all platforms. The row that adds it uses a 2.2 instance, so 2.206 doesn't
  // match and the notice carries a warning, though the mod is still added.
  write_text(picks / "made.geode",
             testing::mod_archive(R"({"id": "dev.made", "name": "Made", "gd": "2.206"})"));
  // Without a "gd" key the mod is also added with a warning, worded differently from a mismatch.
  write_text(picks / "plain.geode",
             testing::mod_archive(R"({"id": "dev.plain", "name": "Plain"})"));
  // Here "gd" is given per platform, and "win" equals the 2.2 of the instance, so the notice has
  // no warning.
  write_text(picks / "match.geode",
             testing::mod_archive(R"({"id": "dev.match", "name": "Match", "gd": {"win": "2.2"}})"));

  // The path is taken by value and captured by copy, because the returned check runs long after
  // this call has ended.
  auto exists = [](std::string path) {
    return
        [path](const stdfs::path& game, const stdfs::path&) { return stdfs::exists(game / path); };
  };
  // Mostly for refused changes: it shows that the refusal came before anything was written.
  auto absent = [](std::string path) {
    return
        [path](const stdfs::path& game, const stdfs::path&) { return !stdfs::exists(game / path); };
  };
  const Folder own = [](const stdfs::path& g, const stdfs::path&) {
    test::game_exe(g);
    test::own_loader(g);
    write_text(g / "orvik-mods" / "Own.dll", "MZ");
  };
  // Leaves geode/mods unmade, so a row can tell that a refused file didn't even create the folder.
  const Folder geode = [](const stdfs::path& g, const stdfs::path&) {
    test::game_exe(g);
    test::geode_loader(g);
  };
  const Folder plain = [](const stdfs::path& g, const stdfs::path&) { test::game_exe(g); };
  // The name hides nothing: the call below is qualified with test:: and reaches the fixture
  // function, not this variable. The loader file is added here because the fixture doesn't write
  // it, and switching Mega Hack off is expected to leave a .disabled file.
  const Folder mega_hack = [](const stdfs::path& g, const stdfs::path&) {
    test::game_exe(g);
    test::mega_hack(g);
    write_text(g / orvik::mods::kLoaderFile, "MZ hackproldr.dll");
    // The first row expects this extension in orvik-mods once the own loader is installed.
    write_text(g / "extensions" / "Ext.dll", "MZ");
  };
  const Folder echo = [](const stdfs::path& g, const stdfs::path&) {
    test::game_exe(g);
    write_text(g / ".echo" / "Echo v1.dll", "MZ");
  };
  // Relative to the instance's save folder, not the game folder, which is why the rows using it
  // need the check's second argument.
  const std::string saved = "geode/mods/geode.loader/saved.json";

  using C = ModChange;
  // Rows are filled by position, so a new member belongs at the end with a default, or every row
  // has to change.
  struct Case {
    std::string_view label;
    std::string_view version;
    Folder lay_out;
    C change;
    // The whole list is compared, so an empty one demands that no toast appears.
    std::vector<Notice> expected;  // "{game}" stands for the game folder as notices write it
    std::function<bool(const stdfs::path& game, const stdfs::path& instance)> check;
    // Only the name the action is sent to. The folder laid out and checked is "I" in every row, so
    // the "Nope" row also shows that the existing instance was left alone.
    std::string_view instance = "I";
    bool game_open = false;
  };
  const Case cases[] = {
      {"own loader, taking Mega Hack's extensions",
       "2.113",
       mega_hack,
       {C::InstallOrvikLoader{}},
       {Notice{"Installed Orvik Loader into \"I\""}},
       exists("orvik-mods/Ext.dll")},
      {"own loader on 2.2",
       "2.2",
       plain,
       {C::InstallOrvikLoader{}},
       {Notice::failure("Orvik Loader is for pre-2.2")},
       absent("XInput9_1_0.dll")},
      {"own loader beside Geode",
       "2.113",
       geode,
       {C::InstallOrvikLoader{}},
       {Notice::failure("\"I\" has Geode")},
       absent("XInput9_1_0.dll")},
      {"removing the own loader",
       "2.113",
       own,
       {C::RemoveOrvikLoader{}},
       {Notice{"Removed Orvik Loader from \"I\""}},
       absent("XInput9_1_0.dll")},
      {"a DLL mod off",
       "2.113",
       own,
       {C::SetDllModEnabled{"Own.dll", false}},
       {},
       exists("orvik-mods/Own.dll.disabled")},
      {"a DLL mod without a loader",
       "2.113",
       plain,
       {C::SetDllModEnabled{"Own.dll", false}},
       {Notice::failure("\"I\" has no mod loader")},
       absent("orvik-mods")},
      {"a DLL mod that isn't one",
       "2.113",
       own,
       {C::SetDllModEnabled{"notes.txt", true}},
       {Notice::failure("Couldn't turn on the mod: notes.txt isn't a .dll")},
       exists("orvik-mods/Own.dll")},
      {"adding a DLL",
       "2.113",
       own,
       {C::AddFile{picks / "Picked.dll"}},
       {Notice{"Added Picked to \"I\""}},
       exists("orvik-mods/Picked.dll")},
      {"adding a DLL without a loader",
       "2.113",
       plain,
       {C::AddFile{picks / "Picked.dll"}},
       {Notice::failure("\"I\" has no mod loader")},
       absent("orvik-mods")},
      {"adding a Geode mod for its version",
       "2.2",
       geode,
       {C::AddFile{picks / "match.geode"}},
       {Notice{"Added Match to \"I\""}},
       exists("geode/mods/dev.match.geode")},
      {"adding a Geode mod for another version",
       "2.2",
       geode,
       {C::AddFile{picks / "made.geode"}},
       {Notice{"Added Made to \"I\", but it is made for GD 2.206, not 2.2"}},
       exists("geode/mods/dev.made.geode")},
      {"adding a Geode mod that names no version",
       "2.2",
       geode,
       {C::AddFile{picks / "plain.geode"}},
       {Notice{"Added Plain to \"I\", but it doesn't say it supports Windows, not 2.2"}},
       exists("geode/mods/dev.plain.geode")},
      {"adding a Geode mod while the game runs",
       "2.2",
       geode,
       {C::AddFile{picks / "match.geode"}},
       {Notice::failure("Close the game first")},
       absent("geode/mods/dev.match.geode"),
       "I",
       true},
      {"adding something else",
       "2.2",
       geode,
       {C::AddFile{picks / "Picked.dll"}},
       {Notice::failure("Couldn't add the mod: Picked.dll isn't a .geode file")},
       absent("geode/mods")},
      {"removing a DLL mod",
       "2.113",
       own,
       {C::RemoveDllMod{"Own.dll"}},
       {Notice{"Removed Own from \"I\""}},
       absent("orvik-mods/Own.dll")},
      {"opening the mods folder, made first",
       "2.113",
       [](const stdfs::path& g, const stdfs::path&) { test::own_loader(g); },
       {C::OpenModsFolder{}},
       {Notice{"Opening {game}/orvik-mods"}},
       exists("orvik-mods")},
      {"Mega Hack off",
       "2.113",
       mega_hack,
       {C::SetMegaHackEnabled{false}},
       {},
       exists("XInput9_1_0.dll.disabled")},
      {"Mega Hack on where there is none",
       "2.113",
       plain,
       {C::SetMegaHackEnabled{true}},
       {Notice::failure("Couldn't turn on Mega Hack: Mega Hack's loader is missing")},
       absent("XInput9_1_0.dll")},
      {"the extensions off",
       "2.113",
       mega_hack,
       {C::SetExtensionsEnabled{false}},
       {},
       exists("extensions/.orvik-extensions-off")},
      {"a Geode mod off",
       "2.2",
       geode,
       {C::SetGeodeModEnabled{"dev.a", false}},
       {},
       [&](const stdfs::path&, const stdfs::path& i) { return stdfs::exists(i / "save" / saved); }},
      {"a Geode mod off while the game runs",
       "2.2",
       geode,
       {C::SetGeodeModEnabled{"dev.a", false}},
       {Notice::failure("Close the game first")},
       [&](const stdfs::path&, const stdfs::path& i) { return !stdfs::exists(i / "save" / saved); },
       "I",
       true},
      {"a Geode mod pinned where its save can't be written",
       "2.2",
       [](const stdfs::path& g, const stdfs::path& i) {
         test::geode_loader(g);
         // A file can't take the place of a folder, so whatever stands at this path goes first.
         stdfs::remove_all(i / "save");
         // With a plain file named "save", any path below it fails with "Not a directory", which
         // is error 20 in the expected notice.
         write_text(i / "save", "a file");
       },
       {C::SetGeodeModPinned{"dev.a", true}},
       {Notice::failure("Couldn't pin the mod: Not a directory (os error 20)")},
       absent("geode/mods")},
      {"Echo off",
       "2.113",
       echo,
       {C::SetEchoEnabled{"Echo v1.dll", false}},
       {},
       exists(".echo/Echo v1.dll.disabled")},
      {"Echo that isn't a DLL",
       "2.113",
       echo,
       {C::SetEchoEnabled{"readme.txt", false}},
       {Notice::failure("Couldn't turn off Echo: readme.txt isn't a .dll")},
       exists(".echo/Echo v1.dll")},
      {"an index mod without Geode",
       "2.2",
       plain,
       {C::InstallIndexMod{"dev.a", "Mod A"}},
       {Notice::failure("Install Geode first")},
       absent("geode")},
      {"Echo without an offer",
       "2.2",
       geode,
       {C::InstallEcho{}},
       {Notice::failure("echo.test has no Echo for this version")},
       absent(".echo")},
      {"an instance nobody has",
       "2.113",
       mega_hack,
       {C::SetMegaHackEnabled{false}},
       {Notice::failure("There's no instance \"Nope\"")},
       absent("XInput9_1_0.dll.disabled"),
       "Nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    // The host of this address is what the "no Echo for this version" notice names.
    h.options.mods.sources.echo = orvik::mods::EchoSite{"https://echo.test"};
    make_instance(h, "I", c.version);
    const stdfs::path folder = h.data() / "instances" / "I";
    const stdfs::path game = folder / "game";
    // Has to follow make_instance, since one row replaces the instance's save folder with a file.
    c.lay_out(game, folder);
    h.app();
    // Marks "I" as the game being played without starting a process; the rows with game_open
    // expect "Close the game first".
    if (c.game_open) record_game(h.app(), "I");
    // Copied because the row is const and the game folder differs with each harness.
    std::vector<Notice> expected = c.expected;
    for (Notice& n : expected) {
      // Only the first placeholder in a notice is replaced, and 6 is the length of "{game}". In
      // "Opening {game}/orvik-mods" it is found at 8, and "/orvik-mods" stays behind the inserted
      // path.
      if (auto at = n.text.find("{game}"); at != std::string::npos) {
        n.text.replace(at, 6, format::home_relative(game));
      }
    }
    EXPECT_EQ(h.frame({Action{Action::ChangeMods{name(c.instance), c.change}}}).toasts, expected);
    EXPECT_TRUE(c.check(game, folder));
    // Each change must be finished or refused within its one frame. The rows for an index mod and
    // for Echo would otherwise leave an install running in the background.
    EXPECT_FALSE(h.app().mods.task);
  }
}

// A macOS 2.2 build linked where no main save is found keeps its own save: the loader's
// switches land there, never below the working folder.
TEST(ChangeMods, GeodeSwitchesWithoutTheMainSaveGoToTheOwnSave) {
  using C = ModChange;
  // Declared before in_work, so it is destroyed after it: the old working folder is back before
  // this one is deleted.
  TempDir work;
  struct WorkingFolder {
    // Initialised before the constructor's body runs, so it holds the folder from before the
    // switch.
    stdfs::path before = stdfs::current_path();
    explicit WorkingFolder(const stdfs::path& to) { stdfs::current_path(to); }
    // The working folder belongs to the whole process; without this, later tests would run in a
    // deleted folder.
    ~WorkingFolder() { stdfs::current_path(before); }
  } in_work(work.path());
  FrameHarness h;
  // The last argument links the instance to the main save, and no main save has been made in this
  // harness.
  make_instance(h, "M", "2.2", gd::GdPlatform::MacOs, true);
  for (const ModChange& change : {ModChange{C::SetGeodeModEnabled{"dev.a", false}},
                                  ModChange{C::SetGeodeModPinned{"dev.a", true}}}) {
    for (const Notice& toast : h.frame({Action{Action::ChangeMods{name("M"), change}}}).toasts) {
      EXPECT_FALSE(toast.failed) << toast.text;
    }
  }
  // A save folder that resolved to an empty path would turn the loader's file into a relative one,
  // and it would turn up here.
  EXPECT_TRUE(stdfs::is_empty(work.path()));
  // The counterpart to the check above: the switches were really written, not just dropped without
  // a failed toast.
  EXPECT_FALSE(stdfs::is_empty(h.data() / "instances/M/save"));
}

}  // namespace
}  // namespace orvik::app::mods
