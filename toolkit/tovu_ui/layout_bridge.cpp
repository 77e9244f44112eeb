#include "tovu_ui/layout_bridge.h"

#include <fmt/core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "tovu_ui/layout_bridge/parts.h"
#include "tovu_ui/stop.h"

namespace tovu_ui::layout_bridge {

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

namespace {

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

// The same as same_text_before from the previous layout's kept slots, reading none of the
// previous frame's nodes.
NodeIndex same_text_kept(const TextMemo::Slot& now, std::string_view text, NodeIndex i,
                         const frame::RetainedFrame& previous, const TextMemo& memo) {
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
  return p.key == now.key ? *j : kNoNode;
}

bool same_rect(Rect a, Rect b) {
  return layout::same_bits(a.min, b.min) && layout::same_bits(a.max, b.max);
}

// The kept look each look's keys were copied into in one build, a few looks at a time.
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
    // Room for one kept look per node: a check that finds another key alike keeps it without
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
    slot.key = n.style->text_look();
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
                                   at, *previous, memo)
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