/*
 * Finds the glyphs whose cluster holds a tab and overwrites the advance that positioning gave
 * them; a run without tabs is left untouched.
 */
#include "tovu_text/shape/tab_advance.h"

#include <algorithm>

namespace tovu_text::shape {

void set_tab_advances(GlyphBuffer& buffer, std::span<const ClusteredCharacter> characters,
                      const Font& font) {
  auto is_tab = [](const ClusteredCharacter& c) { return c.character == U'\t'; };
  if (std::none_of(characters.begin(), characters.end(), is_tab)) return;
  // Without a space glyph, a space counts as a quarter em: at 1000 units per em, a tab is 1000
  // wide.
  std::int32_t space = font.units_per_em() / 4;
  if (auto g = font.glyph_for_char(U' ')) space = font.advance_width(*g);
  const std::int32_t tab = 4 * space;
  for (std::size_t i = 0; i < buffer.size() && i < buffer.positions.size(); ++i) {
    const GlyphInfo& info = buffer.infos[i];
    // A mark after a tab shares its cluster and would otherwise get a tab's width too.
    if (info.glyph_class == GlyphClass::Mark || info.ligated) continue;
    // Characters are in cluster order.
    auto range =
        std::equal_range(characters.begin(), characters.end(), ClusteredCharacter{info.cluster, 0},
                         [](const ClusteredCharacter& a, const ClusteredCharacter& b) {
                           return a.cluster < b.cluster;
                         });
    bool tab_cluster = std::any_of(range.first, range.second, is_tab);
    if (tab_cluster) buffer.positions[i].x_advance = tab;
  }
}

}  // namespace tovu_text::shape
