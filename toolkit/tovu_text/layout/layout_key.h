#pragma once
// What makes two layout requests the same: the request compared with `==`, its hash, and the
// owned copy a cached layout keeps.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"

namespace tovu_text::layout {

struct LayoutKey;

// The layout cache's key. Borrows everything; lives for one lookup. Equal requests give the
// same layout: the text, the style, the spans and the options, with the width as it takes
// effect (the widths that mean none are equal).
struct LayoutRequest {
  std::string_view text;
  const TextStyle& style;
  std::span<const TextSpan> spans;
  const LayoutOptions& options;

  // Of every field `==` compares: equal requests hash alike, a -0 as a 0.
  std::uint64_t hash_value() const;
  LayoutKey to_key() const;

  friend bool operator==(const LayoutRequest& a, const LayoutRequest& b);
};

// A request's owned copy, for as long as its layout is cached.
struct LayoutKey {
  LayoutOptions options;  // width replaced by the effective width
  TextStyle style;
  std::string text;
  std::vector<TextSpan> spans;

  LayoutRequest view() const { return {text, style, spans, options}; }
};

}  // namespace tovu_text::layout
