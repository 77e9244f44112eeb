/*
 * Checks where break_lines cuts a single paragraph and how far align_offset shifts a line. For the
 * breaker, a text gets artificial widths, its optional break offsets and its grapheme boundaries,
 * and the resulting ranges are compared with a table. Widths are in pixels while ranges are byte
 * offsets with an exclusive end.
 */
#include "tovu_text/layout/line_breaker.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/line_positioner.h"
#include "tovu_text/layout/text_boundaries.h"
#include "tovu_text/segment/line_break.h"

namespace tovu_text::layout {
namespace {

// Every character 10 px wide, so widths read as character counts.
ClusterWidths ten_per_character(std::string_view text, const Font& font) {
  ScaledRun run{.glyphs = {}, .font = font, .start = 0, .end = text.size()};
  // Steps by the decoded length, so a glyph is filed under the byte offset where its character
  // starts. A combining mark counts as a character and adds its own 10 px.
  for (std::size_t i = 0; i < text.size();) {
    const auto d = common::utf8::decode(text, i);
    run.glyphs.push_back({i, 0, 0, 10, 1, false});
    i += d.length;
  }
  return ClusterWidths(std::span(&run, 1));
}

// The face does not affect the expected lines, since the widths are set by hand. The font is
// returned by value because the collection ends with this function.
Font any_font() {
  auto fonts = collection::FontCollection::with_bundled_fonts();
  return fonts.families().front().faces.front().font;
}

TEST(LineBreaker, GreedyInEveryWrapMode) {
  const Font font = any_font();
  const auto W = WrapMode::Word, WG = WrapMode::WordThenGrapheme, G = WrapMode::Grapheme,
             N = WrapMode::NoWrap;
  struct Case {
    const char* name;
    std::string text;
    std::optional<float> width;
    WrapMode wrap;
    // In the combining mark case, e takes one byte and the mark two, giving 1 to 4. That line is
    // 20 px wide against a limit of 10, as a grapheme is not split.
    std::vector<TextRange> lines;
  };
  // With "abc def" at 35, the letters take 30 and the space reaches 40, yet it stays on the first
  // line. With "ab cdefgh" at 50, the break at 3 is taken although five characters would fit; the
  // 60 px word is then cut at 8. The 70 px text still fits when the limit is 0.0005 short, but not
  // when it is 0.002 short.
  const Case cases[] = {
      {"empty paragraph", "", 10, W, {{0, 0}}},
      {"fits whole", "ab cd", 50, W, {{0, 5}}},
      {"no width", "ab cd ef", std::nullopt, W, {{0, 8}}},
      {"no wrap", "ab cd ef", 10, N, {{0, 8}}},
      {"the space hangs", "abc def", 35, W, {{0, 4}, {4, 7}}},
      {"trailing spaces do not wrap", "ab    ", 20, W, {{0, 6}}},
      {"width 0, words", "ab cd", 0, W, {{0, 3}, {3, 5}}},
      {"width 0, graphemes", "ab c", 0, G, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"a long word overflows whole", "abcdefghi", 30, W, {{0, 9}}},
      {"a long word is cut when alone", "abcdefghi", 30, WG, {{0, 3}, {3, 6}, {6, 9}}},
      {"a word moves whole when a break fits", "ab cdefgh", 50, WG, {{0, 3}, {3, 8}, {8, 9}}},
      {"graphemes fill the line", "abcdefg", 30, G, {{0, 3}, {3, 6}, {6, 7}}},
      {"a mark stays with its base", "ae\u0301b", 10, G, {{0, 1}, {1, 4}, {4, 5}}},
      {"within the tolerance", "abc def", 69.9995f, W, {{0, 7}}},
      {"beyond the tolerance", "abc def", 69.998f, W, {{0, 4}, {4, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto widths = ten_per_character(c.text, font);
    const auto opportunities = segment::line_break_opportunities(c.text);
    std::vector<std::size_t> soft;
    for (const auto& b : opportunities) {
      // Forced breaks are left out because the whole text is handed over as one paragraph.
      if (!b.mandatory) soft.push_back(b.offset);
    }
    const auto boundaries = TextBoundaries::create(c.text);
    const ParagraphSpan p{0, c.text.size(), c.text.size()};
    std::vector<TextRange> lines;
    break_lines({c.width, c.text, p, soft, boundaries.graphemes, &widths, c.wrap}, lines);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LinePositioner, AlignmentOffsets) {
  struct Case {
    TextAlign align;
    float ltr, rtl;
  };
  // With 60 px free, Start and End swap sides in right-to-left text while Left, Center and Right
  // stay put. The value 9 is none of the named alignments and is expected to give the same offset
  // as Right.
  const Case cases[] = {{TextAlign::Start, 0, 60}, {TextAlign::End, 60, 0},
                        {TextAlign::Left, 0, 0},   {TextAlign::Center, 30, 30},
                        {TextAlign::Right, 60, 60}, {static_cast<TextAlign>(9), 60, 60}};
  for (const Case& c : cases) {
    EXPECT_EQ(align_offset(c.align, false, 60), c.ltr);
    EXPECT_EQ(align_offset(c.align, true, 60), c.rtl);
  }
  // Negative free space means the line is wider than its box: 20 px too much, centred, starts 10
  // px before the edge.
  EXPECT_EQ(align_offset(TextAlign::Center, false, -20), -10);
}

}  // namespace
}  // namespace tovu_text::layout
