#pragma once

#include <utility>

#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

// The value decided in the current frame, kept under the decision id.
template <class T>
struct Decision {
  T value{};
};

// Where the mark of a decision lives, beside the decision itself.
inline Id decision_mark_id(Id decision) {
  return key_mix(decision, "decided in this frame");
}

// A decision's value, and whether it was replayed: taken by an earlier pass of the frame, which
// also reported what it changed.
template <class T>
struct Decided {
  T value{};
  bool replayed = false;
};

// Runs `decide` the first time the decision id is asked for in a frame and replays its value on
// every later call of that frame, the repeated pass of a frame built twice included. The context
// is free while `decide` runs, so it may read memory and input.
template <class T, class F>
Decided<T> decide_in_frame(const ui::Ui& ui, Id decision, F&& decide) {
  Decided<T> out;
  out.value = edit_state(ui.context, "Ui::memory", [&](StateEdit s) {
    ui::FrameMark& mark = s.memory().get_or_default<ui::FrameMark>(decision_mark_id(decision));
    out.replayed = mark.marked && mark.frame == s.frame_number();
    mark = {true, s.frame_number()};
    return out.replayed ? s.memory().get_or_default<Decision<T>>(decision).value : T{};
  });
  if (out.replayed) return out;
  out.value = std::forward<F>(decide)();
  edit_state(ui.context, "Ui::memory", [&](StateEdit s) {
    s.memory().get_or_default<Decision<T>>(decision).value = out.value;
  });
  return out;
}

// The value only, for decisions that report nothing themselves.
template <class T, class F>
T decide_once_per_frame(const ui::Ui& ui, Id decision, F&& decide) {
  return decide_in_frame<T>(ui, decision, std::forward<F>(decide)).value;
}

}  // namespace tovu_ui::widget
