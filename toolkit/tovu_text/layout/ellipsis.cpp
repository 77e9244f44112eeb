/*
 * Picks a font for the ellipsis, shapes it in the style found near the line's end, and keeps as
 * many whole graphemes as fit beside it. Without a font for U+2026 it tries three full stops in
 * the family's best face, and gives up if there is none.
 */
#include "tovu_text/layout/ellipsis.h"

#include <algorithm>

#include "tovu_text/layout/white_space.h"

namespace tovu_text::layout {

std::size_t style_index_at(const ResolvedStyles& styles, std::size_t p) {
  auto it = std::upper_bound(styles.runs.begin(), styles.runs.end(), p,
                             [](std::size_t q, const auto& run) { return q < run.start; });
  if (it == styles.runs.begin()) return 0;
  --it;
  return p < it->end ? it->style_index : 0;
}

std::optional<Ellipsis> ellipsize(const EllipsisRequest& r, ItemShaper& shaper,
                                  collection::FontCollection& collection) {
  // The last byte of the range; the zero test keeps the subtraction from wrapping.
  const std::size_t p = std::max(r.start, r.end == 0 ? std::size_t{0} : r.end - 1);
  const std::size_t style_index = style_index_at(*r.styles, p);
  const TextStyle& style = r.styles->styles[style_index];
  const collection::FontQuery query{style.family, style.weight, style.style};

  std::optional<Font> face = collection.fallback_font(query, unicode::Script::Common, U'\u2026');
  std::string_view dots = "\u2026";
  if (!face) {
    dots = "...";
    if (auto family = collection.resolve_family(query)) {
      if (const auto* f = collection.families()[*family].best_face(query)) face = f->font;
    }
  }
  if (!face) return std::nullopt;

  ScaledRun run = shaper.shape_standalone(dots, *face, (r.level & 1) != 0, style_index);
  const float available = r.width - run.width();

  // No tolerance here: a prefix plus the ellipsis must fit exactly.
  std::size_t cut = r.start;
  const auto& g = r.boundaries->graphemes;
  for (auto it = std::lower_bound(g.begin(), g.end(), r.start); it != g.end() && *it <= r.end;
       ++it) {
    // With width 100 and an ellipsis of 12, prefixes up to 88 pass. If the ellipsis alone is too
    // wide, even the empty prefix fails and the cut stays at the start.
    if (r.widths->width_between(r.start, *it) > available) break;
    cut = *it;
  }
  if (cut < r.end) cut = trim_trailing_white_space(r.text, r.start, cut);
  // Shaping numbered the clusters from 0 within the dots; they must point into the paragraph's
  // text instead.
  for (ScaledGlyph& glyph : run.glyphs) glyph.cluster = cut;
  run.start = cut;
  run.end = cut;
  return Ellipsis{std::move(run), cut};
}

}  // namespace tovu_text::layout
