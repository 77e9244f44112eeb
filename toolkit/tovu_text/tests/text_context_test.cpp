#include "tovu_text/text_context.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <string_view>

#include "test_support/alloc_counter.h"
#include "tovu_text/collection/bundled.h"

namespace tovu_text {
namespace {

using layout::Line;
using layout::PositionedRun;
using layout::TextLayout;
using tovu_core::geom::Rect;
using tovu_core::geom::Transform;
using tovu_gfx::Canvas;
using tovu_gfx::DrawCmd;
using tovu_gfx::Paint;
namespace cmd = tovu_gfx::cmd;

layout::LayoutOptions options() {
  return {std::nullopt, layout::TextAlign::Start,   layout::WrapMode::Word,
          std::nullopt, layout::TextOverflow::Clip, layout::TextDirection::Auto};
}

template <typename T>
std::vector<const T*> all_of(const Canvas& canvas) {
  std::vector<const T*> out;
  for (const DrawCmd& c : canvas.commands()) {
    if (const T* t = std::get_if<T>(&c)) out.push_back(t);
  }
  return out;
}

// A layout of hand-made runs on one line: decorations without the pipeline's metrics.
TextLayout decorated(std::vector<std::pair<float, float>> runs, float size = 14) {
  const Font font = collection::bundled_fonts().front();
  std::vector<PositionedRun> out;
  for (const auto& [x, width] : runs) {
    out.push_back(PositionedRun{.glyphs = {},
                                .metrics = {},
                                .size = size,
                                .paint = {},
                                .font = font,
                                .range = {0, 1},
                                .x = x,
                                .baseline = 20,
                                .width = width,
                                .underline = true,
                                .strikethrough = false,
                                .level = 0});
  }
  const Line line{.range = {0, 1}, .run_range = {0, out.size()}};
  return TextLayout::create({line}, std::move(out), {}, 1, false, false);
}

TEST(TextContext, SizeKeysRoundHalfAwayFromZero) {
  struct Case {
    float size, scale;
    std::uint32_t key;
  };
  const Case cases[] = {{14, 2, 1792},
                        {14, 1, 896},
                        {1.0f / 128, 1, 1},
                        {1.0f / 256, 1, 0},
                        {-3, 1, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 1, 0},
                        {1e30f, 1, std::numeric_limits<std::uint32_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(size_key(c.size, c.scale), c.key) << c.size;
}

TEST(TextContext, MasksAreKeyedBySizeAndQuarterPixelStep) {
  TextContext ctx = TextContext::create();
  const TextLayout l = ctx.layout("A", layout::TextStyle{}, options());
  ASSERT_EQ(l.runs().size(), 1u);
  const PositionedRun& run = l.runs()[0];
  ASSERT_EQ(run.x, 0);
  ASSERT_EQ(run.glyphs[0].x, 0);
  // 14 px under a 2x scale at x 10.3: device x 20.6, q = 82, pixel 20, step 2.
  Canvas canvas(2);
  ctx.draw_layout(canvas, l, 10.3f, 5);
  const auto glyphs = all_of<cmd::Glyphs>(canvas);
  ASSERT_EQ(glyphs.size(), 1u);
  const raster::GlyphKey key{run.font.id(), 1792, run.glyphs[0].glyph, 2};
  const raster::CacheEntry* e = ctx.glyph_cache().find(key);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(glyphs[0]->run.glyphs.size(), 1u);
  const tovu_gfx::Glyph& g = glyphs[0]->run.glyphs[0];
  EXPECT_EQ(g.mask.id(), e->mask.id());
  EXPECT_FLOAT_EQ(g.x * 2, 20 + e->x);
  EXPECT_FLOAT_EQ(g.y * 2, std::round((5 + run.baseline) * 2) + e->y);
  // The same glyph again is a hit: no new entry, the same mask.
  Canvas again(2);
  ctx.draw_layout(again, l, 10.3f, 40);
  EXPECT_EQ(ctx.glyph_cache().size(), 1u);
  EXPECT_EQ(all_of<cmd::Glyphs>(again)[0]->run.glyphs[0].mask.id(), e->mask.id());
}

TEST(TextContext, ASpaceCachesAnEmptyMaskAndDrawsNothing) {
  TextContext ctx = TextContext::create();
  const TextLayout l = ctx.layout(" ", layout::TextStyle{}, options());
  Canvas canvas(1);
  ctx.draw_layout(canvas, l, 0, 0);
  ASSERT_EQ(ctx.glyph_cache().size(), 1u);
  EXPECT_EQ(ctx.glyph_cache().bytes(), 0u);
  const auto glyphs = all_of<cmd::Glyphs>(canvas);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_TRUE(glyphs[0]->run.glyphs.empty());
}

TEST(TextContext, LargeOrTransformedTextIsDrawnAsOutlines) {
  TextContext ctx = TextContext::create();
  layout::TextStyle big;
  big.size = 300;
  const TextLayout large = ctx.layout("Ab c", big, options());
  const TextLayout normal = ctx.layout("Ab c", layout::TextStyle{}, options());
  struct Case {
    const char* name;
    const TextLayout* layout;
    std::optional<Transform> transform;
    float scale;
    bool outlines;
  };
  const Case cases[] = {
      {"300 px", &large, std::nullopt, 1, true},
      {"14 px at scale 19", &normal, std::nullopt, 19, true},
      {"14 px at scale 18", &normal, std::nullopt, 18, false},
      {"rotated", &normal, Transform::rotate(std::numbers::pi_v<float> / 6), 1, true},
      {"mirrored", &normal, Transform::scale(-1, 1), 1, true},
      {"skewed", &normal, Transform{1, 0, 0.3f, 1, 0, 0}, 1, true},
      {"uneven scale", &normal, Transform::scale(1, 2), 1, true},
      {"moved and scaled", &normal, Transform{2, 0, 0, 2, 5, 7}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.scale);
    if (c.transform) canvas.push_transform(*c.transform);
    ctx.draw_layout(canvas, *c.layout, 0, 0);
    const auto fills = all_of<cmd::Fill>(canvas);
    EXPECT_EQ(all_of<cmd::Glyphs>(canvas).size(), c.outlines ? 0u : 1u);
    // Three letters with outlines; the space has none.
    EXPECT_EQ(fills.size(), c.outlines ? 3u : 0u);
    for (const cmd::Fill* f : fills) {
      EXPECT_TRUE(std::holds_alternative<tovu_gfx::Path>(f->shape.base()));
    }
  }
  // The outline sits at the glyph's place, y down: the 300 px "A" stands on the baseline.
  Canvas canvas(1);
  ctx.draw_layout(canvas, large, 10, 0);
  const Rect b = all_of<cmd::Fill>(canvas)[0]->shape.bounds();
  const float baseline = large.runs()[0].baseline;
  EXPECT_NEAR(b.max.y, baseline, 1);
  EXPECT_LT(b.min.y, baseline - 150);
  EXPECT_GE(b.min.x, 10 - 1);
}

TEST(TextContext, ThinUnderlinesAreAtLeastOnePixel) {
  TextContext ctx = TextContext::create();
  // No thickness in the run: size / 14 = 1 logical pixel.
  const TextLayout l = decorated({{0, 30}});
  for (const float scale : {1.0f, 2.0f}) {
    Canvas canvas(scale);
    ctx.draw_layout(canvas, l, 0, 0.3f);
    const auto fills = all_of<cmd::Fill>(canvas);
    ASSERT_EQ(fills.size(), 1u);
    const Rect r = fills[0]->shape.bounds();
    EXPECT_FLOAT_EQ((r.max.y - r.min.y) * scale, scale) << scale;
    // Whole device rows: top at the rounded baseline plus the rounded offset (one thickness).
    EXPECT_FLOAT_EQ(r.min.y * scale, std::round(20.3f * scale) + scale);
  }
}

TEST(TextContext, UnderlinedRunsMeetingAtAFractionalXShareAPixelEdge) {
  TextContext ctx = TextContext::create();
  // The first run ends at 10.497 and the second starts at 10.505: alone they would round to
  // 10 and 11 and leave a gap.
  const TextLayout l = decorated({{0, 10.497f}, {10.505f, 5}, {20.5f, 4}});
  Canvas canvas(1);
  ctx.draw_layout(canvas, l, 0, 0);
  const auto fills = all_of<cmd::Fill>(canvas);
  ASSERT_EQ(fills.size(), 3u);
  const Rect a = fills[0]->shape.bounds(), b = fills[1]->shape.bounds(),
             c = fills[2]->shape.bounds();
  EXPECT_EQ(a.min.x, 0);
  EXPECT_EQ(a.max.x, 10);
  EXPECT_EQ(b.min.x, a.max.x);
  EXPECT_EQ(b.max.x, 16);
  // A run further away starts on its own rounded edge.
  EXPECT_EQ(c.min.x, 21);
  // Outside a plain scale the rectangles are not snapped.
  Canvas rotated(1);
  rotated.push_transform(Transform::rotate(0.5f));
  ctx.draw_layout(rotated, l, 0, 0);
  EXPECT_FLOAT_EQ(all_of<cmd::Fill>(rotated)[1]->shape.bounds().min.x, 10.505f);
}

TEST(TextContext, DrawingInOnePaintUsesItForEverything) {
  TextContext ctx = TextContext::create();
  layout::TextStyle style;
  style.underline = true;
  style.strikethrough = true;
  style.paint = Paint::solid(tovu_gfx::Color::from_rgba8(200, 30, 30));
  const TextLayout l = ctx.layout("shadow \u05e9\u05dc\u05d5\u05dd", style, options());
  const Paint shadow = Paint::solid(tovu_gfx::Color::from_rgba8(0, 0, 0, 128));
  Canvas canvas(1);
  ctx.draw_layout_in(canvas, l, 1, 2, shadow);
  const auto glyphs = all_of<cmd::Glyphs>(canvas);
  const auto fills = all_of<cmd::Fill>(canvas);
  EXPECT_EQ(glyphs.size(), l.runs().size());
  EXPECT_EQ(fills.size(), 2 * l.runs().size());
  for (const auto* g : glyphs) EXPECT_EQ(g->run.paint, shadow);
  for (const auto* f : fills) EXPECT_EQ(f->paint, shadow);
  Canvas own(1);
  ctx.draw_layout(own, l, 1, 2);
  for (const auto* g : all_of<cmd::Glyphs>(own)) EXPECT_EQ(g->run.paint, style.paint);
}

TEST(GlyphCache, CrossingTheBudgetRemovesTheOldestQuarterButNeverTheNewEntry) {
  const Font font = collection::bundled_fonts().front();
  const std::vector<GlyphId> glyphs = {*font.glyph_for_char('A'), *font.glyph_for_char('B'),
                                       *font.glyph_for_char('C'), *font.glyph_for_char('D'),
                                       *font.glyph_for_char('E'), *font.glyph_for_char('F'),
                                       *font.glyph_for_char('G'), *font.glyph_for_char('H')};
  auto key = [&](std::size_t i) { return raster::GlyphKey{font.id(), 20 * 64, glyphs[i], 0}; };
  std::size_t seven = 0;
  opentype::OutlineScratch scratch;
  for (std::size_t i = 0; i < 7; ++i) {
    const auto e = raster::rasterize_glyph(font, glyphs[i], 20 * 64, 0, scratch);
    seven += std::size_t{e.mask.width()} * e.mask.height();
  }
  raster::GlyphCache cache(seven);
  for (std::size_t i = 0; i < 7; ++i) cache.get(key(i), font);
  cache.get(key(0), font);  // A is used again: B and C are now the oldest
  EXPECT_EQ(cache.size(), 7u);
  EXPECT_EQ(cache.bytes(), seven);
  const raster::CacheEntry& h = cache.get(key(7), font);
  EXPECT_GT(h.mask.width(), 0u);
  EXPECT_EQ(cache.size(), 6u);  // 8 / 4 = 2 gone
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(cache.find(key(i)) != nullptr, i != 1 && i != 2) << i;
  }
  // One entry alone over the budget stays.
  raster::GlyphCache tiny(1);
  tiny.get(key(0), font);
  EXPECT_EQ(tiny.size(), 1u);
  tiny.get(key(1), font);
  EXPECT_EQ(tiny.size(), 1u);
  EXPECT_NE(tiny.find(key(1)), nullptr);
}

// The memo of recent look-ups answers as the table alone: the same entries, ticks and
// evictions over random look-ups under a budget that evicts often.
TEST(GlyphCache, RecentLookUpsAnswerAsTheTableAlone) {
  const Font font = collection::bundled_fonts().front();
  std::vector<raster::GlyphKey> keys;
  for (char32_t c : std::u32string_view(U"AaBbCcDdEe.,")) {
    for (std::uint32_t size : {14u * 64, 20u * 64}) {
      for (std::uint8_t step = 0; step < 4; ++step) {
        keys.push_back({font.id(), size, *font.glyph_for_char(c), step});
      }
    }
  }
  raster::GlyphCache memo(3000), plain(3000, false);
  std::mt19937 rng(17);
  for (int k = 0; k < 4000; ++k) {
    // Mostly a small working set, now and then anything: hits, misses and evictions.
    const std::size_t i = rng() % 8 == 0 ? rng() % keys.size() : rng() % 10;
    const raster::CacheEntry& a = memo.get(keys[i], font);
    const raster::CacheEntry& b = plain.get(keys[i], font);
    ASSERT_EQ(&a, memo.find(keys[i])) << k;
    ASSERT_EQ(a.mask.coverage(), b.mask.coverage()) << k;
    ASSERT_EQ(a.x, b.x);
    ASSERT_EQ(a.y, b.y);
    ASSERT_EQ(a.last_used, b.last_used);
    ASSERT_EQ(memo.size(), plain.size()) << k;
    ASSERT_EQ(memo.bytes(), plain.bytes()) << k;
  }
  for (const raster::GlyphKey& key : keys) {
    const raster::CacheEntry* a = memo.find(key);
    const raster::CacheEntry* b = plain.find(key);
    ASSERT_EQ(a != nullptr, b != nullptr);
    if (a) {
      EXPECT_EQ(a->last_used, b->last_used);
    }
  }
  // A copy answers from its own table, not through the original's memo.
  raster::GlyphCache copy = memo;
  EXPECT_EQ(&copy.get(keys[0], font), copy.find(keys[0]));
}

// Placing glyphs rounds without the library call; it must round as std::round, bit for bit.
TEST(TextContext, RoundHalfAwayAnswersAsStdRound) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.5f,
                               -0.5f,
                               1.5f,
                               2.5f,
                               -2.5f,
                               0.49999997f,
                               8388607.5f,
                               8388608.0f,
                               1e30f,
                               -0.2f,
                               1e-45f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 rng(3);
  for (int k = 0; k < 100000; ++k) values.push_back(std::bit_cast<float>(std::uint32_t(rng())));
  for (int k = 0; k < 100000; ++k) {
    values.push_back(static_cast<float>(static_cast<int>(rng() % 8000) - 4000) / 8);
  }
  for (float x : values) {
    const float ours = raster::round_half_away(x), theirs = std::round(x);
    if (std::isnan(theirs)) {
      EXPECT_TRUE(std::isnan(ours));
    } else {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(ours), std::bit_cast<std::uint32_t>(theirs)) << x;
    }
  }
}

// The memo answers as making the mapping anew, over random transforms that repeat, differ only
// in a zero's sign, a NaN or the scale.
TEST(TextContext, MappingMemoAnswersAsMakingTheMapping) {
  std::mt19937 rng(9);
  const float picks[] = {0.0f, -0.0f, 1.0f,  2.0f,
                         0.5f, -1.0f, 3.25f, std::numeric_limits<float>::quiet_NaN()};
  auto pick = [&] { return picks[rng() % 8]; };
  auto bits = [](const Transform& t) {
    return std::array<std::uint32_t, 6>{
        std::bit_cast<std::uint32_t>(t.a), std::bit_cast<std::uint32_t>(t.b),
        std::bit_cast<std::uint32_t>(t.c), std::bit_cast<std::uint32_t>(t.d),
        std::bit_cast<std::uint32_t>(t.e), std::bit_cast<std::uint32_t>(t.f)};
  };
  raster::MappingMemo memo;
  Transform last = Transform::IDENTITY;
  float last_scale = 1;
  for (int k = 0; k < 3000; ++k) {
    // Mostly the transform and scale of the previous call, now and then one field changed.
    Transform t = last;
    float scale = last_scale;
    switch (rng() % 10) {
      case 0:
        t.a = pick();
        break;
      case 1:
        t.b = pick();
        break;
      case 2:
        t.c = pick();
        break;
      case 3:
        t.d = pick();
        break;
      case 4:
        t.e = pick();
        break;
      case 5:
        t.f = pick();
        break;
      case 6:
        scale = pick();
        break;
      case 7:
        t.a = t.d = pick();
        break;
      default:
        break;
    }
    Canvas canvas(scale);
    canvas.push_transform(t);
    const raster::DeviceMapping ours = memo.of(canvas);
    const raster::DeviceMapping made = raster::DeviceMapping::of(canvas);
    ASSERT_EQ(bits(ours.to_device), bits(made.to_device)) << k;
    ASSERT_EQ(bits(ours.from_device), bits(made.from_device)) << k;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(ours.pixel_scale),
              std::bit_cast<std::uint32_t>(made.pixel_scale));
    ASSERT_EQ(ours.masks, made.masks) << k;
    last = t;
    last_scale = scale;
  }
}

