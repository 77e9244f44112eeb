#include "tovu_text/opentype/glyf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "test_support/alloc_counter.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/tests/opentype/font_builder.h"
#include "tovu_text/tests/opentype/outline_recorder.h"

namespace tovu_text::opentype {
namespace {

using namespace testing;

constexpr std::uint16_t kWords = 0x0001, kXY = 0x0002, kScale = 0x0008, kMore = 0x0020,
                        kScaledOffset = 0x0800;

struct Part {
  std::uint16_t flags;
  std::uint16_t glyph;
  std::int16_t dx, dy;
  float scale = 1;
};

std::vector<std::uint8_t> composite(const std::vector<Part>& parts) {
  Be b;
  b.i16(-1).zeros(8);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    std::uint16_t flags = p.flags | (i + 1 < parts.size() ? kMore : 0);
    b.u16(flags).u16(p.glyph);
    if (flags & kWords) {
      b.i16(p.dx).i16(p.dy);
    } else {
      b.u8(static_cast<std::uint8_t>(p.dx)).u8(static_cast<std::uint8_t>(p.dy));
    }
    if (flags & kScale) b.i16(static_cast<std::int16_t>(p.scale * 16384));
  }
  return b.bytes;
}

// The outline of glyph 1 of a font whose glyph 1 is `glyph` and glyph 2 a 10-unit square.
std::string outline_text(const std::vector<std::uint8_t>& glyph,
                         std::vector<std::vector<std::uint8_t>> more = {}) {
  FontSpec spec;
  spec.glyphs = {
      {}, glyph, simple_glyph({{{0, 0, true}, {10, 0, true}, {10, 10, true}, {0, 10, true}}})};
  for (auto& g : more) spec.glyphs.push_back(std::move(g));
  auto font = Font::parse(
      FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(spec.build())), 0);
  if (!font) return "parse: " + font.error().message();
  auto path = font->outline(1);
  if (!path) return "none";
  OutlineRecorder rec;
  rec.replay(*path);
  return rec.text();
}

