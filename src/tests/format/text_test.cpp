/*
 * Pins down the text helpers on input where a simple version goes wrong: malformed UTF-8, white
 * space and case beyond ASCII, numbers at the 64-bit limit and mixed line endings. Inputs are
 * mostly raw byte escapes, so the exact encoding under test is visible. Stray bytes are replaced
 * only by lossy_utf8; trimming and case mapping pass them through unchanged. Larger sets of cases
 * sit in tables, and each loop names the failing input.
 */
#include "format/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace orvik::format {
namespace {

TEST(Utf8, ValidityAndReplacement) {
  struct Case {
    std::string in;
    bool valid;
    std::string lossy;
  };
  // U+FFFD, the replacement character, in UTF-8. One stands for each maximal broken piece, not for
  // each byte: E2 82 begins a valid sequence and gives one, while C0 and AF can neither begin one
  // nor join up, and give two.
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", false, fffd + fffd},                // overlong '/'
      {"\xED\xA0\x80", false, fffd + fffd + fffd},     // a surrogate
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"a\xE2\x82", false, "a" + fffd},                // truncated: one maximal subpart
      {"\xE2\x82x", false, fffd + "x"},
      {"\xFF", false, fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(is_utf8(c.in), c.valid);
    EXPECT_EQ(lossy_utf8(c.in), c.lossy);
  }
  // Counts a, é, the four-byte emoji and the stray FF, which counts as one: 4 from 8 bytes.
  EXPECT_EQ(count_code_points("a\xC3\xA9\xF0\x9F\x98\x80\xFF"), 4u);
}

TEST(Utf8, DecodeAndEncodeRoundTrip) {
  // These sit at the edges of the encoded lengths: U+0800 is the first to take three bytes and
  // U+FFFF the last, U+10000 is the first to take four, and U+10FFFF is the last code point there
  // is.
  for (char32_t c : {U'\0', U'a', U'\u00E9', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string s;
    common::utf8::append(s, c);
    std::size_t pos = 0;
    char32_t out = 0;
    ASSERT_TRUE(decode_utf8(s, pos, out));
    EXPECT_EQ(out, c);
    EXPECT_EQ(pos, s.size());
  }
  std::size_t pos = 0;
  char32_t out;
  // A lone continuation byte fails to decode and leaves pos where it was, so a caller that wants
  // to go on must step past it itself.
  EXPECT_FALSE(decode_utf8("\x80", pos, out));
  EXPECT_EQ(pos, 0u);
}

TEST(Text, TrimsAndSplitsOnUnicodeWhiteSpace) {
  // U+3000 ideographic space, U+00A0 no-break space and U+0085 are White_Space; U+200B is not.
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 a b\xC2\xA0\t"), "a b");
  EXPECT_EQ(trim_white_space("\xC2\x85x\xE2\x80\x8B"), "x\xE2\x80\x8B");
  EXPECT_EQ(trim_white_space(" \n "), "");
  EXPECT_EQ(trim_white_space("\xFF "), "\xFF");
  // A run of white space separates once, and white space at either end yields no empty piece.
  EXPECT_EQ(split_white_space("  2.2 \xE3\x80\x80 windows\t123 "),
            (std::vector<std::string_view>{"2.2", "windows", "123"}));
  EXPECT_TRUE(split_white_space(" \t").empty());
}

TEST(Text, FullCaseMappings) {
  // Split for the escape's sake: e is a hex digit and would be read as part of \x9F.
  EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(to_upper("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");  // İ lower-cases to i + combining dot
  EXPECT_EQ(to_lower("ABC\xFF"), "abc\xFF");
}

TEST(Text, ParseU64AcceptsDigitsOnly) {
  struct Case {
    const char* in;
    bool ok;
    std::uint64_t value;
  };
  // Leading zeros are allowed and do not mean octal: 0042 is 42. UINT64_MAX parses, and one more
  // is refused instead of wrapping to 0.
  const Case cases[] = {
      {"0", true, 0},
      {"0042", true, 42},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e3", false, 0},
      {"\xD9\xA1", false, 0},  // an Arabic-Indic digit is not an ASCII digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // 7 is no case's expected value, so a parse that reports success without storing a result is
    // caught. After a failure the value is not checked.
    std::uint64_t v = 7;
    EXPECT_EQ(parse_u64(c.in, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(Lines, SplitAtLineFeedsDroppingTheCarriageReturnBeforeOne) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},  // a final line feed starts no empty line
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r", {"a\rb\r"}},  // a carriage return alone is text
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> got;
    Lines lines(c.text);
    // next() fills line and returns true until the text is used up, so the empty text gives no
    // lines at all.
    for (std::string_view line; lines.next(line);) got.push_back(line);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
  }
}

TEST(AsciiCase, FoldsLettersOnly) {
  EXPECT_TRUE(equals_ascii_ci("Mod.DLL", "mod.dll"));
  EXPECT_FALSE(equals_ascii_ci("mod.dll", "mod.dl"));
  EXPECT_FALSE(equals_ascii_ci("\xC3\x89", "\xC3\xA9"));  // É and é differ outside ASCII
  EXPECT_TRUE(ends_with_ascii_ci("a.DISABLED", ".disabled"));
  // The text is shorter than the suffix: taking 9 from a length of 1 would wrap around, so the
  // lengths must be compared first.
  EXPECT_FALSE(ends_with_ascii_ci("d", ".disabled"));
}

}  // namespace
}  // namespace orvik::format
