#include "tovu_ui/layout_bridge.h"

#include <fmt/core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "tovu_ui/stop.h"

namespace tovu_ui::layout_bridge {

namespace tl = tovu_text::layout;

namespace {

tl::LayoutOptions text_options(const style::ResolvedStyle& style, const frame::content::Text& t,
                               std::optional<float> width) {
  tl::LayoutOptions o;
  o.width = width;
  o.align = style.text_align;
  o.wrap = t.wrap ? tl::WrapMode::Word : tl::WrapMode::NoWrap;
  if (style.max_lines) o.max_lines = static_cast<std::size_t>(*style.max_lines);
  o.overflow = style.ellipsis ? tl::TextOverflow::Ellipsis : tl::TextOverflow::Clip;
  o.direction = tl::TextDirection::Auto;
  return o;
}

Vec2 extent_of(const tl::TextLayout& l) {
  float w = 0;
  for (const auto& line : l.lines()) w = std::max(w, line.width);
  return {w, l.height()};
}

// Counted as the passes count insets: only finite, positive sides.
float side(float v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

tl::TextLayout layout_editor(tovu_text::TextContext& text, const style::ResolvedStyle& style,
                             const frame::EditorContent& editor, std::optional<float> width) {
  tl::LayoutOptions o;
  o.width = editor.multiline ? width : std::nullopt;
  o.align = style.text_align;
  o.wrap = editor.multiline ? tl::WrapMode::Word : tl::WrapMode::NoWrap;
  o.overflow = tl::TextOverflow::Clip;
  o.direction = tl::TextDirection::Auto;
  return text.layout_spans(editor.text, style.text_style(), editor.spans, o);
}

Vec2 measure_text(const frame::FrameTree& frame, tovu_text::TextContext& text, NodeIndex node,
                  std::optional<float> width) {
  if (node >= frame.nodes.size()) {
    stop_program(fmt::format("frame node {} out of range for {} nodes", node, frame.nodes.size()));
  }
  const frame::Node& n = frame.nodes[node];
  if (const auto* t = std::get_if<frame::content::Text>(&n.content)) {
    return extent_of(
        text.layout(t->text, n.style->text_style(), text_options(*n.style, *t, width)));
  }
  if (const auto* e = std::get_if<frame::content::Editor>(&n.content)) {
    return extent_of(layout_editor(text, *n.style, e->editor, width));
  }
  if (std::holds_alternative<frame::content::Icon>(n.content)) {
    return {n.style->font_size, n.style->font_size};
  }
  return {0, 0};
}

namespace {

// An item's alignment when its look sets none.
layout::Align default_align_self(const frame::Node& node,
                                 std::optional<layout::LayoutKind> parent_kind) {
  // The parent first: under a row or a grid the node's kind, a line of its own, goes unread.
  if ((parent_kind == layout::LayoutKind::Column || parent_kind == layout::LayoutKind::Stack) &&
      node.kind.is_builtin() && node.kind.builtin() >= style::WidgetKind::Row &&
      node.kind.builtin() <= style::WidgetKind::Grid) {
    // Containers fill the width of the column or stack they sit in.
    return layout::Align::Stretch;
  }
  return layout::Align::Unset;
}

// node_inputs into `in`, which holds default inputs.
void set_node_inputs(layout::NodeInputs& in, const frame::Node& node,
                     std::optional<layout::LayoutKind> parent_kind) {
  const style::ResolvedStyle& s = *node.style;
  in.min_width = s.min_width;
  in.max_width = s.max_width;
  in.min_height = s.min_height;
  in.max_height = s.max_height;
  in.aspect_ratio = s.aspect_ratio;
  in.width = s.width;
  in.height = s.height;
  in.grid_item = {s.grid_placement.column, s.grid_placement.row, s.grid_placement.column_span,
                  s.grid_placement.row_span};
  if (s.pin) {
    in.absolute = true;
    in.anchor = s.pin->anchor;
    in.offset = {s.pin->offset_x, s.pin->offset_y};
  }
  // Sides run top, right, bottom, left.
  in.inset = {s.padding[0] + s.border.widths[0], s.padding[1] + s.border.widths[1],
              s.padding[2] + s.border.widths[2], s.padding[3] + s.border.widths[3]};
  in.margin = {s.margin[0], s.margin[1], s.margin[2], s.margin[3]};
  in.gap = s.gap;
  in.line_gap = s.cross_gap.value_or(s.gap);
  if (node.is_viewport()) {
    in.scroll_offset = node.scroll_offset;
    in.overflow = layout::Overflow::Scroll;
  } else {
    in.overflow = s.clip ? layout::Overflow::Clip : layout::Overflow::Visible;
  }
  in.grid_flow = s.grid_column_flow ? layout::GridFlow::Columns : layout::GridFlow::Rows;
  in.wrap = s.wrap;
  in.kind = s.direction;
  in.align_items = s.align_items;
  in.justify_items = s.justify_items;
  in.justify_content = s.justify;
  in.align_content = s.align_content;
  if (s.justify_self) in.justify_self = *s.justify_self;
  if (s.align_self) {
    in.align_self = *s.align_self;
  } else {
    in.align_self = default_align_self(node, parent_kind);
  }
}

// Every look field set_node_inputs reads lies in the bytes a kept look holds: equal bytes, equal
// inputs, but for what the node adds.
#define TOVU_LOOK_FIELD_KEPT(f)                                                        \
  static_assert(offsetof(style::ResolvedStyle, f) + sizeof(style::ResolvedStyle::f) <= \
                TextMemo::LookBytes::kLayout)
TOVU_LOOK_FIELD_KEPT(width);
TOVU_LOOK_FIELD_KEPT(height);
TOVU_LOOK_FIELD_KEPT(min_width);
TOVU_LOOK_FIELD_KEPT(min_height);
TOVU_LOOK_FIELD_KEPT(max_width);
TOVU_LOOK_FIELD_KEPT(max_height);
TOVU_LOOK_FIELD_KEPT(aspect_ratio);
TOVU_LOOK_FIELD_KEPT(padding);
TOVU_LOOK_FIELD_KEPT(margin);
TOVU_LOOK_FIELD_KEPT(gap);
TOVU_LOOK_FIELD_KEPT(cross_gap);
TOVU_LOOK_FIELD_KEPT(direction);
TOVU_LOOK_FIELD_KEPT(wrap);
TOVU_LOOK_FIELD_KEPT(grid_column_flow);
TOVU_LOOK_FIELD_KEPT(grid_placement);
TOVU_LOOK_FIELD_KEPT(align_items);
TOVU_LOOK_FIELD_KEPT(justify_items);
TOVU_LOOK_FIELD_KEPT(align_self);
TOVU_LOOK_FIELD_KEPT(justify_self);
TOVU_LOOK_FIELD_KEPT(justify);
TOVU_LOOK_FIELD_KEPT(align_content);
TOVU_LOOK_FIELD_KEPT(pin);
TOVU_LOOK_FIELD_KEPT(clip);
#undef TOVU_LOOK_FIELD_KEPT
static_assert(offsetof(style::ResolvedStyle, width) == 0);
static_assert(TextMemo::LookBytes::kLayout % 16 == 0);
// The same for what same_text_layout reads.
#define TOVU_TEXT_FIELD_KEPT(f)                                                         \
  static_assert(offsetof(style::ResolvedStyle, f) >= TextMemo::LookBytes::kTextStart && \
                offsetof(style::ResolvedStyle, f) + sizeof(style::ResolvedStyle::f) <=  \
                    TextMemo::LookBytes::kTextStart + TextMemo::LookBytes::kText)
TOVU_TEXT_FIELD_KEPT(font_family);
TOVU_TEXT_FIELD_KEPT(font_size);
TOVU_TEXT_FIELD_KEPT(font_weight);
TOVU_TEXT_FIELD_KEPT(font_style);
TOVU_TEXT_FIELD_KEPT(text_paint);
TOVU_TEXT_FIELD_KEPT(line_height);
TOVU_TEXT_FIELD_KEPT(max_lines);
TOVU_TEXT_FIELD_KEPT(ellipsis);
TOVU_TEXT_FIELD_KEPT(text_align);
#undef TOVU_TEXT_FIELD_KEPT
static_assert(TextMemo::LookBytes::kText % 16 == 0);
static_assert(sizeof(style::Border::widths) == sizeof(TextMemo::KeptLayoutLook::border));
// A field added to the inputs is read from the look's kept bytes, or compared in same_node_part.
static_assert(sizeof(layout::NodeInputs) == 140);

using Wide = long long __attribute__((vector_size(16)));

// The bits in which `n` bytes (a multiple of 16) at `a` and at `b` differ, folded into 16 bytes:
// wide loads and no call, as it runs for every node of every unchanged frame.
template <std::size_t n>
[[gnu::always_inline]] inline Wide difference(const void* a, const void* b) {
  static_assert(n % 16 == 0);
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  Wide diff{};
#pragma GCC unroll 16
  for (std::size_t k = 0; k < n; k += 16) {
    Wide u, v;
    std::memcpy(&u, x + k, 16);
    std::memcpy(&v, y + k, 16);
    diff |= u ^ v;
  }
  return diff;
}

bool is_zero(Wide w) {
  return (w[0] | w[1]) == 0;
}

const unsigned char* text_bytes(const style::ResolvedStyle& s) {
  return reinterpret_cast<const unsigned char*>(&s) + TextMemo::LookBytes::kTextStart;
}

constexpr std::uint32_t kNoLook = 0xffffffff;

void copy_bytes(TextMemo::KeptLayoutLook& k, const style::ResolvedStyle& s) {
  std::memcpy(k.layout.data(), &s, TextMemo::LookBytes::kLayout);
  k.border = s.border.widths;
}

void copy_bytes(TextMemo::KeptTextLook& k, const style::ResolvedStyle& s) {
  std::memcpy(k.text.data(), text_bytes(s), TextMemo::LookBytes::kText);
}

// A kept look made from `s`'s bytes for one node, equal to them in check `check`; kNoLook when
// the list is full: a check allocates nothing.
template <class Look>
std::uint32_t make_look(std::vector<Look>& looks, const style::ResolvedStyle& s,
                        std::uint64_t check) {
  if (looks.size() == looks.capacity()) return kNoLook;
  Look& k = looks.emplace_back();
  copy_bytes(k, s);
  k.checked = check;
  k.look = &s;
  k.nodes = 1;
  return static_cast<std::uint32_t>(looks.size() - 1);
}

// One node's kept look `g`, whose inputs `s` gives in other bytes: the node keeps `s`'s bytes
// from now on, in place when it alone holds `g`. kNoLook when the list is full, which can't
// happen while every kept look is held (the list has room for one per node).
template <class Look>
std::uint32_t keep_again(std::vector<Look>& looks, std::uint32_t g, const style::ResolvedStyle& s,
                         std::uint64_t check) {
  if (looks[g].nodes == 1) {
    copy_bytes(looks[g], s);
    looks[g].checked = check;
    looks[g].look = &s;
    return g;
  }
  const std::uint32_t made = make_look(looks, s, check);
  if (made != kNoLook) --looks[g].nodes;
  return made;
}

// Whether kept look `g` has `s`'s layout bytes: settled without comparing when another node
// sharing both found them equal in this check.
[[gnu::always_inline]] inline bool same_look(TextMemo& memo, std::uint32_t g,
                                             const style::ResolvedStyle& s) {
  TextMemo::KeptLayoutLook& k = memo.layout_looks[g];
  if (k.look == &s && k.checked == memo.checks) return true;
  if (!is_zero(difference<TextMemo::LookBytes::kLayout>(&s, k.layout.data()) |
               difference<16>(s.border.widths.data(), k.border.data()))) {
    return false;
  }
  k.checked = memo.checks;
  k.look = &s;
  return true;
}

// The kept look each look's bytes were copied into in one build, a few looks at a time.
class LastWritten {
 public:
  // Before a build: the entries are left unset until then, as most layouts build nothing.
  void clear() { entries_.fill({nullptr, kNoLook}); }
  // The kept look made from `look` in this build, or kNoLook.
  std::uint32_t find(const void* look) const {
    const Entry& e = entries_[slot(look)];
    return e.look == look ? e.kept : kNoLook;
  }
  void set(const void* look, std::uint32_t kept) { entries_[slot(look)] = {look, kept}; }

 private:
  static std::size_t slot(const void* look) {
    return (reinterpret_cast<std::uintptr_t>(look) >> 3) * 0x9e3779b97f4a7c15ull >> 58;
  }
  struct Entry {
    const void* look;
    std::uint32_t kept;
  };
  std::array<Entry, 64> entries_;
};

// Whether the look's text style lays text out as kept look `g`'s: equal bytes settle it where
// they hold no pointer, with a generic family and a colour for paint.
[[gnu::always_inline]] inline bool same_text_look(TextMemo& memo, std::uint32_t g,
                                                  const style::ResolvedStyle& s) {
  if (!s.font_family.is_generic() ||
      !std::holds_alternative<tovu_core::color::Color>(s.text_paint.source)) {
    return false;
  }
  TextMemo::KeptTextLook& k = memo.text_looks[g];
  if (k.look == &s && k.checked == memo.checks) return true;
  if (!is_zero(difference<TextMemo::LookBytes::kText>(text_bytes(s), k.text.data()))) {
    return false;
  }
  k.checked = memo.checks;
  k.look = &s;
  return true;
}

// The inputs the frame node adds to its look's, against the kept node whose look had the same
// bytes.
bool same_node_part(const layout::Node& k, const frame::Node& n, const style::ResolvedStyle& s,
                    std::optional<layout::LayoutKind> parent_kind) {
  if (n.is_viewport()) {
    if (k.overflow != layout::Overflow::Scroll ||
        !layout::same_bits(k.scroll_offset, n.scroll_offset)) {
      return false;
    }
  } else if (k.overflow == layout::Overflow::Scroll) {
    return false;
  }
  return s.align_self || k.align_self == default_align_self(n, parent_kind);
}

}  // namespace

layout::NodeInputs node_inputs(const frame::Node& node,
                               std::optional<layout::LayoutKind> parent_kind) {
  layout::NodeInputs in;
  set_node_inputs(in, node, parent_kind);
  return in;
}

namespace {

// std::round inline, bit for bit: halves away from zero and the sign of a zero kept. A float
// of magnitude 2^23 or more (or NaN, or an infinity) is already whole.
float round_half_away(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;
  const float whole = static_cast<float>(static_cast<std::int32_t>(x));  // toward zero
  const float r = std::fabs(x - whole) >= 0.5f ? whole + std::copysign(1.0f, x) : whole;
  return std::copysign(r, x);
}

}  // namespace

float snap(float v, float scale) {
  if (!std::isfinite(scale) || scale <= 0) return v;
  return round_half_away(v * scale) / scale;
}

frame::LaidOut layout_frame(const frame::FrameTree& frame, Rect viewport,
                            tovu_text::TextContext& text, layout::LayoutTree& tree,
                            layout::PassScratch& scratch, float scale) {
  frame::LaidOut out;
  layout_frame(frame, viewport, text, tree, scratch, scale, out);
  return out;
}

void layout_frame(const frame::FrameTree& frame, Rect viewport, tovu_text::TextContext& text,
                  layout::LayoutTree& tree, layout::PassScratch& scratch, float scale,
                  frame::LaidOut& out) {
  layout_frame(frame, viewport, text, tree, scratch, scale, out, nullptr, nullptr);
}

namespace {

bool same_width(std::optional<float> a, std::optional<float> b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

const Vec2* find_measured(const TextMemo::Slot& slot, std::optional<float> width) {
  for (std::uint8_t k = 0; k < slot.count; ++k) {
    if (same_width(slot.measured[k].width, width)) return &slot.measured[k].extent;
  }
  return nullptr;
}

// Returned for "no such node": an optional index handed back through memory costs a stalled
// load on every text node.
constexpr NodeIndex kNoNode = std::numeric_limits<NodeIndex>::max();

// The node of the previous frame that shows the same text in the same text style.
NodeIndex same_text_before(const frame::Node& n, NodeIndex i,
                           const frame::RetainedFrame& previous) {
  const auto* t = std::get_if<frame::content::Text>(&n.content);
  if (!t) return kNoNode;
  std::optional<NodeIndex> j;
  const frame::NodeList& before = previous.tree.nodes;
  if (i < before.size() && before[i].id == n.id) {
    j = i;
  } else {
    j = previous.index_of(n.id);
  }
  if (!j || *j >= before.size()) return kNoNode;
  const frame::Node& p = before[*j];
  const auto* pt = std::get_if<frame::content::Text>(&p.content);
  if (!pt || pt->wrap != t->wrap || pt->text != t->text || !p.style->same_text_layout(*n.style)) {
    return kNoNode;
  }
  return *j;
}

// Written field by field into the slot: a key built aside and copied in is read back with wide
// loads over its narrow stores, which stalls on every text node.
void set_text_key(TextMemo::TextKey& k, const style::ResolvedStyle& s) {
  k.font_size = s.font_size;
  k.font_weight = s.font_weight;
  k.font_style = s.font_style;
  k.family = s.font_family.is_generic() ? static_cast<std::uint8_t>(s.font_family.generic())
                                        : TextMemo::TextKey::kNamedFamily;
  if (const auto* c = std::get_if<tovu_core::color::Color>(&s.text_paint.source)) {
    k.solid = true;
    k.color = *c;
  } else {
    k.solid = false;
    k.color = {};
  }
  k.opacity = s.text_paint.opacity;
  k.blend = s.text_paint.blend;
  k.ellipsis = s.ellipsis;
  k.text_align = s.text_align;
  k.line_height = s.line_height;
  k.max_lines = s.max_lines;
}

enum class Verdict : std::uint8_t { Differs, Same, Unsure };

// same_text_layout over a kept key: any field that differs settles it; two named families or
// two paints that aren't colours leave it to the full comparison.
Verdict same_text_layout(const TextMemo::TextKey& a, const TextMemo::TextKey& b) {
  if (!(a.font_size == b.font_size && a.font_weight == b.font_weight &&
        a.font_style == b.font_style && a.line_height == b.line_height &&
        a.max_lines == b.max_lines && a.ellipsis == b.ellipsis && a.text_align == b.text_align &&
        a.opacity == b.opacity && a.blend == b.blend && a.solid == b.solid)) {
    return Verdict::Differs;
  }
  constexpr std::uint8_t kNamed = TextMemo::TextKey::kNamedFamily;
  if ((a.family == kNamed) != (b.family == kNamed)) return Verdict::Differs;
  if (a.family != kNamed && a.family != b.family) return Verdict::Differs;
  if (a.solid && !(a.color == b.color)) return Verdict::Differs;
  return a.family == kNamed || !a.solid ? Verdict::Unsure : Verdict::Same;
}

// same_text_layout of a kept key against the key `s` would make, without making it.
Verdict same_text_key(const TextMemo::TextKey& a, const style::ResolvedStyle& s) {
  // A field added to the key is set in set_text_key and compared in same_text_layout and here.
  static_assert(sizeof(TextMemo::TextKey) == 56);
  const auto* c = std::get_if<tovu_core::color::Color>(&s.text_paint.source);
  if (!(a.font_size == s.font_size && a.font_weight == s.font_weight &&
        a.font_style == s.font_style && a.line_height == s.line_height &&
        a.max_lines == s.max_lines && a.ellipsis == s.ellipsis && a.text_align == s.text_align &&
        a.opacity == s.text_paint.opacity && a.blend == s.text_paint.blend &&
        a.solid == (c != nullptr))) {
    return Verdict::Differs;
  }
  constexpr std::uint8_t kNamed = TextMemo::TextKey::kNamedFamily;
  const std::uint8_t family =
      s.font_family.is_generic() ? static_cast<std::uint8_t>(s.font_family.generic()) : kNamed;
  if ((a.family == kNamed) != (family == kNamed)) return Verdict::Differs;
  if (a.family != kNamed && a.family != family) return Verdict::Differs;
  if (a.solid && !(a.color == *c)) return Verdict::Differs;
  return a.family == kNamed || !a.solid ? Verdict::Unsure : Verdict::Same;
}

// The same as same_text_before from the previous layout's kept slots: the previous frame's node
// is read only when its key can't decide.
NodeIndex same_text_kept(const TextMemo::Slot& now, std::string_view text, const frame::Node& n,
                         NodeIndex i, const frame::RetainedFrame& previous, const TextMemo& memo) {
  const std::vector<TextMemo::Slot>& before = memo.previous_slots;
  std::optional<NodeIndex> j;
  if (i < before.size() && before[i].id == now.id) {
    j = i;
  } else {
    j = previous.index_of(now.id);
  }
  if (!j || *j >= before.size()) return kNoNode;
  const TextMemo::Slot& p = before[*j];
  if (p.content != TextMemo::Content::Text || p.wrap != now.wrap ||
      std::string_view(memo.previous_texts.data() + p.text_start, p.text_size) != text) {
    return kNoNode;
  }
  switch (same_text_layout(p.key, now.key)) {
    case Verdict::Differs:
      return kNoNode;
    case Verdict::Same:
      return *j;
    default:
      return previous.tree.nodes[*j].style->same_text_layout(*n.style) ? *j : kNoNode;
  }
}

// The text style fields that place glyphs: same_text_layout without the paint.
bool same_text_geometry(const style::ResolvedStyle& a, const style::ResolvedStyle& b) {
  return a.font_family == b.font_family && a.font_size == b.font_size &&
         a.font_weight == b.font_weight && a.font_style == b.font_style &&
         a.line_height == b.line_height && a.max_lines == b.max_lines && a.ellipsis == b.ellipsis &&
         a.text_align == b.text_align;
}

enum class KeptText : std::uint8_t { No, Same, Repaint };

// Whether `n` chars at `a` and at `b` are alike; most texts are short, and those take no call.
[[gnu::always_inline]] inline bool same_chars(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto half = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return ((word(a) ^ word(b)) | (word(a + n - 8) ^ word(b + n - 8))) == 0;
  if (n >= 4) return ((half(a) ^ half(b)) | (half(a + n - 4) ^ half(b + n - 4))) == 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Node `i`'s slot (of the previous layout, to become this one's) as telling that the same text
// in the previous layout is the node itself, with no text to repaint. The slot is written only
// when it said otherwise, as its line is seldom read.
void same_text_again(TextMemo& memo, std::size_t i) {
  TextMemo::Kept& r = memo.kept[i];
  if (!(r.flags & TextMemo::Kept::kSelf)) {
    memo.previous_slots[i].previous = static_cast<NodeIndex>(i);
    r.flags |= TextMemo::Kept::kSelf;
  }
  r.flags &= static_cast<std::uint8_t>(~TextMemo::Kept::kRepaint);
}

// Whether text node `n` is the previous layout's node `i` over again, laid out there (Same:
// what same_text_kept answering `i` means), or the same text placed alike in another paint
// (Repaint: its measurements and place hold, its layout is made again). Read from the kept
// record without writing the slot, but for the answer, for when the kept slots become this
// layout's. Inline: called once per text node on every unchanged frame.
[[gnu::always_inline]] inline KeptText text_as_kept(TextMemo& memo, std::size_t i,
                                                    const frame::Node& n,
                                                    const frame::RetainedFrame& previous) {
  TextMemo::Kept& r = memo.kept[i];
  const auto at = static_cast<NodeIndex>(i);
  const auto& t = std::get<frame::content::Text>(n.content);
  if (memo.plain) {
    if (!memo.previous_slots[i].laid_out || !previous.text_layouts[i]) return KeptText::No;
    if (same_text_before(n, at, previous) == at) {
      same_text_again(memo, i);
      return KeptText::Same;
    }
  } else {
    // same_as_kept has matched the id and the content kind.
    if (!(r.flags & TextMemo::Kept::kLaidOut) || !previous.text_layouts[i]) return KeptText::No;
    if (static_cast<bool>(r.flags & TextMemo::Kept::kWrap) != t.wrap ||
        r.text_size != t.text.size() ||
        !same_chars(memo.previous_texts.data() + r.text_start, t.text.data(), r.text_size)) {
      return KeptText::No;
    }
    if (same_text_look(memo, r.text_look, *n.style)) {
      same_text_again(memo, i);
      return KeptText::Same;
    }
    const Verdict v = same_text_key(memo.previous_slots[i].key, *n.style);
    if (v == Verdict::Same ||
        (v == Verdict::Unsure && previous.tree.nodes[i].style->same_text_layout(*n.style))) {
      // Alike in other bytes: these are kept, for the next frame's check.
      const std::uint32_t g = keep_again(memo.text_looks, r.text_look, *n.style, memo.checks);
      if (g == kNoLook) return KeptText::No;
      r.text_look = g;
      same_text_again(memo, i);
      return KeptText::Same;
    }
  }
  const frame::Node& before = previous.tree.nodes[i];
  const auto* bt = std::get_if<frame::content::Text>(&before.content);
  if (!bt || bt->wrap != t.wrap || bt->text != t.text ||
      !same_text_geometry(*before.style, *n.style)) {
    return KeptText::No;
  }
  // Laid out again in the new paint when handed back: its bytes are kept from now on.
  const std::uint32_t g = keep_again(memo.text_looks, r.text_look, *n.style, memo.checks);
  if (g == kNoLook) return KeptText::No;
  r.text_look = g;
  memo.previous_slots[i].previous.reset();
  r.flags =
      static_cast<std::uint8_t>((r.flags & ~TextMemo::Kept::kSelf) | TextMemo::Kept::kRepaint);
  return KeptText::Repaint;
}

TextMemo::Content content_of(const frame::Node& n) {
  if (std::holds_alternative<frame::content::Text>(n.content)) return TextMemo::Content::Text;
  if (std::holds_alternative<frame::content::Editor>(n.content)) return TextMemo::Content::Editor;
  if (std::holds_alternative<frame::content::Icon>(n.content)) return TextMemo::Content::Icon;
  return TextMemo::Content::Other;
}

bool same_rect(Rect a, Rect b) {
  return layout::same_bits(a.min, b.min) && layout::same_bits(a.max, b.max);
}

// `n` as the tree's next node: inputs written into a default node, linked to its parent, tracks
// copied.
void push_node(layout::LayoutTree& tree, const frame::Node& n, bool measured) {
  std::optional<layout::LayoutKind> parent_kind;
  layout::NodeId parent = layout::kNone;
  if (n.parent) {
    parent = *n.parent;
    if (parent < tree.nodes.size()) parent_kind = tree.nodes[parent].kind;
  }
  const layout::NodeId id = tree.push_with(
      parent, measured, [&](layout::NodeInputs& in) { set_node_inputs(in, n, parent_kind); });
  if (n.grid_tracks) tree.set_tracks(id, *n.grid_tracks);
}

bool same_spans(const std::vector<tovu_text::layout::TextSpan>& a,
                const std::vector<tovu_text::layout::TextSpan>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!(a[k].range == b[k].range) || !(a[k].style == b[k].style)) return false;
  }
  return true;
}

// Whether the editor lays out as the previous frame's did: what layout_editor reads.
bool same_editor(const frame::Node& n, const frame::Node& p) {
  const auto* e = std::get_if<frame::content::Editor>(&p.content);
  if (!e) return false;
  const frame::EditorContent& now = std::get<frame::content::Editor>(n.content).editor;
  const frame::EditorContent& before = e->editor;
  return now.multiline == before.multiline && now.text == before.text &&
         same_spans(now.spans, before.spans) && n.style->same_text_layout(*p.style);
}

// The checks of same_as_kept that few nodes take: an icon's or an editor's content, inputs from
// other look bytes, grid tracks. Apart, so the common way keeps few registers.
[[gnu::noinline]] bool same_as_kept_slowly(const layout::LayoutTree& tree, std::size_t i,
                                           const frame::Node& n, TextMemo::Content content,
                                           TextMemo& memo, const frame::RetainedFrame& previous,
                                           std::optional<layout::LayoutKind> parent_kind,
                                           bool same_bytes) {
  static const layout::GridTracks kNoTracks;
  const layout::Node& k = tree.nodes[i];
  if (content == TextMemo::Content::Icon &&
      !layout::same_bits(previous.tree.nodes[i].style->font_size, n.style->font_size)) {
    return false;
  }
  if (content == TextMemo::Content::Editor &&
      (!previous.text_layouts[i] || !same_editor(n, previous.tree.nodes[i]))) {
    return false;
  }
  const style::ResolvedStyle& s = *n.style;
  if (same_bytes) {
    if (!same_node_part(k, n, s, parent_kind)) return false;
  } else {
    // Zeroed first, as the tree's nodes are: equal inputs then mostly have equal bytes.
    layout::NodeInputs in{};
    set_node_inputs(in, n, parent_kind);
    if (!layout::same_inputs(in, k)) return false;
    // The same inputs from other bytes: kept, so the next frame's check takes the short way.
    TextMemo::Kept& r = memo.kept[i];
    const std::uint32_t g = keep_again(memo.layout_looks, r.layout_look, s, memo.checks);
    if (g == kNoLook) return false;
    r.layout_look = g;
  }
  if (!n.grid_tracks && k.grid == layout::kNone) return true;  // no tracks then or now
  return layout::same_tracks(n.grid_tracks ? *n.grid_tracks : kNoTracks,
                             tree.tracks_of(static_cast<layout::NodeId>(i)));
}

// Whether the tree's node `i`, kept from the previous layout, is what pushing `n` would make,
// and `n` measures and lays out its content as the previous frame's node `i` did.
[[gnu::always_inline]] inline bool same_as_kept(const layout::LayoutTree& tree, std::size_t i,
                                                const frame::Node& n, bool measured,
                                                TextMemo::Content content, TextMemo& memo,
                                                const frame::RetainedFrame& previous) {
  const layout::NodeId parent = n.parent ? *n.parent : layout::kNone;
  std::optional<layout::LayoutKind> parent_kind;
  if (memo.plain) {
    // From the tree and the slot themselves, every input compared.
    const layout::Node& k = tree.nodes[i];
    if (k.parent != parent || k.measured != measured) return false;
    const TextMemo::Slot& before = memo.previous_slots[i];
    if (before.content != content || before.id != n.id) return false;
    if (parent < i) parent_kind = tree.nodes[parent].kind;
    return same_as_kept_slowly(tree, i, n, content, memo, previous, parent_kind, false);
  }
  const TextMemo::Kept& r = memo.kept[i];
  if (r.parent != parent || static_cast<bool>(r.flags & TextMemo::Kept::kMeasured) != measured ||
      r.content != content || r.id != n.id) {
    return false;
  }
  if (r.parent_kind != TextMemo::Kept::kNoParentKind) {
    parent_kind = static_cast<layout::LayoutKind>(r.parent_kind);
  }
  const style::ResolvedStyle& s = *n.style;
  const bool same_bytes = same_look(memo, r.layout_look, s);
  if (same_bytes && (content == TextMemo::Content::Text || content == TextMemo::Content::Other) &&
      !n.grid_tracks && (r.flags & TextMemo::Kept::kPlainNode) && !n.is_viewport()) {
    // The common way: same_node_part for a node that is no viewport, and no tracks.
    return s.align_self ||
           static_cast<layout::Align>(r.align_self) == default_align_self(n, parent_kind);
  }
  return same_as_kept_slowly(tree, i, n, content, memo, previous, parent_kind, same_bytes);
}

// The lines of frame node `n` that the check reads, fetched while the nodes before it are
// checked: a frame's nodes are too many to stay in cache from their build to their layout.
[[gnu::always_inline]] inline void prefetch_check(const frame::Node& n) {
  __builtin_prefetch(&n.style);
  __builtin_prefetch(&n.scroll_motion);
  __builtin_prefetch(&n.content);
  __builtin_prefetch(reinterpret_cast<const char*>(&n.content) + sizeof(n.content) - 1);
}

// Whether node `i` reads as it did in the previous layout, by every check, their side effects
// included: the route of the nodes first_changed doesn't settle itself.
[[gnu::noinline]] bool kept_again(const layout::LayoutTree& tree, std::size_t i,
                                  const frame::Node& n, TextMemo& memo,
                                  const frame::RetainedFrame& previous) {
  const TextMemo::Content content = content_of(n);
  const bool measured = n.parent && content != TextMemo::Content::Other;
  if (!same_as_kept(tree, i, n, measured, content, memo, previous)) return false;
  return content != TextMemo::Content::Text || text_as_kept(memo, i, n, previous) != KeptText::No;
}

// The first node that doesn't read as it did in the previous layout, or the node count. The
// common node (no content or a text, no viewport, its look's bytes, tracks and text as kept) is
// settled here in a loop that keeps its state in registers, with nothing written but a text's
// record when it said otherwise; any other goes the whole way through kept_again, which finds the
// same for a node settled here.
[[gnu::noinline]] std::size_t first_changed(const frame::FrameTree& frame,
                                            const layout::LayoutTree& tree, TextMemo& memo,
                                            const frame::RetainedFrame& previous) {
  const std::size_t count = frame.nodes.size();
  const frame::Node* nodes = frame.nodes.data();
  if (memo.plain) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!kept_again(tree, i, nodes[i], memo, previous)) return i;
    }
    return count;
  }
  using Kept = TextMemo::Kept;
  Kept* const records = memo.kept.data();
  const std::optional<tovu_text::layout::TextLayout>* const layouts = previous.text_layouts.data();
  const char* const texts = memo.previous_texts.data();
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      prefetch_check(nodes[i + kAhead]);
      __builtin_prefetch(&records[i + kAhead]);
      __builtin_prefetch(&layouts[i + kAhead]);
    }
    const frame::Node& n = nodes[i];
    Kept& r = records[i];
    const style::ResolvedStyle* s = &*n.style;
    const auto* t = std::get_if<frame::content::Text>(&n.content);
    const bool other = std::holds_alternative<frame::content::None>(n.content) ||
                       std::holds_alternative<frame::content::Drawing>(n.content);
    const TextMemo::Content content = t ? TextMemo::Content::Text : TextMemo::Content::Other;
    const layout::NodeId parent = n.parent ? *n.parent : layout::kNone;
    // The parent's kind matters only to a node whose look leaves its alignment unset.
    const auto stretch = [&] {
      const bool fills = (r.parent_kind == static_cast<std::uint8_t>(layout::LayoutKind::Column) ||
                          r.parent_kind == static_cast<std::uint8_t>(layout::LayoutKind::Stack)) &&
                         n.kind.is_builtin() && n.kind.builtin() >= style::WidgetKind::Row &&
                         n.kind.builtin() <= style::WidgetKind::Grid;
      return static_cast<std::uint8_t>(fills ? layout::Align::Stretch : layout::Align::Unset);
    };
    bool quick =
        (t || other) && r.parent == parent && r.id == n.id && r.content == content &&
        static_cast<bool>(r.flags & Kept::kMeasured) == (n.parent && t) && !n.is_viewport() &&
        same_look(memo, r.layout_look, *s) &&
        (n.grid_tracks ? (r.flags & (Kept::kPlainNode | Kept::kNoScroll)) == Kept::kNoScroll &&
                             layout::same_tracks(*n.grid_tracks,
                                                 tree.tracks_of(static_cast<layout::NodeId>(i)))
                       : (r.flags & Kept::kPlainNode) != 0) &&
        (s->align_self || r.align_self == stretch());
    if (quick && t) {
      quick = (r.flags & Kept::kLaidOut) && layouts[i].has_value() &&
              static_cast<bool>(r.flags & Kept::kWrap) == t->wrap &&
              r.text_size == t->text.size() &&
              same_chars(texts + r.text_start, t->text.data(), r.text_size) &&
              same_text_look(memo, r.text_look, *s);
      // As same_text_again leaves it, written only when it said otherwise.
      if (quick && (r.flags & (Kept::kSelf | Kept::kRepaint)) != Kept::kSelf) {
        same_text_again(memo, i);
      }
    }
    if (!quick && !kept_again(tree, i, n, memo, previous)) return i;
  }
  return count;
}

