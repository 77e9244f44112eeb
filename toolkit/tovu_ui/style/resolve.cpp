/*
 * Resolves a widget's look by laying styles over the theme's base, and remembers looks so that
 * equal requests can share one. StyleKey packs the set fields of a style into words that are cheap
 * to hash and compare, and ResolveMemo uses that key with the parent, kind, variant and state to
 * find a look. Looks under a stable parent live in blocks that last from pass to pass, guarded by
 * watches on the theme styles they read. A pass opens with begin_pass, and a stable keep has to
 * follow the stable_slot call that gave its slot.
 */
#include "tovu_ui/style/resolve.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace tovu_ui::style {

namespace {

// The order decides the result: a later layer replaces what an earlier one set. The parent's text
// properties go in first so that any of the styles can override them.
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

// Writes a style's fields into key words: each set field is a tag word (its number, and small
// values above it) and then its values. Floats go in by their bits, so 0 and -0 differ and a NaN
// matches the same NaN.
class KeyWriter {
 public:
  KeyWriter(std::uint32_t* words, std::size_t room) : words_(words), room_(room) {}

  // The hash covers exactly the words written, in order, so equal keys hash alike. Taken as
  // they are written, as reading them back at once right after is slower.
  void put(std::uint32_t w) {
    // Words past the room are counted but not stored, which is how size() learns that the style
    // did not fit.
    if (size_ < room_) words_[size_] = w;
    size_ += 1;
    hash_ = (hash_ ^ w) * 0x100000001b3ULL;
  }
  void put(float f) { put(std::bit_cast<std::uint32_t>(f)); }
  void put(std::uint64_t v) {
    put(static_cast<std::uint32_t>(v));
    put(static_cast<std::uint32_t>(v >> 32));
  }
  void put(const Sides& s) {
    for (float f : s) put(f);
  }
  void put(const tovu_core::color::Color& c) {
    put(c.r);
    put(c.g);
    put(c.b);
    put(c.a);
  }
  void put(const Easing& e) {
    for (float f : e.p) put(f);
  }
  // Field numbers have to stay below 256, or they would run into the small value. Field 17 with
  // code 3 gives 17 + 3 * 256 = 785.
  void tag(std::uint32_t field, std::uint32_t small = 0) { put(field | small << 8); }
  // A solid paint, after its tag; any other paint has no key.
  void paint(const tovu_gfx::Paint& p) {
    const auto* c = std::get_if<tovu_core::color::Color>(&p.source);
    if (!c) {
      // Only noted here: later fields may still be written, and size() then reports no key.
      keyless_ = true;
      return;
    }
    put(p.opacity);
    put(*c);
  }
  // The words written, or none when the style has no key or they do not fit.
  std::optional<std::size_t> size() const {
    if (keyless_ || size_ > room_) return std::nullopt;
    return size_;
  }
  // The multiplication in put carries changes only towards higher bits, so the high bits are
  // folded back into the low ones.
  std::uint64_t hash() const { return hash_ ^ (hash_ >> 29); }

 private:
  std::uint32_t* words_;
  std::size_t room_;
  std::size_t size_ = 0;
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
  bool keyless_ = false;
};

template <class E>
std::uint32_t code(E e) {
  return static_cast<std::uint32_t>(e);
}

std::uint64_t duration_bits(Duration d) {
  return static_cast<std::uint64_t>(d.count());
}

}  // namespace

// Copying a key onto itself has to stop early, as memcpy does not allow overlapping memory.
StyleKey& StyleKey::operator=(const StyleKey& other) {
  if (this == &other) return *this;
  size_ = other.size_;
  hash_ = other.hash_;
  std::memcpy(words_.data(), other.words_.data(), size_ * sizeof(std::uint32_t));
  return *this;
}

