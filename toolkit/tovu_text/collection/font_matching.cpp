#include "tovu_text/collection/font_matching.h"

#include <algorithm>

#include "tovu_text/collection/font_query.h"

namespace tovu_text::collection {

std::optional<std::size_t> best_match_index(
    std::span<const std::pair<std::uint16_t, FontStyle>> faces, std::uint16_t weight,
    FontStyle style) {
  if (faces.empty()) return std::nullopt;

  // CSS font matching, style step: the wanted style, else its neighbours in a fixed order.
  FontStyle order[3] = {style, FontStyle::Oblique, FontStyle::Italic};
  if (style == FontStyle::Italic) {
    order[1] = FontStyle::Oblique;
    order[2] = FontStyle::Normal;
  } else if (style == FontStyle::Oblique) {
    order[1] = FontStyle::Italic;
    order[2] = FontStyle::Normal;
  }
  FontStyle chosen = style;
  bool found = false;
  for (FontStyle s : order) {
    found = std::any_of(faces.begin(), faces.end(), [&](const auto& f) { return f.second == s; });
    if (found) {
      chosen = s;
      break;
    }
  }
  // A style outside the three known ones matches only itself; fall back to any face then.
  if (!found) chosen = faces.front().second;

  // Weight step: rank by (class, distance); earlier faces win ties.
  auto rank = [&](int w) -> std::pair<int, int> {
    int want = weight;
    if (want < 400) return w <= want ? std::pair{0, want - w} : std::pair{1, w - want};
    if (want <= 500) {
      if (w >= want && w <= 500) return {0, w - want};
      if (w < want) return {1, want - w};
      return {2, w - 500};
    }
    return w >= want ? std::pair{0, w - want} : std::pair{1, want - w};
  };
  std::optional<std::size_t> best;
  std::pair<int, int> best_rank;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i].second != chosen) continue;
    auto r = rank(faces[i].first);
    if (!best || r < best_rank) {
      best = i;
      best_rank = r;
    }
  }
  return best;
}

}  // namespace tovu_text::collection
