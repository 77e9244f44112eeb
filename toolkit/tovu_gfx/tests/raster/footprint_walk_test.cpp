/*
 * Feeds drawing commands one at a time to a walker and checks the device rectangle each could
 * touch. The walker carries the current transform and clip from step to step, so the order of
 * calls matters: pushes affect later commands until their pop. Drawing commands report a
 * rectangle, grown by a margin that depends on the command and cut to the clip, while state
 * changes report nothing. Expected rectangles are worked out by hand, with special attention to
 * non-finite numbers and surplus pops.
 */
#include "tovu_gfx/raster/footprint_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../pixel_rect_print.h"

namespace tovu_gfx::raster {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Uses EXPECT because ASSERT returns without a value and so needs a void function; the rectangle
// is returned even after a wrong kind.
PixelRect drawn(FootprintWalk& walk, const DrawCmd& c) {
  WalkStep s = walk.step(c);
  EXPECT_EQ(s.kind, WalkStep::Kind::Drawn);
  return s.rect;
}

cmd::Fill fill(Shape s) {
  return cmd::Fill{Paint::solid({1, 0, 0, 1}), std::move(s)};
}

Mask mask(std::uint32_t w, std::uint32_t h) {
  return Mask::make(w, h, std::vector<std::uint8_t>(std::size_t{w} * h, 255));
}

TEST(Footprint, GrowsByOnePixelWithinTheClip) {
  const PixelRect clip{0, 0, 100, 100};
  // Edges round outwards and then grow by one: 10.5 goes down to 10 and on to 9. Scaled by two, 10
  // to 20 becomes 20 to 40 and then 19 to 41. A transform that is not finite gives the whole clip,
  // since the drawing could land anywhere, and a rectangle outside the clip gives all zeros.
  struct Case {
    Rect rect;
    Transform t;
    PixelRect expected;
  } cases[] = {
      {{{10, 10}, {20, 20}}, Transform::IDENTITY, {9, 9, 21, 21}},
      {{{10.5f, 10}, {20, 20}}, Transform::IDENTITY, {9, 9, 21, 21}},
      {{{10, 10}, {20, 20}}, Transform::scale(2), {19, 19, 41, 41}},
      {{{-50, 90}, {20, 200}}, Transform::IDENTITY, {0, 89, 21, 100}},
      {{{200, 200}, {300, 300}}, Transform::IDENTITY, {0, 0, 0, 0}},
      {{{10, 10}, {20, 20}}, {INF, 0, 0, 1, 0, 0}, clip},
      {{{10, 10}, {20, 20}}, {1, 0, 0, 1, NaN, 0}, clip},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(footprint(c.rect, c.t, clip), c.expected);
    FootprintWalk walk(c.t, clip);
    EXPECT_EQ(drawn(walk, fill(c.rect)), c.expected);
  }
}

TEST(FootprintWalk, StrokesGrowByHalfTheWidthTimesTheJoinFactor) {
  const Rect r{{10, 10}, {20, 20}};
  const PixelRect clip{-50, -50, 100, 100};
  auto stroke = [&](float width, LineJoin join, float limit) {
    StrokeStyle style;
    style.width = width;
    style.join = join;
    style.miter_limit = limit;
    FootprintWalk walk(Transform::IDENTITY, clip);
    return drawn(walk, cmd::Stroke{Paint::solid({0, 0, 0, 1}), r, style});
  };
  // Half the width times the miter limit is 2 × 10 = 20, plus the usual pixel: 10 - 21 = -11 and
  // 20 + 21 = 41.
  EXPECT_EQ(stroke(4, LineJoin::Miter, 10), (PixelRect{-11, -11, 41, 41}));
  // Round joins (and small miter limits) use √2: 2 × 1.414 = 2.83.
  EXPECT_EQ(stroke(4, LineJoin::Round, 10), (PixelRect{6, 6, 24, 24}));
  EXPECT_EQ(stroke(4, LineJoin::Miter, 1), (PixelRect{6, 6, 24, 24}));
  // A NaN limit falls back to √2. In the next two checks a NaN or negative width adds nothing, and
  // only the one-pixel margin remains.
  EXPECT_EQ(stroke(4, LineJoin::Miter, NaN), (PixelRect{6, 6, 24, 24}));
  EXPECT_EQ(stroke(NaN, LineJoin::Miter, 10), (PixelRect{9, 9, 21, 21}));
  EXPECT_EQ(stroke(-3, LineJoin::Bevel, 10), (PixelRect{9, 9, 21, 21}));
}

TEST(FootprintWalk, GlyphsArePlacedUngrownAndNonFiniteOnesSkipped) {
  FootprintWalk walk(Transform::IDENTITY, {0, 0, 100, 100});
  GlyphRun run{{{mask(4, 6), 10.5f, 20.4f}, {mask(3, 3), NaN, 0}, {mask(2, 2), 30, 30}},
               Paint::solid({0, 0, 0, 1})};
  // Positions round to the nearest pixel, so the first mask covers (11, 20, 15, 26). Joined with
  // (30, 30, 32, 32) it gives the result; the NaN glyph adds nothing and does not spoil the union.
  EXPECT_EQ(drawn(walk, cmd::Glyphs{run}), (PixelRect{11, 20, 32, 32}));
  GlyphRun lost{{{mask(3, 3), NaN, 0}, {mask(3, 3), 500, 500}}, Paint::solid({0, 0, 0, 1})};
  EXPECT_EQ(drawn(walk, cmd::Glyphs{lost}), (PixelRect{}));
}

TEST(FootprintWalk, ShadowsGrowByOneAndAHalfBlurs) {
  RoundedRect caster = RoundedRect::make({{10, 10}, {20, 20}}, 2);
  BoxShadow outer{{1, 2}, 4, 0, {0, 0, 0, 0.5f}, false};
  FootprintWalk walk(Transform::scale(2), {-100, -100, 200, 200});
  // Device caster (20, 20, 40, 40) moved by (2, 4), grown by 1.5 × 8 = 12, then by one.
  EXPECT_EQ(drawn(walk, cmd::Shadow{caster, outer}), (PixelRect{9, 11, 55, 57}));
  BoxShadow spread{{0, 0}, 0, 3, {0, 0, 0, 1}, false};
  // The spread is scaled too: 3 × 2 = 6, so 20 - 6 - 1 = 13 and 40 + 6 + 1 = 47.
  EXPECT_EQ(drawn(walk, cmd::Shadow{caster, spread}), (PixelRect{13, 13, 47, 47}));
  BoxShadow inset = outer;
  inset.inset = true;
  // An inset shadow ignores offset and blur here and is bounded by the caster plus one pixel, as
  // is the backdrop blur below.
  EXPECT_EQ(drawn(walk, cmd::Shadow{caster, inset}), (PixelRect{19, 19, 41, 41}));
  EXPECT_EQ(drawn(walk, cmd::BackdropBlur{caster, 5}), (PixelRect{19, 19, 41, 41}));
}

TEST(FootprintWalk, ClipsBoundLaterFootprintsUntilTheirPop) {
  FootprintWalk walk(Transform::IDENTITY, {0, 0, 100, 100});
  const Rect big{{-10, -10}, {200, 200}};
  EXPECT_EQ(walk.step(cmd::PushClip{Rect{{10.5f, 20}, {30, 40.2f}}}).kind, WalkStep::Kind::Nothing);
  // A clip rounds outwards, 10.5 to 10 and 40.2 to 41, but gets no extra pixel.
  EXPECT_EQ(walk.clip(), (PixelRect{10, 20, 30, 41}));
  EXPECT_EQ(drawn(walk, fill(big)), (PixelRect{10, 20, 30, 41}));
  walk.step(cmd::PushClip{Rect{{300, 300}, {400, 400}}});
  EXPECT_EQ(walk.clip(), (PixelRect{}));
  // With an empty clip in force, commands still count as drawn but report an all-zero rectangle.
  EXPECT_EQ(drawn(walk, fill(big)), (PixelRect{}));
  EXPECT_EQ(drawn(walk, cmd::Clear{{1, 1, 1, 1}}), (PixelRect{}));
  walk.step(cmd::PopClip{});
  walk.step(cmd::PopClip{});
  walk.step(cmd::PopClip{});  // the base stays
  EXPECT_EQ(drawn(walk, cmd::Clear{{1, 1, 1, 1}}), (PixelRect{0, 0, 100, 100}));
  // A non-finite clip keeps the clip in force.
  walk.step(cmd::PushClip{Rect{{NaN, 0}, {10, 10}}});
  EXPECT_EQ(walk.clip(), (PixelRect{0, 0, 100, 100}));
}

TEST(FootprintWalk, PopsStopAtTheFloorOfTheInnermostLayer) {
  FootprintWalk walk(Transform::IDENTITY, {0, 0, 100, 100});
  const Rect r{{10, 10}, {20, 20}};
  walk.step(cmd::PopTransform{});
  EXPECT_EQ(walk.transform(), Transform::IDENTITY);
  walk.step(cmd::PushTransform{Transform::translate(5, 0)});
  walk.step(cmd::PushLayer{});
  walk.step(cmd::PushTransform{Transform::translate(0, 7)});
  walk.step(cmd::PopTransform{});
  walk.step(cmd::PopTransform{});  // cannot remove what was in force at the PushLayer
  // Only the shift by 5 is left: 10 + 5 - 1 = 14 across, and 9 down because the shift by 7 was
  // popped.
  EXPECT_EQ(drawn(walk, fill(r)), (PixelRect{14, 9, 26, 21}));
  walk.step(cmd::PushTransform{Transform::translate(0, 7)});
  walk.step(cmd::PushClip{Rect{{0, 0}, {15, 15}}});
  EXPECT_EQ(walk.step(cmd::PopLayer{}).kind, WalkStep::Kind::Nothing);  // drops both
  // The same rectangle as before the unpopped pushes. Had the clip survived the layer, it would
  // end at 15.
  EXPECT_EQ(drawn(walk, fill(r)), (PixelRect{14, 9, 26, 21}));
  walk.step(cmd::PopTransform{});
  // No layer opened in this walk is left, so this pop is reported as the end of the enclosing
  // layer. The transform pop before it worked because the floor went back down with the inner
  // layer.
  EXPECT_EQ(walk.step(cmd::PopLayer{}).kind, WalkStep::Kind::LayerEnd);
  EXPECT_EQ(drawn(walk, fill(r)), (PixelRect{9, 9, 21, 21}));
}

TEST(FootprintWalk, TransformsComposeInnermostFirst) {
  FootprintWalk walk(Transform::scale(2), {0, 0, 1000, 1000});
  walk.step(cmd::PushTransform{Transform::translate(10, 0)});
  // (0, 0, 5, 5) moved by 10 then doubled: (20, 0, 30, 10).
  EXPECT_EQ(drawn(walk, fill(Rect{{0, 0}, {5, 5}})), (PixelRect{19, 0, 31, 11}));
}

}  // namespace
}  // namespace tovu_gfx::raster
