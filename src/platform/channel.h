#pragma once

// An unbounded queue from any number of sending threads to one receiver.
//
// A send reports whether the queue was empty before it: the receiver has taken everything
// so far and needs a wake-up to see the new items. Senders that wake the receiver only then
// wake it once per batch it has not yet looked at, however many items arrive meanwhile.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace orvik::platform {

struct Sent {
  bool delivered = false;  // false: the receiver is gone and the items were dropped
  bool was_empty = false;  // the receiver had nothing waiting before this send
};

enum class RecvError { Timeout, Disconnected };

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_open = true;
};

}  // namespace channel_detail

template <class T>
class Receiver;
template <class T>
struct ChannelEnds;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { close(); }

  Sent send(T value) {
    if (!state_) return {};
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_open) return {};
    bool was_empty = state_->queue.empty();
    state_->queue.push_back(std::move(value));
    state_->ready.notify_one();
    return {true, was_empty};
  }

  // Queues a batch under one lock, in order. An empty batch sends nothing.
  Sent send_all(std::vector<T>&& values) {
    if (!state_ || values.empty()) return {state_ != nullptr, false};
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_open) return {};
    bool was_empty = state_->queue.empty();
    for (auto& v : values) state_->queue.push_back(std::move(v));
    values.clear();
    state_->ready.notify_one();
    return {true, was_empty};
  }

  // Drops this sending end early.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->ready.notify_all();
    }
    state_.reset();
  }

 private:
  template <class U>
  friend ChannelEnds<U> channel();
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() { close(); }

  // The oldest item, without waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  // Everything waiting now, oldest first, without waiting.
  std::vector<T> drain() {
    std::deque<T> taken;
    {
      std::lock_guard lock(state_->mutex);
      taken.swap(state_->queue);
    }
    return std::vector<T>(std::make_move_iterator(taken.begin()),
                          std::make_move_iterator(taken.end()));
  }

  // Waits for the oldest item; Disconnected once every sender is gone and nothing waits.
  std::expected<T, RecvError> recv() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked();
  }

  template <class Rep, class Period>
  std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    bool ready = state_->ready.wait_for(
        lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return std::unexpected(RecvError::Timeout);
    return pop_locked();
  }

  // Drops the receiving end: later sends fail and what was queued is dropped.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

 private:
  template <class U>
  friend ChannelEnds<U> channel();
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  std::expected<T, RecvError> pop_locked() {
    if (state_->queue.empty()) return std::unexpected(RecvError::Disconnected);
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
struct ChannelEnds {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
ChannelEnds<T> channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace orvik::platform
