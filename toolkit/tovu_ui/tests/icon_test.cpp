/*
 * Checks how an icon's path is scaled and centred into a rectangle, by reading back the commands
 * that painting leaves in a canvas. The same 24-unit square is painted as a fill without a stroke
 * width and as a stroke with one. Empty, negative and NaN rectangles follow, then an empty view
 * box, and each has to leave the canvas without commands.
 */
#include "tovu_ui/icon.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovu_ui {
namespace {

using tovu_core::geom::Rect;

Icon square(std::optional<float> stroke) {
  return {stroke, tovu_gfx::Path::rect(Rect::from_xywh(0, 0, 24, 24)),
          Rect::from_xywh(0, 0, 24, 24)};
}

TEST(Icon, FitsTheViewBoxCentredIntoTheRectangle) {
  tovu_gfx::Canvas canvas(1);
  const auto paint = tovu_gfx::Paint::solid({1, 1, 1, 1});
  square(std::nullopt).paint(canvas, Rect::from_xywh(10, 0, 96, 48), paint);
  square(1.5f).paint(canvas, Rect::from_xywh(0, 0, 12, 12), paint);
  ASSERT_EQ(canvas.commands().size(), 2u);
  const auto& fill = std::get<tovu_gfx::cmd::Fill>(canvas.commands()[0]);
  // Scale 2 (the height limits it), centred across the width: x from 34 to 82.
  EXPECT_EQ(std::get<tovu_gfx::Path>(fill.shape).bounds(), (Rect{{34, 0}, {82, 48}}));
  const auto& stroke = std::get<tovu_gfx::cmd::Stroke>(canvas.commands()[1]);
  // The stroke width scales with the path: 12 / 24 gives 0.5, and 1.5 * 0.5 = 0.75.
  EXPECT_EQ(stroke.style.width, 0.75f);
  EXPECT_EQ(stroke.style.cap, tovu_gfx::LineCap::Round);
  EXPECT_EQ(stroke.style.join, tovu_gfx::LineJoin::Round);
}

TEST(Icon, NothingIsDrawnWithoutAUsableScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a test for a scale of zero or less would not stop the
  // last one.
  const Rect rects[] = {Rect::from_xywh(0, 0, 0, 10), Rect::from_xywh(0, 0, -5, 10),
                        Rect{{0, 0}, {nan, nan}}};
  for (const Rect& r : rects) {
    tovu_gfx::Canvas canvas(1);
    square(std::nullopt).paint(canvas, r, tovu_gfx::Paint::solid({1, 1, 1, 1}));
    EXPECT_EQ(canvas.len(), 0u);
  }
  Icon flat = square(std::nullopt);
  flat.view_box = Rect::from_xywh(0, 0, 0, 0);
  tovu_gfx::Canvas canvas(1);
  flat.paint(canvas, Rect::from_xywh(0, 0, 10, 10), tovu_gfx::Paint::solid({1, 1, 1, 1}));
  EXPECT_EQ(canvas.len(), 0u) << "an empty view box scales to infinity";
}

}  // namespace
}  // namespace tovu_ui
