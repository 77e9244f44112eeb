// The dialogs in the real window, headless: dispatch, the forms' rules and what each confirming
// path queues.
#include <algorithm>
#include <functional>
#include <utility>
#include <variant>

#include "../../../../toolkit/tovu_ui/tests/golden_frame.h"
#include "../../../tests/instances/game_builds.h"
#include "../../../tests/platform/stand_in.h"
#include "../../../tests/support/files.h"
#include "../support/focus_rings.h"
#include "../support/window_harness.h"
#include "app/frame.h"
#include "app/saves.h"
#include "build_paths.h"
#include "platform/os_error.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/dialogs/saves.h"
#include "ui/theme.h"
#include "ui/window/dialog_host.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;
using app::Action;
using dialogs::Dialog;
using gd::GdPlatform;

gd::GdVersion v(std::string_view text) {
  return gd::GdVersion::from_str(text).value();
}

template <class D>
D* open_as(WindowHarness& h) {
  if (!h.window().dialog) return nullptr;
  return std::get_if<D>(&h.window().dialog->value);
}

template <class A>
std::vector<A> queued_of(const WindowHarness& h) {
  std::vector<A> out;
  for (const Action& a : h.queued()) {
    if (const A* x = std::get_if<A>(&a.value)) out.push_back(*x);
  }
  return out;
}

// Opens the dialog afresh and lets the modal settle (focus moves in on the first frame it
// shows).
void open(WindowHarness& h, Dialog dialog) {
  h.window().dialog.reset();
  h.frame();
  h.window().dialog = std::move(dialog);
  h.frame();
  h.frame();
}

const instances::Instance& instance(WindowHarness& h, std::string_view name) {
  const instances::Instance* found = h.app().library.find(app::test::name(name));
  if (!found) ADD_FAILURE() << "no instance " << name;
  return *found;
}

// [SECTION] dispatch

// A kind's panel ids, kept from the last scope asked, are the ids hashed afresh: under scopes
// that change, come back, and for two kinds in turn.
TEST(DialogDispatch, KeptPanelIdsMatchFreshHashes) {
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(theme::orvik_theme());
  const tovu_ui::ui::Ui root = tovu_ui::ui::Ui::root(ctx);
  const auto fresh = [](const tovu_ui::ui::Ui& ui, std::string_view kind) {
    const tovu_ui::Id seed = tovu_ui::Id::with(ui.scope, std::string_view("dialog"), kind);
    return std::pair{seed, tovu_ui::Id::with(seed, std::string_view("panel"))};
  };
  for (const std::uint64_t scope : {1u, 1u, 2u, 1u, 77u, 77u}) {
    const tovu_ui::ui::Ui ui = root.with_scope(tovu_ui::Id{scope});
    bool open = true;
    const tovu_ui::widget::Modal rename = dialogs::dialog_modal<dialogs::Rename>(ui, open);
    const auto [rename_seed, rename_panel] = fresh(ui, typeid(dialogs::Rename).name());
    EXPECT_EQ(rename.ui.scope, rename_seed) << scope;
    EXPECT_EQ(rename.id, rename_panel) << scope;
    const tovu_ui::widget::Modal update = dialogs::dialog_modal<dialogs::Update>(ui, open);
    const auto [update_seed, update_panel] = fresh(ui, typeid(dialogs::Update).name());
    EXPECT_EQ(update.ui.scope, update_seed) << scope;
    EXPECT_EQ(update.id, update_panel) << scope;
  }
}

TEST(DialogDispatch, EditsSurviveFramesAndEscapeDropsThem) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  open(h, Dialog::rename(instance(h, "Main")));
  h.type("Mine");
  h.frame();
  h.frame();
  h.frame();
  ASSERT_NE(open_as<dialogs::Rename>(h), nullptr);
  EXPECT_EQ(open_as<dialogs::Rename>(h)->text, "Mine");

  h.key(NamedKey::Escape);
  h.frame();
  EXPECT_FALSE(h.window().dialog);
  EXPECT_TRUE(h.queued().empty());
  h.frame();
  EXPECT_FALSE(h.find("Rename \"Main\""));

  open(h, Dialog::rename(instance(h, "Main")));
  EXPECT_EQ(open_as<dialogs::Rename>(h)->text, "Main");
}

TEST(DialogDispatch, AFrameThatClosesOneAndOpensAnotherKeepsTheNewOne) {
  WindowHarness h;
  open(h, Dialog{dialogs::Settings{}});
  // Escape goes to the panel on screen while the window opens another before the dialogs run.
  h.key(NamedKey::Escape);
  h.window().dialog = Dialog{dialogs::MoveToApplications{}};
  h.frame();
  h.frame();
  EXPECT_NE(open_as<dialogs::MoveToApplications>(h), nullptr);
  EXPECT_TRUE(h.find("Move Orvik to ~/.local/bin?"));
  EXPECT_FALSE(h.find("New instances"));

  // Opening over an open dialog replaces it.
  h.window().dialog = Dialog{dialogs::Settings{}};
  h.frame();
  h.frame();
  EXPECT_NE(open_as<dialogs::Settings>(h), nullptr);
  EXPECT_FALSE(h.find("Move Orvik to ~/.local/bin?"));
}

// A panel closed by its own button is gone the next frame without having been built closed.
TEST(DialogDispatch, ADialogClosedByItsButtonTakesTheFocusAgainWhenReopened) {
  WindowHarness h;
  open(h, Dialog{dialogs::Rename{"Main", "Main"}});
  h.type("First");
  h.key(NamedKey::Enter);
  h.frame();
  EXPECT_FALSE(h.window().dialog);
  h.window().dialog = Dialog{dialogs::Rename{"Main", "Main"}};
  h.frame();
  h.frame();
  h.type("Second");
  h.frame();
  ASSERT_NE(open_as<dialogs::Rename>(h), nullptr);
  EXPECT_EQ(open_as<dialogs::Rename>(h)->text, "Second");
}

