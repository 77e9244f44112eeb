/*
 * Drives a dropdown through simulated frames with real layout and checks its open list: highlight,
 * scrolling, keys, pointer, search and placement. ListScreen holds the inputs a test may change
 * and rebuilds the dropdown from them in each frame, and a choice made in the list comes back
 * through the same value. A test changes those inputs first, then calls open(), then repeats one
 * pattern: send an event stamped 16 ms ahead, build a frame at that time, read the memory or the
 * laid-out rectangles. Opening and closing are checked only after settle() has built a few more
 * frames.
 */
#include "tovu_ui/widget/dropdown/option_list.h"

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

std::vector<std::string> numbered(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("Option " + std::to_string(i));
  return out;
}

// A dropdown laid out for real, its field near the top left unless moved.
struct ListScreen : ChoiceScreen {
  // A hundred rows of 24 px are far taller than the eight-row list, and option 40 starts 960 px
  // down, so opening on the default value has to scroll.
  std::vector<std::string> choices = numbered(100);
  std::string value = "Option 40";
  bool searchable = false;
  float top = 20;
  Response field;
  // One entry per build pass of the latest frame, since a frame may run its build closure more
  // than once; front() is therefore the answer of the first pass.
  std::vector<bool> changes;
  // Time of the last frame in ms. Tests stamp events with now + 16 and then build at now + 16, so
  // time only moves forward.
  int now = 0;
  FrameOutput out;

  ListScreen() {
    build_twice = false;
    state().pieces = std::make_unique<FramePieces>();
  }
  // Clearing the changes first keeps the passes of an earlier frame out of front().
  void at(int ms) {
    now = ms;
    changes.clear();
    out = frame(ms, [&](Ui& ui) {
      ui.node()
          .style([&](style::Style s) {
            s.padding = style::Sides{top, 20, 20, 20};
            s.align_items = style::Align::Start;
            return s;
          })
          .show_children([&](Ui& inside) {
            auto d = inside.dropdown(value, choices).name("Version").style([](style::Style s) {
              return std::move(s.with_width(layout::Size::fixed(200)));
            });
            // Only the chosen branch runs, so the builder is moved from just when the field is
            // searchable.
            field = searchable ? std::move(d).searchable("Find a version").show() : d.show();
            changes.push_back(field.changed);
            return 0;
          });
    });
  }
  // Three frames without new input, each 16 ms on, let opening, closing and scrolling reach the
  // retained layout. Starting from 0 they fall at 16, 32 and 48.
  void settle() {
    for (int i = 0; i < 3; ++i) at(now + 16);
  }
  // The field must be laid out before the click, because its rectangle supplies the point to
  // click. Frames run at 0, 16, 32 and 48, the click and its frame come at 64, and three settling
  // frames end at 112.
  void open() {
    at(0);
    settle();
    click_at(field.rect->center(), now + 16);
    at(now + 16);
    settle();
  }
  // Derived from the response of the last frame, so at least one frame must have been built.
  ChoiceIds ids() const { return ChoiceIds::from(field.id); }
  // Returns a copy, so a test can look at the memory but not alter it; call it again after each
  // frame.
  ChoiceMemory memory() { return state().memory.get_or_default<ChoiceMemory>(ids().state); }
  std::optional<Rect> rect(Id id) { return retained().rect_of(id); }
  bool is_open() { return rect(ids().choices).has_value(); }
};

// The highlighted row must lie wholly inside the list, so both its top and its bottom edge are
// compared.
TEST(DropdownList, OpensOnTheValueHighlightedAndScrolledIntoView) {
  ListScreen s;
  s.open();
  ASSERT_TRUE(s.is_open());
  EXPECT_EQ(s.memory().highlight, 40u);
  const std::optional<Rect> row = s.rect(s.ids().option(40));
  const std::optional<Rect> list = s.rect(s.ids().option_list);
  ASSERT_TRUE(row && list);
  EXPECT_GE(row->min.y, list->min.y);
  EXPECT_LE(row->max.y, list->max.y);
  EXPECT_EQ(s.node(s.ids().option(40).value).variant, style::Variant("highlighted"));
  EXPECT_EQ(list->height(), 8 * 24 + 2) << "max rows of 24 px and the border";
}

