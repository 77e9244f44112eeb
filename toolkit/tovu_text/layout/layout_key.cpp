#include "tovu_text/layout/layout_key.h"

#include <algorithm>
#include <bit>

namespace tovu_text::layout {

namespace {

std::uint64_t width_word(const LayoutOptions& o) {
  const auto w = effective_width(o.width);
  return w ? std::uint64_t{1} << 32 | std::bit_cast<std::uint32_t>(*w) : 0;
}

}  // namespace

std::uint64_t LayoutRequest::hash_value() const {
  KeyHasher h;
  h.bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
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
  key.options.width = effective_width(options.width);
  key.spans.reserve(spans.size());
  for (const TextSpan& s : spans) key.spans.push_back({s.style.clone(), s.range});
  return key;
}

bool operator==(const LayoutRequest& a, const LayoutRequest& b) {
  const LayoutOptions& p = a.options;
  const LayoutOptions& q = b.options;
  return p.align == q.align && p.wrap == q.wrap && p.max_lines == q.max_lines &&
         p.overflow == q.overflow && p.direction == q.direction &&
         effective_width(p.width) == effective_width(q.width) && a.text == b.text &&
         a.style == b.style && std::ranges::equal(a.spans, b.spans);
}

}  // namespace tovu_text::layout