// Frames with no dialog leave the closed panels alone once they have been told they closed,
// except for a dismissal still waiting, which the panel it names takes as it always did. Left
// waiting through a frame built twice, it would close a dialog of that kind opened between the
// passes as soon as it showed.
TEST(DialogDispatch, IdleFramesKeepClosedPanelsClosedAndTakeWaitingDismissals) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  for (const bool dismissal_waits : {false, true}) {
    open(h, Dialog::rename(instance(h, "Main")));
    h.key(NamedKey::Escape);
    h.frame();
    ASSERT_FALSE(h.window().dialog) << dismissal_waits;
    for (int i = 0; i < 4; ++i) h.frame();
    if (!dismissal_waits) {
      h.window().dialog = Dialog::rename(instance(h, "Main"));
    } else {
      bool closed = false;
      const tovu_ui::Id panel =
          dialogs::dialog_modal<dialogs::Rename>(tovu_ui::ui::Ui::root(h.context()), closed).id;
      h.context().shared().lend_mut(
          "test", [&](tovu_ui::ContextState& s) { s.overlays.dismissed.push_back(panel); });
      const std::function<void(std::vector<Action>&)> probe = h.window().probe.queued;
      bool opened = false;
      h.window().probe.queued = [&](std::vector<Action>& queued) {
        probe(queued);
        if (!std::exchange(opened, true)) h.window().dialog = Dialog::rename(instance(h, "Main"));
      };
      h.frame_twice({});
      h.window().probe.queued = probe;
    }
    h.frame();
    h.frame();
    h.type("Typed");
    h.frame();
    ASSERT_NE(open_as<dialogs::Rename>(h), nullptr) << dismissal_waits;
    // The reopened panel took the focus: the typing went into its field.
    EXPECT_EQ(open_as<dialogs::Rename>(h)->text, "Typed") << dismissal_waits;
    h.key(NamedKey::Escape);
    h.frame();
  }
}

TEST(DialogDispatch, TitlesAreExact) {
  struct Case {
    Dialog dialog;
    std::string title;
  };
  const Case cases[] = {
      {Dialog{dialogs::NewInstance{}}, "New instance"},
      {Dialog{dialogs::Rename{"Main", "Main"}}, "Rename \"Main\""},
      {Dialog{dialogs::Delete{"Main", std::nullopt}}, "Delete \"Main\"?"},
      {Dialog{dialogs::WineSetup{"Main"}}, "Set up Wine"},
      {Dialog{dialogs::Settings{}}, "Settings"},
      {Dialog{dialogs::SaveBackups{"Main"}}, "Save backups of \"Main\""},
      {Dialog{dialogs::AddExisting{}}, "Add existing install"},
      {Dialog{dialogs::MoveToApplications{}}, "Move Orvik to ~/.local/bin?"},
      {Dialog{dialogs::SteamSignIn{"Main", "", ""}}, "Sign in to Steam"},
      {Dialog{dialogs::Update{update::Version{0, 2, 0}}}, "Orvik update (0.1.1 -> 0.2.0)"},
  };
  WindowHarness h;
  for (const Case& c : cases) {
    h.window().dialog = c.dialog;
    h.frame();
    h.frame();
    EXPECT_TRUE(h.find(c.title)) << c.title;
    h.key(NamedKey::Escape);
    h.frame();
    EXPECT_FALSE(h.window().dialog) << c.title;
    EXPECT_TRUE(h.queued().empty()) << c.title;
  }
}

TEST(DialogDispatch, AHintKeepsTheFormsHeight) {
  WindowHarness h;
  open(h, Dialog::new_instance(h.app().catalog));
  std::optional<NamedRect> platform = h.find("Platform");
  ASSERT_TRUE(platform);
  EXPECT_FALSE(h.find("Can't contain /"));
  h.type("a/");
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Can't contain /"));
  std::optional<NamedRect> moved = h.find("Platform");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->rect.min.y, platform->rect.min.y);
}

// [SECTION] New instance

TEST(NewInstanceDialog, StartsOnWindowsAndCreatesUnderTheFreeDefaultName) {
  WindowHarness h;
  const gd::GdVersion newest = *dialogs::newest(gd::Catalog::bundled(), GdPlatform::Windows);
  app::test::make_instance(h.env, newest.to_string(), newest.to_string(), GdPlatform::Windows);
  open(h, Dialog::new_instance(h.app().catalog));
  const auto* d = open_as<dialogs::NewInstance>(h);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->platform, GdPlatform::Windows);
  EXPECT_EQ(d->version, newest);

  ASSERT_TRUE(h.click("Create"));
  const std::string expected = newest.to_string() + " (2)";
  auto creates = queued_of<Action::CreateInstance>(h);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].version, newest);
  EXPECT_EQ(creates[0].platform, GdPlatform::Windows);
  EXPECT_FALSE(creates[0].name);
  EXPECT_EQ(h.window().selected, expected);
  EXPECT_FALSE(h.window().dialog);
  h.frame();
  EXPECT_TRUE(fs::is_directory(h.env.data() / "instances" / expected));
  EXPECT_EQ(h.window().selected, expected);
}

TEST(NewInstanceDialog, EachPlatformStartsAtItsNewestRelease) {
  WindowHarness h;
  open(h, Dialog::new_instance(h.app().catalog));
  auto* d = open_as<dialogs::NewInstance>(h);
  ASSERT_NE(d, nullptr);
  // Windows first: its builds are the ones that run here.
  EXPECT_EQ(d->platform, GdPlatform::Windows);
  d->version = v("2.206");
  h.frame();
  ASSERT_TRUE(h.click("macOS"));
  h.frame();
  d = open_as<dialogs::NewInstance>(h);
  EXPECT_EQ(d->platform, GdPlatform::MacOs);
  EXPECT_EQ(d->version, dialogs::newest(h.app().catalog, GdPlatform::MacOs));
  ASSERT_TRUE(h.click("Windows"));
  h.frame();
  d = open_as<dialogs::NewInstance>(h);
  EXPECT_EQ(d->platform, GdPlatform::Windows);
  EXPECT_EQ(d->version, dialogs::newest(h.app().catalog, GdPlatform::Windows));
}

