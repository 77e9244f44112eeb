/*
 * Checks word_boundaries, which returns byte offsets, against the Unicode conformance file, then
 * against hand-picked texts, and last for structural rules on random, possibly ill-formed text.
 */
#include "tovu_text/segment/word.h"

#include <algorithm>

#include "common/utf8.h"
#include "tovu_text/tests/segment/conformance.h"

namespace tovu_text::segment {
namespace {

TEST(WordTest, ConformanceFile) {
  // The empty list allows no known differences, so each line must match, its leading 0 included.
  testing::run_break_conformance("auxiliary/WordBreakTest",
                                 [](std::string_view t) { return word_boundaries(t); }, {});
}

TEST(WordTest, Words) {
  struct Case {
    const char* text;
    std::vector<std::size_t> boundaries;
  };
  // Offsets count UTF-8 bytes: a regional indicator takes four, so two flags give 0, 8, 16.
  const Case cases[] = {
      {"", {0}},
      {"can't", {0, 5}},              // WB6, WB7
      {"dogs'", {0, 4, 5}},           // trailing apostrophe stands alone
      {"3.14 1,000", {0, 4, 5, 10}},  // WB11, WB12
      {"1,a", {0, 1, 2, 3}},
      {"  x", {0, 2, 3}},    // WB3d
      {"e\u0301x", {0, 4}},  // WB4 then WB5
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 8, 16}},
      {"\u4E00\u4E01", {0, 3, 6}},  // no dictionary
      {"\u0E01\u0E02", {0, 3, 6}},
      {"\r\n\u0301", {0, 2, 4}},   // the break after LF holds
      {"\u05D0\"\u05D1", {0, 5}},  // WB7b, WB7c
  };
  for (const Case& c : cases) EXPECT_EQ(word_boundaries(c.text), c.boundaries) << c.text;
}

TEST(WordTest, IllFormedBytesAreCharacters) {
  for (const std::string& text : testing::random_texts(2, 1500, 24)) {
    const auto all = word_boundaries(text);
    ASSERT_EQ(all.front(), 0u);
    ASSERT_EQ(all.back(), text.size());
    // Finds a neighbour pair whose left offset is not smaller, so a repeated boundary fails as
    // well as a descending one.
    ASSERT_TRUE(std::adjacent_find(all.begin(), all.end(), std::greater_equal<>()) == all.end());
    for (std::size_t b : all) ASSERT_TRUE(common::utf8::is_char_boundary(text, b));
  }
}

}  // namespace
}  // namespace tovu_text::segment
