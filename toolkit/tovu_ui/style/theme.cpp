/*
 * Builds themes from tokens and finds or changes their looks by kind, or by kind and variant.
 * Setters replace the first entry with a matching key and append one only when none matches, so
 * they add no duplicates. The index is a shortcut over the widget styles: it falls back to the
 * plain search for custom kinds, and whenever the list no longer has the address and length it had
 * when indexed.
 */
#include "tovu_ui/style/theme.h"

#include "tovu_ui/style/preset.h"
#include "tovu_ui/style/token_styles/derivation.h"

namespace tovu_ui::style {

Theme Theme::from_tokens(const ThemeTokens& tokens) {
  return Theme{token_styles::derivation::base_style(tokens),
               token_styles::derivation::widget_styles(tokens),
               token_styles::derivation::variant_styles(tokens), tokens};
}

Theme Theme::dark() {
  return preset::Preset::dark(preset::Preset::Carbon);
}

// The pointer leads into the list itself, so adding an entry may leave it dangling.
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

void ThemeIndex::index(const Theme& theme) {
  first_.fill(-1);
  data_ = theme.widget_styles.data();
  size_ = theme.widget_styles.size();
  if (size_ > 0x7fff) size_ = 0;  // past what a slot holds: always searched
  // Walking backwards lets the earliest duplicate win: for a kind at 5 and 2, the slot takes 5,
  // then 2.
  for (std::size_t i = size_; i-- > 0;) {
    const WidgetKind& k = theme.widget_styles[i].kind;
    if (k.is_builtin()) first_[k.builtin()] = static_cast<std::int16_t>(i);
  }
}

const Style* ThemeIndex::widget_style(const Theme& theme, const WidgetKind& kind) const {
  if (!kind.is_builtin() || size_ == 0 || theme.widget_styles.data() != data_ ||
      theme.widget_styles.size() != size_) {
    return theme.widget_style(kind);
  }
  const std::int16_t at = first_[kind.builtin()];
  if (at < 0) return nullptr;
  const WidgetStyle& e = theme.widget_styles[static_cast<std::size_t>(at)];
  // An entry replaced in place changes neither address nor length, so its kind is checked again.
  return e.kind == kind ? &e.style : theme.widget_style(kind);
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
  // The merge yields a separate style before the list changes, so `current` is not read
  // afterwards.
  set_widget_style(kind, current ? Style::merge(*current, overlay) : overlay);
}

void Theme::restyle_variant(const WidgetKind& kind, const Variant& variant, const Style& overlay) {
  const Style* current = variant_style(kind, variant);
  set_variant_style(kind, variant, current ? Style::merge(*current, overlay) : overlay);
}

}  // namespace tovu_ui::style
