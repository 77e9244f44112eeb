/*
 * Drives a segmented control through frames with placed rectangles and simulated input, then
 * checks the chosen value, focus, claimed keys and the nodes that were built. The screen derives
 * segment ids from the control's response, so a frame has to run before a segment can be placed,
 * focused or looked up; start() takes care of that order. Input is queued with a time and takes
 * effect in the next at() call, which records one change flag per pass.
 */
#include "tovu_ui/widget/segmented.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovu_ui/tests/widget/choice_screen.h"

namespace tovu_ui::widget {
namespace {

using testing::ChoiceScreen;
using ui::Ui;
using testing::NamedKey;
using tovu_core::input::Key;

// Three segments laid out side by side, 60 px each, in a control at (0, 0, 180, 24).
struct SegmentedScreen : ChoiceScreen {
  std::vector<std::string> choices = {"alpha", "beta", "gamma"};
  std::string value = "alpha";
  bool horizontal_only = false;
  bool enabled = true;
  std::optional<std::vector<std::string>> labels;  // none and empty both fall back
  Response response;
  std::vector<bool> changes;

  // Builds one frame at the given time. The callback runs once per pass, so changes gets one entry
  // for each pass while response is overwritten and ends as the last pass's answer.
  void at(int ms) {
    changes.clear();
    frame(ms, [&](Ui& ui) {
      response = ui.segmented(value, choices)
                     .horizontal_keys_only(horizontal_only)
                     .enabled(enabled)
                     .labels(labels.value_or(std::vector<std::string>{}))
                     .show();
      changes.push_back(response.changed);
    });
  }
  // Needs response.id from an earlier frame, as does indicator().
  Id segment(std::size_t i) const { return Id::with(response.id, "segment", std::uint64_t{i}); }
  Id indicator() const { return key_mix(response.id, "segment indicator"); }
  // The first frame only learns the ids; the control is then shown as if for the first time.
  void start(int ms = 0) {
    at(ms);
    // The rectangles are kept under ids that the frame above made known. Dropping the retained
    // frame and the memory afterwards removes what that frame left behind, and the two closing
    // frames give the control a previous layout to work from.
    place(response.id, Rect::from_xywh(0, 0, 180, 24));
    for (std::size_t i = 0; i < choices.size(); ++i) {
      place(segment(i), Rect::from_xywh(60.0f * static_cast<float>(i), 0, 60, 24));
    }
    state().retained.reset();
    state().memory = Memory();
    at(ms + 1);
    at(ms + 2);
  }
  std::vector<Key> claimed_keys() { return state().interaction.claimed_keys; }
};

// Keeps the order given, which matters because the claimed keys are compared as a sequence.
std::vector<Key> keys(std::initializer_list<NamedKey> named) {
  std::vector<Key> out;
  for (NamedKey k : named) out.push_back(Key::from_named(k));
  return out;
}

TEST(Segmented, KeysMoveTheChoiceWithFocusAndClaimTheGroupsKeysInOrder) {
  struct Case {
    std::size_t focus;
    NamedKey key;
    bool repeat;
    bool horizontal_only;
    std::size_t value;
    bool changed;
    std::vector<Key> claimed;
  };
  const std::vector<Key> all = keys({NamedKey::ArrowUp, NamedKey::ArrowLeft, NamedKey::ArrowDown,
                                     NamedKey::ArrowRight, NamedKey::Home, NamedKey::End});
  const std::vector<Key> row =
      keys({NamedKey::ArrowLeft, NamedKey::ArrowRight, NamedKey::Home, NamedKey::End});
  const Case cases[] = {
      {2, NamedKey::ArrowRight, false, false, 0, true, all},  // wraps to the first
      {2, NamedKey::ArrowDown, false, false, 0, true, all},
      {0, NamedKey::ArrowLeft, false, false, 2, true, all},   // wraps to the last
      {0, NamedKey::ArrowUp, false, false, 2, true, all},
      {1, NamedKey::ArrowRight, true, false, 2, true, all},   // auto-repeat keeps moving
      {1, NamedKey::Home, false, false, 0, true, all},
      {1, NamedKey::End, false, false, 2, true, all},
      {0, NamedKey::Home, false, false, 0, false, all},       // re-picking is no change
      {1, NamedKey::Home, true, false, 1, false, {}},         // Home does not repeat
      {1, NamedKey::End, true, false, 1, false, {}},
      {1, NamedKey::ArrowDown, false, true, 1, false, {}},    // vertical keys left alone
      {1, NamedKey::ArrowUp, false, true, 1, false, {}},
      {1, NamedKey::ArrowRight, false, true, 2, true, row},
  };
  // A new screen for each case, so no focus, memory or claimed key carries over from the one
  // before.
  for (const Case& c : cases) {
    SegmentedScreen s;
    s.horizontal_only = c.horizontal_only;
    s.value = s.choices[c.focus];
    s.start();
    // Focus and value start on the same segment. The wrap cases then follow from three choices:
    // right from 2 gives 0, left from 0 gives 2.
    s.focus(s.segment(c.focus));
    if (c.repeat) {
      s.held_key(c.key, 10);
    } else {
      s.key(c.key, 10);
    }
    s.at(10);
    const std::string what = std::string(tovu_core::input::named_key_name(c.key)) + " from " +
                             std::to_string(c.focus);
    EXPECT_EQ(s.value, s.choices[c.value]) << what;
    // Two entries mean the frame took two passes, which is expected even where nothing moved. Only
    // the first may report a change; a second true would make a caller act twice on one key.
    EXPECT_EQ(s.changes, (std::vector<bool>{c.changed, false})) << what << ": the pass that moved it reports it";
    EXPECT_EQ(s.claimed_keys(), c.claimed) << what;
    // An empty list marks a key the control left alone, so there is no focus move to check.
    if (!c.claimed.empty()) {
      EXPECT_EQ(s.focused(), s.segment(c.value)) << what;
      EXPECT_TRUE(s.state().interaction.focus_visible) << what;
    }
  }
}

TEST(Segmented, ClicksPickAndAKeyBeatsAClickInOneFrame) {
  SegmentedScreen s;
  s.start();
  // x = 150 falls in the third segment, which covers 120 to 180.
  s.click_at({150, 12}, 10);
  s.at(10);
  EXPECT_EQ(s.value, "gamma");
  EXPECT_EQ(s.changes, (std::vector<bool>{true, false})) << "the pass that picked it reports it";
  EXPECT_EQ(s.focused(), s.segment(2));

  s.click_at({150, 12}, 20);
  s.at(20);
  EXPECT_EQ(s.value, "gamma");
  EXPECT_EQ(s.changes, (std::vector<bool>{false, false})) << "the chosen segment again";

  // The three possible outcomes differ: the click alone would give alpha, no input would leave
  // gamma, and ArrowLeft from the focused segment 2 gives beta.
  s.click_at({10, 12}, 30);
  s.focus(s.segment(2));
  s.key(NamedKey::ArrowLeft, 30);
  s.at(30);
  EXPECT_EQ(s.value, "beta") << "the key wins over the click on alpha";
}

TEST(Segmented, AValueOutsideTheChoicesLeavesSegmentZeroAsTabStopAndNoIndicator) {
  SegmentedScreen s;
  // With no segment chosen the group must still be reachable by keyboard, so segment 0 takes the
  // tab stop and the others stay out of it.
  s.value = "delta";
  s.start();
  const frame::RetainedFrame& f = s.retained();
  EXPECT_TRUE(f.tree.nodes[*f.index_of(s.segment(0))].focusable);
  EXPECT_FALSE(f.tree.nodes[*f.index_of(s.segment(1))].focusable);
  EXPECT_FALSE(f.index_of(s.indicator()));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(s.node(s.segment(i).value).access->selected);

  s.click_at({70, 12}, 10);
  s.at(10);
  EXPECT_EQ(s.value, "beta");
  // The first pass is the one that handles the click, so its flag is the one that counts.
  EXPECT_EQ(s.changes.front(), true);
}

TEST(Segmented, IndicatorAppearsInPlaceThenSlides) {
  SegmentedScreen s;
  s.value = "beta";
  s.start();
  // Looks the node up anew on each call, because every frame replaces the tree it lives in.
  auto indicator_left = [&] {
    const frame::Node& n = s.node(s.indicator().value);
    return n.style->pin->offset_x;
  };
  EXPECT_EQ(s.child(s.response.id, 0).id, s.indicator()) << "beneath the segments";
  EXPECT_EQ(indicator_left(), 60);
  EXPECT_EQ(s.node(s.indicator().value).style->width.value, 60);

  s.click_at({150, 12}, 100);
  s.at(100);
  s.at(101);  // the target follows last frame's layout
  const float early = indicator_left();
  // Sampled between the start of the slide and its end: the offset must lie past 60, grow, and
  // have come to rest at 2 * 60 = 120 by 400 ms.
  s.at(201);
  const float later = indicator_left();
  s.at(400);
  EXPECT_GT(early, 60);
  EXPECT_LT(early, later);
  EXPECT_EQ(indicator_left(), 120);
}

TEST(Segmented, LabelsFallBackToTheValuesOptionLabel) {
  SegmentedScreen s;
  // Two labels for three choices, so segment 2 has none and shows its value.
  s.labels = std::vector<std::string>{"A", "B"};
  s.start();
  EXPECT_EQ(s.node(s.segment(0).value).access->name, "A");
  EXPECT_EQ(s.node(s.segment(2).value).access->name, "gamma");
  EXPECT_EQ(s.child(s.segment(2), 0).kind.builtin(), style::WidgetKind::Label);
  EXPECT_EQ(s.node(s.segment(0).value).access->role, access::AccessRole::ToggleButton);
  EXPECT_EQ(s.node(s.segment(0).value).access->other_optional_states[0], true);
}

TEST(Segmented, DisabledIgnoresInputAndADroppedControlBuildsNothing) {
  SegmentedScreen s;
  s.enabled = false;
  s.start();
  // Focus, a click and a key arrive together, so no single route may get past the disabled state.
  s.focus(s.segment(0));
  s.click_at({150, 12}, 10);
  s.key(NamedKey::ArrowRight, 10);
  s.at(10);
  EXPECT_EQ(s.value, "alpha");
  EXPECT_EQ(s.changes.front(), false);
  EXPECT_TRUE(s.node(s.segment(1).value).state.disabled);

  ChoiceScreen t;
  std::string v = "a";
  std::vector<std::string> choices = {"a", "b"};
  // The builder is dropped without show(), so it must add no node.
  t.frame(0, [&](Ui& ui) { ui.segmented(v, choices); });
  EXPECT_EQ(t.retained().tree.nodes.size(), 1u) << "only the root";
}

}  // namespace
}  // namespace tovu_ui::widget
