/*
 * Cleans the base style and the spans, then flattens possibly overlapping spans into ordered runs
 * without gaps. Each run carries an index into `styles`, which later leads back to the full style;
 * runs_in cuts these runs down to one stretch of text and keeps the index.
 */
#include "tovu_text/layout/style_runs.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovu_text::layout {

using shape::itemize::StyleRun;

TextStyle sanitize_style(const TextStyle& style) {
  TextStyle s = style;
  // Finiteness is tested first because std::max(NaN, 0) would return the NaN.
  s.size = std::isfinite(s.size) ? std::max(s.size, 0.0f) : 0.0f;
  if (!std::isfinite(s.letter_spacing)) s.letter_spacing = 0;
  if (s.line_height.kind != LineHeight::Kind::Normal && !std::isfinite(s.line_height.value)) {
    s.line_height = LineHeight{};
  }
  return s;
}

namespace {

StyleRun run_of(const TextStyle& style, std::size_t start, std::size_t end, std::size_t index) {
  return StyleRun{style.family, style.weight, style.style, start, end, index};
}

}  // namespace

ResolvedStyles ResolvedStyles::resolve(const TextStyle& base, std::span<const TextSpan> spans,
                                       std::size_t text_length) {
  ResolvedStyles r;
  r.styles.push_back(sanitize_style(base));
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable, so of two spans with the same start the one given first wins.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return spans[a].range.start < spans[b].range.start;
  });
  std::size_t cursor = 0;
  for (std::size_t i : order) {
    const TextSpan& span = spans[i];
    // Bytes before the cursor are already styled, so the earlier start keeps them. Over 10 bytes,
    // [0,5) and [3,8) give [0,5), [5,8) and a base run [8,10). A span nested in an earlier one is
    // dropped and adds no style.
    const std::size_t s = std::max(cursor, span.range.start);
    const std::size_t e = std::min(span.range.end, text_length);
    if (s >= e) continue;
    if (span.range.start > cursor) {
      r.runs.push_back(run_of(r.styles[0], cursor, span.range.start, 0));
    }
    r.styles.push_back(sanitize_style(span.style));
    r.runs.push_back(run_of(r.styles.back(), s, e, r.styles.size() - 1));
    cursor = e;
  }
  if (cursor < text_length) r.runs.push_back(run_of(r.styles[0], cursor, text_length, 0));
  return r;
}

void ResolvedStyles::runs_in(std::size_t start, std::size_t content_end,
                             std::vector<StyleRun>& out) const {
  out.clear();
  for (const StyleRun& run : runs) {
    if (run.start >= content_end || run.end <= start) continue;
    // Clipping changes only the bounds: [5,8) asked for [6,20) gives [6,8).
    StyleRun clipped = run;
    clipped.start = std::max(run.start, start);
    clipped.end = std::min(run.end, content_end);
    out.push_back(std::move(clipped));
  }
}

std::vector<StyleRun> ResolvedStyles::runs_in(std::size_t start, std::size_t content_end) const {
  std::vector<StyleRun> out;
  runs_in(start, content_end, out);
  return out;
}

}  // namespace tovu_text::layout
