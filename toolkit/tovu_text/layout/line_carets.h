#pragma once
// The caret stops of a line: where a caret may stand, left to right, with the ligature rule
// dividing a cluster between the graphemes it covers.

#include <cstddef>
#include <span>
#include <vector>

#include "tovu_text/layout/caret.h"
#include "tovu_text/layout/positioned_run.h"
#include "tovu_text/layout/text_layout.h"

namespace tovu_text::layout {

struct LineCaret {
  std::size_t offset = 0;
  Affinity affinity = Affinity::Downstream;
  float x = 0;

  friend bool operator==(const LineCaret&, const LineCaret&) = default;
};

// One glyph cluster of a run: its logical byte range and its horizontal extent.
struct ClusterSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  float left = 0;
  float right = 0;

  // The caret of `offset` inside the cluster: the cluster is divided evenly between the
  // grapheme boundaries it holds (a ligature of three letters has carets at its thirds).
  float caret_x(std::size_t offset, bool rtl, std::span<const std::size_t> graphemes) const;

  friend bool operator==(const ClusterSpan&, const ClusterSpan&) = default;
};

// Runs with an empty byte range (an ellipsis) hold no carets.
inline bool is_content_run(const PositionedRun& run) {
  return run.range.start < run.range.end;
}

inline bool is_rtl(const PositionedRun& run) {
  return (run.level & 1) != 0;
}

// The edge a caret at the run's logical end stands on.
inline float trailing_edge(const PositionedRun& run) {
  return is_rtl(run) ? run.x : run.x + run.width;
}

// The clusters of a run in visual order, left to right.
std::vector<ClusterSpan> cluster_spans(const PositionedRun& run);

// The line's content runs; stops the program when the line names runs the layout lacks.
std::span<const PositionedRun> line_runs(const LayoutData& data, std::size_t line);

// Sorted by x, then offset; never empty for an existing line.
std::vector<LineCaret> line_carets(const LayoutData& data, std::size_t line);

}  // namespace tovu_text::layout
