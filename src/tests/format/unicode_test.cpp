#include "format/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/ucd.h"

namespace orvik::format {
namespace {

constexpr char32_t kLast = 0x10FFFF;

using test_support::code_point;

struct Expected {
  std::vector<std::vector<char32_t>> upper, lower;
};

// The reference, read straight from the database files.
const Expected& expected() {
  static const Expected e = [] {
    Expected x;
    x.upper.resize(kLast + 1);
    x.lower.resize(kLast + 1);
    for (char32_t c = 0; c <= kLast; ++c) x.upper[c] = x.lower[c] = {c};
    for (const auto& u : test_support::ucd_file("UnicodeData")) {
      char32_t c = code_point(u["codepoint"]);
      if (u.contains("upper")) x.upper[c] = {code_point(u["upper"])};
      if (u.contains("lower")) x.lower[c] = {code_point(u["lower"])};
    }
    for (const auto& s : test_support::ucd_file("SpecialCasing")) {
      if (s.contains("conditions")) continue;
      char32_t c = code_point(s["codepoint"]);
      x.upper[c].clear();
      x.lower[c].clear();
      for (const auto& v : s["upperSequence"]) x.upper[c].push_back(code_point(v));
      for (const auto& v : s["lowerSequence"]) x.lower[c].push_back(code_point(v));
    }
    return x;
  }();
  return e;
}

std::vector<char32_t> call(int (*fn)(char32_t, char32_t*), char32_t c) {
  char32_t out[3] = {};
  int n = fn(c, out);
  if (n < 1 || n > 3) return {};
  return std::vector<char32_t>(out, out + n);
}

TEST(UnicodeTest, WhiteSpaceMatchesDatabaseEverywhere) {
  std::vector<bool> white_space(kLast + 1);
  for (const auto& p : test_support::ucd_file("PropList")) {
    if (p["property"] != "White_Space") continue;
    const auto& r = p["range"];
    for (char32_t c = code_point(r[0]); c <= code_point(r[r.size() - 1]); ++c) white_space[c] = true;
  }
  for (char32_t c = 0; c <= kLast; ++c)
    ASSERT_EQ(is_white_space(c), white_space[c]) << std::hex << "U+" << uint32_t(c);
}

TEST(UnicodeTest, FullCaseMappingsMatchDatabaseEverywhere) {
  const Expected& e = expected();
  for (char32_t c = 0; c <= kLast; ++c) {
    ASSERT_EQ(call(to_upper_full, c), e.upper[c]) << std::hex << "U+" << uint32_t(c);
    ASSERT_EQ(call(to_lower_full, c), e.lower[c]) << std::hex << "U+" << uint32_t(c);
  }
}

TEST(UnicodeTest, KnownMappings) {
  struct Case {
    char32_t c;
    std::vector<char32_t> upper, lower;
  };
  const Case cases[] = {
      {U'a', {U'A'}, {U'a'}},
      {U'\u00DF', {U'S', U'S'}, {U'\u00DF'}},           // sharp s grows
      {U'\u0130', {U'\u0130'}, {U'i', U'\u0307'}},      // dotted capital I
      {U'\u0390', {0x399, 0x308, 0x301}, {U'\u0390'}},  // three characters
      {U'\u03A3', {U'\u03A3'}, {U'\u03C3'}},            // final sigma is conditional: left out
      {0x110000, {0x110000}, {0x110000}},               // beyond Unicode: unchanged
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call(to_upper_full, k.c), k.upper) << std::hex << uint32_t(k.c);
    EXPECT_EQ(call(to_lower_full, k.c), k.lower) << std::hex << uint32_t(k.c);
  }
}

}  // namespace
}  // namespace orvik::format
