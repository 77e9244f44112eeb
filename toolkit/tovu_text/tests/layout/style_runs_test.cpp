#include "tovu_text/layout/style_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovu_text/layout/paragraphs.h"

namespace tovu_text::layout {
namespace {

struct RunExpect {
  std::size_t start, end, style_index;
  friend bool operator==(const RunExpect&, const RunExpect&) = default;
};

TextSpan span_of(std::size_t start, std::size_t end, float size) {
  TextSpan s;
  s.style.size = size;
  s.range = {start, end};
  return s;
}

TEST(StyleRuns, SpansBecomeContiguousRuns) {
  struct Case {
    const char* name;
    std::size_t length;
    std::vector<TextSpan> spans;
    std::vector<RunExpect> runs;
    std::vector<float> sizes;  // of the resolved styles after the base
  };
  const Case cases[] = {
      {"no spans", 10, {}, {{0, 10, 0}}, {}},
      {"empty text", 0, {span_of(0, 4, 20)}, {}, {}},
      {"overlap keeps the first", 12, {span_of(0, 5, 20), span_of(3, 8, 30)},
       {{0, 5, 1}, {5, 8, 2}, {8, 12, 0}}, {20, 30}},
      {"clipped to the text", 12, {span_of(10, 20, 20)}, {{0, 10, 0}, {10, 12, 1}}, {20}},
      {"same start: given order", 12, {span_of(2, 6, 20), span_of(2, 9, 30)},
       {{0, 2, 0}, {2, 6, 1}, {6, 9, 2}, {9, 12, 0}}, {20, 30}},
      {"sorted by start", 12, {span_of(6, 8, 30), span_of(1, 3, 20)},
       {{0, 1, 0}, {1, 3, 1}, {3, 6, 0}, {6, 8, 2}, {8, 12, 0}}, {20, 30}},
      {"empty, reversed, beyond and covered spans vanish", 12,
       {span_of(4, 4, 20), span_of(7, 5, 20), span_of(12, 15, 20), span_of(0, 9, 30),
        span_of(2, 6, 40)},
       {{0, 9, 1}, {9, 12, 0}}, {30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = ResolvedStyles::resolve(TextStyle{}, c.spans, c.length);
    std::vector<RunExpect> got;
    for (const auto& run : r.runs) got.push_back({run.start, run.end, run.style_index});
    EXPECT_EQ(got, c.runs);
    ASSERT_EQ(r.styles.size(), c.sizes.size() + 1);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(r.styles[i + 1].size, c.sizes[i]);
  }
}

TEST(StyleRuns, RunsCarryTheirStylesQuery) {
  TextSpan bold = span_of(2, 4, 14);
  bold.style.weight = 700;
  bold.style.style = collection::FontStyle::Italic;
  bold.style.family = collection::FontFamily::named("Inter");
  const auto r = ResolvedStyles::resolve(TextStyle{}, std::span(&bold, 1), 6);
  ASSERT_EQ(r.runs.size(), 3u);
  EXPECT_EQ(r.runs[1].weight, 700);
  EXPECT_EQ(r.runs[1].style, collection::FontStyle::Italic);
  EXPECT_EQ(r.runs[1].family, collection::FontFamily::named("Inter"));
  EXPECT_EQ(r.runs[0].weight, 400);
}

TEST(StyleRuns, RunsOfAParagraphAreClipped) {
  const TextSpan spans[] = {span_of(0, 3, 20), span_of(3, 9, 30)};
  const auto r = ResolvedStyles::resolve(TextStyle{}, spans, 12);
  std::vector<RunExpect> got;
  for (const auto& run : r.runs_in(2, 10)) got.push_back({run.start, run.end, run.style_index});
  EXPECT_EQ(got, (std::vector<RunExpect>{{2, 3, 1}, {3, 9, 2}, {9, 10, 0}}));
  EXPECT_TRUE(r.runs_in(12, 12).empty());
}

TEST(StyleRuns, SanitisingKeepsTheRequestAndFixesOnlyUnusableNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float size, spacing;
    LineHeight height;
    float want_size, want_spacing;
    LineHeight want_height;
  };
  const Case cases[] = {
      {-3, -2, {LineHeight::Kind::Relative, inf}, 0, -2, {}},
      {nan, nan, {LineHeight::Kind::Pixels, nan}, 0, 0, {}},
      {inf, inf, {LineHeight::Kind::Pixels, -4}, 0, 0, {LineHeight::Kind::Pixels, -4}},
      {12, 1.5f, {LineHeight::Kind::Relative, 0}, 12, 1.5f, {LineHeight::Kind::Relative, 0}},
  };
  for (const Case& c : cases) {
    TextStyle base;
    base.size = c.size;
    base.letter_spacing = c.spacing;
    base.line_height = c.height;
    const auto r = ResolvedStyles::resolve(base, {}, 3);
    EXPECT_EQ(r.styles[0].size, c.want_size);
    EXPECT_EQ(r.styles[0].letter_spacing, c.want_spacing);
    EXPECT_EQ(r.styles[0].line_height, c.want_height);
    EXPECT_TRUE(std::isnan(c.size) ? std::isnan(base.size) : base.size == c.size);
  }
}

TEST(Paragraphs, SplitAtMandatoryBreaks) {
  struct Case {
    const char* text;
    std::vector<ParagraphSpan> spans;
  };
  const Case cases[] = {
      {"", {{0, 0, 0}}},
      {"ab", {{0, 2, 2}}},
      {"a\nb", {{0, 2, 1}, {2, 3, 3}}},
      {"a\r\nb", {{0, 3, 1}, {3, 4, 4}}},
      {"a\n", {{0, 2, 1}, {2, 2, 2}}},
      {"a\rb", {{0, 2, 1}, {2, 3, 3}}},
      {"a\n\rb", {{0, 2, 1}, {2, 3, 2}, {3, 4, 4}}},
      {"\n", {{0, 1, 0}, {1, 1, 1}}},
      {"ab\xE2\x80\xA9", {{0, 5, 2}, {5, 5, 5}}},
      {"a\xC2\x85" "b\xE2\x80\xA8", {{0, 3, 1}, {3, 7, 4}, {7, 7, 7}}},
      {"a\vb\fc", {{0, 2, 1}, {2, 4, 3}, {4, 5, 5}}},
      // Stray and truncated bytes are characters of their own, never a place to stop.
      {"\x80\n\xE2\x80", {{0, 2, 1}, {2, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const auto breaks = segment::line_break_opportunities(c.text);
    EXPECT_EQ(split_paragraphs(c.text, breaks), c.spans);
  }
}

}  // namespace
}  // namespace tovu_text::layout
