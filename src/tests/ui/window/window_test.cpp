// The window's own steps, headless: shortcuts, selection repair, the update offer, the
// once-per-frame rules and quitting.
#include <variant>

#include "../support/window_harness.h"
#include "common/overloaded.h"

namespace orvik::ui::testing {
namespace {

using app::Action;
using app::test::make_instance;
using app::test::name;

template <class D>
bool shows(WindowHarness& h) {
  return h.window().dialog && std::holds_alternative<D>(h.window().dialog->value);
}

// What a shortcut left open: a short tag per dialog kind.
std::string open_dialog(WindowHarness& h) {
  if (!h.window().dialog) return "none";
  return std::visit(
      common::Overloaded{
          [](const dialogs::NewInstance&) { return "new"; },
          [](const dialogs::Rename& r) { return r.name == "a" ? "rename a" : "rename"; },
          [](const dialogs::Delete& d) { return d.name == "a" ? "delete a" : "delete"; },
          [](const dialogs::Settings&) { return "settings"; },
          [](const auto&) { return "other"; },
      },
      h.window().dialog->value);
}

TEST(WindowHarness, FindsTheEmptyWindowsTextsAndClicksByName) {
  WindowHarness h;
  h.frame();
  h.frame();
  ASSERT_TRUE(h.find("0 instances"));
  ASSERT_TRUE(h.find("Steam: not signed in"));
  std::optional<NamedRect> title = h.find("orvik launcher | version 0.1.1");
  ASSERT_TRUE(title);
  EXPECT_LT(title->rect.max.y, 40);
  EXPECT_GT(h.find("0 instances")->rect.min.y, 680);

  EXPECT_FALSE(h.window().show_log);
  ASSERT_TRUE(h.click("App log"));
  EXPECT_TRUE(h.window().show_log);
  EXPECT_FALSE(h.window().dialog);
}

struct ShortcutCase {
  const char* what;
  std::variant<NamedKey, char32_t> key;
  Modifiers mods;
  const char* before;  // "settings": that dialog is open; "playing": a's game runs
  const char* expect;
};

TEST(WindowShortcuts, NeedExactModifiersAndAFreeWindow) {
  const ShortcutCase cases[] = {
      {"Command+N", U'n', kCommand, "", "new"},
      {"Control+N is not the shortcut", U'n', Modifiers{false, true, false, false}, "", "none"},
      {"Command+Shift+N", U'n', kCommandShift, "", "none"},
      {"F2", NamedKey::F2, {}, "", "rename a"},
      {"Shift+F2", NamedKey::F2, Modifiers{true, false, false, false}, "", "none"},
      {"Delete", NamedKey::Delete, {}, "", "delete a"},
      {"a dialog is open: Command+N", U'n', kCommand, "settings", "settings"},
      {"a dialog is open: F2", NamedKey::F2, {}, "settings", "settings"},
      {"a dialog is open: Delete", NamedKey::Delete, {}, "settings", "settings"},
      {"the game of a runs: F2", NamedKey::F2, {}, "playing", "none"},
      {"the game of a runs: Delete", NamedKey::Delete, {}, "playing", "none"},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness h;
    make_instance(h.env, "a", "2.2");
    h.frame();
    ASSERT_EQ(h.window().selected, "a");
    if (std::string_view(c.before) == "settings")
      h.window().dialog = dialogs::Dialog{dialogs::Settings{}};
    if (std::string_view(c.before) == "playing") app::test::record_game(h.app(), "a");
    std::visit([&](auto k) { h.key(k, c.mods); }, c.key);
    h.frame();
    EXPECT_EQ(open_dialog(h), c.expect);
  }
}

TEST(WindowShortcuts, NewInstanceStartsOnTheNewestWindowsRelease) {
  WindowHarness h;
  h.frame();
  h.key(U'n', kCommand);
  h.frame();
  ASSERT_TRUE(shows<dialogs::NewInstance>(h));
  const auto& start = std::get<dialogs::NewInstance>(h.window().dialog->value);
  // The platform that runs here, though a newer macOS release is listed.
  const auto windows = h.app().catalog.for_platform(gd::GdPlatform::Windows);
  const auto macs = h.app().catalog.for_platform(gd::GdPlatform::MacOs);
  ASSERT_FALSE(windows.empty());
  ASSERT_FALSE(macs.empty());
  EXPECT_EQ(start.platform, gd::GdPlatform::Windows);
  EXPECT_EQ(start.version, windows.front().version);
  EXPECT_EQ(start.name, "");
  EXPECT_FALSE(start.linked);
}

TEST(WindowShortcuts, CommandFFocusesTheFilterOnlyWithExactModifiers) {
  WindowHarness h;
  h.frame();
  h.key(U'f', kCommandShift);
  h.frame();
  h.type("x");
  h.frame();
  EXPECT_EQ(h.window().filter, "");

  h.key(U'f', kCommand);
  h.frame();
  h.type("x");
  h.frame();
  EXPECT_EQ(h.window().filter, "x");
}

// F2 and Delete are also editing keys: while the filter has the keyboard, Delete erases and
// opens nothing.
TEST(WindowShortcuts, DeleteAndF2InTheFilterFieldEditText) {
  WindowHarness h;
  make_instance(h.env, "a", "2.2");
  h.frame();
  ASSERT_TRUE(h.click("Search instances"));
  h.type("ab");
  h.frame();
  h.key(NamedKey::Home);
  h.frame();
  h.key(NamedKey::Delete);
  h.frame();
  h.key(NamedKey::F2);
  h.frame();
  EXPECT_EQ(open_dialog(h), "none");
  EXPECT_EQ(h.window().filter, "b");
}

TEST(WindowSelection, FollowsTheDefaultAndIsRepairedAfterADelete) {
  WindowHarness h;
  make_instance(h.env, "a", "2.2");
  make_instance(h.env, "b", "2.1");
  h.settings.default_instance = name("b");
  h.frame();
  EXPECT_EQ(h.window().selected, "b");

  h.frame_twice({{Action{Action::DeleteInstance{name("b")}}}, {}});
  h.frame();
  EXPECT_EQ(h.window().selected, "a");

  h.frame_twice({{Action{Action::DeleteInstance{name("a")}}}, {}});
  h.frame();
  EXPECT_EQ(h.window().selected, std::nullopt);
}

TEST(WindowSelection, ABrokenInstanceIsNeverSelected) {
  WindowHarness h;
  // Listed first, but its instance file can't be read.
  orvik::testing::write_text(h.env.data() / "instances" / "0 broken" / "instance.txt", "nonsense");
  make_instance(h.env, "b", "2.1");
  h.frame();
  ASSERT_EQ(h.app().library.instances.size(), 2u);
  EXPECT_EQ(h.window().selected, "b");
}

TEST(WindowUpdate, OfferedOnceOnTheFirstFrameWithoutADialog) {
  WindowHarness h;
  h.frame();
  update::Release release;
  release.version = update::Version{0, 2, 0};
  h.app().updater.state = app::Updater::Offered{release};
  h.window().dialog = dialogs::Dialog{dialogs::Settings{}};
  h.frame();
  EXPECT_TRUE(shows<dialogs::Settings>(h));

  h.window().dialog.reset();
  h.frame();
  ASSERT_TRUE(shows<dialogs::Update>(h));
  EXPECT_EQ(std::get<dialogs::Update>(h.window().dialog->value).version, release.version);

  // Closed, it stays closed though the release is still on offer.
  h.window().dialog.reset();
  h.frame();
  h.frame();
  EXPECT_FALSE(h.window().dialog);
}

// Self-update works from any folder the user can write: the move is asked for only from the
// downloads folder (the one user-dirs.dirs names) or a folder the user can't write (the rule's
// table is in the update tests: these run as root, who writes everywhere).
TEST(WindowMove, AskedOnlyWhereTheMoveHelps) {
  struct Case {
    const char* label;
    const char* folder;  // below the home folder
    bool asked;
  };
  const Case cases[] = {
      {"downloads", "Téléchargements", true},
      {"a build folder", "src/orvik/build", false},
      {"~/Downloads, when another folder is the downloads folder", "Downloads", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WindowHarness h;
    h.settings.stay_outside_applications = false;
    orvik::testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    orvik::testing::write_text(h.env.home() / ".config/user-dirs.dirs",
                               "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    const std::filesystem::path folder = h.env.home() / c.folder;
    orvik::testing::write_text(folder / "orvik", "program");
    h.env.options.update.executable = folder / "orvik";
    h.frame();
    if (c.asked) {
      ASSERT_TRUE(shows<dialogs::MoveToApplications>(h));
      EXPECT_TRUE(std::get<dialogs::MoveToApplications>(h.window().dialog->value).downloaded);
    } else {
      EXPECT_FALSE(h.window().dialog);
    }
  }
}

// Toggling a favourite twice cancels out: carrying a frame's actions out twice would show.
TEST(WindowApply, AFramesActionsAreCarriedOutOnce) {
  struct Case {
    const char* what;
    std::vector<std::vector<Action>> passes;
  };
  const Action toggle{Action::ToggleFavorite{name("a")}};
  const Case cases[] = {
      {"both passes queue: the first pass's", {{toggle}, {toggle}}},
      {"only the second pass queues: its actions", {{}, {toggle}}},
      {"only the first pass queues", {{toggle}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness h;
    make_instance(h.env, "a", "2.2");
    h.frame();
    const FrameRecord& f = h.frame_twice(c.passes);
    ASSERT_EQ(f.queued.size(), 2u) << "the frame was built once";
    EXPECT_EQ(h.app().settings.favorites, std::vector{name("a")});
  }
}

TEST(WindowApply, NoticesBecomeToastsAndLogLines) {
  WindowHarness h;
  h.settings.steam_username = "ana";
  h.frame();
  h.frame_twice({{Action{Action::SignOutOfSteam{}}}, {}});
  EXPECT_EQ(h.toasts(), std::vector<std::string>{"Signed out"});
  EXPECT_EQ(h.app().activity.log.back(), "Signed out");
}

// The refused settings file's notice says a save moves the file: once one has, its toast goes,
// and a danger toast that still holds stays. The data folder sits under a short home, as it
// does for a player, so the toast shows its path joined into one word.
TEST(WindowApply, TheRefusedSettingsToastGoesOnceTheFileIsMovedAside) {
  WindowHarness h;
  orvik::testing::ScopedEnv home("HOME", h.env.data().parent_path().parent_path().c_str());
  h.write_settings = false;
  h.env.options.lock_failure = orvik::app::LockFailure{"held"};
  std::filesystem::create_directories(h.env.data());
  std::filesystem::create_symlink(h.env.home() / "elsewhere.txt", h.env.data() / "settings.txt");
  auto shown = [&](std::string_view start) {
    h.frame();
    for (const NamedRect& r : h.rects()) {
      if (r.name.starts_with(start)) return true;
    }
    return false;
  };
  ASSERT_TRUE(shown("Couldn't read "));
  ASSERT_TRUE(shown("Couldn't lock "));
  h.frame_twice({{Action{Action::ToggleFavorite{name("a")}}}, {}});
  EXPECT_TRUE(std::filesystem::is_symlink(h.env.data() / "settings.refused.txt"));
  EXPECT_FALSE(shown("Couldn't read "));
  EXPECT_TRUE(shown("Couldn't lock "));
}

TEST(WindowQuit, OnlyOnceAnUpdateIsInstalled) {
  WindowHarness h;
  EXPECT_FALSE(h.frame().output.quit);
  h.app().updater.state = app::Updater::Relaunched{};
  EXPECT_TRUE(h.frame().output.quit);
}

}  // namespace
}  // namespace orvik::ui::testing
