/*
 * Checks how text_lines splits text into numbered, trimmed entries with a key and an optional
 * value, and how a line number is put before a parse error's message.
 */
#include "parse_error.h"

#include <gtest/gtest.h>

namespace orvik {
namespace {

TEST(TextLines, NumbersEveryLineAndSkipsBlanksAndComments) {
  auto lines = text_lines(
      "# comment\r\n\n  key  value with  spaces \r\n\u3000\tlone\u00A0\n  #x y\nlast line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].number, 3u);
  EXPECT_EQ(lines[0].key, "key");
  EXPECT_EQ(lines[0].value, "value with  spaces");
  EXPECT_TRUE(lines[0].has_value);
  EXPECT_EQ(lines[1].number, 4u);
  EXPECT_EQ(lines[1].text, "lone");
  EXPECT_FALSE(lines[1].has_value);
  EXPECT_EQ(lines[2].number, 6u);
  EXPECT_EQ(lines[2].key, "last");
  EXPECT_EQ(lines[2].value, "line");
}

TEST(TextLines, SplitsAtUnicodeWhiteSpaceAndToleratesBadBytes) {
  auto lines = text_lines("k\u2003v\n\xff\xfe x\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].key, "k");
  EXPECT_EQ(lines[0].value, "v");
  EXPECT_EQ(lines[1].key, "\xff\xfe");
  EXPECT_EQ(lines[1].value, "x");
  EXPECT_EQ(ParseError::at_line(7, "oops").message(), "line 7: oops");
}

}  // namespace
}  // namespace orvik
