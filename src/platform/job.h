#pragma once

// Background jobs: one operation on a thread of its own whose single result waits in a shared
// slot until the owner's poll takes it. The thread stores the result, unlocks, and only then
// calls the waker, so the frame the wake-up brings always finds the result.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/thread.h"
#include "platform/waker.h"

namespace orvik::platform {

// How many jobs this process started and how many have stored their result, so a test can let
// the jobs a frame started finish before it builds the next pass.
struct JobCounts {
  std::uint64_t started = 0;
  std::uint64_t finished = 0;
};

namespace job_detail {
inline std::atomic<std::uint64_t> started{0};
inline std::atomic<std::uint64_t> finished{0};
}  // namespace job_detail

inline JobCounts job_counts() {
  // Finished first: a job that ends between the two reads is never counted ahead of its start.
  const std::uint64_t finished = job_detail::finished.load();
  return {job_detail::started.load(), finished};
}

template <class T>
class Job {
 public:
  // Starts work() on a detached thread. Dropping the returned Job early is harmless: the work
  // still runs to its end and its result is freed with the slot.
  template <class F>
  static Job spawn(const Waker& waker, F&& work) {
    static_assert(std::is_convertible_v<std::invoke_result_t<F&>, T>);
    auto slot = std::make_shared<Slot>();
    job_detail::started.fetch_add(1);
    spawn_detached([slot, wake = waker, work = std::forward<F>(work)]() mutable {
      T result = work();
      {
        std::lock_guard lock(slot->mutex);
        slot->value.emplace(std::move(result));
      }
      // Counted before the wake-up, so whoever the wake-up reaches sees the count.
      job_detail::finished.fetch_add(1);
      wake.wake();
      slot.reset();
      wake = Waker();
    });
    return Job(std::move(slot));
  }

  // The result once it is there, moved out; nothing while the work runs.
  std::optional<T> take() {
    std::lock_guard lock(slot_->mutex);
    std::optional<T> value = std::move(slot_->value);
    slot_->value.reset();
    return value;
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<T> value;
  };
  explicit Job(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<Slot> slot_;
};

// An owner's poll: takes the result of its job if it has one and then lets the job go, so
// the owner is no longer busy. Nothing changes while the work runs or when no job was set.
template <class T>
std::optional<T> take_result(std::optional<Job<T>>& job) {
  if (!job) return std::nullopt;
  std::optional<T> value = job->take();
  if (value) job.reset();
  return value;
}

}  // namespace orvik::platform
