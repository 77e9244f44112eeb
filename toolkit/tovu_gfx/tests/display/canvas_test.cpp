#include "tovu_gfx/display/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <utility>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

template <class T>
std::size_t count(const DisplayList& l) {
  return static_cast<std::size_t>(
      std::count_if(l.commands.begin(), l.commands.end(),
                    [](const DrawCmd& c) { return std::holds_alternative<T>(c); }));
}

TEST(Canvas, TransformsComposeLocalFirst) {
  Canvas c(2);
  EXPECT_EQ(c.current_transform(), Transform::IDENTITY);
  c.push_transform(Transform::translate(10, 0));
  c.push_transform(Transform::scale(2));
  // A point of the innermost space is scaled, then translated.
  EXPECT_EQ(c.current_transform().apply({1, 1}), (Vec2{12, 2}));
  EXPECT_EQ(std::get<cmd::PushTransform>(c.commands()[1]).transform, Transform::scale(2));
  c.pop_transform();
  EXPECT_EQ(c.current_transform(), Transform::translate(10, 0));
}

TEST(Canvas, ClipBounds) {
  Canvas c(1);
  EXPECT_FALSE(c.clip_bounds());
  c.push_transform(Transform::rotate(std::numbers::pi_v<float> / 4));
  c.push_clip(Rect{{0, 0}, {100, 100}});
  EXPECT_NEAR(c.clip_bounds()->width(), 141.42f, 0.01f);
  // The shape is recorded untransformed.
  EXPECT_EQ(std::get<cmd::PushClip>(c.commands().back()).shape, Shape(Rect{{0, 0}, {100, 100}}));
  c.pop_clip();
  c.pop_transform();

  c.push_clip(Rect{{0, 0}, {50, 50}});
  c.push_clip(RoundedRect::make({{25, 10}, {80, 40}}, 8));  // radii do not narrow the bounds
  EXPECT_EQ(*c.clip_bounds(), (Rect{{25, 10}, {50, 40}}));
  c.push_clip(Rect{{60, 0}, {70, 10}});  // disjoint
  EXPECT_EQ(*c.clip_bounds(), Rect{});
  c.push_clip(Rect{{0, 0}, {100, 100}});  // inside a zero clip
  EXPECT_EQ(*c.clip_bounds(), Rect{});
  c.push_clip(Rect{{NaN, 0}, {10, 10}});
  EXPECT_EQ(*c.clip_bounds(), Rect{});

  // Without an enclosing clip even an empty one is pushed as computed.
  Canvas d(1);
  d.push_clip(Rect{{5, 5}, {1, 1}});
  EXPECT_EQ(*d.clip_bounds(), (Rect{{1, 1}, {5, 5}}));
}

TEST(Canvas, RecordingAndFinishing) {
  Canvas c(1.5f);
  c.fill(Paint::solid(Color::rgb(1, 0, 0)), Rect{{0, 0}, {10, 10}});
  std::size_t mark = c.len();
  DisplayList empty = c.recorded_since(mark);
  EXPECT_TRUE(empty.commands.empty());
  EXPECT_EQ(empty.scale, 1.5f);
  c.push_layer(42, 0.5f, BlendMode::Multiply);
  c.draw_shadow(RoundedRect::make({{0, 0}, {4, 4}}, 1),
                BoxShadow{{0, 2}, 4, 0, Color::rgb(0, 0, 0), false});
  c.backdrop_blur(RoundedRect::make({{0, 0}, {4, 4}}, 1), 8);
  c.pop_layer();
  DisplayList tail = c.recorded_since(mark);
  ASSERT_EQ(tail.commands.size(), 4u);
  EXPECT_EQ(std::get<cmd::PushLayer>(tail.commands[0]),
            (cmd::PushLayer{42, 0.5f, BlendMode::Multiply}));
  std::vector<DrawCmd> kept = std::move(tail.commands);
  c.append(std::move(kept));
  EXPECT_EQ(c.len(), 9u);
  c.push_clip(Rect{{0, 0}, {1, 1}});
  DisplayList list = std::move(c).finish();  // unbalanced clip: fine
  EXPECT_EQ(list.scale, 1.5f);
  EXPECT_EQ(count<cmd::PushClip>(list), 1u);
  EXPECT_EQ(count<cmd::PopClip>(list), 0u);
  EXPECT_EQ(list.commands.size(), 10u);
  EXPECT_EQ(list.commands[0].index(), 1u);  // Fill is variant 1
  EXPECT_EQ(DrawCmd(cmd::PopLayer{}).index(), 11u);
}

