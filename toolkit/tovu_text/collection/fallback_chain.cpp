/*
 * Builds the ordered list of fonts to search when a query's own face lacks a character. Each other
 * family offers its best face for the query, and the faces are ranked by whether they have one
 * sample character of the script, then by slant.
 */
#include "tovu_text/collection/fallback_chain.h"

#include <algorithm>
#include <utility>

namespace tovu_text::collection {

std::optional<char32_t> sample_character(unicode::Script script) {
  using unicode::Script;
  static constexpr std::pair<Script, char32_t> kSamples[] = {
      {Script::Arabic, 0x0627},   {Script::Armenian, 0x0561}, {Script::Bengali, 0x0995},
      {Script::Bopomofo, 0x3105}, {Script::Cyrillic, 0x0430}, {Script::Devanagari, 0x0905},
      {Script::Ethiopic, 0x1200}, {Script::Georgian, 0x10D0}, {Script::Greek, 0x03B1},
      {Script::Gujarati, 0x0A95}, {Script::Gurmukhi, 0x0A15}, {Script::Han, 0x4E00},
      {Script::Hangul, 0xAC00},   {Script::Hebrew, 0x05D0},   {Script::Hiragana, 0x3042},
      {Script::Kannada, 0x0C95},  {Script::Katakana, 0x30A2}, {Script::Khmer, 0x1780},
      {Script::Lao, 0x0E81},      {Script::Latin, 0x0061},    {Script::Malayalam, 0x0D15},
      {Script::Myanmar, 0x1000},  {Script::Oriya, 0x0B15},    {Script::Sinhala, 0x0D9A},
      {Script::Syriac, 0x0710},   {Script::Tamil, 0x0B95},    {Script::Telugu, 0x0C15},
      {Script::Thaana, 0x0780},   {Script::Thai, 0x0E01},     {Script::Tibetan, 0x0F40},
  };
  for (const auto& [s, c] : kSamples) {
    if (s == script) return c;
  }
  return std::nullopt;
}

FallbackChain FallbackChain::build(std::span<const FamilyFaces> families, std::size_t query_family,
                                   const FontQuery& query, unicode::Script script) {
  struct Entry {
    bool misses;
    bool slant_mismatch;
    const Face* face;
  };
  auto sample = sample_character(script);
  bool query_slanted = query.style != FontStyle::Normal;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < families.size(); ++i) {
    // The caller has already tried this family's face.
    if (i == query_family) continue;
    const Face* face = families[i].best_face(query);
    if (!face) continue;
    // Without a sample character no face counts as missing, so slant alone decides the order.
    bool misses = sample && !face->font.has_glyph_for(*sample);
    bool slanted = face->style != FontStyle::Normal;
    entries.push_back({misses, slanted != query_slanted, face});
  }
  // Stability keeps registration order among equals. For a slanted query, A slanted without the
  // sample, B upright with it and C slanted with it come out as C, B, A.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.misses != b.misses) return !a.misses;
    return !a.slant_mismatch && b.slant_mismatch;
  });
  FallbackChain chain;
  chain.fonts.reserve(entries.size());
  // Entries point into `families`, so the chain takes the Font values and holds no pointer that a
  // later added family could leave dangling.
  for (const Entry& e : entries) chain.fonts.push_back(e.face->font);
  return chain;
}

}  // namespace tovu_text::collection