TEST(GlyphOutline, SimpleGlyphs) {
  auto glyph_with_flags = [](std::vector<std::uint8_t> flags_and_coords) {
    Be b;
    b.i16(1).zeros(8).u16(2).u16(0).raw(flags_and_coords);
    return b.bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> glyph;
    std::string expected;
  } cases[] = {
      {"no outline", {}, ""},
      {"8 bytes", std::vector<std::uint8_t>(8), "none"},
      {"one-point contour left out",
       simple_glyph({{{5, 5, true}}, {{0, 0, true}, {10, 0, true}, {10, 10, true}}}),
       "M 0 0 L 10 0 L 10 10 Z"},
      {"all off-curve",
       simple_glyph({{{0, 0, false}, {10, 0, false}, {10, 10, false}, {0, 10, false}}}),
       "M 0 5 Q 0 0 5 0 Q 10 0 10 5 Q 10 10 5 10 Q 0 10 0 5 Z"},
      {"two off-curve in a row", simple_glyph({{{0, 0, true}, {10, 0, false}, {10, 10, false}}}),
       "M 0 0 Q 10 0 10 5 Q 10 10 0 0 Z"},
      {"starts at the first on-curve point",
       simple_glyph({{{0, 0, false}, {10, 0, true}, {10, 10, true}}}),
       "M 10 0 L 10 10 Q 0 0 10 0 Z"},
      // Flags: short x and y, positive (0x37), repeated twice (0x08 with count 1).
      {"short coordinates with a repeat", glyph_with_flags({0x3F, 1, 0x37, 5, 6, 7, 5, 6, 7}),
       "M 5 5 L 11 11 L 18 18 Z"},
      {"repeat past the point count", glyph_with_flags({0x3F, 5, 0, 0, 0}), "none"},
      {"coordinates cut short", glyph_with_flags({0x01, 0x01, 0x01, 0, 1}), "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(outline_text(c.glyph), c.expected) << c.name;

  // End points that go backwards.
  Be back;
  back.i16(2).zeros(8).u16(2).u16(1).u16(0);
  back.u8(0x37).u8(0x37).u8(0x37).raw({1, 2, 3, 1, 2, 3});
  EXPECT_EQ(outline_text(back.bytes), "none");
}

TEST(GlyphOutline, Components) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::string expected;
  } cases[] = {
      {"byte offsets, 0xFF is -1", {{kXY, 2, -1, -1}}, "M -1 -1 L 9 -1 L 9 9 L -1 9 Z"},
      {"two components",
       {{kXY | kWords, 2, 300, 0}, {kXY, 2, 0, 20}},
       "M 300 0 L 310 0 L 310 10 L 300 10 Z M 0 20 L 10 20 L 10 30 L 0 30 Z"},
      {"scaled offset",
       {{kXY | kScale | kScaledOffset, 2, 20, 40, 0.5f}},
       "M 10 20 L 15 20 L 15 25 L 10 25 Z"},
      {"unscaled offset", {{kXY | kScale, 2, 20, 40, 0.5f}}, "M 20 40 L 25 40 L 25 45 L 20 45 Z"},
      {"placed by matching points", {{0, 2, 0, 0}}, "none"},
      {"refers to itself", {{kXY, 1, 0, 0}}, "none"},
      {"glyph beyond the font", {{kXY, 9, 0, 0}}, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(outline_text(composite(c.parts)), c.expected) << c.name;
}

TEST(GlyphOutline, NestingLimit) {
  // Glyph 1 refers to glyph 3, which refers to 4, and so on; the last refers to the square.
  auto chain = [](int composites) {
    std::vector<std::vector<std::uint8_t>> more;
    for (int level = 2; level <= composites; ++level) {
      std::uint16_t next = level == composites ? 2 : static_cast<std::uint16_t>(level + 2);
      more.push_back(composite({{kXY, next, 1, 0}}));
    }
    std::uint16_t first = composites == 1 ? 2 : 3;
    return outline_text(composite({{kXY, first, 1, 0}}), more);
  };
  EXPECT_EQ(chain(8), "M 8 0 L 18 0 L 18 10 L 8 10 Z");
  EXPECT_EQ(chain(9), "none");
}

TEST(GlyphOutline, FanOutIsBounded) {
  // Each level refers to the next one n times: n^levels squares in the end.
  auto fan = [](std::uint16_t n, int levels) {
    std::vector<std::vector<std::uint8_t>> more;
    for (int level = 2; level <= levels; ++level) {
      std::uint16_t next = level == levels ? 2 : static_cast<std::uint16_t>(level + 2);
      more.push_back(composite(std::vector<Part>(n, {kXY, next, 0, 0})));
    }
    return outline_text(composite(std::vector<Part>(n, {kXY, 3, 0, 0})), more);
  };
  EXPECT_EQ(fan(32, 2).size(),
            32u * 32u * std::string("M 0 0 L 10 0 L 10 10 L 0 10 Z ").size() - 1);
  // 64^4 components would take hours; the outline gives up instead.
  EXPECT_EQ(fan(64, 4), "none");
}

TEST(GlyphOutline, GlyphOutsideTheFont) {
  FontSpec spec;
  auto font = Font::parse(
      FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(spec.build())), 0);
  ASSERT_TRUE(font);
  EXPECT_FALSE(font->outline(2));
  ASSERT_TRUE(font->outline(1));
  EXPECT_TRUE(font->outline(1)->is_empty());
}

// Coordinates decode without a branch per point when two bytes follow the deltas; on random
// flags and bytes, with no spare byte, one, or several, both ways give the same values, the
// same position and the same failures.
TEST(GlyphOutline, UnbranchedCoordinatesMatchThePlainRoute) {
  std::mt19937 rng(60);
  for (int t = 0; t < 4000; ++t) {
    std::vector<std::uint8_t> flags(rng() % 68);
    for (auto& f : flags) f = static_cast<std::uint8_t>(rng());
    // The bytes the deltas take, give or take a few.
    std::size_t needed = 0;
    for (std::uint8_t f : flags) needed += (f & 0x02) ? 1 : (f & 0x10) ? 0 : 2;
    const std::size_t extra = rng() % 4;
    const std::size_t size = t % 5 == 0 && needed > 0 ? needed - 1 : needed + extra;
    const std::size_t start = rng() % 3;
    std::vector<std::uint8_t> bytes(start + size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    Reader fast_reader(bytes, start), plain_reader(bytes, start);
    std::vector<std::int32_t> fast, plain;
    const bool fast_ok = read_coordinates(fast_reader, flags, 0x02, 0x10, fast);
    const bool plain_ok = read_coordinates_plain(plain_reader, flags, 0x02, 0x10, plain);
    ASSERT_EQ(fast_ok, plain_ok) << t;
    ASSERT_EQ(fast_reader.position(), plain_reader.position()) << t;
    if (plain_ok) {
      ASSERT_EQ(fast, plain) << t;
    }
  }
}

// Outlines to a sink, kept as lists and handed to a path as they are.
struct ListSink final : OutlineSink {
  std::vector<tovu_gfx::PathVerb> verbs;
  std::vector<tovu_gfx::Vec2> points;
  void move_to(float x, float y) override {
    verbs.push_back(tovu_gfx::PathVerb::Move);
    points.push_back({x, y});
  }
  void line_to(float x, float y) override {
    verbs.push_back(tovu_gfx::PathVerb::Line);
    points.push_back({x, y});
  }
  void quad_to(float cx, float cy, float x, float y) override {
    verbs.push_back(tovu_gfx::PathVerb::Quad);
    points.push_back({cx, cy});
    points.push_back({x, y});
  }
  void close() override { verbs.push_back(tovu_gfx::PathVerb::Close); }
  tovu_gfx::Path path() const { return tovu_gfx::Path::from_parts(verbs, points); }
};

// The glyf and loca tables of a font file, found by hand so the test can pick the route.
struct OutlineTables {
  Glyf glyf;
  Loca loca;
};

OutlineTables outline_tables(std::span<const std::uint8_t> font) {
  OutlineTables t;
  std::size_t head = 0, maxp = 0;
  for (std::size_t i = 0, n = u16_unchecked(&font[4]); i < n; ++i) {
    const std::uint8_t* record = &font[12 + 16 * i];
    const std::string_view tag(reinterpret_cast<const char*>(record), 4);
    const std::size_t start = u32_unchecked(record + 8), end = start + u32_unchecked(record + 12);
    if (tag == "glyf") t.glyf = {start, end};
    if (tag == "loca") t.loca.start = start, t.loca.end = end;
    if (tag == "head") head = start;
    if (tag == "maxp") maxp = start;
  }
  t.loca.glyph_count = u16_unchecked(&font[maxp + 4]);
  t.loca.long_offsets = u16_unchecked(&font[head + 50]) == 1;
  return t;
}

// Every glyph of a font three ways: a shared path and a sink on the fast route, and a sink on
// the plain route, which reads one checked value at a time.
void expect_routes_agree(std::span<const std::uint8_t> bytes, const std::string& name) {
  auto font = Font::parse(FontData::from_static(bytes), 0);
  ASSERT_TRUE(font) << name;
  const OutlineTables t = outline_tables(bytes);
  ASSERT_EQ(t.loca.glyph_count, font->glyph_count()) << name;
  OutlineScratch scratch;  // one for all three, as one caller outlining glyph after glyph
  for (GlyphId g = 0; g < font->glyph_count(); ++g) {
    const auto range = t.loca.glyph_range(bytes, g);
    ListSink plain, fast_sink;
    const bool plain_ok = range && t.glyf.decompose(bytes, t.loca, range->first, range->second,
                                                    plain, scratch.glyf, OutlineRoute::Plain);
    const auto fast = font->outline(g, scratch);
    ASSERT_EQ(fast.has_value(), plain_ok) << name << " glyph " << g;
    ASSERT_EQ(font->outline_to(g, fast_sink, scratch.glyf), plain_ok) << name << " glyph " << g;
    if (plain_ok) {
      const tovu_gfx::Path expected = plain.path();
      ASSERT_TRUE(*fast == expected) << name << " glyph " << g;
      ASSERT_TRUE(fast_sink.path() == expected) << name << " glyph " << g;
    }
  }
}

// Random simple glyphs read both ways with nothing owned past their data: few or many points,
// repeats, every kind of delta, data cut anywhere, end points in any order, and transforms
// with a unit, a translated and a general 2x2 part. The fast route draws to a sink and to a
// shared path.
TEST(GlyphOutline, FastSimpleGlyphMatchesThePlainRoute) {
  std::mt19937 rng(55);
  OutlineScratch scratch;
  const Transform transforms[] = {Transform::IDENTITY, Transform{1, 0, 0, 1, 0.5f, -300},
                                  Transform{0.5f, 0, 0, -1, 3, 0}, Transform{0, 1, -1, 0, 0, 0}};
  for (int t = 0; t < 6000; ++t) {
    const std::uint16_t contours = static_cast<std::uint16_t>(rng() % 5);
    std::uint16_t points = static_cast<std::uint16_t>(rng() % 70);
    Be b;
    for (std::uint16_t c = 0, end = 0; c < contours; ++c) {
      end = c + 1 == contours ? points : static_cast<std::uint16_t>(end + rng() % 8);
      b.u16(t % 9 == 0 ? static_cast<std::uint16_t>(rng() % 80) : end);
    }
    b.u16(static_cast<std::uint16_t>(rng() % 3));
    const std::size_t body = 3 * points + rng() % (4 * points + 8);
    for (std::size_t i = 0; i < body; ++i) {
      // Mostly flags that stay within the point count, so that coordinates are reached.
      const std::uint8_t f = static_cast<std::uint8_t>(rng());
      b.u8(i < points && rng() % 4 ? (f & ~0x08) : f);
    }
    for (const Transform& transform : transforms) {
      OutlineRecorder fast, plain;
      std::size_t fast_left = 1000, plain_left = 1000;
      Reader fast_reader(b.bytes), plain_reader(b.bytes);
      const bool fast_ok =
          append_simple_glyph(fast_reader, contours, transform, fast, fast_left, scratch.glyf);
      const bool plain_ok = append_simple_glyph(plain_reader, contours, transform, plain,
                                                plain_left, scratch.glyf, OutlineRoute::Plain);
      std::size_t path_left = 1000;
      Reader path_reader(b.bytes);
      const auto path = simple_glyph_outline(path_reader, contours, transform, path_left, scratch);
      ASSERT_EQ(fast_ok, plain_ok) << t;
      ASSERT_EQ(path.has_value(), plain_ok) << t;
      if (plain_ok) {
        ASSERT_EQ(fast.text(), plain.text()) << t;
        ASSERT_EQ(fast_left, plain_left) << t;
        ASSERT_EQ(path_left, plain_left) << t;
        OutlineRecorder drawn;
        drawn.replay(*path);
        ASSERT_EQ(drawn.text(), plain.text()) << t;
      }
    }
  }
}

TEST(GlyphOutline, FastRoutesMatchThePlainRoute) {
  for (const auto& file : collection::font_files())
    expect_routes_agree(file.bytes, std::string(file.name));
}

// Decoding reuses the caller's lists, so once warm the path's own block is all an outline
// allocates, composites included.
TEST(GlyphOutline, OutlineAllocatesOnlyThePathBlock) {
  const auto files = collection::font_files();
  const auto file = std::find_if(files.begin(), files.end(),
                                 [](const auto& f) { return f.name == "Inter-Regular.ttf"; });
  ASSERT_NE(file, files.end());
  auto font = Font::parse(FontData::from_static(file->bytes), 0);
  ASSERT_TRUE(font);
  const GlyphId simple = font->glyph_for_char(U'g').value_or(0);
  const GlyphId composite = font->glyph_for_char(U'\u00e9').value_or(0);
  OutlineScratch scratch;
  for (GlyphId g : {simple, composite}) {
    ASSERT_TRUE(font->outline(g, scratch));
    test_support::AllocationCounter counter;
    const auto path = font->outline(g, scratch);
    EXPECT_EQ(counter.count(), 1u) << "glyph " << g;
    ASSERT_TRUE(path && !path->is_empty());
  }
}

// The same on glyph data with random bytes overwritten: broken contours, flags, coordinates
// and components must fail or draw alike on both routes.
TEST(GlyphOutline, FastRoutesMatchThePlainRouteOnDamagedGlyphs) {
  const auto files = collection::font_files();
  // Nanum's many large glyphs make one round cost what several of the other font's do.
  const struct {
    const char* name;
    int rounds;
  } damaged[] = {{"NotoSansArabic-Regular.ttf", 4}, {"NanumGothic-Regular.ttf", 1}};
  for (const auto& [name, rounds] : damaged) {
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == name; });
    ASSERT_NE(file, files.end());
    const std::span<const std::uint8_t> original = file->bytes;
    const Glyf glyf = outline_tables(original).glyf;
    ASSERT_GT(glyf.end, glyf.start);
    std::mt19937 rng(104);
    for (int round = 0; round < rounds; ++round) {
      std::vector<std::uint8_t> bytes(original.begin(), original.end());
      for (int k = 0; k < 3000; ++k)
        bytes[glyf.start + rng() % (glyf.end - glyf.start)] = static_cast<std::uint8_t>(rng());
      expect_routes_agree(bytes, std::string(name) + " damaged round " + std::to_string(round));
    }
  }
}

}  // namespace
}  // namespace tovu_text::opentype