// A canvas restarted over an old list records from empty, with no open transform or clip
// left, and hands out the old glyph lists emptied, first run first.
TEST(Canvas, RestartKeepsTheOldListsStorage) {
  const Mask mask = Mask::make(1, 1, {255});
  auto run_of = [&](std::size_t glyphs) {
    GlyphRun run{{}, Paint::solid(Color::rgb(0, 0, 0))};
    run.glyphs.assign(glyphs, Glyph{mask, 1, 2});
    return run;
  };
  Canvas first(1);
  first.draw_glyphs(run_of(3));
  first.fill(Paint::solid(Color::rgb(1, 0, 0)), Rect{{0, 0}, {1, 1}});
  first.draw_glyphs(run_of(40));
  first.draw_glyphs(GlyphRun{});
  DisplayList old = std::move(first).finish();
  const std::size_t room = old.commands.capacity();

  Canvas c(1);
  c.push_transform(Transform::scale(2));
  c.push_clip(Rect{{0, 0}, {5, 5}});
  c.push_layer(std::nullopt, 0.5f, BlendMode::SrcOver);
  c.restart(2, std::move(old));
  EXPECT_EQ(c.scale(), 2.0f);
  EXPECT_EQ(c.len(), 0u);
  EXPECT_EQ(c.current_transform(), Transform::IDENTITY);
  EXPECT_FALSE(c.clip_bounds());
  std::vector<Glyph> a = c.glyph_list();
  std::vector<Glyph> b = c.kept_glyph_list();
  EXPECT_TRUE(a.empty());
  EXPECT_GE(a.capacity(), 3u);
  EXPECT_LT(a.capacity(), 40u);
  EXPECT_GE(b.capacity(), 40u);
  EXPECT_EQ(b, run_of(40).glyphs) << "a kept list still holds its run's glyphs";
  EXPECT_EQ(c.glyph_list().capacity(), 0u) << "a run without glyphs had nothing to keep";
  c.fill(Paint::solid(Color::rgb(1, 0, 0)), Rect{{0, 0}, {1, 1}});
  const DisplayList again = std::move(c).finish();
  EXPECT_EQ(again.scale, 2.0f);
  ASSERT_EQ(again.commands.size(), 1u);
  EXPECT_GE(again.commands.capacity(), room);
}

// A list taken back as soon as it is drawn serves the next restart, given no list, as handing it
// to that restart would: the same glyph lists out in the same order, the same room, nothing
// allocated. A restart given a list of its own records into that one; one given none with
// nothing taken back keeps no lists.
TEST(Canvas, ListTakenBackEarlyServesTheNextRestart) {
  const Mask mask = Mask::make(1, 1, {255});
  auto list_of = [&](std::size_t first_run) {
    Canvas c(1);
    for (std::size_t glyphs : {first_run, std::size_t{0}, std::size_t{40}}) {
      GlyphRun run{{}, Paint::solid(Color::rgb(0, 0, 0))};
      run.glyphs.assign(glyphs, Glyph{mask, static_cast<float>(glyphs), 2});
      c.draw_glyphs(std::move(run));
      c.fill(Paint::solid(Color::rgb(1, 0, 0)), Rect{{0, 0}, {1, 1}});
    }
    return std::move(c).finish();
  };
  // What a restart hands out: each list's room and glyphs, first run first.
  auto handed_out = [](Canvas& c) {
    std::vector<std::pair<std::size_t, std::vector<Glyph>>> out;
    for (;;) {
      std::vector<Glyph> l = c.kept_glyph_list();
      if (l.capacity() == 0) return out;
      out.emplace_back(l.capacity(), std::move(l));
    }
  };
  Canvas given(1), taken(1);
  given.restart(2, list_of(3));
  taken.take_back(list_of(3));
  taken.restart(2, DisplayList{});
  EXPECT_EQ(taken.scale(), 2.0f);
  const auto from_given = handed_out(given);
  ASSERT_EQ(from_given.size(), 2u);
  EXPECT_EQ(handed_out(taken), from_given);

  taken.take_back(list_of(5));
  {
    test_support::AllocationCounter allocations;
    taken.restart(1, DisplayList{});
    for (int i = 0; i < 6; ++i) taken.fill(Paint::solid(Color::rgb(0, 0, 0)), Rect{{0, 0}, {1, 1}});
    EXPECT_EQ(allocations.count(), 0u);
  }
  EXPECT_EQ(taken.kept_glyph_list().size(), 5u);

  taken.take_back(list_of(5));
  taken.restart(1, list_of(7));
  EXPECT_EQ(taken.kept_glyph_list().size(), 7u) << "the restart's own list wins";
  taken.restart(1, DisplayList{});
  EXPECT_EQ(taken.kept_glyph_list().capacity(), 0u) << "nothing taken back since: no lists";
}

