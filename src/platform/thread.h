#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "platform/fatal.h"

namespace orvik::platform {

// Starts a thread for work that owns everything it touches (shared state by shared_ptr), so it
// may outlive whoever started it. A system that refuses a thread stops the launcher.
template <class F>
std::thread start_thread(F&& work) {
  try {
    return std::thread(std::forward<F>(work));
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

// The same, let run on its own: nobody joins it.
template <class F>
void spawn_detached(F&& work) {
  start_thread(std::forward<F>(work)).detach();
}

}  // namespace orvik::platform
