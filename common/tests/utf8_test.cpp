/*
 * Checks UTF-8 decoding, the search for character boundaries and encoding, partly against each
 * other. A helper steps through a string by decoded lengths, and its result is compared with
 * hand-written lists for well-formed and broken input. On random bytes, the starts visited by
 * stepping forward must be the ones the backward search reports. Last, single values are encoded
 * and decoded again.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace common::utf8 {
namespace {

// The text as the decoder steps through it: a scalar value per well-formed sequence, U+FFFD per
// maximal subpart.
std::vector<char32_t> decoded(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    EXPECT_GE(d.length, 1u);
    // U+FFFD alone doesn't tell an error from the real character; only the bytes EF BF BD may give
    // it and still be valid.
    EXPECT_EQ(d.valid, d.c != kReplacement || text.substr(i, d.length) == "\xEF\xBF\xBD");
    out.push_back(d.c);
    i += d.length;
  }
  return out;
}

TEST(Utf8, IllFormedSequencesGiveOneReplacementPerMaximalSubpart) {
  constexpr char32_t R = kReplacement;
  struct Case {
    const char* what;
    // Built from a C string literal, so a zero byte would cut a case short.
    std::string bytes;
    std::vector<char32_t> expected;
  };
  const Case cases[] = {
      {"well-formed, one to four bytes",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"a real U+FFFD", "\xEF\xBF\xBD", {R}},
      // Unicode's own example of the policy (chapter 3, table 3-8).
      {"truncated sequences",
       "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
      {"overlong two-byte form", "\xC0\xAF", {R, R}},
      {"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"never a lead byte", "\xFF\xFE", {R, R}},
      {"cut at the end", "x\xF0\x9F\x98", {U'x', R}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoded(c.bytes), c.expected) << c.what;
  }
}

// Boundaries found backwards are the ones forward stepping makes, in any bytes at all.
TEST(Utf8, CharStartsAgreeWithForwardSteppingOverRandomBytes) {
  std::mt19937 rng(7);
  // Mostly the edges of byte ranges, such as 8F/90 and 9F/A0, where the second byte after F4, F0,
  // ED or E0 stops or starts being allowed.
  const unsigned char pool[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF,
                                0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // The length, 0 to 11 bytes, is drawn once per round, so empty text is covered too.
    for (std::size_t n = rng() % 12; n > 0; --n)
      text += static_cast<char>(pool[rng() % std::size(pool)]);
    // The extra entry is for the end of the text, which also counts as a boundary.
    std::vector<bool> start(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size(); i += decode(text, i).length) start[i] = true;
    start[text.size()] = true;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      ASSERT_EQ(is_char_boundary(text, i), start[i]) << testing::PrintToString(text) << " at " << i;
      if (i > 0 && start[i]) {
        const std::size_t p = previous_char_start(text, i);
        ASSERT_TRUE(start[p]);
        // The character found must end exactly at i, so a search that goes back one character too
        // far fails here.
        ASSERT_EQ(p + decode(text, p).length, i);
      }
    }
  }
}

TEST(Utf8, AppendWritesWhatDecodeReads) {
  // Includes the first and last values that take three bytes, U+0800 and U+FFFF, and four bytes,
  // U+10000 and U+10FFFF.
  for (char32_t c : {U'\0', U'a', U'\u00E9', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string s;
    append(s, c);
    const Decoded d = decode(s, 0);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.c, c);
    EXPECT_EQ(d.length, s.size());
  }
}

}  // namespace
}  // namespace common::utf8
