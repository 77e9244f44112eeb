#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/ui/node_builder.h"

// What widgets read and change of a window's state while they build, and nothing more: the
// context's state has its own cycle to keep, and a widget that reached into it could break it.
// Both views only point at the state, inline, and live only inside `read_state`/`edit_state`.

namespace tovu_ui::widget {

using tovu_core::input::Key;

class StateView {
 public:
  explicit StateView(const ContextState& s) : s_(&s) {}

  // look
  const style::Theme& theme() const { return s_->theme; }
  const style::ThemeTokens& tokens() const { return s_->theme.tokens; }
  const style::Style* widget_style(style::WidgetKind kind) const {
    return s_->theme.widget_style(kind);
  }

  // the frame: its time and place
  Duration now() const { return s_->frame_input.time; }
  Rect viewport() const { return s_->frame_input.viewport; }
  float scale() const { return s_->frame_input.scale; }
  bool reduced_motion() const { return s_->reduced_motion; }
  std::uint64_t frame_number() const { return s_->frame_number; }
  std::uint8_t passes() const { return s_->passes; }
  bool pass_in_progress() const { return s_->pass_in_progress(); }
  // Whether the pass's end asks the shell for another frame at once.
  bool redraw_wanted() const { return s_->redraw_wanted(); }

  // input and interaction
  const tovu_core::input::InputState& input() const { return s_->input; }
  const interaction::InteractionState& interaction() const { return s_->interaction; }
  // This frame's editing input and the field it goes to.
  const interaction::EditEvents& edit_events() const { return s_->edit_events; }
  Response response(Id id, const Senses& senses) const {
    return s_->interaction.response(id, senses);
  }
  // The response the node at `id` is given when committed now.
  Response answered(Id id, const Senses& senses) const { return ui::answered(*s_, id, senses); }
  Response answered(Id id, const Senses& senses, NodeIndex hint) const {
    return ui::answered(*s_, id, senses, hint);
  }
  std::optional<Id> focused() const { return s_->interaction.focus.focused; }
  // Hovered by a mouse: a touch leaves no hover behind.
  bool mouse_over(Id id) const {
    return !s_->interaction.touch_mode && s_->interaction.hovered == id;
  }
  std::optional<Id> mouse_hovered() const {
    if (s_->interaction.touch_mode) return std::nullopt;
    return s_->interaction.hovered;
  }
  // The node a held press started on.
  std::optional<Id> pressed() const {
    if (!s_->interaction.press) return std::nullopt;
    return s_->interaction.press->id;
  }
  // This frame's accessibility actions aimed at `id`.
  std::span<const access::Action> actions_for(Id id) const {
    auto it = s_->requested_actions.find(id);
    if (it == s_->requested_actions.end()) return {};
    return it->second;
  }

  // the previous frame and the one being built
  // None before the first frame is laid out.
  const frame::RetainedFrame* previous_frame() const {
    return s_->retained ? &*s_->retained : nullptr;
  }
  std::optional<Rect> previous_rect(Id id) const {
    return s_->retained ? s_->retained->rect_of(id) : std::nullopt;
  }
  // None outside a pass.
  const frame::FrameTree* building() const { return s_->frame ? &*s_->frame : nullptr; }

  // requests and overlays
  std::span<const ScrollRequest> scroll_requests() const { return s_->scroll_requests; }
  std::span<const overlay::OverlayRecord> overlay_records() const { return s_->overlays.records; }
  bool dismissals_waiting() const { return !s_->overlays.dismissed.empty(); }
  std::uint8_t toast_position() const { return s_->toasts.position; }

 private:
  const ContextState* s_;
};

class StateEdit : public StateView {
 public:
  explicit StateEdit(ContextState& s) : StateView(s), s_(&s) {}

  // interaction
  // Keeps the key from the widgets built after this one; once per frame is enough.
  void claim_key(const Key& key) const {
    if (!s_->interaction.key_claimed(key)) s_->interaction.claimed_keys.push_back(key);
  }
  void set_focus_visible(bool shown) const { s_->interaction.focus_visible = shown; }
  // The tooltip's hover intent, moved on by this frame; the anchor it settled on.
  std::optional<Id> hover_intent(Id anchor) const {
    s_->tooltip_driven = true;
    const Vec2 pointer = s_->input.pointer.value_or(Vec2{0, 0});
    return s_->tooltip_intent.hover(true, anchor, s_->frame_input.time, pointer);
  }

  // overlays
  void remember_focus(Id overlay, std::optional<Id> focused) const {
    s_->overlays.remember_focus(overlay, focused);
  }
  void dismiss_with_children(Id overlay) const { s_->overlays.dismiss_with_children(overlay); }
  overlay::ToastQueue& toasts() const { return s_->toasts; }

  // requests to the shell and to later passes
  void request_redraw() const { s_->redraw_requested = true; }
  // Lowers the redraw-after deadline to `at` (absolute frame time).
  void request_redraw_at(Duration at) const { s_->request_redraw_at(at); }
  void request_scroll(const ScrollRequest& request) const {
    s_->scroll_requests.push_back(request);
  }
  void copy_text(std::string text) const { s_->copied_text = std::move(text); }
  void request_text_input(const TextInputRequest& request) const { s_->text_input = request; }

  // what widgets keep and build with
  Memory& memory() const { return s_->memory; }
  tovu_text::TextContext& text() const { return s_->text; }
  // None outside a pass.
  frame::FrameTree* building() const { return s_->frame ? &*s_->frame : nullptr; }

  // the pass cycle's pieces
  // Puts wrap(the current layout and painting) in their place, for those that watch them.
  template <class Wrap>
  void wrap_pieces(Wrap&& wrap) const {
    s_->pieces = std::forward<Wrap>(wrap)(std::move(s_->pieces));
  }

 private:
  ContextState* s_;
};

// Runs fn with a view of the state; `lender` names the borrow should a nested one stop the
// program.
template <class Fn>
decltype(auto) read_state(const Context& context, std::string_view lender, Fn&& fn) {
  return context.shared().lend(lender, [&](const ContextState& s) -> decltype(auto) {
    return std::forward<Fn>(fn)(StateView(s));
  });
}

template <class Fn>
decltype(auto) edit_state(const Context& context, std::string_view lender, Fn&& fn) {
  return context.shared().lend_mut(lender, [&](ContextState& s) -> decltype(auto) {
    return std::forward<Fn>(fn)(StateEdit(s));
  });
}

}  // namespace tovu_ui::widget
