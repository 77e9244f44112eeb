/*
 * Turns a layout request into a hash, an owned key and an equality test. The hash packs options,
 * styles and spans into 64-bit words and feeds them to one KeyHasher in a fixed order. Both the
 * hash and the equality read the width through effective_width. A field must not enter the hash
 * unless equality compares it too, or equal requests would be filed apart.
 */
#include "tovu_text/layout/layout_key.h"

#include <algorithm>
#include <bit>

namespace tovu_text::layout {

namespace {

// A float's bits with -0 taken as 0: the two are equal, and equal requests must hash alike.
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f + 0.0f); }

std::uint64_t width_word(const LayoutOptions& o) {
  const auto w = effective_width(o.width);
  // Bit 32 marks that a width is there, so a width of 0 gives 1 << 32 while no width gives 0.
  return w ? std::uint64_t{1} << 32 | float_bits(*w) : 0;
}

}  // namespace

// Here, beside its one caller, so that the request's hash is made in one piece.
void hash_style(const TextStyle& style, KeyHasher& h) {
  // The fields equality compares, packed two words to a step.
  auto bits = [](float a, float b) {
    return std::uint64_t{float_bits(a)} | std::uint64_t{float_bits(b)} << 32;
  };
  const bool generic = style.family.is_generic();
  // Generic families are moved up by 1, which leaves 0 to mean a named family, whose name is
  // hashed further down.
  const std::uint64_t family = generic ? static_cast<std::uint64_t>(style.family.generic()) + 1 : 0;
  const bool normal_height = style.line_height.kind == LineHeight::Kind::Normal;
  h.words(family | std::uint64_t{style.features.size()} << 8 | std::uint64_t{style.weight} << 32 |
              static_cast<std::uint64_t>(style.style) << 48 |
              std::uint64_t{static_cast<std::uint8_t>(style.paint.source.index())} << 56,
          std::uint64_t{static_cast<std::uint8_t>(style.paint.blend)} |
              std::uint64_t{static_cast<std::uint8_t>(style.line_height.kind)} << 8 |
              std::uint64_t{style.underline} << 16 | std::uint64_t{style.strikethrough} << 24 |
              std::uint64_t{float_bits(style.letter_spacing)} << 32);
  // A Normal line height hashes as 0, whatever value is stored with it.
  h.words(bits(style.size, style.paint.opacity),
          bits(normal_height ? 0.0f : style.line_height.value, 0));
  if (const auto* c = std::get_if<tovu_gfx::Color>(&style.paint.source)) {
    h.words(bits(c->r, c->g), bits(c->b, c->a));
  }
  if (!generic) {
    const std::string_view name = style.family.name();
    h.bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  }
  // Two settings a step, the last alone with a zero.
  auto setting = [](const FontFeature& f) {
    std::uint32_t tag = 0;
    // The first byte ends up highest: bytes 1, 2, 3, 4 give 0x01020304.
    for (std::uint8_t byte : f.tag) tag = tag << 8 | byte;
    return std::uint64_t{tag} << 32 | f.value;
  };
  const std::size_t n = style.features.size();
  // Three features make two steps, (0, 1) and (2, zero). The feature count in the style's first
  // word tells that filler from a real setting that is all zeros.
  for (std::size_t i = 0; i < n; i += 2) {
    h.words(setting(style.features[i]), i + 1 < n ? setting(style.features[i + 1]) : 0);
  }
}


[[gnu::flatten]] std::uint64_t LayoutRequest::hash_value() const {
  KeyHasher h;
  h.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The width word reaches up to bit 32, so the span count starts clear of it at bit 40. The
  // has_value bit keeps a max_lines of 0 apart from none.
  h.words(width_word(options) | std::uint64_t{spans.size()} << 40,
          std::uint64_t{static_cast<std::uint8_t>(options.align)} |
              std::uint64_t{static_cast<std::uint8_t>(options.wrap)} << 8 |
              std::uint64_t{static_cast<std::uint8_t>(options.overflow)} << 16 |
              std::uint64_t{static_cast<std::uint8_t>(options.direction)} << 24 |
              std::uint64_t{options.max_lines.has_value()} << 32 |
              std::uint64_t{options.max_lines.value_or(0)} << 40);
  hash_style(style, h);
  for (const TextSpan& s : spans) {
    h.words(s.range.start, s.range.end);
    hash_style(s.style, h);
  }
  return h.finish();
}

LayoutKey LayoutRequest::to_key() const {
  LayoutKey key{options, style.clone(), std::string(text), {}};
  // An infinite or NaN width is stored as none, which equality also takes it for, so the key's
  // view still matches the request it was made from.
  key.options.width = effective_width(options.width);
  key.spans.reserve(spans.size());
  for (const TextSpan& s : spans) key.spans.push_back({s.style.clone(), s.range});
  return key;
}

bool operator==(const LayoutRequest& a, const LayoutRequest& b) {
  const LayoutOptions& p = a.options;
  const LayoutOptions& q = b.options;
  // The small option fields come first, so a difference there ends the test before any text or
  // style is read.
  return p.align == q.align && p.wrap == q.wrap && p.max_lines == q.max_lines &&
         p.overflow == q.overflow && p.direction == q.direction &&
         effective_width(p.width) == effective_width(q.width) && a.text == b.text &&
         a.style == b.style && std::ranges::equal(a.spans, b.spans);
}

}  // namespace tovu_text::layout
