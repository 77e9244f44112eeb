// Which face and text the ellipsis takes when the style's face lacks U+2026, and where it stands.
#include "tovu_text/layout/ellipsis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/layout/layout_builder.h"

namespace tovu_text::layout {
namespace {

Font carried(std::string_view file) {
  for (const auto& f : collection::font_files()) {
    if (f.name == file) return *Font::parse(FontData::from_static(f.bytes), 0);
  }
  ADD_FAILURE() << "no carried font " << file;
  return *Font::parse(FontData::from_static(collection::font_files().front().bytes), 0);
}

LayoutOptions one_line(float width) {
  LayoutOptions o{width,        TextAlign::Start,      WrapMode::Word,
                  std::size_t{1}, TextOverflow::Ellipsis, TextDirection::Auto};
  return o;
}

const PositionedRun* ellipsis_run(const TextLayout& l) {
  for (const PositionedRun& r : l.runs()) {
    if (r.range.start == r.range.end && !r.glyphs.empty()) return &r;
  }
  return nullptr;
}

// Noto Sans Arabic has full stops but no U+2026; Inter has both.
TEST(Ellipsis, FaceAndTextFollowWhatTheCollectionCovers) {
  const Font arabic = carried("NotoSansArabic-Regular.ttf");
  const Font inter = carried("Inter-Regular.ttf");
  struct Case {
    const char* name;
    bool with_inter;
    const char* family;
    std::optional<Font> face;  // none: no ellipsis at all
    char32_t dot;
    std::size_t glyphs;
  };
  const Case cases[] = {
      {"the fallback face has it", true, "Noto Sans Arabic", inter, U'\u2026', 1},
      {"the style's own face has it", true, "Inter", inter, U'\u2026', 1},
      {"nobody has it", false, "Noto Sans Arabic", arabic, U'.', 3},
      {"the family is missing too", false, "Inter", arabic, U'.', 3},
  };
  const std::string text = "words that will not fit on one narrow line";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    collection::FontCollection fonts;
    fonts.add_font(arabic);
    if (c.with_inter) fonts.add_font(inter);
    shape::ShapePlanCache cache;
    TextStyle style;
    style.family = collection::FontFamily::named(c.family);
    const TextLayout l = build_layout(text, style, {}, one_line(80), fonts, cache);
    EXPECT_TRUE(l.truncated());
    const PositionedRun* dots = ellipsis_run(l);
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->font, *c.face);
    ASSERT_EQ(dots->glyphs.size(), c.glyphs);
    for (const PositionedGlyph& g : dots->glyphs) {
      EXPECT_EQ(g.glyph, c.face->glyph_for_char(c.dot));
    }
  }
  // With no face at all the line stays without an ellipsis but the layout is still truncated
  // (by the line limit: without faces nothing has a width).
  collection::FontCollection empty;
  shape::ShapePlanCache cache;
  const TextLayout l = build_layout("first\nsecond", TextStyle{}, {}, one_line(80), empty, cache);
  EXPECT_TRUE(l.truncated());
  EXPECT_EQ(ellipsis_run(l), nullptr);
}

// In a right-to-left paragraph the kept text is still the logical start of the line and the
// ellipsis stands left of it.
TEST(Ellipsis, RightToLeftKeepsTheLogicalStartAndStandsLeftmost) {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;
  const std::string text =
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A "
      "\xD8\xA7\xD9\x84\xD9\x84\xD8\xB9\xD8\xA8\xD8\xA9 \xD9\x85\xD8\xB1\xD8\xA9 "
      "\xD8\xA3\xD8\xAE\xD8\xB1\xD9\x89";
  const TextLayout l = build_layout(text, TextStyle{}, {}, one_line(60), fonts, cache);
  ASSERT_EQ(l.lines().size(), 1u);
  const PositionedRun* dots = ellipsis_run(l);
  ASSERT_TRUE(dots);
  EXPECT_EQ(dots->level & 1, 1);
  const std::size_t cut = dots->range.start;
  EXPECT_GT(cut, 0u);
  EXPECT_LT(cut, text.size());
  for (const PositionedRun& r : l.runs()) {
    if (&r == dots) continue;
    EXPECT_LE(r.range.end, cut) << "only a logical prefix is kept";
    EXPECT_GE(r.x, dots->x + dots->width - 0.001f) << "the ellipsis stands leftmost";
  }
}

// A combining sequence at the cut goes whole: the cut never falls inside e U+0301.
TEST(Ellipsis, CutKeepsCombiningSequencesWhole) {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;
  std::string text;
  for (int i = 0; i < 12; ++i) text += "e\xCC\x81";
  for (float width = 10; width < 80; width += 1.5f) {
    const TextLayout l = build_layout(text, TextStyle{}, {}, one_line(width), fonts, cache);
    const PositionedRun* dots = ellipsis_run(l);
    ASSERT_TRUE(dots) << width;
    EXPECT_EQ(dots->range.start % 3, 0u) << width;
  }
}

}  // namespace
}  // namespace tovu_text::layout
