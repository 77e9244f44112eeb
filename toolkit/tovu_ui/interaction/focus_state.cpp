/*
 * Settles keyboard focus once a frame's focusable ids are known, carrying out at most one request
 * against them.
 */
#include "tovu_ui/interaction/focus_state.h"

#include <algorithm>

namespace tovu_ui::interaction {

void FocusState::end_frame(std::span<const Id> focusables) {
  // Saved before any change, so that comparing it with `focused` afterwards shows who gained and
  // who lost focus.
  previous = focused;
  const std::optional<FocusRequest> req = std::exchange(request, std::nullopt);
  if (focusables.empty()) {
    focused.reset();
    return;
  }
  const auto at =
      focused ? std::find(focusables.begin(), focusables.end(), *focused) : focusables.end();
  const bool still_focusable = at != focusables.end();
  const auto keep = [&] {
    if (!still_focusable) focused.reset();
  };
  if (!req) return keep();
  switch (req->kind) {
    case FocusRequest::Kind::Focus:
      if (std::find(focusables.begin(), focusables.end(), req->id) != focusables.end()) {
        focused = req->id;
      } else {
        keep();
      }
      return;
    case FocusRequest::Kind::Next:
      // Wraps round: in A, B, C, next from C gives A. A focus that has vanished starts from the
      // front, and the test for it comes first because `at` is then the end.
      focused = !still_focusable || at + 1 == focusables.end() ? focusables.front() : *(at + 1);
      return;
    case FocusRequest::Kind::Previous:
      focused = !still_focusable || at == focusables.begin() ? focusables.back() : *(at - 1);
      return;
    case FocusRequest::Kind::Clear:
      focused.reset();
      return;
  }
}

}  // namespace tovu_ui::interaction
