#pragma once

// The controller's side of a frame, without the toolkit: the polls of its background work at
// the start of every pass, and the actions the screens queued, carried out at the end. The
// window calls both; tests call them through a frame harness.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"

namespace orvik::app {

// The start of every pass: collects what background work finished, in a fixed order.
void poll_controller(App& app);

// What stops the program from replacing itself now (a running game, download or mod install,
// the first that applies); the update and move actions refuse with it.
std::optional<Notice> update_refusal(const App& app);

struct Applied {
  std::vector<Notice> toasts;          // the frame's notices, already copied into the log
  std::vector<std::string> withdrawn;  // texts of notices whose toasts go, these included
  bool redraw = false;                 // another frame is wanted
};

// The end of every pass. Takes the queued actions (leaving the list empty); when there are
// any, `once_per_frame` is asked once, and only a true answer (the first pass of a frame that
// brings actions) carries them out, oldest first; otherwise they are dropped. `selected` is
// the window's selected instance, which follows a rename. Then the notices queued during the
// frame are taken for toasts, also when no action came.
Applied apply_actions(App& app, std::vector<Action>& queued, std::optional<std::string>& selected,
                      const std::function<bool()>& once_per_frame);

}  // namespace orvik::app
