/*
 * Drives whole menus through simulated frames, with input queued at a given millisecond and the
 * built tree inspected afterwards. A scene object draws a button, attaches a menu to it and lets
 * each test supply the items, while recording how often the content ran and whether a key was
 * still free after the menu. The tests follow opening, submenus, focus, keys, marks and shortcuts.
 * Most checks look items up by accessible name, so an empty id means the item was not built. Times
 * matter: a submenu reacts to a pointer that has rested for 200 ms.
 */
#include "tovu_ui/widget/menu.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/menu/build_state.h"
#include "tovu_ui/widget/menu/dry_run.h"
#include "tovu_ui/widget/menu/level.h"
#include "tovu_ui/widget/menu_item.h"

namespace tovu_ui::widget::menu {
namespace {

namespace input = tovu_core::input;

using testing::box;
using testing::clicks;
using testing::FloatScreen;
using tovu_core::input::Key;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;

constexpr Id kMore{0x40};
// Shortcuts are declared with the second flag while key presses carry the fourth, so the shortcut
// test also proves that the two are matched to each other.
constexpr Modifiers kCtrl{false, true, false, false};
// What the shell reports while Control is held.
constexpr Modifiers kControlKey{false, false, false, true};

// The node of the last frame whose accessible name is the text.
Id named(FloatScreen& s, std::string_view name) {
  // The first match in node order wins, so names have to be unique within a scene.
  for (const frame::Node& n : s.retained().tree.nodes)
    if (n.access->name == name) return n.id;
  return {};
}

void press(FloatScreen& s, Key key, Modifiers mods, int ms) {
  s.tap(key, ms, mods);
}

// A "More" button opening a menu; the items come from the test.
struct MenuScene {
  // Needed by SubmenuScene, which fills in items in its own constructor.
  MenuScene() = default;
  explicit MenuScene(std::function<void(Ui&)> f) : items(std::move(f)) {}

  std::function<void(Ui&)> items;
  Id menu_id;
  Response shown;
  // Counts passes, not frames: a frame that is built twice runs the content twice while the menu
  // is open.
  int runs = 0;
  // One entry for each pass, read after the menu was built, so false means that the menu claimed
  // the right arrow.
  std::vector<bool> later_saw_right;

