/*
 * Picks one font for a whole text unit, preferring one that has glyphs for all its significant
 * characters. It tries the previous unit's font first where that is allowed, then the fallback for
 * the first significant character, then the fallbacks for the later ones. When none covers the
 * unit, the first fallback is used anyway.
 */
#include "tovu_text/shape/itemize/font_selection.h"

#include "common/utf8.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape::itemize {

using unicode::GeneralCategory;

bool is_significant_for_font(char32_t c) {
  // Variation selectors are nonspacing marks by general category, so the test below would not
  // exclude them.
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return false;
  const GeneralCategory gc = unicode::general_category_of(c);
  return gc != GeneralCategory::Cc && gc != GeneralCategory::Cf;
}

namespace {

template <class F>
void for_each_significant(std::string_view unit, F&& f) {
  for (std::size_t i = 0; i < unit.size();) {
    const auto d = common::utf8::decode(unit, i);
    if (is_significant_for_font(d.c) && !f(d.c)) return;
    i += d.length;
  }
}

bool covers(const Font& font, std::string_view unit) {
  bool all = true;
  // The assignment is also the return value, so the walk stops at the first missing glyph. A unit
  // without significant characters counts as covered.
  for_each_significant(unit, [&](char32_t c) { return all = font.has_glyph_for(c); });
  return all;
}

}  // namespace

Font select_font(collection::FontCollection& collection, const collection::FontQuery& query,
                 const Font& primary, const std::optional<FontSelection>& previous,
                 unicode::Script script, std::string_view unit) {
  std::optional<char32_t> first;
  for_each_significant(unit, [&](char32_t c) {
    first = c;
    return false;
  });
  if (!first) return previous ? previous->font : primary;
  // Common and Inherited characters stay in the font of the unit before them.
  if (previous && previous->script == script &&
      !unicode::is_real_script(unicode::script_of(*first)) && covers(previous->font, unit)) {
    return previous->font;
  }
  const std::optional<Font> f = collection.fallback_font(query, script, *first);
  if (!f) return primary;
  if (covers(*f, unit)) return *f;
  std::optional<Font> found;
  bool skipped_first = false;
  for_each_significant(unit, [&](char32_t c) {
    if (!skipped_first) {
      skipped_first = true;
      return true;
    }
    auto g = collection.fallback_font(query, script, c);
    if (g && covers(*g, unit)) {
      // A fallback found for a later character is taken only if it covers the entire unit,
      // including the first character.
      found = std::move(g);
      return false;
    }
    return true;
  });
  return found ? *found : *f;
}

}  // namespace tovu_text::shape::itemize
