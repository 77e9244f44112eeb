/*
 * Checks the damage code from the hash upwards: the context hash, the merging in DamageRegion,
 * whole frames through DamageTracker, and the pairing of old and new items. A tracker test that
 * looks for damage first feeds a baseline frame whose result it drops, then updates with a changed
 * list. Lists built by scene() start with a Clear, so the command at body index i is item i + 1.
 * The damage of a plain changed fill is its rectangle grown by one pixel on each side.
 */
#include "tovu_gfx/damage/damage_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "../pixel_rect_print.h"
#include "tovu_gfx/damage/context_hash.h"
#include "tovu_gfx/damage/item_alignment.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/backdrop_region.h"

namespace tovu_gfx::damage {
namespace {

using Rects = std::vector<PixelRect>;

cmd::Fill fill(Rect r, Color c = {0.2f, 0.4f, 0.6f, 1}) {
  return {Paint::solid(c), r};
}
Rect rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y1}};
}

// An opaque background followed by the given commands.
DisplayList scene(std::vector<DrawCmd> body, float scale = 1) {
  DisplayList list{{cmd::Clear{{1, 1, 1, 1}}}, scale};
  for (DrawCmd& c : body) list.commands.push_back(std::move(c));
  return list;
}

TEST(ContextHash, IsSipHash13WithZeroKeys) {
  // Reference values from an independent SipHash-1-3 with zero keys.
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint64_t hash;
  } cases[] = {
      {{'a'}, 4644417185603328019ull},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 4574395652268504554ull},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '1', '2'}, 10502975921822671005ull},
  };
  for (const Case& c : cases) {
    SipHasher13 h;
    h.write(c.bytes);
    EXPECT_EQ(h.finish(), c.hash);
  }
  std::vector<std::uint8_t> seq(40);
  for (std::size_t i = 0; i < seq.size(); ++i) seq[i] = static_cast<std::uint8_t>(i);
  SipHasher13 split;
  // 15 bytes are one 8-byte word and 7 left over, so the second write has to complete a partial
  // word. The finish() in between must not disturb the state, as the last value covers all 40
  // bytes.
  split.write(std::span(seq).first(15));
  EXPECT_EQ(split.finish(), 17514137373579004394ull);
  split.write(std::span(seq).subspan(15));
  EXPECT_EQ(split.finish(), 10789553897545236998ull);
}

TEST(ContextHash, SeparatesStatesThatDrawDifferently) {
  auto t = [](Transform x) { return extend(7, cmd::PushTransform{x}); };
  EXPECT_EQ(t(Transform::translate(1, 2)), t(Transform::translate(1, 2)));
  EXPECT_NE(t(Transform::translate(1, 2)), t(Transform::translate(1, 2.5f)));
  // The same transform reached from another state must stay different.
  EXPECT_NE(t(Transform::translate(1, 2)),
            extend(8, cmd::PushTransform{Transform::translate(1, 2)}));
  EXPECT_NE(extend(0, cmd::PushClip{rect(0, 0, 1, 1)}),
            extend(0, cmd::PushClip{RoundedRect::make(rect(0, 0, 1, 1), 0)}));
  // An unset first field must not hash like one that holds 0.
  EXPECT_NE(extend(0, cmd::PushLayer{std::nullopt, 1, BlendMode::SrcOver}),
            extend(0, cmd::PushLayer{0, 1, BlendMode::SrcOver}));
  EXPECT_EQ(extend(5, cmd::PopClip{}), extend(5, cmd::Fill{}));
}

TEST(DamageRegion, MergesOverlapsAndKeepsAtMostFourRectangles) {
  DamageRegion r{{}, {}, {0, 0, 1000, 1000}};
  r.add({10, 10, 20, 20});
  r.add({20, 10, 30, 20});  // touching only: kept apart
  EXPECT_EQ(r.rects, (Rects{{10, 10, 20, 20}, {20, 10, 30, 20}}));
  r.add({15, 15, 25, 25});  // overlaps both: one union
  EXPECT_EQ(r.rects, (Rects{{10, 10, 30, 25}}));
  r.add({-50, -50, 5, 5});     // cut to the surface
  r.add({2000, 0, 3000, 10});  // outside: nothing
  r.add({100, 0, 110, 10});
  r.add({500, 500, 510, 510});
  EXPECT_EQ(r.rects.size(), 4u);
  // A fifth: the pair whose union wastes least merges, (0, 0, 5, 5) with (10, 10, 30, 25).
  r.add({900, 900, 910, 910});
  // Their union of 750 pixels wastes 750 − 25 − 300 = 425; joining (0, 0, 5, 5) with (100, 0, 110,
  // 10) would waste 1100 − 125 = 975. The union takes the first slot and the newest rectangle ends
  // up in the freed second one, which is why the order changes.
  EXPECT_EQ(r.rects,
            (Rects{{0, 0, 30, 25}, {900, 900, 910, 910}, {100, 0, 110, 10}, {500, 500, 510, 510}}));
  EXPECT_FALSE(r.is_whole());
}

