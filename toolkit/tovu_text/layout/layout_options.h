#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/bidi/bidi_paragraph.h"

namespace tovu_text::layout {

enum class TextAlign : std::uint8_t { Start = 0, End = 1, Left = 2, Center = 3, Right = 4 };
enum class WrapMode : std::uint8_t { Word = 0, WordThenGrapheme = 1, Grapheme = 2, NoWrap = 3 };
enum class TextOverflow : std::uint8_t { Clip = 0, Ellipsis = 1 };
using bidi::TextDirection;

// Every caller fills every field; the pipeline has no defaults of its own.
struct LayoutOptions {
  std::optional<float> width;
  TextAlign align = TextAlign::Start;
  WrapMode wrap = WrapMode::Word;
  std::optional<std::size_t> max_lines;  // 0 counts as 1
  TextOverflow overflow = TextOverflow::Clip;
  TextDirection direction = TextDirection::Auto;
};

// A negative, infinite or NaN width behaves as no width at all. -0 is kept as given: it
// works as 0 but hashes by its own bits.
inline std::optional<float> effective_width(const std::optional<float>& width) {
  if (!width || !std::isfinite(*width) || *width < 0) return std::nullopt;
  return *width;
}

inline bool is_ellipsis(TextOverflow o) {
  return static_cast<std::uint8_t>(o) != 0;
}

}  // namespace tovu_text::layout