  void operator()(Ui& ui) {
    Response more = box(ui, kMore, Rect::from_xywh(100, 100, 80, 20), clicks());
    Menu m = ui.menu(more);
    // Read before show(), which consumes the menu.
    menu_id = m.id;
    shown = std::move(m).show([this](Ui& panel) {
      ++runs;
      items(panel);
    });
    later_saw_right.push_back(ui.key_pressed(NamedKey::ArrowRight));
  }
};

// Builds frames 0 and 10 and opens the menu by clicking its button at 20.
void open_menu(FloatScreen& s, MenuScene& scene) {
  s.frame(0, std::ref(scene));
  s.frame(10, std::ref(scene));
  s.click(kMore, 20);
  s.frame(20, std::ref(scene));
  // Callers rely on focus being inside the menu once this frame is done; the key test asserts it
  // straight away.
  s.frame(30, std::ref(scene));
}

TEST(MenuTest, OpensBelowItsAnchorStartAligned) {
  FloatScreen s;
  MenuScene scene{[](Ui& m) { m.menu_item("Open").show(); }};
  open_menu(s, scene);
  ASSERT_TRUE(s.built(scene.menu_id));
  const frame::Node& panel = s.node(scene.menu_id.value);
  EXPECT_EQ(panel.variant, style::Variant("menu"));
  EXPECT_EQ(panel.access->role, access::AccessRole::Menu);
  // The button spans y 100 to 120, and a gap of 4 puts the panel at 124 with its left edge on the
  // button's.
  EXPECT_EQ(s.rect(scene.menu_id)->min, (Vec2{100, 124}));
}

TEST(MenuTest, TwoMenusAtOneCallSiteGetDifferentIds) {
  FloatScreen s;
  std::vector<Id> ids;
  s.frame(0, [&](Ui& ui) {
    Response more = box(ui, kMore, Rect::from_xywh(0, 0, 10, 10), clicks());
    // Same anchor and same line of code, so only the repetition can tell the two ids apart.
    for (int i = 0; i < 2; ++i) ids.push_back(ui.menu(more).id);
  });
  EXPECT_NE(ids[0], ids[1]);
}

TEST(MenuTest, UnpairedEndPanelStops) {
  FloatScreen s;
  // The death check runs the frame in a child process, so the stop does not end the test run.
  EXPECT_DEATH(s.frame(0, [](Ui& ui) { build_state::end_panel(ui); }),
               "end_panel pairs with a begin_panel");
}

// Open, Recent (a submenu of two files), Close.
struct SubmenuScene : MenuScene {
  SubmenuScene() {
    items = [](Ui& m) {
      m.menu_item("Open").show();
      m.menu_item("Recent")
          .submenu([](Ui& sub) {
            sub.menu_item("a.txt").show();
            sub.menu_item("b.txt").show();
          })
          .show();
      m.menu_item("Close").show();
    };
  }
};

TEST(MenuTest, SubmenuOpensAfterARestAndClosesOnASibling) {
  FloatScreen s;
  SubmenuScene scene;
  open_menu(s, scene);
  const Id recent = named(s, "Recent");
  s.move_to(s.center(recent), 100);
  FrameOutput out = s.frame(100, std::ref(scene));
  // No further input may arrive while the pointer rests, so without this request nothing would
  // build the frame that opens the submenu.
  EXPECT_EQ(out.wake_after, std::chrono::milliseconds(200)) << "a frame is asked for";
  // 199 ms after the move at 100, one short of the rest; the frame at 300 reaches it.
  s.frame(299, std::ref(scene));
  EXPECT_EQ(named(s, "a.txt"), Id{});
  s.frame(300, std::ref(scene));
  s.frame(310, std::ref(scene));
  const Id file = named(s, "a.txt");
  ASSERT_NE(file, Id{});
  EXPECT_EQ(s.focused(), recent) << "opened by the pointer: focus stays on the item";

  // Into the submenu: it stays open.
  s.move_to(s.center(file), 400);
  s.frame(400, std::ref(scene));
  // 300 ms have passed since the pointer left the parent item, longer than the rest, so the
  // submenu is not held open by mere delay.
  s.frame(700, std::ref(scene));
  EXPECT_NE(named(s, "a.txt"), Id{});

  // A sibling without a submenu closes it after the same rest.
  s.move_to(s.center(named(s, "Close")), 800);
  s.frame(800, std::ref(scene));
  // Again 199 ms after the move at 800, so the submenu must still be there.
  s.frame(999, std::ref(scene));
  EXPECT_NE(named(s, "a.txt"), Id{});
  s.frame(1000, std::ref(scene));
  s.frame(1010, std::ref(scene));
  EXPECT_EQ(named(s, "a.txt"), Id{});
}

TEST(MenuTest, ReopenedMenuStartsFresh) {
  FloatScreen s;
  SubmenuScene scene;
  open_menu(s, scene);
  s.move_to(s.center(named(s, "Recent")), 100);
  s.frame(100, std::ref(scene));
  s.frame(300, std::ref(scene));
  s.frame(310, std::ref(scene));
  ASSERT_NE(named(s, "a.txt"), Id{});
  // Each Escape closes one level, innermost first, so two are needed to close everything.
  s.tap(NamedKey::Escape, 400);  // the submenu
  s.frame(400, std::ref(scene));
  s.tap(NamedKey::Escape, 410);  // the menu
  s.frame(410, std::ref(scene));
  ASSERT_FALSE(s.built(scene.menu_id));
  s.frame(420, std::ref(scene));
  EXPECT_EQ(s.focused(), kMore) << "focus back on the widget it was opened from";
  // The pointer was still over Recent, where it had rested long enough to open the submenu, so it
  // is moved away before the button is clicked.
  s.move_to({700, 500}, 430);
  s.click(kMore, 430);
  s.frame(430, std::ref(scene));
  s.frame(440, std::ref(scene));
  EXPECT_TRUE(s.built(scene.menu_id));
  // Only 10 ms have passed since the click, far less than the rest, so a submenu seen here could
  // only be left over from the first opening.
  EXPECT_EQ(named(s, "a.txt"), Id{});
}

TEST(MenuTest, KeysMoveOpenAndCloseAndClaimOnlyWhatTheyUse) {
  FloatScreen s;
  SubmenuScene scene;
  open_menu(s, scene);
  ASSERT_EQ(s.focused(), named(s, "Open")) << "focus moves into a menu that opens";

  // Right on a plain item of a root menu outside a bar is left for others.
  scene.later_saw_right.clear();
  s.tap(NamedKey::ArrowRight, 100);
  s.frame(100, std::ref(scene));
  // Comparing the whole vector also requires that the unused key caused no second pass.
  EXPECT_EQ(scene.later_saw_right, std::vector<bool>{true});

  s.tap(NamedKey::ArrowDown, 110);
  s.frame(110, std::ref(scene));
  s.frame(120, std::ref(scene));
  ASSERT_EQ(s.focused(), named(s, "Recent"));
  EXPECT_TRUE(s.state().interaction.focus_visible);

  scene.later_saw_right.clear();
  s.tap(NamedKey::ArrowRight, 150);
  s.frame(150, std::ref(scene));
  // Only the first pass is checked, since opening a submenu may build the frame again.
  EXPECT_EQ(scene.later_saw_right.front(), false) << "claimed";
  s.frame(160, std::ref(scene));
  s.frame(170, std::ref(scene));
  const Id file = named(s, "a.txt");
  ASSERT_NE(file, Id{});
  EXPECT_EQ(s.focused(), file) << "opened by keys: focus moves in";

  s.tap(NamedKey::ArrowLeft, 200);
  s.frame(200, std::ref(scene));
  s.frame(210, std::ref(scene));
  EXPECT_EQ(named(s, "a.txt"), Id{});
  EXPECT_TRUE(s.built(scene.menu_id));
  EXPECT_EQ(s.focused(), named(s, "Recent"));

  // Typing moves by mnemonic.
  s.type("C", 220);
  s.frame(220, std::ref(scene));
  s.frame(230, std::ref(scene));
  EXPECT_EQ(s.focused(), named(s, "Close"));
}

TEST(MenuItemTest, CheckFlipsOnceInAFrameBuiltTwiceAndKeepsTheMenuOpen) {
  FloatScreen s;
  bool wrap = false;
  std::vector<bool> changed;
  MenuScene scene{
      [&](Ui& m) { changed.push_back(m.menu_item("Wrap").checked(wrap).show().changed); }};
  open_menu(s, scene);
  changed.clear();
  s.click(named(s, "Wrap"), 100);
  // Both passes see the same click. If each flipped the value, wrap would end up false again.
  s.twice(100, std::ref(scene));
  EXPECT_TRUE(wrap);
  EXPECT_EQ(changed, (std::vector<bool>{true, false})) << "the pass that flipped it reports it";
  s.frame(110, std::ref(scene));
  EXPECT_TRUE(s.built(scene.menu_id));
  EXPECT_EQ(s.node(named(s, "Wrap").value).access->other_optional_states[0], true);
}

TEST(MenuItemTest, RadioReportsOnceAndRebuilds) {
  FloatScreen s;
  int choice = 0;
  struct Report {
    bool clicked, changed;
  };
  std::vector<Report> reports;
  MenuScene scene{[&](Ui& m) {
    for (int i = 0; i < 2; ++i) {
      Response r = m.menu_item(i == 0 ? "Light" : "Dark")
                       .radio(choice == i, [&choice, i] { choice = i; })
                       .show();
      // Clicked and changed are recorded apart because picking the current choice again is a click
      // without a change.
      if (r.clicked || r.changed) reports.push_back({r.clicked, r.changed});
    }
  }};
  open_menu(s, scene);
  const int before = s.passes_built;
  s.click(named(s, "Dark"), 100);
  s.frame(100, std::ref(scene));
  EXPECT_EQ(s.passes_built - before, 2) << "the new choice shows in the same frame";
  EXPECT_EQ(choice, 1);
  // The content ran twice in that frame, yet the click is reported by one pass only.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].changed);
  reports.clear();
  // This click works only because choosing a radio item left the menu open.
  s.click(named(s, "Dark"), 110);
  s.frame(110, std::ref(scene));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].clicked);
  EXPECT_FALSE(reports[0].changed) << "already selected";
}

