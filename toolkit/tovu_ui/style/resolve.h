#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// Looks resolved earlier in a pass, by what resolution reads besides the theme and the node's own
// style: a node with the same kind, variant and state as one resolved before, under a parent with
// the same look, no style of its own and no scoped styles above it resolves to the same look, so
// it can share that one. A parent's look is told by its address: the looks kept for a pass are
// never written again while it runs, and one changed after resolving is a copy at a new address.
// Valid for one pass over an unchanged theme.
class ResolveMemo {
 public:
  // The look kept for the key, or none.
  const ResolvedStyle* find(const ResolvedStyle* parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, const StateFlags& flags) const;
  // Remembers `style`, which stays where it is until the memo is cleared.
  void keep(const ResolvedStyle* parent, const WidgetKind& kind,
            const std::optional<Variant>& variant, const StateFlags& flags,
            const ResolvedStyle& style);
  // Forgets every look (its storage stays for the next pass).
  void clear() { generation_ += 1; }

  // Off, every node looks up its ancestors' scoped styles and resolves through the layers:
  // tests build both ways and compare.
  bool enabled = true;

 private:
  struct Entry {
    std::uint64_t generation = 0;
    const ResolvedStyle* parent = nullptr;
    StateFlags flags;
    WidgetKind kind;
    std::optional<Variant> variant;
    const ResolvedStyle* style = nullptr;
  };
  static constexpr std::size_t kSlots = 32;
  static std::size_t slot(const ResolvedStyle* parent, const WidgetKind& kind,
                          const std::optional<Variant>& variant, const StateFlags& flags);

  std::vector<Entry> entries_;  // kSlots once anything is kept
  std::uint64_t generation_ = 1;
};

}  // namespace tovu_ui::style
