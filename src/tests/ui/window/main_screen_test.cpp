// The main screen headless: the instance table, the play decision it shares with the toolbar,
// the details pane and its mods section, driven through a real Window.
#include <fmt/format.h>
#include <png.h>

#include <memory>
#include <variant>

#include "../../../../toolkit/tovu_ui/tests/golden_frame.h"
#include "../../instances/game_builds.h"
#include "../support/window_harness.h"
#include "app/mods/cache.h"
#include "build_paths.h"
#include "main_screen_fixture.h"
#include "platform/os_error.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;
using app::mods::ModsSnapshot;
using app::mods::ModsState;
using namespace std::string_view_literals;

// A window whose mod cache is read at the first frame, and again only once the test moves its
// clock on, so a test can set it by hand.
class MainScreen : public WindowHarness {
 public:
  MainScreen() {
    env.options.mods.clock = [now = mods_now] { return *now; };
    // The index browser asks a server that isn't there.
    env.options.mods.sources.geode.api = "https://127.0.0.1:9/v1";
  }

  // The next frame refreshes the mod state, and with it what the pane shows of the disk.
  void refresh_due() { *mods_now += std::chrono::seconds(2); }

  std::shared_ptr<std::chrono::steady_clock::time_point> mods_now =
      std::make_shared<std::chrono::steady_clock::time_point>();

  // An instance in the store, with game files unless `present` is off.
  void instance(std::string_view name, std::string_view version, bool present = true,
                gd::GdPlatform platform = gd::GdPlatform::Windows, bool linked = false) {
    app::test::make_instance(env, name, version, platform, linked);
    if (present) {
      orvik::testing::write_text(
          env.data() / "instances" / std::string(name) / "game" / "GeometryDash.exe", "MZ");
    }
  }
  const instances::Instance& loaded(std::string_view name) {
    for (const app::InstanceEntry& e : app().library.instances) {
      if (e && e->name.as_str() == name) return *e;
    }
    ADD_FAILURE() << "no instance " << name;
    std::abort();
  }
  ModsSnapshot& snapshot(std::string_view name, ModsState state) {
    ModsSnapshot& s = app().mods.cache.snapshots[loaded(name).game_dir()];
    s.state = std::move(state);
    return s;
  }
  void select(std::string_view name) {
    window().selected = std::string(name);
    frame();
    frame();
  }
  float top(std::string_view name) {
    std::optional<NamedRect> r = find(name);
    if (!r) {
      ADD_FAILURE() << "nothing named \"" << name << "\"";
      return -1;
    }
    return r->rect.min.y;
  }

  void picture(const fs::path& path) {
    const tovu_gfx::DisplayList& list = last().output.display_list;
    std::vector<std::uint32_t> argb(1100 * 720);
    tovu_gfx::renderer::CpuRenderer renderer;
    renderer.render_damage(list, tovu_gfx::PixmapMut::make(1100, 720, argb),
                           tovu_gfx::damage::DamageRegion::whole({0, 0, 1100, 720}));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 1100;
    png.height = 720;
    png.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&png, path.c_str(), 0, argb.data(), 0, nullptr);
  }
};

void secondary_click(WindowHarness& h, Vec2 p) {
  h.advance(std::chrono::milliseconds(600));
  h.move(p);
  h.event(input::PointerPressed{input::PointerButton::secondary(), p});
  h.event(input::PointerReleased{input::PointerButton::secondary(), p});
  h.frame();
}

bool holds(const std::vector<app::Action>& actions, const auto& wanted) {
  using Wanted = std::decay_t<decltype(wanted)>;
  for (const app::Action& a : actions) {
    if (const auto* got = std::get_if<Wanted>(&a.value); got && got->name == wanted.name) {
      return true;
    }
  }
  return false;
}

// [SECTION] instance table

TEST(MainScreenTable, SelectionGoesBothWaysButNeverOntoAnUnreadableRow) {
  MainScreen h;
  h.instance("Alpha", "2.2");
  h.instance("Beta", "2.1");
  h.instance("Gamma", "2.0");
  orvik::testing::write_text(h.env.data() / "instances" / "Broken" / "instance.txt", "nonsense");
  h.frame();
  h.frame();
  EXPECT_EQ(h.window().selected, "Alpha");
  ASSERT_TRUE(h.click("Beta"));
  EXPECT_EQ(h.window().selected, "Beta");
  ASSERT_TRUE(h.click("Broken"));
  EXPECT_EQ(h.window().selected, "Beta");

  // The window's choice wins: the keys move on from the row it names.
  h.window().selected = "Alpha";
  h.frame();
  h.key(NamedKey::ArrowDown);
  h.frame();
  EXPECT_EQ(h.window().selected, "Beta");
}

TEST(MainScreenTable, HeaderClicksReorderAndTheThirdReturnsToFavouritesFirst) {
  MainScreen h;
  h.instance("b", "2.2");
  h.instance("Z", "2.2");
  h.instance("a", "2.1");
  h.instance("C", "2.11");
  h.settings.favorites = {app::test::name("b"), app::test::name("Z")};
  h.frame();
  h.frame();
  auto order = [&] {
    std::vector<std::pair<float, std::string>> tops;
    for (const char* n : {"a", "b", "C", "Z"}) tops.emplace_back(h.top(n), n);
    std::ranges::sort(tops);
    std::string out;
    for (const auto& t : tops) out += t.second;
    return out;
  };
  EXPECT_EQ(order(), "ZbCa");
  const std::vector<std::string> expected = {"aCZb", "bZCa", "ZbCa"};
  for (const std::string& after : expected) {
    ASSERT_TRUE(h.click("Version"));
    h.frame();
    EXPECT_EQ(order(), after);
  }
}

