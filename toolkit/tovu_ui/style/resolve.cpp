#include "tovu_ui/style/resolve.h"

namespace tovu_ui::style {

ResolvedStyle resolve_style(const Theme& theme, const ResolvedStyle& parent,
                            const WidgetKind& kind, const std::optional<Variant>& variant,
                            std::span<const Style> scoped, const Style& own,
                            const StateFlags& flags) {
  ResolvedStyle r = theme.base;
  r.inherit_text_from(parent);
  if (const Style* s = theme.widget_style(kind)) r.apply(*s, flags);
  if (variant) {
    if (const Style* s = theme.variant_style(kind, *variant)) r.apply(*s, flags);
  }
  for (const Style& s : scoped) r.apply(s, flags);
  r.apply(own, flags);
  return r;
}

}  // namespace tovu_ui::style
