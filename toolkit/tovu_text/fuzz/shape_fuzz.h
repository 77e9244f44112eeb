#pragma once

// The shaper's fuzz entry: parse a font, then shape short texts through every path a hostile
// layout table could steer (substitution, positioning, marks, both directions, requested
// features). A plain function, so a gtest can drive it here and a libFuzzer harness elsewhere.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tovu_text/font.h"
#include "tovu_text/shape/shaper.h"

namespace tovu_text::fuzz {

// Returns 1 when the data parsed as a font, 0 otherwise.
inline int fuzz_shape(std::span<const std::uint8_t> data) {
  auto font = Font::parse(FontData::from_static(data), 0);
  if (!font) return 0;
  struct Text {
    std::string_view utf8;
    unicode::Script script;
    bool rtl;
  };
  static constexpr Text kTexts[] = {
      {"office AVATAR 1\xE2\x81\x84"
       "2 -> != === fi",
       unicode::Script::Latin, false},
      {"Vi\xE1\xBB\x87t a\xCC\xA3\xCC\x81 e\xCC\x81\xCC\x82 x\tA\xC2\xAD"
       "V",
       unicode::Script::Latin, false},
      {"\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D (12)", unicode::Script::Hebrew,
       true},
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 abc", unicode::Script::Arabic, true},
  };
  static const shape::FeatureSetting kFeatures[][2] = {
      {{Tag("aalt"), 2}, {Tag("dlig"), 1}},
      {{Tag("kern"), 0}, {Tag("ss01"), 1}},
  };
  shape::ShapePlanCache cache;
  std::size_t sum = 0;
  for (const Text& t : kTexts) {
    for (std::size_t f = 0; f <= std::size(kFeatures); ++f) {
      std::span<const shape::FeatureSetting> features;
      if (f < std::size(kFeatures)) features = kFeatures[f];
      shape::ShapeRequest r{0,     t.utf8.size(), t.utf8,       features,
                            *font, t.script,      std::nullopt, t.rtl};
      sum += shape::shape_with_cache(r, cache).glyphs.size();
    }
  }
  static volatile std::size_t glyphs_shaped = 0;  // keeps the work observable
  glyphs_shaped = glyphs_shaped + sum;
  return 1;
}

}  // namespace tovu_text::fuzz
