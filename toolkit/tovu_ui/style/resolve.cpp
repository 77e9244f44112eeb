#include "tovu_ui/style/resolve.h"

namespace tovu_ui::style {

namespace {

void layer_over_base(ResolvedStyle& r, const Theme& theme, const Style* kind_style,
                     const ResolvedStyle& parent, const WidgetKind& kind,
                     const std::optional<Variant>& variant, std::span<const Style> scoped,
                     const Style& own, const StateFlags& flags) {
  r.inherit_text_from(parent);
  if (kind_style) r.apply(*kind_style, flags);
  if (variant) {
    if (const Style* s = theme.variant_style(kind, *variant)) r.apply(*s, flags);
  }
  for (const Style& s : scoped) r.apply(s, flags);
  r.apply(own, flags);
}

ResolvedStyle resolve_with(const Theme& theme, const Style* kind_style, const ResolvedStyle& parent,
                           const WidgetKind& kind, const std::optional<Variant>& variant,
                           std::span<const Style> scoped, const Style& own,
                           const StateFlags& flags) {
  ResolvedStyle r = theme.base;
  layer_over_base(r, theme, kind_style, parent, kind, variant, scoped, own, flags);
  return r;
}

}  // namespace

ResolvedStyle resolve_style(const Theme& theme, const ResolvedStyle& parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, std::span<const Style> scoped,
                            const Style& own, const StateFlags& flags) {
  return resolve_with(theme, theme.widget_style(kind), parent, kind, variant, scoped, own, flags);
}

ResolvedStyle resolve_style(const Theme& theme, const ThemeIndex& index,
                            const ResolvedStyle& parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, std::span<const Style> scoped,
                            const Style& own, const StateFlags& flags) {
  return resolve_with(theme, index.widget_style(theme, kind), parent, kind, variant, scoped, own,
                      flags);
}

void resolve_style_over_base(ResolvedStyle& r, const Theme& theme, const ThemeIndex& index,
                             const ResolvedStyle& parent, const WidgetKind& kind,
                             const std::optional<Variant>& variant, std::span<const Style> scoped,
                             const Style& own, const StateFlags& flags) {
  layer_over_base(r, theme, index.widget_style(theme, kind), parent, kind, variant, scoped, own,
                  flags);
}

}  // namespace tovu_ui::style