TEST(MainScreenTable, FilterNarrowsTheReadableRowsOnly) {
  MainScreen h;
  h.instance("Alpha", "2.21");
  h.instance("Beta", "1.9");
  orvik::testing::write_text(h.env.data() / "instances" / "Broken" / "instance.txt", "nonsense");
  h.frame();
  h.window().filter = " 2.2 ";
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Alpha"));
  EXPECT_FALSE(h.find("Beta"));
  EXPECT_TRUE(h.find("Broken"));
}

TEST(MainScreenTable, ALongListScrolledToItsMiddleShowsAndSelectsTheRightRows) {
  MainScreen h;
  for (int i = 0; i < 40; ++i) h.instance(fmt::format("I{:02}", i), "2.2", i == 20);
  h.frame();
  h.frame();
  ASSERT_TRUE(h.find("I01"));
  const Vec2 over_rows{270, 400};
  h.move(over_rows);
  h.event(tovu_core::input::Scroll{tovu_core::input::ScrollUnit::Pixels, {0, -26 * 10}, over_rows});
  h.frame();
  h.frame();
  // Only rows near the view are built (the details pane names the selected I00).
  EXPECT_FALSE(h.find("I01"));
  EXPECT_FALSE(h.find("I39"));
  // The one instance with game files: its state sits on its own row.
  EXPECT_EQ(h.top("Ready"), h.top("I20"));
  ASSERT_TRUE(h.click("I20"));
  h.frame();
  EXPECT_EQ(h.window().selected, "I20");
}

TEST(MainScreenTable, ActivationPlaysOnlyPresentFilesWithNoGameRunning) {
  MainScreen h;
  h.instance("Here", "2.2");
  h.instance("Missing", "2.2", false);
  h.frame();
  h.frame();
  auto double_click = [&](std::string_view name) {
    const Vec2 p = h.find(name)->rect.center();
    h.advance(std::chrono::milliseconds(600));
    h.click_at(p);
    h.click_at(p);
  };
  double_click("Missing");
  EXPECT_FALSE(h.window().dialog);
  EXPECT_TRUE(h.queued().empty());

  // Without Proton a Windows build first needs Wine: the same decision as the play button.
  double_click("Here");
  ASSERT_TRUE(h.window().dialog);
  const auto* wine = std::get_if<dialogs::WineSetup>(&h.window().dialog->value);
  ASSERT_TRUE(wine);
  EXPECT_EQ(wine->name, "Here");

  h.window().dialog.reset();
  app::test::record_game(h.app(), "Missing");
  h.frame();
  double_click("Here");
  EXPECT_FALSE(h.window().dialog);
}

TEST(MainScreenTable, RowMenuSelectsItsRowAndOffersOnlyWhatCanRun) {
  MainScreen h;
  h.instance("Alpha", "2.2");
  h.instance("Beta", "2.2");
  h.settings.default_instance = app::test::name("Beta");
  h.frame();
  h.frame();
  h.window().selected = "Alpha";
  h.frame();

  secondary_click(h, h.find("Beta")->rect.center());
  EXPECT_EQ(h.window().selected, "Beta");
  h.frame();
  ASSERT_TRUE(h.find("Add to favorites"));
  ASSERT_TRUE(h.click("Set as default"));  // disabled: Beta is the default
  EXPECT_TRUE(h.queued().empty());

  secondary_click(h, h.find("Beta")->rect.center());
  h.frame();
  ASSERT_TRUE(h.click("Add to favorites"));
  EXPECT_TRUE(holds(h.queued(), app::Action::ToggleFavorite{app::test::name("Beta")}));

  secondary_click(h, h.find("Beta")->rect.center());
  h.frame();
  ASSERT_TRUE(h.click("Rename\u2026"));
  ASSERT_TRUE(h.window().dialog);
  EXPECT_TRUE(std::holds_alternative<dialogs::Rename>(h.window().dialog->value));
}

TEST(MainScreenTable, RowMenuOfAGoneSelectionIsEmpty) {
  MainScreen h;
  h.instance("Only", "2.2");
  h.frame();
  h.frame();
  secondary_click(h, h.find("Only")->rect.center());
  h.frame();
  ASSERT_TRUE(h.find("Open folder"));
  h.app().library.instances.clear();
  h.frame();
  h.frame();
  EXPECT_FALSE(h.find("Open folder"));
  EXPECT_FALSE(h.find("Rename\u2026"));
}

