#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tovu_text/collection/font_query.h"

namespace tovu_text::collection {

// The CSS choice of a face by (weight, style): style first, then weight. None for no faces.
std::optional<std::size_t> best_match_index(
    std::span<const std::pair<std::uint16_t, FontStyle>> faces, std::uint16_t weight,
    FontStyle style);

}  // namespace tovu_text::collection
