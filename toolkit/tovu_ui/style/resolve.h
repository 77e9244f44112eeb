#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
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

// Variants are mostly static text: the same pointer and length are the same bytes.
[[gnu::always_inline]] inline bool same_variant(const std::optional<Variant>& a,
                                                const std::optional<Variant>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  const std::string_view x = a->name.view();
  const std::string_view y = b->name.view();
  return x.size() == y.size() && (x.data() == y.data() || x == y);
}

// What a look is kept by, besides the theme: a node with the same kind, variant, state and own
// style (by its key) as one resolved before, under a parent with the same look and no scoped
// styles above it, resolves to the same look. A parent's look is told by its address.
//
// The key views the asking node's names and own style's key, which outlive the look-up; the
// memo keeps copies of them with each look.
struct LookKey {
  LookKey(const ResolvedStyle* parent, const StateFlags& flags, const WidgetKind& kind,
          const std::optional<Variant>& variant, const StyleKey& own)
      : parent(parent), flags(flags), kind(&kind), variant(&variant), own(&own) {}

  const ResolvedStyle* parent;
  StateFlags flags;
  const WidgetKind* kind;
  const std::optional<Variant>* variant;
  const StyleKey* own;

  // Inlined into every look-up: siblings in a row compare their keys one after another, and most
  // differ in the parent or the own style, so those come first and the names last.
  [[gnu::always_inline]] friend bool operator==(const LookKey& a, const LookKey& b) {
    return a.parent == b.parent && *a.own == *b.own && a.flags == b.flags && *a.kind == *b.kind &&
           same_variant(*a.variant, *b.variant);
  }
};

// Looks resolved before, by their LookKey, so that a node can share the look of one with the
// same key. Most looks are stable: resolved under the root or another
// stable look, they stay where they are, unwritten, from pass to pass, and their entries stay
// with them. A look under any other parent (one kept by the pass's tree, whose address holds
// another look next pass) is remembered for its pass only.
//
// A stable look read the theme's base, its parent's look and its kind's and variant's styles.
// The base and the root's look are compared at the start of every pass; a kind's or variant's
// style is compared with a copy taken when the first stable look read it, once a pass, when a
// stable look of it is first found or kept. Parents come before their children, so every stable
// look a pass's tree refers to was checked in that pass. Any difference gives up every stable
// look.
class ResolveMemo {
 public:
  ResolveMemo() = default;
  ResolveMemo(const ResolveMemo&) = delete;
  ResolveMemo& operator=(const ResolveMemo&) = delete;
  ResolveMemo(ResolveMemo&&) = default;
  ResolveMemo& operator=(ResolveMemo&&) = default;

  // Starts a pass over `theme` whose root has look `root`; returns the stable copy of that look
  // for the root to refer to. A base or root look unequal to the last pass's forgets every
  // stable look. `frames_ended` counts the passes whose frame was kept: the storage of forgotten
  // looks is written again only after a frame built without them has been kept.
  const ResolvedStyle& begin_pass(const Theme& theme, const ResolvedStyle& root,
                                  std::uint64_t frames_ended);
  // Where to resolve the look of a child of `parent` of that kind and variant so that it stays
  // from pass to pass; none when the parent's look is not stable, no more room is left this pass,
  // or the kind's or variant's style changed (which gives up every stable look).
  ResolvedStyle* stable_slot(const ResolvedStyle* parent, const WidgetKind& kind,
                             const std::optional<Variant>& variant, const Theme& theme,
                             const ThemeIndex& index);
  // Whether the look `find` returned last still holds over `theme`: a stable look's kind and
  // variant styles are checked once a pass. False gives up every stable look.
  bool found_holds(const Theme& theme, const ThemeIndex& index) {
    const Entry& e = entries_[last_];
    return (checked_[e.kind_watch] == generation_ && checked_[e.variant_watch] == generation_) ||
           check_watches(theme, index, e.kind_watch, e.variant_watch);
  }

