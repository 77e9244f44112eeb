/*
 * Exercises font collections: how added fonts are grouped into families, how a requested family,
 * weight and style pick a face, and which font steps in for a character of another script. The
 * tests share one lazily built list of the bundled fonts and refer to its entries by index, so
 * they depend on the order of that list. Results are mostly compared by family name, which a
 * helper recovers by searching the collection for the returned font. A fake platform source and a
 * synthesised font reach cases that the bundled fonts do not produce.
 */
#include "tovu_text/collection/font_collection.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tovu_text/collection/bundled.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/collection/font_matching.h"
#include "tovu_text/tests/opentype/font_builder.h"

namespace tovu_text::collection {
namespace {

using unicode::Script;

const std::vector<Font>& carried() {
  static const std::vector<Font> fonts = bundled_fonts();
  return fonts;
}

// A font that is in no family gives "?", so a wrong result fails as a name mismatch. The first
// family holding an equal font wins, so the "Slanted" checks below depend on that font not
// comparing equal to the one under NanumGothic, which is searched earlier.
std::string family_of(const FontCollection& c, const Font& f) {
  for (const FamilyFaces& fam : c.families()) {
    for (const Face& face : fam.faces) {
      if (face.font == f) return *fam.name;
    }
  }
  return "?";
}

FontQuery query(FontFamily family, std::uint16_t weight = 400,
                FontStyle style = FontStyle::Normal) {
  return {std::move(family), weight, style};
}

TEST(FontCollection, CarriedFontsByFamily) {
  auto c = FontCollection::with_bundled_fonts();
  // The generation goes up by one for each font added, so ten bundled fonts give 10.
  EXPECT_EQ(c.generation(), 10u);
  std::vector<std::string> summary;
  for (const FamilyFaces& f : c.families()) {
    std::string s = *f.name + ":";
    for (const Face& face : f.faces) {
      const char* style = face.style == FontStyle::Normal   ? "normal"
                          : face.style == FontStyle::Italic ? "italic"
                                                            : "oblique";
      s += fmt::format(" {}/{}", face.weight, style);
    }
    summary.push_back(s);
  }
  // The comparison is ordered: families come in registration order, and the ten fonts collapse
  // into six families.
  EXPECT_EQ(summary,
            (std::vector<std::string>{
                "Inter: 400/normal 500/normal 600/normal 700/normal",
                "JetBrains Mono: 400/normal 700/normal", "Noto Sans Arabic: 400/normal",
                "Noto Sans Hebrew: 400/normal", "Noto Sans Devanagari: 400/normal",
                "NanumGothic: 400/normal"}));
}

TEST(FontCollection, ResolvesFamilies) {
  auto c = FontCollection::with_bundled_fonts();
  // Named families match without regard to case, and a name the collection lacks falls back to the
  // same family as the sans-serif default.
  struct Case {
    FontFamily family;
    std::string expected;
  } cases[] = {
      {FontFamily::named("jetBRAINS mono"), "JetBrains Mono"},
      {FontFamily::named("No Such Family"), "Inter"},
      {GenericFamily::Serif, "Inter"},
      {GenericFamily::Monospace, "JetBrains Mono"},
      {GenericFamily::SystemUi, "Inter"},
  };
  for (const Case& k : cases) {
    auto i = c.resolve_family(k.family);
    ASSERT_TRUE(i);
    EXPECT_EQ(*c.families()[*i].name, k.expected) << k.family.name();
  }

  // With no families there is nothing to fall back to, so both lookups give nullopt instead of an
  // index or a default font.
  FontCollection empty;
  EXPECT_EQ(empty.resolve_family(GenericFamily::SansSerif), std::nullopt);
  EXPECT_EQ(empty.fallback_font(query(GenericFamily::SansSerif), Script::Latin, U'A'),
            std::nullopt);

  // Without the sans-serif default in the collection, the first family serves.
  FontCollection no_inter;
  no_inter.add_font(carried()[7]);
  // add_font_as files the font under the given name, so the collection still has no Inter family.
  // The lookup of "école" below shows that case folding reaches beyond ASCII.
  no_inter.add_font_as(carried()[0], "ÉCOLE", 400, FontStyle::Normal);
  EXPECT_EQ(no_inter.resolve_family(FontFamily::named("Nope")), std::optional<std::size_t>(0));
  EXPECT_EQ(no_inter.resolve_family(FontFamily::named("école")), std::optional<std::size_t>(1));
}

TEST(FontMatching, CssWeightAndStyleRules) {
  constexpr FontStyle N = FontStyle::Normal, I = FontStyle::Italic, O = FontStyle::Oblique;
  using Faces = std::vector<std::pair<std::uint16_t, FontStyle>>;
  // A wanted 450 first looks upwards as far as 500. The four-weight list therefore gives 500, at
  // index 1, while the two-weight list has nothing in that span and drops to 400, at index 0.
  const Faces inter = {{400, N}, {500, N}, {600, N}, {700, N}};
  const Faces two = {{400, N}, {700, N}};
  struct Case {
    Faces faces;
    std::uint16_t weight;
    FontStyle style;
    // An index into faces. Only an empty list gives nullopt: a poor match still yields a face.
    std::optional<std::size_t> expected;
  } cases[] = {
      {two, 600, N, 1},    // above 500: heavier first
      {two, 450, N, 0},    // nothing up to 500: lighter before heavier
      {two, 300, N, 0},    // below 400: nothing lighter, so the nearest heavier
      {inter, 650, N, 3},  // 700 before the equally near 600
      {inter, 450, N, 1},
      {inter, 300, N, 0},
      {inter, 400, I, 0},  // no italic faces: normal ones
      {{{400, I}}, 400, N, 0},
      {{{400, N}, {400, O}, {400, I}}, 400, I, 2},
      {{{400, N}, {400, O}}, 400, I, 1},            // italic prefers oblique to normal
      {{{400, I}, {400, N}}, 400, O, 0},            // oblique prefers italic to normal
      {{{700, N}, {300, N}, {700, N}}, 800, N, 0},  // ties: the earlier face
      {{}, 400, N, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(best_match_index(c.faces, c.weight, c.style), c.expected)
        << c.weight << "/" << int(c.style);
  }
}

// The Latin letter stays with the queried Inter, while the other characters must be found in
// another family.
TEST(FontCollection, FallbackFonts) {
  auto c = FontCollection::with_bundled_fonts();
  auto inter = query(FontFamily::named("Inter"));
  struct Case {
    char32_t c;
    Script script;
    std::string expected;
  } cases[] = {
      {U'A', Script::Latin, "Inter"},
      {0x05D0, Script::Hebrew, "Noto Sans Hebrew"},
      {0xAC00, Script::Hangul, "NanumGothic"},
      {0x0915, Script::Devanagari, "Noto Sans Devanagari"},
      {0x0627, Script::Arabic, "Noto Sans Arabic"},
  };
  for (const Case& k : cases) {
    auto f = c.fallback_font(inter, k.script, k.c);
    ASSERT_TRUE(f) << std::uint32_t(k.c);
    EXPECT_EQ(family_of(c, *f), k.expected) << std::uint32_t(k.c);
  }
  // This private use code point is in none of the fonts, so the search ends with nullopt and not
  // with some last-resort font.
  EXPECT_EQ(c.fallback_font(inter, Script::Unknown, 0x10FFFD), std::nullopt);
  // The query's weight picks the face.
  auto bold = c.fallback_font(query(GenericFamily::SansSerif, 650), Script::Latin, U'A');
  ASSERT_TRUE(bold);
  // 650 lies between the 600 and 700 faces, and above 500 the heavier one is tried first.
  EXPECT_EQ(face_traits(*bold).weight, 700);
}

TEST(FallbackChain, OrderBySampleThenSlant) {
  auto c = FontCollection::with_bundled_fonts();
  auto names = [&](const FallbackChain& chain) {
    std::vector<std::string> out;
    for (const Font& f : chain.fonts) out.push_back(family_of(c, f));
    return out;
  };
  // The second argument is the index of the queried family, which is left out of the chain: Inter
  // is 0, so five of the six families remain. The one that covers the Hebrew sample moves to the
  // front and the others keep their registration order.
  auto hebrew =
      FallbackChain::build(c.families(), 0, query(FontFamily::named("Inter")), Script::Hebrew);
  EXPECT_EQ(names(hebrew),
            (std::vector<std::string>{"Noto Sans Hebrew", "JetBrains Mono", "Noto Sans Arabic",
                                      "Noto Sans Devanagari", "NanumGothic"}));
  // No sample character: registration order.
  auto common =
      FallbackChain::build(c.families(), 0, query(FontFamily::named("Inter")), Script::Common);
  EXPECT_EQ(names(common),
            (std::vector<std::string>{"JetBrains Mono", "Noto Sans Arabic", "Noto Sans Hebrew",
                                      "Noto Sans Devanagari", "NanumGothic"}));
  // An italic query puts the family whose best face is slanted first among equals.
  c.add_font_as(carried()[9], "Slanted", 400, FontStyle::Oblique);
  auto italic = FallbackChain::build(
      c.families(), 0, query(FontFamily::named("Inter"), 400, FontStyle::Italic), Script::Common);
  EXPECT_EQ(names(italic).front(), "Slanted");
  // Covering the sample ranks above slant. Slanted and NanumGothic both cover Hangul, so slant
  // decides between them and Slanted leads although it was registered last. The families without
  // Hangul follow in registration order.
  auto latin = FallbackChain::build(
      c.families(), 0, query(FontFamily::named("Inter"), 400, FontStyle::Italic), Script::Hangul);
  EXPECT_EQ(names(latin), (std::vector<std::string>{"Slanted", "NanumGothic", "JetBrains Mono",
                                                    "Noto Sans Arabic", "Noto Sans Hebrew",
                                                    "Noto Sans Devanagari"}));
}

TEST(FontCollection, AddingAFontForgetsTheChains) {
  FontCollection c;
  c.add_font(carried()[0]);
  c.add_font(carried()[7]);
  EXPECT_EQ(c.generation(), 2u);
  auto inter = query(GenericFamily::SansSerif);
  // This lookup has to come before the next add: it stores a chain without a Hangul font, and the
  // later lookup succeeds only if adding a font drops that chain.
  EXPECT_EQ(c.fallback_font(inter, Script::Hangul, 0xAC00), std::nullopt);  // chain cached
  c.add_font(carried()[9]);
  EXPECT_EQ(c.generation(), 3u);
  EXPECT_EQ(c.fallback_font(inter, Script::Hangul, 0xAC00), carried()[9]);
  // The same font twice is two faces.
  c.add_font(carried()[9]);
  EXPECT_EQ(c.families().back().faces.size(), 2u);
}

// Stands in for the system's fonts: it offers one unusable and one real file for Hangul, nothing
// for other scripts.
class TwoFileSource : public PlatformFontSource {
 public:
  std::vector<FontData> fonts_for_script(Script script) override {
    ++calls;
    if (script != Script::Hangul) return {};
    // The unusable block comes first, so a failed parse must not stop the file behind it from
    // being taken.
    auto junk = std::make_shared<const std::vector<std::uint8_t>>(100, 0x55);
    return {FontData::from_shared(junk), FontData::from_static(font_files()[9].bytes)};
  }
  // Counts requests with an empty answer too, since it is raised before the script is checked.
  int calls = 0;
};

TEST(FontCollection, PlatformSourceKeepsFontsThatParse) {
  FontCollection c;
  c.add_font(carried()[0]);
  auto source = std::make_unique<TwoFileSource>();
  // Taken before the move, which leaves source null. It stays valid as long as the collection
  // keeps the source.
  TwoFileSource* s = source.get();
  c.set_platform_source(std::move(source));
  auto inter = query(GenericFamily::SansSerif);
  auto f = c.fallback_font(inter, Script::Hangul, 0xAC00);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->names().family, "NanumGothic");
  EXPECT_EQ(c.fallback_font(inter, Script::Hangul, 0xAC01)->id(), f->id());
  // Two Hangul lookups caused one request, so the fonts from the source are kept for the script.
  // Hebrew below is asked for separately.
  EXPECT_EQ(s->calls, 1);
  EXPECT_EQ(c.fallback_font(inter, Script::Hebrew, 0x05D0), std::nullopt);
  EXPECT_EQ(s->calls, 2);

  auto kept = parse_platform_fonts({FontData::from_static(font_files()[7].bytes),
                                    FontData::from_shared(nullptr),
                                    FontData::from_static(font_files()[8].bytes)});
  // The null buffer is dropped and the survivors keep their order, so the third input ends up at
  // index 1.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].names().family, "Noto Sans Devanagari");
}

// Builds a font with the given OS/2 weight class and macStyle and returns the weight read back
// from it. A failed parse gives 0, which no caller expects, so it shows up as a test failure.
std::uint16_t weight_class_becomes(std::uint16_t weight_class, std::uint16_t mac_style) {
  opentype::testing::FontSpec spec;
  opentype::testing::Os2Values os2;
  os2.weight = weight_class;
  spec.os2 = opentype::testing::os2_table(os2);
  auto bytes = spec.build();
  // macStyle lives at offset 44 of head.
  std::size_t count = (bytes[4] << 8) | bytes[5];
  for (std::size_t i = 0; i < count; ++i) {
    // The table directory starts after the 12-byte header and has 16 bytes per table: a tag, a
    // checksum, an offset and a length, all big-endian.
    std::size_t rec = 12 + 16 * i;
    // Two letters are enough here, as 'hhea' and 'hmtx' already differ from 'head' in the second.
    if (bytes[rec] == 'h' && bytes[rec + 1] == 'e') {
      std::size_t at =
          (bytes[rec + 8] << 24 | bytes[rec + 9] << 16 | bytes[rec + 10] << 8 | bytes[rec + 11]) +
          44;
      // Only the low byte of the 16-bit field is written, which is enough for the bold bit.
      bytes[at + 1] = static_cast<std::uint8_t>(mac_style);
    }
  }
  auto font = Font::parse(
      FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(bytes)), 0);
  return font ? face_traits(*font).weight : 0;
}

TEST(FontCollection, WeightFromTheTables) {
  EXPECT_EQ(weight_class_becomes(350, 0), 350);
  EXPECT_EQ(weight_class_becomes(7, 0), 700);
  EXPECT_EQ(weight_class_becomes(2000, 0), 1000);
  // A weight class of 0 carries no weight, so the bold bit of macStyle decides between 700 and
  // 400.
  EXPECT_EQ(weight_class_becomes(0, 1), 700);
  EXPECT_EQ(weight_class_becomes(0, 0), 400);
  EXPECT_EQ(face_traits(carried()[2]).weight, 600);
  EXPECT_EQ(face_traits(carried()[2]).family, "Inter");
}

}  // namespace
}  // namespace tovu_text::collection
