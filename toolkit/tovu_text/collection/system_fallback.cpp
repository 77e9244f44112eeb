/*
 * Finds a platform font for a character by parsing what the source offers for its script, keeping
 * that list, and searching it in order.
 */
#include "tovu_text/collection/system_fallback.h"

namespace tovu_text::collection {

std::vector<Font> parse_platform_fonts(std::vector<FontData> data) {
  std::vector<Font> fonts;
  for (FontData& d : data) {
    if (auto f = Font::parse(std::move(d), 0)) fonts.push_back(std::move(*f));
  }
  return fonts;
}

std::optional<Font> SystemFallback::first_covering(unicode::Script script, char32_t c) {
  if (!source_) return std::nullopt;
  auto it = cache_.find(script);
  // An empty list is kept too, so a script without usable fonts is not asked for again.
  if (it == cache_.end()) {
    it = cache_.emplace(script, parse_platform_fonts(source_->fonts_for_script(script))).first;
  }
  for (const Font& f : it->second) {
    if (f.has_glyph_for(c)) return f;
  }
  return std::nullopt;
}

}  // namespace tovu_text::collection
