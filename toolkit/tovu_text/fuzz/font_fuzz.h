#pragma once

// The font reader's fuzz entry: parse, then touch everything a hostile file could steer.
// A plain function, so a gtest can drive it here and a libFuzzer harness elsewhere.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovu_text/font.h"
#include "tovu_text/font_inner.h"

namespace tovu_text::fuzz {

namespace detail {

class NullSink final : public opentype::OutlineSink {
 public:
  void move_to(float, float) override {}
  void line_to(float, float) override {}
  void quad_to(float, float, float, float) override {}
  void close() override {}
};

}  // namespace detail

// Returns 1 when the data parsed as a font, 0 otherwise. Work per call is bounded: a few
// thousand character lookups and at most `max_outlines` outlines.
inline int fuzz_font(std::span<const std::uint8_t> data, std::size_t max_outlines = 600) {
  for (std::uint32_t face = 1; face <= 2; ++face)
    (void)Font::parse(FontData::from_static(data), face);
  auto font = Font::parse(FontData::from_static(data), 0);
  if (!font) {
    (void)font.error().message();
    return 0;
  }
  const FontInner& f = font->inner();
  (void)f.names.family.size();

  // Character lookups: the low planes densely, then a stride through everything.
  for (char32_t c = 0; c < 0x800; ++c) (void)font->glyph_for_char(c);
  for (char32_t c = 0x800; c <= 0x10FFFF; c += 0x1F7) (void)font->glyph_for_char(c);
  for (char32_t sel : {char32_t{0xFE00}, char32_t{0xFE0F}, char32_t{0xE0100}}) {
    for (char32_t c : {char32_t{0x4E00}, char32_t{0x845B}, char32_t{0x1F600}, char32_t{'A'}}) {
      (void)font->variation_glyph(c, sel);
    }
  }

  std::uint16_t glyphs = font->glyph_count();
  std::size_t count = std::min<std::size_t>(glyphs, max_outlines);
  detail::NullSink sink;
  for (std::size_t i = 0; i < count; ++i) {
    // Spread the sample over the whole font when it has more glyphs than the budget.
    auto g = static_cast<GlyphId>(i * glyphs / count);
    (void)font->outline_to(g, sink);
    (void)font->advance_width(g);
    (void)font->legacy_kerning(g, static_cast<GlyphId>(g + 1));
  }
  (void)font->outline(static_cast<GlyphId>(glyphs - 1));
  (void)font->outline(glyphs);  // one past the end
  for (Tag tag : {Tag("GSUB"), Tag("GPOS"), Tag("GDEF")}) {
    (void)font->table(tag);
  }
  return 1;
}

}  // namespace tovu_text::fuzz
