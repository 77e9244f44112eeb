#pragma once

#include <array>
#include <cstddef>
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

// The fields a style sets and their values, bit for bit, in a few words: two styles with equal
// keys lay the same look on any resolved style. A style holding a gradient or image paint, a
// named family, a shadow, an override or more than fits has no key.
class StyleKey {
 public:
  static constexpr std::size_t kWords = 32;

  StyleKey() = default;  // the empty style's key
  // Only the words in use are copied.
  StyleKey(const StyleKey& other) { *this = other; }
  StyleKey& operator=(const StyleKey& other);

  // The key of `style`; false when it has none.
  bool make(const Style& style) { return make(style, Style::kAllGroups); }
  // As make, walking only the groups of fields the style sets (none for an empty style).
  bool make_unless_empty(const Style& style) {
    const unsigned groups = style.set_groups();
    if (groups != 0) return make(style, groups);
    size_ = 0;
    hash_ = 0;
    return true;
  }
  std::uint64_t hash() const { return hash_; }

  friend bool operator==(const StyleKey& a, const StyleKey& b) {
    if (a.hash_ != b.hash_ || a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (a.words_[i] != b.words_[i]) return false;
    }
    return true;
  }

 private:
  // The key from the fields of `groups` (Style::set_groups), the others taken as unset.
  bool make(const Style& style, unsigned groups);

  std::uint32_t size_ = 0;
  std::uint64_t hash_ = 0;
  // Only the first size_ words are written; the rest are left as they are, unread.
  std::array<std::uint32_t, kWords> words_;
};

// Looks resolved earlier in a pass, by what resolution reads besides the theme: a node with the
// same kind, variant, state and own style (by its key) as one resolved before, under a parent
// with the same look and no scoped styles above it, resolves to the same look, so it can share
// that one. A parent's look is told by its address: the looks kept for a pass are never written
// again while it runs, and one changed after resolving is a copy at a new address. Valid for one
// pass over an unchanged theme.
class ResolveMemo {
 public:
  // The look kept for the key, or none. Siblings in a row (a table row's cells, a list's lines)
  // ask for the look found or kept last, mostly with a built-in kind and no variant: that entry
  // is checked here, before the key is hashed, and the rest is left out of line.
  const ResolvedStyle* find(const ResolvedStyle* parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, const StateFlags& flags,
                            const StyleKey& own) const {
    if (entries_.empty()) return nullptr;
    const bool plain = !variant && kind.is_builtin();
    if (plain) {
      const Entry& e = entries_[last_];
      // The entry's bits say it was kept without a variant; a built-in kind is its code.
      if (e.generation == generation_ && e.parent == parent && e.bits == state_bits(flags) &&
          e.kind_code == kind.builtin() && e.own == own) {
        return e.style;
      }
    }
    return find_slowly(parent, kind, variant, flags, own, plain);
  }
  // Remembers `style`, which stays where it is until the memo is cleared.
  void keep(const ResolvedStyle* parent, const WidgetKind& kind,
            const std::optional<Variant>& variant, const StateFlags& flags, const StyleKey& own,
            const ResolvedStyle& style);
  // As above with the own style's key made here: none found and nothing kept when it has none.
  const ResolvedStyle* find(const ResolvedStyle* parent, const WidgetKind& kind,
                            const std::optional<Variant>& variant, const StateFlags& flags,
                            const Style& own) const;
  void keep(const ResolvedStyle* parent, const WidgetKind& kind,
            const std::optional<Variant>& variant, const StateFlags& flags, const Style& own,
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
    std::uint8_t bits = 0;  // the state bits, and whether a variant is given (32)
    std::uint8_t kind_code = 0;
    WidgetKind kind;
    std::optional<Variant> variant;
    const ResolvedStyle* style = nullptr;
    StyleKey own;
  };
  // Sets of a few ways: a table's rows, cells and their labels keep tens of looks alive at once.
  static constexpr std::size_t kWays = 4;
  static constexpr std::size_t kSetBits = 6;
  static constexpr std::size_t kSets = std::size_t{1} << kSetBits;
  static constexpr int kSetShift = 64 - kSetBits;
  static constexpr std::uint8_t kCustomKind = 0xff;
  // Where a key's look would be kept and what tells it apart.
  struct Probe {
    std::uint64_t hash = 0;
    std::size_t set = 0;  // the set's first way
    std::uint8_t bits = 0;
    std::uint8_t kind_code = 0;
  };
  // The state flags, a bit each, in override order.
  static std::uint8_t state_bits(const StateFlags& flags) {
    return static_cast<std::uint8_t>((flags.hovered ? 1u : 0u) | (flags.active ? 2u : 0u) |
                                     (flags.focused ? 4u : 0u) | (flags.disabled ? 8u : 0u) |
                                     (flags.selected ? 16u : 0u));
  }
  // The lookup past the entry found or kept last, which `last_checked` says find looked at.
  const ResolvedStyle* find_slowly(const ResolvedStyle* parent, const WidgetKind& kind,
                                   const std::optional<Variant>& variant, const StateFlags& flags,
                                   const StyleKey& own, bool last_checked) const;
  static Probe probe(const ResolvedStyle* parent, const WidgetKind& kind,
                     const std::optional<Variant>& variant, const StateFlags& flags,
                     const StyleKey& own);
  // Whether `e` was kept this pass for the key; `codes` is the key's bits and kind code in one.
  bool matches(const Entry& e, std::uint32_t codes, const ResolvedStyle* parent,
               const WidgetKind& kind, const std::optional<Variant>& variant,
               const StyleKey& own) const;

  // All three sized once anything is kept: kSets * kWays entries and their tags side by side, so
  // a lookup reads an entry only when its tag matches (the key's hash mixed with the pass: the
  // tags of a cleared memo hardly ever match, and an entry's pass is checked as well); and per
  // set, the way it gives up next.
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> tags_;
  std::vector<std::uint8_t> turns_;
  std::uint64_t generation_ = 1;
  // The entry last found or kept: siblings in a row (a table row's cells, a list's lines) ask
  // for the same look one after another, and it is checked before the key is hashed.
  mutable std::size_t last_ = 0;
};

}  // namespace tovu_ui::style
