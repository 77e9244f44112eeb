/*
 * Validates a dash and splits a polyline into its drawn parts. cut() walks the segments once,
 * carrying the current interval and what remains of it across corners; even intervals are drawn,
 * odd ones are gaps. On a closed path that starts inside a dash, the first piece is held back
 * until the walk ends, as the final dash may run into it.
 */
#include "tovu_gfx/stroke/stroke_dash.h"

#include <cmath>

#include "tovu_gfx/stroke/stroke_chain.h"

namespace tovu_gfx {

namespace {

float distance(Vec2 a, Vec2 b) {
  Vec2 v = b - a;
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// Skipping repeats lets a size of 1 identify a dash of zero length.
void push_new(std::vector<Vec2>& d, Vec2 p) {
  if (d.empty() || !(d.back() == p)) d.push_back(p);
}

}  // namespace

std::optional<DashPattern> DashPattern::from_dash(const StrokeStyle& style) {
  if (!style.dash || !style.dash->intervals || style.dash->intervals->empty()) return std::nullopt;
  DashPattern p;
  p.intervals = *style.dash->intervals;
  for (float v : p.intervals) {
    if (!std::isfinite(v) || v < 0) return std::nullopt;
  }
  if (p.intervals.size() % 2 == 1) {
    // {5, 3, 2} becomes {5, 3, 2, 5, 3, 2}, so on and off keep alternating from one period to the
    // next.
    std::size_t n = p.intervals.size();
    for (std::size_t i = 0; i < n; ++i) p.intervals.push_back(p.intervals[i]);
  }
  for (float v : p.intervals) p.total += v;
  if (!std::isfinite(p.total) || !(p.total > 0)) return std::nullopt;
  p.offset = std::isfinite(style.dash->offset) ? style.dash->offset : 0;
  return p;
}

void DashPattern::cut(std::span<const Vec2> pts, bool closed,
                      const std::function<void(const DashPiece&)>& consumer) const {
  const std::size_t n = pts.size();
  if (n == 0) return;
  const std::size_t segments = closed ? n : n - 1;
  float length = 0;
  for (std::size_t k = 0; k < segments; ++k) length += distance(pts[k], pts[(k + 1) % n]);

  float phase = std::fmod(offset, total);
  // fmod keeps the sign: an offset of −3 with a total of 10 gives 7.
  if (phase < 0) phase += std::fabs(total);
  if (!(phase < total)) phase = 0;
  std::size_t i = 0;
  const std::size_t count = intervals.size();
  // With {4, 2} and an offset of 5, the walk starts in the gap with 1 left.
  while (phase > 0 && phase >= intervals[i]) {
    phase -= intervals[i];
    i = (i + 1) % count;
  }
  float remaining = intervals[i] - phase;

  if (!std::isfinite(length) || length / total > MAX_PERIODS) {
    consumer(DashPolyline{pts, closed});
    return;
  }
  if (length == 0) {
    if (i % 2 == 0) consumer(DashDot{pts[0], {1, 0}});
    return;
  }

  std::vector<Vec2> dash;
  std::vector<Vec2> saved;
  bool has_saved = false;
  if (i % 2 == 0) dash.push_back(pts[0]);
  bool first_pending = closed && i % 2 == 0;
  for (std::size_t k = 0; k < segments; ++k) {
    Vec2 a = pts[k], b = pts[(k + 1) % n];
    Vec2 u = segment_direction(a, b);
    if (u == Vec2{}) continue;
    float s = distance(a, b);
    float t = 0;
    // A boundary right at the end of a segment waits for the next one, where remaining is 0.
    while (s - t > remaining) {
      t += remaining;
      Vec2 q = a + u * t;
      if (i % 2 == 1) {
        dash.assign(1, q);
      } else {
        push_new(dash, q);
        if (dash.size() == 1) {
          consumer(DashDot{q, u});
        } else if (first_pending) {
          saved = dash;
          has_saved = true;
        } else {
          // The piece views `dash`, which is overwritten later, so a consumer must not keep the
          // span.
          consumer(DashPolyline{dash, false});
        }
        first_pending = false;
      }
      i = (i + 1) % count;
      remaining = intervals[i];
    }
    if (i % 2 == 0) push_new(dash, b);
    remaining -= s - t;
  }
  if (i % 2 == 0 && dash.size() >= 2) {
    if (has_saved) {
      // Both lists hold the start point, so the second copy is skipped.
      dash.insert(dash.end(), saved.begin() + 1, saved.end());
      consumer(DashPolyline{dash, false});
    } else if (first_pending) {
      // No dash ended on the way round, so the loop stays closed and gets no caps.
      consumer(DashPolyline{pts, true});
    } else {
      consumer(DashPolyline{dash, false});
    }
  } else if (has_saved) {
    consumer(DashPolyline{saved, false});
  }
}

}  // namespace tovu_gfx