// A drawing kept elsewhere is copied in as recorded, its glyph runs into the lists the restart
// kept: replaying it in a warm frame allocates nothing.
TEST(Canvas, AppendCopiesIntoKeptRoom) {
  const Mask mask = Mask::make(1, 1, {255});
  Canvas drawing(1);
  drawing.push_transform(Transform::translate(3, 4));
  drawing.fill(Paint::solid(Color::rgb(1, 0, 0)),
               PathBuilder().move_to(0, 0).line_to(4, 0).line_to(0, 4).close().build());
  drawing.draw_glyphs(
      GlyphRun{std::vector<Glyph>(5, Glyph{mask, 1, 2}), Paint::solid(Color::rgb(0, 0, 1))});
  drawing.draw_glyphs(GlyphRun{{}, Paint::solid(Color::rgb(0, 1, 0))});
  drawing.pop_transform();
  const DisplayList first = std::move(drawing).finish();
  // Every other frame a drawing of fewer, other glyphs lands in the lists the first left.
  Canvas other(1);
  other.draw_glyphs(GlyphRun{std::vector<Glyph>(2, Glyph{Mask::make(1, 1, {9}), 3, 4}),
                             Paint::solid(Color::rgb(0, 0, 1))});
  const DisplayList second = std::move(other).finish();

  Canvas c(1);
  DisplayList list;
  for (int frame = 0; frame < 4; ++frame) {
    const DisplayList& kept = frame % 2 == 0 ? first : second;
    c.restart(1, std::move(list));
    test_support::AllocationCounter allocations;
    c.fill(Paint::solid(Color::rgb(0, 0, 0)), Rect{{0, 0}, {1, 1}});
    c.append_copies(kept.commands);
    c.append_copies(kept.commands);
    if (frame > 0) {
      EXPECT_EQ(allocations.count(), 0u) << "frame " << frame;
    }
    list = std::move(c).finish();
    ASSERT_EQ(list.commands.size(), 1 + 2 * kept.commands.size());
    for (std::size_t i = 0; i < kept.commands.size(); ++i) {
      EXPECT_EQ(list.commands[1 + i], kept.commands[i]);
      EXPECT_EQ(list.commands[1 + kept.commands.size() + i], kept.commands[i]);
    }
  }
}

// A list that is never handed back leaves no room; the restart takes the last list's length at
// once instead of growing into it.
TEST(Canvas, RestartWithoutTheListReservesTheLastLength) {
  Canvas c(1);
  for (int i = 0; i < 300; ++i) c.fill(Paint::solid(Color::rgb(0, 0, 0)), Rect{{0, 0}, {1, 1}});
  (void)std::move(c).finish();
  c.restart(1, DisplayList{});
  test_support::AllocationCounter allocations;
  for (int i = 0; i < 300; ++i) c.fill(Paint::solid(Color::rgb(0, 0, 0)), Rect{{0, 0}, {1, 1}});
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_EQ(c.len(), 300u);
}