TEST(NewInstanceDialog, AnOldMacReleaseOffersWineAndEnterTakesTheWindowsBuild) {
  WindowHarness h;
  open(h, Dialog{dialogs::NewInstance{"", v("2.113"), GdPlatform::MacOs, false}});
  EXPECT_TRUE(h.find("The macOS build before 2.2 is encrypted, and macOS builds can't run here"));
  EXPECT_TRUE(h.find("Use the macOS build"));
  EXPECT_TRUE(h.find("Use the Windows build"));
  EXPECT_FALSE(h.find("Create"));
  EXPECT_TRUE(h.tooltip_shows("Use the macOS build", "It won't open"));

  h.type("Old");
  h.key(NamedKey::Enter);
  h.frame();
  auto creates = queued_of<Action::CreateInstance>(h);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].platform, GdPlatform::Windows);
  EXPECT_EQ(creates[0].version, v("2.113"));
  ASSERT_TRUE(creates[0].name);
  EXPECT_EQ(creates[0].name->as_str(), "Old");
  EXPECT_EQ(h.window().selected, "Old");
  EXPECT_FALSE(h.window().dialog);

  // On Windows the same version only says how it plays.
  open(h, Dialog{dialogs::NewInstance{"", v("2.113"), GdPlatform::Windows, false}});
  EXPECT_TRUE(h.find("Pre-2.2 plays the Windows build through Proton or Wine"));
  EXPECT_TRUE(h.find("Create"));
}

// The three buttons of an old macOS release are wider together than the dialog: each one stays
// whole inside the panel, none over another.
TEST(NewInstanceDialog, AnOldMacReleasesButtonsFitInsideTheDialog) {
  WindowHarness h;
  open(h, Dialog{dialogs::NewInstance{"", v("2.113"), GdPlatform::MacOs, false}});
  // The panel: the widest node named after the dialog's title.
  const std::vector<NamedRect> titled = h.find_all("New instance");
  ASSERT_FALSE(titled.empty());
  const tovu_core::geom::Rect panel =
      std::ranges::max(titled, {}, [](const NamedRect& r) { return r.rect.width(); }).rect;
  ASSERT_EQ(panel.width(), 420);
  const float left = panel.min.x;
  const float right = panel.max.x;
  std::vector<tovu_core::geom::Rect> buttons;
  for (const char* label : {"Cancel", "Use the macOS build", "Use the Windows build"}) {
    SCOPED_TRACE(label);
    std::optional<NamedRect> button = h.find(label);
    ASSERT_TRUE(button);
    EXPECT_GE(button->rect.min.x, left);
    EXPECT_LE(button->rect.max.x, right);
    EXPECT_LE(button->rect.max.y, panel.max.y);
    for (const tovu_core::geom::Rect& other : buttons) {
      const bool apart = button->rect.min.x >= other.max.x || button->rect.max.x <= other.min.x ||
                         button->rect.min.y >= other.max.y || button->rect.max.y <= other.min.y;
      EXPECT_TRUE(apart);
    }
    buttons.push_back(button->rect);
  }
  EXPECT_EQ(tovu_gfx::testing::check_golden(
                fs::path(ORVIK_TEST_DATA) / "golden", "new-instance-old-mac-release",
                tovu_ui::testing::render_display_list(h.last().output.display_list, {1100, 720})),
            "");
}

// What Steam for Linux holds in the scratch HOME: nothing, Steam alone, or Steam with
// Proton - Experimental. Made before the controller starts, which looks for them once.
// What of Steam the scratch HOME holds: Steam's folder, Proton - Experimental in it, and the
// main save (Steam's copy of the game, run once through Proton).
enum class SteamHere { None, SteamOnly, Proton, MainSave, ProtonMainSave };

void make_steam(WindowHarness& h, SteamHere steam) {
  if (steam == SteamHere::None) return;
  const fs::path folder = h.env.home() / ".local/share/Steam/steamapps/common";
  fs::create_directories(folder);
  if (steam == SteamHere::Proton || steam == SteamHere::ProtonMainSave) {
    orvik::testing::write_text(folder / "Proton - Experimental/proton", "");
  }
  if (steam == SteamHere::MainSave || steam == SteamHere::ProtonMainSave) {
    app::test::make_main_save(h.env, "main");
  }
}

// "Ask" asks exactly where "Main save" would link: a macOS build from 2.2 where the main save
// was found, or a Windows one from 2.2 on the Proton route. What is created follows the choice
// shown, and only that.
TEST(NewInstanceDialog, TheSettingDecidesTheSaveAndAskAsksWhereTheBuildCanBeLinked) {
  struct Case {
    NewInstanceSave setting;
    GdPlatform platform;
    std::string version;
    SteamHere steam;
    bool linked;    // the dialog's own choice
    bool save_row;  // the Save row shows
    bool asks;      // what the create action asks
    bool made;      // the new instance is linked
  };
  const Case cases[] = {
      {NewInstanceSave::Ask, GdPlatform::MacOs, "2.206", SteamHere::MainSave, true, true, true,
       true},
      {NewInstanceSave::Ask, GdPlatform::MacOs, "2.2", SteamHere::MainSave, false, true, false,
       false},
      // No main save to link to: no Steam, or Steam's copy never ran.
      {NewInstanceSave::Ask, GdPlatform::MacOs, "2.2", SteamHere::None, true, false, false, false},
      {NewInstanceSave::Ask, GdPlatform::MacOs, "2.2", SteamHere::Proton, true, false, false,
       false},
      {NewInstanceSave::Ask, GdPlatform::Windows, "2.206", SteamHere::Proton, true, true, true,
       true},
      {NewInstanceSave::Ask, GdPlatform::Windows, "2.2", SteamHere::Proton, false, true, false,
       false},
      {NewInstanceSave::Ask, GdPlatform::Windows, "2.206", SteamHere::SteamOnly, true, false, false,
       false},
      {NewInstanceSave::Ask, GdPlatform::Windows, "2.206", SteamHere::None, true, false, false,
       false},
      {NewInstanceSave::Ask, GdPlatform::Windows, "2.113", SteamHere::Proton, true, false, false,
       false},
      {NewInstanceSave::Link, GdPlatform::MacOs, "2.206", SteamHere::MainSave, false, false, true,
       true},
      {NewInstanceSave::Link, GdPlatform::MacOs, "2.206", SteamHere::None, false, false, true,
       false},
      {NewInstanceSave::Link, GdPlatform::Windows, "2.206", SteamHere::Proton, false, false, true,
       true},
      {NewInstanceSave::Own, GdPlatform::Windows, "2.206", SteamHere::Proton, true, false, false,
       false},
  };
  for (const Case& c : cases) {
    const std::string what =
        fmt::format("{} {} {} steam {} linked {}", to_string(c.setting), c.platform, c.version,
                    static_cast<int>(c.steam), c.linked);
    SCOPED_TRACE(what);
    WindowHarness h;
    make_steam(h, c.steam);
    h.settings.new_instance_save = c.setting;
    open(h, Dialog{dialogs::NewInstance{"", v(c.version), c.platform, c.linked}});
    EXPECT_EQ(h.find("Main GD save").has_value(), c.save_row);
    ASSERT_TRUE(h.click("Create"));
    auto creates = queued_of<Action::CreateInstance>(h);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].main_save, c.asks);
    h.frame();
    ASSERT_TRUE(h.window().selected);
    EXPECT_EQ(instance(h, *h.window().selected).config.linked, c.made);
  }
}