// The previous frame's results as this layout's, in the lists of `out`; the texts to repaint
// laid out again at their kept width, their slots taking the new key.
[[gnu::noinline]] void hand_back(const frame::FrameTree& frame, tovu_text::TextContext& text,
                                 const frame::RetainedFrame& previous, TextMemo& memo,
                                 frame::LaidOut& out) {
  const std::size_t count = memo.slots.size();
  out.rects.rects = previous.rects.rects;
  out.rects.content_sizes = previous.rects.content_sizes;
  out.text_sizes = previous.text_sizes;
  out.text_layouts.resize(count);
  // None of the lists changes size below: their starts are read once, not again for each node.
  std::optional<tovu_text::layout::TextLayout>* const layouts = out.text_layouts.data();
  const std::optional<tovu_text::layout::TextLayout>* const kept_layouts =
      previous.text_layouts.data();
  TextMemo::Kept* const records = memo.kept.data();
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<tovu_text::layout::TextLayout>& into = layouts[i];
    TextMemo::Kept& r = records[i];
    if (r.content != TextMemo::Content::Text && r.content != TextMemo::Content::Editor) {
      into.reset();
      continue;
    }
    if (r.content == TextMemo::Content::Text && (r.flags & TextMemo::Kept::kRepaint)) {
      // Its look's text bytes were kept when the check found it.
      r.flags &= static_cast<std::uint8_t>(~TextMemo::Kept::kRepaint);
      TextMemo::Slot& slot = memo.slots[i];
      const frame::Node& n = frame.nodes[i];
      const auto& t = std::get<frame::content::Text>(n.content);
      set_text_key(slot.key, *n.style);
      into = text.layout(t.text, n.style->text_style(),
                         text_options(*n.style, t, slot.laid_out_width));
      slot.laid_out_size = {into->width(), into->height()};
      out.text_sizes[i] = slot.laid_out_size;
      continue;
    }
    // As in the full route: the list often holds this very layout already.
    const auto& kept = *kept_layouts[i];
    if (!into || &into->data() != &kept.data()) into = kept;
  }
}

}  // namespace

