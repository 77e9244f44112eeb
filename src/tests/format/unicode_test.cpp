/*
 * Compares is_white_space with the Unicode database's White_Space property for every value from 0
 * to U+10FFFF.
 */
#include "format/unicode.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/ucd.h"

namespace orvik::format {
namespace {

constexpr char32_t kLast = 0x10FFFF;

using test_support::code_point;

TEST(UnicodeTest, WhiteSpaceMatchesDatabaseEverywhere) {
  std::vector<bool> white_space(kLast + 1);
  for (const auto& p : test_support::ucd_file("PropList")) {
    if (p["property"] != "White_Space") continue;
    // The first and last elements bound the range, inclusively, whether it lists one code point or
    // two.
    const auto& r = p["range"];
    for (char32_t c = code_point(r[0]); c <= code_point(r[r.size() - 1]); ++c) white_space[c] = true;
  }
  for (char32_t c = 0; c <= kLast; ++c)
    ASSERT_EQ(is_white_space(c), white_space[c]) << std::hex << "U+" << uint32_t(c);
}

}  // namespace
}  // namespace orvik::format
