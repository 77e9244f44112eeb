#pragma once

// The file pick behind "Add mod…": one at a time, its result turned into an action.

#include <vector>

#include "app/messages.h"
#include "instances/instance.h"
#include "platform/waker.h"

namespace orvik::ui {

class ModPicker {
 public:
  // Starts a pick for the instance; nothing while one runs.
  void open(const instances::Instance& instance, const platform::Waker& waker);
  // Every frame: queues the action once a pick has finished with a file.
  void poll(std::vector<app::Action>& actions);
};

}  // namespace orvik::ui