TEST(CanvasDeathTest, MisuseStops) {
  Canvas c(1);
  EXPECT_DEATH(c.pop_transform(), "pop_transform without push_transform");
  EXPECT_DEATH(c.pop_clip(), "pop_clip without push_clip");
  EXPECT_DEATH(c.pop_layer(), "pop_layer without push_layer");
  EXPECT_DEATH(c.recorded_since(1), "recorded_since index 1");
  c.push_clip(Rect{{0, 0}, {1, 1}});
  c.pop_clip();
  EXPECT_DEATH(c.pop_clip(), "pop_clip without push_clip");
}

TEST(DrawCmd, EqualityRules) {
  auto dashes = [](float offset, std::vector<float> v) {
    return Dash{std::make_shared<const std::vector<float>>(std::move(v)), offset};
  };
  Path tri = PathBuilder().move_to(0, 0).line_to(4, 0).line_to(0, 4).close().build();
  Paint red = Paint::solid(Color::rgb(1, 0, 0));
  StrokeStyle plain{2, 4, LineCap::Round, LineJoin::Bevel, std::nullopt};

  // Undashed offsets are not compared; dashed ones are.
  StrokeStyle d1 = plain, d2 = plain;
  d1.dash = dashes(0, {2, 1});
  d2.dash = dashes(1, {2, 1});
  EXPECT_EQ(DrawCmd(cmd::Stroke{red, tri, plain}), DrawCmd(cmd::Stroke{red, tri, plain}));
  EXPECT_NE(DrawCmd(cmd::Stroke{red, tri, d1}), DrawCmd(cmd::Stroke{red, tri, d2}));
  EXPECT_NE(DrawCmd(cmd::Stroke{red, tri, plain}), DrawCmd(cmd::Stroke{red, tri, d1}));
  EXPECT_EQ(d1, (StrokeStyle{2, 4, LineCap::Round, LineJoin::Bevel, dashes(0, {2, 1})}));

  // Paths by content, not identity.
  Path same = PathBuilder().move_to(0, 0).line_to(4, 0).line_to(0, 4).close().build();
  EXPECT_EQ(DrawCmd(cmd::Fill{red, tri}), DrawCmd(cmd::Fill{red, same}));
  Path even = same;
  even.fill_rule = FillRule::EvenOdd;
  EXPECT_NE(DrawCmd(cmd::Fill{red, tri}), DrawCmd(cmd::Fill{red, even}));
  EXPECT_NE(Shape(Rect{{0, 0}, {1, 1}}), Shape(RoundedRect::make({{0, 0}, {1, 1}}, 0)));
  EXPECT_NE(Shape(Rect{{NaN, 0}, {1, 1}}), Shape(Rect{{NaN, 0}, {1, 1}}));

  // Images by id: identical pixels in two images differ.
  Bytes px{1, 2, 3, 255};
  Image a = Image::from_rgba8(1, 1, px);
  Image b = Image::from_rgba8(1, 1, px);
  Rect box{{0, 0}, {1, 1}};
  EXPECT_NE(Paint::image(ImagePattern::fit_rect(a, box, box)),
            Paint::image(ImagePattern::fit_rect(b, box, box)));
  EXPECT_EQ(Paint::image(ImagePattern::fit_rect(a, box, box)),
            Paint::image(ImagePattern::fit_rect(a, box, box)));

  // Gradients by content.
  Color two[] = {Color::rgb(0, 0, 0), Color::rgb(1, 1, 1)};
  Gradient g = Gradient::angled(two, 30);
  Gradient h = Gradient::angled(two, 30);
  EXPECT_EQ(Paint::gradient(g), Paint::gradient(h));
  h.spread = SpreadMode::Reflect;
  EXPECT_NE(Paint::gradient(g), Paint::gradient(h));
  Gradient radial{Gradient::make_stops({{Color::rgb(0, 0, 0), 0}}), RadialGradient{{1, 1}, 3},
                  false, SpreadMode::Pad};
  Gradient angular{radial.stops, AngularGradient{{1, 1}, 3}, false, SpreadMode::Pad};
  EXPECT_NE(radial, angular);
  EXPECT_NE(Paint::gradient(g), red);
  Paint faded = red;
  faded.opacity = 0.5f;
  EXPECT_NE(faded, red);

  // Glyphs by mask id and position.
  Mask m = Mask::make(1, 1, {255});
  Mask n = Mask::make(1, 1, {255});
  GlyphRun run{{Glyph{m, 1, 2}}, red};
  EXPECT_EQ(DrawCmd(cmd::Glyphs{run}), DrawCmd(cmd::Glyphs{GlyphRun{{Glyph{m, 1, 2}}, red}}));
  EXPECT_NE(DrawCmd(cmd::Glyphs{run}), DrawCmd(cmd::Glyphs{GlyphRun{{Glyph{n, 1, 2}}, red}}));
  EXPECT_NE(DrawCmd(cmd::Glyphs{run}), DrawCmd(cmd::Glyphs{GlyphRun{{Glyph{m, 1, 3}}, red}}));

  BoxShadow s{{0, 1}, 2, 0, Color::rgb(0, 0, 0), false};
  BoxShadow inset = s;
  inset.inset = true;
  RoundedRect rr = RoundedRect::make(box, 0);
  EXPECT_NE(DrawCmd(cmd::Shadow{rr, s}), DrawCmd(cmd::Shadow{rr, inset}));
  EXPECT_NE(DrawCmd(cmd::PopClip{}), DrawCmd(cmd::PopLayer{}));
}

