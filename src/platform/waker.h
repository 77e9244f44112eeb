#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvik::platform {

// Asks the window for a frame; callable from any thread. Copies share one callback. A default
// Waker does nothing. Any callback converts to one.
class Waker {
 public:
  Waker() = default;
  template <class F>
  requires(std::is_invocable_r_v<void, F&> && !std::is_same_v<std::remove_cvref_t<F>, Waker>)
      Waker(F&& wake)  // NOLINT(google-explicit-constructor)
      : wake_(std::make_shared<const std::function<void()>>(std::forward<F>(wake))) {}

  void wake() const {
    if (wake_ && *wake_) (*wake_)();
  }
  void operator()() const { wake(); }

 private:
  std::shared_ptr<const std::function<void()>> wake_;
};

}  // namespace orvik::platform
