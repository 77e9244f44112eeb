// Caret, selection and hit-test queries on a finished layout.
#include <algorithm>
#include <cmath>
#include <compare>

#include "tovu_text/layout/line_carets.h"
#include "tovu_text/layout/text_layout.h"

namespace tovu_text::layout {
namespace {

using tovu_core::geom::Rect;

// Stops closer than this share a place.
constexpr float kCaretSlop = 0.01f;

// Half-open: an offset on the border of two adjoining spans belongs to the later one, and an empty
// span holds nothing.
bool holds(const ClusterSpan& s, std::size_t offset) {
  return s.start <= offset && offset < s.end;
}

// The result points into the caller's storage, which must outlive it. Null means no span holds the
// offset, so callers deal with a run's end before asking.
const ClusterSpan* span_holding(std::span<const ClusterSpan> spans, std::size_t offset) {
  for (const ClusterSpan& s : spans) {
    if (holds(s, offset)) return &s;
  }
  return nullptr;
}

}  // namespace

std::size_t TextLayout::line_for_caret(std::size_t offset, Affinity affinity) const {
  const std::vector<Line>& lines = data_->lines;
  if (lines.empty()) return 0;
  std::size_t i = lines.size() - 1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].range.start <= offset && offset < lines[k].range.end) {
      i = k;
      break;
    }
  }
  // Upstream at a soft wrap stands at the end of the line before; after a hard break the
  // caret keeps its own line.
  if (affinity == Affinity::Upstream && i > 0 && offset == lines[i].range.start &&
      !lines[i - 1].ends_paragraph) {
    --i;
  }
  return i;
}

// Finds the run first, then the cluster inside it. Where runs of different direction meet, one
// offset can have two places on the line, and the affinity decides between them.
float TextLayout::caret_x_on_line(std::size_t line, std::size_t offset, Affinity affinity) const {
  const std::span<const PositionedRun> runs = line_runs(*data_, line);
  auto inside = [&](const PositionedRun& r) {
    return is_content_run(r) && r.range.start <= offset && offset < r.range.end;
  };
  auto at_end = [&](const PositionedRun& r) {
    return is_content_run(r) && r.range.start < offset && offset <= r.range.end;
  };
  auto find = [&](auto&& pred) -> const PositionedRun* {
    for (const PositionedRun& r : runs) {
      if (pred(r)) return &r;
    }
    return nullptr;
  };
  // With runs [0, 4) and [4, 9), offset 4 takes the second run Downstream and the first one
  // Upstream. The other test is the second choice: offset 9 Downstream lies inside neither run,
  // but is at the end of the second.
  const PositionedRun* run = affinity == Affinity::Downstream ? find(inside) : find(at_end);
  if (!run) run = affinity == Affinity::Downstream ? find(at_end) : find(inside);
  if (run) {
    // Must come before the span search, whose half-open spans are asked only about offsets below
    // the run's end.
    if (offset == run->range.end) return trailing_edge(*run);
    const std::vector<ClusterSpan> spans = cluster_spans(*run);
    if (const ClusterSpan* s = span_holding(spans, offset)) {
      return s->caret_x(offset, is_rtl(*run), data_->boundaries.graphemes);
    }
  }
  // Fall back on the stop of the greatest offset not above this one.
  const std::vector<LineCaret> stops = line_carets(*data_, line);
  // Among stops of equal offset `>=` lets the last in the list win. If all stops lie beyond the
  // offset, the line's own x is used.
  const LineCaret* best = nullptr;
  for (const LineCaret& s : stops) {
    if (s.offset <= offset && (!best || s.offset >= best->offset)) best = &s;
  }
  return best ? best->x : data_->lines[line].x;
}

// The rectangle has no width: both corners share x, and it spans the full height of the line, not
// of the run.
Rect TextLayout::caret_rect(std::size_t offset, Affinity affinity) const {
  if (data_->lines.empty()) return {};
  const std::size_t i = line_for_caret(offset, affinity);
  const Line& l = data_->lines[i];
  const float x = caret_x_on_line(i, offset, affinity);
  return {{x, l.top}, {x, l.top + l.height}};
}