TEST(DrawCmd, CopiesShareResources) {
  Path tri = PathBuilder().move_to(0, 0).line_to(4, 0).line_to(0, 4).close().build();
  Mask m = Mask::make(1, 1, {255});
  DrawCmd fill = cmd::Fill{Paint::solid(Color::rgb(1, 1, 1)), tri};
  DrawCmd copy = fill;
  EXPECT_EQ(std::get<Path>(std::get<cmd::Fill>(copy).shape).data, tri.data);
  DrawCmd glyphs = cmd::Glyphs{GlyphRun{{Glyph{m, 0, 0}}, Paint{}}};
  long before = m.inner.use_count();
  DrawCmd glyphs_copy = glyphs;
  EXPECT_EQ(m.inner.use_count(), before + 1);
  Paint p = Paint::image(ImagePattern::fit_rect(Image::from_rgba8(1, 1, Bytes{0, 0, 0, 0}),
                                                {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}));
  auto held = std::get<ImagePattern>(p.source).image.inner;
  EXPECT_EQ(held.use_count(), 2);
  p = Paint::solid(Color{});  // overwriting releases the image
  EXPECT_EQ(held.use_count(), 1);
}

// Floats for bounds to be computed two ways, a third of them the awkward ones: signed zeros,
// denormals, the largest, infinities and NaN.
struct AwkwardFloats {
  std::mt19937 rng;
  explicit AwkwardFloats(std::uint32_t seed) : rng(seed) {}
  float operator()() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float awkward[] = {0.0f,   -0.0f,  1.0f, -1.0f, 0.5f, -2.5f, 3e38f,
                                 -3e38f, 1e-40f, inf,  -inf,  NaN,  7.25f, -7.25f};
    if (rng() % 3 == 0) return awkward[rng() % std::size(awkward)];
    return std::uniform_real_distribution<float>(-500, 500)(rng);
  }
  // A translation but for signed zeros or a scale.
  Transform near_translation() {
    // Braces evaluate left to right, so the draws come in a fixed order.
    return Transform{rng() % 2 ? 1.0f : (*this)(),
                     rng() % 2 ? 0.0f : -0.0f,
                     rng() % 2 ? 0.0f : -0.0f,
                     rng() % 2 ? 1.0f : (*this)(),
                     (*this)(),
                     (*this)()};
  }
};