  // The look kept for the key, or none. Siblings in a row (a table row's cells, a list's lines)
  // ask for the look found or kept last: that entry is checked here, before the key is hashed,
  // and the rest is left out of line. A node at tree index `place` usually asks for what the
  // node there asked for last pass: that entry (see `note_place`) is checked first.
  [[gnu::always_inline]] const ResolvedStyle* find(
      const LookKey& key, std::size_t place = static_cast<std::size_t>(-1)) const {
    if (entries_.empty()) return nullptr;
    if (place < by_place_.size() && by_place_[place] != last_ &&
        holds(entries_[by_place_[place]], key)) {
      last_ = by_place_[place];
      return entries_[last_].style;
    }
    if (holds(entries_[last_], key)) return entries_[last_].style;
    return find_slowly(key);
  }
  // Remembers the entry found or kept last as the one the node at `place` asked for.
  void note_place(std::size_t place) {
    if (place >= by_place_.size()) by_place_.resize(place + 1, 0);
    by_place_[place] = static_cast<std::uint32_t>(last_);
  }
  // Remembers `style`, which stays where it is until the memo is cleared: for this pass, or,
  // when `stable` (a look written into the slot stable_slot gave last), for as long as stable
  // looks stay.
  void keep(const LookKey& key, const ResolvedStyle& style, bool stable = false);
  // Forgets every look (the storage stays).
  void clear() {
    generation_ = ++stamps_;
    stable_generation_ = ++stamps_;
    checked_[0] = generation_;
  }

  // Whether `look` is one of the stable looks standing: written once, where it stays unwritten
  // while they stand.
  bool is_stable(const ResolvedStyle* look) const;

  // Off, every node looks up its ancestors' scoped styles and resolves through the layers:
  // tests build both ways and compare.
  bool enabled = true;

 private:
  // A kept look and its own copy of what its key views.
  struct Entry {
    std::uint64_t generation = 0;
    const ResolvedStyle* parent = nullptr;
    StateFlags flags;
    WidgetKind kind;
    std::optional<Variant> variant;
    StyleKey own;
    const ResolvedStyle* style = nullptr;
    // What a stable look read of the theme: its kind's and its variant's watch (0: nothing).
    std::uint16_t kind_watch = 0;
    std::uint16_t variant_watch = 0;

    [[gnu::always_inline]] LookKey key() const { return {parent, flags, kind, variant, own}; }
  };
  // What every stable look was resolved over besides its own key: the theme's base and the
  // root's look.
  struct PassKey {
    ResolvedStyle base;
    ResolvedStyle root;