Caret TextLayout::hit_test_line(std::size_t line, float x) const {
  if (data_->lines.empty()) return {};
  // The empty check above has to come first, since size() - 1 would wrap around on an empty
  // layout.
  line = std::min(line, data_->lines.size() - 1);
  const std::vector<LineCaret> stops = line_carets(*data_, line);
  const LineCaret* best = &stops.front();
  for (const LineCaret& s : stops) {
    // Strictly nearer, so on a tie the earlier stop stays: with stops at 10 and 20, x = 15 gives
    // the one at 10.
    if (std::abs(s.x - x) < std::abs(best->x - x)) best = &s;
  }
  return {best->offset, best->affinity};
}

// A point outside the text still gets a caret: above the first line it hits that line, below the
// last line the last one. Only `inside` tells whether the line's box was really hit.
PointHit TextLayout::hit_test_point(float x, float y) const {
  const std::vector<Line>& lines = data_->lines;
  if (lines.empty()) return {};
  std::size_t i = lines.size() - 1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].top + lines[k].height > y) {
      i = k;
      break;
    }
  }
  const Line& l = lines[i];
  const bool inside = l.top <= y && y < l.top + l.height && l.x <= x && x <= l.x + l.width;
  const Caret c = hit_test_line(i, x);
  return {i, c.offset, c.affinity, inside};
}

// Builds one box per content run, then sorts and joins them line by line. Text that is contiguous
// in memory may be split on screen when directions mix, so one line can yield several rectangles.
// An empty or reversed range yields none.
std::vector<Rect> TextLayout::range_rects(std::size_t start, std::size_t end) const {
  std::vector<Rect> out;
  std::vector<Rect> boxes;
  const std::span<const std::size_t> graphemes = data_->boundaries.graphemes;
  for (std::size_t i = 0; i < data_->lines.size(); ++i) {
    const Line& line = data_->lines[i];
    // Merely touching is no overlap: a line [0, 6) is skipped for the range [6, 8).
    if (!(line.range.start < end && line.range.end > start)) continue;
    boxes.clear();
    for (const PositionedRun& run : line_runs(*data_, i)) {
      if (!is_content_run(run)) continue;
      const std::size_t a = std::max(start, run.range.start);
      const std::size_t b = std::min(end, run.range.end);
      if (a >= b) continue;
      const bool rtl = is_rtl(run);
      const std::vector<ClusterSpan> spans = cluster_spans(run);
      const ClusterSpan* sa = span_holding(spans, a);
      if (!sa) continue;
      const float xa = sa->caret_x(a, rtl, graphemes);
      float xb = trailing_edge(run);
      if (b != run.range.end) {
        const ClusterSpan* sb = span_holding(spans, b);
        if (!sb) continue;
        xb = sb->caret_x(b, rtl, graphemes);
      }
      // In a right-to-left run the start offset lies to the right of the end offset, hence min and
      // max.
      boxes.push_back({{std::min(xa, xb), line.top}, {std::max(xa, xb), line.top + line.height}});
    }
    // strong_order is a total order over floats, NaN included, so the comparator stays valid for
    // the sort.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Rect& p, const Rect& q) {
      return std::strong_order(p.min.x, q.min.x) < 0;
    });
    // Boxes are joined only from this index on, so a box never merges with one of an earlier line
    // that happens to share its x range.
    const std::size_t first = out.size();
    for (const Rect& box : boxes) {
      if (out.size() > first) {
        Rect& last = out.back();
        if (box.min.x <= last.max.x + kCaretSlop && box.max.x + kCaretSlop >= last.min.x) {
          last.min.x = std::min(last.min.x, box.min.x);
          last.max.x = std::max(last.max.x, box.max.x);
          continue;
        }
      }
      out.push_back(box);
    }
  }
  return out;
}

