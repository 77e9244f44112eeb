/*
 * Checks the CPU renderer by comparing exact pixels, either with a fresh renderer's full render of
 * the same list or with values worked out by hand. The random tests build a seeded scene, edit it
 * frame by frame and pass each list through a damage tracker, whose region then limits what is
 * repainted. That order matters: the region describes the change since the list the tracker saw
 * last, so the surface must still hold that frame. The later tests use small fixed scenes to check
 * replay rules, the layer and blur caches, and that warmed-up frames allocate nothing.
 */
#include "tovu_gfx/renderer/cpu_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../pixel_rect_print.h"
#include "test_support/alloc_counter.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx::renderer {
namespace {

using namespace raster;

using damage::DamageRegion;
using damage::DamageTracker;

// Passes the corners on unsorted, so a test can hand the renderer an inverted or NaN rectangle on
// purpose.
Rect rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y1}};
}
cmd::Fill fill(Shape s, Color c) {
  return {Paint::solid(c), std::move(s)};
}

// A target with its own pixels, rendered whole.
struct Surface {
  std::uint32_t width, height;
  std::vector<std::uint32_t> pixels;

  // Pixels start as transparent black, so an area the renderer fails to paint shows up as 0 in a
  // comparison.
  Surface(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0) {}
  PixmapMut target() { return PixmapMut::make(width, height, pixels); }
  std::uint32_t at(std::int32_t x, std::int32_t y) const {
    // Row-major with no bounds check: at(4, 1) on an 8 wide surface reads index 12. The cast makes
    // the multiplication run in size_t.
    return pixels[std::size_t(y) * width + x];
  }
};

// The reference for most comparisons: a new surface and a new renderer, so neither old pixels nor
// cached layers and blurs can influence the result.
std::vector<std::uint32_t> render_whole(const DisplayList& list, std::uint32_t w, std::uint32_t h) {
  Surface s(w, h);
  CpuRenderer renderer;
  renderer.render_damage(list, s.target(),
                         DamageRegion::whole({0, 0, std::int32_t(w), std::int32_t(h)}));
  return s.pixels;
}

// First differing pixel, for readable failures.
std::string first_difference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b, std::uint32_t width) {
  // Walks a's length, so b must be at least as long. Index 130 at width 64 is reported as pixel
  // (2, 2); equal buffers give an empty string, which the callers compare against.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "pixel (%zu, %zu): %08x vs %08x", i % width, i / width, a[i],
                    b[i]);
      return buf;
    }
  }
  return "";
}

// [SECTION] Random scenes and edits

