#include "tovu_ui/layout/grid/track_sizing.h"

#include <algorithm>
#include <limits>

namespace tovu_ui::layout {

FlexItem track(Size size, float available) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float v = size.amount();
  switch (size.kind) {
    case Size::Kind::Fixed:
      return {0, v, v, v, 0, v, false, false};
    case Size::Kind::Preferred:
      return {0, v, 0, v, 0, v, true, false};
    case Size::Kind::Fraction:
      return {0, 0, 0, kInf, v, 0, true, false};
    case Size::Kind::Percent: {
      const float p = available * v / 100;
      return {0, p, p, p, 0, p, false, false};
    }
    default:
      return {0, 0, 0, kInf, 0, 0, true, false};
  }
}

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
  const float grow_min = std::max((item.min_demand - (gaps + sum_min)) / n, 0.0f);
  const float grow_basis = std::max((item.basis_demand - (gaps + sum_basis)) / n, 0.0f);
  for (std::uint32_t t = item.start; t < end; ++t) {
    if (kinds[t] != Size::Kind::Auto) continue;
    tracks[t].min += grow_min;
    tracks[t].basis = std::max(tracks[t].basis + grow_basis, tracks[t].min);
  }
}

}  // namespace tovu_ui::layout