// On failure the size and hash stay 0, which makes the key compare equal to that of an empty
// style. The caller must therefore check the result before using the key.
bool StyleKey::make(const Style& style, unsigned groups) {
  size_ = 0;
  hash_ = 0;
  // Binding every field fails to compile once a field is added to Style, so none can be missed.
  const auto& [width, height, min_width, min_height, max_width, max_height, aspect_ratio, padding,
               margin, gap, cross_gap, direction, wrap, grid_column_flow, grid_placement,
               align_items, justify_items, align_self, justify_self, justify, align_content, pin,
               clip, isolate, background, border, corner_radii, box_shadows, opacity, backdrop_blur,
               transform, cursor, font_family, font_size, font_weight, font_style, text_paint,
               line_height, max_lines, ellipsis, text_align, text_shadows, transition, enter, exit,
               hover, active, focus, disabled, selected] = style;
  // Overrides are looked at only with the motion group, so this relies on Style::set_groups
  // reporting kMotion for a style that has any.
  if ((groups & Style::kMotion) && (hover || active || focus || disabled || selected)) return false;
  KeyWriter w(words_.data(), kWords);
  auto length = [&w](std::uint32_t field, const std::optional<layout::Size>& s) {
    if (!s) return;
    w.tag(field, code(s->kind));
    w.put(s->value);
  };
  auto number = [&w](std::uint32_t field, const std::optional<float>& f) {
    if (!f) return;
    w.tag(field);
    w.put(*f);
  };
  auto sides = [&w](std::uint32_t field, const std::optional<Sides>& s) {
    if (!s) return;
    w.tag(field);
    w.put(*s);
  };
  auto small = [&w](std::uint32_t field, const auto& v) {
    if (v) w.tag(field, code(*v));
  };
  auto paint = [&w](std::uint32_t field, const std::optional<tovu_gfx::Paint>& p) {
    if (!p) return;
    w.tag(field, code(p->blend));
    w.paint(*p);
  };
  auto presence = [&w](std::uint32_t field, const std::optional<Presence>& p) {
    if (!p) return;
    w.tag(field, code(p->easing.kind));
    w.put(p->offset_x);
    w.put(p->offset_y);
    w.put(p->relative_offset_x);
    w.put(p->relative_offset_y);
    w.put(duration_bits(p->duration));
    w.put(duration_bits(p->delay));
    w.put(p->easing);
    w.put(p->opacity);
    w.put(p->scale);
  };

  if (groups & Style::kLayout) {
    length(0, width);
    length(1, height);
    number(2, min_width);
    number(3, min_height);
    number(4, max_width);
    number(5, max_height);
    number(6, aspect_ratio);
    sides(7, padding);
    sides(8, margin);
    number(9, gap);
    number(10, cross_gap);
  }
  if (groups & Style::kFlow) {
    small(11, direction);
    small(12, wrap);
    small(13, grid_column_flow);
    if (grid_placement) {
      const GridPlacement& g = *grid_placement;
      // An unset column and column 0 both pack as 0 in the next word, so the tag records which of
      // the two are set. A column without a row gives 14 + 1 * 256 = 270.
      w.tag(14, (g.column ? 1u : 0u) | (g.row ? 2u : 0u));
      w.put(std::uint32_t{g.column.value_or(0)} | std::uint32_t{g.row.value_or(0)} << 16);
      w.put(std::uint32_t{g.column_span} | std::uint32_t{g.row_span} << 16);
    }
    small(15, align_items);
    small(16, justify_items);
    small(17, align_self);
    small(18, justify_self);
    small(19, justify);
    small(20, align_content);
    if (pin) {
      w.tag(21, code(pin->anchor));
      w.put(pin->offset_x);
      w.put(pin->offset_y);
    }
    small(22, clip);
  }
  if (groups & Style::kBox) {
    small(23, isolate);
    paint(24, background);
    if (border) {
      // The lowest small bit tells a border with a paint from one without, and the blend code sits
      // above it. With a paint of blend code 2 the small value is 1 + 512 = 513.
      w.tag(25, border->paint ? 1u | code(border->paint->blend) << 8 : 0u);
      if (border->paint) w.paint(*border->paint);
      for (float f : border->widths) w.put(f);
    }
    sides(26, corner_radii);
    if (box_shadows) {
      // No shadows (which clears the layers' below) has a key; a list of them has none.
      if (!box_shadows->empty()) return false;
      w.tag(27);
    }
    number(28, opacity);
    number(29, backdrop_blur);
    if (transform) {
      w.tag(30);
      w.put(transform->a);
      w.put(transform->b);
      w.put(transform->c);
      w.put(transform->d);
      w.put(transform->e);
      w.put(transform->f);
    }
    small(31, cursor);
  }
  if (groups & Style::kText) {
    if (font_family) {
      if (!font_family->is_generic()) return false;
      w.tag(32, code(font_family->generic()));
    }
    number(33, font_size);
    small(34, font_weight);
    small(35, font_style);
    paint(36, text_paint);
    number(37, line_height);
    if (max_lines) {
      w.tag(38);
      w.put(std::uint64_t{*max_lines});
    }
    small(39, ellipsis);
    small(40, text_align);
    if (text_shadows) {
      if (!text_shadows->empty()) return false;
      w.tag(41);
    }
  }
  if (groups & Style::kMotion) {
    if (transition) {
      w.tag(42, code(transition->easing.kind));
      w.put(duration_bits(transition->duration));
      w.put(duration_bits(transition->delay));
      w.put(transition->easing);
    }
    presence(43, enter);
    presence(44, exit);
  }

  const std::optional<std::size_t> size = w.size();
  if (!size) return false;
  size_ = static_cast<std::uint32_t>(*size);
  // An empty style's key is the default one, however it was made.
  hash_ = *size == 0 ? 0 : w.hash();
  return true;
}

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

