#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_ui/style/resolved_style.h"
#include "tovu_ui/style/tokens.h"
#include "tovu_ui/style/variant.h"
#include "tovu_ui/style/widget_kind.h"

namespace tovu_ui::style {

struct WidgetStyle {
  WidgetKind kind;
  Style style;
};

struct VariantStyle {
  WidgetKind kind;
  Variant variant;
  Style style;
};

using WidgetStyles = std::vector<WidgetStyle>;
using VariantStyles = std::vector<VariantStyle>;

// Default looks: a base resolved style, one style per kind and per kind-and-variant pair,
// and the tokens they came from. Lookups take the first matching entry.
struct Theme {
  ResolvedStyle base;
  std::vector<WidgetStyle> widget_styles;
  std::vector<VariantStyle> variant_styles;
  ThemeTokens tokens;

  // The derived default looks of the tokens; nothing stored per theme.
  static Theme from_tokens(const ThemeTokens& tokens);
  // The built-in dark theme, and the theme of a program that sets none.
  static Theme dark();

  const Style* widget_style(const WidgetKind& kind) const;
  const Style* variant_style(const WidgetKind& kind, const Variant& variant) const;
  void set_widget_style(const WidgetKind& kind, Style style);
  void set_variant_style(const WidgetKind& kind, const Variant& variant, Style style);
  // Merges `overlay` over the kind's style, or makes the overlay its style.
  void restyle(const WidgetKind& kind, const Style& overlay);
  void restyle_variant(const WidgetKind& kind, const Variant& variant, const Style& overlay);
};

// Where each built-in kind's first entry sits in a theme's widget styles, so a lookup reads one
// entry instead of walking the list. Made again whenever the theme may have changed; a theme
// whose list moved or changed length since is searched as usual.
class ThemeIndex {
 public:
  void index(const Theme& theme);
  // The same answer as theme.widget_style(kind).
  const Style* widget_style(const Theme& theme, const WidgetKind& kind) const;

 private:
  std::array<std::int16_t, WidgetKind::BUILTIN_COUNT> first_{};
  const WidgetStyle* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tovu_ui::style
