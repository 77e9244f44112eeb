/*
 * Compares `to_lower_full` for the whole code point range with a table built from the Unicode data
 * files, then tries one value past the end.
 */
#include "tovu_core/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/ucd.h"

namespace tovu_core {
namespace {

constexpr char32_t kLast = 0x10FFFF;

using test_support::code_point;

// An impossible length gives an empty vector, which fails the comparison instead of reading past
// `out`.
std::vector<char32_t> lower(char32_t c) {
  char32_t out[3] = {};
  int n = to_lower_full(c, out);
  if (n < 1 || n > 3) return {};
  return std::vector<char32_t>(out, out + n);
}

TEST(UnicodeCaseTest, FullLowerMappingMatchesDatabaseEverywhere) {
  std::vector<std::vector<char32_t>> expected(kLast + 1);
  // Unlisted characters map to themselves.
  for (char32_t c = 0; c <= kLast; ++c) expected[c] = {c};
  for (const auto& u : test_support::ucd_file("UnicodeData"))
    if (u.contains("lower")) expected[code_point(u["codepoint"])] = {code_point(u["lower"])};
  for (const auto& s : test_support::ucd_file("SpecialCasing")) {
    // Conditional mappings need context that a single character lacks.
    if (s.contains("conditions")) continue;
    auto& seq = expected[code_point(s["codepoint"])];
    seq.clear();
    for (const auto& v : s["lowerSequence"]) seq.push_back(code_point(v));
  }
  // Proves that SpecialCasing replaced the simple mapping.
  ASSERT_EQ(expected[0x130], (std::vector<char32_t>{U'i', 0x307}));
  for (char32_t c = 0; c <= kLast; ++c)
    ASSERT_EQ(lower(c), expected[c]) << std::hex << "U+" << uint32_t(c);
  EXPECT_EQ(lower(0x110000), std::vector<char32_t>{0x110000});
}

}  // namespace
}  // namespace tovu_core
