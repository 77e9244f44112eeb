/*
 * Checks how spacers and separators take their direction from the parent's flow, and how they get
 * their ids. Sizes are read back from settled frames, ids and kinds from single frames in which
 * the parent's direction is changed between builds. commit() returns the response whose id then
 * finds the node and its rectangle.
 */
#include "tovu_ui/widget/spacer.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/separator.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

// A fixed size gives the parent spare room of a known extent for the spacer to take up.
style::Style box(float w, float h) {
  return style::Style{}.with_width(layout::Size::fixed(w)).with_height(layout::Size::fixed(h));
}

TEST(Spacer, ItsLengthRunsAlongTheParentsFlow) {
  WidgetScreen s;
  Response column_end, row_end, column_gap, row_gap, own;
  s.settle(0, [&](Ui& ui) {
    // With no gap and a fixed height, the spacer takes the height the two labels leave, so the
    // last label's bottom edge must meet the column's.
    ui.column().style([](style::Style) { return box(100, 300).with_gap(0); }).show([&](Ui& c) {
      c.label("top");
      c.spacer();
      column_end = c.label("bottom").commit(c);
    });
    ui.row().style([](style::Style) { return box(300, 40).with_gap(0); }).show([&](Ui& r) {
      r.label("left");
      r.spacer();
      row_end = r.label("right").commit(r);
    });
    ui.column().show([&](Ui& c) {
      column_gap = c.space(8).commit(c);
      // The width lies across a column's flow, so setting it must not disturb the height, which
      // stays at the full fraction the spacer takes along the flow.
      own = c.spacer()
                .style([](style::Style st) { return st.with_width(layout::Size::fixed(30)); })
                .commit(c);
    });
    ui.row().show([&](Ui& r) { row_gap = r.space(8).commit(r); });
  });
  // The column itself returns no response here, so it is reached through the parent index of a
  // child.
  const frame::Node& column = s.retained().tree.nodes.at(*s.node(column_end.id.value).parent);
  EXPECT_EQ(s.rect(column_end.id)->max.y, s.rect(column.id)->max.y) << "pushed to the bottom";
  const frame::Node& row_parent = s.retained().tree.nodes.at(*s.node(row_end.id.value).parent);
  EXPECT_EQ(s.rect(row_end.id)->max.x, s.rect(row_parent.id)->max.x) << "pushed to the right";

  EXPECT_EQ(s.rect(column_gap.id)->height(), 8);
  EXPECT_EQ(s.node(column_gap.id.value).style->width, layout::Size::automatic());
  EXPECT_EQ(s.rect(row_gap.id)->width(), 8);
  EXPECT_EQ(s.node(row_gap.id.value).style->height, layout::Size::automatic());
  const frame::Node& kept = s.node(own.id.value);
  EXPECT_EQ(kept.style->width, layout::Size::fixed(30)) << "the own width wins";
  EXPECT_EQ(kept.style->height, layout::Size::fraction(1));
}

TEST(Spacer, SpacersAndSeparatorsAreKeyedByTheirCallSite) {
  WidgetScreen s;
  std::vector<Id> ids;
  Id site{};
  s.frame(0, [&](Ui& ui) {
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    // Both spacers get the same source location. The first takes the site's id as it is, the
    // second a repeat id made from it and the count 1, so a loop still yields distinct ids.
    for (int i = 0; i < 2; ++i) ids.push_back(ui.spacer(here).commit(ui).id);
    // No location is passed, so the separator is keyed by this line instead.
    ids.push_back(ui.separator().commit(ui).id);
  });
  EXPECT_EQ(ids[0], site);
  EXPECT_EQ(ids[1], repeated_id(site, 1));
  EXPECT_NE(ids[2], ids[0]);
}

TEST(Separator, ItsKindFollowsTheParentsFlowAndItsIdStays) {
  WidgetScreen s;
  auto flow = style::Direction::Column;
  Response r;
  // One lambda serves both frames, so the separator's call site is the same and only the captured
  // direction differs; the id must not depend on that direction.
  auto build = [&](Ui& ui) {
    ui.column().style([&](style::Style st) { return st.with_direction(flow); }).show([&](Ui& c) {
      r = c.separator().commit(c);
    });
  };
  s.frame(0, build);
  const Id first = r.id;
  EXPECT_EQ(s.node(first.value).kind.builtin(), style::WidgetKind::HorizontalSeparator);
  EXPECT_EQ(s.node(first.value).access->role, access::AccessRole::Separator);
  flow = style::Direction::Row;
  s.frame(10, build);
  EXPECT_EQ(r.id, first);
  EXPECT_EQ(s.node(first.value).kind.builtin(), style::WidgetKind::VerticalSeparator);
}

TEST(SpacerDeathTest, OutsideAPassTheyStop) {
  WidgetScreen s;
  // A Ui made outside a frame has no pass to add nodes to, and both calls must stop at once with a
  // message that says so.
  Ui loose = Ui::root(s.ctx);
  EXPECT_DEATH(loose.spacer(), "a widget needs a pass in progress, build inside Context::run");
  EXPECT_DEATH(loose.separator(), "a widget needs a pass in progress, build inside Context::run");
}

}  // namespace
}  // namespace tovu_ui::widget
