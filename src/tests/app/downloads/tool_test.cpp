/*
 * Checks that a tool download that can't connect still finishes its job: the waker fires, and the
 * result holds an error in words.
 */
#include "app/downloads/tool.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "test_support/temp_dir.h"

namespace orvik::app::downloads {
namespace {

using namespace std::chrono_literals;

TEST(FetchTool, TheJobHandsOverTheFailureInWordsAndWakes) {
  test_support::TempDir t;
  std::mutex mutex;
  std::condition_variable woke;
  bool done = false;
  depot::DepotSource nowhere;
  // Nothing is expected to listen on this loopback port, so the connection fails without leaving
  // the machine.
  nowhere.host = "https://127.0.0.1:1";
  nowhere.timeout = 5s;
  std::optional<platform::Job<ToolFetch>> job = spawn_fetch_tool(
      t / "tools",
      [&] {
        std::lock_guard lock(mutex);
        done = true;
        woke.notify_all();
      },
      nowhere);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woke.wait_for(lock, 10s, [&] { return done; }));
  }
  // Taking the result also empties job, which the last check relies on.
  std::optional<ToolFetch> result = platform::take_result(job);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_TRUE(result->error().starts_with("couldn't download it: ")) << result->error();
  EXPECT_FALSE(job);
}

}  // namespace
}  // namespace orvik::app::downloads
