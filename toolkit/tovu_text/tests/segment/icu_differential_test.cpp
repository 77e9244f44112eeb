// Random text checked against ICU's break iterators. ICU 72 follows Unicode 15.0, so the
// strings are drawn only from code points that both assign with the same properties the rules
// read; line break rules that ICU tailors or knows in an older form are a table of known
// differences, each a rule and the pairs it decides.
#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tovu_text/segment/grapheme.h"
#include "tovu_text/segment/line_break.h"
#include "tovu_text/segment/line_break_rules.h"
#include "tovu_text/segment/word.h"
#include "tovu_text/tests/ucd_json.h"
#include "tovu_text/tests/unicode/value_names.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::segment {
namespace {

using unicode::LineBreakClass;
using C = LineBreakClass;
using namespace testing::value_names;

std::string icu_name(UProperty p, char32_t c, UPropertyNameChoice choice) {
  const char* name =
      u_getPropertyValueName(p, u_getIntPropertyValue(static_cast<UChar32>(c), p), choice);
  return name ? name : "";
}

bool same_general_category(char32_t c) {
  return icu_name(UCHAR_GENERAL_CATEGORY, c, U_SHORT_PROPERTY_NAME) ==
         kGeneralCategories[static_cast<int>(unicode::general_category_of(c))];
}
bool same_pictographic(char32_t c) {
  const bool ours =
      unicode::grapheme_cluster_break_of(c) == unicode::GraphemeClusterBreak::ExtendedPictographic;
  return ours == static_cast<bool>(
                     u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC));
}

// The grapheme class as ICU has it; Indic_Conjunct_Break, newer than ICU 72, leaves nothing.
std::optional<std::string> grapheme_name(char32_t c) {
  using G = unicode::GraphemeClusterBreak;
  const G g = unicode::grapheme_cluster_break_of(c);
  if (g == G::Consonant || g == G::Linker) return std::nullopt;
  if (g == G::ExtendedPictographic) return "Other";
  return kGraphemeBreaks[static_cast<int>(g)];
}

// Han, kana, Hangul and Southeast Asian scripts: ICU finds their words with dictionaries.
bool dictionary_script(char32_t c) {
  UErrorCode e = U_ZERO_ERROR;
  const UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &e);
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA ||
         s == USCRIPT_HANGUL || unicode::line_break_class_of(c) == C::SA;
}

// Assigned code points whose named properties agree, grouped by `key`, so that a string draws
// every class equally often however few characters it has.
std::vector<std::vector<char32_t>> pool(const std::function<bool(char32_t)>& agrees,
                                        const std::function<int(char32_t)>& key) {
  std::map<int, std::vector<char32_t>> groups;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto gc = unicode::general_category_of(c);
    if (gc == unicode::GeneralCategory::Cn || gc == unicode::GeneralCategory::Cs ||
        gc == unicode::GeneralCategory::Co || !u_isdefined(static_cast<UChar32>(c))) {
      continue;
    }
    if (agrees(c)) groups[key(c)].push_back(c);
  }
  std::vector<std::vector<char32_t>> out;
  for (auto& [k, v] : groups) out.push_back(std::move(v));
  return out;
}

