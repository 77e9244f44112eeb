#pragma once

// A waker that counts its calls, for tests that wait on work finished by other threads.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/waker.h"

namespace orvik::testing {

class CountingWaker {
 public:
  // Copies share the count, so the waker may outlive the scope that made it.
  platform::Waker waker() const {
    return [state = state_] {
      std::lock_guard lock(state->mutex);
      ++state->count;
      state->changed.notify_all();
    };
  }
  int count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
  }
  // True once at least `count` wake-ups arrived; false when the limit passed first.
  bool wait_for(int count, std::chrono::seconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->count >= count; });
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvik::testing
