#include "tovu_text/segment/line_break.h"

#include <algorithm>
#include <random>

#include "common/utf8.h"
#include "tovu_text/tests/segment/conformance.h"

namespace tovu_text::segment {
namespace {

std::vector<std::size_t> break_offsets(std::string_view text) {
  std::vector<std::size_t> out;
  for (const auto& b : line_break_opportunities(text)) out.push_back(b.offset);
  return out;
}

TEST(LineBreakTest, ConformanceFile) {
  testing::run_break_conformance("auxiliary/LineBreakTest", break_offsets, {}, false);
}

TEST(LineBreakTest, Opportunities) {
  struct Case {
    const char* text;
    std::vector<BreakOpportunity> breaks;
  };
  const Case cases[] = {
      {"", {{0, true}}},
      {"a b", {{2, false}, {3, true}}},
      {"a\n", {{2, true}}},
      {"a\r\nb", {{3, true}, {4, true}}},
      {"a\rb", {{2, true}, {3, true}}},
      {"a \u0301b", {{2, false}, {5, true}}},        // a mark after a space acts as AL
      {"\U0001F468\u200D\U0001F469", {{11, true}}},  // LB8a
      {"(  a", {{4, true}}},                         // LB14
      {"1.5% $1,000", {{5, false}, {11, true}}},
      {"a .5", {{2, false}, {4, true}}},  // LB15c
      {"\u4E00\u4E01", {{3, false}, {6, true}}},
      {"\u30A2\u30FC", {{6, true}}},  // CJ resolves to NS
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {{8, false}, {16, true}}},
      // LB25: (PR | PO) × (OP | HY)? IS? NU, so none of these breaks inside.
      {"$(.5", {{4, true}}},
      {"$(5", {{3, true}}},
      {"$-.5", {{4, true}}},
      {"$.5", {{3, true}}},
      {"(.5", {{3, true}}},
  };
  for (const Case& c : cases) {
    auto got = line_break_opportunities(c.text);
    EXPECT_EQ(got, c.breaks) << c.text;
  }
}

// Characters of every class, first those the rules single out: quotes by category, East Asian
// brackets, the hyphen U+2010, the dotted circle, joiners, regional indicators, emoji bases and
// modifiers, digits.
std::vector<char32_t> class_pool() {
  std::vector<char32_t> pool = {0x2010, 0x25CC,  0xAB,   0xBB,   0x2018,  0x2019,  0x201C, 0x201D,
                                0x300C, 0x300D,  0xFF08, 0xFF09, 0x1FC00, 0x1F3FB, 0x261D, 0x200D,
                                0x0301, 0x1F1E6, '0',    '9',    '.',     ',',     '$',    '%',
                                '-',    '(',     ')',    ' ',    '\n',    '\r',    '"',    '\'',
                                0xA0,   0x2060,  0x200B, 0x3000, 0x1F468, 0xAD,    '\t',   'a'};
  std::vector<int> seen(static_cast<std::size_t>(unicode::LineBreakClass::XX) + 1, 0);
  for (char32_t c = 0; c < 0x110000; ++c) {
    int& n = seen[static_cast<std::size_t>(unicode::line_break_class_of(c))];
    if (n < 4 && (c < 0xD800 || c > 0xDFFF)) {
      ++n;
      pool.push_back(c);
    }
  }
  return pool;
}

// Every other character comes from the singled-out ones, so their contexts come up often.
std::string random_text(std::mt19937& rng, const std::vector<char32_t>& pool, std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    common::utf8::append(text, pool[rng() % (k % 2 ? 40 : pool.size())]);
  }
  return text;
}

// The class-pair table must decide every pair as the rules do.
TEST(LineBreakTest, PairTableAgreesWithTheRules) {
  const std::vector<char32_t> pool = class_pool();
  std::mt19937 rng(23);
  RuleContext context;
  for (int trial = 0; trial < 4000; ++trial) {
    context.build(random_text(rng, pool, rng() % 24));
    for (std::size_t i = 1; i < context.chars.size(); ++i) {
      ASSERT_EQ(decide_pair(context, i), decide_pair_by_rules(context, i))
          << "pair " << i << " of trial " << trial;
    }
  }
}

// The whole list as the rules give it, over texts long enough to fill many blocks of breaks,
// with one scratch reused across texts of every length (long and short, multi-byte and ASCII).
TEST(LineBreakTest, OpportunitiesFollowTheRulesAcrossLongTexts) {
  const std::vector<char32_t> pool = class_pool();
  std::mt19937 rng(7);
  RuleContext scratch, plain;
  std::vector<BreakOpportunity> got;
  for (int trial = 0; trial < 120; ++trial) {
    std::string text = random_text(rng, pool, rng() % 3 == 0 ? rng() % 8 : rng() % 3000);
    if (trial % 3 == 0) {
      for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    }
    line_break_opportunities(text, scratch, got);
    plain.build(text);
    std::vector<BreakOpportunity> want;
    for (std::size_t i = 1; i < plain.chars.size(); ++i) {
      const PairBreak b = decide_pair_by_rules(plain, i);
      if (b != PairBreak::Prohibited) {
        want.push_back({plain.chars[i].offset, b == PairBreak::Mandatory});
      }
    }
    want.push_back({text.size(), true});
    ASSERT_EQ(got, want) << "trial " << trial;
  }
}

TEST(LineBreakTest, IllFormedBytesAreCharacters) {
  for (const std::string& text : testing::random_texts(3, 1500, 24)) {
    const auto all = line_break_opportunities(text);
    ASSERT_EQ(all.back(), (BreakOpportunity{text.size(), true}));
    for (std::size_t i = 0; i < all.size(); ++i) {
      ASSERT_TRUE(all[i].offset > 0 || text.empty());  // never before the first character
      ASSERT_TRUE(i == 0 || all[i - 1].offset < all[i].offset);
      ASSERT_TRUE(common::utf8::is_char_boundary(text, all[i].offset));
    }
  }
}

}  // namespace
}  // namespace tovu_text::segment