    friend bool operator==(const PassKey&, const PassKey&) = default;
  };
  // A kind's style (no variant) or a kind-and-variant style as stable looks read it; names are
  // copies, as the watch outlives the pass.
  struct Watch {
    WidgetKind kind;
    std::optional<Variant> variant;
    bool had = false;  // the theme had a style for it
    Style style;
  };
  // Sets of a few ways: a table's rows, cells and their labels keep tens of looks alive at once.
  static constexpr std::size_t kWays = 4;
  static constexpr std::size_t kSetBits = 6;
  static constexpr std::size_t kSets = std::size_t{1} << kSetBits;
  static constexpr int kSetShift = 64 - kSetBits;
  static constexpr std::uint8_t kCustomKind = 0xff;
  // Stable looks are kept in blocks; past the limit a pass keeps no more, and the next pass
  // starts the store again.
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kMaxBlocks = 16;
  // Where a key's look would be kept.
  struct Probe {
    std::uint64_t hash = 0;
    std::size_t set = 0;  // the set's first way
  };
  struct Retired {
    std::unique_ptr<ResolvedStyle[]> looks;
    std::uint64_t frames_ended = 0;  // as counted when it was given up
  };
  // The state flags, a bit each, in override order.
  static std::uint8_t state_bits(const StateFlags& flags) {
    return static_cast<std::uint8_t>((flags.hovered ? 1u : 0u) | (flags.active ? 2u : 0u) |
                                     (flags.focused ? 4u : 0u) | (flags.disabled ? 8u : 0u) |
                                     (flags.selected ? 16u : 0u));
  }
  // Whether the entry was kept this pass, or as a stable look still standing.
  bool live(const Entry& e) const {
    return e.generation == generation_ || e.generation == stable_generation_;
  }
  // Whether `e` is live and kept for `key`.
  [[gnu::always_inline]] bool holds(const Entry& e, const LookKey& key) const {
    return live(e) && e.key() == key;
  }
  // The lookup past the entry found or kept last.
  const ResolvedStyle* find_slowly(const LookKey& key) const;
  static Probe probe(const LookKey& key);
  // Gives up every stable look; their blocks are written again once more than `kept_by` frames
  // have been kept.
  void give_up_stable(std::uint64_t kept_by);
  // The style `w` watches, as the theme has it now.
  static const Style* watched(const Theme& theme, const ThemeIndex& index, const Watch& w);
  // Whether watch `at` (and so every stable look that read it) still holds; checked once a pass.
  bool current(const Theme& theme, const ThemeIndex& index, std::size_t at);
  bool check_watches(const Theme& theme, const ThemeIndex& index, std::size_t kind_watch,
                     std::size_t variant_watch);
  // The watch of a kind and variant, made now if there is none; 0 when it no longer holds.
  std::uint16_t watch(const Theme& theme, const ThemeIndex& index, const WidgetKind& kind,
                      const std::optional<Variant>& variant);
  // A slot in the store, or none when it is full.
  ResolvedStyle* next_stable();

  // All three sized once anything is kept: kSets * kWays entries and their tags side by side, so
  // a lookup reads an entry only when its tag matches (the key's hash mixed with the entry's
  // generation: the tags of a cleared memo hardly ever match, and an entry's generation is checked
  // as well); and per set, the way it gives up next.
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> tags_;
  std::vector<std::uint8_t> turns_;
  // Generations are numbered from one count: this pass's, and that of the stable looks standing.
  std::uint64_t stamps_ = 2;
  std::uint64_t generation_ = 1;
  std::uint64_t stable_generation_ = 2;
  // The entry last found or kept: siblings in a row (a table row's cells, a list's lines) ask
  // for the same look one after another, and it is checked before the key is hashed.
  mutable std::size_t last_ = 0;
  // Per tree index, the entry the node there found or kept last.
  std::vector<std::uint32_t> by_place_;

  // The stable looks: their blocks, how many slots are used, and the blocks given up, each
  // reused once a frame built after it was given up has been kept.
  std::vector<std::unique_ptr<ResolvedStyle[]>> stable_;
  std::size_t stable_used_ = 0;
  mutable std::size_t last_block_ = 0;  // where is_stable found a look last
  std::vector<Retired> retired_;
  std::uint64_t frames_ended_ = 0;
  bool overflowed_ = false;
  // What the stable looks were resolved over, what this pass asks for (kept to reuse its
  // storage), and the root's look in a stable slot (none once the looks are given up).
  PassKey pass_;
  PassKey asked_;
  ResolvedStyle* root_ = nullptr;
  // The watches (0 is none, always current), the pass each was last found current in, and the
  // watch of each built-in kind without a variant (0: none yet). The watches of the slot
  // stable_slot gave last go with the look kept into it.
  std::vector<Watch> watches_ = std::vector<Watch>(1);
  std::vector<std::uint64_t> checked_ = std::vector<std::uint64_t>(1, 1);
  std::array<std::uint16_t, WidgetKind::BUILTIN_COUNT> kind_watch_{};
  std::uint16_t slot_kind_watch_ = 0;
  std::uint16_t slot_variant_watch_ = 0;
};

}  // namespace tovu_ui::style
