#include "tovu_ui/style/resolve.h"

#include <cstdint>
#include <string_view>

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

namespace {

bool same_flags(const StateFlags& a, const StateFlags& b) {
  return a.hovered == b.hovered && a.active == b.active && a.focused == b.focused &&
         a.disabled == b.disabled && a.selected == b.selected;
}

bool same_kind(const WidgetKind& a, const WidgetKind& b) {
  if (a.is_builtin() && b.is_builtin()) return a.builtin() == b.builtin();
  return a == b;
}

// Variants are mostly static text: the same pointer and length are the same bytes.
bool same_variant(const std::optional<Variant>& a, const std::optional<Variant>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  const std::string_view x = a->name.view();
  const std::string_view y = b->name.view();
  return x.size() == y.size() && (x.data() == y.data() || x == y);
}

}  // namespace

std::size_t ResolveMemo::slot(const ResolvedStyle* parent, const WidgetKind& kind,
                              const std::optional<Variant>& variant, const StateFlags& flags) {
  const std::uint64_t kind_code = kind.is_builtin() ? kind.builtin() : 0xff;
  const std::uint64_t bits = (flags.hovered ? 1u : 0u) | (flags.active ? 2u : 0u) |
                             (flags.focused ? 4u : 0u) | (flags.disabled ? 8u : 0u) |
                             (flags.selected ? 16u : 0u) | (variant ? 32u : 0u);
  const std::uint64_t at = reinterpret_cast<std::uintptr_t>(parent);
  const std::uint64_t key = (at << 16) ^ (kind_code << 6) ^ bits;
  return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 59) % kSlots;
}

const ResolvedStyle* ResolveMemo::find(const ResolvedStyle* parent, const WidgetKind& kind,
                                       const std::optional<Variant>& variant,
                                       const StateFlags& flags) const {
  if (entries_.empty()) return nullptr;
  const Entry& e = entries_[slot(parent, kind, variant, flags)];
  if (e.generation != generation_ || e.parent != parent || !same_flags(e.flags, flags) ||
      !same_kind(e.kind, kind) || !same_variant(e.variant, variant)) {
    return nullptr;
  }
  return e.style;
}

void ResolveMemo::keep(const ResolvedStyle* parent, const WidgetKind& kind,
                       const std::optional<Variant>& variant, const StateFlags& flags,
                       const ResolvedStyle& style) {
  if (entries_.empty()) entries_.resize(kSlots);
  Entry& e = entries_[slot(parent, kind, variant, flags)];
  e.generation = generation_;
  e.parent = parent;
  e.flags = flags;
  e.kind = kind;
  e.variant = variant;
  e.style = &style;
}

}  // namespace tovu_ui::style
