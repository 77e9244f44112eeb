// Scroll bars and split handles in the dark theme, rendered whole and compared with
// stored PNGs (see golden_frame.h for what a mismatch leaves in the build folder).
#include <gtest/gtest.h>

#include "../golden_frame.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/split.h"

namespace tovu_ui::widget {
namespace {

using layout::Size;
using std::chrono::milliseconds;

void tall_content(const ui::Ui& ui, int lines) {
  for (int i = 0; i < lines; ++i) {
    ui::NodeBuilder b = ui.node();
    b.wrap = false;
    std::move(b).kind(style::WidgetKind::Label).text("A line of content that runs wide").show();
  }
}

FrameOutput frames(Context& ctx, Vec2 size, const std::function<void(ui::Ui&)>& build,
                   int count = 3) {
  FrameOutput out;
  for (int i = 0; i < count; ++i) out = testing::draw_frame(ctx, size, 1, build, milliseconds(16 * i));
  return out;
}

TEST(ScrollGolden, ClassicAndOverlayBars) {
  Context ctx = Context::with_theme(style::Theme::dark());
  auto build = [](ui::Ui& ui) {
    auto [r, row] = ui.node().kind(style::WidgetKind::Row).begin();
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
  frames(ctx, {320, 140}, build);
  ctx.event(tovu_core::input::PointerMoved{{240, 60}}, milliseconds(40));  // over the overlay area
  const FrameOutput out = testing::draw_frame(ctx, {320, 140}, 1, build, milliseconds(48));
  testing::expect_golden("scroll_bars_classic_and_overlay", out.display_list, {320, 140}, 1);
}

TEST(ScrollGolden, SplitHandleIdleAndFocused) {
  for (bool focused : {false, true}) {
    Context ctx = Context::with_theme(style::Theme::dark());
    auto build = [](ui::Ui& ui) {
      OpenSplit open = Split(ui, Id{21}, nullptr, true).begin();
      tall_content(open.first, 2);
      tall_content(open.second(), 2);
      std::move(open).end();
    };
    frames(ctx, {200, 80}, build);
    if (focused) ctx.shared().borrow_mut()->interaction.focus.request =
        interaction::FocusRequest::focus(split::handle_id(Id{21}));
    const FrameOutput out = frames(ctx, {200, 80}, build, 2);
    testing::expect_golden(focused ? "split_handle_focused" : "split_handle_idle", out.display_list,
                           {200, 80}, 1);
  }
}

}  // namespace
}  // namespace tovu_ui::widget
