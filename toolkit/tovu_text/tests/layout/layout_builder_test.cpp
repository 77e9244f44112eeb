/*
 * Runs build_layout from text and options to finished lines and checks the line ranges, heights,
 * truncation, alignment and direction that come out. Expected sizes are taken from the metrics of
 * the resolved font or from the laid-out glyphs, so few pixel values are written down. One test
 * calls ellipsize directly to pin down the exact width at which a cut moves. The last test counts
 * allocations and compares a short text with one four times as long.
 */
#include "tovu_text/layout/layout_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support/alloc_counter.h"
#include "tovu_text/layout/ellipsis.h"
#include "tovu_text/layout/item_shaper.h"

namespace tovu_text::layout {
namespace {

struct Fixture {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;

  TextLayout layout(std::string_view text, const LayoutOptions& options,
                    const TextStyle& style = TextStyle{}, std::span<const TextSpan> spans = {}) {
    return build_layout(text, style, spans, options, fonts, cache);
  }
  // Resolves the style's family, weight and slant in the same collection the layout uses, so
  // expected metrics are read from the face the layout should choose.
  Font face(const TextStyle& s) {
    const collection::FontQuery q{s.family, s.weight, s.style};
    return fonts.families()[*fonts.resolve_family(q)].best_face(q)->font;
  }
};

// Left to right text starts at the left edge and nothing is limited or cut unless a test changes
// the result; a missing width turns wrapping off.
LayoutOptions options(std::optional<float> width = std::nullopt,
                      WrapMode wrap = WrapMode::Word) {
  return LayoutOptions{width, TextAlign::Start, wrap, std::nullopt, TextOverflow::Clip,
                       TextDirection::Auto};
}

std::vector<TextRange> ranges(const TextLayout& l) {
  std::vector<TextRange> out;
  for (const Line& line : l.lines()) out.push_back(line.range);
  return out;
}

TEST(LayoutBuilder, ParagraphsBecomeLines) {
  Fixture fx;
  const ScaledMetrics m = ScaledMetrics::of(fx.face(TextStyle{}), TextStyle{}.size);
  const float natural = m.ascent + m.descent + m.line_gap;
  struct Case {
    std::string text;
    std::vector<TextRange> lines;
    std::vector<bool> ends_paragraph;
  };
  // A line's range includes its line break, and \r\n counts as one break, so "a\r\nb" splits into
  // 0..3 and 3..4. A break at the very end still opens an empty line, 2..2 for "a\n", and empty
  // text has one line too.
  const Case cases[] = {
      {"", {{0, 0}}, {true}},
      {"a\nb", {{0, 2}, {2, 3}}, {true, true}},
      {"a\r\nb", {{0, 3}, {3, 4}}, {true, true}},
      {"a\n", {{0, 2}, {2, 2}}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const TextLayout l = fx.layout(c.text, options());
    EXPECT_EQ(ranges(l), c.lines);
    // Bounded by both sizes because the range comparison above does not stop the test when the
    // line counts differ.
    for (std::size_t i = 0; i < l.lines().size() && i < c.ends_paragraph.size(); ++i) {
      EXPECT_EQ(l.lines()[i].ends_paragraph, c.ends_paragraph[i]);
      EXPECT_FLOAT_EQ(l.lines()[i].height, natural);
    }
    EXPECT_FALSE(l.truncated());
  }
  // An empty last line has no runs but the base style's height.
  const TextLayout l = fx.layout("a\n", options());
  EXPECT_EQ(l.lines()[1].run_range.start, l.lines()[1].run_range.end);
  EXPECT_FLOAT_EQ(l.height(), 2 * natural);
}

TEST(LayoutBuilder, LineLimitTruncatesOnlyVisibleText) {
  Fixture fx;
  struct Case {
    std::string text;
    std::optional<std::size_t> max_lines;
    TextOverflow overflow;
    std::size_t lines;
    bool truncated;
    bool ellipsis;
  };
  // Dropping lines of only white space does not count as truncation, but one visible c after them
  // does. Clip truncates without drawing an ellipsis, and a limit of 0 still keeps one line.
  const Case cases[] = {
      {"ab\n  \n \n", 1, TextOverflow::Ellipsis, 1, false, false},
      {"ab\n  \nc", 1, TextOverflow::Ellipsis, 1, true, true},
      {"ab\nc", 1, TextOverflow::Clip, 1, true, false},
      {"ab\nc", 0, TextOverflow::Ellipsis, 1, true, true},
      {"ab\nc\nd", std::nullopt, TextOverflow::Ellipsis, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    LayoutOptions o = options();
    o.max_lines = c.max_lines;
    o.overflow = c.overflow;
    const TextLayout l = fx.layout(c.text, o);
    ASSERT_EQ(l.lines().size(), c.lines);
    EXPECT_EQ(l.truncated(), c.truncated);
    if (c.truncated) {
      // The last kept line takes over the dropped text's bytes, so the line ranges still reach the
      // end of the text.
      EXPECT_EQ(l.lines().back().range.end, c.text.size());
    }
    const auto& runs = l.runs();
    // The ellipsis stands for no bytes of the text, so its run is recognised by an empty range
    // that nevertheless has glyphs.
    const bool has_ellipsis = !runs.empty() && runs.back().range.start == runs.back().range.end &&
                              !runs.back().glyphs.empty();
    EXPECT_EQ(has_ellipsis, c.ellipsis);
  }
}

TEST(LayoutBuilder, TheLastKeptLineShowsWhatFitsBeforeTheEllipsis) {
  Fixture fx;
  LayoutOptions o = options(60);
  o.max_lines = 2;
  o.overflow = TextOverflow::Ellipsis;
  const std::string text = "alpha beta gamma delta";
  const TextLayout l = fx.layout(text, o);
  ASSERT_EQ(l.lines().size(), 2u);
  EXPECT_TRUE(l.truncated());
  EXPECT_EQ(l.lines()[1].range.end, text.size());
  const Line& last = l.lines()[1];
  // In left-to-right text the ellipsis is the line's last run. Its empty range marks where the
  // shown text stops, while the line's own range goes on to the end of the text.
  const PositionedRun& dots = l.runs()[last.run_range.end - 1];
  EXPECT_EQ(dots.range.start, dots.range.end);
  EXPECT_GT(dots.range.start, last.range.start + 4) << "more than one word was kept";
  EXPECT_LE(last.width, 60.0f);
}

TEST(LayoutBuilder, UnusableWidthsLayOutAsNoWidth) {
  Fixture fx;
  const std::string text = "a few words that would wrap at a small width";
  const TextLayout none = fx.layout(text, options());
  for (float w : {-1.0f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    LayoutOptions o = options(w);
    // Centring would shift the line if the width were taken as a box, so x 0 shows that there is
    // none to centre in.
    o.align = TextAlign::Center;
    const TextLayout l = fx.layout(text, o);
    ASSERT_EQ(ranges(l), ranges(none)) << w;
    EXPECT_EQ(l.lines()[0].x, 0);
    EXPECT_EQ(l.width(), none.width());
  }
  // Proves that this text does wrap at a usable width; without it, the equal ranges above could
  // come from text that fits anywhere.
  EXPECT_GT(fx.layout(text, options(40)).lines().size(), 1u);
}

TEST(LayoutBuilder, HebrewAfterLatinIsItsOwnRightToLeftRun) {
  Fixture fx;
  const std::string text = "hello \u05e9\u05dc\u05d5\u05dd";
  const TextLayout l = fx.layout(text, options());
  ASSERT_EQ(l.runs().size(), 2u);
  const PositionedRun& hebrew = l.runs()[1];
  EXPECT_EQ(hebrew.level % 2, 1);
  EXPECT_EQ(hebrew.range.start, 6u);
  ASSERT_GE(hebrew.glyphs.size(), 2u);
  // Glyphs are stored left to right as drawn, so in a right-to-left run the first one has the
  // highest cluster. The run starts at byte 6, after "hello ".
  EXPECT_GT(hebrew.glyphs.front().cluster, hebrew.glyphs.back().cluster);
  EXPECT_GT(hebrew.x, l.runs()[0].x);
}

TEST(LayoutBuilder, PixelLineHeightSplitsLeadingEvenly) {
  Fixture fx;
  TextStyle style;
  style.size = 10;
  style.line_height = {LineHeight::Kind::Pixels, 30};
  const ScaledMetrics m = ScaledMetrics::of(fx.face(style), 10);
  const TextLayout l = fx.layout("Ag", options(), style);
  const Line& line = l.lines()[0];
  // What the fixed height leaves over ascent plus descent is split in two halves, above and below.
  // If those added up to 12, the rest would be 18 and the baseline would move down by 9. The
  // font's line gap plays no part, and ascent and descent keep their font values.
  const float half = (30 - (m.ascent + m.descent)) * 0.5f;
  EXPECT_FLOAT_EQ(line.height, 30);
  EXPECT_FLOAT_EQ(line.baseline, line.top + m.ascent + half);
  EXPECT_FLOAT_EQ(line.ascent, m.ascent);
  EXPECT_FLOAT_EQ(line.descent, m.descent);
}

TEST(LayoutBuilder, RightToLeftTrailingSpacesHangLeft) {
  Fixture fx;
  LayoutOptions o = options(200);
  o.direction = TextDirection::Rtl;
  const TextLayout l = fx.layout("\u05e9\u05dc\u05d5\u05dd   ", o);
  ASSERT_EQ(l.lines().size(), 1u);
  const Line& line = l.lines()[0];
  // One right-to-left run: the spaces are its leftmost glyphs and hang out of the line box.
  ASSERT_EQ(l.runs().size(), 1u);
  const PositionedRun& run = l.runs()[0];
  float spaces = 0;
  for (const PositionedGlyph& g : run.glyphs) {
    // Four Hebrew letters of two bytes each fill bytes 0 to 7, so clusters from 8 on are the
    // spaces.
    if (g.cluster >= 8) spaces += g.advance;
  }
  EXPECT_GT(spaces, 0);
  EXPECT_GE(run.glyphs.front().cluster, 8u);
  // The line box covers only the letters and ends at the right edge, which is Start for this
  // direction. With a run 50 wide and 12 of spaces, the line is 38 wide at x 162 and the run
  // begins at 150.
  EXPECT_FLOAT_EQ(run.x, line.x - spaces);
  EXPECT_FLOAT_EQ(line.width, run.width - spaces);
  EXPECT_FLOAT_EQ(line.x, 200 - line.width);
}

TEST(Ellipsis, CutsWithoutTolerance) {
  Fixture fx;
  const std::string text = "abcdef";
  const auto styles = ResolvedStyles::resolve(TextStyle{}, {}, text.size());
  ItemShaper shaper(text, styles.styles, fx.cache);
  const Font face = fx.face(TextStyle{});
  const ScaledRun run = shaper.shape_range(face, unicode::Script::Latin, 0, 0, 0, text.size());
  const ClusterWidths widths(std::span(&run, 1));
  const auto boundaries = TextBoundaries::create(text);
  const float dots =
      shaper.shape_standalone("\u2026", *fx.fonts.fallback_font({}, unicode::Script::Common,
                                                                 U'\u2026'),
                              false, 0)
          .width();
  // The width that "abc" and the ellipsis fill exactly. At this value all three letters stay; at
  // the next smaller float the cut falls back to 2.
  const float exact = widths.width_between(0, 3) + dots;
  for (auto [w, cut] : {std::pair{exact, 3u}, {std::nextafter(exact, 0.0f), 2u}}) {
    auto e = ellipsize({text, &styles, &widths, &boundaries, 0, text.size(), w, 0}, shaper,
                       fx.fonts);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->cut, cut) << w;
    EXPECT_EQ(e->run.start, e->cut);
    // The ellipsis glyphs point at the cut and not at offsets in their own string, so they map to
    // a place in the laid-out text.
    for (const ScaledGlyph& g : e->run.glyphs) EXPECT_EQ(g.cluster, e->cut);
  }
  // Even when the ellipsis itself is wider than the space, it is still returned, with no text kept
  // before it.
  auto narrow = ellipsize({text, &styles, &widths, &boundaries, 0, text.size(), 1, 0}, shaper,
                          fx.fonts);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->cut, 0u);
}

// Bytes that are not UTF-8 (folder names, tool output) are laid out as U+FFFD, never a stop.
TEST(LayoutBuilder, IllFormedTextIsLaidOut) {
  Fixture fx;
  const std::string texts[] = {
      "stray \x80\xBF continuation",
      "truncated \xE2\x82 and \xF0\x9F\x98",
      "overlong \xC0\xAF and \xE0\x80\xAF and surrogate \xED\xA0\x80",
      "\xFF\xFE\n\xC3",
      "\u05e9\xD7 mixed \xD9\x85\xD9",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // At width 30 these modes break the text in different places, so breaks are tried close to the
    // broken bytes.
    for (WrapMode wrap : {WrapMode::Word, WrapMode::WordThenGrapheme, WrapMode::Grapheme}) {
      LayoutOptions o = options(30, wrap);
      o.overflow = TextOverflow::Ellipsis;
      const TextLayout l = fx.layout(text, o);
      ASSERT_FALSE(l.lines().empty());
      EXPECT_EQ(l.lines().front().range.start, 0u);
      EXPECT_EQ(l.lines().back().range.end, text.size());
      // With the first start and last end checked above, this shows that the lines cover the bytes
      // without gap or overlap, the invalid ones included.
      for (std::size_t i = 1; i < l.lines().size(); ++i) {
        EXPECT_EQ(l.lines()[i].range.start, l.lines()[i - 1].range.end);
      }
    }
  }
}

// Breaking and shaping a paragraph allocate per list, line and run, never per break candidate or
// glyph: four times the words cost only the lists' growth and the extra lines' own allocations.
TEST(LayoutBuilder, AllocationsDoNotGrowWithBreakCandidates) {
  Fixture fx;
  struct Words {
    const char* name;
    std::string_view short_word, long_word;
  };
  const Words scripts[] = {
      {"Latin", "word ", "longer "},
      {"Arabic", "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9 ",
       "\xD8\xA7\xD9\x84\xD8\xAE\xD8\xA7\xD8\xB5\xD8\xA9\xD8\x8C "},
      {"Devanagari", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA4\xB0 ",
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"
       "\xE0\xA4\xBF\xE0\xA4\xAF "},
  };
  struct Counted {
    std::size_t allocations, lines, runs;
  };
  auto count = [&](const std::string& text, std::optional<float> width) {
    fx.layout(text, options(width));  // warm the plan cache and the fallback chains
    // Counting begins after the warm-up call, so filling the caches is not charged to the measured
    // layout.
    test_support::AllocationCounter counter;
    const TextLayout l = fx.layout(text, options(width));
    return Counted{counter.count(), l.lines().size(), l.runs().size()};
  };
  for (const Words& w : scripts) {
    auto words = [&](int n) {
      std::string s;
      // Every third word is the long one, starting with the first, so both sizes have nearly the
      // same mix.
      for (int i = 0; i < n; ++i) s += i % 3 ? w.short_word : w.long_word;
      return s;
    };
    for (std::optional<float> width : {std::optional<float>{}, std::optional<float>{400.0f}}) {
      SCOPED_TRACE(std::string(w.name) + (width ? " wrapped" : " on one line"));
      const Counted small = count(words(40), width);
      const Counted large = count(words(160), width);
      // Allows 10 allocations for each extra line, 3 for each extra run and 40 for growing lists.
      // On one line with an unchanged run count only the 40 remain, while a single allocation per
      // word would add 120 for the 120 extra words.
      const std::size_t allowed = small.allocations + 10 * (large.lines - small.lines) +
                                  3 * (large.runs - small.runs) + 40;
      EXPECT_LE(large.allocations, allowed)
          << small.allocations << " for 40 words on " << small.lines << " lines, "
          << large.allocations << " for 160 on " << large.lines;
    }
  }
}

}  // namespace
}  // namespace tovu_text::layout
