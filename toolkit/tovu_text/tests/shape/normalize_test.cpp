#include "tovu_text/shape/normalize.h"

#include <algorithm>
#include <set>

#include "tovu_text/tests/ucd_json.h"
#include "tovu_text/unicode/decomposition.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {
namespace {

using testing::code_point;

std::vector<ClusteredCharacter> clustered(const std::u32string& s) {
  std::vector<ClusteredCharacter> out;
  for (std::size_t i = 0; i < s.size(); ++i) out.push_back({i, s[i]});
  return out;
}

std::u32string characters(const std::vector<ClusteredCharacter>& v) {
  std::u32string s;
  for (const auto& c : v) s += c.character;
  return s;
}

std::u32string sequence(const nlohmann::json& j) {
  std::u32string s;
  for (const auto& c : j) s += code_point(c);
  return s;
}

const auto kAll = [](char32_t) { return true; };

// With a font that shows everything, decomposition is NFD and composition is NFC.
TEST(NormalizeTest, AcceptAllFontGivesNfdAndNfc) {
  std::size_t passed = 0, total = 0;
  std::set<char32_t> listed;
  bool part1 = false;
  for (const auto& e : testing::ucd_file("NormalizationTest")) {
    const auto& source = e["sourceSequence"];
    if (source.size() == 1 && source[0].get<std::string>()[0] == '@') {
      part1 = source[0] == "@Part1";
      continue;
    }
    const std::u32string src = sequence(source);
    if (part1) listed.insert(src[0]);
    ++total;
    const auto nfd = characters(normalize_with(clustered(src), kAll, false));
    const auto nfc = characters(normalize_with(clustered(src), kAll, true));
    EXPECT_EQ(nfd, sequence(e["NFDSequence"])) << ::testing::PrintToString(source);
    EXPECT_EQ(nfc, sequence(e["NFCSequence"])) << ::testing::PrintToString(source);
    if (nfd == sequence(e["NFDSequence"]) && nfc == sequence(e["NFCSequence"])) ++passed;
  }
  std::printf("NormalizationTest: %zu of %zu lines pass\n", passed, total);
  // Characters the file does not list are their own NFD and NFC: alone, that means the
  // normaliser finds no decomposition for them.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (listed.contains(c)) continue;
    ASSERT_FALSE(unicode::Decomposition::of(c)) << std::hex << uint32_t(c);
    ASSERT_FALSE(c >= 0xAC00 && c <= 0xD7A3) << std::hex << uint32_t(c);
  }
  EXPECT_EQ(characters(normalize_with({{0, 0x10FFFF}, {1, 0x378}}, kAll, true)),
            U"\U0010FFFF\u0378");
}

struct Font {
  std::set<char32_t> glyphs;
  bool operator()(char32_t c) const { return glyphs.contains(c); }
};

TEST(NormalizeTest, FollowsWhatTheFontShows) {
  struct Case {
    const char* name;
    std::set<char32_t> font;
    std::u32string input;
    std::u32string composed, decomposed;
  };
  const Case cases[] = {
      {"precomposed and parts", {U'e', 0x301, 0xE9}, U"\u00E9", U"\u00E9", U"e\u0301"},
      {"no mark glyph", {U'e', 0xE9}, U"\u00E9", U"\u00E9", U"\u00E9"},
      {"no composite glyph", {U'e', 0x301}, U"\u00E9", U"e\u0301", U"e\u0301"},
      {"nukta is an exclusion",
       {0x915, 0x93C, 0x958},
       U"\u0915\u093C",
       U"\u0915\u093C",
       U"\u0915\u093C"},
      {"singleton not recomposed", {0x3A9, 0x2126}, U"\u2126", U"\u03A9", U"\u03A9"},
      {"hangul LV and T", {0xAC00, 0x11A8}, U"\uAC01", U"\uAC00\u11A8", U"\uAC00\u11A8"},
      {"hangul three jamo",
       {0x1100, 0x1161, 0x11A8},
       U"\uAC01",
       U"\u1100\u1161\u11A8",
       U"\u1100\u1161\u11A8"},
      {"nothing shown", {}, U"\u00E9", U"\u00E9", U"\u00E9"},
  };
  for (const Case& c : cases) {
    Font font{c.font};
    EXPECT_EQ(characters(normalize(clustered(c.input), font, NormalizationMode::Compose)),
              c.composed)
        << c.name;
    EXPECT_EQ(characters(normalize(clustered(c.input), font, NormalizationMode::Decompose)),
              c.decomposed)
        << c.name;
  }
}