TEST(DamageRegion, BecomesTheWholeSurfacePastThreeQuarters) {
  DamageRegion exact{{}, {}, {0, 0, 100, 100}};
  // 7500 of 10000 pixels is exactly three quarters, which still counts as partial.
  exact.add({0, 0, 100, 75});
  EXPECT_EQ(exact.rects, (Rects{{0, 0, 100, 75}}));
  DamageRegion over{{}, {}, {0, 0, 100, 100}};
  // The two do not overlap, so their areas add up: 5000 + 2600 = 7600.
  over.add({0, 0, 100, 50});
  over.add({0, 60, 100, 86});
  EXPECT_TRUE(over.is_whole());
}

TEST(DamageTracker, FirstFrameNewSizeAndNewScaleRepaintEverything) {
  DamageTracker tracker;
  DisplayList list = scene({fill(rect(10, 10, 20, 20))});
  EXPECT_TRUE(tracker.update(list, 100, 80).is_whole());
  EXPECT_TRUE(tracker.update(list, 100, 80).is_empty());
  EXPECT_TRUE(tracker.update(list, 100, 81).is_whole());
  EXPECT_TRUE(tracker.update(list, 100, 81).is_empty());
  EXPECT_TRUE(tracker.update(scene({fill(rect(10, 10, 20, 20))}, 2), 100, 81).is_whole());
  // NaN is unequal even to itself, so no frame with this scale matches the one before.
  DisplayList nan = scene({}, std::nanf(""));
  EXPECT_TRUE(tracker.update(nan, 100, 81).is_whole());
  EXPECT_TRUE(tracker.update(nan, 100, 81).is_whole());
}

TEST(DamageTracker, TranslucentStartRepaintsEverythingUnlessPixelsAreKept) {
  // No Clear comes first, and a fill of alpha 0.5 shows what was there before.
  DisplayList list{{fill(rect(0, 0, 100, 100), {1, 1, 1, 0.5f}), fill(rect(1, 1, 2, 2))}, 1};
  DamageTracker window;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(window.update(list, 100, 100).is_whole());
  // With true the old pixels are taken to be still in place, so an unchanged list needs nothing.
  DamageTracker layer(true);
  EXPECT_TRUE(layer.update(list, 100, 100).is_whole());
  EXPECT_TRUE(layer.update(list, 100, 100).is_empty());
}

TEST(DamageTracker, StartsOpaqueOnlyWithAnOpaqueFillOverTheSurface) {
  const PixelRect s{0, 0, 100, 50};
  auto opaque = [&](DrawCmd first, float scale = 1) {
    return starts_opaque(DisplayList{{std::move(first)}, scale}, s);
  };
  EXPECT_FALSE(starts_opaque(DisplayList{}, s));
  // Even a transparent Clear counts, because it replaces the pixels instead of blending with them.
  EXPECT_TRUE(opaque(cmd::Clear{{0, 0, 0, 0}}));
  EXPECT_TRUE(opaque(fill(rect(0, 0, 100, 50))));
  // At scale 2 this is (0, 0, 100, 50), the whole surface.
  EXPECT_TRUE(opaque(fill(rect(0, 0, 50, 25)), 2));
  EXPECT_TRUE(
      opaque(cmd::Fill{Paint::solid({1, 0, 0, 1}), RoundedRect::make(rect(-1, -1, 101, 51), 0)}));
  // The corner arc has its centre at (1, 1), and the surface corner (0, 0) lies 1.41 away, inside
  // the radius of 2. The fill is turned down all the same, so the answer errs towards a repaint.
  EXPECT_FALSE(
      opaque(cmd::Fill{Paint::solid({1, 0, 0, 1}), RoundedRect::make(rect(-1, -1, 101, 51), 2)}));
  EXPECT_FALSE(opaque(fill(rect(0, 0, 100, 49))));
  EXPECT_FALSE(opaque(fill(rect(0, 0, 100, 50), {1, 0, 0, 0.99f})));
  Paint half = Paint::solid({1, 0, 0, 1});
  half.opacity = 0.5f;
  EXPECT_FALSE(opaque(cmd::Fill{half, rect(0, 0, 100, 50)}));
  Paint multiply = Paint::solid({1, 0, 0, 1});
  multiply.blend = BlendMode::Multiply;
  EXPECT_FALSE(opaque(cmd::Fill{multiply, rect(0, 0, 100, 50)}));
  // A clip paints nothing, however large it is.
  EXPECT_FALSE(opaque(cmd::PushClip{rect(0, 0, 100, 50)}));
}

