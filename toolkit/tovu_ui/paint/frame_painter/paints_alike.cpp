#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovu_ui/paint/frame_painter.h"
#include "tovu_ui/paint/frame_painter/parts.h"

namespace tovu_ui::paint {

namespace tl = tovu_text::layout;

namespace {

// content == content, with no content and text, most nodes', compared without a visit.
bool same_content(const frame::NodeContent& a, const frame::NodeContent& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == kNoContent) return true;
  if (a.index() == kTextContent) {
    const auto& x = *std::get_if<frame::content::Text>(&a);
    const auto& y = *std::get_if<frame::content::Text>(&b);
    return x.wrap == y.wrap && x.text == y.text;
  }
  return a == b;
}

// Numbers bit for bit: equal numbers of another sign, or NaN, may draw otherwise.
template <class T>
struct Bits {
  std::span<const T> items;

  friend bool operator==(const Bits& a, const Bits& b) {
    return a.items.size() == b.items.size() &&
           (a.items.empty() ||
            std::memcmp(a.items.data(), b.items.data(), a.items.size_bytes()) == 0);
  }
};

// What painting reads of a frame besides its nodes: their places, their texts' extents, and how
// many nodes have a place in the text layouts.
struct FrameKey {
  std::size_t nodes = 0;
  Bits<Rect> rects;
  Bits<tovu_core::geom::Vec2> text_sizes;
  std::size_t text_layouts = 0;

  friend bool operator==(const FrameKey&, const FrameKey&) = default;
};

FrameKey frame_key(const frame::RetainedFrame& f) {
  return {f.tree.nodes.size(), {f.rects.rects}, {f.text_sizes}, f.text_layouts.size()};
}

struct ContentOf {
  const frame::NodeContent* content = nullptr;

  friend bool operator==(const ContentOf& a, const ContentOf& b) {
    return same_content(*a.content, *b.content);
  }
};

struct ChildrenOf {
  const std::vector<NodeIndex>* children = nullptr;

  friend bool operator==(const ChildrenOf& a, const ChildrenOf& b) {
    return *a.children == *b.children;
  }
};

// What painting reads of a node but its look, which is told apart on its own (by value, or by
// the address of a stable look). A text layout is told by the data it shares: one handed on from
// frame to frame keeps it, one made again is drawn again.
struct NodeKey {
  Id id;
  std::optional<NodeIndex> parent;
  std::uint8_t layer = 0;
  ChildrenOf children;
  ContentOf content;
  const void* layout = nullptr;

  friend bool operator==(const NodeKey&, const NodeKey&) = default;
};

// Inlined: built per node of every kept frame, twice, and mostly compared on its first field.
// `layouts` holds the frame's text layouts; both frames have as many (checked by FrameKey).
[[gnu::always_inline]] inline NodeKey node_key(const frame::Node& n,
                                               const std::optional<tl::TextLayout>* layout) {
  return {n.id, n.parent, n.layer, {&n.children}, {&n.content},
          layout && *layout ? &(*layout)->data() : nullptr};
}

}  // namespace

bool paints_alike(const frame::RetainedFrame& now, const frame::RetainedFrame& before,
                  const style::ResolveMemo& memo) {
  if (!(frame_key(now) == frame_key(before))) return false;
  const frame::NodeList& a = now.tree.nodes;
  const frame::NodeList& b = before.tree.nodes;
  // Many nodes share a look (a table's cells): a pair found alike is remembered by the new
  // look's address, so most nodes compare two addresses.
  struct Pair {
    const style::ResolvedStyle* now = nullptr;
    const style::ResolvedStyle* before = nullptr;
  };
  std::array<Pair, 256> alike{};
  const std::size_t laid_out = now.text_layouts.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const frame::Node& x = a[i];
    const frame::Node& y = b[i];
    const bool has_layout = i < laid_out;
    // A node with an entrance draws by time.
    if (x.enter || y.enter ||
        !(node_key(x, has_layout ? &now.text_layouts[i] : nullptr) ==
          node_key(y, has_layout ? &before.text_layouts[i] : nullptr))) {
      return false;
    }
    const style::ResolvedStyle* s = &*x.style;
    const style::ResolvedStyle* t = &*y.style;
    const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s));
    Pair& pair = alike[(at * 0x9E3779B97F4A7C15ull) >> 56];
    if (pair.now != s || pair.before != t) {
      // One address in both frames tells nothing of what it held before, but for a stable look.
      // A look with an exit motion hands its drawing to the ghosts.
      if (s->exit || (s == t ? !memo.is_stable(s) : !(*s == *t))) return false;
      pair = {s, t};
    }
  }
  // Layouts past the nodes draw nothing.
  return true;
}

}  // namespace tovu_ui::paint
