#pragma once

// The Unicode bidirectional algorithm (UAX #9) for one paragraph of UTF-8 text: resolved
// levels per byte, then per line the visual runs. Rule L3 is not applied; mirroring (L4) is
// left to shaping. Each ill-formed sequence is one U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/bidi/isolating_run_sequence.h"

namespace tovu_text::bidi {

enum class TextDirection : std::uint8_t { Ltr, Rtl, Auto };

struct VisualRun {
  std::size_t start = 0;  // byte offsets relative to the paragraph
  std::size_t end = 0;
  std::uint8_t level = 0;

  friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

// What resolving a paragraph works in besides its result: buffers that only grow, so that a
// caller resolving paragraph after paragraph allocates none of them once warm. Holds one
// paragraph's work at a time.
struct BidiScratch {
  std::vector<char32_t> characters;
  std::vector<std::uint8_t> lengths;
  std::vector<BidiClass> classes;
  std::vector<std::size_t> matches;
  std::vector<std::size_t> open_isolates;
  ExplicitLevels explicit_levels;
  std::vector<std::uint8_t> resolved;
  IsolatingRunSequences sequences;
  ResolveScratch resolve;
  std::vector<std::size_t> all_indices;  // 0, 1, 2, ... for the shortcut's single sequence
  std::vector<std::uint8_t> line;        // one line's levels, for its visual runs
};

struct BidiParagraph {
  std::vector<std::uint8_t> levels;  // the resolved level of every byte
  std::uint8_t level = 0;            // the paragraph embedding level, 0 or 1

  static BidiParagraph create(std::string_view text, TextDirection direction, BidiScratch& scratch);
  // The same in a scratch of its own.
  static BidiParagraph create(std::string_view text, TextDirection direction);
  // Always by the plain route: never the shortcut for text without explicit formatting
  // characters, and the weak and neutral rules one pass each. Tests hold the two equal.
  static BidiParagraph create_general(std::string_view text, TextDirection direction);

  // The runs of the line [line_start, line_end) in visual order, left to right.
  std::vector<VisualRun> visual_runs(std::string_view text, std::size_t line_start,
                                     std::size_t line_end) const;
  // The same into `runs`, reusing its storage and that of `line_levels`, which it works in.
  void visual_runs_into(std::string_view text, std::size_t line_start, std::size_t line_end,
                        std::vector<VisualRun>& runs, std::vector<std::uint8_t>& line_levels) const;
};

// Rule L1 for one line: the line's byte levels with trailing white space and isolate and
// embedding controls, and those before segment and paragraph separators, at the paragraph level.
std::vector<std::uint8_t> reset_line_levels(const std::vector<std::uint8_t>& levels,
                                            std::string_view text, std::size_t line_start,
                                            std::size_t line_end, std::uint8_t paragraph_level);
// The same by decoding every character of the line: the route tests hold the other to.
std::vector<std::uint8_t> reset_line_levels_plain(const std::vector<std::uint8_t>& levels,
                                                  std::string_view text, std::size_t line_start,
                                                  std::size_t line_end,
                                                  std::uint8_t paragraph_level);

// Rule L2 on runs of equal level, in place.
void reorder_runs(std::vector<VisualRun>& runs);

}  // namespace tovu_text::bidi
