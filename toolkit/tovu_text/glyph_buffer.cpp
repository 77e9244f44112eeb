/*
 * Edits a run of glyphs during shaping and writes out the result. Positions run parallel to infos
 * once they are filled in and may be empty before that, so edits keep both in step. Cluster
 * numbers tie glyphs to their text and decide where merging reaches and which glyphs get the break
 * flag.
 */
#include "tovu_text/glyph_buffer.h"

#include <algorithm>

namespace tovu_text {

std::size_t GlyphBuffer::merge_clusters(std::size_t start, std::size_t end) {
  const std::size_t n = infos.size();
  end = std::min(end, n);
  start = std::min(start, n);
  if (end <= start || end - start < 2) return start;
  std::size_t m = infos[start].cluster;
  for (std::size_t i = start + 1; i < end; ++i) m = std::min(m, infos[i].cluster);
  // A cluster cut by the range's edge is taken in whole. Clusters 0 1 1 2 with range 0 to 2 become
  // 0 0 0 2. The start can move left in the same way, hence the returned index.
  if (end < n && m != infos[end - 1].cluster) {
    while (end < n && infos[end].cluster == infos[end - 1].cluster) ++end;
  }
  if (start > 0 && m != infos[start].cluster) {
    const std::size_t first = infos[start].cluster;
    while (start > 0 && infos[start - 1].cluster == first) --start;
  }
  for (std::size_t i = start; i < end; ++i) infos[i].cluster = m;
  return start;
}

void GlyphBuffer::unsafe_to_break(std::size_t start, std::size_t end) {
  end = std::min(end, infos.size());
  if (end <= start || end - start < 2) return;
  std::size_t m = infos[start].cluster;
  for (std::size_t i = start + 1; i < end; ++i) m = std::min(m, infos[i].cluster);
  for (std::size_t i = start; i < end; ++i) {
    // Glyphs of the lowest cluster stay unflagged: clusters 3 4 5 flag the last two.
    if (infos[i].cluster != m) infos[i].unsafe_to_break = true;
  }
}

void GlyphBuffer::replace_with_sequence(std::size_t index, std::span<const GlyphId> glyphs) {
  // Copied before the vector changes; the index must be in range. Each new glyph inherits
  // everything but its glyph id.
  const GlyphInfo templ = infos[index];
  const std::size_t count = glyphs.size();
  if (count == 0) {
    infos.erase(infos.begin() + static_cast<std::ptrdiff_t>(index));
    if (!positions.empty()) positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  infos.insert(infos.begin() + static_cast<std::ptrdiff_t>(index), count - 1, templ);
  for (std::size_t i = 0; i < count; ++i) infos[index + i].glyph = glyphs[i];
  if (!positions.empty()) {
    const GlyphPosition p = positions[index];
    positions.insert(positions.begin() + static_cast<std::ptrdiff_t>(index), count - 1, p);
  }
}

void GlyphBuffer::shaped_glyphs(std::vector<ShapedGlyph>& out, bool reversed) const {
  out.clear();
  out.reserve(infos.size());
  const std::size_t n = infos.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = reversed ? n - 1 - k : k;
    // Filled in place, never built aside and copied in: this runs for every glyph of every
    // run.
    ShapedGlyph& g = out.emplace_back();
    g.cluster = infos[i].cluster;
    if (i < positions.size()) {
      g.x_advance = positions[i].x_advance;
      g.y_advance = positions[i].y_advance;
      g.x_offset = positions[i].x_offset;
      g.y_offset = positions[i].y_offset;
    }
    g.glyph = infos[i].glyph;
    g.unsafe_to_break = infos[i].unsafe_to_break;
    // Compared with the previous output glyph, so it also holds for reversed runs.
    g.cluster_start = k == 0 || infos[i].cluster != out[k - 1].cluster;
  }
}

}  // namespace tovu_text