// The parts do not overlap: state and variant presence fill bits 0 to 5, the kind code bits 6 to
// 13, and the parent's address starts at bit 16. Custom kinds share one code and variant names are
// left out, so different keys can hash alike; the full key comparison tells them apart.
inline ResolveMemo::Probe ResolveMemo::probe(const LookKey& key) {
  static_assert(WidgetKind::BUILTIN_COUNT < kCustomKind, "a built-in kind has a code of its own");
  const std::uint8_t kind_code =
      key.kind->is_builtin() ? static_cast<std::uint8_t>(key.kind->builtin()) : kCustomKind;
  const std::uint8_t bits =
      static_cast<std::uint8_t>(state_bits(key.flags) | (*key.variant ? 32u : 0u));
  const std::uint64_t at = reinterpret_cast<std::uintptr_t>(key.parent);
  const std::uint64_t mixed =
      ((at << 16) ^ (std::uint64_t{kind_code} << 6) ^ bits) + key.own->hash();
  Probe p;
  p.hash = mixed * 0x9e3779b97f4a7c15ULL;
  // The shift is 58, so the top six bits choose one of 64 sets; set 5 starts at entry 20.
  p.set = static_cast<std::size_t>(p.hash >> kSetShift) * kWays;
  return p;
}

// An entry may belong to this pass or to the stable looks, so a way is tried when its tag fits
// either generation. A tag can match by chance, so the entry's generation and full key are still
// compared.
const ResolvedStyle* ResolveMemo::find_slowly(const LookKey& key) const {
  const Probe p = probe(key);
  const std::uint64_t tag = p.hash ^ generation_;
  const std::uint64_t stable_tag = p.hash ^ stable_generation_;
  for (std::size_t way = 0; way < kWays; ++way) {
    const std::uint64_t t = tags_[p.set + way];
    if (t != tag && t != stable_tag) continue;
    const Entry& e = entries_[p.set + way];
    if (!live(e) || !(e.key() == key)) continue;
    // found_holds and note_place work on the entry in last_, so a hit has to record it.
    last_ = p.set + way;
    return e.style;
  }
  return nullptr;
}

// Does not check whether the key is already held: keeping it twice takes up a second way.
void ResolveMemo::keep(const LookKey& key, const ResolvedStyle& style, bool stable) {
  if (entries_.empty()) {
    entries_.resize(kSets * kWays);
    tags_.resize(kSets * kWays);
    turns_.resize(kSets);
  }
  const Probe p = probe(key);
  const std::size_t set = p.set;
  // A way no longer live first, else the ways in turn.
  std::size_t way = 0;
  while (way < kWays && live(entries_[set + way])) ++way;
  // The turn counter wraps after 255 without breaking the rotation, because 256 is a multiple of
  // kWays.
  if (way == kWays) {
    std::uint8_t& turn = turns_[set / kWays];
    way = turn % kWays;
    turn += 1;
  }
  const std::uint64_t generation = stable ? stable_generation_ : generation_;
  tags_[set + way] = p.hash ^ generation;
  Entry& e = entries_[set + way];
  e.generation = generation;
  e.parent = key.parent;
  e.flags = key.flags;
  e.own = *key.own;
  // A stable entry outlives the pass: a name it holds is copied rather than viewed.
  if (stable && !key.kind->is_builtin()) {
    e.kind = WidgetKind::custom(StyleName::owned(key.kind->custom_name()));
  } else {
    e.kind = *key.kind;
  }
  if (stable && *key.variant) {
    e.variant = Variant::owned((*key.variant)->name.view());
  } else {
    e.variant = *key.variant;
  }
  e.style = &style;
  // These are the watches stable_slot recorded last. Another successful stable_slot call before
  // this one would tie the look to the wrong styles. A look for this pass only gets watch 0, which
  // begin_pass marks as current.
  e.kind_watch = stable ? slot_kind_watch_ : 0;
  e.variant_watch = stable ? slot_variant_watch_ : 0;
  last_ = set + way;
}

