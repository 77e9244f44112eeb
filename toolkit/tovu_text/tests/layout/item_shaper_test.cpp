/*
 * Shapes text through ItemShaper and checks the scaled glyphs, the letter spacing and the pieces
 * cut from a finished run, then checks the sums that ClusterWidths draws from such runs. The
 * shaper tests use bundled fonts and take a direct shaping of the same text as the reference. The
 * width test needs no shaping and uses hand-made runs with chosen advances.
 */
#include "tovu_text/layout/item_shaper.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/cluster_widths.h"
#include "tovu_text/shape/shaper.h"

namespace tovu_text::layout {
namespace {

using unicode::Script;

// The family has to be one of the bundled ones, as the lookup result is used without a check. The
// font is returned by value because the collection ends with this function.
Font carried(std::string_view family) {
  auto fonts = collection::FontCollection::with_bundled_fonts();
  const collection::FontQuery q{collection::FontFamily::named(family), 400,
                                collection::FontStyle::Normal};
  return fonts.families()[*fonts.resolve_family(q)].best_face(q)->font;
}

TextStyle style_of(float size, float spacing) {
  TextStyle s;
  s.size = size;
  s.letter_spacing = spacing;
  return s;
}

TEST(ItemShaper, ScalesToTheSizeAndSpacesEachClusterOnce) {
  const Font inter = carried("Inter");
  // q with a combining accent (no precomposed form) is one cluster of two glyphs.
  const std::string text = "xq\u0301y";
  // Styles are picked by index in the shape_range calls. Index 0 has size equal to the units per
  // em, a scale of 1, so its advances can be compared directly with the raw shaper output.
  const TextStyle styles[] = {style_of(inter.units_per_em(), 0), style_of(20, 0),
                              style_of(20, 2)};
  shape::ShapePlanCache cache;
  ItemShaper shaper(text, styles, cache);
  const ScaledRun units = shaper.shape_range(inter, Script::Latin, 0, 0, 0, text.size());
  const ScaledRun plain = shaper.shape_range(inter, Script::Latin, 0, 1, 0, text.size());
  const ScaledRun spaced = shaper.shape_range(inter, Script::Latin, 0, 2, 0, text.size());
  ASSERT_EQ(units.glyphs.size(), 4u);
  const auto raw = shape::shape_with_cache({0, text.size(), text, {}, inter, Script::Latin,
                                            std::nullopt, false},
                                           cache);
  for (std::size_t i = 0; i < units.glyphs.size(); ++i) {
    EXPECT_EQ(units.glyphs[i].advance, raw.glyphs[i].x_advance);
    EXPECT_EQ(units.glyphs[i].y_offset, raw.glyphs[i].y_offset);
  }
  const float scale = 20.0f / inter.units_per_em();
  for (std::size_t i = 0; i < units.glyphs.size(); ++i) {
    // Exact equality holds only if scaling is a single multiplication by this same factor; a
    // different order of float operations could round differently.
    EXPECT_EQ(plain.glyphs[i].advance, units.glyphs[i].advance * scale);
    EXPECT_EQ(plain.glyphs[i].x_offset, units.glyphs[i].x_offset * scale);
  }
  // Four glyphs but three clusters (x, q with its accent, y), so a spacing of 2 adds 6, not 8.
  EXPECT_FLOAT_EQ(spaced.width(), plain.width() + 3 * 2);
  // The cluster's spacing has to come after its last glyph. Added to q, it would push the accent 2
  // to the right of its letter.
  EXPECT_EQ(spaced.glyphs[1].advance, plain.glyphs[1].advance);  // q, before its accent
  EXPECT_EQ(spaced.start, 0u);
  EXPECT_EQ(spaced.end, text.size());
  EXPECT_EQ(spaced.style_index, 2u);
}

// Floats are compared exactly. Font, level and style are left out because both runs are made with
// the same ones.
bool same_drawing(const ScaledRun& a, const ScaledRun& b) {
  if (a.glyphs.size() != b.glyphs.size() || a.start != b.start || a.end != b.end) return false;
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    const ScaledGlyph &x = a.glyphs[i], &y = b.glyphs[i];
    if (x.cluster != y.cluster || x.glyph != y.glyph || x.advance != y.advance ||
        x.x_offset != y.x_offset || x.y_offset != y.y_offset) {
      return false;
    }
  }
  return true;
}

// A piece must draw as shaping that piece again, whether it was sliced or reshaped: a cut the
// flags call safe that is not shows here.
TEST(ItemShaper, PiecesDrawAsShapingThemAgain) {
  struct Case {
    const char* family;
    Script script;
    bool rtl;
    std::string text;
  };
  // The samples hold text whose glyphs depend on their neighbours, such as Latin ligatures and
  // kerning pairs, joined Arabic letters and Devanagari conjuncts, so a wrong cut changes the
  // drawing.
  const Case cases[] = {
      {"Inter", Script::Latin, false, "office fficient AVAT Wa e\u0301 1/2 -> quick"},
      {"Noto Sans Hebrew", Script::Hebrew, true, "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05e2\u05d5\u05dc\u05dd"},
      {"Noto Sans Arabic", Script::Arabic, true, "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0644\u0627"},
      {"Noto Sans Devanagari", Script::Devanagari, false, "\u0928\u092e\u0938\u094d\u0924\u0947 \u0915\u094d\u0937\u093f \u0930\u094d\u0915"},
      {"NanumGothic", Script::Hangul, false, "\ud55c\uad6d\uc5b4 \u1112\u1161\u11ab"},
  };
  const TextStyle styles[] = {style_of(14, 0)};
  shape::ShapePlanCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const Font font = carried(c.family);
    ItemShaper shaper(c.text, styles, cache);
    const std::uint8_t level = c.rtl ? 1 : 0;
    const ScaledRun run = shaper.shape_range(font, c.script, level, 0, 0, c.text.size());
    int sliced = 0;
    for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
      // Cuts inside a UTF-8 sequence are skipped, but those inside a cluster stay, such as the one
      // between e and U+0301.
      if (!common::utf8::is_char_boundary(c.text, cut)) continue;
      sliced += ItemShaper::is_safe_cut(run, cut);
      EXPECT_TRUE(same_drawing(shaper.piece(run, 0, cut),
                               shaper.shape_range(font, c.script, level, 0, 0, cut)))
          << "head cut at " << cut;
      EXPECT_TRUE(same_drawing(shaper.piece(run, cut, c.text.size()),
                               shaper.shape_range(font, c.script, level, 0, cut, c.text.size())))
          << "tail cut at " << cut;
    }
    EXPECT_GT(sliced, 0) << "no cut was safe: slicing was never exercised";
  }
}

