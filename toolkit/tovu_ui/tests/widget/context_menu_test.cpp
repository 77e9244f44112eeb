/*
 * Opens a context menu on a row by secondary click and by keys, and checks where its corner lands,
 * that an item acts once and closes it, and how a menu bar moves to a neighbouring menu. RowScene
 * is the build function for the row tests and keeps what they ask about afterwards: whether the
 * menu was shown and how often its item was clicked. Input is sent between frames, so its effect
 * shows in the frames that follow.
 */
#include "tovu_ui/widget/context_menu.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/menu/bar.h"
#include "tovu_ui/widget/menu_item.h"

namespace tovu_ui::widget::context_menu {
namespace {

namespace input = tovu_core::input;

using testing::box;
using testing::clicks;
using testing::FloatScreen;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;

constexpr Id kRow{0x70};
// The centre is (100 + 200 / 2, 100 + 40 / 2) = (200, 120), the corner expected when the pointer
// is outside.
constexpr Rect kRowAt = Rect::from_xywh(100, 100, 200, 40);

// Passed with std::ref, so that the frames change this object and not a copy.
struct RowScene {
  Id menu_id;
  int copies = 0;
  void operator()(Ui& ui) {
    Response row = box(ui, kRow, kRowAt, clicks());
    ContextMenu c = ui.context_menu(row);
    // The menu's id is the second count of the context menu's id.
    menu_id = Id{0};
    // The callback runs just while the menu is shown. The id is cleared before it, so a closed
    // menu leaves 0 behind and open() tells the state of the last build.
    std::move(c).show([&](Ui& m) {
      menu_id = m.parent_id;
      if (m.menu_item("Copy").clicked()) ++copies;
    });
  }
  bool open() const { return menu_id != Id{0}; }
};

// The pointer is moved first, so that the row is under it when the button goes down.
void secondary_click(FloatScreen& s, Vec2 at, int ms) {
  s.move_to(at, ms);
  s.event(input::PointerPressed{input::PointerButton::secondary(), at}, ms);
  s.event(input::PointerReleased{input::PointerButton::secondary(), at}, ms);
}

TEST(ContextMenuTest, SecondaryClickOpensWithItsCornerAtTheClick) {
  FloatScreen s;
  RowScene scene;
  s.frame(0, std::ref(scene));
  s.click(kRow, 10);  // focus to give back later
  s.frame(10, std::ref(scene));
  secondary_click(s, {150, 120}, 20);
  // The frame is built twice to show that one click is not acted on again in the repeat.
  s.twice(20, std::ref(scene));
  ASSERT_TRUE(scene.open());
  s.frame(30, std::ref(scene));
  EXPECT_EQ(s.rect(scene.menu_id)->min, (Vec2{150, 120}));
  EXPECT_EQ(s.state().overlays.focus_before.size(), 1u) << "opened once";
  EXPECT_TRUE(access::slice_contains(access::actions::ShowContextMenu{},
                                     s.node(kRow.value).access->actions));
  // An item closes it, and it stays closed.
  s.click(s.retained().tree.nodes[s.node(scene.menu_id.value).children.at(0)].id, 40);
  s.frame(40, std::ref(scene));
  EXPECT_EQ(scene.copies, 1);
  s.frame(50, std::ref(scene));
  EXPECT_FALSE(scene.open());
}

// F10 counts only with shift, and the row must have focus. In that case a pointer inside the row
// gives the corner, and one outside it gives way to the row's centre.
TEST(ContextMenuTest, KeysOpenAtThePointerInsideElseAtTheCentre) {
  const Modifiers shift{true, false, false, false};
  const struct {
    const char* what;
    NamedKey key;
    Modifiers mods;
    bool focused;
    Vec2 pointer;
    std::optional<Vec2> corner;
  } cases[] = {
      {"menu key, pointer inside", NamedKey::ContextMenu, {}, true, {120, 110}, Vec2{120, 110}},
      {"shift+F10, pointer outside", NamedKey::F10, shift, true, {500, 500}, Vec2{200, 120}},
      {"F10 alone", NamedKey::F10, {}, true, {120, 110}, std::nullopt},
      {"shift+F10 without focus", NamedKey::F10, shift, false, {120, 110}, std::nullopt},
  };
  for (const auto& c : cases) {
    FloatScreen s;
    RowScene scene;
    s.frame(0, std::ref(scene));
    if (c.focused) s.click(kRow, 5);
    s.frame(10, std::ref(scene));
    s.move_to(c.pointer, 20);
    s.tap(c.key, 20, c.mods);
    // The first frame takes in the key, the second gives the opened menu its place.
    s.frame(20, std::ref(scene));
    s.frame(30, std::ref(scene));
    ASSERT_EQ(scene.open(), c.corner.has_value()) << c.what;
    if (c.corner) {
      EXPECT_EQ(s.rect(scene.menu_id)->min, *c.corner) << c.what;
    }
  }
}

// With the order file, edit, view, Next from view gives file and Previous from file gives view.
// Id{9} is not in the bar, so nothing opens and no second pass is asked for.
TEST(MenuBarTest, SwitchMenuWraps) {
  const Id bar{0xBA}, file{1}, edit{2}, view{3};
  const struct {
    Id from;
    menu::bar::Direction direction;
    std::optional<Id> open;
  } cases[] = {
      {view, menu::bar::Direction::Next, file},
      {file, menu::bar::Direction::Previous, view},
      {file, menu::bar::Direction::Next, edit},
      {Id{9}, menu::bar::Direction::Next, std::nullopt},
  };
  for (const auto& c : cases) {
    FloatScreen s;
    bool discard = false;
    std::optional<Id> open;
    s.frame(0, [&](Ui& ui) {
      ui.memory<menu::bar::BarMemory>(menu::bar::bar_state_id(bar), [&](menu::bar::BarMemory& m) {
        m.menus = {file, edit, view};
      });
      menu::bar::switch_menu(ui, bar, c.from, c.direction);
      // Read within the build, while the pass that made the request is still running.
      discard = s.state().discard_requested;
      open = ui.memory<menu::bar::BarMemory>(menu::bar::bar_state_id(bar),
                                             [](menu::bar::BarMemory& m) { return m.open; });
    });
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(discard, c.open.has_value());
  }
}

}  // namespace
}  // namespace tovu_ui::widget::context_menu
