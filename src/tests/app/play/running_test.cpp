#include "app/play/running.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>

namespace orvik::app::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Dirs = std::vector<fs::path>;
using Listing = std::expected<Dirs, std::error_code>;

// Hands the watcher one scripted listing per call and lets the test wait until the watcher has
// dealt with the previous one (it asks for the next). Closing it makes every later call fail.
struct Script {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::optional<Dirs>> queue;  // none: a failing listing
  int calls = 0;                          // asked for a listing
  int served = 0;                         // handed one out
  int wakes = 0;
  bool closed = false;

  Listing next() {
    std::unique_lock lock(mutex);
    ++calls;
    changed.notify_all();
    changed.wait(lock, [&] { return closed || !queue.empty(); });
    if (queue.empty()) return std::unexpected(std::make_error_code(std::errc::io_error));
    const bool fails = !queue.front();
    Listing listing(std::in_place);
    if (!fails) listing->swap(*queue.front());
    queue.pop_front();
    ++served;
    if (fails) return std::unexpected(std::make_error_code(std::errc::permission_denied));
    return listing;
  }
  // Queues a listing and waits until the watcher has stored it and asked again.
  void step(Listing l) {
    std::unique_lock lock(mutex);
    int target = served + 1;
    queue.push_back(l ? std::optional<Dirs>(std::move(*l)) : std::nullopt);
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return served == target && calls > served; }));
  }
  void wake() {
    std::lock_guard lock(mutex);
    ++wakes;
  }
  int woken() {
    std::lock_guard lock(mutex);
    return wakes;
  }
  void close() {
    std::lock_guard lock(mutex);
    closed = true;
    changed.notify_all();
  }
};

TEST(RunningGames, WakesOnlyWhenTheListChangesOrderIncluded) {
  auto script = std::make_shared<Script>();
  RunningGames games =
      RunningGames::watch([script] { script->wake(); }, [script] { return script->next(); }, 1ms);
  EXPECT_EQ(games.game_dirs(), Dirs{});
  struct Step {
    Listing listing;
    int wakes;
  };
  const Dirs ab{"/games/a", "/games/b"};
  const Step steps[] = {
      {Dirs{}, 0},                                    // still nothing running
      {ab, 1},                                        // a game started outside the launcher
      {ab, 1},                                        // the same list wakes nothing
      {Dirs{"/games/b", "/games/a"}, 2},              // another order is a change
      {Dirs{"/games/b", "/games/a", "/games/a"}, 3},  // so is another length
      {std::unexpected(std::make_error_code(std::errc::permission_denied)), 4},  // none now
      {Dirs{}, 4},
  };
  for (const Step& s : steps) {
    script->step(s.listing);
    EXPECT_EQ(script->woken(), s.wakes);
    EXPECT_EQ(games.game_dirs(), s.listing.value_or(Dirs{}));
  }
  script->close();
}

// Signals when the watcher thread has let go of what it held.
struct Released {
  std::promise<void> done;
  ~Released() { done.set_value(); }
};

TEST(RunningGames, DroppingItEndsTheThread) {
  auto released = std::make_shared<Released>();
  std::future<void> ended = released->done.get_future();
  std::promise<void> listed;
  std::future<void> first = listed.get_future();
  {
    auto held = released;
    RunningGames games = RunningGames::watch(
        {},
        [held = std::move(held), &listed, once = true]() mutable -> Listing {
          if (std::exchange(once, false)) listed.set_value();
          return Dirs{"/games/a"};
        },
        std::chrono::hours(1));
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    released.reset();
  }
  // An hour-long wait ends only through the stop message.
  EXPECT_EQ(ended.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace orvik::app::play