ScaledRun run_of(std::vector<std::pair<std::size_t, float>> glyphs) {
  ScaledRun r{.glyphs = {}, .font = carried("Inter")};
  for (auto [cluster, advance] : glyphs) r.glyphs.push_back({cluster, 0, 0, advance, 1, false});
  return r;
}

TEST(ClusterWidths, WidthOfTheClustersStartingInARange) {
  // A left-to-right run, then a right-to-left one whose clusters come in descending order.
  const ScaledRun runs[] = {run_of({{0, 1}, {1, 2}, {1, 4}, {3, 8}}),
                            run_of({{9, 16}, {6, 32}, {5, 64}})};
  const ClusterWidths widths(runs);
  struct Case {
    std::size_t start, end;
    float width;
  };
  // A cluster counts by its start, with the end excluded: 1..3 takes both glyphs of cluster 1, 2 +
  // 4 = 6, and leaves out cluster 3. 5..10 gives 64 + 32 + 16 = 112 across the descending run. No
  // cluster starts in 7..9, and the reversed range 4..2 gives 0.
  const Case cases[] = {
      {0, 0, 0}, {3, 3, 0},   {4, 2, 0},     {0, 1, 1},   {0, 2, 7},     {1, 3, 6},
      {2, 4, 8}, {0, 5, 15},  {5, 6, 64},    {5, 10, 112}, {0, 100, 127}, {7, 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widths.width_between(c.start, c.end), c.width) << c.start << ".." << c.end;
  }
  EXPECT_EQ(ClusterWidths().width_between(0, 10), 0);
}

}  // namespace
}  // namespace tovu_text::layout