// A choice made on one platform and left behind by switching to the other: what is sent is
// what the dialog shows now.
TEST(NewInstanceDialog, SwitchingPlatformSendsTheChoiceShown) {
  struct Case {
    SteamHere steam;
    GdPlatform from;
    bool save_row;   // on the other platform
    bool main_save;  // what the create action asks
  };
  const Case cases[] = {
      // Windows keeps its own save without Proton: no row, and the macOS choice isn't sent.
      {SteamHere::MainSave, GdPlatform::MacOs, false, false},
      // With Proton both platforms ask, and the row still shows the choice made.
      {SteamHere::ProtonMainSave, GdPlatform::MacOs, true, true},
      {SteamHere::ProtonMainSave, GdPlatform::Windows, true, true},
      // A macOS build has no main save to link to where Steam's copy never ran.
      {SteamHere::Proton, GdPlatform::Windows, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("steam {} from {}", static_cast<int>(c.steam), c.from));
    WindowHarness h;
    make_steam(h, c.steam);
    h.settings.new_instance_save = NewInstanceSave::Ask;
    open(h,
         Dialog{dialogs::NewInstance{"", dialogs::newest(h.app().catalog, c.from), c.from, false}});
    ASSERT_TRUE(h.click("Main GD save"));
    ASSERT_TRUE(h.click(c.from == GdPlatform::MacOs ? "Windows" : "macOS"));
    h.frame();
    EXPECT_EQ(h.find("Main GD save").has_value(), c.save_row);
    ASSERT_TRUE(h.click("Create"));
    auto creates = queued_of<Action::CreateInstance>(h);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_NE(creates[0].platform, c.from);
    EXPECT_EQ(creates[0].main_save, c.main_save);
  }
}

TEST(NewInstanceDialog, AnInvalidNameBlocksCreating) {
  WindowHarness h;
  open(h, Dialog::new_instance(h.app().catalog));
  h.type(" a. ");
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Can't start or end with a space or dot"));
  ASSERT_TRUE(h.click("Create"));
  h.key(NamedKey::Enter);
  h.frame();
  EXPECT_TRUE(queued_of<Action::CreateInstance>(h).empty());
  EXPECT_NE(open_as<dialogs::NewInstance>(h), nullptr);
}

// [SECTION] Rename and Delete

TEST(RenameDialog, OnlyAChangedValidNameRenames) {
  struct Case {
    std::string typed;  // replaces the whole name, which is selected when the field takes focus
    std::optional<std::string> to;
  };
  const Case cases[] = {
      {"Main", std::nullopt}, {"  Main  ", std::nullopt}, {"", std::nullopt},
      {"main", "main"},       {"Other", "Other"},
  };
  // No instance of the name: only what the dialog queues counts here.
  WindowHarness h;
  for (const Case& c : cases) {
    open(h, Dialog{dialogs::Rename{"Main", "Main"}});
    if (c.typed.empty()) {
      h.key(NamedKey::Backspace);
    } else {
      h.type(c.typed);
    }
    h.frame();
    ASSERT_NE(open_as<dialogs::Rename>(h), nullptr);
    EXPECT_EQ(open_as<dialogs::Rename>(h)->text, c.typed) << c.typed;
    ASSERT_TRUE(h.click("Rename instance")) << c.typed;
    auto renames = queued_of<Action::RenameInstance>(h);
    if (!c.to) {
      EXPECT_TRUE(renames.empty()) << '"' << c.typed << '"';
      EXPECT_NE(open_as<dialogs::Rename>(h), nullptr) << c.typed;
      continue;
    }
    ASSERT_EQ(renames.size(), 1u) << c.typed;
    EXPECT_EQ(renames[0].from.as_str(), "Main");
    EXPECT_EQ(renames[0].to.as_str(), *c.to);
    EXPECT_FALSE(h.window().dialog);
  }
}

TEST(RenameDialog, EnterRenamesAndTheSelectionFollows) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  open(h, Dialog::rename(instance(h, "Main")));
  EXPECT_EQ(h.window().selected, "Main");
  h.type("Renamed");
  h.key(NamedKey::Enter);
  h.frame();
  EXPECT_EQ(queued_of<Action::RenameInstance>(h).size(), 1u);
  EXPECT_FALSE(h.window().dialog);
  h.frame();
  EXPECT_TRUE(fs::is_directory(h.env.data() / "instances" / "Renamed"));
  EXPECT_EQ(h.window().selected, "Renamed");
}

TEST(DeleteDialog, SaysWhatGoesAndOnlyTheButtonDeletes) {
  WindowHarness h;
  app::test::make_instance(h.env, "Own", "2.2");
  open(h, Dialog::delete_(instance(h, "Own")));
  EXPECT_TRUE(h.find("Delete \"Own\"?"));
  EXPECT_TRUE(h.find("Deletes the game files, mods and save."));
  // Enter reaches the focused Cancel at most.
  h.key(NamedKey::Enter);
  h.frame();
  EXPECT_TRUE(h.queued().empty());
  h.frame();
  EXPECT_TRUE(fs::is_directory(h.env.data() / "instances" / "Own"));

  open(h, Dialog::delete_(instance(h, "Own")));
  ASSERT_TRUE(h.click("Delete instance"));
  auto deletes = queued_of<Action::DeleteInstance>(h);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].name.as_str(), "Own");
  EXPECT_FALSE(h.window().dialog);
  h.frame();
  EXPECT_FALSE(fs::exists(h.env.data() / "instances" / "Own"));

  open(h, Dialog{dialogs::Delete{"Imported", h.env.home() / "Games" / "GD"}});
  EXPECT_TRUE(h.find("Orvik keeps the files in ~/Games/GD."));
}