TEST(DamageTracker, ChangedAndMovedItemsDamageTheirFootprints) {
  DamageTracker tracker;
  tracker.update(scene({fill(rect(10, 10, 20, 20)), fill(rect(50, 50, 60, 60))}), 200, 200);
  // Colour change: the item's footprint, one pixel larger on each side.
  auto r = tracker.update(
      scene({fill(rect(10, 10, 20, 20), {1, 0, 0, 1}), fill(rect(50, 50, 60, 60))}), 200, 200);
  EXPECT_EQ(r.rects, (Rects{{9, 9, 21, 21}}));
  // A small move: old and new footprints overlap and merge.
  r = tracker.update(scene({fill(rect(12, 10, 22, 20), {1, 0, 0, 1}), fill(rect(50, 50, 60, 60))}),
                     200, 200);
  EXPECT_EQ(r.rects, (Rects{{9, 9, 23, 21}}));
  // A far move: two rectangles.
  r = tracker.update(
      scene({fill(rect(12, 10, 22, 20), {1, 0, 0, 1}), fill(rect(150, 50, 160, 60))}), 200, 200);
  EXPECT_EQ(r.rects, (Rects{{49, 49, 61, 61}, {149, 49, 161, 61}}));
  // Five separate changes end as four rectangles.
  std::vector<DrawCmd> a, b;
  for (int i = 0; i < 5; ++i) {
    // Footprints are 12 pixels wide and start 35 apart, so none touch. Joining neighbours wastes
    // 564 − 288 = 276 for each pair, and the first pair, (9, 9, 21, 21) with (44, 9, 56, 21), is
    // the one that merges.
    float x = 10 + 35 * i;
    a.push_back(fill(rect(x, 10, x + 10, 20)));
    b.push_back(fill(rect(x, 10, x + 10, 20), {0, 0, 0, 1}));
  }
  tracker.update(scene(a), 200, 200);
  r = tracker.update(scene(b), 200, 200);
  EXPECT_EQ(r.rects.size(), 4u);
  EXPECT_EQ(r.rects[0], (PixelRect{9, 9, 56, 21}));
}

TEST(DamageTracker, ChangesOverThreeQuartersRepaintTheWholeSurface) {
  DamageTracker tracker;
  // Footprints grow by one pixel: a change of (1, 1, 99, 75) damages exactly 75 %.
  tracker.update(scene({fill(rect(1, 1, 99, 75))}), 100, 100);
  auto r = tracker.update(scene({fill(rect(1, 1, 99, 75), {0, 0, 0, 1})}), 100, 100);
  // 76 %:
  EXPECT_TRUE(r.is_whole());
  // One row less grows to (0, 0, 100, 75), which is 7500 of 10000 pixels and not past the limit,
  // so the rectangle survives.
  tracker.update(scene({fill(rect(1, 1, 99, 74))}), 100, 100);
  r = tracker.update(scene({fill(rect(1, 1, 99, 74), {0, 0, 0, 1})}), 100, 100);
  EXPECT_EQ(r.rects, (Rects{{0, 0, 100, 75}}));
}

