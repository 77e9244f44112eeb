/*
 * Checks the full lower- and uppercase mappings against the Unicode database for every value from
 * 0 to 0x10FFFF. For each direction a table of expected results is built from two database files,
 * and the mapper's output, turned into a vector, is compared with it entry by entry. A second test
 * holds a few mappings written out by hand, so it does not rest on that table.
 */
#include "common/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/ucd.h"

namespace common {
namespace {

constexpr char32_t kLast = 0x10FFFF;

using test_support::code_point;
using Mapper = int (*)(char32_t, char32_t[3]);

std::vector<char32_t> mapped(Mapper map, char32_t c) {
  char32_t out[3] = {};
  int n = map(c, out);
  // A count outside 1 to 3 gives an empty vector instead of a read outside the buffer.
  if (n < 1 || n > 3) return {};
  return std::vector<char32_t>(out, out + n);
}

// The full mapping the database gives one direction: SpecialCasing's unconditional entries
// over UnicodeData's simple ones.
std::vector<std::vector<char32_t>> expected_mapping(const char* simple, const char* sequence) {
  std::vector<std::vector<char32_t>> expected(kLast + 1);
  // Characters without an entry in the database map to themselves.
  for (char32_t c = 0; c <= kLast; ++c) expected[c] = {c};
  for (const auto& u : test_support::ucd_file("UnicodeData"))
    if (u.contains(simple)) expected[code_point(u["codepoint"])] = {code_point(u[simple])};
  // This must come after the simple mappings, because it replaces them: U+0130 first gets {i} as
  // its lowercase, then {i, U+0307}.
  for (const auto& s : test_support::ucd_file("SpecialCasing")) {
    if (s.contains("conditions")) continue;
    auto& seq = expected[code_point(s["codepoint"])];
    seq.clear();
    for (const auto& v : s[sequence]) seq.push_back(code_point(v));
  }
  return expected;
}

struct Direction {
  const char* name;
  Mapper map;
  const char* simple;
  const char* sequence;
  char32_t special;  // a character whose full mapping is longer than one
  std::vector<char32_t> special_mapping;
};

TEST(UnicodeCaseTest, FullMappingsMatchDatabaseEverywhere) {
  const Direction directions[] = {
      {"lower", &to_lower_full, "lower", "lowerSequence", 0x130, {U'i', 0x307}},
      {"upper", &to_upper_full, "upper", "upperSequence", U'ß', {U'S', U'S'}},
  };
  for (const Direction& d : directions) {
    SCOPED_TRACE(d.name);
    auto expected = expected_mapping(d.simple, d.sequence);
    // Checks the table itself first. Had the special entries not been read, U+00DF would still
    // stand for itself here.
    ASSERT_EQ(expected[d.special], d.special_mapping);
    for (char32_t c = 0; c <= kLast; ++c)
      ASSERT_EQ(mapped(d.map, c), expected[c]) << std::hex << "U+" << uint32_t(c);
    // One past the last code point has no table entry and must come back unchanged.
    EXPECT_EQ(mapped(d.map, 0x110000), std::vector<char32_t>{0x110000});
  }
}

// Language- and context-bound entries stay out: final sigma and the Turkic dotted i map simply.
TEST(UnicodeCaseTest, ConditionalEntriesAreLeftOut) {
  EXPECT_EQ(mapped(&to_lower_full, 0x3A3), std::vector<char32_t>{0x3C3});
  EXPECT_EQ(mapped(&to_upper_full, U'i'), std::vector<char32_t>{U'I'});
  EXPECT_EQ(mapped(&to_upper_full, 0x1F80), (std::vector<char32_t>{0x1F08, 0x399}));
  // Three characters, the most that the mapper's buffer can hold.
  EXPECT_EQ(mapped(&to_upper_full, 0x390), (std::vector<char32_t>{0x399, 0x308, 0x301}));
}

}  // namespace
}  // namespace common
