// Joining forms, Arabic mark order, and the Arabic shaper on small fonts against HarfBuzz.
#include "tovu_text/shape/arabic_shaper.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tovu_text/shape/arabic_joining.h"
#include "tovu_text/shape/arabic_mark_reordering.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/tests/opentype/font_builder.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::shape {
namespace {

using A = JoiningAction;
using namespace opentype::testing;

std::vector<ClusteredCharacter> chars(std::u32string_view text) {
  std::vector<ClusteredCharacter> out;
  for (std::size_t i = 0; i < text.size(); ++i) out.push_back({i, text[i]});
  return out;
}

TEST(ArabicJoiningTest, ActionsAndJoinedPairs) {
  const char32_t beh = 0x628, alef = 0x627, fatha = 0x64E, hamza = 0x621, tatweel = 0x640;
  const char32_t alaph = 0x710, dalath = 0x715, beth = 0x712;
  struct Case {
    std::u32string text;
    std::vector<A> actions;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
  };
  const Case cases[] = {
      {{beh, beh, beh}, {A::Init, A::Medi, A::Fina}, {{0, 2}, {1, 3}}},
      {{beh, beh, beh, alef}, {A::Init, A::Medi, A::Medi, A::Fina}, {{0, 2}, {1, 3}, {2, 4}}},
      // A transparent mark keeps no action and does not break the joining.
      {{beh, fatha, beh}, {A::Init, A::None, A::Fina}, {{0, 3}}},
      // Alef joins on its right only: the beh after it starts afresh.
      {{alef, beh, beh}, {A::Isol, A::Init, A::Fina}, {{1, 3}}},
      {{beh, hamza, beh}, {A::Isol, A::None, A::Isol}, {}},
      {{tatweel, beh, tatweel}, {A::Init, A::Medi, A::Fina}, {{0, 2}, {1, 3}}},
      {{0x200D, beh}, {A::Init, A::Fina}, {{0, 2}}},
      {{beh, 0x200C, beh}, {A::Isol, A::None, A::Isol}, {}},
      // Alaph: final-3 after dalath or rish, final-2 after a non-joining one, and after a
      // joined letter fina with the medial-2 state next.
      {{dalath, alaph}, {A::Isol, A::Fin3}, {}},
      {{alaph, alaph}, {A::Isol, A::Fin2}, {}},
      {{beth, alaph}, {A::Init, A::Fina}, {{0, 2}}},
      {{beth, alaph, beth}, {A::Init, A::Med2, A::Isol}, {{0, 2}, {1, 3}}},
      {{beth, alaph, alaph}, {A::Init, A::Med2, A::Fin2}, {{0, 2}, {1, 3}}},
  };
  // One analysis for every case, as a plan cache keeps it from call to call.
  JoiningAnalysis result;
  for (const Case& c : cases) {
    analyze_joining(chars(c.text), result);
    std::string where = "case with " + std::to_string(c.text.size()) + " characters starting U+" +
                        std::to_string(static_cast<unsigned>(c.text[0]));
    EXPECT_EQ(result.actions, c.actions) << where;
    EXPECT_EQ(result.joined_pairs, c.pairs) << where;
  }
}

std::u32string repeat(std::u32string_view s, int times) {
  std::u32string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

TEST(ArabicMarkReorderingTest, ShaddaFirstAndModifierMarksToTheFront) {
  struct Case {
    std::u32string text;
    std::u32string reordered;
    bool merged;
  };
  const Case cases[] = {
      // fatha, shadda: shadda first, and the marks' clusters merge.
      {U"\u0628\u064E\u0651", U"\u0628\u0651\u064E", true},
      {U"\u0628\u0651\u064E", U"\u0628\u0651\u064E", false},
      // hamza above (230) after kasra (key 33) comes first.
      {U"\u0628\u0650\u0654", U"\u0628\u0654\u0650", true},
      // hamza below (220) before kasra and the hamza above after both.
      {U"\u0628\u0650\u0655\u0654", U"\u0628\u0655\u0654\u0650", true},
      // An ordinary 230 mark stays after the vowel.
      {U"\u0628\u0650\u0653", U"\u0628\u0650\u0653", false},
      // A run too long to sort by insertion sorts alike.
      {U"\u0628" + repeat(U"\u064E\u0651", 20), U"\u0628" + repeat(U"\u0651", 20) + repeat(U"\u064E", 20),
       true},
  };
  // One scratch for every case, as a plan cache keeps it from call to call.
  ArabicMarkScratch scratch;
  for (const Case& c : cases) {
    auto characters = chars(c.text);
    GlyphBuffer buffer;
    for (const auto& ch : characters) {
      GlyphInfo info;
      info.cluster = ch.cluster;
      info.glyph = static_cast<GlyphId>(ch.character);
      buffer.infos.push_back(info);
    }
    reorder_arabic_marks(characters, buffer, scratch);
    std::u32string got;
    for (const auto& info : buffer.infos) got += static_cast<char32_t>(info.glyph);
    EXPECT_EQ(got, c.reordered);
    EXPECT_EQ(buffer.infos.back().cluster == buffer.infos[1].cluster && buffer.infos[1].cluster == 1,
              c.merged);
  }
}

TEST(ArabicShaperTest, ScriptsThatJoinTakeTheArabicShaper) {
  for (auto s : {unicode::Script::Arabic, unicode::Script::Syriac, unicode::Script::Nko,
                 unicode::Script::Mongolian}) {
    EXPECT_NE(dynamic_cast<const ArabicShaper*>(&shaper_for_script(s)), nullptr);
  }
  EXPECT_NE(dynamic_cast<const DefaultShaper*>(&shaper_for_script(unicode::Script::Hebrew)),
            nullptr);
}

// Glyph 1 alaph, 2 dalath, 3 beth, 4 a mark (U+0730); each feature substitutes the three letters
// by the glyph its offset further (fina +10, medi +20, init +30, fin2 +40, fin3 +50).
struct JoiningFont {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::optional<Font> font;
  std::unique_ptr<testing::HbFont> hb;

  explicit JoiningFont(const std::vector<std::pair<std::string, std::uint16_t>>& forms) {
    std::vector<FeatureSpec> features;
    std::vector<LookupSpec> lookups;
    for (const auto& [tag, offset] : forms) {
      Offsets single;
      single.b.u16(2);
      single.off16(coverage1({1, 2, 3}));
      single.b.u16(3);
      for (std::uint16_t g : {1, 2, 3}) single.b.u16(g + offset);
      features.push_back({tag, {static_cast<std::uint16_t>(lookups.size())}});
      lookups.push_back({1, 0, {single.finish()}});
    }
    // Script tags sorted, as readers that search the list expect.
    auto gsub = layout_table({{"mong"}, {"nko "}, {"syrc"}}, features, lookups);
    auto gdef = gdef_table(class_def2({{1, 3, 1}, {4, 4, 3}, {5, 60, 1}}));
    bytes = std::make_shared<const std::vector<std::uint8_t>>(layout_font(
        80,
        {{0x710, 1}, {0x715, 2}, {0x712, 3}, {0x730, 4}, {0x7CA, 3}, {0x1820, 3}, {0x5D0, 3}},
        {{"GDEF", gdef}, {"GSUB", gsub}}));
    font = *Font::parse(FontData::from_shared(bytes), 0);
    hb = std::make_unique<testing::HbFont>(*bytes);
  }

  // Ours, after checking it against HarfBuzz: equal, or different where we depart on purpose.
  std::vector<GlyphId> shape(std::u32string_view text, unicode::Script script, bool rtl,
                             bool like_harfbuzz = true) const {
    std::string utf8;
    for (char32_t c : text) common::utf8::append(utf8, c);
    ShapePlanCache cache;
    ShapeRequest r{0, utf8.size(), utf8, {}, *font, script, std::nullopt, rtl};
    auto ours = shape_with_cache(r, cache).glyphs;
    auto theirs = testing::hb_shape_text(*hb, utf8, script, rtl, {});
    EXPECT_EQ(testing::exactly_equal(ours, theirs), like_harfbuzz)
        << testing::describe(ours, theirs);
    std::vector<GlyphId> out;
    for (const auto& g : ours) out.push_back(g.glyph);
    if (rtl) std::reverse(out.begin(), out.end());
    return out;
  }
};

TEST(ArabicShaperTest, SyriacFormsFallBackToFinaAndMissingMediStaysNominal) {
  const std::u32string alaph_after_dalath = U"\u0715\u0710";  // fin3
  const std::u32string alaph_alone_after = U"\u0710\u0710";   // fin2
  const std::u32string three_beths = U"\u0712\u0712\u0712";
  JoiningFont all({{"fina", 10}, {"medi", 20}, {"init", 30}, {"fin2", 40}, {"fin3", 50}});
  EXPECT_EQ(all.shape(alaph_after_dalath, unicode::Script::Syriac, true),
            (std::vector<GlyphId>{2, 51}));
  EXPECT_EQ(all.shape(alaph_alone_after, unicode::Script::Syriac, true),
            (std::vector<GlyphId>{1, 41}));
  EXPECT_EQ(all.shape(three_beths, unicode::Script::Syriac, true),
            (std::vector<GlyphId>{33, 23, 13}));

  // Without fin2 and fin3 the alaph takes its fina form; HarfBuzz leaves it nominal.
  JoiningFont plain({{"fina", 10}, {"init", 30}});
  EXPECT_EQ(plain.shape(alaph_after_dalath, unicode::Script::Syriac, true, false),
            (std::vector<GlyphId>{2, 11}));
  EXPECT_EQ(plain.shape(alaph_alone_after, unicode::Script::Syriac, true, false),
            (std::vector<GlyphId>{1, 11}));
  EXPECT_EQ(plain.shape(three_beths, unicode::Script::Syriac, true),
            (std::vector<GlyphId>{33, 3, 13}));
  // N'Ko and Mongolian join too; Hebrew does not.
  EXPECT_EQ(all.shape(U"\u07CA\u07CA", unicode::Script::Nko, true),
            (std::vector<GlyphId>{33, 13}));
  EXPECT_EQ(all.shape(U"\u1820\u1820", unicode::Script::Mongolian, false),
            (std::vector<GlyphId>{33, 13}));
  EXPECT_EQ(all.shape(U"\u05D0\u05D0", unicode::Script::Hebrew, true),
            (std::vector<GlyphId>{3, 3}));
}

}  // namespace
}  // namespace tovu_text::shape