TEST(DamageTracker, RasterisedEdgesAndPathClipsRepaintWhole) {
  const Transform rotate = Transform::rotate(0.3f).then(Transform::translate(100, 100));
  std::vector<DrawCmd> body{cmd::PushTransform{rotate}, fill(rect(0, 0, 60, 60)),
                            cmd::PopTransform{}, fill(rect(150, 150, 155, 155))};
  DamageTracker tracker;
  tracker.update(scene(body), 300, 300);
  body[3] = fill(rect(150, 150, 155, 155), {0, 0, 0, 1});
  auto r = tracker.update(scene(body), 300, 300);
  // The small change touches the rotated square's footprint, so all of it is repainted.
  EXPECT_EQ(r.rects, (Rects{{81, 99, 159, 177}}));

  Path triangle = PathBuilder().move_to(0, 0).line_to(100, 0).line_to(0, 100).close().build();
  std::vector<DrawCmd> clipped{cmd::PushClip{triangle}, fill(rect(0, 0, 100, 100)),
                               fill(rect(10, 10, 12, 12)), cmd::PopClip{}};
  tracker.update(scene(clipped), 300, 300);
  clipped[2] = fill(rect(10, 10, 12, 12), {0, 0, 0, 1});
  r = tracker.update(scene(clipped), 300, 300);
  // The changed fill alone would give (9, 9, 13, 13), but under a path clip it pulls in the large
  // fill it touches. The result ends at 100, not 101, so the pixel of growth does not reach past
  // the clip's bounds.
  EXPECT_EQ(r.rects, (Rects{{0, 0, 100, 100}}));
}

TEST(DamageTracker, AnalyticBordersAreExactButDashedStrokesRepaintWhole) {
  auto region_with = [](bool dashed) {
    StrokeStyle style;
    style.width = 2;
    if (dashed)
      style.dash = Dash{std::make_shared<const std::vector<float>>(std::vector<float>{4, 2}), 0};
    auto frame = [&](Color c) {
      // A border 2 wide covers y 19 to 21 along its top, so the changing fill lies right on it.
      return scene({cmd::Stroke{Paint::solid({0, 0, 0, 1}), rect(20, 20, 80, 80), style},
                    fill(rect(50, 19, 52, 21), c)});
    };
    DamageTracker tracker;
    tracker.update(frame({1, 0, 0, 1}), 100, 100);
    return tracker.update(frame({0, 1, 0, 1}), 100, 100).rects;
  };
  // Just the fill grown by one pixel; the border under it is not pulled in.
  EXPECT_EQ(region_with(false), (Rects{{49, 18, 53, 22}}));
  // Grown by 2 × 0.5 × miter limit 4, then by one.
  EXPECT_EQ(region_with(true), (Rects{{15, 15, 85, 85}}));
}

TEST(DamageTracker, UnchangedBackdropBlursKeepTheirPixels) {
  RoundedRect pane = RoundedRect::make(rect(100, 100, 140, 140), 4);
  auto frame = [&](Color under, Color beside, bool shift) {
    std::vector<DrawCmd> body{fill(rect(110, 110, 120, 120), under),
                              fill(rect(10, 10, 20, 20), beside)};
    // The extra fill moves the blur's index without touching its sample region.
    if (shift) body.insert(body.begin(), fill(rect(250, 250, 260, 260)));
    body.push_back(cmd::BackdropBlur{pane, 2});
    return scene(body);
  };
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  DamageTracker tracker;
  tracker.update(frame(red, red, false), 300, 300);
  // A change away from the sample region: the blur moved from command 3 to 4, kept.
  auto r = tracker.update(frame(red, blue, true), 300, 300);
  // The pair holds the new index first, then the old.
  EXPECT_EQ(r.blur_moves, (std::vector<std::pair<std::size_t, std::size_t>>{{4, 3}}));
  EXPECT_FALSE(r.contains({99, 99, 141, 141}));
  // A change under it: repainted, and the whole sample region (pad ceil(3·2) = 6) too.
  r = tracker.update(frame(blue, blue, true), 300, 300);
  // The shift was already in the frame before, so the colour under the pane is the only change.
  EXPECT_TRUE(r.blur_moves.empty());
  EXPECT_EQ(r.rects, (Rects{{94, 94, 146, 146}}));
}

// At scale 1.1 a radius of 10 is 11.0000002 in f64 but exactly 11 in f32, as the renderer
// computes it: the pad is 33 pixels, not 34, and the tracker samples what the renderer reads.
TEST(DamageTracker, BackdropSampleIsTheRegionTheRendererReads) {
  const cmd::BackdropBlur blur{RoundedRect::make(rect(100, 100, 140, 140), 4), 10};
  const PixelRect surface{0, 0, 300, 300};
  std::vector<PaintItem> items = paint_items(scene({blur}, 1.1f), surface);
  ASSERT_EQ(items.size(), 2u);
  ASSERT_TRUE(items[1].backdrop.has_value());
  // The pane scales to (110, 110, 154, 154), and 33 more pixels on each side give this region.
  EXPECT_EQ(items[1].backdrop->region, (PixelRect{77, 77, 187, 187}));
  std::optional<raster::BackdropRead> read =
      raster::backdrop_region(blur, Transform::scale(1.1f), surface);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->region, items[1].backdrop->region);
}

