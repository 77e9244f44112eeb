#pragma once
// Paragraphs end at mandatory line breaks; the break characters belong to the paragraph they
// end but not to its content.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/segment/line_break.h"

namespace tovu_text::layout {

struct ParagraphSpan {
  std::size_t start = 0;
  std::size_t end = 0;          // after the hard-break characters
  std::size_t content_end = 0;  // before them

  friend bool operator==(const ParagraphSpan&, const ParagraphSpan&) = default;
};

// Covers the whole text; an empty text, or one ending in a hard break, ends with an empty
// paragraph so that its empty last line exists.
void split_paragraphs(std::string_view text, std::span<const segment::BreakOpportunity> breaks,
                      std::vector<ParagraphSpan>& out);
std::vector<ParagraphSpan> split_paragraphs(std::string_view text,
                                            std::span<const segment::BreakOpportunity> breaks);

}  // namespace tovu_text::layout
