#include "tovu_text/segment/grapheme.h"

#include <algorithm>

#include "common/utf8.h"
#include "tovu_text/tests/segment/conformance.h"

namespace tovu_text::segment {
namespace {

TEST(GraphemeTest, ConformanceFile) {
  testing::run_break_conformance("auxiliary/GraphemeBreakTest",
                                 [](std::string_view t) { return grapheme_boundaries(t); }, {});
}

TEST(GraphemeTest, Clusters) {
  struct Case {
    const char* text;
    std::vector<std::size_t> boundaries;
  };
  const Case cases[] = {
      {"", {0}},
      {"\r\n", {0, 2}},
      {"\n\r", {0, 1, 2}},
      {"\U0001F1E9\U0001F1EA", {0, 8}},                                   // one flag
      {"\U0001F1E9\U0001F1EA\U0001F1EB", {0, 8, 12}},                     // a pair and a single one
      {"\U0001F468\U0001F3FD\u200D\U0001F469\u200D\U0001F467", {0, 22}},  // family, skin tone
      {"\u200Da", {0, 3, 4}},                    // ZWJ then a letter breaks
      {"\u0915\u094D\u0937", {0, 9}},            // Devanagari conjunct
      {"\u0915\u094D\u200D\u0937", {0, 12}},     // a ZWJ keeps the conjunct
      {"\u0915\u094D\u200C\u0937", {0, 9, 12}},  // a ZWNJ (InCB None) ends it
      {"\u0B95\u0BCD\u0BB7", {0, 6, 9}},         // Tamil virama: no linker
      {"\u1100\u1161\u11A8", {0, 9}},            // L V T
      {"\u1100\u11A8", {0, 3, 6}},               // L T
      {"\u0600a", {0, 3}},                       // Prepend joins a letter
      {"\u0600\n", {0, 2, 3}},                   // but not a line feed
      {"e\u0301\u0323x", {0, 5, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(grapheme_boundaries(c.text), c.boundaries) << c.text;
}

TEST(GraphemeTest, QueriesInsideCharactersAndPastTheEnd) {
  const std::string text = "e\u0301x";          // clusters [0, 3) and [3, 4)
  EXPECT_FALSE(is_grapheme_boundary(text, 2));  // inside U+0301
  EXPECT_FALSE(is_grapheme_boundary(text, 1));  // between base and mark
  EXPECT_TRUE(is_grapheme_boundary(text, 3));
  EXPECT_FALSE(is_grapheme_boundary(text, 5));
  EXPECT_EQ(next_grapheme_boundary(text, 2), 3u);
  EXPECT_EQ(next_grapheme_boundary(text, 9), 4u);
  EXPECT_EQ(previous_grapheme_boundary(text, 2), 0u);
  EXPECT_EQ(previous_grapheme_boundary(text, 99), 3u);
  EXPECT_EQ(next_grapheme_boundary("", 0), 0u);
  EXPECT_EQ(previous_grapheme_boundary("", 0), 0u);
}

// Every single query, from every offset, agrees with one scan from the start; ill-formed
// bytes included.
TEST(GraphemeTest, QueriesAgreeWithFullScan) {
  for (const std::string& text : testing::random_texts(1, 1500, 24)) {
    const auto all = grapheme_boundaries(text);
    ASSERT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (std::size_t i = 0; i <= text.size() + 1; ++i) {
      const bool on = std::binary_search(all.begin(), all.end(), i);
      ASSERT_EQ(is_grapheme_boundary(text, i), on) << i << " in " << ::testing::PrintToString(text);
      auto after = std::upper_bound(all.begin(), all.end(), i);
      ASSERT_EQ(next_grapheme_boundary(text, i), after == all.end() ? text.size() : *after)
          << i << " in " << ::testing::PrintToString(text);
      auto before = std::lower_bound(all.begin(), all.end(), std::min(i, text.size()));
      ASSERT_EQ(previous_grapheme_boundary(text, i), before == all.begin() ? 0 : *(before - 1))
          << i << " in " << ::testing::PrintToString(text);
      if (common::utf8::is_char_boundary(text, i)) {
        ASSERT_LE(restart_at_or_before(text, i), i);
      }
    }
  }
}

TEST(GraphemeDeathTest, RestartOffsetInsideACharacterStops) {
  EXPECT_DEATH(restart_at_or_before("\u00E9", 1), "char boundary");
}

}  // namespace
}  // namespace tovu_text::segment
