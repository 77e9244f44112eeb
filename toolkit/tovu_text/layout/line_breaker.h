#pragma once
// Greedy line breaking of one paragraph: each line ends at the furthest break position whose
// text, without trailing white space, fits the width.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/layout/cluster_widths.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/line.h"
#include "tovu_text/layout/paragraphs.h"

namespace tovu_text::layout {

// Summed advances round; this much over the width still fits.
inline constexpr float kFitTolerance = 0.001f;

struct BreakInput {
  std::optional<float> width;  // the effective width
  std::string_view text;
  ParagraphSpan paragraph;
  std::span<const std::size_t> soft_breaks;
  std::span<const std::size_t> graphemes;
  const ClusterWidths* widths = nullptr;
  WrapMode wrap = WrapMode::Word;
};

void break_lines(const BreakInput& in, std::vector<TextRange>& out);

}  // namespace tovu_text::layout
