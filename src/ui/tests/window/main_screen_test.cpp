// The main screen headless: the instance table, the play decision it shares with the toolbar,
// the details pane and its mods section, driven through a real Window.
#include <png.h>

#include <variant>

#include "../support/window_harness.h"
#include "app/mods/cache.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;
using app::mods::ModsSnapshot;
using app::mods::ModsState;

// A window whose mod cache is read once, at the first frame, so a test can set it by hand.
class MainScreen : public WindowHarness {
 public:
  MainScreen() {
    // A clock that stands still: by its time no snapshot ever grows old.
    env.options.mods.clock = [] { return std::chrono::steady_clock::time_point{}; };
  }

  // An instance in the store, with game files unless `present` is off.
  void instance(std::string_view name, std::string_view version, bool present = true,
                gd::GdPlatform platform = gd::GdPlatform::Windows, bool linked = false) {
    app::test::make_instance(env, name, version, platform, linked);
    // Two bytes under the game's file name are enough for the instance to count as present.
    if (present) {
      orvik::testing::write_text(env.data() / "instances" / std::string(name) / "game" /
                                     "GeometryDash.exe",
                                 "MZ");
    }
  }
  // The reference points into the library's list, so it must not be kept across a change to that
  // list. Unreadable entries are passed over.
  const instances::Instance& loaded(std::string_view name) {
    for (const app::InstanceEntry& e : app().library.instances) {
      if (e && e->name.as_str() == name) return *e;
    }
    ADD_FAILURE() << "no instance " << name;
    // There is no instance to refer to, so the test run ends here, after the failure has named the
    // one that was asked for.
    std::abort();
  }
  ModsSnapshot& snapshot(std::string_view name, ModsState state) {
    // Keyed by the game folder; the entry is created if the cache has none yet, so this works
    // before and after the first reading.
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
      // Goes on with a position above the window, so the caller can finish and the failure names
      // what was missing.
      return -1;
    }
    return r->rect.min.y;
  }

  // Renders the last frame's display list in software and writes it as a PNG, to look at while
  // working on a test. The buffer, the renderer and the image share the size 1100 by 720 and must
  // change together.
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
    // Each pixel is one word with alpha in the top byte, which a little-endian machine stores as
    // blue, green, red, alpha.
    png.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&png, path.c_str(), 0, argb.data(), 0, nullptr);
  }
};

void secondary_click(WindowHarness& h, Vec2 p) {
  // Lets enough time pass that this press is not taken as the second half of a double click.
  h.advance(std::chrono::milliseconds(600));
  h.move(p);
  h.event(input::PointerPressed{input::PointerButton::secondary(), p});
  h.event(input::PointerReleased{input::PointerButton::secondary(), p});
  h.frame();
}

// Looks for a queued action of the same type and the same name; other fields are not compared, and
// a type without a name does not compile.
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
  // Nothing was chosen, so the first readable row has become the selection.
  EXPECT_EQ(h.window().selected, "Alpha");
  ASSERT_TRUE(h.click("Beta"));
  EXPECT_EQ(h.window().selected, "Beta");
  // The click does reach the row, as the assertion shows, yet the selection stays where it was.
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
  // Reads the order off the screen by sorting the names by the top edge of their rows.
  auto order = [&] {
    std::vector<std::pair<float, std::string>> tops;
    for (const char* n : {"a", "b", "C", "Z"}) tops.emplace_back(h.top(n), n);
    std::ranges::sort(tops);
    std::string out;
    for (const auto& t : tops) out += t.second;
    return out;
  };
  EXPECT_EQ(order(), "ZbCa");
  // Capitals sort before small letters, so the favourites Z and b lead, then C and a. By version,
  // 2.1 comes before 2.11 and 2.2, which gives a, C and then the tie Z, b; the second click
  // reverses all of it, the tie included.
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
  // The spaces around the text must not count, and 2.2 has to match 2.21 as a part of it. The
  // broken row matches nothing and stays all the same.
  h.window().filter = " 2.2 ";
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Alpha"));
  EXPECT_FALSE(h.find("Beta"));
  EXPECT_TRUE(h.find("Broken"));
}

TEST(MainScreenTable, ActivationPlaysOnlyPresentFilesWithNoGameRunning) {
  MainScreen h;
  h.instance("Here", "2.2");
  h.instance("Missing", "2.2", false);
  h.frame();
  h.frame();
  auto double_click = [&](std::string_view name) {
    // The position is looked up once, so both clicks hit the same point even if the first one
    // changes the screen.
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

  // Closed first, so that a dialog found at the end could only come from the last double click.
  h.window().dialog.reset();
  // The game belongs to another instance, which shows that any running game stops an activation.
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

  // Alpha is selected at this point, so the click has to move the selection to Beta before the
  // menu acts on it.
  secondary_click(h, h.find("Beta")->rect.center());
  EXPECT_EQ(h.window().selected, "Beta");
  h.frame();
  ASSERT_TRUE(h.find("Add to favorites"));
  ASSERT_TRUE(h.click("Set as default"));  // disabled: Beta is the default
  EXPECT_TRUE(h.queued().empty());

  // Each choice needs the menu opened afresh; the frame after the click draws its entries.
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
  // Empties the list while the menu is open, so the menu has to cope with a selection that no
  // longer names an instance.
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
  // The first update records the settled screen; the second, after the hover, returns only what
  // differs from it.
  tracker.update(h.last().output.display_list, 1100, 720);
  const tovu_core::geom::Rect row = h.find("c")->rect;
  h.move(row.center());
  h.frame();
  const tovu_gfx::damage::DamageRegion& region =
      tracker.update(h.last().output.display_list, 1100, 720);
  ASSERT_FALSE(region.is_empty());
  // One row of 26 pixels, with a little room for edge pixels, where the label is.
  double area = 0;
  // Each damaged rectangle has to overlap the hovered row and be no taller than about one row, so
  // a repaint of a neighbour or of the whole table fails.
  for (const auto& r : region.rects) {
    area += double(r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_LE(r.y1 - r.y0, 30);
    EXPECT_LT(r.y0, row.max.y);
    EXPECT_GT(r.y1, row.min.y);
  }
  // The limit is 39600 pixels: one row across the full width is 26 * 1100 = 28600 and fits, two
  // rows would be 57200.
  EXPECT_LT(area, 0.05 * 1100 * 720);
}

}  // namespace
}  // namespace orvik::ui::testing
