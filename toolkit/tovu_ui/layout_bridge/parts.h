#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "tovu_ui/layout_bridge.h"

// What the bridge's three parts share: the node inputs (layout_bridge/node_inputs.cpp), the check
// of an unchanged frame and its hand-back (layout_bridge/unchanged_frame.cpp), and measuring and
// the full route (layout_bridge.cpp). Not for use outside them.
namespace tovu_ui::layout_bridge {

namespace tl = tovu_text::layout;

// [SECTION] node inputs

// An item's alignment when its look sets none.
layout::Align default_align_self(const frame::Node& node,
                                 std::optional<layout::LayoutKind> parent_kind);
// node_inputs into `in`, which holds default inputs.
void set_node_inputs(layout::NodeInputs& in, const frame::Node& node,
                     std::optional<layout::LayoutKind> parent_kind);
// `n` as the tree's next node: inputs written into a default node, linked to its parent, tracks
// copied.
void push_node(layout::LayoutTree& tree, const frame::Node& n, bool measured);

// [SECTION] measuring

tl::LayoutOptions text_options(const style::ResolvedStyle& style, const frame::content::Text& t,
                               std::optional<float> width);

inline TextMemo::Content content_of(const frame::Node& n) {
  if (std::holds_alternative<frame::content::Text>(n.content)) return TextMemo::Content::Text;
  if (std::holds_alternative<frame::content::Editor>(n.content)) return TextMemo::Content::Editor;
  if (std::holds_alternative<frame::content::Icon>(n.content)) return TextMemo::Content::Icon;
  return TextMemo::Content::Other;
}

// [SECTION] kept looks

// Whether two keys have the same bytes. Equal bytes are always equal inputs (see same_key), so
// a true answer settles a compare; it runs for every node of every unchanged frame, hence wide
// compares inlined.
template <class Key>
[[gnu::always_inline]] inline bool same_bytes(const Key& a, const Key& b) {
  using Wide = long long __attribute__((vector_size(16)));
  constexpr std::size_t kWide = sizeof(Key) / 16 * 16;
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  Wide diff{};
#pragma GCC unroll 16
  for (std::size_t k = 0; k < kWide; k += 16) {
    Wide u, v;
    std::memcpy(&u, x + k, 16);
    std::memcpy(&v, y + k, 16);
    diff |= u ^ v;
  }
  bool same = (diff[0] | diff[1]) == 0;
  if constexpr (sizeof(Key) > kWide) {
    same = same && std::memcmp(x + kWide, y + kWide, sizeof(Key) - kWide) == 0;
  }
  return same;
}

// Whether two layout keys are equal: exactly when their fields are. Equal bytes settle it, as a
// key kept from the look it is checked against (the common case, frame after frame) has the
// same bytes; bytes that differ (in padding, or in an empty optional's leftover value) leave it
// to the fields. Equal bytes with a NaN in them are the same inputs, as same_inputs compares
// them, which lay out the same. The bytes go first only because they are the cheaper check.
template <class Key>
[[gnu::always_inline]] inline bool same_key(const Key& kept, const Key& now) {
  return same_bytes(kept, now) || kept == now;
}

inline constexpr std::uint32_t kNoLook = 0xffffffff;

inline void keep_key(TextMemo::KeptLayoutLook& k, const style::ResolvedStyle& s) {
  // Byte for byte, so that same_key finds the bytes equal.
  static_assert(std::is_trivially_copyable_v<style::LayoutLook>);
  std::memcpy(static_cast<void*>(&k.key), static_cast<const void*>(&s.layout_look()),
              sizeof(style::LayoutLook));
  k.border = s.border.widths;
}

inline void keep_key(TextMemo::KeptTextLook& k, const style::ResolvedStyle& s) {
  k.key = s.text_look();
}

// A kept look made from `s`'s keys for one node, equal to them in check `check`; kNoLook when
// the list is full: a check allocates nothing.
template <class Look>
std::uint32_t make_look(std::vector<Look>& looks, const style::ResolvedStyle& s,
                        std::uint64_t check) {
  if (looks.size() == looks.capacity()) return kNoLook;
  Look& k = looks.emplace_back();
  keep_key(k, s);
  k.checked = check;
  k.look = &s;
  k.nodes = 1;
  return static_cast<std::uint32_t>(looks.size() - 1);
}

// One node's kept look `g`, whose inputs `s` gives from other keys: the node keeps `s`'s keys
// from now on, in place when it alone holds `g`. kNoLook when the list is full, which can't
// happen while every kept look is held (the list has room for one per node).
template <class Look>
std::uint32_t keep_again(std::vector<Look>& looks, std::uint32_t g, const style::ResolvedStyle& s,
                         std::uint64_t check) {
  if (looks[g].nodes == 1) {
    keep_key(looks[g], s);
    looks[g].checked = check;
    looks[g].look = &s;
    return g;
  }
  const std::uint32_t made = make_look(looks, s, check);
  if (made != kNoLook) --looks[g].nodes;
  return made;
}

// [SECTION] the unchanged-frame check and the hand-back

// Returned for "no such node": no frame holds that many nodes, so it is never a real index. A
// plain index rather than an optional, as this runs for every text node.
inline constexpr NodeIndex kNoNode = std::numeric_limits<NodeIndex>::max();

// The node of the previous frame that shows the same text in the same text style.
NodeIndex same_text_before(const frame::Node& n, NodeIndex i,
                           const frame::RetainedFrame& previous);

// The first node that doesn't read as it did in the previous layout, or the node count.
std::size_t first_changed(const frame::FrameTree& frame, const layout::LayoutTree& tree,
                          TextMemo& memo, const frame::RetainedFrame& previous);

// The previous frame's results as this layout's, in the lists of `out`; the texts to repaint
// laid out again at their kept width, their slots taking the new key.
void hand_back(const frame::FrameTree& frame, tovu_text::TextContext& text,
               const frame::RetainedFrame& previous, TextMemo& memo, frame::LaidOut& out);

}  // namespace tovu_ui::layout_bridge
