/*
 * Feeds keys and typed text to the key handling of an open dropdown list, without showing a
 * dropdown. KeysScreen calls open_list_keys in both passes of a frame and plays the part of the
 * caller: it hands in the highlight and takes over the moved one for the next frame. Highlights
 * are positions among the visible rows, while a chosen result names an option, and the two differ
 * once a filter is set.
 */
#include "tovu_ui/widget/dropdown/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovu_ui/tests/widget/choice_screen.h"

namespace tovu_ui::widget::dropdown {
namespace {

using testing::ChoiceScreen;
using testing::NamedKey;
using ui::Ui;

const Id kState{77};

// The keys of an open list over labels, read in frames built twice.
struct KeysScreen : ChoiceScreen {
  std::vector<std::string> labels = {"apple", "banana", "blueberry", "boysenberry", "cherry"};
  std::optional<std::vector<std::uint32_t>> filter;
  bool searchable = false;
  std::size_t highlight = 0;
  std::vector<OpenKeys> seen;

  OpenKeys at(int ms) {
    seen.clear();
    const LabelSource label = [&](std::size_t i) { return labels[i]; };
    frame(ms, [&](Ui& ui) {
      const VisibleOptions visible{labels.size(), filter};
      // The 3 is the number of rows that a page key moves.
      seen.push_back(open_list_keys(ui, {visible, label, kState, highlight, 3, searchable}));
    });
    // Taken over only after the frame, so both passes start from the same highlight. Changing it
    // between them would move twice for one key.
    if (seen.back().moved) highlight = seen.back().highlight;
    return seen.back();
  }
};

TEST(DropdownListKeys, ArrowsPagesHomeEndAndEnter) {
  struct Case {
    std::size_t from;
    NamedKey key;
    bool searchable;
    bool filtered;  // options 1, 3 and 4 only
    bool moved;
    std::size_t to;
    std::optional<std::size_t> chosen;
    bool claimed;
  };
  // Moves stop at the ends: PageDown from 3 would reach 6 and ends at 4. moved is true even when
  // the highlight stays, as with ArrowDown at 4. From 9 with three visible rows the start is first
  // cut to 2, and ArrowUp then gives 1.
  const Case cases[] = {
      {2, NamedKey::ArrowDown, false, false, true, 3, {}, true},
      {4, NamedKey::ArrowDown, false, false, true, 4, {}, true},
      {0, NamedKey::ArrowUp, false, false, true, 0, {}, true},
      {1, NamedKey::PageDown, false, false, true, 4, {}, true},
      {3, NamedKey::PageDown, false, false, true, 4, {}, true},
      {4, NamedKey::PageUp, false, false, true, 1, {}, true},
      {2, NamedKey::PageUp, false, false, true, 0, {}, true},
      {3, NamedKey::Home, false, false, true, 0, {}, true},
      {1, NamedKey::End, false, false, true, 4, {}, true},
      {3, NamedKey::Home, true, false, false, 3, {}, false},  // the search field's caret keys
      {1, NamedKey::End, true, false, false, 1, {}, false},
      {9, NamedKey::ArrowUp, false, true, true, 1, {}, true},  // clamped to the last first
      {1, NamedKey::Enter, false, true, false, 1, 3, true},    // position 1 is option 3
  };
  for (const Case& c : cases) {
    KeysScreen s;
    s.highlight = c.from;
    s.searchable = c.searchable;
    if (c.filtered) s.filter = std::vector<std::uint32_t>{1, 3, 4};
    s.key(c.key, 10);
    const OpenKeys k = s.at(10);
    const std::string what =
        std::string(tovu_core::input::named_key_name(c.key)) + " from " + std::to_string(c.from);
    EXPECT_EQ(k.moved, c.moved) << what;
    // Without a move the highlight in the result is not used, so it is not compared.
    if (k.moved) {
      EXPECT_EQ(k.highlight, c.to) << what;
    }
    EXPECT_EQ(k.chosen ? std::optional<std::size_t>(k.chosen_option) : std::nullopt, c.chosen)
        << what;
    EXPECT_EQ(s.claimed(c.key), c.claimed) << what;
  }
}

TEST(DropdownListKeys, AnEmptyListStillClaimsItsKeysButNothingMovesOrIsChosen) {
  for (NamedKey key : {NamedKey::ArrowDown, NamedKey::Enter, NamedKey::Space}) {
    KeysScreen s;
    s.filter = std::vector<std::uint32_t>{};
    s.key(key, 10);
    // A space bar press arrives as a key and as text, and both are sent here.
    if (key == NamedKey::Space) s.type(" ", 10);
    const OpenKeys k = s.at(10);
    EXPECT_FALSE(k.moved || k.chosen);
    EXPECT_TRUE(s.claimed(key));
  }
}

// "b" finds banana at 1, and a second "b" within the second goes on to blueberry at 2. The "o"
// comes 1000 ms after it and still extends the prefix; the gap of 1500 ms before "bo" starts a new
// one, which finds boysenberry at 3.
TEST(DropdownListKeys, TypeAheadWalksRepeatedLettersAndKeepsAMatchingPrefix) {
  KeysScreen s;
  s.type("b", 0);
  EXPECT_EQ(s.at(0).highlight, 1u);
  // Both passes must return the same keys; a repeat that added the letter again would give a
  // different highlight.
  EXPECT_EQ(s.seen, (std::vector<OpenKeys>(2, s.seen.front()))) << "the repeat replays";
  s.type("b", 500);
  EXPECT_EQ(s.at(500).highlight, 2u) << "the second option starting with b";
  s.type("o", 1500);  // exactly a second later: "bbo" matches nothing
  EXPECT_FALSE(s.at(1500).moved);
  s.type("bo", 3000);  // a fresh prefix
  EXPECT_EQ(s.at(3000).highlight, 3u);
  s.type("y", 3100);  // "boy" keeps the highlight that already matches
  EXPECT_EQ(s.at(3100).highlight, 3u);
}

TEST(DropdownListKeys, SpaceChoosesUnlessItContinuesAPrefix) {
  KeysScreen s;
  // No filter is set, so position 4 is also option 4.
  s.highlight = 4;
  s.key(NamedKey::Space, 0);
  s.type(" ", 0);
  OpenKeys k = s.at(0);
  EXPECT_TRUE(k.chosen);
  EXPECT_EQ(k.chosen_option, 4u);
  EXPECT_TRUE(s.claimed(NamedKey::Space));

  // A second screen starts without a typed prefix. Its "b" at 0 is still fresh at 300, so the
  // space joins the prefix and the key stays unclaimed.
  KeysScreen t;
  t.type("b", 0);
  t.at(0);
  t.key(NamedKey::Space, 300);
  t.type(" ", 300);
  k = t.at(300);
  EXPECT_FALSE(k.chosen) << "part of the prefix \"b \"";
  EXPECT_FALSE(t.claimed(NamedKey::Space));
}

}  // namespace
}  // namespace tovu_ui::widget::dropdown