// With every layout and mask cached, a frame's text work allocates nothing; drawing allocates
// only what the canvas keeps (its commands and their glyph lists).
TEST(TextContext, AWarmFrameAllocatesNothingInTheTextEngine) {
  TextContext ctx = TextContext::create();
  layout::TextStyle bold;
  bold.weight = 700;
  bold.underline = true;
  const layout::TextSpan spans[] = {{bold, {0, 4}}};
  const std::string labels[] = {"Play", "Geometry Dash 2.206", "\u05e9\u05dc\u05d5\u05dd mods",
                                "\u0645\u0631\u062d\u0628\u0627 RobTop",
                                "\u0916\u0947\u0932 \u0915\u093e"};
  layout::LayoutOptions wrapped = options();
  wrapped.width = 60;
  auto frame = [&](Canvas& canvas) {
    for (const std::string& text : labels) {
      const TextLayout a = ctx.layout(text, layout::TextStyle{}, options());
      const TextLayout b = ctx.layout_spans(text, layout::TextStyle{}, spans, wrapped);
      ctx.draw_layout(canvas, a, 0, 0);
      ctx.draw_layout(canvas, b, 0, 20);
    }
    ctx.end_frame();
  };
  Canvas cold(2);
  frame(cold);
  {
    test_support::AllocationCounter counter;
    for (const std::string& text : labels) {
      ctx.layout(text, layout::TextStyle{}, options());
      ctx.layout_spans(text, layout::TextStyle{}, spans, wrapped);
    }
    ctx.end_frame();
    EXPECT_EQ(counter.count(), 0u);
  }
  const std::size_t masks = ctx.glyph_cache().size();
  Canvas warm(2);
  std::size_t drawing = 0;
  {
    test_support::AllocationCounter counter;
    frame(warm);
    drawing = counter.count();
  }
  EXPECT_EQ(ctx.glyph_cache().size(), masks);
  // The same commands copied onto a fresh canvas cost what the canvas keeps.
  Canvas copy(2);
  std::size_t canvas_own = 0;
  {
    test_support::AllocationCounter counter;
    for (const DrawCmd& c : warm.commands()) copy.record(c);
    canvas_own = counter.count();
  }
  EXPECT_EQ(drawing, canvas_own);
}

