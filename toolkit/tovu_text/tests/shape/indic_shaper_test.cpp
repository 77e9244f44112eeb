// Indic categories and syllables, and the Indic shaper on a small Devanagari face against
// HarfBuzz: reph, below and half forms, the i-matra, joiners and dotted circles.
#include "tovu_text/shape/indic_shaper.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tovu_text/shape/indic_config.h"
#include "tovu_text/shape/indic_syllables.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/tests/opentype/font_builder.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::shape {
namespace {

using namespace opentype::testing;
using C = IndicCategory;
using K = SyllableKind;

TEST(IndicCategoriesTest, FixedCharactersAndSyllabicCategories) {
  const std::pair<char32_t, C> cases[] = {
      {0x0915, C::Consonant},       {0x0930, C::Ra},          {0x0CB0, C::Ra},
      {0x094D, C::Halant},          {0x0CCD, C::Halant},      {0x093F, C::Matra},
      {0x0903, C::SyllableModifier}, {0x0902, C::SyllableModifier}, {0x093C, C::Nukta},
      {0x0905, C::Vowel},           {0x0D4E, C::Repha},       {0x00A0, C::Placeholder},
      {0x25CC, C::DottedCircle},    {0x200C, C::NonJoiner},   {0x200D, C::Joiner},
      {0x093D, C::Symbol},          {0x0041, C::Other},       {0x0953, C::SyllableModifier},
  };
  for (auto [c, want] : cases) {
    EXPECT_EQ(indic_category_of(c), want) << std::hex << static_cast<unsigned>(c);
  }
}

std::vector<IndicSyllable> syllables(std::u32string_view text) {
  std::vector<IndicCategory> k;
  for (char32_t c : text) k.push_back(indic_category_of(c));
  return find_indic_syllables(k);
}

TEST(IndicSyllablesTest, GrammarSplitsRuns) {
  struct Case {
    std::u32string text;
    std::vector<IndicSyllable> want;
  };
  const Case cases[] = {
      // Ka Halant Ssa with a matra and a visarga: one consonant syllable.
      {U"\u0915\u094D\u0937\u093F\u0903", {{0, 5, K::Consonant}}},
      // Ra Halant Ka; then Ka Halant ZWJ, whose halant group stays at its end.
      {U"\u0930\u094D\u0915\u0915\u094D\u200D", {{0, 3, K::Consonant}, {3, 6, K::Consonant}}},
      // A vowel with a candrabindu, then a lone matra: broken.
      {U"\u0905\u0901\u093F", {{0, 2, K::Vowel}, {2, 3, K::Broken}}},
      {U"\u25CC\u093F", {{0, 2, K::Standalone}}},
      {U"\u00A0\u093F", {{0, 2, K::Standalone}}},
      {U"\u093D\u0951", {{0, 2, K::Symbol}}},
      {U"A\u0915", {{0, 1, K::NonIndic}, {1, 2, K::Consonant}}},
      // Halant ZWNJ ends a syllable.
      {U"\u0915\u094D\u200C\u0937", {{0, 3, K::Consonant}, {3, 4, K::Consonant}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(syllables(c.text), c.want) << "text of " << c.text.size();
  }
}

// A small Indic face: forms are ligatures (or, with no further glyphs, single substitutions)
// listed per feature in lookup order; glyphs 1 to 4 and 9 up are base glyphs, 5 to 8 marks.
struct Form {
  std::string feature;
  std::uint16_t first;
  std::vector<std::uint16_t> rest;
  std::uint16_t glyph;
};

struct IndicFace {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::optional<Font> font;
  std::unique_ptr<testing::HbFont> hb;
  unicode::Script script;

  IndicFace(const std::string& script_tag, unicode::Script s,
            const std::map<char32_t, std::uint16_t>& cmap, const std::vector<Form>& forms)
      : script(s) {
    auto subtable = [](const Form& f) {
      if (f.rest.empty()) {
        Offsets sub;  // single substitution, format 2
        sub.b.u16(2);
        sub.off16(coverage1({f.first}));
        sub.b.u16(1).u16(f.glyph);
        return sub.finish();
      }
      Be lig;
      lig.u16(f.glyph).u16(f.rest.size() + 1);
      for (auto g : f.rest) lig.u16(g);
      Offsets set;
      set.b.u16(1);
      set.off16(lig.bytes);
      Offsets sub;
      sub.b.u16(1);
      sub.off16(coverage1({f.first}));
      sub.b.u16(1);
      sub.off16(set.finish());
      return sub.finish();
    };
    std::vector<LookupSpec> lookups;
    std::map<std::string, std::vector<std::uint16_t>> by_tag;  // sorted, as the list wants
    for (const Form& f : forms) {
      by_tag[f.feature].push_back(static_cast<std::uint16_t>(lookups.size()));
      lookups.push_back({f.rest.empty() ? std::uint16_t{1} : std::uint16_t{4}, 0, {subtable(f)}});
    }
    std::vector<FeatureSpec> features;
    for (const auto& [tag, indices] : by_tag) features.push_back({tag, indices});
    auto gsub = layout_table({{script_tag}}, features, lookups);
    auto gdef = gdef_table(class_def2({{1, 4, 1}, {5, 8, 3}, {9, 30, 1}}));
    bytes = std::make_shared<const std::vector<std::uint8_t>>(
        layout_font(40, cmap, {{"GDEF", gdef}, {"GSUB", gsub}}));
    font = *Font::parse(FontData::from_shared(bytes), 0);
    hb = std::make_unique<testing::HbFont>(*bytes);
  }

  std::vector<GlyphId> shape(std::u32string_view text) const { return shape(text, script); }

  std::vector<GlyphId> shape(std::u32string_view text, unicode::Script as) const {
    std::string utf8;
    for (char32_t c : text) common::utf8::append(utf8, c);
    ShapePlanCache cache;
    ShapeRequest r{0, utf8.size(), utf8, {}, *font, as, std::nullopt, false};
    auto ours = shape_with_cache(r, cache).glyphs;
    auto theirs = testing::hb_shape_text(*hb, utf8, as, false, {});
    EXPECT_TRUE(testing::exactly_equal(ours, theirs)) << testing::describe(ours, theirs);
    std::vector<GlyphId> out;
    for (const auto& g : ours) out.push_back(g.glyph);
    return out;
  }
};

// Glyphs: 1 Ka, 2 Ssa, 3 Ya, 4 Ra, 5 Halant, 6 i-matra, 7 aa-matra, 8 visarga, 9 U+25CC, 10
// space; ligatures: 20 reph (Ra Halant, rphf), 21 half Ka (Ka Halant, half), 22 below Ssa
// (Halant Ssa, blwf), 23 Ka with i-matra ("pres", only reached when the matra follows Ka).
IndicFace devanagari_face(bool with_circle, std::vector<Form> extra = {}) {
  std::map<char32_t, std::uint16_t> cmap = {{0x0915, 1}, {0x0937, 2}, {0x092F, 3}, {0x0930, 4},
                                            {0x094D, 5}, {0x093F, 6}, {0x093E, 7}, {0x0903, 8},
                                            {U' ', 10}};
  if (with_circle) cmap[0x25CC] = 9;
  std::vector<Form> forms = {{"rphf", 4, {5}, 20}, {"blwf", 5, {2}, 22}, {"half", 1, {5}, 21}};
  forms.insert(forms.end(), extra.begin(), extra.end());
  forms.push_back({"pres", 6, {1}, 23});
  return IndicFace("dev2", unicode::Script::Devanagari, cmap, forms);
}

struct ShapeCase {
  std::u32string text;
  std::vector<GlyphId> want;
};

void expect_shapes(const IndicFace& face, std::span<const ShapeCase> cases) {
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(face.shape(c.text), c.want) << "text of " << c.text.size();
  }
}

TEST(IndicShaperTest, ReorderingOnASmallFace) {
  const IndicFace face = devanagari_face(true);
  const ShapeCase cases[] = {
      // The reph goes after the base.
      {U"\u0930\u094D\u0915", {1, 20}},
      {U"\u0930\u094D\u0915\u093E", {1, 7, 20}},
      // Ra Halant alone: no reph, Ra is the base.
      {U"\u0930\u094D", {4, 5}},
      // Ssa takes its below form; Ka stays the base.
      {U"\u0915\u094D\u0937", {1, 22}},
      // The i-matra goes in front of the half Ka it was sorted before.
      {U"\u0915\u094D\u092F\u093F", {6, 21, 3}},
      // ZWNJ keeps Ka whole.
      {U"\u0915\u094D\u200C\u0937", {1, 5, 10, 2}},
      // Consonant Halant ZWJ: the consonant is pre-base and takes its half form.
      {U"\u0915\u094D\u200D", {21, 10}},
      // A lone matra and a lone visarga get a dotted circle.
      {U"\u093F", {6, 9}},
      {U"\u0915 \u0903", {1, 10, 9, 8}},
  };
  expect_shapes(face, cases);
  // A Malayalam dot reph written before a lone matra goes in front of the dotted circle, which
  // is its base, and then after it like any reph. The face has neither: both are glyph 0.
  EXPECT_EQ(face.shape(U"\u0D4E\u0D3F", unicode::Script::Malayalam),
            (std::vector<GlyphId>{9, 0, 0}));
  const IndicFace no_circle = devanagari_face(false);
  EXPECT_EQ(no_circle.shape(U"\u093F"), (std::vector<GlyphId>{6}));
}

// "init" (i-matra to glyph 24) reaches a pre-base matra only where its syllable starts a word.
TEST(IndicShaperTest, InitOnlyAtAWordStart) {
  const IndicFace face = devanagari_face(true, {{"init", 6, {}, 24}});
  const ShapeCase cases[] = {
      {U"\u0915\u093F", {24, 1}},
      {U" \u0915\u093F", {10, 24, 1}},
      {U"(\u0915\u093F", {0, 24, 1}},
      // After a letter: no "init", so "pres" joins the matra with Ka.
      {U"\u0915\u0915\u093F", {1, 23}},
      {U"A\u0915\u093F", {0, 23}},
      // A matra that stays after its base never takes it.
      {U"\u0915\u093E", {1, 7}},
  };
  expect_shapes(face, cases);
}

// Kannada: its own virama drives the below-form probe and the reph; "blwf" stays off before the
// base; the reph goes after the post-base matra but before the anusvara.
TEST(IndicShaperTest, KannadaViramaAndReph) {
  const std::map<char32_t, std::uint16_t> cmap = {{0x0C95, 1}, {0x0CB7, 2}, {0x0CB0, 4},
                                                  {0x0CCD, 5}, {0x0CBE, 7}, {0x0C82, 8},
                                                  {0x25CC, 9}, {U' ', 10}};
  const IndicFace face("knd2", unicode::Script::Kannada, cmap,
                       {{"rphf", 4, {5}, 20}, {"blwf", 5, {2}, 22}, {"half", 1, {5}, 21}});
  const ShapeCase cases[] = {
      {U"\u0CB0\u0CCD\u0C95", {1, 20}},
      {U"\u0CB0\u0CCD\u0C95\u0CBE\u0C82", {1, 7, 20, 8}},
      {U"\u0C95\u0CCD\u0CB7", {1, 22}},
      // Before the base Ssa keeps Halant Ssa apart; Ka takes its half form.
      {U"\u0C95\u0CCD\u0CB7\u0CCD\u0C95", {21, 2, 5, 1}},
      // The Devanagari virama forms no reph here.
      {U"\u0CB0\u094D\u0C95", {4, 0, 1}},
  };
  expect_shapes(face, cases);
  // The same text in Devanagari letters and face takes "blwf" before the base as well.
  EXPECT_EQ(devanagari_face(true).shape(U"\u0915\u094D\u0937\u094D\u0915"),
            (std::vector<GlyphId>{1, 22, 5, 1}));
}

TEST(IndicShaperTest, MarksKeepTheirAdvance) {
  EXPECT_EQ(shaper_for_script(unicode::Script::Devanagari).mark_zeroing(), MarkZeroing::Never);
  EXPECT_EQ(shaper_for_script(unicode::Script::Kannada).mark_zeroing(), MarkZeroing::Never);
  EXPECT_EQ(shaper_for_script(unicode::Script::Arabic).mark_zeroing(), MarkZeroing::AfterGpos);
}

TEST(IndicShaperTest, ScriptConfigurations) {
  const auto kannada = IndicScriptConfig::of(unicode::Script::Kannada);
  EXPECT_EQ(kannada.virama, U'\u0CCD');
  EXPECT_EQ(kannada.reph_position, IndicPosition::AfterPost);
  EXPECT_FALSE(kannada.below_forms_before_base);
  EXPECT_EQ(IndicScriptConfig::of(unicode::Script::Malayalam).reph_mode, RephMode::LogicalRepha);
  EXPECT_EQ(IndicScriptConfig::of(unicode::Script::Telugu).reph_mode, RephMode::Explicit);
  EXPECT_EQ(IndicScriptConfig::of(unicode::Script::Latin).virama, U'\u094D');
}

}  // namespace
}  // namespace tovu_text::shape