class SceneMaker {
 public:
  // The seed fixes the random sequence, so a failing seed can be run again. Scenes depend on the
  // order of draws: adding a draw anywhere shifts the ones after it and changes the scenes of
  // existing seeds.
  explicit SceneMaker(std::uint32_t seed) : rng_(seed) {}

  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  // Gives 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Color color() {
    // About one colour in three is translucent; the rest are opaque.
    float a = pick(3) == 0 ? uniform(0.2f, 0.9f) : 1.0f;
    return {uniform(0, 1), uniform(0, 1), uniform(0, 1), a};
  }
  Rect some_rect() {
    // Positions reach past the edges of the 64 by 48 target that most random tests use, so shapes
    // cut off by the border, or wholly outside it, occur too.
    float x = uniform(-10, 70), y = uniform(-10, 50);
    return rect(x, y, x + uniform(1, 30), y + uniform(1, 25));
  }
  Shape shape() {
    switch (pick(4)) {
      case 0:
        return some_rect();
      case 1:
        // The radius may exceed half of a side, as sides can be as short as 1.
        return RoundedRect::make(some_rect(), uniform(0, 8));
      case 2:
        return Ellipse{{uniform(0, 64), uniform(0, 48)}, {uniform(1, 15), uniform(1, 15)}};
      default: {
        float x = uniform(0, 60), y = uniform(0, 40);
        return PathBuilder()
            .move_to(x, y)
            .line_to(x + uniform(2, 20), y + uniform(-5, 5))
            .quad_to(x + uniform(0, 20), y + uniform(5, 20), x + uniform(-5, 5), y + uniform(5, 20))
            .close()
            .build();
      }
    }
  }
  Transform transform() {
    switch (pick(3)) {
      case 0:
        return Transform::translate(uniform(-5, 5), uniform(-5, 5));
      case 1:
        return Transform::scale(uniform(0.5f, 1.5f)).then(Transform::translate(uniform(-3, 3), 0));
      default:
        return Transform::rotate(uniform(-0.5f, 0.5f))
            .then(Transform::translate(uniform(0, 10), 0));
    }
  }
  Mask mask() {
    std::uint32_t w = 1 + pick(8), h = 1 + pick(8);
    std::vector<std::uint8_t> bytes(w * h);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(pick(256));
    return Mask::make(w, h, std::move(bytes));
  }

  // A drawing command, or a balanced group of commands.
  void add_item(std::vector<DrawCmd>& out, int depth = 0) {
    // Kinds 6 to 9 are groups, so at depth 0 and 1 about four items in ten open one. From depth 2
    // on the draw stops at 5, which ends the recursion: starting from depth 0, groups nest at most
    // two deep.
    int kind = pick(depth < 2 ? 10 : 6);
    switch (kind) {
      case 0:
      case 1:
        out.push_back(fill(shape(), color()));
        break;
      case 2: {
        GlyphRun run{{}, Paint::solid(color())};
        for (int i = 0, n = 1 + pick(4); i < n; ++i)
          run.glyphs.push_back({mask(), uniform(0, 60), uniform(0, 44)});
        out.push_back(cmd::Glyphs{run});
        break;
      }
      case 3:
        out.push_back(cmd::Shadow{RoundedRect::make(some_rect(), uniform(0, 5)),
                                  BoxShadow{{uniform(-3, 3), uniform(-3, 3)},
                                            uniform(0, 6),
                                            uniform(-1, 2),
                                            color(),
                                            pick(4) == 0}});
        break;
      case 4:
        out.push_back(
            cmd::BackdropBlur{RoundedRect::make(some_rect(), uniform(0, 4)), uniform(0.5f, 3)});
        break;
      case 5: {
        // Half of these are strokes, a quarter of them dashed; the other half are rectangle fills,
        // about a third of them with Multiply, which makes the result depend on the pixels
        // underneath.
        if (pick(2)) {
          StrokeStyle style;
          style.width = uniform(0.5f, 4);
          style.join = static_cast<LineJoin>(pick(3));
          if (pick(4) == 0)
            style.dash =
                Dash{std::make_shared<const std::vector<float>>(std::vector<float>{3, 2}), 0};
          out.push_back(cmd::Stroke{Paint::solid(color()), shape(), style});
          break;
        }
        Rect r = some_rect();
        Paint p = Paint::solid(color());
        p.blend = pick(3) == 0 ? BlendMode::Multiply : BlendMode::SrcOver;
        out.push_back(cmd::Fill{p, r});
        break;
      }
      default: {
        int group = pick(3);
        if (group == 0) {
          out.push_back(cmd::PushTransform{transform()});
        } else if (group == 1) {
          out.push_back(cmd::PushClip{pick(2) ? Shape{some_rect()} : shape()});
        } else {
          std::optional<std::uint64_t> key;
          // Half of the layers get a key from 1 to 3. With so few keys, two layers in one scene
          // can share a key while holding different content, which the layer cache has to cope
          // with.
          if (pick(2)) key = 1 + pick(3);
          out.push_back(cmd::PushLayer{key, pick(2) ? 1.0f : uniform(0, 1), BlendMode::SrcOver});
        }
        for (int i = 0, n = 1 + pick(3); i < n; ++i) add_item(out, depth + 1);
        // Closes the group with the pop matching its push. The arms are wrapped in DrawCmd because
        // the three pop types differ and the conditional needs one common type.
        out.push_back(group == 0   ? DrawCmd{cmd::PopTransform{}}
                      : group == 1 ? DrawCmd{cmd::PopClip{}}
                                   : DrawCmd{cmd::PopLayer{}});
      }
    }
  }

  DisplayList scene() {
    // Command 0 is an opaque Clear, so a whole render does not depend on what the target held
    // before. The editing code and the tests that insert commands keep it in front.
    DisplayList list{{cmd::Clear{color().with_alpha(1)}}, 1};
    for (int i = 0, n = 3 + pick(10); i < n; ++i) add_item(list.commands);
    return list;
  }

  // One small change: a new colour, a moved item, an insertion or a removal.
  DisplayList edit(DisplayList list) {
    std::size_t n = list.commands.size();
    // Picks 1 to n and folds n back to n - 1, so the Clear at index 0 stays untouched while the
    // list has two or more commands. With n = 5 the choices are 1, 2, 3, 4 and again 4. With n = 1
    // the result is 0, which the removal below checks for.
    std::size_t at = 1 + static_cast<std::size_t>(pick(static_cast<int>(n)));
    if (at >= n) at = n - 1;
    switch (pick(4)) {
      case 0:
        // If another kind of command sits at this index the list stays as it was, so some frames
        // have nothing to repaint.
        if (auto* f = std::get_if<cmd::Fill>(&list.commands[at])) f->paint = Paint::solid(color());
        break;
      case 1:
        if (auto* f = std::get_if<cmd::Fill>(&list.commands[at])) f->shape = shape();
        // Changing a transform moves whatever is drawn inside its group, so one edited command can
        // damage several places.
        if (auto* t = std::get_if<cmd::PushTransform>(&list.commands[at]))
          t->transform = transform();
        break;
      case 2: {
        std::vector<DrawCmd> item;
        // Starting at depth 1 allows one more level of groups. The item is built apart and
        // inserted in one piece, so its pushes and pops stay balanced wherever it lands.
        add_item(item, 1);
        list.commands.insert(list.commands.begin() + static_cast<std::ptrdiff_t>(at), item.begin(),
                             item.end());
        break;
      }
      default:
        // Restricted to fills and glyph runs: taking out a lone push or pop would unbalance the
        // list.
        if (at > 0 && (std::holds_alternative<cmd::Fill>(list.commands[at]) ||
                       std::holds_alternative<cmd::Glyphs>(list.commands[at]))) {
          list.commands.erase(list.commands.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return list;
  }

 private:
  std::mt19937 rng_;
};

TEST(CpuRenderer, DamageLimitedRenderingEqualsAFullRender) {
  constexpr std::uint32_t W = 64, H = 48;
  int partial = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SceneMaker maker(seed);
    Surface surface(W, H);
    DamageTracker tracker;
    CpuRenderer renderer;
    DisplayList list = maker.scene();
    // The first frame fills the surface and gives the tracker the list that the first edit is
    // compared with.
    renderer.render_damage(list, surface.target(), tracker.update(list, W, H));
    for (int frame = 0; frame < 3; ++frame) {
      list = maker.edit(std::move(list));
      DamageRegion region = tracker.update(list, W, H);
      // Counts frames that take the partial path. Whole and empty regions are left out, since they
      // would not show that limited repainting works.
      if (!region.is_whole() && !region.is_empty()) ++partial;
      // The surface still holds the previous frame. A region that is too small leaves stale pixels
      // behind, and the comparison with a full render finds them.
      renderer.render_damage(list, surface.target(), region);
      auto expected = render_whole(list, W, H);
      ASSERT_EQ(first_difference(surface.pixels, expected, W), "")
          << "seed " << seed << " frame " << frame;
    }
  }
  // 300 seeds with 3 edits give 900 frames, so more than a third must be partial. Without this
  // check the test could pass on full repaints alone.
  EXPECT_GT(partial, 300);  // most edits are rendered through partial damage
}

// Poisons every pixel before a damage-limited frame: a backdrop blur that reads a pixel the
// frame has not repainted (outside the damage, or in a rectangle replayed later) brings the
// poison into the pixels it draws.
TEST(CpuRenderer, BackdropBlursReadOnlyRepaintedPixels) {
  constexpr std::uint32_t W = 100, H = 80;
  int partial = 0;
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    SceneMaker maker(seed);
    DisplayList list = maker.scene();
    // Fractional scales, where rounding the blur's pad in f32 and in f64 can differ.
    list.scale = maker.uniform(1.05f, 1.5f);
    // One or two more blurs are added at the end, where they read what the rest of the scene has
    // drawn. Their last argument goes up to 10, against 3 for the blurs in the scene itself.
    for (int i = 0, n = 1 + maker.pick(2); i < n; ++i) {
      list.commands.push_back(
          cmd::BackdropBlur{RoundedRect::make(maker.some_rect(), 2), maker.uniform(2, 10)});
    }
    Surface surface(W, H);
    DamageTracker tracker;
    CpuRenderer renderer;
    renderer.render_damage(list, surface.target(), tracker.update(list, W, H));
    for (int frame = 0; frame < 3; ++frame) {
      list = maker.edit(std::move(list));
      DamageRegion region = tracker.update(list, W, H);
      if (!region.is_whole() && !region.is_empty()) ++partial;
      // Overwrites the previous frame, so a pixel is right afterwards only if this frame painted
      // it.
      std::fill(surface.pixels.begin(), surface.pixels.end(), 0xFFFF00FFu);
      renderer.render_damage(list, surface.target(), region);
      const auto expected = render_whole(list, W, H);
      // Only the damaged rectangles are compared, because the pixels outside them still hold the
      // poison. The right and bottom edges are exclusive.
      for (const PixelRect& r : region.rects) {
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
          for (std::int32_t x = r.x0; x < r.x1; ++x) {
            ASSERT_EQ(surface.at(x, y), expected[std::size_t(y) * W + std::size_t(x)])
                << "seed " << seed << " frame " << frame << " at (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
  EXPECT_GT(partial, 80);
}

// A Clear leaves alone what later opaque rectangle and rounded rectangle fills paint over, and
// the frame comes out the same: scenes with such fills among clips, transforms, blurs and
// layers, whole and damage-limited, on a poisoned target (a blur or blend reading a skipped
// pixel before it is painted brings the poison in).
TEST(CpuRenderer, ClearsSkippingCoveredPixelsPaintTheSameFrame) {
  constexpr std::uint32_t W = 64, H = 48;
  int skipped = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SceneMaker maker(seed);
    DisplayList list = maker.scene();
    if (maker.pick(3) == 0) list.scale = maker.uniform(0.8f, 1.5f);
    auto opaque_fill = [&] {
      const int kind = maker.pick(6);
      // Kind 0 reaches past the target on all sides at scale 1. At scale 0.8 its right edge falls
      // at 56 of 64 pixels, so partial cover is tested too.
      Shape shape = kind == 0 ? Shape{rect(-4, -4, 70, 60)} : Shape{maker.some_rect()};
      // Slightly larger than the target at scale 1, with corners rounded by up to 20, so the
      // corners may be left for the Clear to paint.
      if (kind == 1) shape = RoundedRect::make(rect(-2, -3, 66, 50), maker.uniform(0, 20));
      if (kind == 2) shape = RoundedRect::make(maker.some_rect(), maker.uniform(0, 12));
      return fill(shape, maker.color().with_alpha(1));
    };
    for (int i = 0, n = 1 + maker.pick(4); i < n; ++i) {
      // Gives a place from index 1 up to the end, so the Clear stays first. It is worked out again
      // on each pass because an insertion invalidates iterators.
      const auto at = list.commands.begin() + 1 + maker.pick(int(list.commands.size()));
      list.commands.insert(at, opaque_fill());
    }
    Surface plain(W, H), skipping(W, H);
    // Only this target is poisoned. The other starts at 0 and its renderer clears in full, so a
    // pixel wrongly skipped shows as a difference.
    std::fill(skipping.pixels.begin(), skipping.pixels.end(), 0xFFFF00FFu);
    CpuRenderer one, other;
    one.set_skip_covered_clears(false);
    DamageTracker tracker;
    for (int frame = 0; frame < 3; ++frame) {
      // One region drives both renderers. A second update with the same list would compare the
      // list with itself.
      const DamageRegion region = tracker.update(list, W, H);
      one.render_damage(list, plain.target(), region);
      other.render_damage(list, skipping.target(), region);
      ASSERT_EQ(first_difference(skipping.pixels, plain.pixels, W), "")
          << "seed " << seed << " frame " << frame;
      OpaqueCover cover;
      // Looks for cover in the commands after the Clear, in device pixels, to count frames where
      // skipping had something to work on. More than 200 of the 900 frames must have some.
      cover.find(std::span(list.commands).subspan(1), Transform::scale(list.scale),
                 {0, 0, std::int32_t(W), std::int32_t(H)});
      if (!cover.rects().empty()) ++skipped;
      list = maker.edit(std::move(list));
      if (maker.pick(2)) list.commands.push_back(opaque_fill());
    }
  }
  EXPECT_GT(skipped, 200);
}

// Rectangle and rounded rectangle fills reading their rows in place paint what fills through a
// coverage buffer do: random scenes with extra shapes of every paint and blend mode, under
// clips of every kind and fractional scales.
TEST(CpuRenderer, RectangleRowsReadInPlacePaintTheSame) {
  constexpr std::uint32_t W = 64, H = 48;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SceneMaker maker(seed);
    DisplayList list = maker.scene();
    if (maker.pick(2)) list.scale = maker.uniform(0.7f, 1.6f);
    for (int i = 0, n = 2 + maker.pick(5); i < n; ++i) {
      Paint paint = Paint::solid(maker.color());
      if (maker.pick(3) == 0) {
        paint = Paint::gradient(Gradient::angled(std::vector<Color>{maker.color(), maker.color()},
                                                 maker.uniform(0, 360)));
      }
      const BlendMode modes[] = {BlendMode::SrcOver, BlendMode::Plus, BlendMode::Multiply};
      paint.blend = modes[maker.pick(3)];
      // The place may fall inside a group, which puts the shape under that group's clip, transform
      // or layer.
      const auto at = list.commands.begin() + 1 + maker.pick(int(list.commands.size()));
      Shape shape = maker.some_rect();
      if (maker.pick(2)) shape = RoundedRect::make(maker.some_rect(), maker.uniform(0, 9));
      list.commands.insert(at, cmd::Fill{paint, shape});
    }
    Surface buffered(W, H), in_place(W, H);
    CpuRenderer one, other;
    // Sends one renderer through the coverage buffer; the other keeps its default. Both start from
    // zeroed surfaces and repaint everything, so the row path is the one setting that differs.
    one.set_rect_rows_in_place(false);
    const DamageRegion all = DamageRegion::whole({0, 0, std::int32_t(W), std::int32_t(H)});
    one.render_damage(list, buffered.target(), all);
    other.render_damage(list, in_place.target(), all);
    ASSERT_EQ(first_difference(in_place.pixels, buffered.pixels, W), "") << "seed " << seed;
  }
}

// [SECTION] Replay rules

TEST(CpuRenderer, EmptyRegionPaintsNothingAndClearFollowsTheClip) {
  Surface s(8, 4);
  std::fill(s.pixels.begin(), s.pixels.end(), 0xFF102030u);
  DisplayList list{
      {cmd::PushClip{rect(2, 0, 4.5f, 4)}, cmd::Clear{{1, 0.5f, 0, 0.5f}}, cmd::PopClip{}}, 1};
  CpuRenderer renderer;
  // A region with no rectangles but with bounds: nothing may be painted, not even the Clear.
  renderer.render_damage(list, s.target(), DamageRegion{{}, {}, {0, 0, 8, 4}});
  EXPECT_EQ(s.at(2, 0), 0xFF102030u);
  renderer.render_damage(list, s.target(), DamageRegion::whole({0, 0, 8, 4}));
  // Column 1 is left of the clip, which covers columns 2 and 3 fully and column 4 by half.
  EXPECT_EQ(s.at(1, 1), 0xFF102030u);
  // The alpha drops from 0xFF to 0x80, so a Clear replaces the pixel; blending over an opaque
  // pixel would have kept 0xFF.
  EXPECT_EQ(s.at(2, 1), 0x80804000u);  // A 127.5 → 128, R 128, G 63.75 → 64
  EXPECT_EQ(s.at(3, 1), 0x80804000u);
  EXPECT_EQ(s.at(5, 1), 0xFF102030u);
  std::uint32_t soft = s.at(4, 1);  // half covered: halfway between
  // Halfway between the old alpha 0xFF and the new 0x80 is about 0xBF; the bounds leave room for
  // rounding.
  EXPECT_GT(soft >> 24, 0xB0u);
  EXPECT_LT(soft >> 24, 0xD0u);
}

TEST(CpuRenderer, PopsInsideALayerKeepItsOwnTransformAndClip) {
  // The layer's PopTransform and PopClip cannot remove its translated entries: the fill lands
  // at (2, 2) and the unclosed layer is composited at the end.
  DisplayList list{{cmd::Clear{{0, 0, 0, 1}}, cmd::PushTransform{Transform::translate(2, 2)},
                    cmd::PushLayer{std::nullopt, 1, BlendMode::SrcOver}, cmd::PopTransform{},
                    cmd::PopClip{}, fill(rect(0, 0, 2, 2), {1, 1, 1, 1})},
                   1};
  // The fill covers columns and rows 2 and 3. Had the pop inside the layer removed the
  // translation, it would have covered 0 and 1 instead, and pixel 0 would be white.
  auto pixels = render_whole(list, 6, 6);
  EXPECT_EQ(pixels[0], 0xFF000000u);
  EXPECT_EQ(pixels[2 * 6 + 2], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[3 * 6 + 3], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[4 * 6 + 4], 0xFF000000u);
}

TEST(CpuRenderer, LayersCompositeWithTheirOpacity) {
  // White over black at 0.5 gives 127.5, rounded to 0x80. An opacity of 2 acts as 1 and NaN acts
  // as 0.
  struct Case {
    float opacity;
    std::uint32_t expected;
  } cases[] = {
      {0, 0xFF000000u}, {0.5f, 0xFF808080u}, {2, 0xFFFFFFFFu}, {std::nanf(""), 0xFF000000u}};
  for (const Case& c : cases) {
    DisplayList list{
        {cmd::Clear{{0, 0, 0, 1}}, cmd::PushLayer{std::nullopt, c.opacity, BlendMode::SrcOver},
         fill(rect(0, 0, 4, 4), {1, 1, 1, 1}), cmd::PopLayer{}},
        1};
    EXPECT_EQ(render_whole(list, 4, 4)[5], c.expected) << c.opacity;
  }
}

TEST(CpuRenderer, GlyphsLandOnRoundedDevicePixels) {
  Mask m = Mask::make(2, 1, {255, 128});
  GlyphRun run{{{m, 1.5f, 0.4f}, {m, std::nanf(""), 0}, {m, 0, 2}}, Paint::solid({1, 1, 1, 1})};
  // Under a quarter turn (x, y) → (−y, x), then moved right by 4.
  DisplayList list{
      {cmd::Clear{{0, 0, 0, 1}},
       cmd::PushTransform{Transform::rotate(float(M_PI / 2)).then(Transform::translate(4, 0))},
       cmd::Glyphs{run}, cmd::PopTransform{}},
      1};
  auto pixels = render_whole(list, 6, 4);
  // (1.5, 0.4) → (3.6, 1.5) → (4, 2); (0, 2) → (2, 0). Masks stay upright.
  EXPECT_EQ(pixels[2 * 6 + 4], 0xFFFFFFFFu);
  // The second mask byte, 128, lies to the right of the first. Had the mask turned with the
  // transform it would lie below.
  EXPECT_EQ(pixels[2 * 6 + 5], 0xFF808080u);
  EXPECT_EQ(pixels[0 * 6 + 2], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[0 * 6 + 3], 0xFF808080u);
  int lit = 0;
  for (auto p : pixels) lit += p != 0xFF000000u;
  // Two glyphs of two pixels each; the one at a NaN position must draw nothing.
  EXPECT_EQ(lit, 4);
}

// A solid glyph run under a clip that isn't a whole-pixel rectangle (rounded, or soft-edged)
// is masked by the clip's coverage, as a fill of the same pixels is; under a rectangle it may
// skip the clip. Glyphs of full coverage on whole pixels against a rectangle fill of those
// pixels, across the clip's corners and edges.
TEST(CpuRenderer, SolidGlyphRunsTakeTheClipsCoverage) {
  constexpr std::uint32_t W = 24, H = 20;
  const Shape clips[] = {
      Shape{rect(2, 2, 22, 18)},
      Shape{RoundedRect::make(rect(2, 2, 22, 18), 7)},
      Shape{rect(2.5f, 2.25f, 21.5f, 17.75f)},
      Shape{Ellipse{{12, 10}, {9.5f, 7.5f}}},
  };
  const Color ink{0.9f, 0.3f, 0.1f, 1};
  for (std::size_t c = 0; c < std::size(clips); ++c) {
    for (const BlendMode blend : {BlendMode::SrcOver, BlendMode::Multiply}) {
      Paint paint = Paint::solid(ink);
      paint.blend = blend;
      GlyphRun run{{}, paint};
      // Full-coverage masks of 6 by 5 laid out on a 24 by 20 target make 16 tiles with no gap or
      // overlap. No pixel is blended twice, so the run must equal one rectangle fill.
      Mask full = Mask::make(6, 5, std::vector<std::uint8_t>(30, 255));
      for (float y = 0; y < float(H); y += 5) {
        for (float x = 0; x < float(W); x += 6) run.glyphs.push_back({full, x, y});
      }
      DisplayList glyphs{{cmd::Clear{{0.2f, 0.4f, 0.6f, 1}}, cmd::PushClip{clips[c]},
                          cmd::Glyphs{run}, cmd::PopClip{}},
                         1};
      DisplayList filled{{cmd::Clear{{0.2f, 0.4f, 0.6f, 1}}, cmd::PushClip{clips[c]},
                          cmd::Fill{paint, rect(0, 0, float(W), float(H))}, cmd::PopClip{}},
                         1};
      EXPECT_EQ(first_difference(render_whole(glyphs, W, H), render_whole(filled, W, H), W), "")
          << "clip " << c << " blend " << int(blend);
    }
  }
}

TEST(CpuRenderer, RectClipsOnTheFastPath) {
  // The fill is far larger than the 4 by 1 target, so the clip alone decides which pixels turn
  // white.
  auto clipped = [](Rect clip) {
    DisplayList list{{cmd::Clear{{0, 0, 0, 1}}, cmd::PushClip{clip},
                      fill(rect(-10, -10, 20, 20), {1, 1, 1, 1}), cmd::PopClip{}},
                     1};
    return render_whole(list, 4, 1);
  };
  const std::uint32_t B = 0xFF000000u, W = 0xFFFFFFFFu;
  EXPECT_EQ(clipped(rect(1, 0, 3, 1)), (std::vector<std::uint32_t>{B, W, W, B}));
  EXPECT_EQ(clipped(rect(3, 1, 1, 0)), (std::vector<std::uint32_t>{B, W, W, B}));  // inverted
  EXPECT_EQ(clipped(rect(std::nanf(""), 0, 3, 1)), (std::vector<std::uint32_t>{B, B, B, B}));
  // A clip with an infinite edge lets nothing through, just like one with a NaN edge.
  EXPECT_EQ(clipped(rect(0, 0, INFINITY, 1)), (std::vector<std::uint32_t>{B, B, B, B}));
  auto soft = clipped(rect(0.5f, 0, 3, 1));
  // The clip starts at 0.5, so pixel 0 is half covered: white over black gives 0x80.
  EXPECT_EQ(soft[0], 0xFF808080u);
}

// [SECTION] Caches

TEST(CpuRenderer, CachedLayersRepaintOnlyWhatChanged) {
  constexpr std::uint32_t W = 40, H = 30;
  auto scene = [](Transform t, Color dot) {
    return DisplayList{{cmd::Clear{{1, 1, 1, 1}}, cmd::PushTransform{t},
                        cmd::PushLayer{7, 0.75f, BlendMode::SrcOver},
                        fill(RoundedRect::make(rect(0, 0, 20, 14), 3), {0.1f, 0.3f, 0.8f, 1}),
                        fill(rect(2, 2, 4, 4), dot), cmd::PopLayer{}, cmd::PopTransform{}},
                       1};
  };
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  Surface s(W, H);
  CpuRenderer renderer;
  const DamageRegion all = DamageRegion::whole({0, 0, W, H});
  DisplayList first = scene(Transform::translate(5, 5), red);
  renderer.render_damage(first, s.target(), all);
  EXPECT_EQ(renderer.layer_cache().entries().size(), 1u);
  // The count belongs to the latest render_damage call, as the 0 after the unchanged frame shows.
  EXPECT_GT(renderer.layer_pixels_repainted(), 0u);
  // Unchanged: served as is.
  renderer.render_damage(first, s.target(), all);
  EXPECT_EQ(renderer.layer_pixels_repainted(), 0u);
  EXPECT_EQ(s.pixels, render_whole(first, W, H));
  // One dot changes: only its footprint inside the layer.
  DisplayList dot = scene(Transform::translate(5, 5), green);
  renderer.render_damage(dot, s.target(), all);
  // The dot is 2 by 2 pixels; with a margin of one pixel on each side its footprint is 4 by 4,
  // which makes 16.
  EXPECT_EQ(renderer.layer_pixels_repainted(), 16u);
  EXPECT_EQ(s.pixels, render_whole(dot, W, H));
  // A fractional scroll moves the transform: everything.
  DisplayList moved = scene(Transform::translate(5, 5.25f), green);
  renderer.render_damage(moved, s.target(), all);
  // The layer is 20 wide, plus a pixel on each side: 22. Its 14 rows now run from 5.25 to 19.25,
  // touching 15 pixel rows, plus the margin: 17.
  EXPECT_EQ(renderer.layer_pixels_repainted(), 22u * 17u);
  EXPECT_EQ(s.pixels, render_whole(moved, W, H));
  // A partial pass neither uses nor drops the entry; a full pass without the layer drops it.
  renderer.render_damage(moved, s.target(), DamageRegion{{{0, 0, 10, 10}}, {}, {0, 0, W, H}});
  EXPECT_EQ(renderer.layer_pixels_repainted(), 0u);
  EXPECT_EQ(renderer.layer_cache().entries().size(), 1u);
  renderer.render_damage(DisplayList{{cmd::Clear{{1, 1, 1, 1}}}, 1}, s.target(), all);
  EXPECT_TRUE(renderer.layer_cache().entries().empty());
}

TEST(CpuRenderer, CachedLayerWithABlurRepaintsWholeOnAnyChange) {
  auto scene = [](Color c) {
    // The changing square at (2, 2) lies outside the blurred rectangle, yet a changed colour
    // repaints the whole layer.
    return DisplayList{
        {cmd::Clear{{1, 1, 1, 1}}, cmd::PushLayer{3, 1, BlendMode::SrcOver},
         fill(rect(0, 0, 30, 20), {0.2f, 0.2f, 0.2f, 1}), fill(rect(2, 2, 4, 4), c),
         cmd::BackdropBlur{RoundedRect::make(rect(10, 5, 25, 15), 2), 2}, cmd::PopLayer{}},
        1};
  };
  Surface s(32, 24);
  CpuRenderer renderer;
  const DamageRegion all = DamageRegion::whole({0, 0, 32, 24});
  renderer.render_damage(scene({1, 0, 0, 1}), s.target(), all);
  renderer.render_damage(scene({1, 0, 0, 1}), s.target(), all);
  EXPECT_EQ(renderer.layer_pixels_repainted(), 0u);
  renderer.render_damage(scene({0, 1, 0, 1}), s.target(), all);
  // The 30 by 20 content grows by a pixel on each side, but the left and top margins fall off the
  // target, leaving 31 by 21.
  EXPECT_EQ(renderer.layer_pixels_repainted(), 31u * 21u);
  EXPECT_EQ(s.pixels, render_whole(scene({0, 1, 0, 1}), 32, 24));
}

TEST(CpuRenderer, ABlurCacheMissRepaintsEverything) {
  DisplayList list{{cmd::Clear{{1, 1, 1, 1}}, fill(rect(0, 0, 10, 10), {1, 0, 0, 1}),
                    cmd::BackdropBlur{RoundedRect::make(rect(2, 2, 12, 12), 0), 2}},
                   1};
  Surface s(16, 16);
  CpuRenderer renderer;
  // Asked to move a blur the cache never saw: the region is ignored for the whole target.
  renderer.render_damage(list, s.target(), DamageRegion{{{0, 0, 1, 1}}, {{2, 7}}, {0, 0, 16, 16}});
  // Had the one-pixel rectangle been obeyed, the pixels outside it would still be 0 and differ
  // from the full render.
  EXPECT_EQ(s.pixels, render_whole(list, 16, 16));
  EXPECT_EQ(renderer.blur_cache().size(), 1u);
}

TEST(CpuRenderer, AWarmFrameAllocatesNothing) {
  Mask m = Mask::make(3, 3, {0, 128, 255, 128, 255, 128, 255, 128, 0});
  // Two scenes from here differ only in the hover colour, used by the middle row and by the keyed
  // layer, so switching between them damages both.
  auto scene = [&](Color hover) {
    std::vector<DrawCmd> c{cmd::Clear{{0.1f, 0.1f, 0.1f, 1}}};
    c.push_back(cmd::Shadow{RoundedRect::make(rect(10, 10, 60, 40), 4),
                            {{0, 2}, 6, 0, {0, 0, 0, 0.5f}, false}});
    c.push_back(fill(RoundedRect::make(rect(10, 10, 60, 40), 4), {0.9f, 0.9f, 0.9f, 1}));
    c.push_back(cmd::PushClip{rect(12, 12, 58, 38)});
    c.push_back(cmd::PushTransform{Transform::translate(0.5f, 0)});
    for (int row = 0; row < 5; ++row) {
      float y = 14 + 5 * row;
      c.push_back(fill(rect(12, y, 58, y + 4), row == 2 ? hover : Color{0.8f, 0.8f, 0.8f, 1}));
      c.push_back(cmd::Glyphs{GlyphRun{{{m, 14, y}, {m, 18, y}}, Paint::solid({0, 0, 0, 1})}});
    }
    c.push_back(cmd::PopTransform{});
    c.push_back(cmd::PopClip{});
    c.push_back(cmd::PushLayer{std::nullopt, 0.5f, BlendMode::SrcOver});
    c.push_back(fill(Ellipse{{70, 30}, {8, 6}}, {0, 0.5f, 1, 1}));
    c.push_back(cmd::PopLayer{});
    // A keyed layer whose content changes with the hover too.
    c.push_back(cmd::PushLayer{9, 1, BlendMode::SrcOver});
    c.push_back(fill(rect(62, 4, 78, 12), hover));
    c.push_back(cmd::Glyphs{GlyphRun{{{m, 64, 6}, {m, 68, 6}}, Paint::solid({0, 0, 0, 1})}});
    c.push_back(cmd::PopLayer{});
    return DisplayList{c, 1};
  };
  DisplayList a = scene({0.6f, 0.7f, 1, 1}), b = scene({0.5f, 0.6f, 1, 1});
  Surface s(80, 50);
  CpuRenderer renderer;
  DamageTracker tracker;
  // Alternates both scenes through partial updates, then repaints both in full, so the storage
  // that either route needs exists before counting starts.
  for (int i = 0; i < 3; ++i) {
    renderer.render_damage(a, s.target(), tracker.update(a, 80, 50));
    renderer.render_damage(b, s.target(), tracker.update(b, 80, 50));
  }
  const DamageRegion all = DamageRegion::whole({0, 0, 80, 50});
  renderer.render_damage(a, s.target(), all);
  renderer.render_damage(b, s.target(), all);
  // The damage update, the hover frame it drives, and full repaints whose keyed layer
  // changes, all warm.
  test_support::AllocationCounter counter;
  // Bound by reference, since copying the region could itself allocate and be counted. The tracker
  // last saw b, so a gives real damage.
  const DamageRegion& region = tracker.update(a, 80, 50);
  ASSERT_FALSE(region.is_empty());
  renderer.render_damage(a, s.target(), region);
  renderer.render_damage(b, s.target(), all);
  renderer.render_damage(a, s.target(), all);
  EXPECT_EQ(counter.count(), 0u);
  // Shows that the last repaint redrew keyed layer content, so the zero count was not reached by
  // serving the layer unchanged.
  EXPECT_GT(renderer.layer_pixels_repainted(), 0u);
}

// A full repaint drops every cached blur and blurs again; gradients build their ramps again.
// Both reuse the storage of the frame before.
TEST(CpuRenderer, AWarmFullRepaintWithGradientsAndABlurAllocatesNothing) {
  Gradient linear =
      Gradient::angled(std::vector<Color>{{0.2f, 0.4f, 0.9f, 1}, {0.1f, 0.3f, 0.7f, 1}}, 180);
  linear.relative = true;
  // Four stops, one of them translucent, in a second gradient, so the frame builds two different
  // ramps.
  Gradient steep = Gradient::angled(
      std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}, {1, 1, 1, 1}}, 90);
  steep.relative = true;
  std::vector<DrawCmd> c{cmd::Clear{{0.1f, 0.1f, 0.1f, 1}}};
  c.push_back(cmd::Fill{Paint::gradient(linear), RoundedRect::make(rect(4, 4, 40, 20), 4)});
  c.push_back(fill(rect(0, 22, 80, 30), {0.3f, 0.3f, 0.3f, 1}));
  c.push_back(cmd::Fill{Paint::gradient(steep), rect(44, 4, 76, 20)});
  c.push_back(cmd::Shadow{RoundedRect::make(rect(10, 30, 60, 45), 4),
                          {{0, 2}, 6, 0, {0, 0, 0, 0.5f}, false}});
  c.push_back(cmd::BackdropBlur{RoundedRect::make(rect(20, 10, 70, 40), 6), 4});
  c.push_back(cmd::Fill{Paint::gradient(linear), rect(22, 12, 68, 38)});
  const DisplayList list{c, 1};
  Surface s(80, 50);
  CpuRenderer renderer;
  const DamageRegion all = DamageRegion::whole({0, 0, 80, 50});
  // Two full repaints come first, so the counted one can reuse storage that earlier frames set up.
  renderer.render_damage(list, s.target(), all);
  renderer.render_damage(list, s.target(), all);
  test_support::AllocationCounter counter;
  renderer.render_damage(list, s.target(), all);
  EXPECT_EQ(counter.count(), 0u);
  // The blur made anew in each full repaint replaces the old entry, so entries do not pile up.
  EXPECT_EQ(renderer.blur_cache().size(), 1u);
  // Runs after the count is read, because the fresh surface and renderer behind the reference
  // allocate.
  EXPECT_EQ(s.pixels, render_whole(list, 80, 50));
}

}  // namespace
}  // namespace tovu_gfx::renderer
