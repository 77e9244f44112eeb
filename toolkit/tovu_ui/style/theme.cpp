#include "tovu_ui/style/theme.h"

namespace tovu_ui::style {

Theme Theme::from_tokens(const ThemeTokens& tokens) {
  Theme theme;
  theme.base.text_paint = tovu_gfx::Paint::solid(tokens.text);
  theme.base.font_size = tokens.text_body;
  theme.tokens = tokens;
  return theme;
}

Theme Theme::dark() { return from_tokens(preset::carbon::dark_tokens()); }

const Style* Theme::widget_style(const WidgetKind& kind) const {
  for (const WidgetStyle& e : widget_styles) {
    if (e.kind == kind) return &e.style;
  }
  return nullptr;
}

const Style* Theme::variant_style(const WidgetKind& kind, const Variant& variant) const {
  for (const VariantStyle& e : variant_styles) {
    if (e.kind == kind && e.variant == variant) return &e.style;
  }
  return nullptr;
}

void Theme::set_widget_style(const WidgetKind& kind, Style style) {
  for (WidgetStyle& e : widget_styles) {
    if (e.kind == kind) {
      e.style = std::move(style);
      return;
    }
  }
  widget_styles.push_back({kind, std::move(style)});
}

void Theme::set_variant_style(const WidgetKind& kind, const Variant& variant, Style style) {
  for (VariantStyle& e : variant_styles) {
    if (e.kind == kind && e.variant == variant) {
      e.style = std::move(style);
      return;
    }
  }
  variant_styles.push_back({kind, variant, std::move(style)});
}

void Theme::restyle(const WidgetKind& kind, const Style& overlay) {
  const Style* current = widget_style(kind);
  set_widget_style(kind, current ? Style::merge(*current, overlay) : overlay);
}

void Theme::restyle_variant(const WidgetKind& kind, const Variant& variant, const Style& overlay) {
  const Style* current = variant_style(kind, variant);
  set_variant_style(kind, variant, current ? Style::merge(*current, overlay) : overlay);
}

}  // namespace tovu_ui::style
