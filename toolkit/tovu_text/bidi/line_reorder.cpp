#include <algorithm>

#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/stop.h"
#include "tovu_text/unicode/utf8.h"

namespace tovu_text::bidi {
namespace {

void check_line(std::string_view text, std::size_t start, std::size_t end) {
  namespace utf8 = unicode::utf8;
  if (start > end || end > text.size() || !utf8::is_char_boundary(text, start) ||
      !utf8::is_char_boundary(text, end))
    stop_program("byte index is out of range or not a char boundary");
}

// Rule L1 into `line`, reusing its storage.
void reset_line_levels_into(std::vector<std::uint8_t>& line,
                            const std::vector<std::uint8_t>& levels, std::string_view text,
                            std::size_t line_start, std::size_t line_end,
                            std::uint8_t paragraph_level) {
  check_line(text, line_start, line_end);
  if (levels.size() < line_end) stop_program("levels do not cover the line");
  line.assign(levels.begin() + static_cast<std::ptrdiff_t>(line_start),
              levels.begin() + static_cast<std::ptrdiff_t>(line_end));
  bool trailing = true;
  for (std::size_t end = line_end; end > line_start;) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    const std::size_t start =
        last < 0x80 ? end - 1 : unicode::utf8::previous_char_start(text, end);
    const BidiClass c =
        last < 0x80 ? kDirectClasses[last] : class_of(unicode::utf8::decode(text, start).c);
    bool reset = false;
    if (c == BidiClass::B || c == BidiClass::S) {
      reset = trailing = true;
    } else if (c == BidiClass::WS || removed_by_x9(c) || is_isolate_initiator(c) ||
               c == BidiClass::PDI) {
      reset = trailing;
    } else {
      trailing = false;
    }
    if (reset)
      std::fill(line.begin() + (start - line_start), line.begin() + (end - line_start),
                paragraph_level);
    end = start;
  }
}

}  // namespace

std::vector<std::uint8_t> reset_line_levels(const std::vector<std::uint8_t>& levels,
                                            std::string_view text, std::size_t line_start,
                                            std::size_t line_end, std::uint8_t paragraph_level) {
  std::vector<std::uint8_t> line;
  reset_line_levels_into(line, levels, text, line_start, line_end, paragraph_level);
  return line;
}

void reorder_runs(std::vector<VisualRun>& runs) {
  std::uint8_t highest = 0, lowest_odd = 255;
  for (const VisualRun& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2) lowest_odd = std::min(lowest_odd, r.level);
  }
  if (lowest_odd == 255 || lowest_odd > highest) return;
  for (unsigned level = highest; level >= lowest_odd; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < runs.size() && runs[end].level >= level) ++end;
      std::reverse(runs.begin() + i, runs.begin() + end);
      i = end;
    }
  }
}

std::vector<VisualRun> BidiParagraph::visual_runs(std::string_view text, std::size_t line_start,
                                                  std::size_t line_end) const {
  thread_local std::vector<std::uint8_t> line;
  reset_line_levels_into(line, levels, text, line_start, line_end, level);
  std::size_t count = 0;  // counted first so the result is allocated once
  for (std::size_t i = 0; i < line.size(); ++i) count += i == 0 || line[i] != line[i - 1];
  std::vector<VisualRun> runs;
  runs.reserve(count);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (runs.empty() || runs.back().level != line[i])
      runs.push_back({line_start + i, line_start + i, line[i]});
    runs.back().end = line_start + i + 1;
  }
  reorder_runs(runs);
  return runs;
}

}  // namespace tovu_text::bidi
