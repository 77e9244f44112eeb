// Grid track sizing (intrinsic and final), children sized over the tracks they span, and the
// offsets of the tracks.
#include <algorithm>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

using namespace axis;

// Fills this grid's part of a per-axis store that is indexed like tree_.areas, and returns a view
// into it. Unless s_.plain is set, demands marked as kept are returned without being computed
// again. The grid must be placed first, since the record's item range and the areas are read here.
std::span<const TrackItem> Pass::collect_track_items(NodeId id, int ax) {
  const GridRecord& rec = record_of(id);
  // Each grid record owns two neighbouring slots: record 3 uses 6 for columns and 7 for rows.
  const std::size_t slot = 2 * std::size_t{tree_.nodes[id].grid} + static_cast<std::size_t>(ax);
  std::vector<TrackItem>& kept = s_.kept_demands[ax];
  // Grown to cover all areas before the view is made, because a later resize could leave the view
  // dangling.
  if (kept.size() < tree_.areas.size()) kept.resize(tree_.areas.size());
  const std::span<const TrackItem> out(kept.data() + rec.first_item, rec.item_count);
  if (!s_.plain && slot < s_.demands_kept.size() && s_.demands_kept[slot] != 0) return out;
  const std::span<const NodeId> children = grid_children(rec);
  for (std::size_t k = 0; k < children.size(); ++k) {
    const Node& ch = tree_.nodes[children[k]];
    const GridArea& a = tree_.areas[rec.first_item + k];
    const Limits lim = limits(ch, ax);
    const float m = margins(ch, ax);
    TrackItem& t = kept[rec.first_item + k];
    t.start = ax == 0 ? a.column : a.row;
    t.end = t.start + (ax == 0 ? a.column_span : a.row_span);
    // Limits bound the box and margins come on top: content of 30 with a minimum of 50 and margins
    // of 8 demands 58.
    t.min_demand = m + lim.clamp(min_content(ch, ax));
    t.basis_demand = m + lim.clamp(max_content(ch, ax));
  }
  if (s_.demands_kept.size() <= slot) s_.demands_kept.resize(slot + 1, 0);
  s_.demands_kept[slot] = 1;
  return out;
}

// Builds the tracks from their declared sizes, raises them by the items' demands, then writes the
// sizes to tree_.track_sizes. A final call distributes `available`; any other call leaves each
// track at its clamped basis. Both returned totals include the gaps. s_.tracks is working space
// that the next call overwrites.
TrackTotals Pass::size_grid_tracks(NodeId id, int ax, std::span<const TrackItem> items, bool final,
                                   float column_gap, float row_gap, float available) {
  const GridRecord& rec = record_of(id);
  const float g = counted(ax == 0 ? column_gap : row_gap);
  const std::uint32_t n = ax == 0 ? rec.column_count : rec.row_count;
  const GridTracks& sizes = rec.tracks;

  const std::size_t slot = 2 * std::size_t{tree_.nodes[id].grid} + static_cast<std::size_t>(ax);
  // Column tracks come first in the record's range and row tracks follow.
  const std::size_t first = rec.first_track + (ax == 0 ? 0 : rec.column_count);
  if (!s_.plain && final && slot < s_.tracks_kept.size() && s_.tracks_kept[slot] != 0) {
    const auto from = s_.kept_tracks.begin() + static_cast<std::ptrdiff_t>(first);
    s_.tracks.assign(from, from + n);
  } else {
    s_.tracks.resize(n);
    s_.track_kinds.resize(n);
    // Taken after the resize, which may move the storage.
    const Size::Kind* kinds = s_.track_kinds.data();
    // With s_.plain set, the demand loops run whatever kinds the tracks have.
    bool any_auto = s_.plain, any_fraction = s_.plain, any_percent = false;
    for (std::uint32_t t = 0; t < n; ++t) {
      const Size sz = sizes.track(ax, t);
      any_auto |= sz.kind == Size::Kind::Auto;
      any_fraction |= sz.kind == Size::Kind::Fraction;
      any_percent |= sz.kind == Size::Kind::Percent;
      s_.track_kinds[t] = sz.kind;
      s_.tracks[t] = track(sz, final ? available : 0);
    }

    // Items in one track first, so wider items only add what the single ones left short. Only
    // Auto tracks take demands here.
    for (int pass = 0; pass < 2 && any_auto; ++pass) {
      for (const TrackItem& it : items) {
        const std::uint32_t e = std::min(it.end, n);
        // The first test keeps the unsigned subtraction from wrapping when an item starts past the
        // last track.
        const bool single = e > it.start && e - it.start == 1;
        if (single == (pass == 0)) fit_track_demand(s_.tracks, it, s_.track_kinds, g);
      }
    }
    // Only Fraction tracks take what is still short.
    for (const TrackItem& it : any_fraction ? items : std::span<const TrackItem>()) {
      const std::uint32_t e = std::min(it.end, n);
      const std::uint32_t s = std::min(it.start, e);
      std::uint32_t fractions = 0;
      // Only gaps between the spanned tracks count: three tracks hold two.
      float total = e > s ? g * static_cast<float>(e - s - 1) : 0;
      for (std::uint32_t t = s; t < e; ++t) {
        if (kinds[t] == Size::Kind::Fraction) {
          ++fractions;
          total += s_.tracks[t].min;
        } else {
          total += s_.tracks[t].clamped_basis();
        }
      }
      if (fractions == 0) continue;
      // A demand of 200 over an Auto track of 80 and two Fraction tracks with minimum 0, with gaps
      // of 10, is 100 short, so each Fraction minimum rises by 50. Later items see the raised
      // minimums and add only what is still missing.
      const float extra = std::max((it.min_demand - total) / static_cast<float>(fractions), 0.0f);
      for (std::uint32_t t = s; t < e; ++t) {
        if (kinds[t] == Size::Kind::Fraction) s_.tracks[t].min += extra;
      }
    }
    // Percent tracks are built from `available`, which is 0 here, so a grid that has one must be
    // rebuilt in the final call. Other tracks are kept before distribution, with their demands
    // already applied.
    if (!final && !any_percent) {
      if (s_.kept_tracks.size() < tree_.track_sizes.size()) {
        s_.kept_tracks.resize(tree_.track_sizes.size());
      }
      std::copy(s_.tracks.begin(), s_.tracks.end(),
                s_.kept_tracks.begin() + static_cast<std::ptrdiff_t>(first));
      if (s_.tracks_kept.size() <= slot) s_.tracks_kept.resize(slot + 1, 0);
      s_.tracks_kept[slot] = 1;
    }
  }

  // The test for zero tracks keeps n - 1 from wrapping.
  const float gaps = n > 0 ? g * static_cast<float>(n - 1) : 0;
  TrackTotals totals{gaps, gaps};
  for (const FlexItem& t : s_.tracks) {
    totals.min += t.min;
    totals.basis += t.clamped_basis();
  }
  if (final) {
    // Gaps never stretch or shrink, so only the rest is shared.
    distribute(s_.tracks, available - gaps);
  } else {
    for (FlexItem& t : s_.tracks) t.size = t.clamped_basis();
  }
  float* out = tree_.track_sizes.data() + rec.first_track + (ax == 0 ? 0 : rec.column_count);
  for (std::uint32_t t = 0; t < n; ++t) out[t] = s_.tracks[t].size;
  return totals;
}

