#include "tovu_text/layout/layout_key.h"

#include <bit>

namespace tovu_text::layout {

std::uint64_t LayoutRequest::hash_value() const {
  // Whatever matches() compares, and nothing it does not: the effective width, not the given.
  KeyHasher h;
  h.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  hash_style(style, h);
  h.word(spans.size());
  for (const TextSpan& s : spans) {
    h.word(s.range.start);
    h.word(s.range.end);
    hash_style(s.style, h);
  }
  const auto w = effective_width(options.width);
  h.word(w ? std::uint64_t{1} << 32 | std::bit_cast<std::uint32_t>(*w) : 0);
  h.word(std::uint64_t{static_cast<std::uint8_t>(options.align)} |
         std::uint64_t{static_cast<std::uint8_t>(options.wrap)} << 8 |
         std::uint64_t{static_cast<std::uint8_t>(options.overflow)} << 16 |
         std::uint64_t{static_cast<std::uint8_t>(options.direction)} << 24 |
         std::uint64_t{options.max_lines.has_value()} << 32);
  h.word(options.max_lines.value_or(0));
  return h.finish();
}

LayoutKey LayoutRequest::to_key() const {
  LayoutKey key{options, style.clone(), std::string(text), {}};
  key.options.width = effective_width(options.width);
  key.spans.reserve(spans.size());
  for (const TextSpan& s : spans) key.spans.push_back({s.style.clone(), s.range});
  return key;
}

bool LayoutKey::matches(const LayoutRequest& r) const {
  if (text != r.text || !(style == r.style) || spans.size() != r.spans.size()) return false;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].range != r.spans[i].range || !(spans[i].style == r.spans[i].style)) return false;
  }
  const auto w = effective_width(r.options.width);
  if (options.width.has_value() != w.has_value() || (w && *options.width != *w)) return false;
  return options.align == r.options.align && options.wrap == r.options.wrap &&
         options.max_lines == r.options.max_lines && options.overflow == r.options.overflow &&
         options.direction == r.options.direction;
}

}  // namespace tovu_text::layout
