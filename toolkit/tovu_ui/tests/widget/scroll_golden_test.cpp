// Scroll bars, split handles and a table in the dark theme, rendered whole and compared with
// stored PNGs (see golden_frame.h for what a mismatch leaves in the build folder).
#include <gtest/gtest.h>

#include "../golden_frame.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/split.h"
#include "tovu_ui/widget/table.h"

namespace tovu_ui::widget {
namespace {

using layout::Size;
using std::chrono::milliseconds;

void tall_content(const ui::Ui& ui, int lines) {
  for (int i = 0; i < lines; ++i) {
    ui::NodeBuilder b = ui.node();
    // Without wrapping a line keeps its full width, which makes the content overflow sideways as
    // well as down.
    b.wrap = false;
    std::move(b).kind(style::WidgetKind::Label).text("A line of content that runs wide").show();
  }
}

FrameOutput frames(Context& ctx, Vec2 size, const std::function<void(ui::Ui&)>& build,
                   int count = 3) {
  FrameOutput out;
  // Layout results such as bar sizes feed into the following frame, so the picture needs several
  // frames to settle. The default three end at 32 ms, which is why later events start at 40 ms.
  // Just the last output is returned.
  for (int i = 0; i < count; ++i)
    out = testing::draw_frame(ctx, size, 1, build, milliseconds(16 * i));
  return out;
}

TEST(ScrollGolden, ClassicAndOverlayBars) {
  Context ctx = Context::with_theme(style::Theme::dark());
  auto build = [](ui::Ui& ui) {
    auto [r, row] = ui.node().kind(style::WidgetKind::Row).begin();
    // Both kinds stand side by side in one picture, each with its own fixed id so that their
    // scroll states stay apart.
    for (BarStyle bars : {BarStyle::Classic, BarStyle::Overlay}) {
      ScrollArea(row, Id{bars == BarStyle::Classic ? 11u : 12u})
          .axes(ScrollAxes::Both)
          .bars(bars)
          .style([](style::Style s) {
            s.width = Size::fixed(150);
            s.height = Size::fixed(120);
            return s;
          })
          .show([](const ui::Ui& content) { tall_content(content, 12); });
    }
  };
  // Overlay bars are hidden on a new area, so these frames alone would show just the classic ones.
  // The pointer then has to enter the second area to bring them out.
  frames(ctx, {320, 140}, build);
  ctx.event(tovu_core::input::PointerMoved{{240, 60}}, milliseconds(40));  // over the overlay area
  const FrameOutput out = testing::draw_frame(ctx, {320, 140}, 1, build, milliseconds(48));
  testing::expect_golden("scroll_bars_classic_and_overlay", out.display_list, {320, 140}, 1);
}

TEST(ScrollGolden, SplitHandleIdleAndFocused) {
  for (bool focused : {false, true}) {
    // A fresh context per round keeps focus and split state from one picture out of the other.
    Context ctx = Context::with_theme(style::Theme::dark());
    auto build = [](ui::Ui& ui) {
      // The panes are filled in order, first and then second(), and end() consumes the split, so
      // nothing can be added to it afterwards.
      OpenSplit open = Split(ui, Id{21}, nullptr, true).begin();
      tall_content(open.first, 2);
      tall_content(open.second(), 2);
      std::move(open).end();
    };
    frames(ctx, {200, 80}, build);
    if (focused)
      ctx.shared().borrow_mut()->interaction.focus.request =
          interaction::FocusRequest::focus(split::handle_id(Id{21}));
    // Two more frames are drawn, so the picture is not taken from the very frame that first sees
    // the focus request.
    const FrameOutput out = frames(ctx, {200, 80}, build, 2);
    testing::expect_golden(focused ? "split_handle_focused" : "split_handle_idle", out.display_list,
                           {200, 80}, 1);
  }
}

TEST(ScrollGolden, TableSortedStripedSelectedAndScrolledSideways) {
  Context ctx = Context::with_theme(style::Theme::dark());
  using table::Column;
  using table::ColumnWidth;
  auto build = [](ui::Ui& ui) {
    Table t(ui, Id{31}, 20);
    // column_with is called on an rvalue, so the table is moved through the chain and back into t
    // before its fields are set. The columns need at least 140 + 60 + 120 = 320 px in a table 300
    // wide, which leaves room to scroll sideways.
    t = std::move(t)
            .column_with(Column{"Name", ColumnWidth::fixed(140), true, true})
            .column_with(Column{"Version", ColumnWidth::fit_content(60), true, true})
            .column_with(
                Column{"Size", ColumnWidth::fixed(120), false, true, table::ColumnAlign::End});
    t.initial_sort = table::TableSort{0, table::SortOrder::Descending};
    t.selection_mode = table::SelectionMode::Single;
    t.own_style.width = Size::fixed(300);
    t.own_style.height = Size::fixed(160);
    std::move(t).show([](const ui::Ui& cell, std::uint64_t r, std::uint64_t c) {
      // The text depends on row and column alone, so the picture is the same on each run; row 2
      // reads Instance 2, 2.202 and 26 MB.
      const std::string text = c == 0   ? "Instance " + std::to_string(r)
                               : c == 1 ? "2.20" + std::to_string(r % 10)
                                        : std::to_string(r * 13 % 97) + " MB";
      ui::NodeBuilder b = cell.node();
      b.wrap = false;
      std::move(b).kind(style::WidgetKind::Label).text(text).show();
    });
  };
  frames(ctx, {320, 180}, build);
  // Selection and offset are written straight into memory once the table has been laid out, so no
  // click or easing is needed to reach this state.
  ctx.with_memory([](Memory& m) {
    m.get_or_default<table::TableState>(table::TableState::memory_id(Id{31}))
        .selection.select_only(2);
    // The scroll state belongs to the table's body, not to the table's own id. With 30 px
    // scrolled, the first column's right edge moves from 140 to 110, so the pointer at x 109 below
    // lands on its resizer.
    m.get_or_default<scroll::ScrollState>(Id::with(table::body_id(Id{31}), "scroll")).offset.x = 30;
  });
  // Over the first column's resizer, which shows only under the pointer.
  ctx.event(tovu_core::input::PointerMoved{{109, 14}}, milliseconds(40));
  // This frame takes in the hover and its picture is dropped, since the resizer may still be
  // fading in. The one compared comes 352 ms later.
  testing::draw_frame(ctx, {320, 180}, 1, build, milliseconds(48));
  // Past the hover transition.
  const FrameOutput out = testing::draw_frame(ctx, {320, 180}, 1, build, milliseconds(400));
  testing::expect_golden("table_sorted_striped_selected", out.display_list, {320, 180}, 1);
}

}  // namespace
}  // namespace tovu_ui::widget