TEST(MenuItemTest, EmptySlotsFollowAMarkFromTheNextFrame) {
  FloatScreen s;
  bool on = true, marked = false;
  MenuScene scene{[&](Ui& m) {
    m.menu_item("One").show();
    if (marked) {
      m.menu_item("Two").checked(on).show();
    } else {
      m.menu_item("Two").show();
    }
    m.menu_item("Three").show();
  }};
  open_menu(s, scene);
  auto children = [&](const char* row) { return s.node(named(s, row).value).children.size(); };
  // The single child is the label; a row with a slot has two, the slot first and the label at
  // index 1.
  EXPECT_EQ(children("One"), 1u) << "no marks, no slots";
  marked = true;
  std::vector<std::size_t> in_pass;  // One's children in each pass of the frame
  s.frame(100, [&](Ui& ui) {
    scene(ui);
    const auto& frame = *s.state().frame;
    // The id comes from the last finished frame and is looked up in the one being built, which
    // works because an item keeps its id between frames.
    in_pass.push_back(frame.nodes[*frame.find(named(s, "One"))].children.size());
  });
  // One is built before Two, so in this pass the menu has not yet met the mark that calls for
  // slots.
  EXPECT_EQ(in_pass.front(), 1u) << "no slot in the first pass the mark shows in";
  EXPECT_EQ(children("Two"), 2u);
  s.frame(110, std::ref(scene));
  EXPECT_EQ(children("One"), 2u);
  EXPECT_EQ(children("Three"), 2u);
  auto label_x = [&](const char* row) {
    const frame::Node& n = s.node(named(s, row).value);
    return s.rect(s.retained().tree.nodes[n.children.at(1)].id)->min.x;
  };
  EXPECT_EQ(label_x("One"), label_x("Two")) << "the labels line up";
}