// The new generation number alone drops the looks kept for the last pass only, without touching
// their entries. Stable ones carry their own generation and survive if the base and the root's
// look are unchanged.
const ResolvedStyle& ResolveMemo::begin_pass(const Theme& theme, const ResolvedStyle& root,
                                             std::uint64_t frames_ended) {
  frames_ended_ = frames_ended;
  generation_ = ++stamps_;
  checked_[0] = generation_;
  // Assigned into storage kept from pass to pass: nothing is allocated once it has grown.
  asked_.base = theme.base;
  asked_.root = root;
  if (overflowed_ || !root_ || !(asked_ == pass_)) {
    // The kept frame may still refer to the looks.
    give_up_stable(frames_ended_);
    overflowed_ = false;
    // The swap records what the new stable looks are resolved over, and leaves the old storage for
    // the next pass to assign into.
    std::swap(pass_, asked_);
    // The store has just been emptied, so the block limit cannot be reached and a slot is always
    // returned.
    root_ = next_stable();
    *root_ = pass_.root;
  }
  return *root_;
}

// A new stable generation makes all stable entries dead at once. The blocks move to the retired
// list with their memory intact, as looks in them may still be referred to. Watch indexes taken
// before this call are no longer valid, apart from 0.
void ResolveMemo::give_up_stable(std::uint64_t kept_by) {
  stable_generation_ = ++stamps_;
  for (std::unique_ptr<ResolvedStyle[]>& block : stable_) {
    retired_.push_back({std::move(block), kept_by});
  }
  stable_.clear();
  stable_used_ = 0;
  root_ = nullptr;
  // Element 0 has to remain: it stands for no watch, and found_holds reads checked_ at that index.
  watches_.resize(1);
  checked_.resize(1);
  kind_watch_.fill(0);
}

const Style* ResolveMemo::watched(const Theme& theme, const ThemeIndex& index, const Watch& w) {
  return w.variant ? theme.variant_style(w.kind, *w.variant) : index.widget_style(theme, w.kind);
}

// A failure has a wide effect: it gives up all stable looks and empties the watch list, so the
// caller must not go on using other watch indexes.
bool ResolveMemo::current(const Theme& theme, const ThemeIndex& index, std::size_t at) {
  if (checked_[at] == generation_) return true;
  const Watch& w = watches_[at];
  const Style* now = watched(theme, index, w);
  // Holds when the style is missing now as it was before, or is there both times and equal. A
  // style added or removed since then counts as a change.
  if (now ? !(w.had && *now == w.style) : w.had) {
    // This pass's tree may already refer to the looks: their blocks wait for one more frame.
    give_up_stable(frames_ended_ + 1);
    return false;
  }
  checked_[at] = generation_;
  return true;
}

// The order of evaluation matters: if the first watch fails, the list has been cut down and the
// second index may lie past its end, so it must not be read.
bool ResolveMemo::check_watches(const Theme& theme, const ThemeIndex& index, std::size_t kind_watch,
                                std::size_t variant_watch) {
  return current(theme, index, kind_watch) && current(theme, index, variant_watch);
}