TEST(NormalizeTest, ReorderedMarksShareTheBaseCluster) {
  // base, U+0301 (230), U+0323 (220): reordered, all three in the base's cluster
  std::vector<ClusteredCharacter> in{{0, U'a'}, {1, 0x301}, {3, 0x323}};
  std::vector<ClusteredCharacter> want{{0, U'a'}, {0, 0x323}, {0, 0x301}};
  EXPECT_EQ(normalize(in, kAll, NormalizationMode::Decompose), want);
  // Marks already in order keep their clusters.
  std::vector<ClusteredCharacter> ordered{{0, U'a'}, {1, 0x323}, {3, 0x301}};
  EXPECT_EQ(normalize(ordered, kAll, NormalizationMode::Decompose), ordered);
  // Skip changes nothing, not even a decomposable character.
  std::vector<ClusteredCharacter> skip{{0, 0xE9}, {2, 0x301}, {4, 0x323}};
  EXPECT_EQ(normalize(skip, kAll, NormalizationMode::Skip), skip);
  // Decomposed pieces carry their source's cluster.
  std::vector<ClusteredCharacter> pieces{{5, U'e'}, {5, 0x301}};
  EXPECT_EQ(normalize({{5, 0xE9}}, kAll, NormalizationMode::Decompose), pieces);
}

// Runs of marks of every length sort stably by class: short runs by insertion, long ones (a
// hostile text's) by the library's sort.
TEST(NormalizeTest, RunsOfMarksOfAnyLengthSortStably) {
  const char32_t marks[] = {0x301, 0x323, 0x345, 0x300, 0x316, 0x35C};
  for (std::size_t length : {2u, 31u, 32u, 33u, 500u}) {
    std::vector<ClusteredCharacter> in{{0, U'a'}};
    for (std::size_t k = 0; k < length; ++k) {
      in.push_back({k + 1, marks[(k * 7 + length) % std::size(marks)]});
    }
    std::vector<ClusteredCharacter> want = in;
    std::stable_sort(want.begin() + 1, want.end(), [](const auto& a, const auto& b) {
      return unicode::canonical_combining_class_of(a.character) <
             unicode::canonical_combining_class_of(b.character);
    });
    for (auto& c : want) c.cluster = 0;
    EXPECT_EQ(normalize(in, kAll, NormalizationMode::Decompose), want) << length;
  }
}

// Pairs are composed only when their second passes composes_as_second: every composite of the
// database must pass it, or the check would lose a composition.
TEST(NormalizeTest, EveryCompositeSecondIsKnown) {
  for (char32_t x = 0; x <= 0x10FFFF; ++x) {
    auto d = unicode::Decomposition::of(x);
    if (!d || !d->second || compose_pair(d->first, *d->second) != x) continue;
    ASSERT_TRUE(composes_as_second(*d->second)) << std::hex << uint32_t(x);
  }
  for (char32_t v = 0x1161; v < 0x1176; ++v) ASSERT_TRUE(composes_as_second(v));
  for (char32_t t = 0x11A8; t < 0x11C3; ++t) ASSERT_TRUE(composes_as_second(t));
}

// In place, through kept lists, normalisation gives what the allocating form gives, call after
// call with lists left over from other texts.
TEST(NormalizeTest, InPlaceMatchesNormalize) {
  const std::u32string texts[] = {U"a\u0301\u0323b",
                                  U"\uAC01\u1100\u1161x",
                                  U"\u00E9\u2126",
                                  U"plain",
                                  U"",
                                  U"\u0915\u093C\u0958e\u0323\u0302"};
  std::vector<ClusteredCharacter> kept;
  NormalizeScratch scratch;
  for (int round = 0; round < 3; ++round) {
    for (const std::u32string& t : texts) {
      for (auto mode :
           {NormalizationMode::Compose, NormalizationMode::Decompose, NormalizationMode::Skip}) {
        kept = clustered(t);
        normalize_in_place(kept, scratch, kAll, mode);
        EXPECT_EQ(kept, normalize(clustered(t), kAll, mode));
      }
    }
  }
}

}  // namespace
}  // namespace tovu_text::shape
