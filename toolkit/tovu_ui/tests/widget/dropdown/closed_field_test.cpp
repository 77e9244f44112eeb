/*
 * Drives a closed dropdown with arrows, wheel, clicks and an access action, and checks its value,
 * its change reports and its nodes. FieldScreen puts the field inside a scrolling page, so a wheel
 * turn the field leaves alone has somewhere to go. start() must run before input is sent, as it
 * gives both nodes their places. Frames are built twice, so a step taken again in the repeat would
 * show up as a wrong value or a second change.
 */
#include "tovu_ui/widget/dropdown/closed_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovu_ui/tests/widget/choice_screen.h"
#include "tovu_ui/widget/choice_access.h"
#include "tovu_ui/widget/dropdown.h"

namespace tovu_ui::widget::dropdown {
namespace {

using testing::ChoiceScreen;
using testing::NamedKey;
using ui::Ui;

constexpr std::uint64_t kPage = 50;

// A closed dropdown at (100, 100, 160, 24) inside a page that scrolls.
struct FieldScreen : ChoiceScreen {
  std::vector<std::string> choices = {"apple", "banana", "cherry", "damson", "elder"};
  std::string value = "cherry";
  bool enabled = true;
  Response field;
  Response page;
  // Holds one entry per pass of the last frame, so two while build_twice is set.
  std::vector<bool> changes;