std::uint16_t ResolveMemo::watch(const Theme& theme, const ThemeIndex& index,
                                 const WidgetKind& kind, const std::optional<Variant>& variant) {
  const bool builtin = !variant && kind.is_builtin();
  std::size_t at = 0;
  // Built-in kinds without a variant go straight to their index through a table; the others are
  // searched for from 1, as 0 means not found.
  if (builtin) {
    at = kind_watch_[kind.builtin()];
  } else {
    for (std::size_t i = 1; i < watches_.size() && at == 0; ++i) {
      if (watches_[i].kind == kind && same_variant(watches_[i].variant, variant)) at = i;
    }
  }
  if (at != 0) return current(theme, index, at) ? static_cast<std::uint16_t>(at) : 0;
  at = watches_.size();
  Watch& w = watches_.emplace_back();
  w.kind = kind.is_builtin() ? kind : WidgetKind::custom(StyleName::owned(kind.custom_name()));
  if (variant) w.variant = Variant::owned(variant->name.view());
  const Style* now = watched(theme, index, w);
  // A missing style is recorded too, so that one added to the theme later is noticed.
  w.had = now != nullptr;
  if (now) w.style = *now;
  // Grows in step with watches_, so that one index serves both lists.
  checked_.push_back(generation_);
  if (builtin) kind_watch_[kind.builtin()] = static_cast<std::uint16_t>(at);
  return static_cast<std::uint16_t>(at);
}

// Hands out slots in order and adds a block when the last is full. Looks never move, as growing
// the list moves only the pointers to the blocks.
ResolvedStyle* ResolveMemo::next_stable() {
  // Also true for an empty store, where both sides are 0.
  if (stable_used_ == stable_.size() * kBlock) {
    if (stable_.size() == kMaxBlocks) {
      // The limit is 16 * 64 = 1024 looks. From here on stable_slot gives nothing in this pass,
      // and the next begin_pass empties the store.
      overflowed_ = true;
      return nullptr;
    }
    std::unique_ptr<ResolvedStyle[]> block;
    for (std::size_t i = 0; i < retired_.size(); ++i) {
      // Blocks given up by begin_pass at count 5 can be reused at count 6; those given up during
      // that pass are marked 6 and wait for 7.
      if (retired_[i].frames_ended < frames_ended_) {
        // A reused block still holds its old looks, so whoever gets a slot has to overwrite it
        // completely.
        block = std::move(retired_[i].looks);
        retired_.erase(retired_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    if (!block) block = std::make_unique<ResolvedStyle[]>(kBlock);
    stable_.push_back(std::move(block));
  }
  // Slot 130 is element 2 of block 2.
  ResolvedStyle* slot = &stable_[stable_used_ / kBlock][stable_used_ % kBlock];
  stable_used_ += 1;
  return slot;
}

// Addresses are compared as integers, since ordering pointers into unrelated arrays has no
// specified result.
bool ResolveMemo::is_stable(const ResolvedStyle* look) const {
  const auto at = reinterpret_cast<std::uintptr_t>(look);
  const auto in = [at](const std::unique_ptr<ResolvedStyle[]>& block) {
    const auto start = reinterpret_cast<std::uintptr_t>(block.get());
    return at >= start && at < start + kBlock * sizeof(ResolvedStyle);
  };
  // Looks asked after one another mostly lie in one block.
  if (last_block_ < stable_.size() && in(stable_[last_block_])) return true;
  for (std::size_t i = 0; i < stable_.size(); ++i) {
    if (in(stable_[i])) {
      last_block_ = i;
      return true;
    }
  }
  return false;
}

ResolvedStyle* ResolveMemo::stable_slot(const ResolvedStyle* parent, const WidgetKind& kind,
                                        const std::optional<Variant>& variant, const Theme& theme,
                                        const ThemeIndex& index) {
  // Once stable looks are given up during a pass the store has no blocks, so no parent counts as
  // stable. The rest of that pass then gets looks for the pass only, until begin_pass stores the
  // root again.
  if (overflowed_ || !is_stable(parent)) return nullptr;
  // The look will read the kind's style and the variant's, as the theme has them now: the
  // stable looks that read them before must have read the same.
  const std::uint16_t kind_watch = watch(theme, index, kind, std::nullopt);
  if (kind_watch == 0) return nullptr;
  // If this check fails, the kind's watch found above is gone as well, so no slot may be handed
  // out.
  const std::uint16_t variant_watch = variant ? watch(theme, index, kind, variant) : 0;
  if (variant && variant_watch == 0) return nullptr;
  ResolvedStyle* slot = next_stable();
  if (!slot) return nullptr;
  // Recorded only once a slot is certain, for the keep call that follows.
  slot_kind_watch_ = kind_watch;
  slot_variant_watch_ = variant_watch;
  return slot;
}

}  // namespace tovu_ui::style
