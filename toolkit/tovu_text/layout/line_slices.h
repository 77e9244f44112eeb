#pragma once
// Cuts one line out of its paragraph's shaped runs, as pieces of one bidi level each.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovu_text/layout/item_shaper.h"
#include "tovu_text/layout/scaled_run.h"

namespace tovu_text::layout {

// `levels` holds one level per byte from `start` (after rule L1).
void line_pieces(std::span<const ScaledRun> runs, std::size_t start, std::size_t visible_end,
                 std::span<const std::uint8_t> levels, ItemShaper& shaper,
                 std::vector<ScaledRun>& out);

}  // namespace tovu_text::layout
