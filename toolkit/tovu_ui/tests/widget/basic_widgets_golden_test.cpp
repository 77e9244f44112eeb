// The basic widgets drawn whole in the dark theme by the CPU renderer and compared with a stored
// PNG (golden_frame.h says what a mismatch leaves in the build folder).
#include <gtest/gtest.h>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_ui/tests/golden_frame.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/heading.h"
#include "tovu_ui/widget/image_widget.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/progress.h"
#include "tovu_ui/widget/separator.h"

namespace tovu_ui::widget {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;
using ui::Ui;

// A 64 × 32 picture: four vertical bands, so cover and contain show which part is kept.
tovu_gfx::Image bands() {
  const std::uint8_t colours[4][3] = {{220, 60, 60}, {60, 180, 90}, {60, 110, 220}, {230, 200, 60}};
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t* c = colours[x / 16];
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  return tovu_gfx::Image::from_rgba8(64, 32, rgba);
}

Icon gear() {
  tovu_gfx::PathBuilder p;
  p.move_to(4, 12);
  p.line_to(20, 12);
  p.move_to(12, 4);
  p.line_to(12, 20);
  return {2.0f, p.build(), Rect::from_xywh(0, 0, 24, 24)};
}

TEST(BasicWidgetsGolden, DarkTheme) {
  Context ctx = Context::with_theme(style::Theme::dark());
  ctx.shared().borrow_mut()->reduced_motion = true;  // the sweeping bar rests at 35 %
  const tovu_gfx::Image picture = bands();
  auto build = [&](Ui& ui) {
    ui.column()
        .style([](style::Style st) {
          return st.with_width(layout::Size::fraction(1)).with_padding({12, 12, 12, 12});
        })
        .show([&](Ui& c) {
          c.heading("Instances");
          c.label("A wrapped label runs over more than one line when the column is narrow.")
              .style([](style::Style st) { return st.with_width(layout::Size::fixed(220)); });
          c.label("A truncated label is cut with an ellipsis at its end")
              .truncate()
              .style([](style::Style st) { return st.with_width(layout::Size::fixed(220)); });
          c.separator();
          c.row().show([&](Ui& r) {
            r.button("Muted").muted();
            r.button("Danger").danger();
            r.button("Primary").primary();
            r.button("").icon(gear()).name("Settings");
            r.separator();
            r.button("Plain");
          });
          c.progress(0.6f);
          c.progress(std::nullopt);
          c.row().show([&](Ui& r) {
            r.image(picture)
                .width(layout::Size::fixed(48))
                .height(layout::Size::fixed(48))
                .fit(ImageFit::Cover);
            r.image(picture)
                .width(layout::Size::fixed(48))
                .height(layout::Size::fixed(48))
                .fit(ImageFit::Contain)
                .corner_radius(6);
          });
        });
  };
  const Vec2 size{360, 330};
  // Images draw at the size they were laid out with: the second frame has it.
  (void)tovu_ui::testing::draw_frame(ctx, size, 1, build, std::chrono::milliseconds(0));
  FrameOutput out =
      tovu_ui::testing::draw_frame(ctx, size, 1, build, std::chrono::milliseconds(16));
  tovu_ui::testing::expect_golden("basic_widgets_dark", out.display_list, size, 1);
}

}  // namespace
}  // namespace tovu_ui::widget
