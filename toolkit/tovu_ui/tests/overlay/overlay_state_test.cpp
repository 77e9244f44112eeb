/*
 * Checks the rules that decide which overlays close, using records listed from bottom to top. Free
 * functions select ids from the records, while OverlayState turns presses and the escape key into
 * a list of dismissed ids, walking from the last record down. A record gives the anchor, the
 * parent, the overlay's own id, then three flags: modal, closes on an outside press, closes on
 * escape. The last part covers remembering focus per overlay.
 */
#include "tovu_ui/overlay/overlay_state.h"

#include <gtest/gtest.h>

namespace tovu_ui::overlay {
namespace {

TEST(OverlayRecords, SelectionsKeepRecordOrder) {
  // A modal, a menu opened from a button, its submenu, and a popup that stays on outside
  // presses.
  const std::vector<OverlayRecord> records = {
      {std::nullopt, std::nullopt, Id{1}, true, false, true},
      {Id{100}, std::nullopt, Id{2}, false, true, true},
      {Id{200}, Id{2}, Id{3}, false, true, true},
      {Id{300}, std::nullopt, Id{4}, false, false, true},
  };
  IdPresent only_300 = [](Id id) { return id == Id{300}; };
  // The modal has no anchor and so can never lose one.
  EXPECT_EQ(anchors_gone(records, only_300), (std::vector<Id>{Id{2}, Id{3}}));
  EXPECT_EQ(anchors_gone(records, [](Id) { return false; }),
            (std::vector<Id>{Id{2}, Id{3}, Id{4}}));
  // The same flag that closes an overlay on an outside press decides here: the modal and the last
  // popup have it off and stay.
  EXPECT_EQ(closed_by_focus_loss(records), (std::vector<Id>{Id{2}, Id{3}}));
  EXPECT_EQ(children_of(records, Id{2}), std::vector<Id>{Id{3}});
  EXPECT_TRUE(children_of(records, Id{3}).empty());

  OverlayState state{records, {}, {}};
  state.dismiss_with_children(Id{3});
  // Id 3 is a child of 2 and would be listed again, but it is already there, so only 2 is added.
  state.dismiss_with_children(Id{2});
  EXPECT_EQ(state.dismissed, (std::vector<Id>{Id{3}, Id{2}})) << "each overlay listed once";
}

// A press hits a node; the chain is that node's id and its ancestors' ids.
using Chain = std::vector<Id>;

TEST(OverlayPresses, DismissFromTheTopDown) {
  const Id button{100}, menu{2}, submenu_row{201}, submenu{3}, elsewhere{900};
  const OverlayRecord menu_record{button, std::nullopt, menu, false, true, true};
  // The submenu opens from a row of the menu and is drawn as its own root.
  const OverlayRecord submenu_record{submenu_row, menu, submenu, false, true, true};
  const OverlayRecord modal{std::nullopt, std::nullopt, Id{1}, true, false, false};
  const OverlayRecord sticky{Id{300}, std::nullopt, Id{4}, false, false, true};
  struct Case {
    const char* name;
    std::vector<OverlayRecord> records;
    Chain hit;
    std::vector<Id> dismissed;
  };
  // In the press on the menu, the chain {55, menu} holds neither the submenu nor its anchor row,
  // so the submenu closes; the walk then reaches the menu, finds it in the chain and stops with it
  // kept.
  const Case cases[] = {
      {"a press on the anchor keeps the popup", {menu_record}, {button, Id{1000}}, {}},
      {"a press inside keeps it", {menu_record}, {Id{55}, menu, Id{1000}}, {}},
      {"a press on nothing closes it", {menu_record}, {}, {menu}},
      {"a press inside the submenu keeps both",
       {menu_record, submenu_record},
       {Id{77}, submenu},
       {}},
      {"a press in the menu closes only the submenu",
       {menu_record, submenu_record},
       {Id{55}, menu},
       {submenu}},
      {"a press outside both closes the submenu first",
       {menu_record, submenu_record},
       {elsewhere},
       {submenu, menu}},
      {"a modal on top shields what lies below", {menu_record, modal}, {elsewhere}, {}},
      {"under a popup the modal is not reached", {modal, menu_record}, {elsewhere}, {menu}},
      {"an overlay that ignores outside presses is passed over",
       {menu_record, sticky},
       {elsewhere},
       {menu}},
  };
  for (const Case& c : cases) {
    OverlayState state{c.records, {}, {}};
    state.press_at(c.hit);
    EXPECT_EQ(state.dismissed, c.dismissed) << c.name;
  }

  // Overlays naming each other as parents still end.
  OverlayState loop{{{std::nullopt, Id{3}, Id{2}, false, true, true},
                     {std::nullopt, Id{2}, Id{3}, false, true, true}},
                    {},
                    {}};
  loop.press_at(Chain{elsewhere});
  EXPECT_EQ(loop.dismissed, (std::vector<Id>{Id{3}, Id{2}}));
  EXPECT_FALSE(loop.press_belongs_to(loop.records[0], Chain{elsewhere}));
}

TEST(OverlayEscape, TopMostTakerDecides) {
  const OverlayRecord popup{Id{100}, std::nullopt, Id{2}, false, true, true};
  const OverlayRecord child{Id{200}, Id{2}, Id{3}, false, true, true};
  const OverlayRecord quiet_modal{std::nullopt, std::nullopt, Id{1}, true, false, false};
  const OverlayRecord closing_modal{std::nullopt, std::nullopt, Id{1}, true, false, true};
  const OverlayRecord deaf{Id{300}, std::nullopt, Id{4}, false, true, false};
  struct Case {
    std::vector<OverlayRecord> records;
    bool taken;
    std::vector<Id> dismissed;
  };
  // One key press is decided by the highest record that is modal or closes on escape. A modal that
  // does not close still takes the key, giving true with nothing dismissed, whereas an overlay
  // with neither flag is passed over and, alone, leaves the key untaken. A dismissed overlay is
  // listed before its children.
  const Case cases[] = {
      {{}, false, {}},
      {{popup}, true, {Id{2}}},
      {{popup, child}, true, {Id{3}}},
      {{child, popup}, true, {Id{2}, Id{3}}},  // the popup's child goes with it
      {{popup, quiet_modal}, true, {}},
      {{quiet_modal, popup}, true, {Id{2}}},
      {{popup, closing_modal}, true, {Id{1}}},
      {{popup, deaf}, true, {Id{2}}},
      {{deaf}, false, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    OverlayState state{cases[i].records, {}, {}};
    EXPECT_EQ(state.escape_pressed(), cases[i].taken) << i;
    EXPECT_EQ(state.dismissed, cases[i].dismissed) << i;
  }
}

TEST(OverlayFocus, OnePairPerOverlay) {
  OverlayState state;
  state.remember_focus(Id{2}, Id{7});
  state.remember_focus(Id{3}, Id{8});
  // A second call for overlay 2 replaces its pair and puts it last, hence 3 before 2 in the
  // expected list.
  state.remember_focus(Id{2}, Id{9});
  EXPECT_EQ(state.focus_before,
            (std::vector<std::pair<Id, std::optional<Id>>>{{Id{3}, Id{8}}, {Id{2}, Id{9}}}));
  // Having no earlier focus removes the overlay's pair, so the count falls from two to one.
  state.remember_focus(Id{3}, std::nullopt);
  EXPECT_EQ(state.focus_before.size(), 1u);
}

}  // namespace
}  // namespace tovu_ui::overlay
