#pragma once

// Extended grapheme cluster boundaries (UAX #29) of UTF-8 text, as a full list or as single
// queries that scan only from the nearest safe restart point. Offsets are byte offsets; bytes
// of an ill-formed sequence (its maximal subpart) count as one U+FFFD character.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tovu_text/segment/grapheme_state.h"

namespace tovu_text::segment {

class GraphemeScanner {
 public:
  // Scans from `start`, which must be a cluster boundary (a restart point or 0).
  GraphemeScanner(std::string_view text, std::size_t start) : text_(text), position_(start) {}

  // The next boundary after the start; the text length once at the end; then none.
  std::optional<std::size_t> next();

 private:
  GraphemeState state_;
  std::string_view text_;
  std::size_t position_;
  bool finished_ = false;
};

// 0, every boundary inside the text, and the length when the text is not empty.
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
// The same into a caller's list, which is cleared first and keeps its capacity.
void grapheme_boundaries(std::string_view text, std::vector<std::size_t>& out);
bool is_grapheme_boundary(std::string_view text, std::size_t offset);
std::size_t next_grapheme_boundary(std::string_view text, std::size_t offset);
std::size_t previous_grapheme_boundary(std::string_view text, std::size_t offset);

// An offset at or before `offset` (a character boundary) where a boundary holds whatever
// precedes it, so that scanning may start there.
std::size_t restart_at_or_before(std::string_view text, std::size_t offset);

}  // namespace tovu_text::segment
