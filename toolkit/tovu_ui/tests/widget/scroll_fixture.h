/*
 * Gives widget tests a full context whose layout is set by hand. A Screen installs a Placed
 * layout, which looks up rectangles and content sizes by node id, then feeds events and runs
 * frames at times the test chooses. Scroll state and nodes are read back from the context's memory
 * and retained frame, so the readers show the result of the last finished frame.
 */
#pragma once

#include <functional>
#include <unordered_map>

#include "tovu_ui/scroll/scroll_state.h"
#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget::testing {

using std::chrono::milliseconds;
namespace input = tovu_core::input;
using input::NamedKey;

// Layout by id with a content size per node: the root fills the viewport, listed ids get
// their rectangle and content, other nodes an empty rectangle at the origin.
struct Placed : FramePieces {
  struct Box {
    Rect rect;
    // When empty, the content is as large as the rectangle, so there is nothing to scroll.
    std::optional<Vec2> content;
  };
  std::unordered_map<std::uint64_t, Box> boxes;
  frame::LaidOut layout(ContextState& s, const frame::FrameTree& tree) override {
    frame::LaidOut out;
    // Both output lists get one entry per node in tree order, because they are matched to the
    // nodes by index.
    for (const frame::Node& n : tree.nodes) {
      auto it = boxes.find(n.id.value);
      Rect r = !n.parent ? s.frame_input.viewport : it != boxes.end() ? it->second.rect : Rect{};
      Vec2 c = it != boxes.end() && it->second.content ? *it->second.content : r.size();
      out.rects.rects.push_back(r);
      out.rects.content_sizes.push_back(c);
    }
    return out;
  }
};

struct Screen {
  Context ctx = Context::with_theme(style::Theme::dark());
  // Not owned: the context holds the layout. It stays null when the real layout is used, and
  // place() must not be called then.
  Placed* placed = nullptr;
  int passes = 0;
  float scale = 1;

  // Without a layout of its own the context's real layout runs.
  explicit Screen(bool placed_layout = true) {
    if (!placed_layout) return;
    auto l = std::make_unique<Placed>();
    placed = l.get();
    ctx.shared().borrow_mut()->pieces = std::move(l);
  }
  void place(Id id, Rect r, std::optional<Vec2> content = std::nullopt) {
    // Replaces the whole entry, so placing an id again without a content size drops the earlier
    // one. It takes effect in the next frame's layout.
    placed->boxes[id.value] = {r, content};
  }
  FrameOutput frame(int ms, const std::function<void(ui::Ui&)>& build) {
    // end_pass returns nothing when the pass has to be repeated, so build may run more than once
    // per frame and must cope with that.
    for (;;) {
      ui::Ui root = ctx.begin_pass(
          FrameInput{milliseconds(ms), Rect::from_xywh(0, 0, 800, 600), scale, WindowState{}});
      ++passes;
      build(root);
      if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  }
  void event(input::Event e, int ms) { ctx.event(std::move(e), milliseconds(ms)); }
  void wheel(Vec2 at, Vec2 pixels, int ms) {
    // The event's sign is opposite to the offset's, so a positive value here scrolls towards the
    // end.
    event(input::Scroll{input::ScrollUnit::Pixels, -pixels, at}, ms);
  }
  // A tap: pressed and released before the frame.
  void key(NamedKey k, int ms, input::Modifiers mods = {}) {
    event(input::KeyDown{mods, input::Key::from_named(k), false, {}}, ms);
    event(input::KeyUp{mods, input::Key::from_named(k), {}}, ms);
  }
  void press(Vec2 p, int ms) {
    event(input::PointerMoved{p}, ms);
    event(input::PointerPressed{input::PointerButton{}, p}, ms);
  }
  void release(Vec2 p, int ms) { event(input::PointerReleased{input::PointerButton{}, p}, ms); }
  void click(Vec2 p, int ms) {
    press(p, ms);
    release(p, ms);
  }
  void touch(input::TouchPhase phase, Vec2 p, int ms) { event(input::Touch{1, p, phase}, ms); }
  void set_reduced_motion(bool on) { ctx.shared().borrow_mut()->reduced_motion = on; }
  void focus(Id id) {
    // This is just a request; focus changes when a later frame takes it up.
    ctx.shared().borrow_mut()->interaction.focus.request = interaction::FocusRequest::focus(id);
  }
  scroll::ScrollState scroll_state(Id area) {
    auto s = ctx.shared().borrow_mut();
    // Returns a copy, so changing it has no effect on the area; use set_scroll for that.
    return s->memory.get_or_default<scroll::ScrollState>(Id::with(area, "scroll"));
  }
  void set_scroll(Id area, const std::function<void(scroll::ScrollState&)>& edit) {
    auto s = ctx.shared().borrow_mut();
    edit(s->memory.get_or_default<scroll::ScrollState>(Id::with(area, "scroll")));
  }
  const frame::RetainedFrame& retained() { return *ctx.shared().borrow()->retained; }
  const frame::Node* node(Id id) {
    // The result points into the retained frame, so look the node up again after each frame. It is
    // null for an id that was not built.
    const frame::RetainedFrame& f = retained();
    std::optional<NodeIndex> i = f.index_of(id);
    return i ? &f.tree.nodes.at(*i) : nullptr;
  }
  std::optional<Rect> rect(Id id) { return retained().rect_of(id); }
};

// A fixed-id leaf, with the senses asked.
inline Response leaf(const ui::Ui& ui, Id id, Senses senses = {}) {
  return ui::NodeBuilder(ui, id).senses(senses).show();
}

inline Senses focus_sense() {
  Senses s;
  s.click = s.focus = true;
  return s;
}

}  // namespace tovu_ui::widget::testing