// From 40, ArrowDown gives 41 and PageDown adds 8, the number of rows in view, giving 49.
TEST(DropdownList, KeysMoveAndEnterChoosesAndChoosingTheValueChangesNothing) {
  ListScreen s;
  s.open();
  s.key(NamedKey::ArrowDown, s.now + 16);
  s.at(s.now + 16);
  EXPECT_EQ(s.memory().highlight, 41u);
  EXPECT_TRUE(s.claimed(NamedKey::ArrowDown));
  s.key(NamedKey::PageDown, s.now + 16);
  s.at(s.now + 16);
  EXPECT_EQ(s.memory().highlight, 49u);
  s.key(NamedKey::Enter, s.now + 16);
  s.at(s.now + 16);
  EXPECT_EQ(s.value, "Option 49");
  EXPECT_TRUE(s.changes.front()) << "a repeated pass reports the change once";
  s.settle();
  EXPECT_FALSE(s.is_open());

  // Enter on the value already chosen still closes the list.
  ListScreen t;
  t.open();
  t.key(NamedKey::Enter, t.now + 16);
  t.at(t.now + 16);
  t.settle();
  EXPECT_FALSE(t.is_open());
  EXPECT_EQ(t.value, "Option 40");
}

TEST(DropdownList, AClickOnAnOptionChoosesItAndARestingPointerKeepsTheKeysHighlight) {
  ListScreen s;
  s.open();
  // Option 40 was brought up from below, so it is the last row in view; 39 sits above it.
  ASSERT_TRUE(s.rect(s.ids().option(39)));
  // Copied as a value, so the later click goes to the same spot whatever the highlight has done
  // since.
  const Rect row = *s.rect(s.ids().option(39));
  ASSERT_TRUE(s.rect(s.ids().option_list)->contains(row.center()));
  s.move(row.center(), s.now + 16);
  s.at(s.now + 16);
  EXPECT_EQ(s.memory().highlight, 39u) << "a moving pointer highlights";
  s.key(NamedKey::ArrowDown, s.now + 16);
  s.at(s.now + 16);
  // A second frame with no pointer event shows that the pointer still lying over 39 does not take
  // the highlight back from 40.
  s.at(s.now + 16);
  EXPECT_EQ(s.memory().highlight, 40u) << "the pointer rests, the keys' highlight stays";
  // The option under the pointer wins over the highlighted one: 39 is chosen although 40 is
  // highlighted.
  s.click_at(row.center(), s.now + 16);
  s.at(s.now + 16);
  EXPECT_EQ(s.value, "Option 39");
  s.settle();
  EXPECT_FALSE(s.is_open());
}

TEST(DropdownList, SearchFiltersTrimmedAndLowerCasedOrSaysNoMatches) {
  ListScreen s;
  s.searchable = true;
  s.choices = {"2.2074", "2.113", "1.9", "2.2 Beta"};
  s.value = "1.9";
  s.open();
  ASSERT_TRUE(s.is_open());
  s.focus(s.ids().search);
  s.type("  BETA ", s.now + 16);
  s.at(s.now + 16);
  s.settle();
  EXPECT_EQ(s.memory().search, "  BETA ");
  // The highlight is a position among the matches, while option ids use the index in the full
  // list: the only match has position 0 but id option(3).
  EXPECT_EQ(s.memory().highlight, 0u);
  EXPECT_TRUE(s.rect(s.ids().option(3)).has_value());
  EXPECT_FALSE(s.rect(s.ids().option(0)).has_value());

  // The letter is added to the text already there, and "beta x" matches none of the choices.
  s.type("x", s.now + 16);
  s.at(s.now + 16);
  s.settle();
  bool no_matches = false;
  for (const frame::Node& n : s.retained().tree.nodes) {
    if (const auto* t = std::get_if<frame::content::Text>(&n.content)) {
      no_matches |= t->text == "No matches";
    }
  }
  EXPECT_TRUE(no_matches);
}

