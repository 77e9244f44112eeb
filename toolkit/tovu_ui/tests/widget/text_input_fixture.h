/*
 * Runs a single text field frame by frame, so a test can queue input, step time and inspect the
 * result. The input helpers stamp their events one millisecond past `now`, and `frame()` then
 * moves the clock on and rebuilds the field under a fixed id. That id ties together the layout
 * rectangle, the focus request, the stored edit state and the retained node. `point_at()` turns a
 * text offset into a position for the pointer helpers, using what the previous frame left behind.
 */
#pragma once
// A text field on a screen whose layout puts the field where the test says, driven by queued
// input and read back through memory and the retained frame.

#include <functional>
#include <string>
#include <utility>

#include "tovu_ui/tests/ui/ui_harness.h"
#include "tovu_ui/text_edit/edit_state.h"
#include "tovu_ui/widget/selection_handle.h"
#include "tovu_ui/widget/text_input.h"
#include "tovu_ui/widget/text_input/memory.h"
#include "tovu_ui/widget/text_input/session.h"

namespace tovu_ui::widget::testing {

namespace input = tovu_core::input;
using input::Key;
using input::Modifiers;
using input::NamedKey;
using text_edit::EditState;
using text_edit::Selection;
using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;
using ui::Ui;

inline constexpr Modifiers kCmd{.cmd = true};
inline constexpr Modifiers kShift{.shift = true};

// Anchor and caret, without the affinity.
inline std::pair<std::size_t, std::size_t> ends(const Selection& s) {
  return {s.anchor, s.focus};
}

inline std::pair<std::size_t, std::size_t> caret(std::size_t at) {
  return {at, at};
}
// Order is kept, so a backward selection `sel(5, 2)` does not equal `sel(2, 5)`.
inline std::pair<std::size_t, std::size_t> sel(std::size_t anchor, std::size_t focus) {
  return {anchor, focus};
}

struct FieldScreen : ui::testing::Screen {
  static constexpr Id kField{0x7E57};
  using Configure = std::function<TextInput(TextInput)>;

  std::string text;
  // Applied on every frame after the id is set; it must leave the id alone, or the lookups by
  // `kField` miss the field.
  Configure configure = [](TextInput t) { return t; };
  Response response;
  FrameOutput out;
  int now = 0;

  explicit FieldScreen(std::string initial = {}, Rect at = Rect::from_xywh(10, 10, 200, 30))
      : text(std::move(initial)) {
    layout->rects[kField.value] = at;
  }

  // One frame `ms` after the last; `extra` runs before the field is built.
  Response frame(int ms = 16, const std::function<void(Ui&)>& extra = {}) {
    // The clock moves first so that queued events are already due: from `now` 0, an event at 1
    // precedes the default frame at 16.
    now += ms;
    out = Screen::frame(now, [&](Ui& ui) {
      if (extra) extra(ui);
      response = configure(ui.text_input(text).with_id(kField)).show();
    });
    return response;
  }
  // Focus that does not come from a press: the caret lands at the end.
  void focus() {
    frame(16, [](Ui& ui) { ui.request_focus(kField); });
    frame();
  }

  void key(NamedKey k, Modifiers m = {}) { key(Key::from_named(k), m); }
  void key(Key k, Modifiers m = {}) { event(input::KeyDown{m, k, false, {}}, now + 1); }
  void type(std::string t) { event(input::Text{std::move(t)}, now + 1); }
  void paste(std::string t) { event(input::Paste{std::move(t)}, now + 1); }
  void compose(std::string t) { event(input::ImePreedit{std::move(t), std::nullopt}, now + 1); }
  void mouse_press(Vec2 p) {
    // The move comes first so the pointer is already at `p` when the button goes down.
    event(input::PointerMoved{p}, now + 1);
    event(input::PointerPressed{input::PointerButton::primary(), p}, now + 1);
  }
  void mouse_release(Vec2 p) {
    event(input::PointerReleased{input::PointerButton::primary(), p}, now + 1);
  }
  void mouse_click(Vec2 p) {
    mouse_press(p);
    mouse_release(p);
  }
  // The touch id is always 1, so successive phases describe the same finger.
  void touch(Vec2 p, input::TouchPhase phase) { event(input::Touch{1, p, phase}, now + 1); }

  EditState edit_state() {
    // The id must be derived exactly as the widget derives it; a mismatch yields a default state
    // instead of an error.
    return ctx.with_memory(
        [](Memory& m) { return m.get_or_default<EditState>(Id::with(kField, "edit state")); });
  }
  Selection selection() { return edit_state().selection; }
  text_input::FieldMemory field_memory() {
    return ctx.with_memory([](Memory& m) {
      return m.get_or_default<text_input::FieldMemory>(Id::with(kField, "text input memory"));
    });
  }
  void set_selection(std::size_t anchor, std::size_t focus) {
    ctx.with_memory([&](Memory& m) {
      m.get_or_default<EditState>(Id::with(kField, "edit state")).selection = {anchor, focus};
    });
  }
  std::vector<Key> claimed() { return state().interaction.claimed_keys; }
  const frame::EditorContent& editor() {
    // `std::get` throws if the node holds anything but an editor.
    return std::get<frame::content::Editor>(node(kField.value).content).editor;
  }

  // Where the caret before text offset `at` stands, in window coordinates (its middle).
  Vec2 point_at(std::size_t at, bool multiline = false) {
    // Needs an earlier frame that built the field, since `prev` is dereferenced directly.
    const std::optional<frame::PreviousText> prev = retained().previous_text(kField);
    text_input::Basis basis{prev->style, prev->content_box, prev->insets, prev->align};
    const EditState s = edit_state();
    const text_input::TextLayout l = text_input::lay_out(ctx, text, s, multiline, basis);
    // The origin includes the stored scroll, so the point follows scrolled text; `multiline` must
    // match how the field was configured.
    const Vec2 o = text_input::text_origin(basis, s, field_memory().scroll_y, multiline, l);
    return l.caret_rect(at, tovu_text::layout::Affinity::Downstream).translate(o).center();
  }
};

}  // namespace tovu_ui::widget::testing
