/*
 * Works out where a caret can stand on a line and at which x. The glyphs of each content run are
 * grouped into clusters, each cluster's width is shared out evenly among the graphemes in it, and
 * the resulting stops are sorted from left to right and merged where runs meet. The grapheme list
 * must be sorted, since it is searched by halving.
 */
#include "tovu_text/layout/line_carets.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "tovu_text/stop.h"

namespace tovu_text::layout {

float ClusterSpan::caret_x(std::size_t offset, bool rtl,
                           std::span<const std::size_t> graphemes) const {
  // Stops: the cluster's start and every grapheme boundary strictly inside it.
  const auto first = std::upper_bound(graphemes.begin(), graphemes.end(), start);
  const auto last = std::lower_bound(first, graphemes.end(), end);
  const auto inner = static_cast<std::size_t>(last - first);
  // For a cluster 4 to 7, 30 wide, with boundaries 5 and 6 inside, n is 3: offset 5 gives k = 1
  // and d = 10, offset 6 gives 20, and the end, 7, gives the full 30.
  const std::size_t n = 1 + inner;
  std::size_t k = offset > start ? 1 : 0;
  if (offset > start) {
    k += static_cast<std::size_t>(std::lower_bound(first, last, offset) - first);
  }
  const float d = static_cast<float>(k) / static_cast<float>(n) * (right - left);
  return rtl ? right - d : left + d;
}

std::vector<ClusterSpan> cluster_spans(const PositionedRun& run) {
  std::vector<ClusterSpan> spans;
  float pen = run.x;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const PositionedGlyph& g = run.glyphs[i];
    // Neighbouring glyphs of one cluster widen the same span; its end is a placeholder until the
    // loop below.
    if (i > 0 && run.glyphs[i - 1].cluster == g.cluster) {
      spans.back().right = pen + g.advance;
    } else {
      spans.push_back({g.cluster, g.cluster, pen, pen + g.advance});
    }
    pen += g.advance;
  }
  // A cluster ends where its logical successor starts: the neighbour to the right in a
  // left-to-right run, to the left in a right-to-left one.
  const bool rtl = is_rtl(run);
  const std::size_t n = spans.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A right-to-left run from 0 to 6 with clusters 4, 2, 0 from the left gets the ends 6, 4, 2:
    // the leftmost span is logically last and ends with the run.
    const bool last = rtl ? i == 0 : i + 1 == n;
    const std::size_t next = last ? run.range.end : spans[rtl ? i - 1 : i + 1].start;
    spans[i].end = std::max(spans[i].start, next);
  }
  return spans;
}

std::span<const PositionedRun> line_runs(const LayoutData& data, std::size_t line) {
  if (line >= data.lines.size()) stop_program("line index out of range");
  // The range is checked before the subtraction, which would wrap around if start were above end.
  // The result points into `data`, which must outlive it.
  const IndexRange r = data.lines[line].run_range;
  if (r.start > r.end || r.end > data.runs.size()) stop_program("run index range out of range");
  return std::span<const PositionedRun>(data.runs).subspan(r.start, r.end - r.start);
}

std::vector<LineCaret> line_carets(const LayoutData& data, std::size_t line) {
  const std::span<const std::size_t> graphemes = data.boundaries.graphemes;
  std::vector<LineCaret> stops;
  for (const PositionedRun& run : line_runs(data, line)) {
    if (!is_content_run(run)) continue;
    const bool rtl = is_rtl(run);
    for (const ClusterSpan& span : cluster_spans(run)) {
      auto b = std::lower_bound(graphemes.begin(), graphemes.end(), span.start);
      // Only grapheme boundaries become stops, so a cluster that starts inside a grapheme adds
      // none at its start.
      for (; b != graphemes.end() && *b < span.end; ++b) {
        stops.push_back({*b, Affinity::Downstream, span.caret_x(*b, rtl, graphemes)});
      }
    }
    // The loop above leaves out each span's end, so the run's own end is added here.
    stops.push_back({run.range.end, Affinity::Upstream, trailing_edge(run)});
  }
  // A line without stops still gets one, at its start, so the result is never empty and the merge
  // below can rely on a first element.
  if (stops.empty()) {
    const Line& l = data.lines[line];
    stops.push_back({l.range.start, Affinity::Downstream, l.x});
    return stops;
  }
  std::stable_sort(stops.begin(), stops.end(), [](const LineCaret& a, const LineCaret& b) {
    // strong_order ranks even NaN, so the sort has a consistent order for any x.
    const auto by_x = std::strong_order(a.x, b.x);
    if (by_x != 0) return by_x < 0;
    return a.offset < b.offset;
  });
  // Where a run's end and the next run's start meet, one Downstream stop remains.
  std::size_t kept = 0;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    LineCaret& last = stops[kept];
    const LineCaret& s = stops[i];
    // Runs 0 to 3 and 3 to 6 meeting at x = 30 both give a stop for 3, and one goes. Where
    // direction changes, the same offset can stand at two distant x, and both stops stay.
    if (s.offset == last.offset && std::abs(s.x - last.x) <= 0.01f) {
      if (s.affinity == Affinity::Downstream) last = s;
      continue;
    }
    stops[++kept] = s;
  }
  stops.resize(kept + 1);
  return stops;
}

}  // namespace tovu_text::layout
