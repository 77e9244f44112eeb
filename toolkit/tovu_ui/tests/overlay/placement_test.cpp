/*
 * Checks place, which positions an overlay beside an anchor inside a window, through a table of
 * whole-number rectangles that can be compared exactly. Each placement gives the gap to the
 * anchor, the window margin, the preferred side and the alignment.
 */
#include "tovu_ui/overlay/placement.h"

#include <gtest/gtest.h>

namespace tovu_ui::overlay {
namespace {

TEST(OverlayPlace, Cases) {
  const Rect window{{0, 0}, {800, 600}};
  struct Case {
    const char* name;
    Rect anchor;
    OverlayPlacement placement;
    Vec2 size;
    PlacedOverlay want;
  };
  // In the flip case, below starts at 520 + 4 = 524 and leaves 592 - 524 = 68 for a height of 300;
  // above offers 500 - 4 - 8 = 488, so y is 500 - 4 - 300 = 196. The next case stays below because
  // above has only 238 against 318. The centred one would start at 12 - 100 = -88 and is moved to
  // the margin, 8.
  const Case cases[] = {
      {"fits below",
       {{100, 100}, {180, 120}},
       {4, 8, Side::Below, Align::Start},
       {150, 200},
       {{100, 124}, {784, 468}, Side::Below}},
      {"tall near the bottom flips above",
       {{100, 500}, {180, 520}},
       {4, 8, Side::Below, Align::Start},
       {150, 300},
       {{100, 196}, {784, 488}, Side::Above}},
      {"no more room above: stays below, capped",
       {{100, 250}, {180, 270}},
       {4, 8, Side::Below, Align::Start},
       {150, 400},
       {{100, 274}, {784, 318}, Side::Below}},
      {"centred under a narrow anchor at the left edge",
       {{2, 40}, {22, 60}},
       {4, 8, Side::Below, Align::Center},
       {200, 100},
       {{8, 64}, {784, 528}, Side::Below}},
      {"end aligned at the right edge",
       {{760, 40}, {790, 60}},
       {0, 8, Side::Below, Align::End},
       {100, 50},
       {{690, 60}, {784, 532}, Side::Below}},
      {"right flips left",
       {{700, 100}, {760, 120}},
       {4, 8, Side::Right, Align::Start},
       {200, 50},
       {{496, 100}, {688, 584}, Side::Left}},
      {"wider than the window: the near edge wins",
       {{100, 100}, {120, 110}},
       {0, 8, Side::Below, Align::End},
       {1000, 50},
       {{8, 110}, {784, 482}, Side::Below}},
  };
  for (const Case& c : cases) {
    const PlacedOverlay got = place(c.anchor, window, c.placement, c.size);
    EXPECT_EQ(got.side, c.want.side) << c.name;
    EXPECT_EQ(got.position, c.want.position)
        << c.name << ": " << got.position.x << ", " << got.position.y;
    EXPECT_EQ(got.max_size, c.want.max_size)
        << c.name << ": " << got.max_size.x << ", " << got.max_size.y;
  }
  EXPECT_EQ(opposite(Side::Below), Side::Above);
  EXPECT_EQ(opposite(Side::Left), Side::Right);
}

}  // namespace
}  // namespace tovu_ui::overlay
