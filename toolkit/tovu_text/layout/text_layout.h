#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_text/layout/caret.h"
#include "tovu_text/layout/line.h"
#include "tovu_text/layout/positioned_run.h"
#include "tovu_text/layout/text_boundaries.h"

namespace tovu_text::layout {

struct LayoutData {
  std::vector<Line> lines;
  std::vector<PositionedRun> runs;  // line after line
  TextBoundaries boundaries;
  float width = 0;   // the largest right edge of any line
  float height = 0;  // the bottom of the last line
  std::size_t text_len = 0;
  bool rtl = false;
  bool truncated = false;
  std::uint64_t id = 0;  // process-unique from 1: names the layout in caches of drawn glyphs
};

// A finished layout, shared and never changed.
class TextLayout {
 public:
  static TextLayout create(std::vector<Line> lines, std::vector<PositionedRun> runs,
                           TextBoundaries boundaries, std::size_t text_len, bool rtl,
                           bool truncated);

  const LayoutData& data() const { return *data_; }
  float width() const { return data_->width; }
  float height() const { return data_->height; }
  const std::vector<Line>& lines() const { return data_->lines; }
  const std::vector<PositionedRun>& runs() const { return data_->runs; }
  const TextBoundaries& boundaries() const { return data_->boundaries; }
  std::size_t text_len() const { return data_->text_len; }
  bool rtl() const { return data_->rtl; }
  bool truncated() const { return data_->truncated; }

  // Caret queries (caret_geometry.cpp). Offsets are bytes of the laid-out text; any offset is
  // accepted, those past the text fall on the last line. Coordinates are the layout's own.

  // Zero width, the height of the caret's line; all zero without lines.
  tovu_core::geom::Rect caret_rect(std::size_t offset, Affinity affinity) const;
  Caret move_caret(std::size_t offset, Affinity affinity, CaretMove move) const;
  // One box per visually contiguous piece of [start, end), lines in order.
  std::vector<tovu_core::geom::Rect> range_rects(std::size_t start, std::size_t end) const;
  // The caret stop nearest to x on the line (clamped to the last line).
  Caret hit_test_line(std::size_t line, float x) const;
  PointHit hit_test_point(float x, float y) const;
  TextRange word_range_at(std::size_t offset) const;
  std::size_t line_for_caret(std::size_t offset, Affinity affinity) const;
  // `line` must be below the number of lines.
  float caret_x_on_line(std::size_t line, std::size_t offset, Affinity affinity) const;
  Caret step_visually(std::size_t offset, Affinity affinity, std::size_t line, bool right) const;

 private:
  explicit TextLayout(std::shared_ptr<const LayoutData> data) : data_(std::move(data)) {}
  std::shared_ptr<const LayoutData> data_;
};

}  // namespace tovu_text::layout
