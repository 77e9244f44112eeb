#include "tovu_text/layout/text_style.h"

namespace tovu_text::layout {
namespace {

void write_byte(tovu_gfx::damage::SipHasher13& h, std::uint8_t b) {
  h.write(std::span(&b, 1));
}

}  // namespace

void hash_style(const TextStyle& style, tovu_gfx::damage::SipHasher13& h) {
  if (style.family.is_generic()) {
    h.write_u64(static_cast<std::uint64_t>(style.family.generic()) + 1);
  } else {
    h.write_u64(0);
    const std::string_view name = style.family.name();
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    write_byte(h, 0xFF);
  }
  const std::uint8_t weight[2] = {static_cast<std::uint8_t>(style.weight),
                                  static_cast<std::uint8_t>(style.weight >> 8)};
  h.write(weight);
  h.write_u64(static_cast<std::uint64_t>(style.style));
  h.write_f32(style.size);
  write_byte(h, static_cast<std::uint8_t>(style.paint.source.index()));
  if (const auto* c = std::get_if<tovu_gfx::Color>(&style.paint.source)) {
    h.write_f32(c->r);
    h.write_f32(c->g);
    h.write_f32(c->b);
    h.write_f32(c->a);
  }
  write_byte(h, static_cast<std::uint8_t>(style.paint.blend));
  h.write_f32(style.paint.opacity);
  h.write_f32(style.letter_spacing);
  write_byte(h, static_cast<std::uint8_t>(style.line_height.kind));
  if (style.line_height.kind != LineHeight::Kind::Normal) h.write_f32(style.line_height.value);
  write_byte(h, style.underline ? 1 : 0);
  write_byte(h, style.strikethrough ? 1 : 0);
  h.write_u64(style.features.size());
  for (const FontFeature& f : style.features) {
    h.write_u64(4);
    h.write(f.tag);
    const std::uint8_t value[4] = {
        static_cast<std::uint8_t>(f.value), static_cast<std::uint8_t>(f.value >> 8),
        static_cast<std::uint8_t>(f.value >> 16), static_cast<std::uint8_t>(f.value >> 24)};
    h.write(value);
  }
}

}  // namespace tovu_text::layout