// An instance folder that is a link to one kept elsewhere: deleting removes the link alone,
// and the dialog says so instead of promising the files go. A relative link counts from the
// folder holding it, as the system reads it: ".." steps back from where that folder really is.
TEST(DeleteDialog, ALinkedFolderSaysOnlyTheLinkGoes) {
  struct Case {
    const char* what;
    bool relative;
    bool instances_linked;  // the instances folder itself reached through a link
    bool beside;            // kept inside the instances folder, else under the home folder
    const char* kept;
  };
  const Case cases[] = {
      {"absolute", false, false, false, "Kept/Linked"},
      {"relative", true, false, false, "Kept/Linked"},
      {"relative, from a linked folder", true, true, false, "Elsewhere/Kept/Linked"},
      {"relative, beside the link", true, false, true, "Real"},
      {"relative, below the link's folder", true, false, true, "sub/Real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness h;
    app::test::make_instance(h.env, "Linked", "2.2", gd::GdPlatform::Windows, true);
    fs::path instances = h.env.data() / "instances";
    if (c.instances_linked) {
      const fs::path real = h.env.home() / "Elsewhere" / "instances";
      fs::create_directories(real.parent_path());
      fs::rename(instances, real);
      fs::create_directory_symlink(real, instances);
      instances = real;
    }
    const fs::path kept = c.beside ? instances / c.kept : h.env.home() / c.kept;
    const std::string shown = c.beside ? kept.native() : fmt::format("~/{}", c.kept);
    const fs::path link = h.env.data() / "instances" / "Linked";
    fs::create_directories(kept.parent_path());
    fs::rename(instances / "Linked", kept);
    fs::create_directory_symlink(c.relative ? kept.lexically_relative(instances) : kept,
                                 instances / "Linked");
    h.frame();
    open(h, Dialog::delete_(instance(h, "Linked")));
    EXPECT_FALSE(h.find("Deletes the game files, mods and save."));
    EXPECT_TRUE(h.find(fmt::format("Removes only the link. Orvik keeps the files in {}.", shown)));
    ASSERT_TRUE(h.click("Delete instance"));
    h.frame();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(kept / "instance.txt"));
  }
}

// [SECTION] Settings, Wine setup, Update

TEST(SettingsDialog, QueuesOneActionForAChangeAndNoneForTheStoredChoice) {
  WindowHarness h;
  h.settings.new_instance_save = NewInstanceSave::Own;
  open(h, Dialog{dialogs::Settings{}});
  ASSERT_TRUE(h.click("Per-instance"));
  EXPECT_TRUE(h.queued().empty());

  ASSERT_TRUE(h.click("Ask"));
  auto sets = queued_of<Action::SetNewInstanceSave>(h);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].choice, NewInstanceSave::Ask);
  EXPECT_EQ(h.actions().size(), 1u);
  EXPECT_EQ(h.app().settings.new_instance_save, NewInstanceSave::Ask);
  h.frame();
  EXPECT_TRUE(h.queued().empty());
  ASSERT_TRUE(h.click("Ask"));
  EXPECT_TRUE(h.queued().empty());

  ASSERT_TRUE(h.click("Done"));
  EXPECT_FALSE(h.window().dialog);
}

TEST(WineSetupDialog, SetUpPlaysAndEscapeAsksNothing) {
  WindowHarness h;
  // Play starts the setup: a stand-in that ends at once, so the machine's own Wine never runs
  // (it would go on making a Wine folder after the test's home is gone).
  h.env.options.wine.setup = [](const std::filesystem::path&, const std::filesystem::path&,
                                const launch::wine::StepCallback&,
                                const launch::wine::BytesCallback&) -> app::SetupResult {
    return std::unexpected(std::string("not run in tests"));
  };
  app::test::make_instance(h.env, "Old", "2.113");
  open(h, Dialog{dialogs::WineSetup{"Old"}});
  EXPECT_TRUE(h.find("1. Making Orvik's Wine folder with the system's Wine"));
  h.key(NamedKey::Escape);
  h.frame();
  EXPECT_TRUE(h.queued().empty());
  EXPECT_FALSE(h.window().dialog);

  open(h, Dialog{dialogs::WineSetup{"Old"}});
  ASSERT_TRUE(h.click("Set up"));
  auto plays = queued_of<Action::Play>(h);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name.as_str(), "Old");
  EXPECT_FALSE(h.window().dialog);
}

TEST(UpdateDialog, ARunningGameBlocksUpdating) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  open(h, Dialog{dialogs::Update{update::Version{0, 2, 0}}});
  EXPECT_TRUE(h.tooltip_shows("Update", "Download and install the update"));

  app::test::record_game(h.app(), "Main");
  h.frame();
  EXPECT_TRUE(h.tooltip_shows("Update", "Close Geometry Dash first"));
  ASSERT_TRUE(h.click("Update"));
  EXPECT_TRUE(h.queued().empty());
  EXPECT_NE(open_as<dialogs::Update>(h), nullptr);

  h.app().play.game.reset();
  h.frame();
  ASSERT_TRUE(h.click("Update"));
  EXPECT_EQ(queued_of<Action::InstallUpdate>(h).size(), 1u);
  EXPECT_FALSE(h.window().dialog);
}

TEST(MoveDialog, SaysWhyTheMoveHelpsAndWhereItGoes) {
  WindowHarness h;
  for (const bool downloaded : {true, false}) {
    open(h, Dialog{dialogs::MoveToApplications{.downloaded = downloaded}});
    EXPECT_EQ(h.find("Orvik runs from your downloads folder.").has_value(), downloaded);
    EXPECT_EQ(h.find("Orvik can't update itself in a folder you can't write to.").has_value(),
              !downloaded);
    EXPECT_TRUE(h.find("Orvik reopens from ~/.local/bin, with an entry in the applications menu."));
    ASSERT_TRUE(h.click("Not now"));
  }
}

