/*
 * Exercises jobs that run a function on another thread and announce the finished result with a
 * wake-up. Most tests spawn work with a counting Waker, block until the count is reached and
 * collect with take_result, which empties the optional once the value is out. Where timing
 * matters, a mutex that the test locks first holds back the work or the waker until the test has
 * looked.
 */
#include "platform/job.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

// Counts wake-ups the way the window would see them.
struct Wakes {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;

  // The Waker captures this, so the object must outlive the threads that call it; waiting for the
  // expected wakes before a test returns serves that too.
  Waker waker() {
    return Waker([this] {
      std::lock_guard lock(mutex);
      ++count;
      cv.notify_all();
    });
  }
  // Wakes that came before the call count as well, since count is never reset: n is the total
  // since construction. Gives false after ten seconds.
  bool wait_for(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 10s, [&] { return count >= n; });
  }
};

TEST(Job, ResultArrivesOnceInTheFrameAfterTheWake) {
  Wakes wakes;
  std::optional<Job<std::string>> job =
      Job<std::string>::spawn(wakes.waker(), [] { return std::string("done"); });
  ASSERT_TRUE(wakes.wait_for(1));
  EXPECT_EQ(take_result(job), "done");
  EXPECT_FALSE(job);  // the owner is no longer busy
  EXPECT_EQ(take_result(job), std::nullopt);
}

TEST(Job, TheWakeComesAfterTheResultIsStored) {
  // The waker looks into the slot through a second handle: the result must be there already.
  auto seen = std::make_shared<std::atomic<int>>(-1);
  auto handle = std::make_shared<std::optional<Job<int>>>();
  // Held until *handle is assigned. Otherwise a quick job could run the waker while the optional
  // is still empty.
  std::mutex started;
  started.lock();
  Waker waker([seen, handle, &started] {
    std::lock_guard lock(started);
    auto value = (*handle)->take();
    seen->store(value ? *value : 0);
  });
  *handle = Job<int>::spawn(waker, [] { return 5; });
  started.unlock();
  for (int i = 0; i < 1000 && seen->load() < 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(seen->load(), 5);
  handle->reset();
}

TEST(Job, NothingRunsOrStaysTakenWhileTheWorkRuns) {
  Wakes wakes;
  std::mutex gate;
  gate.lock();
  std::optional<Job<int>> job = Job<int>::spawn(wakes.waker(), [&gate] {
    std::lock_guard lock(gate);
    return 1;
  });
  // The work is stuck on gate, so nothing can be stored yet, and the job must stay engaged.
  EXPECT_EQ(take_result(job), std::nullopt);
  EXPECT_TRUE(job);
  gate.unlock();
  ASSERT_TRUE(wakes.wait_for(1));
  EXPECT_EQ(take_result(job), 1);
}

TEST(Job, DroppingTheJobEarlyLeavesNoTrace) {
  Wakes wakes;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> weak = token;
  std::mutex gate;
  gate.lock();
  {
    auto job = Job<std::shared_ptr<int>>::spawn(wakes.waker(), [&gate, token]() mutable {
      std::lock_guard lock(gate);
      return std::move(token);
    });
  }
  // From here only the closure, or later the stored result, keeps the int alive.
  token.reset();
  gate.unlock();
  ASSERT_TRUE(wakes.wait_for(1));  // the one needless frame
  // The thread lets go of the slot (and with it the unread result) right after the wake.
  for (int i = 0; i < 1000 && !weak.expired(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(weak.expired());
}

TEST(Job, ResultsFinishingDuringTakesAreNeverLost) {
  constexpr int kJobs = 64;
  Wakes wakes;
  std::vector<std::optional<Job<int>>> jobs;
  for (int i = 0; i < kJobs; ++i) {
    jobs.push_back(Job<int>::spawn(wakes.waker(), [i] { return i; }));
  }
  std::vector<int> got(kJobs, 0);
  int remaining = kJobs;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls without waiting for wakes, so that takes collide with threads just finishing.
  while (remaining > 0 && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < kJobs; ++i) {
      if (auto v = take_result(jobs[i])) {
        ++got[*v];
        --remaining;
      }
    }
  }
  EXPECT_EQ(remaining, 0);
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(got[i], 1) << i;
  EXPECT_TRUE(wakes.wait_for(kJobs));
}

}  // namespace
}  // namespace orvik::platform
