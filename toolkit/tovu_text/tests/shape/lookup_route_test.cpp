// The lookup walk that skips by start glyphs against the one that tries every lookup at every
// glyph: random texts on the carried fonts shape the same both ways.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "tovu_text/font.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/shape/would_substitute.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::shape {
namespace {

std::string random_text(std::mt19937& rng, const std::u32string& alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) common::utf8::append(out, alphabet[pick(rng)]);
  return out;
}

TEST(LookupRouteTest, SkippingShapesLikeThePlainWalk) {
  struct Case {
    const char* font;
    unicode::Script script;
    bool rtl;
    std::u32string alphabet;
  };
  const std::vector<Case> cases = {
      {"Inter-Regular.ttf", unicode::Script::Latin, false,
       U"AVTWYafilortyx01234/\u2044-:'\" .,fffi"},
      {"JetBrainsMono-Regular.ttf", unicode::Script::Latin, false, U"-<>=!&|:/*.+#_~abx0 {}()[];"},
      {"NotoSansHebrew-Regular.ttf", unicode::Script::Hebrew, true,
       U"\u05D0\u05D1\u05E9\u05DC\u05D5\u05B0\u05B4\u05B8\u05BC\u05C1\u05B9 (1)"},
      {"NanumGothic-Regular.ttf", unicode::Script::Hangul, false,
       U"\uD55C\uAD6D\u1100\u1161\u11A8\u3131\u314F AVTo."},
      {"NotoSansArabic-Regular.ttf", unicode::Script::Arabic, true,
       U"\u0627\u0644\u0644\u0647\u0628\u0646\u064A\u0629\u064E\u064F\u0650\u0651\u0652"
       U"\u200D\u0661 ."},
      {"NotoSansDevanagari-Regular.ttf", unicode::Script::Devanagari, false,
       U"\u0915\u0937\u0924\u0930\u0930\u094D\u093F\u0940\u0947\u0902\u0901\u093C\u0903"
       U"\u200C\u200D "},
  };
  std::mt19937 rng(82);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    auto font = Font::parse(FontData::from_static(testing::carried_font_bytes(c.font)), 0);
    ASSERT_TRUE(font.has_value());
    ShapePlanCache skipping, plain;
    plain.set_lookup_route(LookupRoute::Plain);
    for (int i = 0; i < 150; ++i) {
      const std::string text = random_text(rng, c.alphabet, 1 + rng() % 24);
      ShapeRequest r{0, text.size(), text, {}, *font, c.script, std::nullopt, c.rtl};
      const ShapedRun fast = shape_with_cache(r, skipping);
      ASSERT_EQ(fast.glyphs, shape_with_cache(r, plain).glyphs) << text;
    }
  }
}

// The Indic shaper's form probes: runs of one to three glyphs, mostly those of the script's
// letters and signs and of a character that forms ligatures with them (the rest any glyph of
// the face), asked of every feature both ways.
TEST(LookupRouteTest, ProbesAnswerAlikeOnBothRoutes) {
  struct Case {
    const char* font;
    unicode::Script script;
    bool rtl;
    char32_t first, last;  // the characters whose glyphs are drawn
    char32_t linking;      // virama, lam, f
  };
  const std::vector<Case> cases = {
      {"NotoSansDevanagari-Regular.ttf", unicode::Script::Devanagari, false, 0x0900, 0x097F,
       0x094D},
      {"NotoSansArabic-Regular.ttf", unicode::Script::Arabic, true, 0x0600, 0x06FF, 0x0644},
      {"Inter-Regular.ttf", unicode::Script::Latin, false, 0x0020, 0x007E, U'f'},
  };
  const Tag features[] = {Tag("rphf"), Tag("blwf"), Tag("pstf"), Tag("pref"), Tag("half"),
                          Tag("abvf"), Tag("akhn"), Tag("init"), Tag("fina"), Tag("rlig"),
                          Tag("liga"), Tag("ccmp"), Tag("calt")};
  std::mt19937 rng(83);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    auto font = Font::parse(FontData::from_static(testing::carried_font_bytes(c.font)), 0);
    ASSERT_TRUE(font.has_value());
    const std::uint8_t direction = c.rtl ? 1 : 0;
    auto plan = ShapePlan::build(*font, {{}, font->id(), direction, std::nullopt, c.script},
                                 shaper_for_script(c.script));
    std::vector<GlyphId> letters;
    for (char32_t ch = c.first; ch <= c.last; ++ch) {
      if (auto g = font->glyph_for_char(ch)) letters.push_back(*g);
    }
    ASSERT_FALSE(letters.empty());
    const std::optional<GlyphId> linking = font->glyph_for_char(c.linking);
    ASSERT_TRUE(linking.has_value());
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> any(0, font->glyph_count() - 1);
    GlyphBuffer probe;
    int substituted = 0;
    for (int i = 0; i < 3000; ++i) {
      std::vector<GlyphId> glyphs(1 + rng() % 3);
      for (GlyphId& g : glyphs) {
        const unsigned r = rng() % 8;
        g = r == 0 ? any(rng) : r < 4 ? *linking : letters[pick(rng)];
      }
      const Tag tag = features[rng() % std::size(features)];
      const bool fast = would_substitute(*plan, tag, glyphs, probe, LookupRoute::Skipping);
      ASSERT_EQ(fast, would_substitute(*plan, tag, glyphs, probe, LookupRoute::Plain))
          << tag.to_string() << " " << ::testing::PrintToString(glyphs);
      substituted += fast;
    }
    EXPECT_GT(substituted, 0);  // the probes reach lookups that apply, not only skipped ones
  }
}

}  // namespace
}  // namespace tovu_text::shape
