/*
 * Checks the disclosure arrow from its parts up to the finished node. chevron_turn gives the
 * rotation for an opening amount, paint_chevron strokes the outline into a canvas, chevron_painter
 * does the same for a node and may reuse an outline, and show_chevron adds the node to a row. The
 * first two are called directly, the others inside frames of a test screen.
 */
#include "tovu_ui/widget/collapsing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tovu_ui/tests/ui/ui_harness.h"

namespace tovu_ui::widget {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::Transform;

// The angle is 90 degrees times the amount, so 0.5 gives 45. Amounts outside 0 to 1 are not
// clamped: 1.5 turns on to 135 and -1 turns back to -90.
TEST(Chevron, TurnsANinetiethOfADegreePerHundredthOfOpening) {
  struct Case {
    float amount;
    float degrees;
  };
  for (Case c : {Case{0, 0}, Case{0.5f, 45}, Case{1, 90}, Case{1.5f, 135}, Case{-1, -90}}) {
    const Transform t = chevron_turn(c.amount);
    const float rad = c.degrees * 3.14159265f / 180;
    EXPECT_NEAR(t.a, std::cos(rad), 1e-6) << c.amount;
    EXPECT_NEAR(t.b, std::sin(rad), 1e-6) << c.amount;
    // These four hold exactly, not just nearly: the matrix is a pure rotation about the origin,
    // with no scaling or shift.
    EXPECT_EQ(t.c, -t.b);
    EXPECT_EQ(t.d, t.a);
    EXPECT_EQ(t.e, 0);
    EXPECT_EQ(t.f, 0);
  }
  // A quarter turn exactly as f32 gives it; y grows downward, so the arrow points down.
  const Transform down = chevron_turn(1);
  // The f32 nearest to half of pi lies slightly above it, so the cosine comes out just below zero.
  // Rounding it to 0 would fail here.
  EXPECT_EQ(down.a, -4.371139e-8f);
  EXPECT_EQ(down.b, 1.0f);
  const tovu_core::geom::Vec2 tip = down.apply({1, 0});
  EXPECT_NEAR(tip.x, 0, 1e-6);
  EXPECT_NEAR(tip.y, 1, 1e-6);
}

// Sizes follow the shorter side, here 12: the head is 0.3 × 12 = 3.6 wide and 0.6 × 12 = 7.2 high,
// with a line of 0.1 × 12 = 1.2. Its centre is that of the area, (106, 60).
TEST(Chevron, ArrowHeadIsSizedByTheShorterSideAndLeftOpen) {
  tovu_gfx::Canvas canvas(1);
  const tovu_core::color::Color grey{0.65f, 0.65f, 0.65f, 1};
  paint_chevron(canvas, Rect::from_xywh(100, 50, 12, 20), grey);
  ASSERT_EQ(canvas.commands().size(), 1u);
  const auto& stroke = std::get<tovu_gfx::cmd::Stroke>(canvas.commands()[0]);
  const auto& path = std::get<tovu_gfx::Path>(stroke.shape);
  const Rect b = path.bounds();
  EXPECT_NEAR(b.width(), 3.6f, 1e-5);
  EXPECT_NEAR(b.height(), 7.2f, 1e-5);
  EXPECT_NEAR((b.min.x + b.max.x) / 2, 106, 1e-5);
  EXPECT_NEAR((b.min.y + b.max.y) / 2, 60, 1e-5);
  EXPECT_EQ(path.verbs().back(), tovu_gfx::PathVerb::Line) << "no close: the ends stay apart";
  EXPECT_NEAR(stroke.style.width, 1.2f, 1e-6);
  EXPECT_EQ(stroke.style.miter_limit, 4.0f);
  EXPECT_EQ(stroke.style.cap, tovu_gfx::LineCap::Round);
  EXPECT_EQ(stroke.style.join, tovu_gfx::LineJoin::Round);
  EXPECT_FALSE(stroke.style.dash);
  EXPECT_EQ(stroke.paint, tovu_gfx::Paint::solid(grey));

  // A NaN side is passed over.
  tovu_gfx::Canvas nan_canvas(1);
  paint_chevron(nan_canvas, Rect{{0, 0}, {NAN, 10}}, grey);
  const auto& nan_stroke = std::get<tovu_gfx::cmd::Stroke>(nan_canvas.commands()[0]);
  // A tenth of the side that is a number, 10. A plain std::min(NAN, 10) would return NaN instead.
  EXPECT_EQ(nan_stroke.style.width, 1.0f);
}

// The painter keeps a chevron's outline from frame to frame: what it draws is always what a
// fresh paint of the node's area draws, also after the area changed.
TEST(Chevron, AKeptOutlineFollowsTheNodesArea) {
  const tovu_core::color::Color grey{0.65f, 0.65f, 0.65f, 1};
  ui::testing::Screen s;
  int ms = 0;
  // The repeated area tries reuse, 24 by 24 a change of size, and the last one a return to a size
  // drawn earlier.
  for (const Rect area : {Rect::from_xywh(0, 0, 12, 20), Rect::from_xywh(0, 0, 12, 20),
                          Rect::from_xywh(0, 0, 24, 24), Rect::from_xywh(0, 0, 12, 20)}) {
    s.frame(ms += 16, [&](ui::Ui& ui) {
      // The canvas is new in each frame, so it holds just this frame's commands. The fixed Id{5}
      // lets the painter find what it kept.
      ui::UiCanvas kept{{}, tovu_gfx::Canvas(1), ui.context};
      chevron_painter(ui, Id{5}, grey)(kept, area, Response::blank(Id{5}));
      tovu_gfx::Canvas fresh(1);
      paint_chevron(fresh, area, grey);
      EXPECT_EQ(kept.canvas.commands(), fresh.commands()) << area.width() << "x" << area.height();
    });
  }
}

TEST(Chevron, NodeTurnsWithTheAmountAndTakesItsRowsState) {
  ui::testing::Screen s;
  auto build = [&](ui::Ui& ui) {
    auto [row, inside] = ui::testing::node(ui, 7, ui::testing::clicks()).begin();
    show_chevron(inside, 0.5f);
  };
  // The row's place is set by hand before the first frame, so the pointer at (10, 10) falls inside
  // it.
  s.layout->rects[7] = Rect::from_xywh(0, 0, 100, 20);
  s.frame(0, build);
  s.event(tovu_core::input::PointerMoved{{10, 10}}, 5);
  s.frame(10, build);
  const frame::RetainedFrame& f = s.retained();
  const frame::Node& row = s.node(7);
  // Children are indexes into the tree's nodes, and the chevron was added to the row last.
  const frame::Node& node = f.tree.nodes.at(row.children.back());
  EXPECT_EQ(node.kind.builtin(), style::WidgetKind::DisclosureChevron);
  EXPECT_TRUE(node.state.hovered) << "the row is hovered, so is its chevron";
  ASSERT_TRUE(node.style->transform);
  // Half open is 45 degrees, a quarter of pi.
  EXPECT_NEAR(node.style->transform->a, std::cos(3.14159265f / 4), 1e-6);
  EXPECT_NEAR(node.style->transform->b, std::sin(3.14159265f / 4), 1e-6);
}

}  // namespace
}  // namespace tovu_ui::widget