TEST(MenuItemTest, ClosedMenuRunsForShortcutsOnly) {
  const Key s_key = Key::from_char(U's');
  {
    // An item fires on its shortcut while its menu is closed; a disabled one never does.
    FloatScreen s;
    int saves = 0, exports = 0;
    MenuScene scene{[&](Ui& m) {
      if (m.menu_item("Save").shortcut(kCtrl, s_key).clicked()) ++saves;
      if (m.menu_item("Export").shortcut(kCtrl, Key::from_char(U'e')).enabled(false).clicked())
        ++exports;
    }};
    s.frame(0, std::ref(scene));
    press(s, s_key, kControlKey, 10);
    press(s, Key::from_char(U'e'), kControlKey, 10);
    // Two passes see the same key press, and the item must still fire only once.
    s.twice(10, std::ref(scene));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(exports, 0);
    EXPECT_FALSE(s.built(scene.menu_id)) << "the closed menu stays closed";
    const int runs = scene.runs;
    s.frame(20, std::ref(scene));
    // A closed menu has to run its content to learn which shortcuts exist, here once for the
    // frame.
    EXPECT_EQ(scene.runs, runs + 1) << "run every frame while closed";
  }
  {
    // Only the disabled item has a shortcut: it still counts.
    FloatScreen s;
    MenuScene scene{
        [&](Ui& m) { m.menu_item("Export").shortcut(kCtrl, s_key).enabled(false).show(); }};
    s.frame(0, std::ref(scene));
    s.frame(10, std::ref(scene));
    const int runs = scene.runs;
    s.frame(20, std::ref(scene));
    EXPECT_EQ(scene.runs, runs + 1);
  }
  {
    // Without shortcuts: run once to learn that, then not at all, also after it was open.
    FloatScreen s;
    MenuScene scene{[](Ui& m) { m.menu_item("Open").show(); }};
    s.frame(0, std::ref(scene));
    s.frame(10, std::ref(scene));
    EXPECT_EQ(scene.runs, 1);
    s.click(kMore, 20);
    s.frame(20, std::ref(scene));
    // Taken while the menu is open, so the frame that closes it and the one after it must both add
    // no run.
    const int open_runs = scene.runs;
    s.tap(NamedKey::Escape, 30);
    s.frame(30, std::ref(scene));
    s.frame(40, std::ref(scene));
    EXPECT_EQ(scene.runs, open_runs);
  }
}

TEST(MenuItemTest, PlainItemClosesTheWholeChain) {
  FloatScreen s;
  int picked = 0;
  SubmenuScene scene;
  // Replaces the items set by the constructor, so the submenu can count its clicks.
  scene.items = [&](Ui& m) {
    m.menu_item("Recent")
        .submenu([&](Ui& sub) {
          if (sub.menu_item("a.txt").clicked()) ++picked;
        })
        .show();
  };
  open_menu(s, scene);
  s.click(named(s, "Recent"), 100);  // activating opens the submenu
  s.frame(100, std::ref(scene));
  // Just 10 ms after the click, so the submenu opened through activation and not through the 200
  // ms rest.
  s.frame(110, std::ref(scene));
  ASSERT_NE(named(s, "a.txt"), Id{});
  s.click(named(s, "a.txt"), 200);
  s.frame(200, std::ref(scene));
  EXPECT_EQ(picked, 1);
  // The parent menu is gone in the very frame of the click, and the next frame checks that it does
  // not come back.
  EXPECT_FALSE(s.built(scene.menu_id));
  s.frame(210, std::ref(scene));
  EXPECT_FALSE(s.built(scene.menu_id));
}

}  // namespace
}  // namespace tovu_ui::widget::menu