  void at(int ms) {
    changes.clear();
    frame(ms, [&](Ui& ui) {
      Senses scrolls;
      scrolls.scroll = true;
      auto [p, inside] = ui::testing::node(ui, kPage, scrolls).begin();
      page = p;
      field = inside.dropdown(value, choices).placeholder("Pick a fruit").enabled(enabled).show();
      changes.push_back(field.changed);
    });
  }
  void start() {
    at(0);
    // The field's id is known only after a first frame. The second frame then runs with the places
    // set here.
    place(Id{kPage}, Rect::from_xywh(0, 0, 800, 600));
    place(field.id, Rect::from_xywh(100, 100, 160, 24));
    at(1);
  }
  float remainder() {
    return state().memory.get_or_default<ChoiceMemory>(ChoiceIds::from(field.id).state)
        .wheel_remainder;
  }
};

TEST(DropdownField, ArrowsStepWithoutWrapAndAValueOutsideJumpsToAnEnd) {
  struct Case {
    std::string value;
    NamedKey key;
    bool focused;
    std::string after;
    bool changed;
    bool claimed;
  };
  // From "cherry" an arrow moves to the neighbour. At an end the value stays, but the key is still
  // claimed. "kiwi" is no choice, so down goes to the first and up to the last. Without focus the
  // key is left unclaimed.
  const Case cases[] = {
      {"cherry", NamedKey::ArrowDown, true, "damson", true, true},
      {"cherry", NamedKey::ArrowUp, true, "banana", true, true},
      {"elder", NamedKey::ArrowDown, true, "elder", false, true},
      {"apple", NamedKey::ArrowUp, true, "apple", false, true},
      {"kiwi", NamedKey::ArrowDown, true, "apple", true, true},
      {"kiwi", NamedKey::ArrowUp, true, "elder", true, true},
      {"cherry", NamedKey::ArrowDown, false, "cherry", false, false},
  };
  for (const Case& c : cases) {
    FieldScreen s;
    s.value = c.value;
    s.start();
    if (c.focused) s.focus(s.field.id);
    s.key(c.key, 10);
    s.at(10);
    const std::string what = c.value + " " + std::string(tovu_core::input::named_key_name(c.key));
    EXPECT_EQ(s.value, c.after) << what;
    // The first pass reports the change; the repeat must neither step nor report again.
    EXPECT_EQ(s.changes, (std::vector<bool>{c.changed, false})) << what;
    EXPECT_EQ(s.claimed(c.key), c.claimed) << what;
    EXPECT_FALSE(s.state().overlays.records.size()) << "stepping never opens the list";
  }
}

// One step takes 40 pixels. 30 is too little and is kept; 30 + 30 = 60 gives one step and leaves
// 20; 20 - 100 = -80 gives two steps back, from damson to banana.
TEST(DropdownField, WheelStepsByWholeLinesAndKeepsTheRest) {
  FieldScreen s;
  s.start();
  s.move({150, 110}, 5);
  // This frame makes the field hovered before the wheel turns. Without it the turn would go to the
  // page.
  s.at(5);
  s.wheel({150, 110}, 30, 10);
  s.at(10);
  EXPECT_EQ(s.value, "cherry");
  EXPECT_EQ(s.remainder(), 30);
  s.wheel({150, 110}, 30, 20);
  s.at(20);
  EXPECT_EQ(s.value, "damson");
  EXPECT_EQ(s.remainder(), 20);
  EXPECT_EQ(s.changes.front(), true);
  s.wheel({150, 110}, -100, 30);
  s.at(30);
  EXPECT_EQ(s.value, "banana") << "-80 of the -100 turn back two steps";
  EXPECT_EQ(s.remainder(), 0);
}

TEST(DropdownField, TheWheelOverAFieldNotHoveredScrollsThePage) {
  FieldScreen s;
  s.start();
  // No pointer move or frame came before, so the field is not yet hovered and the page gets all 30
  // pixels.
  s.wheel({150, 110}, 30, 10);
  s.at(10);
  EXPECT_EQ(s.value, "cherry");
  EXPECT_EQ(s.page.scroll_delta.y, 30);
}

TEST(DropdownField, DisabledTakesNoKeysWheelOrClicks) {
  FieldScreen s;
  s.enabled = false;
  s.start();
  s.focus(s.field.id);
  s.key(NamedKey::ArrowDown, 10);
  s.move({150, 110}, 10);
  s.at(10);
  // 80 pixels would be two steps on an enabled field.
  s.wheel({150, 110}, 80, 20);
  s.click_at({150, 110}, 20);
  s.at(20);
  // Opening can also be asked for through an access action, without pointer or keys, so that way
  // is tried too. Two frames follow, to catch a list that would open late.
  s.ctx.request_action(s.field.id, access::actions::Expand{});
  s.at(30);
  s.at(40);
  EXPECT_EQ(s.value, "cherry");
  EXPECT_TRUE(s.state().overlays.records.empty()) << "the list never opens";
  EXPECT_TRUE(s.node(s.field.id.value).state.disabled);
}

TEST(DropdownField, ShowsTheLabelOrAMutedPlaceholderAndAChevronTurnedDown) {
  FieldScreen s;
  s.value = "kiwi";
  s.start();
  const frame::Node& text = s.child(s.field.id, 0);
  EXPECT_EQ(std::get<frame::content::Text>(text.content).text, "Pick a fruit");
  EXPECT_EQ(text.variant, style::Variant("muted"));
  const frame::Node& field = s.node(s.field.id.value);
  EXPECT_EQ(field.kind.builtin(), style::WidgetKind::Dropdown);
  EXPECT_EQ(field.access->role, access::AccessRole::ComboBox);
  EXPECT_EQ(field.access->name, "Pick a fruit");
  // "kiwi" is not among the choices, so the node reports no value and does not pass the
  // placeholder off as one.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(field.access->value));
  const frame::Node& chevron = s.child(s.field.id, 1);
  EXPECT_EQ(chevron.kind.builtin(), style::WidgetKind::DropdownChevron);
  // The same numbers as a quarter turn in f32, which makes the arrow point down.
  EXPECT_EQ(chevron.style->transform->a, -4.371139e-8f);
  EXPECT_EQ(chevron.style->transform->b, 1.0f);

  s.value = "banana";
  s.at(10);
  // Looked up again, because the frame at 10 has built new nodes.
  const frame::Node& shown = s.child(s.field.id, 0);
  EXPECT_EQ(std::get<frame::content::Text>(shown.content).text, "banana");
  EXPECT_FALSE(shown.variant);
  EXPECT_EQ(std::get<access::values::Text>(s.node(s.field.id.value).access->value).text, "banana");
}

}  // namespace
}  // namespace tovu_ui::widget::dropdown
