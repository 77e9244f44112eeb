#pragma once

#include <utility>

#include "tovu_ui/widget/attachment.h"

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

// Runs `decide` the first time the decision id is asked for in a frame and replays its value on
// every later call of that frame, the repeated pass of a frame built twice included. The context
// is free while `decide` runs, so it may read memory and input.
template <class T, class F>
T decide_once_per_frame(const ui::Ui& ui, Id decision, F&& decide) {
  bool replay = false;
  T value = ui.context.shared().lend_mut("Ui::memory", [&](ContextState& s) {
    ui::FrameMark& mark = s.memory.get_or_default<ui::FrameMark>(decision_mark_id(decision));
    replay = mark.marked && mark.frame == s.frame_number;
    mark = {true, s.frame_number};
    return replay ? s.memory.get_or_default<Decision<T>>(decision).value : T{};
  });
  if (replay) return value;
  value = std::forward<F>(decide)();
  ui.context.shared().lend_mut("Ui::memory", [&](ContextState& s) {
    s.memory.get_or_default<Decision<T>>(decision).value = value;
  });
  return value;
}

}  // namespace tovu_ui::widget