TEST(MainScreenTable, HoveringARowRepaintsOnlyThatRow) {
  MainScreen h;
  for (const char* n : {"a", "b", "c", "d"}) h.instance(n, "2.2");
  h.frame();
  h.frame();
  h.frame();
  tovu_gfx::damage::DamageTracker tracker;
  tracker.update(h.last().output.display_list, 1100, 720);
  const tovu_core::geom::Rect row = h.find("c")->rect;
  h.move(row.center());
  h.frame();
  const tovu_gfx::damage::DamageRegion& region =
      tracker.update(h.last().output.display_list, 1100, 720);
  ASSERT_FALSE(region.is_empty());
  // One row of 26 pixels, with a little room for edge pixels, where the label is.
  double area = 0;
  for (const auto& r : region.rects) {
    area += double(r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_LE(r.y1 - r.y0, 30);
    EXPECT_LT(r.y0, row.max.y);
    EXPECT_GT(r.y1, row.min.y);
  }
  EXPECT_LT(area, 0.05 * 1100 * 720);
}

// [SECTION] details pane

std::optional<bool> linked_to(const std::vector<app::Action>& actions, std::string_view name) {
  for (const app::Action& a : actions) {
    const auto* set = std::get_if<app::Action::SetLinked>(&a.value);
    if (set && set->name.as_str() == name) return set->linked;
  }
  return std::nullopt;
}

TEST(MainScreenDetails, EmptyStateWithoutInstances) {
  MainScreen h;
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("No instances"));
  EXPECT_TRUE(h.find("Make one with New\u2026 or add an existing GD folder."));
}

bool shows_starting_with(MainScreen& h, std::string_view prefix) {
  return std::ranges::any_of(h.rects(),
                             [&](const NamedRect& r) { return r.name.starts_with(prefix); });
}

// Steam for Linux in the scratch HOME, with Proton - Experimental unless `proton` is off.
fs::path steam_with_proton(MainScreen& h, bool proton = true) {
  const fs::path steam = h.env.home() / ".local/share/Steam";
  fs::create_directories(steam / "steamapps/common");
  if (proton) {
    orvik::testing::write_text(steam / "steamapps/common/Proton - Experimental/proton", "");
  }
  return steam;
}

// A macOS build doesn't run here: its link is to the main save itself, so it is offered only
// where the main save was found, and a link made before says when it waits for it.
TEST(MainScreenDetails, LinkFieldOfMacBuilds) {
  enum class Here { MainSave, NeverRan, NoSteam };
  struct Case {
    const char* name;
    const char* value;
    bool copy, unlink, link;
  };
  const Case with_main_save[] = {
      {"L22", "Yes", false, true, false},
      {"L113", "No", true, true, false},
      {"U22", "No", true, false, true},
      {"U21", "No", true, false, false},
  };
  // Steam's copy is there, but Proton never made its prefix.
  const Case never_ran[] = {
      {"L22", "Yes, but your main save isn't found", false, true, false},
      {"U22", "No", true, false, false},
  };
  const Case without_steam[] = {
      {"L22", "Yes, but Steam not found", false, true, false},
      {"L113", "No", true, true, false},
      {"U22", "No", true, false, false},
      {"U21", "No", true, false, false},
  };
  for (Here here : {Here::MainSave, Here::NeverRan, Here::NoSteam}) {
    SCOPED_TRACE(here == Here::MainSave   ? "main save found"
                 : here == Here::NeverRan ? "Steam's copy never ran"
                                          : "no Steam");
    MainScreen h;
    if (here != Here::NoSteam) app::test::make_main_save(h.env, "main");
    if (here == Here::NeverRan)
      fs::remove_all(h.env.home() / ".local/share/Steam/steamapps/compatdata");
    const auto mac = gd::GdPlatform::MacOs;
    h.instance("L22", "2.2", false, mac, true);
    h.instance("L113", "2.113", false, mac, true);
    h.instance("U22", "2.2", false, mac, false);
    h.instance("U21", "2.1", false, mac, false);
    h.frame();
    const std::span<const Case> cases =
        here == Here::MainSave   ? std::span<const Case>(with_main_save)
        : here == Here::NeverRan ? std::span<const Case>(never_ran)
                                 : std::span<const Case>(without_steam);
    for (const Case& c : cases) {
      h.select(c.name);
      EXPECT_TRUE(h.find(c.value)) << c.name;
      EXPECT_EQ(h.find("Copy main save").has_value(), c.copy) << c.name;
      EXPECT_EQ(h.find("Unlink").has_value(), c.unlink) << c.name;
      EXPECT_EQ(h.find("Link").has_value(), c.link) << c.name;
      // Only a save that plays on the main save is called so.
      EXPECT_EQ(shows_starting_with(h, "Your main save"), std::string_view(c.value) == "Yes")
          << c.name;
    }
    if (here == Here::MainSave) {
      h.select("U22");
      ASSERT_TRUE(h.click("Link"));
      EXPECT_EQ(linked_to(h.queued(), "U22"), true);
    }
    h.select("L113");
    ASSERT_TRUE(h.click("Unlink"));
    EXPECT_EQ(linked_to(h.queued(), "L113"), false);
    h.select("L22");
    ASSERT_TRUE(h.click("Unlink"));
    EXPECT_EQ(linked_to(h.queued(), "L22"), false);
  }

  // Nothing changes a save while its game downloads.
  MainScreen h;
  app::test::make_main_save(h.env, "main");
  h.instance("L22", "2.2", false, gd::GdPlatform::MacOs, true);
  h.frame();
  hold_download(h.app(), "L22");
  h.select("L22");
  ASSERT_TRUE(h.click("Unlink"));
  EXPECT_TRUE(h.queued().empty());
}

