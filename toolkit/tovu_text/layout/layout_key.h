#pragma once
// What makes two layout requests the same: their hash and the owned key a cached layout keeps.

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

// Borrows everything; lives for one lookup.
struct LayoutRequest {
  std::string_view text;
  const TextStyle& style;
  std::span<const TextSpan> spans;
  const LayoutOptions& options;

  std::uint64_t hash_value() const;
  LayoutKey to_key() const;
};

struct LayoutKey {
  LayoutOptions options;  // width replaced by the effective width
  TextStyle style;
  std::string text;
  std::vector<TextSpan> spans;

  bool matches(const LayoutRequest& request) const;
};

}  // namespace tovu_text::layout