// Finishes the tracks first, then resolves each child against the tracks it spans. The length
// offered still contains the child's margins, which cross_axis_size takes off itself.
void Pass::size_grid_children(NodeId id, int ax, float in) {
  const Node& n = tree_.nodes[id];
  size_grid_tracks(id, ax, collect_track_items(id, ax), true, n.gap, n.line_gap, in);
  const GridRecord& rec = record_of(id);
  const std::span<const NodeId> children = grid_children(rec);
  const std::uint32_t count = ax == 0 ? rec.column_count : rec.row_count;
  const float* sizes =
      tree_.track_sizes.data() + rec.first_track + (ax == 0 ? 0 : rec.column_count);
  const float g = gap(n, ax);
  const Align fallback = ax == 0 ? n.justify_items : n.align_items;
  for (std::size_t k = 0; k < children.size(); ++k) {
    const NodeId c = children[k];
    const GridArea& a = tree_.areas[rec.first_item + k];
    const std::uint32_t start = ax == 0 ? a.column : a.row;
    const std::uint32_t span = ax == 0 ? a.column_span : a.row_span;
    // Cells beyond the last track are cut off; a child wholly outside is offered 0.
    const std::uint32_t e = std::min(count, start + span);
    const std::uint32_t s = std::min(start, e);
    float available = e > s ? g * static_cast<float>(e - s - 1) : 0;
    // Tracks of 100 and 50 with a gap of 10 offer 160 to a child spanning both.
    for (std::uint32_t t = s; t < e; ++t) available += sizes[t];
    Align align = ax == 0 ? tree_.nodes[c].justify_self : tree_.nodes[c].align_self;
    if (align == Align::Unset) align = fallback;
    const float v = cross_axis_size(c, ax, align, available);
    resolved(tree_.nodes[c], ax) = v;
  }
}

// Appends the start of each track plus one closing entry to s_.offsets. Axis 0 clears the list, so
// it must run before axis 1, whose entries follow the column entries. The result is the gap
// including any extra from spreading.
float Pass::track_offsets(NodeId id, int ax, float in) {
  const Node& n = tree_.nodes[id];
  const GridRecord& rec = record_of(id);
  if (ax == 0) s_.offsets.clear();
  const float g = gap(n, ax);
  const std::uint32_t count = ax == 0 ? rec.column_count : rec.row_count;
  const float* sizes =
      tree_.track_sizes.data() + rec.first_track + (ax == 0 ? 0 : rec.column_count);
  float total = g * (static_cast<float>(count) - 1);
  for (std::uint32_t t = 0; t < count; ++t) total += sizes[t];
  const Spread sp = spread(ax == 0 ? n.justify_content : n.align_content, in - total, count);
  float at = sp.leading;
  for (std::uint32_t t = 0; t < count; ++t) {
    s_.offsets.push_back(at);
    at += g + sp.extra_gap + sizes[t];
  }
  // This entry lies one full gap past the last track, so any track's end is the next entry minus
  // the returned gap: tracks of 100 and 50 with gap 10 and no spreading give 0, 110 and 170, and
  // the second ends at 160.
  s_.offsets.push_back(at);
  return g + sp.extra_gap;
}

}  // namespace tovu_ui::layout
