#pragma once

#include "tovu_ui/style/widget_kind.h"

namespace tovu_ui::style {

// A named look of a widget kind ("muted", "primary", …); equal names are equal variants.
struct Variant {
  StyleName name;

  Variant(StyleName n) : name(std::move(n)) {}  // NOLINT: a name is a variant
  Variant(const char* s) : name(s) {}           // NOLINT
  static Variant owned(std::string_view s) { return Variant(StyleName::owned(s)); }

  friend bool operator==(const Variant&, const Variant&) = default;
};

}  // namespace tovu_ui::style
