/*
 * Files fonts into families and answers which font can draw a character. Adding a font reads its
 * traits, finds or creates the family by lower-cased key, and discards the cached fallback chains.
 * A lookup resolves the query's family, tries its best face, then a chain cached per query and
 * script, and last the platform source.
 */
#include "tovu_text/collection/font_collection.h"

#include <algorithm>

#include "tovu_text/collection/bundled.h"
#include "tovu_text/font_inner.h"

namespace tovu_text::collection {

FaceTraits face_traits(const Font& font) {
  const FontInner& f = font.inner();
  FaceTraits t;
  t.family = f.names.family;
  std::uint16_t mac_weight = f.head.bold ? 700 : 400;
  t.weight = mac_weight;
  bool italic = f.head.italic;
  bool oblique = false;
  if (f.os2) {
    std::uint32_t w = f.os2->weight_class;
    // Classes 1 to 9 are read as hundreds, so 4 becomes 400. Larger values are capped, 1200 to
    // 1000, and 0 falls back to the weight from the head table's bold flag.
    if (w >= 1 && w <= 9) w *= 100;
    w = std::min<std::uint32_t>(w, 1000);
    t.weight = w == 0 ? mac_weight : static_cast<std::uint16_t>(w);
    italic = italic || f.os2->italic;
    oblique = f.os2->oblique;
  }
  // Italic wins when both flags are set.
  t.style = italic ? FontStyle::Italic : oblique ? FontStyle::Oblique : FontStyle::Normal;
  return t;
}

FontCollection FontCollection::with_bundled_fonts() {
  FontCollection c;
  c.generics_ = GenericFamilies::bundled_defaults();
  for (const Font& f : bundled_fonts()) c.add_font(f);
  return c;
}

void FontCollection::add_font(const Font& font) {
  FaceTraits t = face_traits(font);
  add_font_as(font, t.family, t.weight, t.style);
}

void FontCollection::add_font_as(const Font& font, std::string_view family, std::uint16_t weight,
                                 FontStyle style) {
  ++generation_;
  // Cached chains were built from the old set of faces; kept, they would never offer the new font.
  chains_.clear();
  std::string key = lower_case_key(family);
  for (FamilyFaces& f : families_) {
    if (f.key == key) {
      f.faces.push_back({font, weight, style});
      return;
    }
  }
  families_.emplace_back(family);
  families_.back().faces.push_back({font, weight, style});
}

std::optional<std::size_t> FontCollection::find_key(std::string_view name) const {
  std::string key = lower_case_key(name);
  for (std::size_t i = 0; i < families_.size(); ++i) {
    if (families_[i].key == key) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FontCollection::resolve_family(const FontFamily& family) const {
  if (!family.is_generic()) {
    if (auto i = find_key(family.name())) return i;
  } else if (const auto& name = generics_.name_for(family.generic())) {
    if (auto i = find_key(*name)) return i;
  }
  // Reached when a named family is unknown, and also when a generic kind has no default or its
  // default is not in the collection.
  if (const auto& name = generics_.name_for(GenericFamily::SansSerif)) {
    if (auto i = find_key(*name)) return i;
  }
  if (families_.empty()) return std::nullopt;
  return 0;
}

std::optional<Font> FontCollection::fallback_font(const FontQuery& query, unicode::Script script,
                                                  char32_t c) {
  auto family = resolve_family(query.family);
  if (!family) return std::nullopt;
  const Face* face = families_[*family].best_face(query);
  if (!face) return std::nullopt;
  // Returning here spares covered characters the building of a chain.
  if (face->font.has_glyph_for(c)) return face->font;

  // The character is not part of the key, so one chain serves all characters of a script for this
  // query, and coverage is tested font by font below.
  ChainKey key{query, script};
  auto it = chains_.find(key);
  if (it == chains_.end()) {
    it = chains_.emplace(key, FallbackChain::build(families_, *family, query, script)).first;
  }
  for (const Font& f : it->second.fonts) {
    if (f.has_glyph_for(c)) return f;
  }
  return system_.first_covering(script, c);
}

}  // namespace tovu_text::collection
