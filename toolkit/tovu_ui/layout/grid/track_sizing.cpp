/*
 * Spreads an item's unmet size demand over the Auto tracks it spans. One overload reads the track
 * kinds into a list and hands on to the other, which sums the span and then raises each Auto
 * track's min and basis in place.
 */
#include "tovu_ui/layout/grid/track_sizing.h"

#include <algorithm>

namespace tovu_ui::layout {

void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item, const GridTracks& sizes,
                      int axis, float gap) {
  std::vector<Size::Kind> kinds(tracks.size());
  for (std::size_t t = 0; t < kinds.size(); ++t) {
    kinds[t] = sizes.track(axis, static_cast<std::uint32_t>(t)).kind;
  }
  fit_track_demand(tracks, item, kinds, gap);
}

void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item,
                      std::span<const Size::Kind> kinds, float gap) {
  // Clamped to the track list; a span left empty stops here, so `end - item.start - 1` below can't
  // wrap.
  const auto end = std::min<std::uint32_t>(item.end, static_cast<std::uint32_t>(tracks.size()));
  if (item.start >= end) return;
  std::uint32_t autos = 0;
  float sum_min = 0, sum_basis = 0;
  for (std::uint32_t t = item.start; t < end; ++t) {
    const Size::Kind kind = kinds[t];
    if (kind == Size::Kind::Fraction) return;
    if (kind == Size::Kind::Auto) ++autos;
    sum_min += tracks[t].min;
    sum_basis += tracks[t].basis;
  }
  if (autos == 0) return;
  const float gaps = gap * static_cast<float>(end - item.start - 1);
  const float n = static_cast<float>(autos);
  // Shared equally: two Auto tracks of min 10, gap 4 and a demand of 44 lack 20, so each gains 10.
  const float grow_min = std::max((item.min_demand - (gaps + sum_min)) / n, 0.0f);
  const float grow_basis = std::max((item.basis_demand - (gaps + sum_basis)) / n, 0.0f);
  for (std::uint32_t t = item.start; t < end; ++t) {
    if (kinds[t] != Size::Kind::Auto) continue;
    tracks[t].min += grow_min;
    tracks[t].basis = std::max(tracks[t].basis + grow_basis, tracks[t].min);
  }
}

}  // namespace tovu_ui::layout
