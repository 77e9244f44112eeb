/*
 * Holds the character lookups of the text engine against the pinned Unicode database, code point
 * by code point. Most tests fill a vector with one expected number per code point from the JSON
 * files, layer by layer where several files or defaults apply, and pass it to expect_everywhere
 * with the lookup. Value names become numbers through ordered name lists, so these tests also pin
 * the numbering of the enumerators. Scripts are compared by tag, and brackets, mirrors and
 * decompositions through maps. The last test needs no files: it compares the quick lookups with
 * their plain counterparts.
 */
#include "tovu_text/unicode/properties.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tovu_text/tests/ucd_json.h"
#include "tovu_text/tests/unicode/value_names.h"
#include "tovu_text/unicode/bidi_brackets.h"
#include "tovu_text/unicode/bidi_mirroring.h"
#include "tovu_text/unicode/decomposition.h"
#include "tovu_text/unicode/line_break_class.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::unicode {
namespace {

using testing::code_point;
using testing::for_each_in_ranges;
using testing::hex;
using testing::ucd_file;
using namespace testing::value_names;

// The last code point itself, so tables need kLast + 1 entries and loops run with <=.
constexpr char32_t kLast = 0x10FFFF;

// The position in the list is the number of the value: "Cn" in kGeneralCategories gives 29. An
// unknown name fails the test but still returns names.size(), one past the last valid number, so
// the caller goes on.
int index_in(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  EXPECT_NE(it, names.end()) << name;
  return static_cast<int>(it - names.begin());
}

// Expected values of a range file, `fallback` where no entry covers a code point.
std::vector<int> expected(const std::string& file, const std::string& key,
                          const std::vector<std::string>& names, const std::string& fallback) {
  // The fallback is written before the entries, so an entry replaces it, and a later entry wins
  // over an earlier one for the same code point.
  std::vector<int> v(kLast + 1, index_in(names, fallback));
  for_each_in_ranges(ucd_file(file),
                     [&](char32_t c, const auto& e) { v[c] = index_in(names, e[key]); });
  return v;
}

// ASSERT stops at the first difference, since one shifted table could otherwise report over a
// million failures. It leaves just this helper, so the calling test still goes on to its next
// property.
template <class Fn>
void expect_everywhere(const std::vector<int>& want, Fn fn, const char* what) {
  for (char32_t c = 0; c <= kLast; ++c)
    ASSERT_EQ(static_cast<int>(fn(c)), want[c]) << what << " of U+" << std::hex << uint32_t(c);
}

TEST(UnicodePropertiesTest, OneByteTablesMatchDatabaseEverywhere) {
  expect_everywhere(
      expected("extracted/DerivedGeneralCategory", "category", kGeneralCategories, "Cn"),
      general_category_of, "general category");
  expect_everywhere(expected("EastAsianWidth", "width", kEastAsianWidths, "N"), east_asian_width_of,
                    "east asian width");
  expect_everywhere(expected("auxiliary/WordBreakProperty", "property", kWordBreaks, "Other"),
                    word_break_of, "word break");
  expect_everywhere(expected("LineBreak", "lineBreakProperty", kLineBreaks, "XX"),
                    line_break_class_of, "line break");

  // Combining classes are numbers already, stored as strings in the file, so they need no name
  // list. A code point the file leaves out has class 0.
  std::vector<int> ccc(kLast + 1, 0);
  for_each_in_ranges(ucd_file("extracted/DerivedCombiningClass"), [&](char32_t c, const auto& e) {
    ccc[c] = std::stoi(e["combiningClass"].template get<std::string>());
  });
  expect_everywhere(ccc, canonical_combining_class_of, "combining class");

  // This name list is made from the file itself. The set drops repeats and sorts the names;
  // "Other" is then moved from its alphabetical place to the front, so that it gets 0 and the
  // remaining names count up from 1.
  std::set<std::string> isc_names{"Other"};
  auto isc_file = ucd_file("IndicSyllabicCategory");
  for (const auto& e : isc_file) isc_names.insert(e["syllabicCategory"].get<std::string>());
  std::vector<std::string> isc(isc_names.begin(), isc_names.end());  // alphabetical
  isc.erase(std::find(isc.begin(), isc.end(), "Other"));
  isc.insert(isc.begin(), "Other");
  // "Other" and 36 names. A category added to the database would shift the numbers of the names
  // sorted after it, and this count reports that before the long comparison does.
  ASSERT_EQ(isc.size(), 37u);
  expect_everywhere(expected("IndicSyllabicCategory", "syllabicCategory", isc, "Other"),
                    indic_syllabic_category_of, "indic syllabic category");
}

// The derived file lists every joining character and every transparent one; ArabicShaping's own
// entries must agree with it, and what neither lists is non-joining unless Mn, Me or Cf.
TEST(UnicodePropertiesTest, JoiningTypesMatchDatabaseEverywhere) {
  // This order gives U the number 0 and T the number 5, which the rule for unlisted code points
  // below uses as bare numbers.
  const std::vector<std::string> types = {"U", "L", "R", "D", "C", "T"};
  // -1 marks a code point that no file has listed yet. Starting from 0 would make it look like one
  // listed as U.
  std::vector<int> want(kLast + 1, -1);
  for_each_in_ranges(ucd_file("extracted/DerivedJoiningType"),
                     [&](char32_t c, const auto& e) { want[c] = index_in(types, e["type"]); });
  for (const auto& e : ucd_file("ArabicShaping")) {
    char32_t c = code_point(e["codepoint"]);
    int type = index_in(types, e["type"]);
    // An entry that the derived file lacks takes its type from here, and the check after it then
    // holds by itself. For the others the check compares the two files.
    if (want[c] < 0) want[c] = type;
    ASSERT_EQ(want[c], type) << "U+" << std::hex << uint32_t(c);
  }
  for (char32_t c = 0; c <= kLast; ++c) {
    if (want[c] >= 0) continue;
    // The rule takes the category from the engine's own lookup, which the first test compares with
    // the database.
    auto gc = general_category_of(c);
    bool transparent =
        gc == GeneralCategory::Mn || gc == GeneralCategory::Me || gc == GeneralCategory::Cf;
    want[c] = transparent ? 5 : 0;
  }
  expect_everywhere(want, joining_type_of, "joining type");
  // Spot values that the shapers lean on.
  EXPECT_EQ(joining_type_of(0x0628), JoiningType::D);  // beh
  EXPECT_EQ(joining_type_of(0x0627), JoiningType::R);  // alef
  EXPECT_EQ(joining_type_of(0x0640), JoiningType::C);  // tatweel
  // The zero width joiner causes joining like the tatweel, though it is a format character, which
  // the rule above would have made T if no file listed it.
  EXPECT_EQ(joining_type_of(0x200D), JoiningType::C);
  EXPECT_EQ(joining_type_of(0x064E), JoiningType::T);  // fatha
  EXPECT_EQ(joining_type_of(0x0041), JoiningType::U);
}

// Three files are laid over one another, and their order matters: the grapheme break values, then
// the pictographs, then the consonants and linkers, which replace what stood there.
TEST(UnicodePropertiesTest, GraphemeClassesMergeThreeProperties) {
  std::vector<int> want =
      expected("auxiliary/GraphemeBreakProperty", "property", kGraphemeBreaks, "Other");
  for_each_in_ranges(ucd_file("emoji/emoji-data"), [&](char32_t c, const auto& e) {
    if (e["property"] == "Extended_Pictographic") {
      // A pictograph must still be Other, number 0, at this point. Otherwise the merged table
      // would lose a grapheme break value by taking the new one.
      ASSERT_EQ(want[c], 0) << std::hex << uint32_t(c);
      want[c] = index_in(kGraphemeBreaks, "Extended_Pictographic");
    }
  });
  for_each_in_ranges(ucd_file("DerivedCoreProperties"), [&](char32_t c, const auto& e) {
    // Entries with the value Extend are left out, so those code points keep the grapheme break
    // value they have. U+094D comes in as Extend and turns into the linker class; U+0915 turns
    // from Other into a consonant.
    if (e["property"] != "InCB" || e["syllabicCategory"] == "Extend") return;
    // The prefix builds the names used in the list: "Linker" becomes "InCB_Linker", number 16.
    want[c] =
        index_in(kGraphemeBreaks, "InCB_" + e["syllabicCategory"].template get<std::string>());
  });
  expect_everywhere(want, grapheme_cluster_break_of, "grapheme break");
  EXPECT_EQ(grapheme_cluster_break_of(0x094D), GraphemeClusterBreak::Linker);  // Devanagari virama
  EXPECT_EQ(grapheme_cluster_break_of(0x0BCD),
            GraphemeClusterBreak::Extend);  // Tamil: not a linker
  EXPECT_EQ(grapheme_cluster_break_of(0x0915), GraphemeClusterBreak::Consonant);
  EXPECT_EQ(grapheme_cluster_break_of(0x200C), GraphemeClusterBreak::Extend);
}

TEST(UnicodePropertiesTest, BidiClassesWithDefaultsOfUnassignedRanges) {
  // Defaults the database states in comments (the @missing lines of DerivedBidiClass.txt).
  struct Default {
    // Both ends belong to the range, as the loop below runs with <=.
    char32_t first, last;
    const char* cls;
  };
  const Default defaults[] = {
      {0x0590, 0x05FF, "R"},    {0x0600, 0x07BF, "AL"},   {0x07C0, 0x085F, "R"},
      {0x0860, 0x08FF, "AL"},   {0x20A0, 0x20CF, "ET"},   {0xFB1D, 0xFB4F, "R"},
      {0xFB50, 0xFDCF, "AL"},   {0xFDF0, 0xFDFF, "AL"},   {0xFE70, 0xFEFF, "AL"},
      {0x10800, 0x10CFF, "R"},  {0x10D00, 0x10D3F, "AL"}, {0x10D40, 0x10EBF, "R"},
      {0x10EC0, 0x10EFF, "AL"}, {0x10F00, 0x10F2F, "R"},  {0x10F30, 0x10F6F, "AL"},
      {0x10F70, 0x10FFF, "R"},  {0x1E800, 0x1EC6F, "R"},  {0x1EC70, 0x1ECBF, "AL"},
      {0x1ECC0, 0x1ECFF, "R"},  {0x1ED00, 0x1ED4F, "AL"}, {0x1ED50, 0x1EDFF, "R"},
      {0x1EE00, 0x1EEFF, "AL"}, {0x1EF00, 0x1EFFF, "R"},
  };
  // Three layers: 0, which is L, everywhere, then the defaults of the ranges above, then the
  // classes the file lists.
  std::vector<int> want(kLast + 1, 0);
  for (const Default& d : defaults)
    for (char32_t c = d.first; c <= d.last; ++c) want[c] = index_in(kBidiClasses, d.cls);
  // Listed classes come last, so that they win over a default. U+0660, an Arabic digit, lies in a
  // range whose default is AL but ends up as AN.
  for_each_in_ranges(ucd_file("extracted/DerivedBidiClass"), [&](char32_t c, const auto& e) {
    want[c] = index_in(kBidiClasses, e["class"]);
  });
  expect_everywhere(want, bidi_class_of, "bidi class");
  EXPECT_EQ(bidi_class_of(0x05FF), BidiClass::R);   // unassigned, Hebrew block
  EXPECT_EQ(bidi_class_of(0xFDD0), BidiClass::BN);  // noncharacter
  // A value past the last code point gets the answer of the last one.
  EXPECT_EQ(bidi_class_of(0x110000), bidi_class_of(0x10FFFF));
}

// Scripts gives long names and ScriptExtensions gives short tags, so the long names are turned
// into tags first and the comparison runs on tags rather than on enumerator numbers.
TEST(UnicodePropertiesTest, ScriptsAndExtensionsMatchDatabase) {
  std::map<std::string, std::string> tag_of;
  for (const auto& e : ucd_file("PropertyValueAliases"))
    if (e["property"] == "sc") tag_of[e["longName"]] = e["shortName"];
  std::vector<std::string> want(kLast + 1, "Zzzz");
  // at() throws on a long name without an alias, where operator[] would quietly add an empty tag.
  for_each_in_ranges(ucd_file("Scripts"),
                     [&](char32_t c, const auto& e) { want[c] = tag_of.at(e["script"]); });
  std::vector<std::set<std::string>> ext(kLast + 1);
  for_each_in_ranges(ucd_file("ScriptExtensions"), [&](char32_t c, const auto& e) {
    // One entry can hold several tags with spaces between them, as in "Beng Deva"; the loop adds
    // them one by one.
    std::istringstream in(e["extension"].template get<std::string>());
    for (std::string t; in >> t;) ext[c].insert(t);
  });
  for (char32_t c = 0; c <= kLast; ++c) {
    ASSERT_EQ(script_tag(script_of(c)), want[c]) << std::hex << uint32_t(c);
    std::set<std::string> got;
    auto list = script_extensions_of(c);
    // The order is checked on the list itself, because the set built from it below sorts and would
    // hide a wrong order.
    ASSERT_TRUE(std::is_sorted(list.begin(), list.end())) << std::hex << uint32_t(c);
    for (Script s : list) got.insert(std::string(script_tag(s)));
    // A code point without an entry in ScriptExtensions must get a list with just its own script.
    ASSERT_EQ(got, ext[c].empty() ? std::set<std::string>{want[c]} : ext[c])
        << std::hex << uint32_t(c);
  }
  // The numbering others rely on: weak scripts first, then by long name.
  EXPECT_EQ(static_cast<int>(Script::Adlam), 3);
  EXPECT_EQ(static_cast<int>(Script::Ahom), 4);
  EXPECT_EQ(static_cast<int>(Script::AnatolianHieroglyphs), 5);
  EXPECT_EQ(static_cast<int>(Script::Arabic), 6);
  // The last script by name has the number kScriptCount - 1, so a script put in or left out
  // anywhere before it shows here.
  EXPECT_EQ(static_cast<int>(Script::ZanabazarSquare), 170);
  EXPECT_EQ(kScriptCount, 171);
  EXPECT_FALSE(is_real_script(Script::Inherited));
  EXPECT_TRUE(is_real_script(Script::Latin));
  EXPECT_EQ(script_of(0x110000), Script::Unknown);
}

TEST(UnicodePropertiesTest, BracketAndMirroringTablesMatchDatabase) {
  std::map<char32_t, std::pair<char32_t, bool>> brackets;
  for (const auto& e : ucd_file("BidiBrackets"))
    brackets[code_point(e["codepoint"])] = {code_point(e["bracket"]), e["type"] == "c"};
  std::map<char32_t, char32_t> mirrors;
  // Kept in a variable because items() refers to the object it is called on, and a temporary would
  // not live through the loop.
  const nlohmann::json mirroring = ucd_file("BidiMirroring");
  // This file is one object whose keys are the code points in hex, so the key goes through hex()
  // and the value through code_point().
  for (const auto& [from, to] : mirroring.items()) mirrors[hex(from)] = code_point(to);
  ASSERT_EQ(brackets.size(), 128u);
  ASSERT_EQ(mirrors.size(), 428u);
  for (char32_t c = 0; c <= kLast; ++c) {
    auto b = BidiBracket::of(c);
    auto want_b = brackets.find(c);
    // Comparing presence catches both a missing entry and one the database does not have.
    ASSERT_EQ(b.has_value(), want_b != brackets.end()) << std::hex << uint32_t(c);
    if (b) {
      EXPECT_EQ(b->pair, want_b->second.first);
      EXPECT_EQ(b->closing, want_b->second.second);
    }
    auto m = bidi_mirroring_glyph(c);
    auto want_m = mirrors.find(c);
    ASSERT_EQ(m.has_value(), want_m != mirrors.end()) << std::hex << uint32_t(c);
    if (m) {
      EXPECT_EQ(*m, want_m->second);
    }
  }
}

// Collects the excluded characters and the canonical mappings first, then walks the code points
// once to check taking apart and putting together, and last checks which characters can be the
// second of a pair.
TEST(UnicodePropertiesTest, CanonicalDecompositionsAndCompositionsMatchDatabase) {
  std::set<char32_t> excluded;
  for_each_in_ranges(ucd_file("DerivedNormalizationProps"), [&](char32_t c, const auto& e) {
    if (e["property"] == "Full_Composition_Exclusion") excluded.insert(c);
  });
  std::map<char32_t, std::vector<char32_t>> canonical;
  for (const auto& e : ucd_file("UnicodeData")) {
    if (!e.contains("characterDecompositionMapping")) continue;
    std::string m = e["characterDecompositionMapping"];
    // A mapping that starts with a tag, such as <compat>, is a compatibility mapping and not a
    // canonical one.
    if (m[0] == '<') continue;
    std::istringstream in(m);
    // "0065 0301", the mapping of U+00E9, becomes the two parts 0065 and 0301.
    for (std::string w; in >> w;) canonical[code_point(e["codepoint"])].push_back(hex(w));
  }
  std::size_t compositions = 0;
  for (char32_t c = 0; c <= kLast; ++c) {
    auto d = Decomposition::of(c);
    auto it = canonical.find(c);
    // Hangul syllables have no mapping in UnicodeData, as theirs follows from arithmetic, so the
    // lookup has to return nothing for them too.
    ASSERT_EQ(d.has_value(), it != canonical.end()) << std::hex << uint32_t(c);
    if (!d) continue;
    const auto& parts = it->second;
    EXPECT_EQ(d->first, parts[0]);
    EXPECT_EQ(d->second.has_value(), parts.size() == 2);
    // A mapping to a single character, such as U+212B to U+00C5, has no pair that could be put
    // together again.
    if (parts.size() != 2) continue;
    EXPECT_EQ(d->second, parts[1]);
    auto composed = canonical_composition(parts[0], parts[1]);
    // Excluded characters come apart but must not be composed; the other pairs must lead back to
    // the very character they came from.
    if (excluded.contains(c)) {
      EXPECT_FALSE(composed) << std::hex << uint32_t(c);
    } else {
      EXPECT_EQ(composed, c) << std::hex << uint32_t(c);
      ++compositions;
    }
  }
  EXPECT_EQ(canonical.size(), 2081u);
  EXPECT_EQ(compositions, 961u);
  // The lookup must say yes for exactly those characters that stand second in a pair that
  // composes; seconds found just in excluded pairs do not count.
  std::set<char32_t> seconds;
  for (const auto& [c, parts] : canonical) {
    if (parts.size() == 2 && !excluded.contains(c)) seconds.insert(parts[1]);
  }
  for (char32_t c = 0; c <= kLast; ++c)
    ASSERT_EQ(is_composition_second(c), seconds.contains(c)) << std::hex << uint32_t(c);
  EXPECT_FALSE(canonical_composition(0x0915, 0x093C));  // an exclusion
  // No character has this pair as its mapping.
  EXPECT_FALSE(canonical_composition(U'e', U'e'));
}

// The bitmaps in front of the searches may only turn away what the search would not find.
TEST(UnicodePropertiesTest, QuickRejectsAnswerAsTheSearchesEverywhere) {
  // Goes one past the last code point, so that the quick lookups are also asked about a value
  // outside the range.
  for (char32_t c = 0; c <= kLast + 1; ++c) {
    const auto d = Decomposition::of(c), plain_d = plain::decomposition_of(c);
    ASSERT_EQ(d.has_value(), plain_d.has_value()) << std::hex << uint32_t(c);
    if (d) {
      ASSERT_EQ(d->first, plain_d->first);
      ASSERT_EQ(d->second, plain_d->second);
    }
    ASSERT_EQ(is_composition_second(c), plain::is_composition_second(c)) << std::hex << uint32_t(c);
    ASSERT_EQ(bidi_mirroring_glyph(c), plain::bidi_mirroring_glyph(c)) << std::hex << uint32_t(c);
  }
}

}  // namespace
}  // namespace tovu_text::unicode
