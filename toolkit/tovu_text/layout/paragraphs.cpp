#include "tovu_text/layout/paragraphs.h"

#include "common/utf8.h"
#include "tovu_text/unicode/line_break_class.h"

namespace tovu_text::layout {

void split_paragraphs(std::string_view text, std::span<const segment::BreakOpportunity> breaks,
                      std::vector<ParagraphSpan>& out) {
  using unicode::LineBreakClass;
  out.clear();
  std::size_t start = 0;
  for (const auto& b : breaks) {
    if (!b.mandatory || b.offset < start) continue;
    // The analysis works on the same total decoding, so a mandatory break beyond the text or
    // inside a character cannot come from it; such an entry is ignored rather than sliced.
    if (b.offset > text.size() || !common::utf8::is_char_boundary(text, b.offset)) continue;
    std::size_t content_end = b.offset;
    if (b.offset > start) {
      const std::size_t at = common::utf8::previous_char_start(text, b.offset);
      const char32_t c = common::utf8::decode(text, at).c;
      const LineBreakClass cls = unicode::line_break_class_of(c);
      if (cls == LineBreakClass::BK || cls == LineBreakClass::CR || cls == LineBreakClass::LF ||
          cls == LineBreakClass::NL) {
        content_end = at;
        if (c == '\n' && at > start && text[at - 1] == '\r') content_end = at - 1;
      }
    }
    out.push_back({start, b.offset, content_end});
    start = b.offset;
  }
  if (out.empty() || out.back().content_end < out.back().end) {
    out.push_back({text.size(), text.size(), text.size()});
  }
}

std::vector<ParagraphSpan> split_paragraphs(std::string_view text,
                                            std::span<const segment::BreakOpportunity> breaks) {
  std::vector<ParagraphSpan> out;
  split_paragraphs(text, breaks, out);
  return out;
}

}  // namespace tovu_text::layout