// Walks the stops by place rather than by offset, relying on line_carets listing them from left to
// right.
Caret TextLayout::step_visually(std::size_t offset, Affinity affinity, std::size_t line,
                                bool right) const {
  const float x0 = caret_x_on_line(line, offset, affinity);
  const std::vector<LineCaret> stops = line_carets(*data_, line);
  if (right) {
    for (const LineCaret& s : stops) {
      // The slop steps over stops that share the caret's place, so a key press moves it visibly:
      // from x = 12, stops at 12 and 12.005 are passed over for one at 20.
      if (s.x > x0 + kCaretSlop) return {s.offset, s.affinity};
    }
  } else {
    for (auto s = stops.rbegin(); s != stops.rend(); ++s) {
      if (s->x < x0 - kCaretSlop) return {s->offset, s->affinity};
    }
  }
  // Off the line's end: on to the neighbouring line, skipping the stop the caret already
  // stands on (a soft wrap is one offset shown twice).
  if (right ? line + 1 >= data_->lines.size() : line == 0) return {offset, affinity};
  std::vector<LineCaret> next = line_carets(*data_, right ? line + 1 : line - 1);
  // Reversed so that the search begins at the right edge, where a caret moving left enters the
  // line.
  if (!right) std::reverse(next.begin(), next.end());
  for (const LineCaret& s : next) {
    if (s.offset != offset) return {s.offset, s.affinity};
  }
  // Reached when each stop there has the caret's own offset; the edge stop is then taken.
  return {next.front().offset, next.front().affinity};
}

Caret TextLayout::move_caret(std::size_t offset, Affinity affinity, CaretMove move) const {
  const std::vector<Line>& lines = data_->lines;
  if (lines.empty()) return {};
  const std::size_t line = line_for_caret(offset, affinity);
  const TextBoundaries& b = data_->boundaries;
  switch (move) {
    case CaretMove::Left:
    case CaretMove::Right:
      return step_visually(offset, affinity, line, move == CaretMove::Right);
    case CaretMove::Up:
      if (line == 0) return {0, Affinity::Downstream};
      // The x comes from the current caret, and no earlier column is remembered, so passing
      // through a short line can shift later moves.
      return hit_test_line(line - 1, caret_x_on_line(line, offset, affinity));
    case CaretMove::Down:
      if (line + 1 >= lines.size()) return {data_->text_len, Affinity::Downstream};
      return hit_test_line(line + 1, caret_x_on_line(line, offset, affinity));
    case CaretMove::PreviousWord: {
      // lower_bound finds the first boundary not below the offset, so the one before it is
      // strictly smaller: with boundaries 0, 5, 6, 11, offset 6 goes to 5.
      const auto it = std::lower_bound(b.words.begin(), b.words.end(), offset);
      return {it == b.words.begin() ? 0 : *(it - 1), Affinity::Downstream};
    }
    case CaretMove::NextWord: {
      // upper_bound skips a boundary at the caret itself, so offset 5 goes to 6 in the same list.
      // Past the last one the final grapheme boundary serves.
      const auto it = std::upper_bound(b.words.begin(), b.words.end(), offset);
      if (it != b.words.end()) return {*it, Affinity::Downstream};
      return {b.graphemes.empty() ? 0 : b.graphemes.back(), Affinity::Downstream};
    }
    case CaretMove::LineStart: {
      const std::vector<LineCaret> stops = line_carets(*data_, line);
      return {stops.front().offset, stops.front().affinity};
    }
    case CaretMove::LineEnd: {
      const std::vector<LineCaret> stops = line_carets(*data_, line);
      if (stops.empty()) return {offset, affinity};
      return {stops.back().offset, stops.back().affinity};
    }
    case CaretMove::TextStart:
      return {0, Affinity::Downstream};
    case CaretMove::TextEnd:
      return {data_->text_len, Affinity::Upstream};
  }
  return {offset, affinity};
}

TextRange TextLayout::word_range_at(std::size_t offset) const {
  const TextBoundaries& b = data_->boundaries;
  const std::size_t len = data_->text_len;
  // Clamped to the last byte, so the end of the text selects the last word. With length 11 and
  // boundaries 0, 5, 6, 11, offset 11 becomes 10 and gives {6, 11}.
  offset = std::min(offset, len == 0 ? 0 : len - 1);
  const auto it = std::upper_bound(b.words.begin(), b.words.end(), offset);
  const std::size_t start = it == b.words.begin() ? 0 : *(it - 1);
  std::size_t end = start;
  if (it != b.words.end()) {
    end = std::max(start, *it);
  } else if (!b.graphemes.empty()) {
    end = std::max(start, b.graphemes.back());
  }
  return {start, end};
}

}  // namespace tovu_text::layout
