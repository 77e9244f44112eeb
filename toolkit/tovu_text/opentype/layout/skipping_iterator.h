#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tovu_text/opentype/layout/lookup_filter.h"

namespace tovu_text::opentype::layout {

// Steps through the buffer over the glyphs a lookup's filter rejects. The first glyph the
// filter accepts ends the step: found only when its mask shares a bit with the iterator's.
struct SkippingIterator {
  LookupFilter filter;
  std::span<const GlyphInfo> infos;
  std::size_t index = 0;
  std::uint32_t mask = ~0u;

  std::optional<std::size_t> next() {
    while (index + 1 < infos.size()) {
      ++index;
      if (!filter.accepts(infos[index])) continue;
      if (!(infos[index].mask & mask)) return std::nullopt;
      return index;
    }
    return std::nullopt;
  }
  std::optional<std::size_t> prev() {
    while (index > 0 && index <= infos.size()) {
      --index;
      if (!filter.accepts(infos[index])) continue;
      if (!(infos[index].mask & mask)) return std::nullopt;
      return index;
    }
    return std::nullopt;
  }
  // The same steps, the glyph found also compared with a sequence item.
  template <class Match>
  std::optional<std::size_t> next(const Match& matches) {
    auto i = next();
    if (!i || !matches(infos[*i].glyph)) return std::nullopt;
    return i;
  }
  template <class Match>
  std::optional<std::size_t> prev(const Match& matches) {
    auto i = prev();
    if (!i || !matches(infos[*i].glyph)) return std::nullopt;
    return i;
  }
};

}  // namespace tovu_text::opentype::layout
