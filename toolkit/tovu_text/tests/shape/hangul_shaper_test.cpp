// The Hangul shaper on small faces, against HarfBuzz: composing and taking apart syllables by
// what the face has, and tone marks.
#include "tovu_text/shape/hangul_shaper.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/tests/opentype/font_builder.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::shape {
namespace {

using namespace opentype::testing;

// Glyphs: 1 U+1100, 2 U+1161, 3 U+11A8, 4 U+AC00, 5 U+AC01, 6 U+302E (advance 300), 7 U+302F
// (advance 0), 8 U+25CC; the tone marks are GDEF marks. Each face leaves some out.
struct HangulFace {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::optional<Font> font;
  std::unique_ptr<testing::HbFont> hb;

  explicit HangulFace(const std::vector<char32_t>& missing) {
    std::map<char32_t, std::uint16_t> cmap = {{0x1100, 1}, {0x1161, 2}, {0x11A8, 3},
                                              {0xAC00, 4}, {0xAC01, 5}, {0x302E, 6},
                                              {0x302F, 7}, {0x25CC, 8}};
    for (char32_t c : missing) cmap.erase(c);
    FontSpec spec;
    spec.glyphs.assign(10, {});
    spec.cmap = cmap_table({{3, 1, cmap_format4(cmap)}});
    spec.extra = {{"GDEF", gdef_table(class_def2({{1, 5, 1}, {6, 7, 3}, {8, 8, 1}}))}};
    spec.sort_tables = true;
    auto built = spec.build();
    // The builder's advances are 500 + the glyph id: the tone marks get theirs here.
    const std::size_t tables = std::size_t{built[4]} << 8 | built[5];
    for (std::size_t r = 12; r < 12 + 16 * tables; r += 16) {
      if (std::string(built.begin() + r, built.begin() + r + 4) != "hmtx") continue;
      const std::size_t at = std::size_t{built[r + 8]} << 24 | std::size_t{built[r + 9]} << 16 |
                             std::size_t{built[r + 10]} << 8 | built[r + 11];
      for (std::uint16_t g = 0; g < 10; ++g) {
        const std::uint16_t advance = g == 6 ? 300 : g == 7 ? 0 : 1000;
        built[at + 4 * g] = static_cast<std::uint8_t>(advance >> 8);
        built[at + 4 * g + 1] = static_cast<std::uint8_t>(advance & 0xFF);
      }
    }
    bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(built));
    auto parsed = Font::parse(FontData::from_shared(bytes), 0);
    EXPECT_TRUE(parsed.has_value()) << parsed.error().message();
    if (parsed) font = *parsed;
    hb = std::make_unique<testing::HbFont>(*bytes);
  }

  // Ours, checked against HarfBuzz.
  std::vector<ShapedGlyph> shape(std::u32string_view text) const {
    std::string utf8;
    for (char32_t c : text) common::utf8::append(utf8, c);
    ShapePlanCache cache;
    ShapeRequest r{0, utf8.size(), utf8, {}, *font, unicode::Script::Hangul, std::nullopt, false};
    auto ours = shape_with_cache(r, cache).glyphs;
    auto theirs = testing::hb_shape_text(*hb, utf8, unicode::Script::Hangul, false, {});
    EXPECT_TRUE(testing::exactly_equal(ours, theirs)) << testing::describe(ours, theirs);
    return ours;
  }
};

struct Glyph {
  GlyphId glyph;
  std::size_t cluster;  // UTF-8 offset
  std::int32_t advance;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

std::vector<Glyph> brief(const std::vector<ShapedGlyph>& run) {
  std::vector<Glyph> out;
  for (const auto& g : run) out.push_back({g.glyph, g.cluster, g.x_advance});
  return out;
}

TEST(HangulShaperTest, SyllablesFollowWhatTheFaceHas) {
  const HangulFace full({});
  const HangulFace no_syllables({0xAC00, 0xAC01});
  const HangulFace no_vowel({0xAC00, 0xAC01, 0x1161});
  struct Case {
    const HangulFace* face;
    std::u32string text;
    std::vector<Glyph> want;
  };
  const Case cases[] = {
      {&full, U"\u1100\u1161", {{4, 0, 1000}}},
      {&full, U"\u1100\u1161\u11A8", {{5, 0, 1000}}},
      {&full, U"\uAC00\u11A8", {{5, 0, 1000}}},
      {&no_syllables, U"\u1100\u1161", {{1, 0, 1000}, {2, 0, 1000}}},
      {&no_syllables, U"\uAC00", {{1, 0, 1000}, {2, 0, 1000}}},
      {&no_syllables, U"\uAC01", {{1, 0, 1000}, {2, 0, 1000}, {3, 0, 1000}}},
      {&no_vowel, U"\uAC00", {{0, 0, 1000}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brief(c.face->shape(c.text)), c.want) << "text of " << c.text.size();
  }
}

// A visible tone mark goes in front of its syllable and shares its cluster, keeping its
// advance (the marks are GDEF marks: zeroing them would draw them over the syllable); a
// zero-width one stays after it; one without a syllable gets a dotted circle when the face has
// one.
TEST(HangulShaperTest, ToneMarks) {
  const HangulFace full({});
  const HangulFace no_circle({0x25CC});
  struct Case {
    const HangulFace* face;
    std::u32string text;
    std::vector<Glyph> want;
  };
  const Case cases[] = {
      {&full, U"\uAC00\u302E", {{6, 0, 300}, {4, 0, 1000}}},
      {&full, U"\u1100\u1161\u302E", {{6, 0, 300}, {4, 0, 1000}}},
      {&full, U"\uAC00\u302F", {{4, 0, 1000}, {7, 0, 0}}},
      {&full, U"\u302E", {{6, 0, 300}, {8, 0, 1000}}},
      {&full, U"\u302F", {{8, 0, 1000}, {7, 0, 0}}},
      {&no_circle, U"\u302E", {{6, 0, 300}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brief(c.face->shape(c.text)), c.want) << "text of " << c.text.size();
  }
  EXPECT_EQ(shaper_for_script(unicode::Script::Hangul).mark_zeroing(), MarkZeroing::Never);
}

}  // namespace
}  // namespace tovu_text::shape
