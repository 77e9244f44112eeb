/*
 * Checks how text is cut into units and how each unit gets a script. units_of builds the bidi
 * paragraph and style runs that split_into_units needs, and the script tests pass the resulting
 * units, with the same text, to resolve_scripts. Offsets are UTF-8 bytes throughout, and an
 * expected unit reads as start, end, style run index and bidi level.
 */
#include "tovu_text/shape/itemize/script_runs.h"

#include <gtest/gtest.h>

#include "tovu_text/shape/itemize/text_units.h"

namespace tovu_text::shape::itemize {
namespace {

using unicode::Script;

// The units of `text` as one paragraph, with style runs starting at `cuts` (0 implied).
std::vector<TextUnit> units_of(std::string_view text, bidi::TextDirection direction,
                               std::vector<std::size_t> cuts = {}) {
  const auto paragraph = bidi::BidiParagraph::create(text, direction);
  std::vector<StyleRun> runs;
  // Cuts become run borders once both ends are added: for the four bytes of e, U+0301 and x, a cut
  // at 1 gives 0, 1, 4 and so the runs 0 to 1 and 1 to 4, numbered 0 and 1. Empty text gives a
  // single empty run.
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(text.size());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    runs.push_back(StyleRun{{}, 400, collection::FontStyle::Normal, cuts[i], cuts[i + 1], i});
  }
  return split_into_units(text, 0, text.size(), paragraph, runs);
}

TEST(TextUnits, ClustersStayWholeUnlessTheRunOrLevelChanges) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> cuts;
    std::vector<TextUnit> units;
  };
  // In the case of the span inside a character, U+00E9 fills bytes 0 to 2 and the cut at 1 falls
  // within it, so that unit keeps run 0 and run 1 begins with x. In the ill-formed case, E2 80 is
  // a cut-off three-byte sequence and forms one unit, while the stray 80 after z forms its own.
  const Case cases[] = {
      {"a mark joins its base", "e\u0301x", {}, {{0, 3, 0, 0}, {3, 4, 0, 0}}},
      {"a span between base and mark", "e\u0301x", {1}, {{0, 1, 0, 0}, {1, 3, 1, 0}, {3, 4, 1, 0}}},
      {"a span inside a character acts at the next one",
       "\u00e9x",
       {1},
       {{0, 2, 0, 0}, {2, 3, 1, 0}}},
      {"CR LF is one unit", "a\r\n", {}, {{0, 1, 0, 0}, {1, 3, 0, 0}}},
      {"an ill-formed sequence is one unit",
       "\xE2\x80z\x80",
       {},
       {{0, 2, 0, 0}, {2, 3, 0, 0}, {3, 4, 0, 0}}},
      {"empty", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(units_of(c.text, bidi::TextDirection::Ltr, c.cuts), c.units);
  }
}

TEST(TextUnits, LevelsComeFromTheParagraph) {
  const std::string text = "ab \u05e9\u05dc";
  const auto units = units_of(text, bidi::TextDirection::Ltr);
  // Three one-byte units, then two Hebrew letters of two bytes each, so unit 3 covers bytes 3 to
  // 5.
  ASSERT_EQ(units.size(), 5u);
  EXPECT_EQ(units[0].level, 0);
  EXPECT_EQ(units[3].level, 1);
  EXPECT_EQ(units[3].start, 3u);
  EXPECT_EQ(units[3].end, 5u);
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ScriptRuns, WeakCharactersBorrowFromTheirSurroundings) {
  const auto L = Script::Latin, G = Script::Greek, H = Script::Hebrew, C = Script::Common,
             K = Script::Katakana, Y = Script::Cyrillic;
  struct Case {
    const char* name;
    std::string text;
    bidi::TextDirection direction;
    std::vector<Script> scripts;  // one per unit; empty to check only `last`
    // Unknown means the last unit's script is not checked on its own.
    Script last = Script::Unknown;
  };
  const auto ltr = bidi::TextDirection::Ltr, rtl = bidi::TextDirection::Rtl;
  // A closing bracket takes the script of the opening one it pairs with, not of the text before
  // it: in the Greek text with (ab), the closing parenthesis is Greek although it follows Latin.
  // The two cases with a space between Hebrew and Latin share one text; the space has level 0 in
  // the left-to-right paragraph, like the Latin, and level 1 in the right-to-left one, like the
  // Hebrew, and goes with the neighbour on its own level.
  const Case cases[] = {
      {"weak only", "12 (3)!", ltr, {C, C, C, C, C, C, C}},
      {"digits between Latin words", "ab 12 cd", ltr, {L, L, L, L, L, L, L, L}},
      {"quotation opening Greek", "\"\u03b1\u03b2", ltr, {G, G, G}},
      {"parentheses around Latin in Greek", "\u03b1 (ab) \u03b2", ltr, {G, G, G, L, L, G, G, G}},
      {"U+232A closes U+3008", "\u03b1\u3008a\u232a", ltr, {G, G, L, G}},
      {"U+3009 closes U+2329", "\u03b1\u2329a\u3009", ltr, {G, G, L, G}},
      {"prolonged sound mark after Katakana", "\u30ab\u30fc", ltr, {K, K}},
      {"prolonged sound mark after Latin by level", "ab\u30fc", ltr, {L, L, L}},
      {"space before Latin, left to right", "\u05e9\u05dc a", ltr, {H, H, L, L}},
      {"space after Hebrew, right to left", "\u05e9\u05dc a", rtl, {H, H, H, L}},
      {"leading weak units take the first script", "1 \u03b1", ltr, {G, G, G}},
      {"a mark keeps the unit's script", "e\u0301.", ltr, {L, L}},
      // 62 Greek brackets and a 63rd after Latin: the closing bracket pairs with the 63rd.
      {"the 63rd bracket is tracked", "\u03b1" + repeat("(", 62) + "a(\u0434)", ltr, {}, L},
      // 63 Greek brackets and a 64th after Latin: the closing bracket skips the untracked
      // 64th and pairs with the 63rd.
      {"the 64th bracket is not", "\u03b1" + repeat("(", 63) + "a(\u0434)", ltr, {}, G},
      {"an unmatched closing bracket", "\u0434)", ltr, {Y, Y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto units = units_of(c.text, c.direction);
    const auto scripts = resolve_scripts(c.text, units);
    // Stops the test on a wrong count, before back() is called below.
    ASSERT_EQ(scripts.size(), units.size());
    if (!c.scripts.empty()) {
      EXPECT_EQ(scripts, c.scripts);
    }
    if (c.last != Script::Unknown) {
      EXPECT_EQ(scripts.back(), c.last);
    }
  }
}

TEST(ScriptRunsDeath, AnEmptyUnitStops) {
  // Built by hand, since splitting even an empty text yields no empty unit.
  const std::vector<TextUnit> units = {{0, 0, 0, 0}};
  EXPECT_DEATH(resolve_scripts("a", units), "units are never empty");
}

}  // namespace
}  // namespace tovu_text::shape::itemize
