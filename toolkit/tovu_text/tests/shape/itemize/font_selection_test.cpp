/*
 * Checks which font select_font picks for one text unit, given the primary font, the unit's script
 * and the font and script chosen before it. Every test works on the bundled fonts, so expectations
 * are stated as family names or glyph coverage instead of fixed glyph ids. The first test runs a
 * table of single units; the second searches the collection for a face that forces a base and its
 * mark to move.
 */
#include "tovu_text/shape/itemize/font_selection.h"

#include <gtest/gtest.h>

namespace tovu_text::shape::itemize {
namespace {

using collection::FontCollection;
using collection::FontFamily;
using collection::FontQuery;
using unicode::Script;

struct Fixture {
  FontCollection fonts = FontCollection::with_bundled_fonts();

  Font primary(const FontQuery& q) const {
    // Both the resolved family and its best face are dereferenced unchecked, so the query has to
    // name a family the collection holds.
    return fonts.families()[*fonts.resolve_family(q)].best_face(q)->font;
  }
};

FontQuery query_of(std::string_view family) {
  return FontQuery{FontFamily::named(family), 400, collection::FontStyle::Normal};
}

std::string family_of(const Font& f) {
  return collection::face_traits(f).family;
}

TEST(FontSelection, UnitsGetOneFontThatCoversThem) {
  Fixture fx;
  const FontQuery inter = query_of("Inter");
  const Font primary = fx.primary(inter);
  const Font hebrew = *fx.fonts.fallback_font(inter, Script::Hebrew, U'\u05e9');
  ASSERT_EQ(family_of(primary), "Inter");
  // The table tells the fonts apart by family name, so it would prove nothing if the Hebrew
  // fallback were Inter itself.
  ASSERT_NE(family_of(hebrew), "Inter");
  const FontSelection after_hebrew{hebrew, Script::Hebrew};
  struct Case {
    const char* name;
    std::string unit;
    std::optional<FontSelection> previous;
    Script script;
    std::string want;  // family
  };
  // The two space cases differ only in script: after a Hebrew unit, a Hebrew space stays in the
  // Hebrew font and a Latin one goes back to Inter. The variation selector case has no previous
  // font, so the Hebrew family can only come from the letter before the selector.
  const Case cases[] = {
      {"a lone ZWJ keeps the previous font", "\u200d", after_hebrew, Script::Hebrew,
       family_of(hebrew)},
      {"a lone ZWJ at a run start takes the primary", "\u200d", std::nullopt, Script::Latin,
       "Inter"},
      {"a space stays in the Hebrew font", " ", after_hebrew, Script::Hebrew, family_of(hebrew)},
      {"a space of another script leaves it", " ", after_hebrew, Script::Latin, "Inter"},
      {"a variation selector chooses nothing", "\u05e9\ufe0f", std::nullopt, Script::Hebrew,
       family_of(hebrew)},
      {"Latin in the primary face", "a", after_hebrew, Script::Latin, "Inter"},
      {"a character no font has keeps the primary", "\U000e0001", std::nullopt, Script::Latin,
       "Inter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font f = select_font(fx.fonts, inter, primary, c.previous, c.script, c.unit);
    EXPECT_EQ(family_of(f), c.want);
  }
}

TEST(FontSelection, ABaseAndMarkMoveTogetherToAFontWithBoth) {
  Fixture fx;
  // A carried face that has e but not the combining acute accent.
  std::optional<FontQuery> lacking;
  // Takes the first family whose front face has e but lacks U+0301, so the test depends on no
  // particular family name.
  for (const auto& family : fx.fonts.families()) {
    const Font& f = family.faces.front().font;
    if (f.has_glyph_for(U'e') && !f.has_glyph_for(U'\u0301')) {
      lacking = query_of(*family.name);
      break;
    }
  }
  ASSERT_TRUE(lacking) << "every carried face has U+0301";
  const Font primary = fx.primary(*lacking);
  const Font f =
      select_font(fx.fonts, *lacking, primary, std::nullopt, Script::Latin, "e\u0301");
  EXPECT_TRUE(f.has_glyph_for(U'e'));
  EXPECT_TRUE(f.has_glyph_for(U'\u0301'));
  // The primary was picked for having e, so choosing by the base alone would have stayed there.
  EXPECT_NE(f, primary);
}

}  // namespace
}  // namespace tovu_text::shape::itemize
