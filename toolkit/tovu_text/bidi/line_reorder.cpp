/*
 * Turns the stored embedding levels of one line into runs in display order. Levels are held per
 * byte of UTF-8 text, so a three-byte character owns three entries. The line's levels are copied
 * out of the paragraph's, separators and trailing white space take the paragraph level, and
 * stretches of equal level become runs, which are then reordered by reversal. The reset exists
 * twice, as a walk that decodes every character and as a byte scan that decodes few;
 * visual_runs_into uses the scan.
 */
#include <algorithm>

#include "common/utf8.h"
#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/stop.h"

namespace tovu_text::bidi {
namespace {

void check_line(std::string_view text, std::size_t start, std::size_t end) {
  namespace utf8 = common::utf8;
  // The size tests come first, so the boundary tests see offsets no greater than text.size(). An
  // empty line passes, even at the very end of the text.
  if (start > end || end > text.size() || !utf8::is_char_boundary(text, start) ||
      !utf8::is_char_boundary(text, end))
    stop_program("byte index is out of range or not a char boundary");
}

// Characters that rule L1 resets when only such characters follow them up to the end of the
// line or a separator.
bool trails(BidiClass c) {
  // Characters removed by X9 still own entries in the levels, so the walk must pass over them: in
  // space, RLE, space at a line's end, stopping at the RLE would leave the first space unreset.
  return c == BidiClass::WS || removed_by_x9(c) || is_isolate_initiator(c) || c == BidiClass::PDI;
}

// Needs `end` above 0 and on a character boundary. `start` receives the character's first byte,
// which callers use as the next `end`.
BidiClass class_before(std::string_view text, std::size_t end, std::size_t& start) {
  const auto last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) {
    start = end - 1;
    return kDirectClasses[last];
  }
  start = common::utf8::previous_char_start(text, end);
  return class_of(common::utf8::decode(text, start).c);
}

void copy_line(std::vector<std::uint8_t>& line, const std::vector<std::uint8_t>& levels,
               std::string_view text, std::size_t line_start, std::size_t line_end) {
  check_line(text, line_start, line_end);
  // check_line measures the line against the text only; this keeps the copy below from running
  // past the levels.
  if (levels.size() < line_end) stop_program("levels do not cover the line");
  line.assign(levels.begin() + static_cast<std::ptrdiff_t>(line_start),
              levels.begin() + static_cast<std::ptrdiff_t>(line_end));
}

// Rule L1 into `line`, reusing its storage: every character decoded, walking back from the end.
void reset_line_levels_plain_into(std::vector<std::uint8_t>& line,
                                  const std::vector<std::uint8_t>& levels, std::string_view text,
                                  std::size_t line_start, std::size_t line_end,
                                  std::uint8_t paragraph_level) {
  copy_line(line, levels, text, line_start, line_end);
  // The end of the line counts like a separator. In "a \tb c " the last space is reset, c clears
  // the flag, the space before it is kept, and the tab sets the flag again, so the space after a
  // is reset too.
  bool trailing = true;
  for (std::size_t end = line_end; end > line_start;) {
    std::size_t start = 0;
    const BidiClass c = class_before(text, end, start);
    bool reset = false;
    if (c == BidiClass::B || c == BidiClass::S) {
      reset = trailing = true;
    } else if (trails(c)) {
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

// Resets the characters L1 resets before byte `end`, which ends the line or starts a
// separator, walking back until one it keeps.
void reset_trailing(std::uint8_t* line, std::string_view text, std::size_t line_start,
                    std::size_t end, std::uint8_t paragraph_level) {
  // Separators are not in `trails`, so the walk also ends at an earlier separator; the forward
  // scan has already dealt with what lies before that one.
  while (end > line_start) {
    std::size_t start = 0;
    if (!trails(class_before(text, end, start))) return;
    std::fill(line + (start - line_start), line + (end - line_start), paragraph_level);
    end = start;
  }
}

// Rule L1 again, decoding only the characters it may reset. Segment and paragraph separators
// are found bytewise: beyond ASCII they are only U+0085 (C2 85) and U+2029 (E2 80 A9), and a
// lead byte always starts a character.
void reset_line_levels_into(std::vector<std::uint8_t>& line,
                            const std::vector<std::uint8_t>& levels, std::string_view text,
                            std::size_t line_start, std::size_t line_end,
                            std::uint8_t paragraph_level) {
  copy_line(line, levels, text, line_start, line_end);
  std::uint8_t* out = line.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = line_start; i < line_end; ++i) {
    const unsigned b = p[i];
    std::size_t length = 0;
    if (b < 0x20) {
      const BidiClass c = kDirectClasses[b];
      if (c == BidiClass::B || c == BidiClass::S) length = 1;
    } else if (b == 0xC2) {
      // The lookahead is bounded by the line's end, so a sequence cut short there is never read
      // past it.
      if (i + 1 < line_end && p[i + 1] == 0x85) length = 2;
    } else if (b == 0xE2) {
      if (i + 2 < line_end && p[i + 1] == 0x80 && p[i + 2] == 0xA9) length = 3;
    }
    if (length == 0) continue;
    std::fill(out + (i - line_start), out + (i - line_start + length), paragraph_level);
    reset_trailing(out, text, line_start, i, paragraph_level);
    // The loop adds the last step itself: for U+2029, i moves by 2 here and by 1 there.
    i += length - 1;
  }
  reset_trailing(out, text, line_start, line_end, paragraph_level);
}

}  // namespace

// Entry 0 of the result belongs to byte `line_start`, not to the start of the text.
std::vector<std::uint8_t> reset_line_levels(const std::vector<std::uint8_t>& levels,
                                            std::string_view text, std::size_t line_start,
                                            std::size_t line_end, std::uint8_t paragraph_level) {
  std::vector<std::uint8_t> line;
  reset_line_levels_into(line, levels, text, line_start, line_end, paragraph_level);
  return line;
}

std::vector<std::uint8_t> reset_line_levels_plain(const std::vector<std::uint8_t>& levels,
                                                  std::string_view text, std::size_t line_start,
                                                  std::size_t line_end,
                                                  std::uint8_t paragraph_level) {
  std::vector<std::uint8_t> line;
  reset_line_levels_plain_into(line, levels, text, line_start, line_end, paragraph_level);
  return line;
}

// Rule L2 on whole runs: their byte ranges stay logical, and only their order changes. For A, B,
// C, D at levels 0, 1, 2, 1, the pass for level 2 reverses C alone and the pass for level 1 turns
// B C D into D C B, giving A D C B.
void reorder_runs(std::vector<VisualRun>& runs) {
  std::uint8_t highest = 0, lowest_odd = 255;
  for (const VisualRun& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2) lowest_odd = std::min(lowest_odd, r.level);
  }
  // 255 means no odd level was found, so the line keeps its logical order.
  if (lowest_odd == 255 || lowest_odd > highest) return;
  // `lowest_odd` is at least 1, so the unsigned countdown ends before it could wrap below 0.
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
  std::vector<VisualRun> runs;
  std::vector<std::uint8_t> line_levels;
  visual_runs_into(text, line_start, line_end, runs, line_levels);
  return runs;
}

void BidiParagraph::visual_runs_into(std::string_view text, std::size_t line_start,
                                     std::size_t line_end, std::vector<VisualRun>& runs,
                                     std::vector<std::uint8_t>& line) const {
  // The reset must precede the grouping because it can split a run: three bytes at level 1, the
  // last a trailing space, in a paragraph of level 0 give a run of two bytes at level 1 and one of
  // one byte at level 0.
  reset_line_levels_into(line, levels, text, line_start, line_end, level);
  runs.clear();
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t end = i + 1;
    while (end < n && line[end] == line[i]) ++end;
    runs.push_back({line_start + i, line_start + end, line[i]});
    i = end;
  }
  reorder_runs(runs);
}

}  // namespace tovu_text::bidi
