/*
 * Turns byte offsets into caret x positions and back, and checks the moves, hits and rectangles
 * built on them. Synth builds layouts by hand from chosen advances, so expected positions are
 * exact numbers; Real shapes text with the bundled fonts, so its tests derive expectations from
 * line and run geometry or compare one query with another. The early tests pin down line_carets
 * and cluster_spans on single lines, and the later ones put questions to a whole TextLayout. The
 * last test ties stops, hits and moves together over mixed-direction text at several widths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tovu_text/collection/bundled.h"
#include "tovu_text/layout/layout_builder.h"
#include "tovu_text/layout/line_carets.h"
#include "tovu_text/tests/layout/mixed_paragraphs.h"

namespace tovu_text::layout {
namespace {

using tovu_core::geom::Rect;
// One offset can have two places on screen, such as a soft wrap where it ends one line and starts
// the next. Upstream picks the place after the preceding text, Downstream the place before the
// following text.
constexpr Affinity kUp = Affinity::Upstream;
constexpr Affinity kDown = Affinity::Downstream;

// Hand-made layouts: each glyph is one cluster unless told otherwise, runs on one line.
struct Synth {
  // Copied into the runs but not used to measure anything here: positions come from the advances a
  // test passes in.
  Font font = collection::bundled_fonts().front();

  // `clusters` left to right, each with its advance.
  PositionedRun run(TextRange range, float x, std::uint8_t level,
                    std::vector<std::pair<std::size_t, float>> clusters) const {
    PositionedRun r{.glyphs = {},
                    .metrics = {},
                    .size = 10,
                    .paint = {},
                    .font = font,
                    .range = range,
                    .x = x,
                    .baseline = 8,
                    .width = 0,
                    .underline = false,
                    .strikethrough = false,
                    .level = level};
    for (const auto& [cluster, advance] : clusters) {
      // The growing width doubles as the pen. It gives this glyph's x inside the run before the
      // advance is added, so advances 10 and 10 put glyphs at 0 and 10 and leave a width of 20.
      r.glyphs.push_back({cluster, r.width, 0, advance, 1});
      r.width += advance;
    }
    return r;
  }
  // The vertical numbers agree with each other: ascent 8 plus descent 2 makes height 10, and the
  // baseline sits 8 below the top. A line at top 0 therefore gives boxes from y 0 to 10.
  static Line line(TextRange range, IndexRange runs, float x, float top, float width,
                   bool ends_paragraph = true) {
    return Line{.range = range,
                .run_range = runs,
                .x = x,
                .top = top,
                .baseline = top + 8,
                .height = 10,
                .width = width,
                .ascent = 8,
                .descent = 2,
                .ends_paragraph = ends_paragraph};
  }
  static TextLayout one_line(std::string_view text, std::vector<PositionedRun> runs) {
    float width = 0;
    // The line ends at the furthest right edge of its runs, so a run of width 20 placed at x 20
    // gives 40.
    for (const auto& r : runs) width = std::max(width, r.x + r.width);
    // Read before the call because the runs are moved in the same argument list, where evaluation
    // order is unspecified and the size could otherwise be taken from an emptied vector.
    const std::size_t n = runs.size();
    return TextLayout::create({line({0, text.size()}, {0, n}, 0, 0, width)}, std::move(runs),
                              TextBoundaries::create(text), text.size(), false, false);
  }
};

std::vector<float> xs(const std::vector<LineCaret>& stops) {
  std::vector<float> out;
  for (const auto& s : stops) out.push_back(s.x);
  return out;
}

TEST(LineCarets, LigatureCaretsDivideTheClusterBetweenItsGraphemes) {
  Synth s;
  // "ffi" as one glyph 30 wide; its end is the run's trailing edge.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const TextLayout l = Synth::one_line("ffi", {s.run({0, 3}, 0, rtl ? 1 : 0, {{0, 30}})});
    // Three graphemes share 30, so each takes 10. Right to left the count starts at the right
    // edge: offset 1 stands at 30 - 10 = 20 instead of 10.
    const std::vector<float> expected =
        rtl ? std::vector<float>{30, 20, 10, 0} : std::vector<float>{0, 10, 20, 30};
    for (std::size_t offset = 0; offset <= 3; ++offset) {
      EXPECT_FLOAT_EQ(l.caret_x_on_line(0, offset, kDown), expected[offset]) << offset;
    }
    const auto stops = line_carets(l.data(), 0);
    // Stops are listed by x, not by offset, so both directions give the same x list. What differs
    // is where offset 3 sits: last in the list left to right, first right to left. It is Upstream
    // because no text follows it.
    EXPECT_EQ(xs(stops), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(stops[rtl ? 0 : 3], (LineCaret{3, kUp, rtl ? 0.0f : 30.0f}));
  }
}

TEST(ClusterSpans, EndAtTheLogicalSuccessor) {
  Synth s;
  // Two glyphs of one cluster merge; right to left, the successor is the neighbour on the left.
  const PositionedRun ltr = s.run({0, 4}, 5, 0, {{0, 10}, {0, 2}, {1, 10}, {3, 6}});
  EXPECT_EQ(cluster_spans(ltr),
            (std::vector<ClusterSpan>{{0, 1, 5, 17}, {1, 3, 17, 27}, {3, 4, 27, 33}}));
  // Clusters descend while x still rises. The leftmost glyph, cluster 7, is logically last and
  // ends at the run's end 9; cluster 5 then ends at 7 and cluster 4 at 5.
  const PositionedRun rtl = s.run({4, 9}, 0, 1, {{7, 10}, {5, 10}, {4, 10}});
  EXPECT_EQ(cluster_spans(rtl),
            (std::vector<ClusterSpan>{{7, 9, 0, 10}, {5, 7, 10, 20}, {4, 5, 20, 30}}));
}

TEST(LineCarets, RunsMeetingAtOneOffsetLeaveOneDownstreamStop) {
  Synth s;
  const TextLayout l = Synth::one_line(
      "abcd", {s.run({0, 2}, 0, 0, {{0, 10}, {1, 10}}), s.run({2, 4}, 20, 0, {{2, 10}, {3, 10}})});
  EXPECT_EQ(line_carets(l.data(), 0),
            (std::vector<LineCaret>{
                {0, kDown, 0}, {1, kDown, 10}, {2, kDown, 20}, {3, kDown, 30}, {4, kUp, 40}}));
  // A tie between two stops goes to the left one; outside the line, to the nearest end.
  EXPECT_EQ(l.hit_test_line(0, 15), (Caret{1, kDown}));
  EXPECT_EQ(l.hit_test_line(0, 16), (Caret{2, kDown}));
  EXPECT_EQ(l.hit_test_line(7, 99), (Caret{4, kUp}));
  EXPECT_EQ(l.hit_test_line(0, -5), (Caret{0, kDown}));
  // Upstream at the meeting point belongs to the first run's end: the same x here.
  EXPECT_FLOAT_EQ(l.caret_x_on_line(0, 2, kUp), 20);
}

TEST(RangeRects, MixedDirectionPiecesSplitOrJoin) {
  Synth s;
  // "abc" left to right, then "def" right to left drawn f e d.
  const TextLayout l =
      Synth::one_line("abcdef", {s.run({0, 3}, 0, 0, {{0, 10}, {1, 10}, {2, 10}}),
                                 s.run({3, 6}, 30, 1, {{5, 10}, {4, 10}, {3, 10}})});
  struct Case {
    std::size_t start, end;
    std::vector<Rect> boxes;
  };
  // On screen c covers 20 to 30, f 30 to 40, e 40 to 50 and d 50 to 60. Bytes 2..4 are c and d,
  // which do not touch and need two boxes; adding e and f closes the gap, so 2..6 is one box. An
  // empty range has no box, and the end 99 is cut to 6, leaving only f.
  const Case cases[] = {
      {2, 4, {{{20, 0}, {30, 10}}, {{50, 0}, {60, 10}}}},
      {2, 6, {{{20, 0}, {60, 10}}}},
      {4, 6, {{{30, 0}, {50, 10}}}},
      {0, 0, {}},
      {5, 99, {{{30, 0}, {40, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    const auto boxes = l.range_rects(c.start, c.end);
    // Stops here on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].min, c.boxes[i].min);
      EXPECT_EQ(boxes[i].max, c.boxes[i].max);
    }
  }
}

// This layout has no lines at all, so there is nothing to clamp a line index to. Offsets past the
// empty text come back as 0, and the affinity as Downstream even where Upstream was passed in.
TEST(TextLayoutQueries, EmptyLayoutAnswersZero) {
  const TextLayout l = TextLayout::create({}, {}, TextBoundaries::create(""), 0, false, false);
  const Rect r = l.caret_rect(5, kUp);
  EXPECT_EQ(r.min, (tovu_core::geom::Vec2{0, 0}));
  EXPECT_EQ(r.max, (tovu_core::geom::Vec2{0, 0}));
  EXPECT_EQ(l.line_for_caret(3, kDown), 0u);
  EXPECT_EQ(l.hit_test_point(10, 10), (PointHit{0, 0, kDown, false}));
  EXPECT_EQ(l.hit_test_line(0, 10), (Caret{0, kDown}));
  for (int m = 0; m <= 9; ++m) {
    EXPECT_EQ(l.move_caret(3, kUp, CaretMove(m)), (Caret{0, kDown})) << m;
  }
  EXPECT_TRUE(l.range_rects(0, 10).empty());
  EXPECT_EQ(l.word_range_at(4), (TextRange{0, 0}));
}

// Fonts and the shape plan cache live as long as the fixture, so one test can lay out many texts
// without loading the fonts again.
struct Real {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;

  TextLayout layout(std::string_view text, std::optional<float> width) {
    // No line limit is set and overflow clips, so these layouts wrap but keep all their text; a
    // missing width means that only hard breaks start a new line.
    const LayoutOptions o{width,        TextAlign::Start,   WrapMode::Word,
                          std::nullopt, TextOverflow::Clip, TextDirection::Auto};
    return build_layout(text, TextStyle{}, {}, o, fonts, cache);
  }
};

TEST(TextLayoutQueries, SoftWrapAndHardBreakAffinity) {
  Real fx;
  const TextLayout soft = fx.layout("hello world", 50);
  ASSERT_EQ(soft.lines().size(), 2u);
  ASSERT_EQ(soft.lines()[1].range.start, 6u);
  const Line& first = soft.lines()[0];
  const Line& second = soft.lines()[1];
  const Rect up = soft.caret_rect(6, kUp);
  const Rect down = soft.caret_rect(6, kDown);
  // Upstream: the end of the first line, its hanging space included.
  const PositionedRun& last_run = soft.runs()[first.run_range.end - 1];
  EXPECT_FLOAT_EQ(up.min.x, last_run.x + last_run.width);
  EXPECT_EQ(up.min.y, first.top);
  EXPECT_EQ(up.max.y, first.top + first.height);
  EXPECT_EQ(up.min.x, up.max.x);
  EXPECT_FLOAT_EQ(down.min.x, second.x);
  EXPECT_EQ(down.min.y, second.top);
  EXPECT_EQ(soft.line_for_caret(6, kUp), 0u);
  EXPECT_EQ(soft.line_for_caret(6, kDown), 1u);
  // Walking right over the wrap visits offset 6 once.
  const Caret at_end = soft.move_caret(5, kDown, CaretMove::Right);
  EXPECT_EQ(at_end, (Caret{6, kUp}));
  EXPECT_EQ(soft.move_caret(6, kUp, CaretMove::Right), (Caret{7, kDown}));
  EXPECT_EQ(soft.move_caret(7, kDown, CaretMove::Left), (Caret{6, kDown}));
  EXPECT_EQ(soft.move_caret(6, kDown, CaretMove::Left), (Caret{5, kDown}));

  const TextLayout hard = fx.layout("hello\nworld", std::nullopt);
  ASSERT_EQ(hard.lines().size(), 2u);
  for (const Affinity a : {kUp, kDown}) {
    EXPECT_EQ(hard.line_for_caret(6, a), 1u);
    EXPECT_EQ(hard.caret_rect(6, a).min.y, hard.lines()[1].top);
  }
}

TEST(TextLayoutQueries, MovesByLineWordAndText) {
  Real fx;
  const std::string text = "one two three four";
  const TextLayout l = fx.layout(text, 70);
  ASSERT_GE(l.lines().size(), 2u);
  const std::size_t last = l.lines().size() - 1;
  struct Case {
    std::size_t offset;
    Affinity affinity;
    CaretMove move;
    Caret expected;
  };
  // Up from the first line and Down from the last go to the ends of the text. The affinity at the
  // end depends on the move: TextEnd gives Upstream, Down and NextWord give Downstream. Left at
  // the start and Right at the end return the caret unchanged, which is how a caller can tell that
  // a walk is over.
  const Case cases[] = {
      {2, kDown, CaretMove::Up, {0, kDown}},
      {text.size() - 1, kDown, CaretMove::Down, {text.size(), kDown}},
      {5, kDown, CaretMove::TextEnd, {text.size(), kUp}},
      {5, kDown, CaretMove::TextStart, {0, kDown}},
      {5, kDown, CaretMove::PreviousWord, {4, kDown}},
      {4, kDown, CaretMove::PreviousWord, {0, kDown}},
      {0, kDown, CaretMove::PreviousWord, {0, kDown}},
      // Word stops skip the boundaries where white space begins.
      {1, kDown, CaretMove::NextWord, {4, kDown}},
      {3, kDown, CaretMove::NextWord, {4, kDown}},
      {15, kDown, CaretMove::NextWord, {text.size(), kDown}},
      {text.size(), kUp, CaretMove::NextWord, {text.size(), kDown}},
      {1, kDown, CaretMove::LineStart, {0, kDown}},
      {0, kDown, CaretMove::Left, {0, kDown}},
      {text.size(), kUp, CaretMove::Right, {text.size(), kUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " move " + std::to_string(int(c.move)));
    EXPECT_EQ(l.move_caret(c.offset, c.affinity, c.move), c.expected);
  }
  // LineEnd reaches the first line's end, hanging space and all; Down keeps the x.
  const auto stops0 = line_carets(l.data(), 0);
  EXPECT_EQ(l.move_caret(1, kDown, CaretMove::LineEnd),
            (Caret{stops0.back().offset, stops0.back().affinity}));
  const Caret below = l.move_caret(1, kDown, CaretMove::Down);
  EXPECT_EQ(l.line_for_caret(below.offset, below.affinity), 1u);
  EXPECT_EQ(below, l.hit_test_line(1, l.caret_x_on_line(0, 1, kDown)));
  const Caret above = l.move_caret(l.lines()[last].range.start + 1, kDown, CaretMove::Up);
  EXPECT_EQ(l.line_for_caret(above.offset, above.affinity), last - 1);
}

TEST(TextLayoutQueries, PointHitsAndWordRanges) {
  Real fx;
  const std::string text = "hello world";
  const TextLayout l = fx.layout(text, 50);
  const Line& a = l.lines()[0];
  const Line& b = l.lines()[1];
  EXPECT_EQ(l.hit_test_point(a.x, a.top), (PointHit{0, 0, kDown, true}));
  // The bottom edge belongs to the next line; the right edge is inside.
  EXPECT_EQ(l.hit_test_point(b.x, a.top + a.height).line, 1u);
  EXPECT_TRUE(l.hit_test_point(b.x + b.width, b.top).inside);
  EXPECT_FALSE(l.hit_test_point(b.x + b.width + 1, b.top).inside);
  // Below the text: the last line, not inside, the nearest caret.
  EXPECT_EQ(l.hit_test_point(1000, 1000), (PointHit{1, text.size(), kUp, false}));
  EXPECT_FALSE(l.hit_test_point(-3, -3).inside);

  struct Case {
    std::size_t offset;
    TextRange range;
  };
  // A word takes the white space after it; the editor trims it.
  for (const Case& c : std::vector<Case>{
           {0, {0, 6}}, {2, {0, 6}}, {5, {0, 6}}, {8, {6, 11}}, {11, {6, 11}}, {99, {6, 11}}}) {
    EXPECT_EQ(l.word_range_at(c.offset), c.range) << c.offset;
  }
  EXPECT_EQ(fx.layout("", std::nullopt).word_range_at(0), (TextRange{0, 0}));
}

// Every stop hit at its own x comes back at that x, and walking right from the first stop
// reaches the last one line by line (x rising within each line), and walking left returns.
TEST(TextLayoutQueries, RoundTripsOnMixedParagraphs) {
  Real fx;
  std::vector<std::string> paragraphs(testing::kMixedParagraphs.begin(),
                                      testing::kMixedParagraphs.end());
  // Ligatures, and a hard break between two directions.
  paragraphs.push_back("office ffi caf\u00e9\nsecond \u05e9\u05dc\u05d5\u05dd line");
  for (const std::string& text : paragraphs) {
    for (const std::optional<float> width :
         {std::optional<float>{}, std::optional<float>{60}, std::optional<float>{120},
          std::optional<float>{200}}) {
      SCOPED_TRACE(text + " at " + (width ? std::to_string(*width) : "no width"));
      const TextLayout l = fx.layout(text, width);
      const std::size_t lines = l.lines().size();
      for (std::size_t i = 0; i < lines; ++i) {
        for (const LineCaret& s : line_carets(l.data(), i)) {
          // Only the x is compared, since the hit may name a different offset whose caret stands
          // in the same place.
          const Caret hit = l.hit_test_line(i, s.x);
          EXPECT_NEAR(l.caret_x_on_line(i, hit.offset, hit.affinity), s.x, 0.01f)
              << "line " << i << " offset " << s.offset;
          EXPECT_NEAR(l.caret_x_on_line(i, s.offset, s.affinity), s.x, 0.01f)
              << "line " << i << " offset " << s.offset;
        }
      }
      // Leftmost stop of the first line, which need not be offset 0: in right-to-left text the
      // left edge is a later offset. The walk's goal is likewise the rightmost stop of the last
      // line.
      const LineCaret first = line_carets(l.data(), 0).front();
      const LineCaret end = line_carets(l.data(), lines - 1).back();
      Caret c{first.offset, first.affinity};
      std::size_t line = 0;
      float x = first.x;
      std::size_t steps = 0;
      // A walk normally ends when a move returns the same caret. The cap keeps a cycle from
      // hanging the test; the comparison after the loop then reports where it stopped.
      for (; steps < 4 * text.size(); ++steps) {
        const Caret next = l.move_caret(c.offset, c.affinity, CaretMove::Right);
        if (next == c) break;
        const std::size_t next_line = l.line_for_caret(next.offset, next.affinity);
        const float next_x = l.caret_x_on_line(next_line, next.offset, next.affinity);
        ASSERT_GE(next_line, line);
        if (next_line == line) {
          // Strictly greater, so a step that changes only the offset or affinity and leaves the
          // caret in place fails too. On a new line x may start again from the left.
          ASSERT_GT(next_x, x) << "offset " << next.offset;
        }
        c = next;
        line = next_line;
        x = next_x;
      }
      EXPECT_EQ(c, (Caret{end.offset, end.affinity}));
      // Only the final caret is checked on the way back, because the two directions may pass a
      // wrap with different affinities.
      for (std::size_t back = 0; back < 4 * text.size(); ++back) {
        const Caret prev = l.move_caret(c.offset, c.affinity, CaretMove::Left);
        if (prev == c) break;
        c = prev;
      }
      EXPECT_EQ(c, (Caret{first.offset, first.affinity}));
    }
  }
}

}  // namespace
}  // namespace tovu_text::layout