void layout_frame(const frame::FrameTree& frame, Rect viewport, tovu_text::TextContext& text,
                  layout::LayoutTree& tree, layout::PassScratch& scratch, float scale,
                  frame::LaidOut& out, TextMemo* memo_in, const frame::RetainedFrame* previous) {
  TextMemo unused;
  TextMemo& memo = memo_in ? *memo_in : unused;
  if (frame.nodes.empty()) stop_program("a frame tree always holds its root node");

  const std::size_t count = frame.nodes.size();
  std::swap(memo.slots, memo.previous_slots);
  std::swap(memo.texts, memo.previous_texts);
  memo.texts.clear();
  const std::uint64_t generation = text.fonts().generation();
  if (memo.generation != generation || !previous ||
      memo.previous_slots.size() != previous->tree.nodes.size() ||
      previous->text_layouts.size() != previous->tree.nodes.size()) {
    previous = nullptr;
  }
  memo.generation = generation;
  if (memo_in) memo.slots.resize(count);

  // While `kept`, the tree and the kept slots hold the previous layout's nodes, and every node
  // so far reads as its predecessor did: nothing is written. The first that doesn't has the tree
  // and the slots before it built afresh, and the layout runs as usual from there.
  bool kept = memo_in && previous && memo.tree == &tree && memo.tree_stamp == tree.stamp &&
              memo.kept.size() == count &&
              memo.previous_texts.size() <= std::numeric_limits<std::uint32_t>::max() &&
              tree.nodes.size() == count && previous->tree.nodes.size() == count &&
              previous->rects.rects.size() == count &&
              previous->rects.content_sizes.size() == count &&
              previous->text_sizes.size() == count && same_rect(viewport, memo.viewport) &&
              layout::same_bits(scale, memo.scale);
  ++memo.checks;
  if (memo_in) memo.kept.resize(count);
  // Of each part, the kept look made from each look in this build.
  std::array<LastWritten, 2> last;
  auto start_build = [&] {
    tree.clear();
    last[0].clear();
    last[1].clear();
    if (!memo_in) return;
    // Room for one kept look per node: a check that finds other bytes alike keeps them without
    // allocating.
    memo.layout_looks.clear();
    memo.text_looks.clear();
    memo.layout_looks.reserve(count);
    memo.text_looks.reserve(count);
  };
  if (!kept) start_build();
  // The kept look of one part for a node built from `s`, shared by the nodes built from it.
  auto kept_look = [&]<class Look>(std::vector<Look>& looks, LastWritten& made,
                                   const style::ResolvedStyle& s) {
    std::uint32_t g = made.find(&s);
    if (g != kNoLook) {
      ++looks[g].nodes;
      return g;
    }
    g = make_look(looks, s, memo.checks);
    if (g == kNoLook) stop_program("a layout keeps at most one look per node");
    made.set(&s, g);
    return g;
  };
  auto fill_slot = [&](std::size_t i, const frame::Node& n, TextMemo::Content content) {
    TextMemo::Kept& r = memo.kept[i];
    r.layout_look = kept_look(memo.layout_looks, last[0], *n.style);
    r.id = n.id;
    r.content = content;
    r.flags = 0;
    TextMemo::Slot& slot = memo.slots[i];
    slot.count = 0;
    slot.laid_out = false;
    slot.previous.reset();
    slot.id = n.id;
    slot.content = content;
    if (content != TextMemo::Content::Text) return;
    const auto& t = std::get<frame::content::Text>(n.content);
    slot.wrap = t.wrap;
    slot.text_start = static_cast<std::uint32_t>(memo.texts.size());
    slot.text_size = static_cast<std::uint32_t>(t.text.size());
    memo.texts += t.text;
    set_text_key(slot.key, *n.style);
    r.text_look = kept_look(memo.text_looks, last[1], *n.style);
    r.text_start = slot.text_start;
    r.text_size = slot.text_size;
    if (t.wrap) r.flags |= TextMemo::Kept::kWrap;
  };
  auto rebuild = [&](std::size_t end) {
    kept = false;
    start_build();
    for (std::size_t k = 0; k < end; ++k) {
      const frame::Node& n = frame.nodes[k];
      const TextMemo::Content content = content_of(n);
      push_node(tree, n, n.parent && content != TextMemo::Content::Other);
      fill_slot(k, n, content);
    }
  };

  std::size_t from = 0;
  if (kept) {
    from = first_changed(frame, tree, memo, *previous);
    if (from < count) rebuild(from);
  }
  for (std::size_t i = from; i < count; ++i) {
    const frame::Node& n = frame.nodes[i];
    const TextMemo::Content content = content_of(n);
    push_node(tree, n, n.parent && content != TextMemo::Content::Other);
    if (memo_in) fill_slot(i, n, content);
  }
  if (kept) {
    // The kept slots and texts describe this frame as well: they become this layout's.
    std::swap(memo.slots, memo.previous_slots);
    std::swap(memo.texts, memo.previous_texts);
    hand_back(frame, text, *previous, memo, out);
    memo.reused = true;
    return;
  }
  if (memo_in && previous) {
    // Apart from the loop above, where the key's narrow stores would still be in flight when the
    // comparison reads them back wide. Past 4 GiB of text the kept offsets no longer fit.
    constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
    const bool records =
        !memo.plain && memo.previous_texts.size() <= kMaxOffset && memo.texts.size() <= kMaxOffset;
    for (std::size_t i = 0; i < count; ++i) {
      TextMemo::Slot& slot = memo.slots[i];
      if (slot.content != TextMemo::Content::Text) continue;
      const auto at = static_cast<NodeIndex>(i);
      const NodeIndex j =
          records ? same_text_kept(slot, {memo.texts.data() + slot.text_start, slot.text_size},
                                   frame.nodes[i], at, *previous, memo)
                  : same_text_before(frame.nodes[i], at, *previous);
      if (j != kNoNode) slot.previous = j;
    }
  }

  auto measure = [&](layout::NodeId node, std::optional<float> width) {
    if (!memo_in || node >= count || memo.slots[node].content != TextMemo::Content::Text) {
      return measure_text(frame, text, node, width);
    }
    TextMemo::Slot& slot = memo.slots[node];
    if (const Vec2* known = find_measured(slot, width)) return *known;
    const Vec2* before = nullptr;
    if (slot.previous) {
      // The previous layout asked in the same order, so the entry at this count is the likely
      // one. Any entry for the width holds the same extent: the text and style are the same.
      const TextMemo::Slot& p = memo.previous_slots[*slot.previous];
      const std::uint8_t k = slot.count;
      before = k < p.count && same_width(p.measured[k].width, width) ? &p.measured[k].extent
                                                                     : find_measured(p, width);
    }
    const Vec2 extent = before ? *before : measure_text(frame, text, node, width);
    if (slot.count < slot.measured.size()) slot.measured[slot.count++] = {width, extent};
    return extent;
  };
  layout::run(tree, 0, measure, viewport.width(), viewport.height(), scratch);

  // snap() with its check on the scale made once.
  const bool snaps = std::isfinite(scale) && scale > 0;
  auto px = [&](float v) { return snaps ? round_half_away(v * scale) / scale : v; };
  out.rects.rects.resize(count);
  out.rects.content_sizes.resize(count);
  out.text_layouts.resize(count);
  out.text_sizes.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const layout::Node& l = tree.nodes[i];
    const float inner = std::max(l.rect.width() - side(l.inset.left) - side(l.inset.right), 0.0f);
    if (memo_in) {
      // What the next layout's check reads of the tree, as the passes leave it.
      TextMemo::Kept& r = memo.kept[i];
      r.parent = l.parent;
      r.align_self = static_cast<std::uint8_t>(l.align_self);
      r.parent_kind = l.parent < i ? static_cast<std::uint8_t>(tree.nodes[l.parent].kind)
                                   : TextMemo::Kept::kNoParentKind;
      std::uint8_t flags = r.flags;
      if (l.measured) flags |= TextMemo::Kept::kMeasured;
      if (l.overflow != layout::Overflow::Scroll) {
        flags |= TextMemo::Kept::kNoScroll;
        if (l.grid == layout::kNone) flags |= TextMemo::Kept::kPlainNode;
      }
      // The slot knows the node's content: a kept text layout reads nothing of the node.
      TextMemo::Slot& slot = memo.slots[i];
      if (slot.content == TextMemo::Content::Text) {
        const TextMemo::Slot* before =
            slot.previous ? &memo.previous_slots[*slot.previous] : nullptr;
        if (before && before->laid_out && before->laid_out_width == inner &&
            previous->text_layouts[*slot.previous]) {
          // Often the list already holds this very layout (the frame before last showed it
          // too): assigning it again would only take and drop a count on its shared data.
          const auto& kept = *previous->text_layouts[*slot.previous];
          std::optional<tovu_text::layout::TextLayout>& into = out.text_layouts[i];
          if (!into || &into->data() != &kept.data()) into = kept;
          slot.laid_out_size = before->laid_out_size;
        } else {
          const frame::Node& n = frame.nodes[i];
          const auto& t = std::get<frame::content::Text>(n.content);
          out.text_layouts[i] =
              text.layout(t.text, n.style->text_style(), text_options(*n.style, t, inner));
          slot.laid_out_size = {out.text_layouts[i]->width(), out.text_layouts[i]->height()};
        }
        slot.laid_out = true;
        slot.laid_out_width = inner;
        out.text_sizes[i] = slot.laid_out_size;
        flags |= TextMemo::Kept::kLaidOut;
        if (slot.previous == i) flags |= TextMemo::Kept::kSelf;
      } else if (slot.content == TextMemo::Content::Editor) {
        const frame::Node& n = frame.nodes[i];
        out.text_layouts[i] = layout_editor(
            text, *n.style, std::get<frame::content::Editor>(n.content).editor, inner);
        out.text_sizes[i] = {out.text_layouts[i]->width(), out.text_layouts[i]->height()};
      } else {
        out.text_layouts[i].reset();
        out.text_sizes[i] = {0, 0};
      }
      r.flags = flags;
    } else {
      const frame::Node& n = frame.nodes[i];
      if (const auto* t = std::get_if<frame::content::Text>(&n.content)) {
        out.text_layouts[i] =
            text.layout(t->text, n.style->text_style(), text_options(*n.style, *t, inner));
      } else if (const auto* e = std::get_if<frame::content::Editor>(&n.content)) {
        out.text_layouts[i] = layout_editor(text, *n.style, e->editor, inner);
      } else {
        out.text_layouts[i].reset();
      }
      if (out.text_layouts[i]) {
        out.text_sizes[i] = {out.text_layouts[i]->width(), out.text_layouts[i]->height()};
      } else {
        out.text_sizes[i] = {0, 0};
      }
    }
    const Vec2 o = viewport.min;
    out.rects.rects[i] = Rect{{px(l.rect.min.x + o.x), px(l.rect.min.y + o.y)},
                              {px(l.rect.max.x + o.x), px(l.rect.max.y + o.y)}};
    out.rects.content_sizes[i] = l.content_size;
  }
  memo.tree = &tree;
  memo.tree_stamp = tree.stamp;
  memo.viewport = viewport;
  memo.scale = scale;
  memo.reused = false;
}

}  // namespace tovu_ui::layout_bridge
