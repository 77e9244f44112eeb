#pragma once
// Cuts a paragraph into the pieces that each get one font: grapheme clusters, split further
// only where the bidi level or the style run changes inside a cluster.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/shape/itemize/style_run.h"

namespace tovu_text::shape::itemize {

struct TextUnit {
  std::size_t start = 0;  // absolute byte offsets, on character boundaries
  std::size_t end = 0;
  std::size_t run = 0;     // index into the paragraph's style runs
  std::uint8_t level = 0;  // the bidi level of the first byte

  friend bool operator==(const TextUnit&, const TextUnit&) = default;
};

// `levels` holds the paragraph's byte levels from `start`; `runs` cover [start, content_end).
void split_into_units(std::string_view text, std::size_t start, std::size_t content_end,
                      const bidi::BidiParagraph& paragraph, std::span<const StyleRun> runs,
                      std::vector<TextUnit>& out);
std::vector<TextUnit> split_into_units(std::string_view text, std::size_t start,
                                       std::size_t content_end,
                                       const bidi::BidiParagraph& paragraph,
                                       std::span<const StyleRun> runs);

}  // namespace tovu_text::shape::itemize
