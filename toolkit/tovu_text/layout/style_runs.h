#pragma once
// A request's styles, cleaned, and the contiguous style runs they give over the text.

#include <cstddef>
#include <span>
#include <vector>

#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/shape/itemize/style_run.h"

namespace tovu_text::layout {

// A copy of `style` whose numbers the pipeline can work with: a NaN or infinite size or
// letter spacing becomes 0, a negative size 0, a NaN or infinite line height Normal.
TextStyle sanitize_style(const TextStyle& style);

struct ResolvedStyles {
  std::vector<TextStyle> styles;  // 0 is the base style, then one per surviving span
  std::vector<shape::itemize::StyleRun> runs;  // cover [0, text length) exactly

  static ResolvedStyles resolve(const TextStyle& base, std::span<const TextSpan> spans,
                                std::size_t text_length);

  // The runs that overlap [start, content_end), clipped to it.
  void runs_in(std::size_t start, std::size_t content_end,
               std::vector<shape::itemize::StyleRun>& out) const;
  std::vector<shape::itemize::StyleRun> runs_in(std::size_t start, std::size_t content_end) const;
};

}  // namespace tovu_text::layout
