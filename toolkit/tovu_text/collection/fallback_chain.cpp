#include "tovu_text/collection/fallback_chain.h"

#include <algorithm>

namespace tovu_text::collection {

std::optional<char32_t> sample_character(unicode::Script script) {
  using unicode::Script;
  switch (script) {
    case Script::Arabic: return 0x0627;
    case Script::Armenian: return 0x0561;
    case Script::Bengali: return 0x0995;
    case Script::Bopomofo: return 0x3105;
    case Script::Cyrillic: return 0x0430;
    case Script::Devanagari: return 0x0905;
    case Script::Ethiopic: return 0x1200;
    case Script::Georgian: return 0x10D0;
    case Script::Greek: return 0x03B1;
    case Script::Gujarati: return 0x0A95;
    case Script::Gurmukhi: return 0x0A15;
    case Script::Han: return 0x4E00;
    case Script::Hangul: return 0xAC00;
    case Script::Hebrew: return 0x05D0;
    case Script::Hiragana: return 0x3042;
    case Script::Kannada: return 0x0C95;
    case Script::Katakana: return 0x30A2;
    case Script::Khmer: return 0x1780;
    case Script::Lao: return 0x0E81;
    case Script::Latin: return 0x0061;
    case Script::Malayalam: return 0x0D15;
    case Script::Myanmar: return 0x1000;
    case Script::Oriya: return 0x0B15;
    case Script::Sinhala: return 0x0D9A;
    case Script::Syriac: return 0x0710;
    case Script::Tamil: return 0x0B95;
    case Script::Telugu: return 0x0C15;
    case Script::Thaana: return 0x0780;
    case Script::Thai: return 0x0E01;
    case Script::Tibetan: return 0x0F40;
    default: return std::nullopt;
  }
}

FallbackChain FallbackChain::build(std::span<const FamilyFaces> families, std::size_t query_family,
                                   const FontQuery& query, unicode::Script script) {
  struct Entry {
    bool misses;
    bool slant_mismatch;
    const Face* face;
  };
  auto sample = sample_character(script);
  bool query_slanted = query.style != FontStyle::NORMAL;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i == query_family) continue;
    const Face* face = families[i].best_face(query);
    if (!face) continue;
    bool misses = sample && !face->font.has_glyph_for(*sample);
    bool slanted = face->style != FontStyle::NORMAL;
    entries.push_back({misses, slanted != query_slanted, face});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.misses != b.misses) return !a.misses;
    return !a.slant_mismatch && b.slant_mismatch;
  });
  FallbackChain chain;
  chain.fonts.reserve(entries.size());
  for (const Entry& e : entries) chain.fonts.push_back(e.face->font);
  return chain;
}

}  // namespace tovu_text::collection
