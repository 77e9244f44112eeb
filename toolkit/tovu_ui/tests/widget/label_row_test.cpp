/*
 * Checks that a progress bar with a caption is wrapped in a row holding the label and the track,
 * while one without a caption stands directly in its parent.
 */
#include "tovu_ui/widget/label_row.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/progress.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

TEST(LabelRow, ACaptionMakesARowAroundTheControl) {
  WidgetScreen s;
  Response bare, labelled;
  Id site{};
  s.frame(0, [&](Ui& ui) {
    bare = ui.progress(0.5f).commit(ui);
    // Passed on to the progress bar, so the id computed for this place is the one its row's id is
    // built from.
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    labelled = ui.progress(0.5f, here).label("Downloading the game files, please wait").commit(ui);
  });
  std::vector<const frame::Node*> top = s.children(kRootId);
  ASSERT_EQ(top.size(), 2u);
  // No caption, no row: the track stands in the parent.
  EXPECT_EQ(top[0]->id, bare.id);
  EXPECT_EQ(top[0]->kind.builtin(), style::WidgetKind::ProgressBar);

  // The row's id joins the place in the source with the caption, so a changed caption means a new
  // id.
  const Id widget_id = Id::with(site, "Downloading the game files, please wait");
  const frame::Node& row = *top[1];
  EXPECT_EQ(row.id, widget_id) << "the row takes the owner's id";
  EXPECT_EQ(row.kind.builtin(), style::WidgetKind::Row);
  EXPECT_EQ(row.style->width, layout::Size::fraction(1));
  EXPECT_EQ(row.style->align_items, style::Align::Center);
  std::vector<const frame::Node*> inside = s.children(row.id);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0]->kind.builtin(), style::WidgetKind::Label);
  EXPECT_FALSE(std::get<frame::content::Text>(inside[0]->content).wrap) << "one line";
  // The track needs an id of its own, because the row has taken the widget's; the response carries
  // the track's id.
  EXPECT_EQ(inside[1]->id, Id::with(widget_id, "progress bar"));
  EXPECT_EQ(labelled.id, inside[1]->id) << "the control's response";
}

}  // namespace
}  // namespace tovu_ui::widget
