#include "tovu_text/layout/layout_key.h"

#include "tovu_gfx/damage/context_hash.h"

namespace tovu_text::layout {

std::uint64_t LayoutRequest::hash_value() const {
  tovu_gfx::damage::SipHasher13 h;
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const std::uint8_t end = 0xFF;
  h.write(std::span(&end, 1));
  hash_style(style, h);
  h.write_u64(spans.size());
  for (const TextSpan& s : spans) {
    h.write_u64(s.range.start);
    h.write_u64(s.range.end);
    hash_style(s.style, h);
  }
  if (const auto w = effective_width(options.width)) {
    h.write_u64(1);
    h.write_f32(*w);
  } else {
    h.write_u64(0);
  }
  h.write_u64(static_cast<std::uint64_t>(options.align));
  h.write_u64(static_cast<std::uint64_t>(options.wrap));
  if (options.max_lines) {
    h.write_u64(1);
    h.write_u64(*options.max_lines);
  } else {
    h.write_u64(0);
  }
  h.write_u64(static_cast<std::uint64_t>(options.overflow));
  if (options.direction == TextDirection::Auto) {
    h.write_u64(0);
  } else {
    h.write_u64(1);
    h.write_u64(static_cast<std::uint64_t>(options.direction));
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