// Draws kept from earlier ones answer as placing and looking up every glyph anew: the same
// commands, masks and positions bit for bit, and the same glyph cache use (ticks, entries,
// evictions), over random draws that repeat layouts, origins and transforms under a budget that
// evicts often, with frames ending now and then.
TEST(TextContext, KeptGlyphsDrawAsPlacingThemAnew) {
  auto make = [](bool keep) {
    return TextContext::with_fonts(collection::FontCollection::with_bundled_fonts(), 20000, keep);
  };
  TextContext kept = make(true), plain = make(false);
  layout::TextStyle underlined;
  underlined.underline = true;
  layout::TextStyle big;
  big.size = 300;
  const layout::TextSpan spans[] = {{underlined, {0, 4}}};
  layout::LayoutOptions wrapped = options();
  wrapped.width = 70;
  struct Made {
    TextLayout kept, plain;
  };
  std::vector<Made> layouts;
  auto add = [&](std::string_view text, const layout::TextStyle& style,
                 std::span<const layout::TextSpan> with, const layout::LayoutOptions& o) {
    layouts.push_back(
        {kept.layout_spans(text, style, with, o), plain.layout_spans(text, style, with, o)});
  };
  add("Play", layout::TextStyle{}, {}, options());
  add("Geometry Dash 2.206 ready", layout::TextStyle{}, spans, wrapped);
  add("\u05e9\u05dc\u05d5\u05dd mods 12", layout::TextStyle{}, spans, options());
  add("Ab", big, {}, options());
  add("", layout::TextStyle{}, {}, options());
  add("  ", layout::TextStyle{}, {}, options());
  const float origins[] = {0,      10.3f, 10.55f, -3.2f,
                           7.125f, 1e-3f, -0.0f,  std::numeric_limits<float>::quiet_NaN()};
  const float scales[] = {1, 2, 1.5f};
  const Paint shadow = Paint::solid(tovu_gfx::Color::from_rgba8(0, 0, 0, 128));
  std::mt19937 rng(23);
  std::size_t glyph_commands = 0;
  // Half the kept draws go onto a canvas restarted from the list before, whose glyph lists
  // still hold that draw's glyphs, as a UI frame's canvas does.
  Canvas restarted(1);
  tovu_gfx::DisplayList last;
  for (int k = 0; k < 6000; ++k) {
    const std::size_t i = rng() % layouts.size();
    const float x = origins[rng() % 4 == 0 ? rng() % 8 : rng() % 3];
    const float y = origins[rng() % 3];
    // Now and then one of the six numbers of the identity or of scale(2) moved, so that draws
    // whose transforms differ in that number alone meet in the kept glyphs' table.
    Transform t = rng() % 2 == 0 ? Transform::IDENTITY : Transform::scale(2);
    if (rng() % 3 == 0) {
      float* const numbers[] = {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f};
      *numbers[rng() % 6] += 0.25f * static_cast<float>(1 + rng() % 16);
    }
    if (rng() % 16 == 0) t = Transform::rotate(0.3f);
    const float scale = scales[rng() % 6 == 0 ? rng() % 3 : 0];
    const bool in_shadow = rng() % 5 == 0;
    const bool onto_last = rng() % 2 == 0;
    Canvas fresh(scale), b(scale);
    if (onto_last) restarted.restart(scale, std::move(last));
    Canvas& a = onto_last ? restarted : fresh;
    a.push_transform(t);
    b.push_transform(t);
    if (in_shadow) {
      kept.draw_layout_in(a, layouts[i].kept, x, y, shadow);
      plain.draw_layout_in(b, layouts[i].plain, x, y, shadow);
    } else {
      kept.draw_layout(a, layouts[i].kept, x, y);
      plain.draw_layout(b, layouts[i].plain, x, y);
    }
    ASSERT_EQ(a.commands().size(), b.commands().size()) << k;
    for (std::size_t c = 0; c < a.commands().size(); ++c) {
      const auto* ga = std::get_if<cmd::Glyphs>(&a.commands()[c]);
      const auto* gb = std::get_if<cmd::Glyphs>(&b.commands()[c]);
      ASSERT_EQ(ga != nullptr, gb != nullptr) << k;
      if (!ga) {
        // Outlines and lines at a NaN origin hold NaN, which equals nothing.
        ASSERT_EQ(a.commands()[c].index(), b.commands()[c].index()) << k;
        if (!std::isnan(x)) {
          ASSERT_EQ(a.commands()[c], b.commands()[c]) << k;
        }
        continue;
      }
      ++glyph_commands;
      ASSERT_EQ(ga->run.paint, gb->run.paint) << k;
      ASSERT_EQ(ga->run.glyphs.size(), gb->run.glyphs.size()) << k;
      if (onto_last) {
        EXPECT_GE(ga->run.glyphs.capacity(), gb->run.glyphs.capacity()) << k;
      } else {
        EXPECT_EQ(ga->run.glyphs.capacity(), gb->run.glyphs.capacity()) << k;
      }
      for (std::size_t g = 0; g < ga->run.glyphs.size(); ++g) {
        const tovu_gfx::Glyph& p = ga->run.glyphs[g];
        const tovu_gfx::Glyph& q = gb->run.glyphs[g];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(q.x)) << k;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(q.y)) << k;
        ASSERT_EQ(p.mask.width(), q.mask.width()) << k;
        ASSERT_EQ(p.mask.coverage(), q.mask.coverage()) << k;
      }
    }
    if (onto_last) last = std::move(restarted).finish();
    ASSERT_EQ(kept.glyph_cache().tick(), plain.glyph_cache().tick()) << k;
    ASSERT_EQ(kept.glyph_cache().size(), plain.glyph_cache().size()) << k;
    ASSERT_EQ(kept.glyph_cache().bytes(), plain.glyph_cache().bytes()) << k;
    if (rng() % 16 == 0) {
      kept.end_frame();
      plain.end_frame();
    }
  }
  EXPECT_GT(glyph_commands, 1000u);
  // Every entry either holds was last used at the same tick. Each context has fonts of its own.
  std::size_t compared = 0;
  for (const Made& m : layouts) {
    ASSERT_EQ(m.kept.runs().size(), m.plain.runs().size());
    for (std::size_t r = 0; r < m.kept.runs().size(); ++r) {
      const PositionedRun& run = m.kept.runs()[r];
      const std::uint64_t plain_font = m.plain.runs()[r].font.id();
      for (const float scale : {1.0f, 1.5f, 2.0f, 3.0f, 4.0f}) {
        for (const layout::PositionedGlyph& g : run.glyphs) {
          for (std::uint8_t step = 0; step < 4; ++step) {
            raster::GlyphKey key{run.font.id(), size_key(run.size, scale), g.glyph, step};
            const raster::CacheEntry* p = kept.glyph_cache().find(key);
            key.font_id = plain_font;
            const raster::CacheEntry* q = plain.glyph_cache().find(key);
            ASSERT_EQ(p != nullptr, q != nullptr);
            if (!p) continue;
            EXPECT_EQ(p->last_used, q->last_used);
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 20u);
}

// Draws that differ in one number of the kept glyphs' key alone, many to a frame so that they
// meet in its table, answer as placing the glyphs anew: a key missing any number is caught.
TEST(TextContext, KeptGlyphsFollowEveryNumberOfTheirKey) {
  TextContext kept = TextContext::create();
  TextContext plain = TextContext::with_fonts(collection::FontCollection::with_bundled_fonts(),
                                              raster::GlyphCache::kBudget, false);
  const TextLayout a = kept.layout("Geometry Dash 2.206", layout::TextStyle{}, options());
  const TextLayout b = plain.layout("Geometry Dash 2.206", layout::TextStyle{}, options());
  const TextLayout other = kept.layout("Geode mods", layout::TextStyle{}, options());
  struct Draw {
    Transform t;
    float scale = 1, x = 0, y = 0;
    bool other = false;
  };
  // Each sweep moves one number alone; a or d alone, b and c leave the masks' route.
  using Move = void (*)(Draw&, float);
  const Move moves[] = {
      [](Draw& d, float v) { d.x = v; },
      [](Draw& d, float v) { d.y = v; },
      [](Draw& d, float v) { d.t.e = v; },
      [](Draw& d, float v) { d.t.f = v; },
      [](Draw& d, float v) { d.t.a = 1 + v; },
      [](Draw& d, float v) { d.t.d = 1 + v; },
      [](Draw& d, float v) { d.t.b = v; },
      [](Draw& d, float v) { d.t.c = v; },
      [](Draw& d, float v) { d.scale = 1 + v; },
      [](Draw& d, float v) { d.other = v > 0; },
  };
  for (std::size_t m = 0; m < std::size(moves); ++m) {
    // Two passes: the second finds the first's kept glyphs.
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < 64; ++k) {
        Draw d;
        moves[m](d, 0.25f * static_cast<float>(k));
        Canvas p(d.scale), q(d.scale);
        p.push_transform(d.t);
        q.push_transform(d.t);
        kept.draw_layout(p, d.other ? other : a, d.x, d.y);
        if (d.other) continue;
        plain.draw_layout(q, b, d.x, d.y);
        ASSERT_EQ(p.commands().size(), q.commands().size()) << m << " " << k;
        for (std::size_t c = 0; c < p.commands().size(); ++c) {
          const auto* gp = std::get_if<cmd::Glyphs>(&p.commands()[c]);
          const auto* gq = std::get_if<cmd::Glyphs>(&q.commands()[c]);
          ASSERT_EQ(gp != nullptr, gq != nullptr) << m << " " << k;
          if (!gp) continue;
          ASSERT_EQ(gp->run.glyphs.size(), gq->run.glyphs.size()) << m << " " << k;
          for (std::size_t g = 0; g < gp->run.glyphs.size(); ++g) {
            ASSERT_EQ(gp->run.glyphs[g].x, gq->run.glyphs[g].x) << m << " " << k;
            ASSERT_EQ(gp->run.glyphs[g].y, gq->run.glyphs[g].y) << m << " " << k;
            ASSERT_EQ(gp->run.glyphs[g].mask.coverage(), gq->run.glyphs[g].mask.coverage());
          }
        }
      }
    }
    kept.end_frame();
    plain.end_frame();
  }
}

// Drawn onto a canvas restarted from the last frame's list, as the UI draws, a warm frame
// allocates nothing, also while some of its text moves from frame to frame.
TEST(TextContext, AWarmFrameOntoARestartedCanvasAllocatesNothing) {
  TextContext ctx = TextContext::create();
  layout::TextStyle underlined;
  underlined.underline = true;
  const layout::TextSpan spans[] = {{underlined, {0, 4}}};
  std::vector<TextLayout> labels;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "Instance " + std::to_string(i) + " \u2014 2.2" + std::to_string(i);
    labels.push_back(ctx.layout_spans(text, layout::TextStyle{}, spans, options()));
  }
  float scrolled = 0;
  Canvas canvas(2);
  tovu_gfx::DisplayList last;
  auto frame = [&] {
    canvas.restart(2, std::move(last));
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const float y = 20.0f * static_cast<float>(i);
      ctx.draw_layout(canvas, labels[i], 8, y);
      // A scrolled copy moves by a fraction of a pixel every frame.
      ctx.draw_layout(canvas, labels[i], 300, y - scrolled);
    }
    scrolled += 3.25f;
    ctx.end_frame();
    last = std::move(canvas).finish();
  };
  for (int i = 0; i < 6; ++i) frame();
  for (int i = 0; i < 3; ++i) {
    test_support::AllocationCounter counter;
    frame();
    EXPECT_EQ(counter.count(), 0u) << i;
  }
}

}  // namespace
}  // namespace tovu_text
