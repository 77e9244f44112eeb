/*
 * A lookup key for a font, made of family, weight and style, with member-wise equality and a hash
 * drawn from the same three fields.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "tovu_text/collection/font_family.h"

namespace tovu_text::collection {

// Font styles as the engine stores them.
enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FontQuery {
  FontFamily family;
  std::uint16_t weight = 400;  // 1 to 1000
  FontStyle style = FontStyle::Normal;

  friend bool operator==(const FontQuery&, const FontQuery&) = default;

  std::size_t hash_value() const {
    std::size_t h = family.is_generic()
                        ? static_cast<std::size_t>(family.generic()) + 0x9E3779B97F4A7C15ull
                        : std::hash<std::string_view>{}(family.name());
    // The style fits below bit 8, under the weight, so the two cannot overlap: weight 400 italic
    // gives 400 * 256 + 1 = 102401.
    h ^= (std::size_t{weight} << 8 | static_cast<std::size_t>(style)) + 0x9E3779B97F4A7C15ull +
         (h << 6) + (h >> 2);
    return h;
  }
};

}  // namespace tovu_text::collection
