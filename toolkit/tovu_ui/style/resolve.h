#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Looks kept by place from pass to pass, for nodes with a style of their own: a node resolves
// like the node that sat at its place in an earlier pass when its own style, kind, variant and
// state are equal to that node's and its parent's text properties (all a parent adds) are too,
// without scoped styles, and the theme's base and the styles of the kind and variant are as they
// were. Each place keeps two looks, so the one the kept frame's node still reads is never written
// while the other is filled.
class PlaceLooks {
 public:
  // Starts a pass over `theme`; with another base every kept look is forgotten.
  void begin_pass(const Theme& theme);
  // The pass just ended made the frame that is kept now: the looks it handed out stay put.
  void keep_pass() { kept_pass_ = pass_; }

  // The look kept at `place` for these facts, handed to the pass; none when they differ.
  // `theme` is the pass's, `index` made from it.
  const ResolvedStyle* find(std::size_t place, const ResolvedStyle& parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, const StateFlags& flags,
                            const Style& own, const Theme& theme, const ThemeIndex& index);
  // Storage at `place` to resolve a look into, already holding a copy of the theme's base;
  // none when both of the place's looks may still be read. `remember` then records the facts.
  ResolvedStyle* free_look(std::size_t place, const WidgetKind& kind,
                           const std::optional<Variant>& variant, const Theme& theme,
                           const ThemeIndex& index);
  void remember(std::size_t place, const ResolvedStyle& parent, const WidgetKind& kind,
                const std::optional<Variant>& variant, const StateFlags& flags, Style&& own);

 private:
  struct Place {
    bool known = false;
    StateFlags flags;
    WidgetKind kind;
    std::optional<Variant> variant;
    Style own;
    ResolvedStyle parent_text;  // only the inherited text properties are read
    std::array<ResolvedStyle, 2> looks;
    std::array<std::uint64_t, 2> handed{};  // the last pass each look was handed to (0: none)
    std::uint8_t current = 0;               // the look the facts describe
  };
  // A kind and variant whose theme styles were found equal to the copy's since it was made.
  struct Checked {
    std::uint64_t generation = 0;
    WidgetKind kind;
    std::optional<Variant> variant;
  };
  static constexpr std::size_t kChecked = 64;

  Place& at(std::size_t place);
  // Whether the theme's styles for the kind and variant equal the copy's, asked once a pass.
  bool theme_agrees(const Theme& theme, const ThemeIndex& index, const WidgetKind& kind,
                    const std::optional<Variant>& variant);
  // Copies the theme and forgets every kept look.
  void take_theme(const Theme& theme);

  // By place, made when a styled node first sits there; a look stays where it is as places are
  // added.
  std::vector<std::unique_ptr<Place>> places_;
  // The theme every kept look was resolved over, as far as its kinds and variants go.
  Theme theme_;
  ThemeIndex theme_index_;
  bool have_theme_ = false;
  std::array<Checked, kChecked> checked_{};
  std::uint64_t checked_generation_ = 1;
  std::uint64_t pass_ = 0;
  std::uint64_t kept_pass_ = 0;  // 0: no frame is kept
};

}  // namespace tovu_ui::style
