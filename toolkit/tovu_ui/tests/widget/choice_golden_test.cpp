/*
 * Draws small screens with toggles, a segmented control, a button's tooltip and dropdowns, then
 * checks the display list of the last frame against a named golden. A test keeps one Context for
 * its whole run, so hover, an open list and running motion carry over from frame to frame. Events
 * are fed in between draws, and the times given to draws and events must not go backwards. The
 * picture size is written twice in a test, for the frames and for the golden, and the two must
 * agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovu_ui/tests/golden_frame.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/dropdown.h"
#include "tovu_ui/widget/segmented.h"
#include "tovu_ui/widget/toggle.h"

namespace tovu_ui::widget {
namespace {

using std::chrono::milliseconds;
using tovu_core::geom::Vec2;

// A padded column for the widgets of one picture.
template <class F>
void in_column(ui::Ui& ui, F&& build) {
  ui.node()
      .style([](style::Style s) {
        s.direction = style::Direction::Column;
        s.padding = style::Sides{12, 12, 12, 12};
        s.gap = 8;
        s.align_items = style::Align::Start;
        return s;
      })
      .show_children([&](ui::Ui& inside) {
        build(inside);
        return 0;
      });
}

// Frames until motion has settled, then the last one.
FrameOutput settled(Context& ctx, Vec2 size, const std::function<void(ui::Ui&)>& build,
                    std::initializer_list<int> times = {0, 1000}) {
  // Earlier frames only advance the context; their output is overwritten. An empty list of times
  // would give back a FrameOutput in which nothing was drawn.
  FrameOutput out;
  for (int ms : times) out = testing::draw_frame(ctx, size, 1, build, milliseconds(ms));
  return out;
}

TEST(ChoiceGolden, TogglesOffAndOn) {
  Context ctx = Context::with_theme(style::Theme::dark());
  bool off = false;
  bool on = true;
  const FrameOutput out = settled(ctx, {160, 84}, [&](ui::Ui& ui) {
    in_column(ui, [&](ui::Ui& col) {
      col.toggle(off, "Off");
      col.toggle(on, "On");
    });
  });
  testing::expect_golden("toggles_off_and_on", out.display_list, {160, 84}, 1);
}

TEST(ChoiceGolden, SegmentedControlWithItsIndicator) {
  Context ctx = Context::with_theme(style::Theme::dark());
  std::string mode = "Copy";
  const std::vector<std::string> modes = {"Link", "Copy", "Move"};
  const FrameOutput out = settled(ctx, {260, 52}, [&](ui::Ui& ui) {
    in_column(ui, [&](ui::Ui& col) {
      // 236 is the picture's 260 less the column's padding of 12 on both sides, so the control
      // fills the column.
      col.segmented(mode, modes)
          .style([](style::Style s) { return std::move(s.with_width(layout::Size::fixed(236))); })
          .show();
    });
  });
  testing::expect_golden("segmented_indicator", out.display_list, {260, 52}, 1);
}

TEST(ChoiceGolden, TooltipAboveAButton) {
  Context ctx = Context::with_theme(style::Theme::dark());
  auto build = [&](ui::Ui& ui) {
    in_column(ui, [&](ui::Ui& col) {
      // An empty block that leaves room for the tooltip. The button's top comes to 12 padding + 48
      // + 8 gap = 68.
      col.node()
          .style([](style::Style s) { return std::move(s.with_height(layout::Size::fixed(48))); })
          .show();
      Button play = col.button("Play");
      play.attachment.tooltip = "Starts the game";
      play.show();
    });
  };
  testing::draw_frame(ctx, {200, 110}, 1, build, milliseconds(0));
  // The frame at 0 has to come first, so that the button has a place when the pointer arrives. At
  // y 76 the pointer is 8 below the button's top.
  ctx.event(tovu_core::input::PointerMoved{{30, 76}}, milliseconds(50));
  // The default times would start again at 0, before the pointer event at 50, so later ones are
  // passed.
  const FrameOutput out = settled(ctx, {200, 110}, build, {100, 800, 1800});
  testing::expect_golden("tooltip_above_button", out.display_list, {200, 110}, 1);
}

TEST(ChoiceGolden, ClosedDropdownWithAMutedPlaceholder) {
  Context ctx = Context::with_theme(style::Theme::dark());
  std::string version;  // none of the choices yet
  const std::vector<std::string> versions = {"2.2074", "2.113", "1.9"};
  const FrameOutput out = settled(ctx, {240, 60}, [&](ui::Ui& ui) {
    in_column(ui, [&](ui::Ui& col) {
      col.dropdown(version, versions)
          .placeholder("Choose a version")
          .style([](style::Style s) { return std::move(s.with_width(layout::Size::fixed(200))); })
          .show();
    });
  });
  testing::expect_golden("dropdown_closed_placeholder", out.display_list, {240, 60}, 1);
}

TEST(ChoiceGolden, OpenSearchableDropdownWithAHighlightedRow) {
  Context ctx = Context::with_theme(style::Theme::dark());
  std::string version = "2.113";
  const std::vector<std::string> versions = {"2.2074", "2.2", "2.113", "2.1", "1.9", "1.8"};
  auto build = [&](ui::Ui& ui) {
    in_column(ui, [&](ui::Ui& col) {
      col.dropdown(version, versions)
          .searchable("Find a version")
          .style([](style::Style s) { return std::move(s.with_width(layout::Size::fixed(200))); })
          .show();
    });
  };
  testing::draw_frame(ctx, {240, 260}, 1, build, milliseconds(0));
  // The field starts at the column's padding, (12, 12), and is 200 wide, so this point lies inside
  // it.
  const Vec2 field{100, 28};
  ctx.event(tovu_core::input::PointerMoved{field}, milliseconds(10));
  // Press and release at the same point make the click that opens the list.
  ctx.event(tovu_core::input::PointerPressed{tovu_core::input::PointerButton::primary(), field},
            milliseconds(10));
  ctx.event(tovu_core::input::PointerReleased{tovu_core::input::PointerButton::primary(), field},
            milliseconds(20));
  // These frames follow the release at 20. The two early ones take in the click and build the
  // list, the late ones let its motion run out.
  const FrameOutput out = settled(ctx, {240, 260}, build, {30, 60, 1000, 2000});
  testing::expect_golden("dropdown_open_searchable", out.display_list, {240, 260}, 1);
}

}  // namespace
}  // namespace tovu_ui::widget
