#pragma once

#include <optional>
#include <span>

#include "tovu_ui/style/theme.h"

namespace tovu_ui::style {

// A node's look, layer by layer: the theme's base, the parent's text properties, the kind's
// style, the kind-and-variant style, the scoped styles in push order, the node's own style.
// Each layer applies its overrides for the node's state before the next layer.
ResolvedStyle resolve_style(const Theme& theme, const ResolvedStyle& parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, std::span<const Style> scoped,
                            const Style& own, const StateFlags& flags);
// The same, looking the kind's style up through `index` (made from `theme`).
ResolvedStyle resolve_style(const Theme& theme, const ThemeIndex& index,
                            const ResolvedStyle& parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, std::span<const Style> scoped,
                            const Style& own, const StateFlags& flags);
// The same layers onto `r`, which already holds a copy of the theme's base: a style built in
// its final place is copied once.
void resolve_style_over_base(ResolvedStyle& r, const Theme& theme, const ThemeIndex& index,
                             const ResolvedStyle& parent, const WidgetKind& kind,
                             const std::optional<Variant>& variant, std::span<const Style> scoped,
                             const Style& own, const StateFlags& flags);

}  // namespace tovu_ui::style
