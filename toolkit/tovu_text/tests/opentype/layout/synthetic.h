#pragma once

// Synthetic fonts for the lookup tests: letters map to glyphs of their own code, combining
// marks U+0300 to U+0309 to glyphs 200 to 209; every glyph advances 500 + its id. Shaped by
// ours and by HarfBuzz from the same bytes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "tovu_text/font.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/tests/opentype/font_builder.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::opentype::testing {

inline constexpr std::uint16_t kGlyphs = 320;
inline constexpr GlyphId kMark = 200;  // U+0300

inline std::map<char32_t, std::uint16_t> synthetic_cmap() {
  std::map<char32_t, std::uint16_t> m;
  for (char32_t c = 'A'; c <= 'Z'; ++c) m[c] = static_cast<std::uint16_t>(c);
  for (char32_t c = 'a'; c <= 'z'; ++c) m[c] = static_cast<std::uint16_t>(c);
  for (char32_t c = 0x300; c <= 0x309; ++c) m[c] = static_cast<std::uint16_t>(kMark + c - 0x300);
  m[' '] = 3;
  return m;
}

// Letters are bases, the combining marks are marks, 300 and up are ligatures.
inline std::vector<std::uint8_t> synthetic_gdef() {
  std::vector<std::uint16_t> classes(kGlyphs - 1, 1);
  for (int g = kMark; g < kMark + 10; ++g) classes[g - 1] = 3;
  for (int g = 300; g < kGlyphs; ++g) classes[g - 1] = 2;
  return gdef_table(class_def1(1, classes));
}

// Right to left under a right-to-left script with no shaper of its own, so that HarfBuzz
// shapes in logical order too.
inline unicode::Script script(bool rtl) {
  return rtl ? unicode::Script::Thaana : unicode::Script::Latin;
}

struct SyntheticFont {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  Font font;
  std::unique_ptr<shape::testing::HbFont> hb;

  static SyntheticFont make(std::vector<TableBytes> tables,
                            std::optional<std::vector<std::uint8_t>> kern = {}) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        layout_font(kGlyphs, synthetic_cmap(), tables, 1000, std::move(kern)));
    auto font = Font::parse(FontData::from_shared(bytes), 0);
    EXPECT_TRUE(font.has_value());
    return {bytes, *font, std::make_unique<shape::testing::HbFont>(*bytes)};
  }

  std::vector<ShapedGlyph> shape(std::u32string_view text,
                                 std::vector<shape::FeatureSetting> features = {},
                                 bool rtl = false) const {
    std::string utf8;
    for (char32_t c : text) common::utf8::append(utf8, c);
    shape::ShapePlanCache cache;
    shape::ShapeRequest r{
        0, utf8.size(), utf8, features, font, unicode::Script::Latin, std::nullopt, rtl};
    return shape::shape_with_cache(r, cache).glyphs;
  }

  // Ours equals HarfBuzz's; returns ours for further checks.
  std::vector<ShapedGlyph> expect_like_harfbuzz(std::u32string_view text,
                                                std::vector<shape::FeatureSetting> features = {},
                                                bool rtl = false) const {
    auto ours = shape(text, features, rtl);
    std::string utf8;
    for (char32_t c : text) common::utf8::append(utf8, c);
    auto theirs = shape::testing::hb_shape_text(*hb, utf8, script(rtl), rtl, features);
    EXPECT_TRUE(shape::testing::exactly_equal(ours, theirs))
        << shape::testing::describe(ours, theirs);
    return ours;
  }
};

inline std::vector<GlyphId> glyph_ids(const std::vector<ShapedGlyph>& run) {
  std::vector<GlyphId> out;
  for (const auto& g : run) out.push_back(g.glyph);
  return out;
}

}  // namespace tovu_text::opentype::testing
