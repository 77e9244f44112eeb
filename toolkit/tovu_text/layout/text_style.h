#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_gfx/display/paint.h"
#include "tovu_text/collection/font_family.h"
#include "tovu_text/collection/font_query.h"
#include "tovu_text/layout/key_hasher.h"

namespace tovu_text::layout {

// The height of a line: the font's own, a multiple of the size, or pixels.
struct LineHeight {
  enum class Kind : std::uint8_t { Normal = 0, Relative = 1, Pixels = 2 };
  Kind kind = Kind::Normal;
  float value = 0;

  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

// An OpenType feature setting: a tag in file byte order and its value.
struct FontFeature {
  std::array<std::uint8_t, 4> tag{};
  std::uint32_t value = 0;

  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// How a run of text is drawn and which face it is set in.
struct TextStyle {
  collection::FontFamily family;
  float size = 14;
  std::uint16_t weight = 400;
  collection::FontStyle style = collection::FontStyle::Normal;
  tovu_gfx::Paint paint;
  float letter_spacing = 0;
  LineHeight line_height;
  bool underline = false;
  bool strikethrough = false;
  std::vector<FontFeature> features;

  // IEEE float equality throughout: a NaN size or spacing never equals anything.
  friend bool operator==(const TextStyle&, const TextStyle&);

  // Names, gradient stops and images stay shared; the feature list is copied.
  TextStyle clone() const { return *this; }
};

// Feeds a style to a request's hash. Gradient and image details are left to equality.
void hash_style(const TextStyle& style, KeyHasher& hasher);

}  // namespace tovu_text::layout
