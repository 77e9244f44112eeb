/*
 * Starts the launcher in a test home folder and checks what it reads, reports, cleans up and
 * refuses to overwrite. FrameHarness runs it: a test plants files and sets options first, because
 * startup happens at the first h.app() or h.frame(), and each frame then takes actions and returns
 * the toasts, withdrawn notices and redraw flag. Later tests cover the path helpers, holding the
 * variants that write into reused strings to the results of the plain ones, and KeptPath's caching
 * of one path.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "../support/files.h"
#include "app/kept_path.h"
#include "app/saves.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/save_backup.h"
#include "paths.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
using test::FrameHarness;
using test::name;

// With no home there is no data folder, so startup has nowhere to read settings from or to look
// for tools. The one failure notice is the only thing the user sees, and later actions are dropped
// without a further toast.
TEST(AppStartTest, WithoutHomeOneNoticeDefaultSettingsAndEveryActionDropped) {
  FrameHarness h(FrameHarness::Home::Unset);
  // Counts calls so the test can show that the lookup is skipped altogether, not merely that it
  // found nothing.
  int depot_lookups = 0;
  h.options.find_depot = [&](const fs::path&) {
    ++depot_lookups;
    return std::optional<fs::path>();
  };
  test::FrameResult first = h.frame();
  EXPECT_EQ(first.toasts, std::vector{Notice::failure("Orvik can't find its data folder")});
  EXPECT_TRUE(first.redraw);
  EXPECT_EQ(depot_lookups, 0);
  EXPECT_FALSE(h.app().library.data_dir());
  EXPECT_FALSE(h.app().library.tools_dir());
  EXPECT_EQ(h.app().settings, Settings{});

  // A mix of actions: one that would change settings, one about the Steam account, one that opens
  // a link and one that creates an instance. None may cause a toast or a redraw.
  test::FrameResult later = h.frame({
      Action{Action::ToggleFavorite{name("2.2")}},
      Action{Action::SignOutOfSteam{}},
      Action{Action::OpenLink{"HTTP://x"}},
      Action{Action::CreateInstance{gd::GdVersion::from_str("2.2").value(), gd::GdPlatform::Windows,
                                    std::nullopt, false}},
  });
  EXPECT_TRUE(later.toasts.empty());
  EXPECT_FALSE(later.redraw);
  EXPECT_TRUE(h.app().settings.favorites.empty());
  // Still the startup line alone: the dropped actions leave no trace in the log either.
  EXPECT_EQ(h.app().activity.log, std::deque<std::string>{"Orvik can't find its data folder"});

  // The running-games watcher runs all the same.
  h.set_running_games({"/games/GD"});
  EXPECT_EQ(h.app().play.running.game_dirs(), std::vector<fs::path>{"/games/GD"});
}

// The settings file and the instance are written before h.app(), since the start is what reads
// them. The tool lookup is replaced by a lambda that records the folder it was given, so no real
// tool is needed.
TEST(AppStartTest, WithADataFolderReadsSettingsInstancesAndLooksForDepotDownloader) {
  FrameHarness h;
  testing::write_text(h.data() / "settings.txt", "default-instance Mine\n");
  test::make_instance(h, "Mine", "2.2");
  std::optional<fs::path> looked_in;
  h.options.find_depot = [&](const fs::path& tools) {
    looked_in = tools;
    return std::optional<fs::path>(tools / "DepotDownloader");
  };
  App& app = h.app();
  EXPECT_EQ(looked_in, h.data() / "tools");
  EXPECT_EQ(app.downloads.tool, h.data() / "tools" / "DepotDownloader");
  EXPECT_EQ(app.settings.default_instance, name("Mine"));
  // Stops here on a wrong count; the lookup by name below then shows that the one instance is the
  // one made above.
  ASSERT_EQ(app.library.instances.size(), 1u);
  EXPECT_NE(app.library.find(name("Mine")), nullptr);
  EXPECT_TRUE(h.frame().toasts.empty());
}

// A settings.txt that is a link (a dotfiles manager's) isn't read: the window says so, and the
// first save keeps the link, set aside, instead of writing over it.
TEST(AppStartTest, ARefusedSettingsFileIsNoticedAndKeptWhenASaveReplacesIt) {
  FrameHarness h;
  const fs::path mine = h.home() / "dotfiles/orvik-settings.txt";
  testing::write_text(mine, "default-instance Mine\n");
  fs::create_directories(h.data());
  fs::create_symlink(mine, h.data() / "settings.txt");
  const std::string notice = "Couldn't read " + (h.data() / "settings.txt").string() +
                             ": not a regular file. Orvik uses default settings, and saving them "
                             "moves that file to settings.refused.txt";
  EXPECT_EQ(h.frame().toasts, std::vector{Notice::failure(notice)});
  // The link's target names Mine as the default instance, so plain defaults prove that it was not
  // followed.
  EXPECT_EQ(h.app().settings, Settings{});

  // Once moved, the notice no longer holds: its toast goes, and the log says where it went.
  test::FrameResult saved = h.frame({Action{Action::ToggleFavorite{name("2.2")}}});
  // Toggling a favorite is what triggers the save, and so the move.
  EXPECT_TRUE(saved.toasts.empty());
  EXPECT_EQ(saved.withdrawn, std::vector{notice});
  EXPECT_EQ(h.app().activity.log.back(), "Moved " + (h.data() / "settings.txt").string() + " to " +
                                             (h.data() / "settings.refused.txt").string());
  ASSERT_TRUE(fs::is_symlink(h.data() / "settings.refused.txt"));
  EXPECT_EQ(fs::read_symlink(h.data() / "settings.refused.txt"), mine);
  EXPECT_EQ(testing::contents(mine), "default-instance Mine\n");
  // symlink_status doesn't follow links, so this holds only if a new regular file stands where the
  // link was.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(h.data() / "settings.txt")));
  // Just the new favorite: the refused file's default instance was never loaded, so it isn't
  // carried over.
  EXPECT_EQ(testing::contents(h.data() / "settings.txt"), "favorite 2.2\n");
  // Set aside once: later saves write settings.txt as usual.
  test::FrameResult later = h.frame({Action{Action::SetDefaultInstance{name("2.2")}}});
  EXPECT_TRUE(later.toasts.empty());
  EXPECT_TRUE(later.withdrawn.empty());
  EXPECT_EQ(fs::read_symlink(h.data() / "settings.refused.txt"), mine);
  // Looks at the name itself, so even a dangling link there would count as a second move.
  EXPECT_FALSE(fs::exists(fs::symlink_status(h.data() / "settings.refused-2.txt")));
}

// The refused file is the user's: while it can't be moved aside, nothing is written, neither
// through a link at its name nor in its place, and the notice stays. The next save moves it to
// the name the notice gave, past one an earlier refusal's link holds.
TEST(AppStartTest, SettingsAreNotWrittenWhileTheRefusedFileCantBeMovedAside) {
  FrameHarness h;
  const fs::path mine = h.home() / "dotfiles/orvik-settings.txt";
  testing::write_text(mine, "default-instance Mine\n");
  fs::create_directories(h.data());
  const fs::path file = h.data() / "settings.txt";
  fs::create_symlink(mine, file);
  // A dangling link, as gone.txt is never made. A check that follows links would take this name
  // for free, but it is in use, so the notice must offer settings.refused-2.txt.
  fs::create_symlink(h.home() / "gone.txt", h.data() / "settings.refused.txt");
  const std::vector<Notice> first = h.frame().toasts;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].text.ends_with("saving them moves that file to settings.refused-2.txt"))
      << first[0].text;
  {
    // Fails only the rename that starts from settings.txt and lets other file operations through.
    // The hook lasts until the end of this block, so the save after it can succeed.
    orvik::fs::ScopedFileHook refuse({.before = [&](orvik::fs::FileOp op, const fs::path& path) {
      return op == orvik::fs::FileOp::Rename && path == file
                 ? std::make_error_code(std::errc::permission_denied)
                 : std::error_code();
    }});
    test::FrameResult refused = h.frame({Action{Action::ToggleFavorite{name("2.2")}}});
    ASSERT_EQ(refused.toasts.size(), 1u);
    EXPECT_TRUE(refused.toasts[0].failed);
    EXPECT_TRUE(refused.toasts[0].text.starts_with("Couldn't save settings: couldn't move " +
                                                   file.string() + " aside: "))
        << refused.toasts[0].text;
    // The file is still in the way, so the first notice still holds and must not be withdrawn.
    EXPECT_TRUE(refused.withdrawn.empty());
  }
  ASSERT_TRUE(fs::is_symlink(file)) << "written in the refused file's place";
  EXPECT_EQ(fs::read_symlink(file), mine);
  EXPECT_EQ(testing::contents(mine), "default-instance Mine\n");
  // A temporary file left behind by the failed save would make this 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.data()), {}), 2) << "only the two links";
  // The favorite stays in memory although it couldn't be saved, which is why the next save writes
  // both 2.2 and B.
  EXPECT_EQ(h.app().settings.favorites, std::vector{name("2.2")});

  test::FrameResult saved = h.frame({Action{Action::ToggleFavorite{name("B")}}});
  EXPECT_TRUE(saved.toasts.empty());
  EXPECT_EQ(saved.withdrawn, std::vector{first[0].text});
  EXPECT_EQ(fs::read_symlink(h.data() / "settings.refused-2.txt"), mine);
  // The earlier link keeps its name and target; the move must not replace it.
  EXPECT_EQ(fs::read_symlink(h.data() / "settings.refused.txt"), h.home() / "gone.txt");
  EXPECT_EQ(testing::contents(file), "favorite 2.2\nfavorite B\n");
  EXPECT_EQ(testing::contents(mine), "default-instance Mine\n");
}

// The sign-in dialog's rule holds for the Steam user name in settings.txt: a name the tool
// can't take (a huge one would be laid out wherever it is shown) is dropped with a notice, and
// the next download asks for a sign-in.
TEST(AppStartTest, AUserNameNoAccountCanHaveIsDroppedWithANotice) {
  struct Case {
    const char* what;
    std::string user;
    const char* reason;  // null: kept, no notice
  };
  // The last two kinds of row mark the limit: 257 bytes is refused and 256 is kept. In the escaped
  // names the letter after the escape is no hex digit, so \x01 and \xff end where they should.
  const Case cases[] = {
      {"a control character", "al\x01ice", "a Steam username can't hold control characters"},
      {"257 bytes", std::string(257, 'a'), "that's far too long for a Steam username"},
      {"bytes that aren't UTF-8", "b\xffob", "a Steam username must be UTF-8 text"},
      {"256 bytes", std::string(256, 'a'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHarness h;
    testing::write_text(h.data() / "settings.txt",
                        "steam-username " + c.user + "\nfavorite Mine\n");
    const test::FrameResult first = h.frame();
    // The favorite stands on the line after the name, so reading it shows that a bad name costs
    // only itself and not the rest of the file.
    EXPECT_EQ(h.app().settings.favorites, std::vector{name("Mine")});
    if (c.reason) {
      EXPECT_EQ(first.toasts,
                std::vector{Notice::failure("Couldn't use the Steam username in " +
                                            (h.data() / "settings.txt").string() + ": " + c.reason +
                                            ". The next download asks you to sign in")});
      EXPECT_EQ(h.app().settings.steam_username, std::nullopt);
    } else {
      EXPECT_TRUE(first.toasts.empty());
      EXPECT_EQ(h.app().settings.steam_username, c.user);
    }
  }
}

// A manifest alone isn't enough, and a game folder is found even without one: what decides in
// these rows is whether the folder is there.
TEST(AppStartTest, SteamInstallOnlyWhenTheGameFolderExists) {
  const std::string manifest = "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n";
  struct Case {
    std::string label;
    std::vector<std::string> files;  // under the home folder; a trailing "/" makes a folder
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no Steam", {}, std::nullopt},
      {"Steam without the game", {".local/share/Steam/steamapps/"}, std::nullopt},
      {"listed, folder gone",
       {".local/share/Steam/steamapps/appmanifest_322170.acf"},
       std::nullopt},
      {"default place",
       {".local/share/Steam/steamapps/common/Geometry Dash/"},
       ".local/share/Steam/steamapps/common/Geometry Dash"},
      {"listed and there",
       {".local/share/Steam/steamapps/appmanifest_322170.acf",
        ".local/share/Steam/steamapps/common/Geometry Dash/"},
       ".local/share/Steam/steamapps/common/Geometry Dash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    for (const std::string& file : c.files) {
      if (file.ends_with('/')) {
        fs::create_directories(h.home() / file);
      } else {
        // Files in the table all get the same manifest text, which names the folder "Geometry
        // Dash".
        testing::write_text(h.home() / file, manifest);
      }
    }
    std::optional<fs::path> install = h.app().play.environment.steam_install();
    // Must stop on a mismatch, because c.expected is dereferenced below whenever an install was
    // found.
    ASSERT_EQ(install.has_value(), c.expected.has_value());
    if (install) {
      // Compares the folders themselves, not their spelling, so a path that reaches the same
      // folder through a link passes.
      EXPECT_TRUE(fs::equivalent(*install, h.home() / *c.expected));
    }
  }
}

// A backup a kill cut short, and what a kill left of one being pruned, are gone once the
// launcher has started, under the main save's and each instance's backups alike; whole backups
// and other entries stay.
TEST(AppStartTest, ClearsBackupsAKillCutShort) {
  FrameHarness h;
  const DataDir data{h.data()};
  const std::string unfinished(instances::save_backup::detail::kUnfinishedPrefix);
  const std::string pruned(instances::save_backup::detail::kPrunedPrefix);
  // Backups are kept apart for the main save and for each instance. No instance Mine or Other is
  // made here, only their backup folders, so the cleanup can't depend on the instances being
  // there.
  const fs::path folders[] = {data.main_save_backups_dir(), data.own_save_backups_dir(name("Mine")),
                              data.own_save_backups_dir(name("Other"))};
  for (const fs::path& backups : folders) {
    testing::write_text(backups / (unfinished + "0000000000002-2.2") / "CCGameManager.dat", "half");
    testing::write_text(backups / (pruned + "0000000000000-2.2") / "CCLocalLevels.dat", "half");
    testing::write_text(backups / "0000000000001-2.2" / "CCGameManager.dat", "whole");
    // Plain files that carry the same prefixes as the leftovers: the name alone must not be enough
    // to have an entry deleted.
    testing::write_text(backups / (unfinished + "notes.txt"), "a file, not a backup");
    testing::write_text(backups / (pruned + "notes.txt"), "a file, not a backup");
  }
  (void)h.app();
  for (const fs::path& backups : folders) {
    SCOPED_TRACE(backups);
    EXPECT_FALSE(fs::exists(backups / (unfinished + "0000000000002-2.2")));
    EXPECT_FALSE(fs::exists(backups / (pruned + "0000000000000-2.2")));
    // Checks the contents and not just the folder, since a cleanup that emptied a whole backup
    // would lose the save just the same.
    EXPECT_EQ(testing::contents(backups / "0000000000001-2.2" / "CCGameManager.dat"), "whole");
    EXPECT_TRUE(fs::exists(backups / (unfinished + "notes.txt")));
    EXPECT_TRUE(fs::exists(backups / (pruned + "notes.txt")));
  }
}

TEST(AppStartTest, ShortPaths) {
  FrameHarness h;
  App& app = h.app();
  struct Case {
    fs::path path;
    std::string expected;
  };
  // A path in the data folder is shown relative to it, one in the home folder starts with "~", and
  // the others stay whole. The last row is a sibling of the data folder, so sharing its parent
  // must not be enough.
  const Case cases[] = {
      {h.data() / "instances" / "2.2", "instances/2.2"},
      {h.home() / "Games" / "GD", "~/Games/GD"},
      {"/opt/games/GD", "/opt/games/GD"},
      {h.data().parent_path() / "elsewhere", (h.data().parent_path() / "elsewhere").string()},
  };
  for (const Case& c : cases) EXPECT_EQ(app.library.short_path(c.path), c.expected) << c.path;
}

// Read off the text, the rest below a folder is what lexically_relative gives, on paths with
// empty, "." and ".." pieces, trailing separators and names that merely share a prefix.
TEST(AppStartTest, PlainRestBelowMatchesLexicallyRelative) {
  // The fixed seed gives the same paths on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  const char* pieces[] = {"a", "b", "ab", "..", ".", "", "\xc3\xa9", "x y", "a."};
  auto text = [&](std::size_t count) {
    std::string out;
    // An empty piece leaves two separators in a row: "a", "", "b" gives "/a//b". A count of 0
    // gives an empty text or a lone "/".
    for (std::size_t i = 0; i < count; ++i) out += std::string("/") + pieces[rng() % 9];
    if (rng() % 8 == 0) out += '/';
    return out;
  };
  std::size_t read_off = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string dir = text(1 + rng() % 3);
    // Three times in four the path is built on dir, so that enough of them really lie below it;
    // otherwise it is unrelated.
    std::string path = rng() % 4 == 0 ? text(1 + rng() % 5) : dir + text(rng() % 4);
    // Adds a piece with no separator before it: "/a" followed by "b" gives "/ab", which shares the
    // prefix but is not below "/a".
    if (rng() % 10 == 0) path = dir + pieces[rng() % 9] + text(rng() % 2);
    const std::optional<std::string_view> rest = plain_rest_below(path, dir);
    // The helper may decline a path; only the answers it does give are held to lexically_relative.
    if (!rest) continue;
    ++read_off;
    const fs::path lexical = fs::path(path).lexically_relative(dir);
    EXPECT_EQ(*rest, lexical.native()) << path << " below " << dir;
    // An answer also promises that the path is strictly below dir: never dir itself, and never a
    // way out through "..".
    EXPECT_TRUE(!lexical.empty() && *lexical.begin() != ".." && lexical != ".");
  }
  // Guards against a helper that passes by declining nearly everything: more than 1000 of the
  // 20000 rounds must get an answer.
  EXPECT_GT(read_off, 1000u);
}

// The texts the details pane has written into kept room are those of the paths the helpers make,
// for every kind of save: own, through Proton, the main save with and without Steam's copy,
// swapped in; below the data folder or not, with and without a data folder.
TEST(AppStartTest, PathTextsIntoKeptRoomAreThePathsTexts) {
  FrameHarness h;
  fs::create_directories(h.home() / "Steam" / "steamapps");
  // These strings are shared by all the cases on purpose, so text left over from a longer path
  // would show up in a later comparison.
  std::string save;
  std::string backups;
  std::string shown;
  std::string shown_plainly;
  std::size_t cases = 0;
  for (const bool store : {true, false}) {
    App& app = h.app();
    std::optional<InstanceLibrary> kept_library;
    // Moves the real library aside and puts in one without a data folder. It is put back at the
    // end of this pass.
    if (!store) {
      kept_library.emplace(std::move(app.library));
      app.library = InstanceLibrary(std::nullopt);
    }
    for (const bool steam : {false, true}) {
      app.play.environment.steam =
          steam ? std::optional<fs::path>(h.home() / "Steam") : std::nullopt;
      for (const bool proton : {false, true}) {
        app.play.environment.proton =
            proton ? std::optional<fs::path>("/opt/proton") : std::nullopt;
        for (const bool playing : {false, true}) {
          for (const bool swapped : {false, true}) {
            for (const gd::GdPlatform platform : {gd::GdPlatform::Windows, gd::GdPlatform::MacOs}) {
              for (const bool linked : {false, true}) {
                for (const char* v : {"2.1", "2.2"}) {
                  for (const char* folder : {"instances/A", "/elsewhere/B/"}) {
                    // A relative folder goes below the data folder and an absolute one is used as
                    // it stands. "/elsewhere/B/" also ends in a separator, which the written texts
                    // must treat as the path helpers do.
                    const instances::Instance instance{
                        .name = name("A"),
                        .config = instances::InstanceConfig{.version = test::version(v),
                                                            .game_folder = std::nullopt,
                                                            .platform = platform,
                                                            .linked = linked},
                        .folder = folder[0] == '/' ? fs::path(folder) : h.data() / folder,
                        .files = instances::GameFiles::Present};
                    // Clears the game left by the previous case, so the cases without one start
                    // clean.
                    app.play.game.reset();
                    if (playing) {
                      // The running game bears the instance's own name, so it counts as this
                      // instance being played. swapped matters only here; without a game its two
                      // values repeat the same case.
                      app.play.game.emplace(Game{.name = name("A"),
                                                 .game_folder = {},
                                                 .started = {},
                                                 .started_wall = {},
                                                 .exited = nullptr,
                                                 .save_swapped = swapped,
                                                 .wine = false});
                    }
                    ++cases;
                    gd_save_dir_into(app, save, instance);
                    const fs::path made = gd_save_dir(app, instance);
                    // Compares the raw text, because path equality goes by pieces and would miss a
                    // doubled separator.
                    EXPECT_EQ(save, made.native()) << cases;
                    const std::optional<fs::path> backups_made = backups_dir(app, instance);
                    // The return value tells whether there is a backups folder at all; the string
                    // is looked at only when there is one.
                    EXPECT_EQ(backups_dir_into(app, backups, instance), backups_made.has_value());
                    if (backups_made) {
                      EXPECT_EQ(backups, backups_made->native()) << cases;
                    }
                    // One variant takes the text just written and the other the path, so they
                    // agree only if both steps do.
                    app.library.short_path_text_into(shown, save);
                    app.library.short_path_into(shown_plainly, made);
                    EXPECT_EQ(shown, shown_plainly) << cases;
                  }
                }
              }
            }
          }
        }
      }
    }
    if (kept_library) app.library = std::move(*kept_library);
  }
  // Nine loops of two values each: 2 to the 9th is 512. A skipped combination would show here.
  EXPECT_EQ(cases, 512u);
}

// KeptPath holds on to the path made from the last text, so asking again for the same text gives
// the same object and a different text gives a new value.
TEST(KeptPath, FollowsTheText) {
  KeptPath kept;
  EXPECT_EQ(kept.of("").native(), "");
  const fs::path& first = kept.of("/a/b");
  EXPECT_EQ(first, fs::path("/a/b"));
  // The same address, not just an equal path. first is not used after this, as the next text may
  // change what it refers to.
  EXPECT_EQ(&kept.of("/a/b"), &first);
  // Extends the previous text by one letter, which a comparison by prefix would take for
  // unchanged.
  EXPECT_EQ(kept.of("/a/bc"), fs::path("/a/bc"));
  // begin() and end() come from two separate calls, which make a valid range only because the
  // second call returns the same kept path.
  EXPECT_EQ(std::vector<fs::path>(kept.of("/a/c").begin(), kept.of("/a/c").end()),
            (std::vector<fs::path>{"/", "a", "c"}));
  // Going back to an empty text must drop the kept path instead of leaving "/a/c" in place.
  EXPECT_EQ(kept.of("").native(), "");
}

}  // namespace
}  // namespace orvik::app