std::vector<std::u32string> random_strings(const std::vector<std::vector<char32_t>>& groups,
                                           unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(1, 10);
  std::uniform_int_distribution<std::size_t> group(0, groups.size() - 1);
  std::vector<std::u32string> out;
  for (int i = 0; i < count; ++i) {
    std::u32string s;
    for (int n = length(rng); n > 0; --n) {
      const auto& g = groups[group(rng)];
      s += g[std::uniform_int_distribution<std::size_t>(0, g.size() - 1)(rng)];
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Boundaries as code point indices, 0 and the end included.
using Boundaries = std::vector<std::size_t>;

class IcuBreaks {
 public:
  explicit IcuBreaks(UBreakIteratorType type) {
    UErrorCode e = U_ZERO_ERROR;
    it_ = ubrk_open(type, "", nullptr, 0, &e);
    EXPECT_TRUE(U_SUCCESS(e)) << u_errorName(e);
  }
  ~IcuBreaks() { ubrk_close(it_); }
  IcuBreaks(const IcuBreaks&) = delete;
  IcuBreaks& operator=(const IcuBreaks&) = delete;

  Boundaries of(const std::u32string& s) {
    std::u16string units;
    std::vector<std::size_t> index_of_unit;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char32_t c = s[i];
      index_of_unit.push_back(i);
      if (c >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        index_of_unit.push_back(i);
      } else {
        units += static_cast<char16_t>(c);
      }
    }
    index_of_unit.push_back(s.size());
    UErrorCode e = U_ZERO_ERROR;
    ubrk_setText(it_, reinterpret_cast<const UChar*>(units.data()),
                 static_cast<int32_t>(units.size()), &e);
    EXPECT_TRUE(U_SUCCESS(e));
    Boundaries out;
    for (int32_t b = ubrk_first(it_); b != UBRK_DONE; b = ubrk_next(it_)) {
      out.push_back(index_of_unit[static_cast<std::size_t>(b)]);
    }
    return out;
  }

 private:
  UBreakIterator* it_ = nullptr;
};

// Our byte offsets as code point indices.
Boundaries to_indices(const std::u32string& s, const std::vector<std::size_t>& offsets) {
  std::map<std::size_t, std::size_t> index;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    index[bytes] = i;
    if (i < s.size()) bytes += testing::to_utf8(s.substr(i, 1)).size();
  }
  Boundaries out;
  for (std::size_t o : offsets) out.push_back(index.at(o));
  return out;
}

std::string hex(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

constexpr int kStrings = 4000;
constexpr int kLineStrings = 20000;

TEST(IcuDifferential, GraphemeBoundariesAgree) {
  const auto groups = pool(
      [](char32_t c) {
        auto ours = grapheme_name(c);
        return ours && *ours == icu_name(UCHAR_GRAPHEME_CLUSTER_BREAK, c, U_LONG_PROPERTY_NAME) &&
               same_pictographic(c);
      },
      [](char32_t c) { return static_cast<int>(unicode::grapheme_cluster_break_of(c)); });
  IcuBreaks icu(UBRK_CHARACTER);
  std::size_t positions = 0, differences = 0;
  for (const std::u32string& s : random_strings(groups, 56, kStrings)) {
    const Boundaries ours = to_indices(s, grapheme_boundaries(testing::to_utf8(s)));
    const Boundaries theirs = icu.of(s);
    positions += s.size() + 1;
    if (ours != theirs) {
      ++differences;
      ADD_FAILURE() << "graphemes differ for " << hex(s);
    }
  }
  std::printf("graphemes against ICU %s: %zu strings, %zu positions, %zu differences\n",
              U_ICU_VERSION, std::size_t{kStrings}, positions, differences);
}

TEST(IcuDifferential, WordBoundariesAgree) {
  const auto groups = pool(
      [](char32_t c) {
        // ICU's root rules take the colons out of MidLetter, a tailoring of WB6 and WB7.
        const bool colon = c == 0x003A || c == 0xFE55 || c == 0xFF1A;
        return !dictionary_script(c) && !colon && same_pictographic(c) &&
               icu_name(UCHAR_WORD_BREAK, c, U_LONG_PROPERTY_NAME) ==
                   kWordBreaks[static_cast<int>(unicode::word_break_of(c))];
      },
      [](char32_t c) { return static_cast<int>(unicode::word_break_of(c)); });
  IcuBreaks icu(UBRK_WORD);
  std::size_t positions = 0, differences = 0;
  for (const std::u32string& s : random_strings(groups, 56, kStrings)) {
    const Boundaries ours = to_indices(s, word_boundaries(testing::to_utf8(s)));
    const Boundaries theirs = icu.of(s);
    positions += s.size() + 1;
    if (ours != theirs) {
      ++differences;
      ADD_FAILURE() << "words differ for " << hex(s);
    }
  }
  std::printf("words against ICU %s: %zu strings, %zu positions, %zu differences\n", U_ICU_VERSION,
              std::size_t{kStrings}, positions, differences);
}

// [SECTION] Line breaks

// What the rules read of a pair: the entries around the position, as the line breaker has
// classified them (LB1, LB9, LB10).
struct Pair {
  const RuleContext& x;
  std::size_t i;  // the entry after the position

  C b() const { return x.chars[i - 1].cls; }
  C a() const { return x.chars[i].cls; }
  std::optional<C> before_b() const {
    return i >= 2 ? std::optional(x.chars[i - 2].cls) : std::nullopt;
  }
};

struct KnownLineDifference {
  const char* rule;  // the rule that changed
  bool ours_break;   // what we answer; ICU answers the other way
  std::function<bool(const Pair&)> matches;
};

bool is_hyphen(const ClassifiedChar& e) {
  return e.cls == C::HY || e.code_point == 0x2010;
}
bool quote_of(const ClassifiedChar& e, unicode::GeneralCategory gc) {
  return e.cls == C::QU && unicode::general_category_of(e.code_point) == gc;
}

// Positions where ICU 72 (Unicode 15.0) decides otherwise: rules added or changed since.
const std::vector<KnownLineDifference>& known_line_differences() {
  using GC = unicode::GeneralCategory;
  static const std::vector<KnownLineDifference> table = {
      // Unicode 15.1: an initial quotation mark at a start of text or after an opening
      // punctuation or a space keeps what follows.
      {"LB15a", false,
       [](const Pair& p) {
         const std::size_t q = p.x.last_non_space[p.i - 1];
         return q != kNoIndex && quote_of(p.x.chars[q], GC::Pi);
       }},
      // Unicode 15.1: a final quotation mark before the end or a closing character.
      {"LB15b", false, [](const Pair& p) { return quote_of(p.x.chars[p.i], GC::Pf); }},
      // Unicode 15.1 replaced LB15 (QU SP* × OP), which ICU 72 still applies, by LB15a.
      {"LB15", true,
       [](const Pair& p) {
         const std::size_t q = p.x.last_non_space[p.i - 1];
         return q != kNoIndex && p.x.chars[q].cls == C::QU && p.a() == C::OP;
       }},
      // Unicode 16.0: quotation marks beside East Asian characters allow breaks.
      {"LB19a", true, [](const Pair& p) { return p.a() == C::QU || p.b() == C::QU; }},
      // Unicode 15.1: a word-initial hyphen keeps the letter after it.
      {"LB20a", false,
       [](const Pair& p) { return is_hyphen(p.x.chars[p.i - 1]) && p.a() == C::AL; }},
      // Unicode 15.1 keeps only a hyphen after a Hebrew letter; ICU 72 keeps any BA as well.
      {"LB21a", true, [](const Pair& p) { return p.before_b() == C::HL && p.b() == C::BA; }},
  };
  return table;
}

TEST(IcuDifferential, LineBreaksAgreeOutsideKnownDifferences) {
  const auto groups = pool(
      [](char32_t c) {
        const C ours = unicode::line_break_class_of(c);
        return ours != C::SA && same_general_category(c) && same_pictographic(c) &&
               icu_name(UCHAR_LINE_BREAK, c, U_SHORT_PROPERTY_NAME) ==
                   kLineBreaks[static_cast<int>(ours)] &&
               icu_name(UCHAR_EAST_ASIAN_WIDTH, c, U_SHORT_PROPERTY_NAME) ==
                   kEastAsianWidths[static_cast<int>(unicode::east_asian_width_of(c))];
      },
      [](char32_t c) { return static_cast<int>(unicode::line_break_class_of(c)); });
  IcuBreaks icu(UBRK_LINE);
  RuleContext x;
  std::map<std::string, std::size_t> known;
  std::map<std::string, std::size_t> unknown;
  std::size_t positions = 0, outside = 0;
  auto compare = [&](const std::u32string& s) {
    const std::string text = testing::to_utf8(s);
    std::vector<std::size_t> offsets{0};
    for (const BreakOpportunity& b : line_break_opportunities(text)) offsets.push_back(b.offset);
    const Boundaries ours = to_indices(s, offsets);
    const Boundaries theirs = icu.of(s);
    positions += s.size() + 1;
    if (ours == theirs) return;
    x.build(text);
    for (std::size_t k = 1; k < s.size(); ++k) {
      const bool a = std::find(ours.begin(), ours.end(), k) != ours.end();
      const bool b = std::find(theirs.begin(), theirs.end(), k) != theirs.end();
      if (a == b) continue;
      const std::size_t offset = testing::to_utf8(s.substr(0, k)).size();
      std::size_t i = 0;
      while (i < x.chars.size() && x.chars[i].offset != offset) ++i;
      const KnownLineDifference* rule = nullptr;
      if (i > 0 && i < x.chars.size()) {
        for (const auto& row : known_line_differences()) {
          if (row.ours_break == a && row.matches(Pair{x, i})) {
            rule = &row;
            break;
          }
        }
      }
      if (rule) {
        ++known[rule->rule];
        continue;
      }
      ++outside;
      std::string key = i > 0 && i < x.chars.size()
                            ? std::string(kLineBreaks[int(x.chars[i - 1].cls)]) + " " +
                                  kLineBreaks[int(x.chars[i].cls)]
                            : "merged";
      if (unknown[key]++ < 3) {
        ADD_FAILURE() << "line breaks differ at " << k << " (" << key << ", ours "
                      << (a ? "break" : "none") << ") in " << hex(s);
      }
    }
  };
  for (const std::u32string& s : random_strings(groups, 56, kLineStrings)) compare(s);
  // One text for each row of the table, so that every row is seen to differ.
  for (const std::u32string& s :
       {std::u32string(U"\u201C a"), std::u32string(U"a \u201D"), std::u32string(U"a .5"),
        std::u32string(U"\u4E00\u201C\u4E00"), std::u32string(U"a -b"),
        std::u32string(U"\u05D0\u2003a"), std::u32string(U"$(.5")}) {
    compare(s);
  }
  for (const auto& row : known_line_differences()) {
    EXPECT_GT(known[row.rule], 0u) << row.rule << " is listed but never differs";
  }
  std::printf(
      "line breaks against ICU %s: %zu strings, %zu positions, %zu differences outside "
      "the table\n",
      U_ICU_VERSION, std::size_t{kLineStrings}, positions, outside);
  for (const auto& [rule, n] : known) std::printf("  known difference %s: %zu\n", rule.c_str(), n);
  for (const auto& [pair, n] : unknown) std::printf("  unexplained %s: %zu\n", pair.c_str(), n);
}

}  // namespace
}  // namespace tovu_text::segment
