#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "tovu_ui/layout_bridge.h"
#include "tovu_ui/layout_bridge/parts.h"

// [SECTION] kept looks compared
// [SECTION] a kept text
// [SECTION] a kept node
// [SECTION] the check of every node
// [SECTION] the hand-back

namespace tovu_ui::layout_bridge {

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

namespace {

// [SECTION] kept looks compared

// Whether kept look `g` has `s`'s layout key: settled without comparing when another node
// sharing both found them equal in this check.
[[gnu::always_inline]] inline bool same_look(TextMemo& memo, std::uint32_t g,
                                             const style::ResolvedStyle& s) {
  TextMemo::KeptLayoutLook& k = memo.layout_looks[g];
  if (k.look == &s && k.checked == memo.checks) return true;
  if (!(same_key(k.key, s.layout_look()) && k.border == s.border.widths)) return false;
  k.checked = memo.checks;
  k.look = &s;
  return true;
}

// Whether the look lays text out as kept look `g`'s, settled as same_look.
[[gnu::always_inline]] inline bool same_text_look(TextMemo& memo, std::uint32_t g,
                                                  const style::ResolvedStyle& s) {
  TextMemo::KeptTextLook& k = memo.text_looks[g];
  if (k.look == &s && k.checked == memo.checks) return true;
  if (!(k.key == s.text_look())) return false;
  k.checked = memo.checks;
  k.look = &s;
  return true;
}

// The inputs the frame node adds to its look's, against the kept node whose look had an equal
// layout key.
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

// [SECTION] a kept text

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
  }
  const frame::Node& before = previous.tree.nodes[i];
  const auto* bt = std::get_if<frame::content::Text>(&before.content);
  if (!bt || bt->wrap != t.wrap || bt->text != t.text ||
      !(before.style->text_placement() == n.style->text_placement())) {
    return KeptText::No;
  }
  // Laid out again in the new paint when handed back: its key is kept from now on.
  const std::uint32_t g = keep_again(memo.text_looks, r.text_look, *n.style, memo.checks);
  if (g == kNoLook) return KeptText::No;
  r.text_look = g;
  memo.previous_slots[i].previous.reset();
  r.flags =
      static_cast<std::uint8_t>((r.flags & ~TextMemo::Kept::kSelf) | TextMemo::Kept::kRepaint);
  return KeptText::Repaint;
}

// [SECTION] a kept node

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
// other look keys, grid tracks. Apart, so the common way keeps few registers.
[[gnu::noinline]] bool same_as_kept_slowly(const layout::LayoutTree& tree, std::size_t i,
                                           const frame::Node& n, TextMemo::Content content,
                                           TextMemo& memo, const frame::RetainedFrame& previous,
                                           std::optional<layout::LayoutKind> parent_kind,
                                           bool key_alike) {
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
  if (key_alike) {
    if (!same_node_part(k, n, s, parent_kind)) return false;
  } else {
    // Zeroed first, as the tree's nodes are: equal inputs then mostly have equal bytes.
    layout::NodeInputs in{};
    set_node_inputs(in, n, parent_kind);
    if (!layout::same_inputs(in, k)) return false;
    // The same inputs from another key: kept, so the next frame's check takes the short way.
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
  const bool key_alike = same_look(memo, r.layout_look, s);
  if (key_alike && (content == TextMemo::Content::Text || content == TextMemo::Content::Other) &&
      !n.grid_tracks && (r.flags & TextMemo::Kept::kPlainNode) && !n.is_viewport()) {
    // The common way: same_node_part for a node that is no viewport, and no tracks.
    return s.align_self ||
           static_cast<layout::Align>(r.align_self) == default_align_self(n, parent_kind);
  }
  return same_as_kept_slowly(tree, i, n, content, memo, previous, parent_kind, key_alike);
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

}  // namespace

// [SECTION] the check of every node

// The first node that doesn't read as it did in the previous layout, or the node count. The
// common node (no content or a text, no viewport, its look's key, tracks and text as kept) is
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

// [SECTION] the hand-back

// Kept out of line, as first_changed, so that layout_frame's own loop keeps its registers.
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
      // Its look's text key was kept when the check found it.
      r.flags &= static_cast<std::uint8_t>(~TextMemo::Kept::kRepaint);
      TextMemo::Slot& slot = memo.slots[i];
      const frame::Node& n = frame.nodes[i];
      const auto& t = std::get<frame::content::Text>(n.content);
      slot.key = n.style->text_look();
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

}  // namespace tovu_ui::layout_bridge
