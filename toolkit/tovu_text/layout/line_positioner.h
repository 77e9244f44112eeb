#pragma once
// Puts a line's pieces into visual order, aligns the line and gives it its vertical metrics.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/line.h"
#include "tovu_text/layout/positioned_run.h"
#include "tovu_text/layout/scaled_run.h"
#include "tovu_text/layout/style_runs.h"

namespace tovu_text::layout {

struct LineGeometry {
  float top = 0;
  std::span<const ScaledRun> pieces;          // logical order
  std::span<const bidi::VisualRun> visual;    // left to right, absolute offsets
  const ScaledRun* ellipsis = nullptr;
  TextRange range;
  std::size_t trimmed_end = 0;
  std::size_t visible_end = 0;
  bool rtl = false;
  std::optional<Font> empty_face;  // for a line without runs
  std::size_t empty_style = 0;
  bool ends_paragraph = false;
  std::optional<float> width;  // the effective width
  TextAlign align = TextAlign::Start;
  const ResolvedStyles* styles = nullptr;
  std::size_t first_run = 0;
};

// Appends the line's runs to `runs` and returns the line.
Line position_line(const LineGeometry& g, std::vector<PositionedRun>& runs);

// The offset of a line's content inside the width.
float align_offset(TextAlign align, bool rtl, float free);

}  // namespace tovu_text::layout