// The option drawn highlighted is the one Enter takes and the one the field names as its active
// descendant, from the keystroke that filters the list on; moving it builds each frame once.
TEST(DropdownList, TheHighlightIsWhatEnterTakesAndTheFieldNamesIt) {
  struct Case {
    std::vector<NamedKey> keys;  // after typing "2.1"
    // Index into the full list of choices, not a position among the matches.
    std::size_t taken;
  };
  const Case cases[] = {
      {{}, 2}, {{NamedKey::ArrowDown}, 3}, {{NamedKey::ArrowDown, NamedKey::ArrowUp}, 2}};
  for (const Case& c : cases) {
    ListScreen s;
    s.searchable = true;
    s.choices = {"2.2074", "2.0", "2.113", "2.1", "1.9"};
    s.value = "1.9";
    s.open();
    ASSERT_TRUE(s.is_open());
    // Collects every highlighted node, so comparing with a single id also proves that no second
    // row is highlighted.
    auto highlighted = [&] {
      std::vector<Id> out;
      for (const frame::Node& n : s.retained().tree.nodes) {
        if (n.variant == style::Variant("highlighted")) out.push_back(n.id);
      }
      return out;
    };
    auto named = [&] { return s.node(s.ids().field.value).access->active_descendant; };
    EXPECT_EQ(highlighted(), std::vector<Id>{s.ids().option(4)});
    EXPECT_EQ(named(), s.ids().option(4));
    s.focus(s.ids().search);
    for (const char* typed : {"2", ".", "1"}) {
      s.type(typed, s.now + 16);
      s.at(s.now + 16);
      // "2" and "2." still match 2.2074 at index 0; "2.1" drops it and 2.0, which leaves 2.113 at
      // index 2 as the first match.
      const std::size_t first = std::string(typed) == "1" ? 2 : 0;
      EXPECT_EQ(highlighted(), std::vector<Id>{s.ids().option(first)}) << typed;
      EXPECT_EQ(named(), s.ids().option(first)) << typed;
    }
    // Filtered: 2.113 and 2.1 are visible, at positions 0 and 1.
    std::size_t position = 0;
    for (NamedKey k : c.keys) {
      // The position is unsigned, so a case must not press ArrowUp at position 0; the one that
      // goes up has gone down first.
      position = k == NamedKey::ArrowDown ? position + 1 : position - 1;
      const std::size_t option = position == 0 ? 2 : 3;
      s.key(k, s.now + 16);
      s.at(s.now + 16);
      EXPECT_EQ(highlighted(), std::vector<Id>{s.ids().option(option)});
      EXPECT_EQ(named(), s.ids().option(option));
      EXPECT_EQ(s.out.passes, 1) << "the field names the new option in the same pass";
    }
    s.key(NamedKey::Enter, s.now + 16);
    s.at(s.now + 16);
    s.settle();
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(s.value, s.choices[c.taken]);
  }
}

TEST(DropdownList, ListIsRowsHighAndFlipsAboveOrShrinksNearTheBottom) {
  struct Case {
    int options;
    float top;
    float height;
    bool above;
  };
  // Three options need 3 * 24 + 2 = 74 px; a hundred are capped at eight rows, 194 px.
  const Case cases[] = {
      {3, 20, 3 * 24 + 2, false},
      {100, 20, 8 * 24 + 2, false},
      {100, 500, 8 * 24 + 2, true},  // room above, none below
  };
  for (const Case& c : cases) {
    ListScreen s;
    s.choices = numbered(c.options);
    s.value = "Option 0";
    s.top = c.top;
    s.open();
    ASSERT_TRUE(s.is_open()) << c.options;
    const Rect list = *s.rect(s.ids().option_list);
    EXPECT_EQ(list.height(), c.height) << c.options << " at " << c.top;
    // The list counts as above when its bottom edge is no lower than the top of the field.
    EXPECT_EQ(list.max.y <= s.field.rect->min.y, c.above) << c.options << " at " << c.top;
  }
  // A short window: the list shrinks to the room there is, never below one row.
  ListScreen tiny;
  // With the window 60 px high and the field starting at 20, less than a row is left, so the
  // height stops at 24 px.
  tiny.viewport = Rect::from_xywh(0, 0, 400, 60);
  tiny.open();
  ASSERT_TRUE(tiny.is_open());
  EXPECT_EQ(tiny.rect(tiny.ids().option_list)->height(), 24);
}

}  // namespace
}  // namespace tovu_ui::widget::dropdown
