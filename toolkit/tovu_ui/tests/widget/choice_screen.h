#pragma once

#include <functional>
#include <string>
#include <utility>

#include "tovu_ui/tests/ui/ui_harness.h"

namespace tovu_ui::widget::testing {

namespace input = tovu_core::input;
using input::NamedKey;
using ui::Ui;

// A screen whose frames can be forced to build twice, so a test sees whether input acts once,
// with the pointer and key events the choice widgets take. Layout is by id.
struct ChoiceScreen : ui::testing::Screen {
  bool build_twice = true;

  FrameOutput frame(int ms, const std::function<void(Ui&)>& build) {
    for (;;) {
      Ui root = ctx.begin_pass(FrameInput{ui::testing::milliseconds(ms), viewport, 1, window});
      ++passes_built;
      build(root);
      if (build_twice) root.request_discard();
      if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  }
  void place(Id id, Rect r) { layout->rects[id.value] = r; }

  void move(Vec2 p, int ms) { event(input::PointerMoved{p}, ms); }
  void press(Vec2 p, int ms) {
    move(p, ms);
    event(input::PointerPressed{input::PointerButton::primary(), p}, ms);
  }
  void release(Vec2 p, int ms) {
    move(p, ms);
    event(input::PointerReleased{input::PointerButton::primary(), p}, ms);
  }
  void held_key(NamedKey k, int ms) {
    event(input::KeyDown{{}, input::Key::from_named(k), true, {}}, ms);
  }
  void type(std::string text, int ms) { event(input::Text{std::move(text)}, ms); }
  // A wheel turn over p that scrolls content by `pixels` (positive: further down the list).
  void wheel(Vec2 p, float pixels, int ms) {
    event(input::Scroll{input::ScrollUnit::Pixels, {0, -pixels}, p}, ms);
  }
  void focus(Id id) { state().interaction.focus.focused = id; }
  std::optional<Id> focused() { return state().interaction.focus.focused; }
  bool claimed(NamedKey k) {
    return state().interaction.key_claimed(input::Key::from_named(k));
  }
  const frame::Node& child(Id parent, std::size_t i) {
    const frame::RetainedFrame& f = retained();
    return f.tree.nodes.at(node(parent.value).children.at(i));
  }
};

}  // namespace tovu_ui::widget::testing