TEST(ItemAlignment, FindsInsertionsByPrefixAndSuffixAndTheMiddleByLcs) {
  std::vector<DrawCmd> body;
  for (int i = 0; i < 10000; ++i)
    body.push_back(fill(rect(i % 97, i % 89, i % 97 + 3, i % 89 + 3)));
  DisplayList before = scene(body);
  // scene() took a copy, so `before` keeps the shorter list.
  body.insert(body.begin() + 5000, fill(rect(1, 1, 2, 2), {0, 0, 0, 1}));
  auto old_items = paint_items(before, {0, 0, 200, 200});
  auto new_items = paint_items(scene(body), {0, 0, 200, 200});
  ItemAlignment a = ItemAlignment::make(old_items, new_items);
  EXPECT_TRUE(a.removed.empty());
  // The common prefix has 5001 items, the Clear and 5000 fills, and the common suffix the other
  // 5000, so only the new item at 5001 is left between them.
  EXPECT_EQ(a.added, (std::vector<std::size_t>{5001}));

  // Middles: old A B C D, new A C E D — B removed, E added.
  std::vector<DrawCmd> o{fill(rect(0, 0, 1, 1)), fill(rect(0, 0, 2, 2)), fill(rect(0, 0, 3, 3)),
                         fill(rect(0, 0, 4, 4))};
  std::vector<DrawCmd> n{o[0], o[2], fill(rect(0, 0, 5, 5)), o[3]};
  auto oi = paint_items(DisplayList{o, 1}, {0, 0, 10, 10});
  auto ni = paint_items(DisplayList{n, 1}, {0, 0, 10, 10});
  ItemAlignment m = ItemAlignment::make(oi, ni);
  // A and D are prefix and suffix, which leaves B C against C E; their longest common subsequence
  // is C.
  EXPECT_EQ(m.removed, (std::vector<std::size_t>{1}));
  EXPECT_EQ(m.added, (std::vector<std::size_t>{2}));
  using K = Edit::Kind;
  // An edit holds its kind, the old index and the new index; an index that does not apply is 0.
  EXPECT_EQ(m.edits(4, 4), (std::vector<Edit>{{K::Kept, 0, 0},
                                              {K::Removed, 1, 0},
                                              {K::Kept, 2, 1},
                                              {K::Added, 0, 2},
                                              {K::Kept, 3, 3}}));
}

TEST(ItemAlignment, LargeMiddlesFallBackToPositionsOrWholeReplacement) {
  auto items = [](int n, int changed_every) {
    std::vector<DrawCmd> body;
    for (int i = 0; i < n; ++i) {
      bool changed = changed_every > 0 && i % changed_every == 1;
      body.push_back(
          fill(rect(i % 50, 0, i % 50 + 1, 1), changed ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1}));
    }
    return paint_items(DisplayList{body, 1}, {0, 0, 100, 100});
  };
  auto before = items(1000, 0);
  // A 901 × 901 middle of equal lengths: compared position by position.
  ItemAlignment same_len = ItemAlignment::make(before, items(1000, 100));
  // Item 0 is the common prefix and items 902 to 999 are the suffix, so 1000 − 1 − 98 = 901 remain
  // on both sides.
  const std::vector<std::size_t> changed{1, 101, 201, 301, 401, 501, 601, 701, 801, 901};
  EXPECT_EQ(same_len.removed, changed);
  EXPECT_EQ(same_len.added, changed);
  // Different lengths: the whole middle is replaced.
  ItemAlignment other = ItemAlignment::make(before, items(1001, 100));
  // The old list ends at x = 999 % 50 = 49 and the new one at 1000 % 50 = 0, so there is no common
  // suffix and 999 old items face 1000 new ones.
  EXPECT_EQ(other.removed.size(), 999u);  // all but the common first item
  EXPECT_EQ(other.added.size(), 1000u);
}

}  // namespace
}  // namespace tovu_gfx::damage
