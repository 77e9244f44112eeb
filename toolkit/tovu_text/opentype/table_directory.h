#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tovu_text/font_error.h"
#include "tovu_text/tag.h"

namespace tovu_text::opentype {

// One table of the sfnt directory; its bytes are [start, end) of the whole file.
struct TableRecord {
  std::size_t start = 0;
  std::size_t end = 0;
  Tag tag;
};

// Fails on the first non-empty table that starts inside the one before it (by start).
std::optional<FontError> reject_overlaps(std::span<const TableRecord> records);

}  // namespace tovu_text::opentype
