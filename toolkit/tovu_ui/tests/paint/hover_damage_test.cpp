/*
 * Checks that moving the pointer from one table row to the next confines repainting to those two
 * rows. The table is drawn three times through one context and one damage tracker, so each update
 * is judged against the frames before it. The first frame supplies the row rectangles, the second
 * settles hover on the third row, and the damage of the last is what the test examines.
 */
#include <gtest/gtest.h>

#include "../golden_frame.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui {
namespace {

using std::chrono::milliseconds;
using tovu_gfx::PixelRect;

// A table of six hover-sensing rows with one text cell each.
void table(ui::Ui& root) {
  root.node().kind(style::WidgetKind::Table).show_children([](const ui::Ui& t) {
    for (std::uint64_t r = 0; r < 6; ++r) {
      // The ids 1 to 6 repeat in each frame, so a row keeps its identity between draws.
      ui::NodeBuilder row = t.with_scope(Id{r + 1})
                                .node()
                                .kind(style::WidgetKind::TableRow)
                                .senses(Senses{.hover = true});
      row.grid_tracks = layout::GridTracks{{layout::Size::fixed(300)}, {}};
      std::move(row).show_children([r](const ui::Ui& cells) {
        cells.node()
            .kind(style::WidgetKind::TableCell)
            .content(frame::content::Text{"instance " + std::to_string(r), false})
            .show();
        return 0;
      });
    }
    return 0;
  });
}

TEST(FrameDamage, MovingThePointerOneRowDownRepaintsOnlyTheTwoRows) {
  Context ctx = Context::with_theme(style::Theme::dark());
  tovu_gfx::damage::DamageTracker tracker;
  auto frame_at = [&](int ms) {
    return tracker.update(
        testing::draw_frame(ctx, {400, 300}, 1, table, milliseconds(ms)).display_list, 400, 300);
  };
  frame_at(0);
  std::vector<Rect> rows;
  {
    const frame::RetainedFrame& f = *ctx.shared().borrow()->retained;
    // Nodes and rects share an index. The rects are copied out because they are used after further
    // frames are drawn.
    for (std::size_t i = 0; i < f.tree.nodes.size(); ++i) {
      if (f.tree.nodes[i].kind == style::WidgetKind::TableRow) rows.push_back(f.rects.rects[i]);
    }
  }
  ASSERT_EQ(rows.size(), 6u);
  ctx.event(tovu_core::input::PointerMoved{rows[2].center()}, milliseconds(990));
  frame_at(1000);
  // Long enough after the last move for every hover transition to have settled.
  ctx.event(tovu_core::input::PointerMoved{rows[3].center()}, milliseconds(1990));
  const tovu_gfx::damage::DamageRegion damage = frame_at(2000);

  ASSERT_FALSE(damage.is_empty());
  // At scale 1 row coordinates compare directly with pixels, give or take one for rounding.
  const Rect both{rows[2].min, rows[3].max};
  for (const PixelRect& r : damage.rects) {
    EXPECT_GE(static_cast<float>(r.y0), both.min.y - 1);
    EXPECT_LE(static_cast<float>(r.y1), both.max.y + 1);
  }
  // The band check would still pass if one row were missed, so each must be touched, two pixels
  // inside its edges and clear of its neighbour.
  for (const Rect& row : {rows[2], rows[3]}) {
    const PixelRect inside{
        static_cast<std::int32_t>(row.min.x) + 2, static_cast<std::int32_t>(row.min.y) + 2,
        static_cast<std::int32_t>(row.max.x) - 2, static_cast<std::int32_t>(row.max.y) - 2};
    EXPECT_TRUE(damage.touches(inside));
  }
}

}  // namespace
}  // namespace tovu_ui
