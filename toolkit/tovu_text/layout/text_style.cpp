#include "tovu_text/layout/text_style.h"

#include <bit>

namespace tovu_text::layout {
void hash_style(const TextStyle& style, KeyHasher& h) {
  // The fields equality compares, packed into whole words.
  if (style.family.is_generic()) {
    h.word(static_cast<std::uint64_t>(style.family.generic()) + 1);
  } else {
    h.word(0);
    const std::string_view name = style.family.name();
    h.bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  }
  const bool normal_height = style.line_height.kind == LineHeight::Kind::Normal;
  h.word(std::uint64_t{style.weight} | static_cast<std::uint64_t>(style.style) << 16 |
         std::uint64_t{static_cast<std::uint8_t>(style.paint.source.index())} << 24 |
         std::uint64_t{static_cast<std::uint8_t>(style.paint.blend)} << 32 |
         std::uint64_t{static_cast<std::uint8_t>(style.line_height.kind)} << 40 |
         std::uint64_t{style.underline} << 48 | std::uint64_t{style.strikethrough} << 56);
  auto bits = [](float a, float b) {
    return std::uint64_t{std::bit_cast<std::uint32_t>(a)} |
           std::uint64_t{std::bit_cast<std::uint32_t>(b)} << 32;
  };
  h.word(bits(style.size, style.paint.opacity));
  h.word(bits(style.letter_spacing, normal_height ? 0.0f : style.line_height.value));
  if (const auto* c = std::get_if<tovu_gfx::Color>(&style.paint.source)) {
    h.word(bits(c->r, c->g));
    h.word(bits(c->b, c->a));
  }
  h.word(style.features.size());
  for (const FontFeature& f : style.features) {
    std::uint32_t tag = 0;
    for (std::uint8_t byte : f.tag) tag = tag << 8 | byte;
    h.word(std::uint64_t{tag} << 32 | f.value);
  }
}

}  // namespace tovu_text::layout