// The setup as it runs here: the system's Wine unless a Wine archive was configured.
// The refusal of a move names two paths: its lines break between words, and each path goes to
// the next line whole rather than breaking after a slash.
TEST(MoveDialog, ARefusalWrapsBetweenWordsNotInsideItsPaths) {
  WindowHarness h;
  h.frame();
  h.app().activity.notice(app::Notice::failure(
      "Couldn't move Orvik to ~/.local/bin: ~/.local/bin/orvik is a folder, move it away first"));
  h.frame();
  h.frame();
  EXPECT_EQ(tovu_gfx::testing::check_golden(
                fs::path(ORVIK_TEST_DATA) / "golden", "toast-move-refusal",
                tovu_ui::testing::render_display_list(h.last().output.display_list, {1100, 720})),
            "");
}

TEST(WineSetupDialog, ListsTheStepsOfTheSetupHere) {
  WindowHarness h;
  ASSERT_FALSE(h.app().wine.downloads_wine());
  open(h, Dialog{dialogs::WineSetup{"Main"}});
  for (const char* line :
       {"Without Proton, Windows builds run through Wine. Setup includes:",
        "1. Making Orvik's Wine folder with the system's Wine",
        "2. Installing Steam for Windows inside it", "3. Opening it for you to sign in",
        "With the game's files, takes ~3 GB in the Orvik folder."}) {
    EXPECT_TRUE(h.find(line)) << line;
  }
  EXPECT_FALSE(h.find("On macOS, pre-2.2 versions run through Wine. Setup includes:"));
}

TEST(MoveDialog, EachButtonQueuesItsAnswer) {
  struct Case {
    std::string button;
    bool stay;
    bool move;
  };
  const Case cases[] = {
      {"Don't ask again", true, false}, {"Not now", false, false}, {"Move", false, true}};
  WindowHarness h;
  for (const Case& c : cases) {
    open(h, Dialog{dialogs::MoveToApplications{}});
    ASSERT_TRUE(h.click(c.button));
    EXPECT_EQ(queued_of<Action::StayOutsideApplications>(h).size(), c.stay ? 1u : 0u) << c.button;
    EXPECT_EQ(queued_of<Action::MoveToApplications>(h).size(), c.move ? 1u : 0u) << c.button;
    EXPECT_FALSE(h.window().dialog) << c.button;
  }
}

// [SECTION] Save backups

// A backup folder of the instance's own save, made `age` before now.
fs::path backup(WindowHarness& h, std::string_view name, std::chrono::seconds age,
                std::string_view bytes) {
  const auto dir = backups_dir(h.app(), instance(h, name));
  if (!dir) ADD_FAILURE() << "no backups folder";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch() - age)
                      .count();
  fs::path folder = *dir / fmt::format("{:013}-2.2", ms);
  orvik::testing::write_text(folder / "CCGameManager.dat", bytes);
  return folder;
}

TEST(SaveBackupsDialog, ListsAgesNewestFirst) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  h.frame();
  open(h, Dialog{dialogs::SaveBackups{"Main"}});
  EXPECT_TRUE(h.find("No backups. Orvik makes one each time the game opens."));

  using std::chrono::seconds;
  const std::pair<seconds, std::string> ages[] = {
      {seconds(59), "Just now - GD 2.2"},          {seconds(60), "1 minute ago - GD 2.2"},
      {seconds(3600), "1 hour ago - GD 2.2"},      {seconds(86400), "1 day ago - GD 2.2"},
      {seconds(2 * 86400), "2 days ago - GD 2.2"},
  };
  for (const auto& [age, text] : ages) backup(h, "Main", age, text);
  h.frame();
  h.frame();
  float last_y = -1;
  for (const auto& [age, text] : ages) {
    std::optional<NamedRect> row = h.find(text);
    ASSERT_TRUE(row) << text;
    EXPECT_GT(row->rect.min.y, last_y) << text;
    last_y = row->rect.min.y;
  }
}

TEST(SaveBackupsDialog, RestoreIsOffWhileTheGameRuns) {
  WindowHarness h;
  app::test::make_instance(h.env, "Main", "2.2");
  h.frame();
  backup(h, "Main", std::chrono::seconds(7200), "older");
  const fs::path newer = backup(h, "Main", std::chrono::seconds(60), "newer");
  app::test::record_game(h.app(), "Main");
  open(h, Dialog{dialogs::SaveBackups{"Main"}});
  for (const NamedRect& r : h.find_all("Restore")) {
    h.advance(std::chrono::milliseconds(600));
    h.click_at(r.rect.center());
    EXPECT_TRUE(h.queued().empty());
  }
  EXPECT_TRUE(h.tooltip_shows("Restore", "Close Geometry Dash first"));
  EXPECT_NE(open_as<dialogs::SaveBackups>(h), nullptr);

  h.app().play.game.reset();
  h.frame();
  EXPECT_TRUE(
      h.tooltip_shows("Restore", "Restores this save. Orvik will back up the current save first"));
  ASSERT_TRUE(h.click("Restore"));
  auto restores = queued_of<Action::RestoreBackup>(h);
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].name.as_str(), "Main");
  EXPECT_EQ(restores[0].backup, newer);
  EXPECT_FALSE(h.window().dialog);
}

// Seventeen backups, as a player who plays daily keeps: the ten newest, then one a day for the
// seven days before. The oldest one's folder.
fs::path daily_backups(WindowHarness& h) {
  using std::chrono::seconds;
  fs::path oldest;
  for (int minutes = 1; minutes <= 10; ++minutes) backup(h, "Main", seconds(60 * minutes), "new");
  for (int days = 1; days <= 7; ++days) oldest = backup(h, "Main", seconds(86400 * days), "old");
  return oldest;
}

