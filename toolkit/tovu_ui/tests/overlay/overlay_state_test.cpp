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
  EXPECT_EQ(anchors_gone(records, only_300), (std::vector<Id>{Id{2}, Id{3}}));
  EXPECT_EQ(anchors_gone(records, [](Id) { return false; }),
            (std::vector<Id>{Id{2}, Id{3}, Id{4}}));
  EXPECT_EQ(closed_by_focus_loss(records), (std::vector<Id>{Id{2}, Id{3}}));
  EXPECT_EQ(children_of(records, Id{2}), std::vector<Id>{Id{3}});
  EXPECT_TRUE(children_of(records, Id{3}).empty());

  OverlayState state{records, {}, {}};
  state.dismiss_with_children(Id{3});
  state.dismiss_with_children(Id{2});
  EXPECT_EQ(state.dismissed, (std::vector<Id>{Id{3}, Id{2}})) << "each overlay listed once";
}

}  // namespace
}  // namespace tovu_ui::overlay