std::array<std::uint32_t, 4> bits(const Rect& r) {
  return {std::bit_cast<std::uint32_t>(r.min.x), std::bit_cast<std::uint32_t>(r.min.y),
          std::bit_cast<std::uint32_t>(r.max.x), std::bit_cast<std::uint32_t>(r.max.y)};
}

// Clip bounds under a translation take a short route; every value a float can hold must come out
// as the four transformed corners fold, down to the sign of a zero and the bits of a NaN.
TEST(Canvas, TransformedBoundsMatchThePlainFold) {
  AwkwardFloats value(20261215);
  for (int k = 0; k < 200000; ++k) {
    const Rect r{{value(), value()}, {value(), value()}};
    Transform t;
    switch (value.rng() % 4) {
      case 0:
        t = Transform::IDENTITY;
        break;
      case 1:
        t = Transform::translate(value(), value());
        break;
      case 2:
        t = value.near_translation();
        break;
      default:
        t = Transform{value(), value(), value(), value(), value(), value()};
        break;
    }
    ASSERT_EQ(bits(transformed_bounds(t, r)), bits(transformed_bounds_plain(t, r)))
        << k << ": (" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y
        << ") under " << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.e << " " << t.f;
  }
}

// The bounds a pushed clip leaves take four lanes under a translation; cut by any open clip, they
// must come out as transforming, intersecting and emptying them one by one does, to the bit.
TEST(Canvas, PushedClipBoundsMatchThePlainRoute) {
  AwkwardFloats value(20261216);
  for (int k = 0; k < 200000; ++k) {
    const Rect local{{value(), value()}, {value(), value()}};
    Transform t = Transform::IDENTITY;
    if (value.rng() % 4 == 0) {
      t = value.near_translation();
    } else if (value.rng() % 3 != 0) {
      t = Transform::translate(value(), value());
    }
    // Open clips mostly overlap the pushed one, so that few cuts come out empty.
    const float x = value(), y = value();
    const Rect open = value.rng() % 2 ? Rect{{x, y}, {value(), value()}}
                                      : Rect{{local.min.x - 3, local.min.y + 2}, {x + 40, y + 40}};
    const Rect* cut = value.rng() % 5 == 0 ? nullptr : &open;
    ASSERT_EQ(bits(pushed_clip_bounds(t, cut, local)),
              bits(pushed_clip_bounds_plain(t, cut, local)))
        << k;
  }
}

// A run recorded in place takes the kept lists first run first, glyphs and all, for the caller to
// write over; the command holds the paint, and with no list left the run starts empty.
TEST(Canvas, KeptGlyphsAreRecordedInPlace) {
  const Mask mask = Mask::make(1, 1, {255});
  Canvas first(1);
  for (std::size_t glyphs : {std::size_t{3}, std::size_t{5}}) {
    GlyphRun run{{}, Paint::solid(Color::rgb(0, 0, 0))};
    run.glyphs.assign(glyphs, Glyph{mask, static_cast<float>(glyphs), 0});
    first.draw_glyphs(std::move(run));
  }
  Canvas c(1);
  c.restart(1, std::move(first).finish());
  const Paint red = Paint::solid(Color::rgb(1, 0, 0));
  std::vector<Glyph>& a = c.draw_kept_glyphs(red);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].x, 3.0f);
  a.resize(1);
  std::vector<Glyph>& b = c.draw_kept_glyphs(red);
  EXPECT_EQ(b.size(), 5u);
  EXPECT_TRUE(c.draw_kept_glyphs(Paint::solid(Color::rgb(0, 1, 0))).empty());
  const DisplayList list = std::move(c).finish();
  ASSERT_EQ(list.commands.size(), 3u);
  const auto& run = std::get<cmd::Glyphs>(list.commands[0]).run;
  EXPECT_EQ(run.paint, red);
  EXPECT_EQ(run.glyphs, (std::vector<Glyph>{Glyph{mask, 3, 0}}));
  EXPECT_EQ(std::get<cmd::Glyphs>(list.commands[2]).run.paint, Paint::solid(Color::rgb(0, 1, 0)));
}

}  // namespace
}  // namespace tovu_gfx
