#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tovu_platform {

// What a wake asks of the loop besides a frame.
struct Wake {
  bool show_window = false;
};

struct Mailbox {
  std::function<void()> waker;  // installed by the event loop; callable from any thread
  bool pending = false;
  // Asked by a second start: bring the window to the front, restored if minimised.
  bool show_window = false;
  bool closed = false;

  void notify() const {
    if (waker) waker();
  }
};

// The one way for another thread to reach the UI. Copies share one mailbox.
class WakeHandle {
 public:
  WakeHandle() : box_(std::make_shared<Box>()) {}

  // Any thread. False once the loop has ended.
  bool wake() const;
  // Any thread: wakes the loop and asks it to show the window. False once the loop has ended.
  bool show_window() const;
  // A pending wake, taken; nothing when none is pending.
  std::optional<Wake> take() const;
  // A wake that came before the loop connected is delivered at once.
  void connect(std::function<void()> waker) const;
  void close() const;

  template <class Fn>
  decltype(auto) lock(Fn&& fn) const {
    std::lock_guard guard(box_->mutex);
    return std::forward<Fn>(fn)(box_->mailbox);
  }

  bool shares_with(const WakeHandle& other) const { return box_ == other.box_; }

 private:
  struct Box {
    std::mutex mutex;
    Mailbox mailbox;
  };
  std::shared_ptr<Box> box_;
};

}  // namespace tovu_platform