// The Linked row's tooltip names the save the instance plays on; a link that waits for what
// it needs plays on the instance's own save until then.
TEST(MainScreenDetails, LinkedTooltipNamesTheSaveInUse) {
  enum class Here { MainSave, NeverRan, NoSteam };
  struct Case {
    const char* what;
    Here here;
    gd::GdPlatform platform;
    bool linked;
    const char* value;
    const char* tooltip;
  };
  const auto mac = gd::GdPlatform::MacOs;
  const Case cases[] = {
      {"linked, main save found", Here::MainSave, mac, true, "Yes", "Uses your main save"},
      {"not linked", Here::MainSave, mac, false, "No", "Uses a per-instance save"},
      {"linked, waiting for the main save", Here::NeverRan, mac, true,
       "Yes, but your main save isn't found", "Uses a per-instance save until then"},
      {"linked Windows build, waiting for Steam", Here::NoSteam, gd::GdPlatform::Windows, true,
       "Yes, but Steam not found", "Uses a per-instance save until then"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainScreen h;
    if (c.here != Here::NoSteam) app::test::make_main_save(h.env, "main");
    if (c.here == Here::NeverRan)
      fs::remove_all(h.env.home() / ".local/share/Steam/steamapps/compatdata");
    h.instance("I", "2.2", false, c.platform, c.linked);
    h.frame();
    h.select("I");
    ASSERT_TRUE(h.find(c.value));
    EXPECT_TRUE(h.tooltip_shows(c.value, c.tooltip));
  }
}

// On the Proton route a Windows build of 2.2 or later plays on the main save once linked; the
// main save can only be copied over a macOS build's own save. Elsewhere the row says why it
// isn't linked, and a link made before can still go. Steam's own copy (adopted as "Steam")
// plays on the save Steam keeps for it, the main save: it is never offered a save of its own.
TEST(MainScreenDetails, LinkFieldOfWindowsBuilds) {
  enum class Here { NoSteam, SteamOnly, Proton };
  struct Case {
    const char* name;
    const char* version;
    bool linked;
    const char* value;
    bool unlink, link;
  };
  const char* const no_steam = "No. Steam not found";
  const char* const no_proton = "No. Install Proton - Experimental in Steam first";
  // A link made before says it waits, beside the Unlink that undoes it.
  const char* const linked_no_steam = "Yes, but Steam not found";
  const char* const linked_no_proton = "Yes, but install Proton - Experimental in Steam first";
  const Case with_proton[] = {
      {"L22", "2.2", true, "Yes", true, false},      {"U22", "2.2", false, "No", false, true},
      {"L21", "2.1", true, "No", true, false},       {"U21", "2.1", false, "No", false, false},
      {"Steam", nullptr, true, "Yes", false, false},
  };
  const Case steam_only[] = {
      {"L22", "2.2", true, linked_no_proton, true, false},
      {"U22", "2.2", false, no_proton, false, false},
      {"L21", "2.1", true, "No", true, false},
      {"Steam", nullptr, true, linked_no_proton, false, false},
  };
  const Case without_steam[] = {
      {"L22", "2.2", true, linked_no_steam, true, false},
      {"U22", "2.2", false, no_steam, false, false},
      {"L21", "2.1", true, "No", true, false},
  };
  for (Here here : {Here::Proton, Here::SteamOnly, Here::NoSteam}) {
    SCOPED_TRACE(here == Here::Proton      ? "with Proton"
                 : here == Here::SteamOnly ? "Steam without Proton"
                                           : "no Steam");
    MainScreen h;
    if (here != Here::NoSteam) {
      const fs::path steam = steam_with_proton(h, here == Here::Proton);
      // Steam's copy of 2.2074, which the controller adopts at its start.
      orvik::testing::write_bytes(steam / "steamapps/common/Geometry Dash/GeometryDash.exe",
                                  orvik::testing::pe_file(1731376950));
    }
    const std::span<const Case> cases = here == Here::Proton ? std::span<const Case>(with_proton)
                                        : here == Here::SteamOnly
                                            ? std::span<const Case>(steam_only)
                                            : std::span<const Case>(without_steam);
    for (const Case& c : cases) {
      if (c.version) h.instance(c.name, c.version, false, gd::GdPlatform::Windows, c.linked);
    }
    h.frame();
    for (const Case& c : cases) {
      h.select(c.name);
      ASSERT_EQ(h.loaded(c.name).config.linked, c.linked) << c.name;
      EXPECT_TRUE(h.find("Linked")) << c.name;
      EXPECT_TRUE(h.find(c.value)) << c.name;
      // "No" never stands beside Unlink unless the link is one a build before 2.2 can't use.
      if (h.find("Unlink")) {
        EXPECT_TRUE(std::string_view(c.value).starts_with("Yes") ||
                    (c.version && c.version == "2.1"sv))
            << c.name;
      }
      EXPECT_FALSE(h.find("Copy main save")) << c.name;
      EXPECT_EQ(h.find("Unlink").has_value(), c.unlink) << c.name;
      EXPECT_EQ(h.find("Link").has_value(), c.link) << c.name;
    }
    h.select("L22");
    if (here == Here::Proton) {
      h.select("U22");
      ASSERT_TRUE(h.click("Link"));
      EXPECT_EQ(linked_to(h.queued(), "U22"), true);
    } else {
      ASSERT_TRUE(h.click("Unlink"));
      EXPECT_EQ(linked_to(h.queued(), "L22"), false);
    }
  }
}

// Steam's own copy is never offered Unlink, in whichever library Steam keeps it; only that
// folder is Steam's copy, not a build in a folder below it or a folder of the same name in a
// library that doesn't hold the game.
TEST(MainScreenDetails, SteamsCopyInASecondLibraryIsNeverUnlinked) {
  MainScreen h;
  const fs::path steam = steam_with_proton(h);
  const fs::path library = h.env.scratch() / "Library";
  orvik::testing::write_text(
      steam / "steamapps/libraryfolders.vdf",
      "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" + library.string() + "\"\n\t}\n}\n");
  orvik::testing::write_text(library / "steamapps/appmanifest_322170.acf",
                             "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
  const fs::path copy = library / "steamapps/common/Geometry Dash";
  orvik::testing::write_bytes(copy / "GeometryDash.exe", orvik::testing::pe_file(1731376950));
  auto imported = [&](std::string_view name, const fs::path& folder) {
    auto made = instances::InstanceStore(h.env.data())
                    .create(app::test::name(name),
                            instances::InstanceConfig{.version = app::test::version("2.2"),
                                                      .game_folder = folder,
                                                      .platform = gd::GdPlatform::Windows,
                                                      .linked = true});
    ASSERT_TRUE(made.has_value()) << made.error().message();
  };
  imported("Below", copy / "Below");
  imported("In Steam's folder", steam / "steamapps/common/Geometry Dash");
  h.frame();
  ASSERT_TRUE(h.app().library.find(app::test::name("Steam")));
  ASSERT_EQ(h.loaded("Steam").config.game_folder, copy);
  const struct {
    const char* name;
    bool unlink;
  } cases[] = {{"Steam", false}, {"Below", true}, {"In Steam's folder", true}};
  for (const auto& c : cases) {
    h.select(c.name);
    EXPECT_TRUE(h.find("Yes")) << c.name;
    EXPECT_EQ(h.find("Unlink").has_value(), c.unlink) << c.name;
  }
}

// The row shows which save it is before the path, which may not fit.
TEST(MainScreenDetails, SaveKindComesBeforeItsFolder) {
  MainScreen h;
  steam_with_proton(h);
  h.instance("Linked", "2.2", false, gd::GdPlatform::Windows, true);
  h.instance("Own", "2.2", false, gd::GdPlatform::MacOs);
  h.frame();
  h.select("Linked");
  EXPECT_TRUE(h.find("Your main save: Steam/compatdata/322170/\u2026/GeometryDash"));
  h.select("Own");
  EXPECT_TRUE(
      h.find("Per-instance save: " + h.app().library.short_path(h.loaded("Own").folder / "save")));

  // Linked, but without Proton it plays on a save of its own.
  MainScreen no_proton;
  steam_with_proton(no_proton, false);
  no_proton.instance("Linked", "2.2", false, gd::GdPlatform::Windows, true);
  no_proton.frame();
  no_proton.select("Linked");
  EXPECT_TRUE(no_proton.find(
      "Per-instance save: " +
      no_proton.app().library.short_path(no_proton.loaded("Linked").folder / "save")));
}

// A linked Windows build where Steam has Proton, and one where it has none.
TEST(MainScreenDetails, WindowsSaveRowsGolden) {
  for (bool proton : {true, false}) {
    MainScreen h;
    steam_with_proton(h, proton);
    h.instance("Windows", "2.2", true, gd::GdPlatform::Windows, true);
    h.frame();
    h.select("Windows");
    EXPECT_EQ(tovu_gfx::testing::check_golden(
                  fs::path(ORVIK_TEST_DATA) / "golden",
                  proton ? "details-windows-main-save" : "details-windows-no-proton",
                  tovu_ui::testing::render_display_list(h.last().output.display_list, {1100, 720})),
              "");
  }
}

// What Steam's library files say is read on the mods refresh's beat: the frames between
// refreshes read none of them, however large they are.
TEST(MainScreenDetails, SteamLibrariesAreReadOnTheRefreshNotEveryFrame) {
  MainScreen h;
  const fs::path steam = steam_with_proton(h);
  const fs::path library = h.env.scratch() / "Library";
  orvik::testing::write_text(
      steam / "steamapps/libraryfolders.vdf",
      "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" + library.string() + "\"\n\t}\n}\n");
  orvik::testing::write_text(library / "steamapps/appmanifest_322170.acf",
                             "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
  orvik::testing::write_text(
      library /
          "steamapps/compatdata/322170/pfx/drive_c/users/steamuser/AppData/Local/"
          "GeometryDash/CCGameManager.dat",
      "main");
  h.instance("Mac", "2.2", false, gd::GdPlatform::MacOs, true);
  h.instance("Win", "2.2", false, gd::GdPlatform::Windows, true);
  h.frame();
  // Both play on the main save, in the prefix beside the game.
  const std::string main =
      "Your main save: " + h.app().library.short_path(library / "steamapps/compatdata/322170") +
      "/\u2026/GeometryDash";
  for (const char* name : {"Mac", "Win"}) {
    h.select(name);
    EXPECT_TRUE(h.find(main)) << name;
  }

  // Gone from the disk: the pane keeps what the last refresh read.
  fs::remove(steam / "steamapps/libraryfolders.vdf");
  for (const char* name : {"Mac", "Win"}) {
    h.select(name);
    EXPECT_TRUE(h.find(main)) << name << ": the pane read Steam's files between refreshes";
  }
  // The next refresh no longer finds the game's library: no main save for the macOS build, and
  // the Windows one falls back to the prefix in Steam's own folder.
  h.refresh_due();
  h.frame();
  EXPECT_FALSE(h.find(main));
  EXPECT_TRUE(h.find("Your main save: Steam/compatdata/322170/\u2026/GeometryDash"));
  // The macOS build's link waits for a main save, on its own save meanwhile.
  h.select("Mac");
  EXPECT_TRUE(h.find("Yes, but your main save isn't found"));
  EXPECT_TRUE(
      h.find("Per-instance save: " + h.app().library.short_path(h.loaded("Mac").folder / "save")));
}

TEST(MainScreenDetails, CopyMainSaveWarnsOlderVersionsInItsTooltip) {
  MainScreen h;
  h.instance("L113", "2.113", false, gd::GdPlatform::MacOs, true);
  h.frame();
  h.select("L113");
  const Vec2 p = h.find("Copy main save")->rect.center();
  h.move(p);
  h.frame();
  h.advance(std::chrono::seconds(2));
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find(
      "Copies your main save over the per-instance save. Orvik will back up the per-instance "
      "save first. 2.1 and older can crash on a 2.2 save or stop taking clicks, more so with "
      "Mega Hack"));
}

TEST(MainScreenDetails, BackupsNeedABackup) {
  MainScreen h;
  h.instance("A", "2.2");
  h.frame();
  h.select("A");
  ASSERT_TRUE(h.click("Backups\u2026"));
  EXPECT_FALSE(h.window().dialog);

  fs::create_directories(h.app().library.data_dir()->own_save_backups_dir(app::test::name("A")) /
                         "1700000000000-2.2");
  orvik::testing::write_text(
      h.app().library.data_dir()->own_save_backups_dir(app::test::name("A")) / "1700000000000-2.2" /
          "CCGameManager.dat",
      "save");
  h.refresh_due();
  h.frame();
  ASSERT_TRUE(h.click("Backups\u2026"));
  ASSERT_TRUE(h.window().dialog);
  const auto* backups = std::get_if<dialogs::SaveBackups>(&h.window().dialog->value);
  ASSERT_TRUE(backups);
  EXPECT_EQ(backups->name, "A");
}

// A backups folder that is there but can't be read may well hold backups: the button stays on,
// and the dialog it opens says why it lists none.
TEST(MainScreenDetails, BackupsOpenOnAFolderThatCantBeRead) {
  MainScreen h;
  h.instance("A", "2.2");
  h.frame();
  const fs::path backups = h.app().library.data_dir()->own_save_backups_dir(app::test::name("A"));
  orvik::testing::write_text(backups, "not a folder");
  h.refresh_due();
  h.frame();
  h.select("A");
  ASSERT_TRUE(h.click("Backups\u2026"));
  ASSERT_TRUE(h.window().dialog);
  EXPECT_TRUE(std::holds_alternative<dialogs::SaveBackups>(h.window().dialog->value));
  h.frame();
  EXPECT_TRUE(h.find(
      fmt::format("Couldn't read the backups in {}: {}", backups.string(),
                  platform::os_error_text(std::make_error_code(std::errc::not_a_directory)))));
}

// The backup the launcher makes itself, before copying the main save over, shows at once.
TEST(MainScreenDetails, BackupMadeByTheLauncherShows) {
  MainScreen h;
  app::test::make_main_save(h.env, "main");
  h.instance("M", "2.2", true, gd::GdPlatform::MacOs);
  orvik::testing::write_text(h.env.data() / "instances" / "M" / "save" / "CCGameManager.dat",
                             "own");
  h.frame();
  h.select("M");
  ASSERT_TRUE(h.click("Backups\u2026"));
  EXPECT_FALSE(h.window().dialog);

  ASSERT_TRUE(h.click("Copy main save"));
  h.frame();
  ASSERT_TRUE(h.click("Backups\u2026"));
  ASSERT_TRUE(h.window().dialog);
  EXPECT_TRUE(std::holds_alternative<dialogs::SaveBackups>(h.window().dialog->value));
}

// The pane's folders are written into room kept from frame to frame: each follows the instance
// shown, back and forth, and what is on disk in them shows at the next mods refresh.
TEST(MainScreenDetails, KeptFoldersFollowTheInstanceAndTheDisk) {
  MainScreen h;
  h.instance("A", "2.2");
  h.instance("B", "2.2");
  const fs::path backup =
      h.app().library.data_dir()->own_save_backups_dir(app::test::name("B")) / "1700000000000-2.2";
  fs::create_directories(backup);
  orvik::testing::write_text(backup / "CCGameManager.dat", "save");
  const fs::path geode = h.env.data() / "instances" / "A" / "game" / "Geode.dll";
  h.frame();
  for (int round = 0; round < 2; ++round) {
    h.select("A");
    EXPECT_TRUE(h.find("instances/A"));
    EXPECT_FALSE(h.find("instances/B"));
    EXPECT_EQ(h.find("Geode Mods").has_value(), round == 1);
    ASSERT_TRUE(h.click("Backups\u2026"));
    EXPECT_FALSE(h.window().dialog);

    h.select("B");
    EXPECT_TRUE(h.find("instances/B"));
    EXPECT_FALSE(h.find("Geode Mods"));
    ASSERT_TRUE(h.click("Backups\u2026"));
    ASSERT_TRUE(h.window().dialog);
    h.window().dialog.reset();
    orvik::testing::write_text(geode, "MZ");
    h.refresh_due();
  }
  h.frame();
  // Gone from the disk: frames between refreshes read nothing, the next refresh sees it.
  fs::remove(geode);
  fs::remove_all(backup);
  h.select("A");
  EXPECT_TRUE(h.find("Geode Mods")) << "the pane looked at the disk between refreshes";
  h.refresh_due();
  h.frame();
  EXPECT_FALSE(h.find("Geode Mods"));
  h.select("B");
  ASSERT_TRUE(h.click("Backups\u2026"));
  EXPECT_FALSE(h.window().dialog);
}

TEST(MainScreenDetails, MoreMenuWaitsForTheDownloadBeforeRenaming) {
  MainScreen h;
  h.instance("A", "2.2", false);
  h.frame();
  h.select("A");
  hold_download(h.app(), "A");
  h.frame();
  ASSERT_TRUE(h.click("More"));
  h.frame();
  ASSERT_TRUE(h.click("Rename\u2026"));
  EXPECT_FALSE(h.window().dialog);
  // A disabled item leaves the menu open.
  ASSERT_TRUE(h.click("Set as default"));
  EXPECT_TRUE(holds(h.queued(), app::Action::SetDefaultInstance{app::test::name("A")}));
}

TEST(MainScreenDetails, FavouriteButtonNamesWhatItDoes) {
  MainScreen h;
  h.instance("A", "2.2");
  h.settings.favorites = {app::test::name("A")};
  h.frame();
  h.select("A");
  EXPECT_FALSE(h.find("Add to favorites"));
  ASSERT_TRUE(h.click("Remove from favorites"));
  EXPECT_TRUE(holds(h.queued(), app::Action::ToggleFavorite{app::test::name("A")}));
}

// [SECTION] mods section

std::vector<app::mods::ModChange> changes(const std::vector<app::Action>& actions) {
  std::vector<app::mods::ModChange> out;
  for (const app::Action& a : actions) {
    if (const auto* c = std::get_if<app::Action::ChangeMods>(&a.value)) out.push_back(c->change);
  }
  return out;
}

orvik::mods::DllMod dll(const char* name, bool enabled = true) {
  return {name, std::string(name) + (enabled ? ".dll" : ".dll.disabled"), enabled};
}

TEST(MainScreenMods, GeodeInstanceWithModsHasNoScrollAreaOfItsOwn) {
  MainScreen h;
  h.instance("Geode", "2.2");
  h.instance("Plain", "2.2");
  h.frame();
  auto mods = std::make_shared<const std::vector<orvik::mods::GeodeMod>>(
      std::vector<orvik::mods::GeodeMod>(2));
  h.snapshot("Geode", {ModsState::Geode{mods}});
  h.select("Geode");
  EXPECT_FALSE(h.find("Instance"));
  h.select("Plain");
  EXPECT_TRUE(h.find("Instance"));
}

TEST(MainScreenMods, HeaderByLoaderAndVersion) {
  MainScreen h;
  h.instance("Old", "2.113");
  h.instance("New", "2.2");
  h.instance("Geode", "2.2");
  orvik::testing::write_text(h.env.data() / "instances" / "Geode" / "game" / "Geode.dll", "MZ");
  h.frame();
  h.snapshot("Geode",
             {ModsState::Geode{std::make_shared<const std::vector<orvik::mods::GeodeMod>>()}});

  h.select("Old");
  EXPECT_TRUE(h.find("Mods"));
  EXPECT_FALSE(h.find("No mod loader"));
  EXPECT_FALSE(h.find("Install Geode"));

  h.select("New");
  EXPECT_TRUE(h.find("No mod loader"));
  ASSERT_TRUE(h.click("Install Geode"));
  EXPECT_TRUE(holds(h.queued(), app::Action::InstallGeode{app::test::name("New")}));

  h.select("Geode");
  EXPECT_TRUE(h.find("Geode Mods"));
  EXPECT_TRUE(h.find("No Geode mods."));
  ASSERT_TRUE(h.click("Browse mods\u2026"));
  ASSERT_TRUE(h.window().dialog);
  EXPECT_TRUE(std::holds_alternative<dialogs::GeodeBrowse>(h.window().dialog->value));
  h.window().dialog.reset();
  h.frame();
  // Carried out at once: Geode goes from the game folder.
  ASSERT_TRUE(h.click("Remove Geode"));
  EXPECT_TRUE(holds(h.queued(), app::Action::RemoveLoader{app::test::name("Geode")}));
}

TEST(MainScreenMods, BodyByModState) {
  MainScreen h;
  h.instance("NoLoader", "2.113");
  h.instance("Unread", "2.113");
  h.instance("Mac", "2.1", false, gd::GdPlatform::MacOs);
  h.instance("MacOld", "1.8", false, gd::GdPlatform::MacOs);
  h.frame();
  h.snapshot("NoLoader", {ModsState::NoLoader{true}}).echo =
      orvik::mods::EchoDll{dll("Echo v1.0"), false};
  h.snapshot("Mac", {ModsState::MacTooOld{}});
  h.snapshot("MacOld", {ModsState::MacTooOld{}});

  h.select("NoLoader");
  EXPECT_TRUE(h.find("Echo v1.0"));
  EXPECT_TRUE(h.find("Orvik Loader will load Echo when the game starts."));
  EXPECT_TRUE(h.find("No loader for other DLL mods."));
  ASSERT_TRUE(h.click("Echo v1.0"));
  const std::vector<app::mods::ModChange> flipped = changes(h.queued());
  ASSERT_EQ(flipped.size(), 1u);
  const auto* echo = std::get_if<app::mods::ModChange::SetEchoEnabled>(&flipped[0].value);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->file_name, "Echo v1.0.dll");
  EXPECT_FALSE(echo->on);
  // Carrying that out read the folders again: the hand-made state goes back.
  h.frame();
  h.snapshot("NoLoader", {ModsState::NoLoader{true}});
  h.frame();
  ASSERT_TRUE(h.click("Install Orvik Loader"));
  ASSERT_EQ(changes(h.queued()).size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::mods::ModChange::InstallOrvikLoader>(
      changes(h.queued())[0].value));

  // Before the cache has read the folder: nothing to install into yet.
  h.frame();
  h.app().mods.cache.snapshots.erase(h.loaded("Unread").game_dir());
  h.select("Unread");
  EXPECT_TRUE(h.find("No mod loader."));
  ASSERT_TRUE(h.click("Install Orvik Loader"));
  EXPECT_TRUE(h.queued().empty());

  h.select("Mac");
  EXPECT_TRUE(h.find("Pre-2.2 mac builds can't run. Use the Windows build of 2.1 for mods."));
  ASSERT_TRUE(h.click("Make a Windows instance"));
  bool created = false;
  for (const app::Action& a : h.queued()) {
    if (const auto* c = std::get_if<app::Action::CreateInstance>(&a.value)) {
      created = c->version == app::test::version("2.1") && c->platform == gd::GdPlatform::Windows &&
                !c->name && !c->main_save;
    }
  }
  EXPECT_TRUE(created);

  h.select("MacOld");
  EXPECT_TRUE(h.find("Pre-2.2 mac builds can't run."));
  EXPECT_FALSE(h.find("Make a Windows instance"));
}

TEST(MainScreenMods, MegaHackExtensionsGateAddingMods) {
  MainScreen h;
  h.instance("MH", "2.113");
  h.frame();
  ModsSnapshot& s =
      h.snapshot("MH", {ModsState::Dll{std::vector{dll("a"), dll("b", false)}, false}});
  s.mega_hack = orvik::mods::MegaHackLoader{"hackproldr.dll", true};
  s.extensions_on = false;
  // Should a pick start after all, it ends at once.
  h.window().mod_picker = ModPicker("true");
  h.select("MH");
  EXPECT_TRUE(h.find("Mega Hack"));
  ASSERT_TRUE(h.click("Add mod\u2026"));
  EXPECT_TRUE(h.window().mod_picker.is_idle());

  ASSERT_TRUE(h.click("Extensions"));
  const std::vector<app::mods::ModChange> switched = changes(h.queued());
  ASSERT_EQ(switched.size(), 1u);
  const auto* on = std::get_if<app::mods::ModChange::SetExtensionsEnabled>(&switched[0].value);
  ASSERT_TRUE(on);
  EXPECT_TRUE(on->on);

  h.frame();
  ModsSnapshot& again =
      h.snapshot("MH", {ModsState::Dll{std::vector{dll("a"), dll("b", false)}, false}});
  again.mega_hack = orvik::mods::MegaHackLoader{"hackproldr.dll", true};
  h.frame();
  ASSERT_TRUE(h.click("b"));
  const std::vector<app::mods::ModChange> flipped = changes(h.queued());
  ASSERT_EQ(flipped.size(), 1u);
  const auto* flip = std::get_if<app::mods::ModChange::SetDllModEnabled>(&flipped[0].value);
  ASSERT_TRUE(flip);
  EXPECT_EQ(flip->file_name, "b.dll.disabled");
  EXPECT_TRUE(flip->on);
}

TEST(MainScreenMods, RemoveArmsPerModThenDeletes) {
  MainScreen h;
  h.instance("MH", "2.113");
  h.frame();
  h.snapshot("MH", {ModsState::Dll{std::vector{dll("a"), dll("b")}, true}});
  h.select("MH");
  // Each button is listed with its caption.
  auto buttons = [&](std::string_view name) { return h.find_all(name).size() / 2; };
  ASSERT_EQ(buttons("Remove"), 2u);

  h.advance(std::chrono::milliseconds(600));
  h.click_at(h.find_all("Remove")[0].rect.center());
  EXPECT_TRUE(changes(h.queued()).empty());
  h.frame();
  EXPECT_EQ(buttons("Delete file"), 1u);
  ASSERT_EQ(buttons("Remove"), 1u);

  // Arming the other mod leaves the first armed.
  h.advance(std::chrono::milliseconds(600));
  h.click_at(h.find_all("Remove")[0].rect.center());
  h.frame();
  ASSERT_EQ(buttons("Delete file"), 2u);

  h.advance(std::chrono::milliseconds(600));
  h.click_at(h.find_all("Delete file")[0].rect.center());
  const auto queued = changes(h.queued());
  ASSERT_EQ(queued.size(), 1u);
  const auto* removed = std::get_if<app::mods::ModChange::RemoveDllMod>(&queued[0].value);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->file_name, "a.dll");
  h.snapshot("MH", {ModsState::Dll{std::vector{dll("a"), dll("b")}, true}});
  h.frame();
  EXPECT_EQ(buttons("Delete file"), 1u);
  EXPECT_EQ(buttons("Remove"), 1u);
}

}  // namespace
}  // namespace orvik::ui::testing
