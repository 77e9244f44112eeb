/*
 * Drives a whole Context frame by frame without a window, with rectangles dictated by node id
 * instead of computed. A test sends events first, then calls `frame`, which builds until the cycle
 * yields an output; `node` and `retained` then read the tree that frame left behind.
 */
#pragma once

#include <functional>
#include <unordered_map>

#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::ui::testing {

using std::chrono::milliseconds;
namespace input = tovu_core::input;

// Layout by id: the root fills the viewport, listed ids get their rectangle, others nothing.
struct LayoutById : FramePieces {
  std::unordered_map<std::uint64_t, Rect> rects;
  frame::LaidOut layout(ContextState& s, const frame::FrameTree& tree) override {
    frame::LaidOut laid_out;
    frame::FrameRects& out = laid_out.rects;
    for (const frame::Node& n : tree.nodes) {
      auto it = rects.find(n.id.value);
      // The parent test comes first, so a parentless node gets the viewport even when its id is
      // listed.
      Rect r = !n.parent ? s.frame_input.viewport : it != rects.end() ? it->second : Rect{};
      out.rects.push_back(r);
      out.content_sizes.push_back(r.size());
    }
    return laid_out;
  }
};

struct Screen {
  Context ctx = Context::with_theme(style::Theme::dark());
  // Not owned: the context's `pieces` own it, so it is valid only while they stay in place.
  LayoutById* layout;
  WindowState window;
  Rect viewport = Rect::from_xywh(0, 0, 800, 600);
  int passes_built = 0;

  Screen() {
    auto l = std::make_unique<LayoutById>();
    layout = l.get();
    ctx.shared().borrow_mut()->pieces = std::move(l);
  }
  // Builds one frame at `ms`, as often as the cycle asks.
  FrameOutput frame(int ms, const std::function<void(Ui&)>& build) {
    // An empty `end_pass` asks for another pass, so `build` can run twice at the same `ms`, and
    // whatever it appends is then appended twice.
    for (;;) {
      Ui root = ctx.begin_pass(FrameInput{milliseconds(ms), viewport, 1, window});
      ++passes_built;
      build(root);
      if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  }
  void event(input::Event e, int ms) { ctx.event(std::move(e), milliseconds(ms)); }
  void click_at(Vec2 p, int ms) {
    event(input::PointerMoved{p}, ms);
    event(input::PointerPressed{input::PointerButton{}, p}, ms);
    event(input::PointerReleased{input::PointerButton{}, p}, ms);
  }
  void key(input::NamedKey k, int ms, input::Modifiers mods = {}) {
    event(input::KeyDown{mods, input::Key::from_named(k), false, {}}, ms);
  }
  const frame::RetainedFrame& retained() { return *ctx.shared().borrow()->retained; }
  // The id must have been built in the retained frame.
  const frame::Node& node(std::uint64_t id) {
    const frame::RetainedFrame& f = retained();
    return f.tree.nodes.at(*f.index_of(Id{id}));
  }
  ContextState& state() { return *ctx.shared().borrow_mut(); }
};

// A builder with a fixed id, so layout and lookups can name it.
inline NodeBuilder node(const Ui& ui, std::uint64_t id, Senses senses = {}) {
  NodeBuilder b = ui.node();
  // Replaces the id derived from the call site.
  b.id = Id{id};
  return std::move(b).senses(senses);
}

inline Senses clicks() {
  Senses s;
  s.click = s.hover = s.focus = true;
  return s;
}

}  // namespace tovu_ui::ui::testing
