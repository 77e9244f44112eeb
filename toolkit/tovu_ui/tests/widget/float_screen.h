#pragma once

#include <functional>
#include <memory>

#include "tovu_ui/tests/ui/ui_harness.h"

namespace tovu_ui::widget::testing {

using ui::Ui;
namespace input = tovu_core::input;

// A window with real layout, for the floating widgets.
struct FloatScreen : ui::testing::Screen {
  FloatScreen() {
    layout = nullptr;
    state().pieces = std::make_unique<FramePieces>();
  }
  // A frame whose first pass asks to be built again.
  FrameOutput twice(int ms, const std::function<void(Ui&)>& build) {
    bool first = true;
    return frame(ms, [&](Ui& ui) {
      build(ui);
      if (first) ui.request_discard();
      first = false;
    });
  }
  std::optional<Rect> rect(Id id) { return retained().rect_of(id); }
  bool built(Id id) { return retained().index_of(id).has_value(); }
  Vec2 center(Id id) { return rect(id).value_or(Rect{}).center(); }
  void click(Id id, int ms) { click_at(center(id), ms); }
  void move_to(Vec2 p, int ms) { event(input::PointerMoved{p}, ms); }
  void type(std::string text, int ms) { event(input::Text{std::move(text)}, ms); }
  std::optional<Id> focused() { return state().interaction.focus.focused; }
  // A key pressed and let go: pressed again later, it counts again.
  void tap(input::Key key, int ms, input::Modifiers mods = {}) {
    event(input::KeyDown{mods, key, false, {}}, ms);
    event(input::KeyUp{mods, key, {}}, ms);
  }
  void tap(input::NamedKey key, int ms, input::Modifiers mods = {}) {
    tap(input::Key::from_named(key), ms, mods);
  }
};

// A node of fixed size pinned at a place in its parent.
inline Response box(const Ui& ui, Id id, const Rect& at, Senses senses = {}) {
  ui::NodeBuilder b(ui, id);
  b.style_->pin = style::Pin{style::Anchor::TopLeft, at.min.x, at.min.y};
  b.style_->width = layout::Size::fixed(at.width());
  b.style_->height = layout::Size::fixed(at.height());
  b.senses_ = senses;
  b.focusable = senses.focus;
  return std::move(b).show();
}

// A leaf of fixed size in the flow.
inline Response block(const Ui& ui, Id id, float w, float h, Senses senses = {}) {
  ui::NodeBuilder b(ui, id);
  b.style_->width = layout::Size::fixed(w);
  b.style_->height = layout::Size::fixed(h);
  b.senses_ = senses;
  b.focusable = senses.focus;
  return std::move(b).show();
}

inline Senses clicks() {
  return ui::testing::clicks();
}

}  // namespace tovu_ui::widget::testing