bool within(const tovu_core::geom::Rect& inner, const tovu_core::geom::Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// The oldest row's Restore button (the rows are built newest first; a button and its text are
// both named), and whether it lies whole inside the list's view and the window. None without a
// list of seventeen rows.
struct OldestRestore {
  tovu_core::geom::Rect rect;
  bool in_view = false;
};
std::optional<OldestRestore> oldest_restore(WindowHarness& h) {
  const std::vector<NamedRect> restores = h.find_all("Restore");
  const std::optional<NamedRect> list = h.find("Backups");
  if (restores.size() != 2 * 17 || !list) return std::nullopt;
  const tovu_core::geom::Rect window = tovu_core::geom::Rect::from_xywh(0, 0, h.size.x, h.size.y);
  const tovu_core::geom::Rect r = restores[restores.size() - 2].rect;
  EXPECT_TRUE(within(restores.back().rect, r)) << "the last but one is the button";
  return OldestRestore{r, within(r, list->rect) && within(r, window)};
}

std::string shown(const tovu_core::geom::Rect& r) {
  return fmt::format("at {},{} to {},{}", r.min.x, r.min.y, r.max.x, r.max.y);
}

// The title and "Done" are whole inside the window and the dialog's panel, and so is the list,
// above "Done".
void expect_frame_in_view(WindowHarness& h) {
  const std::string title = dialogs::saves::backups_title("Main");
  // The panel is named by its title, and its heading shows it.
  const std::vector<NamedRect> titled = h.find_all(title);
  const std::optional<NamedRect> done = h.find("Done");
  ASSERT_EQ(titled.size(), 2u);
  ASSERT_TRUE(done);
  const tovu_core::geom::Rect window = tovu_core::geom::Rect::from_xywh(0, 0, h.size.x, h.size.y);
  const tovu_core::geom::Rect panel = titled[0].rect;
  EXPECT_TRUE(within(panel, window)) << "the panel " << shown(panel);
  EXPECT_TRUE(within(titled[1].rect, panel)) << "the title " << shown(titled[1].rect);
  EXPECT_TRUE(within(done->rect, panel)) << "Done " << shown(done->rect);
  const std::optional<NamedRect> list = h.find("Backups");
  ASSERT_TRUE(list) << "no list";
  EXPECT_TRUE(within(list->rect, panel)) << "the list " << shown(list->rect);
  EXPECT_LE(list->rect.max.y, done->rect.min.y);
}

// A daily player's seventeen rows, at the window's first size and at smaller ones: the title
// and "Done" stay in view, and the oldest backup's Restore comes into view by the wheel, the
// scroll bar, the End key and Tab, and restores that backup.
TEST(SaveBackupsDialog, EveryRowIsReachableAtEveryWindowSize) {
  enum class Way { Wheel, Bar, EndKey, Tab };
  const std::pair<Way, const char*> ways[] = {
      {Way::Wheel, "wheel"}, {Way::Bar, "bar"}, {Way::EndKey, "End"}, {Way::Tab, "Tab"}};
  for (const Vec2 size : {Vec2{1100, 720}, Vec2{1000, 600}, Vec2{640, 360}}) {
    for (const auto& [way, way_name] : ways) {
      SCOPED_TRACE(fmt::format("{}x{} by {}", size.x, size.y, way_name));
      WindowHarness h;
      h.size = size;
      app::test::make_instance(h.env, "Main", "2.2");
      h.frame();
      const fs::path oldest_folder = daily_backups(h);
      open(h, Dialog{dialogs::SaveBackups{"Main"}});
      h.frame();
      expect_frame_in_view(h);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(oldest_restore(h));
      ASSERT_FALSE(oldest_restore(h)->in_view) << "all rows fit: nothing to reach";
      const tovu_core::geom::Rect list = h.find("Backups")->rect;
      // Each way is given more steps than it needs, and stops once the row shows.
      for (int step = 0; step < 40; ++step) {
        const std::optional<OldestRestore> oldest = oldest_restore(h);
        ASSERT_TRUE(oldest);
        if (oldest->in_view) break;
        switch (way) {
          case Way::Wheel:
            h.move(list.center());
            h.event(tovu_core::input::Scroll{
                tovu_core::input::ScrollUnit::Lines, {0, -1}, list.center()});
            h.frame();
            break;
          case Way::Bar:
            // The track's lower end, below the thumb until the list's end shows.
            h.advance(std::chrono::milliseconds(600));
            h.click_at({list.max.x - 4, list.max.y - 4});
            break;
          case Way::EndKey:
            h.key(NamedKey::End);
            h.frame();
            break;
          case Way::Tab:
            h.key(NamedKey::Tab);
            h.frame();
            break;
        }
        h.frame();
      }
      const std::optional<OldestRestore> oldest = oldest_restore(h);
      ASSERT_TRUE(oldest && oldest->in_view) << "the oldest row is out of reach";
      const OldestRestore reached = *oldest;
      expect_frame_in_view(h);
      if (HasFatalFailure()) return;
      if (way == Way::Tab) {
        // The keyboard's focus is on it, and the keyboard restores it.
        const std::vector<tovu_core::geom::Rect> rings = focus_rings(h.last().output.display_list);
        EXPECT_NE(std::ranges::find(rings, reached.rect), rings.end());
        h.key(NamedKey::Enter);
        h.frame();
      } else {
        h.advance(std::chrono::milliseconds(600));
        h.click_at(reached.rect.center());
      }
      const auto restores = queued_of<Action::RestoreBackup>(h);
      ASSERT_EQ(restores.size(), 1u);
      EXPECT_EQ(restores[0].backup, oldest_folder);
      EXPECT_FALSE(h.window().dialog);
    }
  }
}

// A backups folder that is there but can't be read says so, and why, where the list would be:
// "No backups" would send the player away from backups on disk. The title and "Done" stay, at
// the window's first size and at small ones.
TEST(SaveBackupsDialog, AFolderThatCantBeReadSaysWhy) {
  for (const Vec2 size : {Vec2{1100, 720}, Vec2{640, 400}, Vec2{320, 200}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.x, size.y));
    WindowHarness h;
    h.size = size;
    app::test::make_instance(h.env, "Main", "2.2");
    h.frame();
    const fs::path dir = backups_dir(h.app(), instance(h, "Main")).value();
    orvik::testing::write_text(dir, "not a folder");
    open(h, Dialog{dialogs::SaveBackups{"Main"}});
    const tovu_core::geom::Rect window = tovu_core::geom::Rect::from_xywh(0, 0, size.x, size.y);
    const std::optional<NamedRect> why = h.find(
        fmt::format("Couldn't read the backups in {}: {}", dir.string(),
                    platform::os_error_text(std::make_error_code(std::errc::not_a_directory))));
    ASSERT_TRUE(why);
    EXPECT_TRUE(within(why->rect, window)) << "the reason " << shown(why->rect);
    EXPECT_FALSE(h.find("No backups. Orvik makes one each time the game opens."));
    EXPECT_FALSE(h.find("Backups"));
    EXPECT_EQ(h.find_all(dialogs::saves::backups_title("Main")).size(), 2u);
    const std::optional<NamedRect> done = h.find("Done");
    ASSERT_TRUE(done);
    EXPECT_TRUE(within(done->rect, window)) << "Done " << shown(done->rect);
    ASSERT_TRUE(h.click("Done"));
    EXPECT_FALSE(h.window().dialog);
  }
}

