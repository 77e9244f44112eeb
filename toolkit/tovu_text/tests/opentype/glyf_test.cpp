#include "tovu_text/opentype/glyf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

// The plain route to a shared path: every call through the sink interface, then the lists and
// their bounds handed to the path as they are.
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
};

std::optional<tovu_gfx::Path> plain_outline(const Font& font, GlyphId g) {
  ListSink sink;
  if (!font.outline_to(g, sink)) return std::nullopt;
  return tovu_gfx::Path::from_parts(std::move(sink.verbs), std::move(sink.points));
}

// Every glyph of a font both ways: a path straight from the glyph data, one into lists reused
// from glyph to glyph, and the plain route. A failed glyph leaves the reused lists alone.
void expect_routes_agree(const Font& font, const std::string& name) {
  tovu_gfx::PathData reused;
  for (GlyphId g = 0; g < font.glyph_count(); ++g) {
    const auto plain = plain_outline(font, g);
    const auto fast = font.outline(g);
    ASSERT_EQ(fast.has_value(), plain.has_value()) << name << " glyph " << g;
    const tovu_gfx::PathData before = reused;
    const bool into = font.outline_into(g, reused);
    ASSERT_EQ(into, plain.has_value()) << name << " glyph " << g;
    if (!plain) {
      ASSERT_EQ(reused.verbs, before.verbs) << name << " glyph " << g;
      continue;
    }
    ASSERT_TRUE(*fast == *plain) << name << " glyph " << g;
    const tovu_gfx::Path shared{std::make_shared<const tovu_gfx::PathData>(reused),
                                tovu_gfx::FillRule::NonZero};
    ASSERT_TRUE(shared == *plain) << name << " glyph " << g;
  }
}

TEST(GlyphOutline, PathRouteMatchesThePlainRoute) {
  for (const auto& file : collection::font_files()) {
    auto font = Font::parse(FontData::from_static(file.bytes), 0);
    ASSERT_TRUE(font) << file.name;
    expect_routes_agree(*font, std::string(file.name));
  }
}

// The same on glyph data with random bytes overwritten: broken contours, flags, coordinates
// and components must fail or draw alike on both routes.
TEST(GlyphOutline, PathRouteMatchesThePlainRouteOnDamagedGlyphs) {
  const auto files = collection::font_files();
  const auto file = std::find_if(files.begin(), files.end(),
                                 [](const auto& f) { return f.name == "NotoSansArabic-Regular.ttf"; });
  ASSERT_NE(file, files.end());
  const std::span<const std::uint8_t> original = file->bytes;
  std::size_t glyf_start = 0, glyf_size = 0;
  for (std::size_t t = 0, n = u16_unchecked(&original[4]); t < n; ++t) {
    const std::uint8_t* record = &original[12 + 16 * t];
    if (std::string_view(reinterpret_cast<const char*>(record), 4) == "glyf") {
      glyf_start = u32_unchecked(record + 8);
      glyf_size = u32_unchecked(record + 12);
    }
  }
  ASSERT_GT(glyf_size, 0u);
  std::mt19937 rng(104);
  for (int round = 0; round < 6; ++round) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(original.begin(), original.end());
    for (int k = 0; k < 3000; ++k)
      (*bytes)[glyf_start + rng() % glyf_size] = static_cast<std::uint8_t>(rng());
    auto font = Font::parse(FontData::from_shared(bytes), 0);
    ASSERT_TRUE(font);
    expect_routes_agree(*font, "damaged round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace tovu_text::opentype