// [SECTION] segmented controls

// Every segmented control of the launcher: each label on one line, inside its segment.
TEST(SegmentedControls, LabelsFitTheirSegmentsOnOneLine) {
  struct Case {
    std::function<Dialog(WindowHarness&)> dialog;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {[](WindowHarness&) { return Dialog{dialogs::Settings{}}; },
       {"Main save", "Per-instance", "Ask"}},
      // A macOS release of 2.2 or later with the setting at Ask offers the save choice too,
      // where the main save is found.
      {[](WindowHarness& h) {
         app::test::make_main_save(h.env, "main");
         Dialog d = Dialog::new_instance(h.app().catalog);
         auto& start = std::get<dialogs::NewInstance>(d.value);
         start.platform = GdPlatform::MacOs;
         start.version = dialogs::newest(h.app().catalog, GdPlatform::MacOs);
         return d;
       },
       {"Windows", "macOS", "Per-instance", "Main GD save"}},
  };
  for (const Case& c : cases) {
    WindowHarness h;
    h.settings.new_instance_save = NewInstanceSave::Ask;
    open(h, c.dialog(h));
    for (const std::string& label : c.labels) {
      SCOPED_TRACE(label);
      // The segment, then its text.
      const std::vector<NamedRect> found = h.find_all(label);
      ASSERT_EQ(found.size(), 2u);
      const tovu_core::geom::Rect segment = found[0].rect;
      const tovu_core::geom::Rect text = found[1].rect;
      EXPECT_LE(text.height(), 18.0f) << "the label wraps";
      EXPECT_GE(text.min.x, segment.min.x);
      EXPECT_LE(text.max.x, segment.max.x);
      EXPECT_GE(text.min.y, segment.min.y);
      EXPECT_LE(text.max.y, segment.max.y);
    }
  }
}

TEST(SegmentedControls, SettingsGolden) {
  WindowHarness h;
  h.settings.new_instance_save = NewInstanceSave::Own;
  open(h, Dialog{dialogs::Settings{}});
  EXPECT_EQ(tovu_gfx::testing::check_golden(
                fs::path(ORVIK_TEST_DATA) / "golden", "settings-dialog",
                tovu_ui::testing::render_display_list(h.last().output.display_list, {1100, 720})),
            "");
}

// [SECTION] Add existing

// GeometryDash.exe of 2.2074, a build the table lists.
constexpr std::uint32_t kStamp2_2074 = 1731376950;

TEST(AddExistingDialog, AddsATypedFolderAndStaysOpen) {
  WindowHarness h;
  const fs::path gd = h.env.home() / "Games" / "GD";
  orvik::testing::write_bytes(gd / "GeometryDash.exe", orvik::testing::pe_file(kStamp2_2074));
  open(h, Dialog{dialogs::AddExisting{}});
  EXPECT_TRUE(h.find("No other installs found."));
  EXPECT_TRUE(h.find("GD folder"));
  ASSERT_TRUE(h.click("Add folder"));
  EXPECT_TRUE(h.queued().empty());

  // The field, not its label.
  std::vector<NamedRect> field = h.find_all("Other folder");
  ASSERT_EQ(field.size(), 2u);
  h.advance(std::chrono::milliseconds(600));
  h.click_at(field.back().rect.center());
  h.type("~//Games/GD");
  // The controller reads the folder in the background and wakes the window when it has.
  ASSERT_TRUE(h.frames_until([&] { return h.find("Geometry Dash 2.2074").has_value(); }));
  h.key(NamedKey::Enter);
  h.frame();
  auto adds = queued_of<Action::AddExisting>(h);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].folder, gd);
  auto* d = open_as<dialogs::AddExisting>(h);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->folder, "");
  h.frame();
  EXPECT_EQ(h.app().library.instances.size(), 1u);
}

TEST(AddExistingDialog, FoundInstallsHaveTheirOwnAdd) {
  WindowHarness h;
  const fs::path gd = h.env.home() / "Games" / "GD";
  orvik::testing::write_bytes(gd / "GeometryDash.exe", orvik::testing::pe_file(kStamp2_2074));
  h.frame();
  h.app().library.refresh_found(std::nullopt);
  open(h, Dialog{dialogs::AddExisting{"typed", nullptr, std::nullopt}});
  EXPECT_TRUE(h.find("Found"));
  EXPECT_TRUE(h.find("~/Games/GD"));
  ASSERT_TRUE(h.click("Add"));
  auto adds = queued_of<Action::AddExisting>(h);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].folder, gd);
  ASSERT_NE(open_as<dialogs::AddExisting>(h), nullptr);
  EXPECT_EQ(open_as<dialogs::AddExisting>(h)->folder, "typed");
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("No other installs found."));
}

TEST(AddExistingDialog, BrowseIsOffWhileAPickRuns) {
  WindowHarness h;
  test_support::TempDir bin;
  const fs::path answer = bin / "answer";
  ::mkfifo(answer.c_str(), 0600);
  // Answers with what the test writes into the pipe, once it does.
  orvik::testing::write_script(bin / "zenity",
                               "read path < \"" + answer.string() + "\"\necho \"$path\"\n");
  std::string path_env =
      bin.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  orvik::testing::ScopedEnv path("PATH", path_env.c_str());

  open(h, Dialog{dialogs::AddExisting{}});
  ASSERT_TRUE(h.click("Browse…"));
  auto* d = open_as<dialogs::AddExisting>(h);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->picker);
  const platform::FilePicker* running = d->picker.get();
  ASSERT_TRUE(h.click("Browse…"));
  EXPECT_EQ(open_as<dialogs::AddExisting>(h)->picker.get(), running);

  orvik::testing::write_text(answer, (h.env.home() / "Games" / "Picked").string() + "\n");
  ASSERT_TRUE(h.frames_until([&] {
    auto* now = open_as<dialogs::AddExisting>(h);
    return now && !now->picker;
  }));
  EXPECT_EQ(open_as<dialogs::AddExisting>(h)->folder, "~/Games/Picked");
}

}  // namespace
}  // namespace orvik::ui::testing
