/*
 * Checks that wakes are kept until taken, across copies, threads and a late connect, and that a
 * closed handle refuses them. The waker runs for each wake once connected, while take collects
 * everything pending in a single result.
 */
#include "tovu_platform/wake_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tovu_platform {
namespace {

TEST(WakeHandle, WakesBeforeConnectAreDeliveredOnceConnected) {
  WakeHandle h;
  WakeHandle clone = h;
  EXPECT_TRUE(clone.wake());
  EXPECT_TRUE(h.wake());  // collapses into the same pending state
  int calls = 0;
  // Connecting runs the waker at once for the two wakes already waiting, and only one time.
  h.connect([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(h.take());
  EXPECT_FALSE(h.take());
}

TEST(WakeHandle, TakeWithoutWakeGivesNothing) {
  WakeHandle h;
  int calls = 0;
  h.connect([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(h.take());
  EXPECT_TRUE(h.wake());
  EXPECT_EQ(calls, 1);
}

TEST(WakeHandle, ClosedHandleRefusesAndCallsNothing) {
  WakeHandle h;
  int calls = 0;
  h.connect([&] { ++calls; });
  h.wake();
  h.close();
  EXPECT_FALSE(h.wake());
  EXPECT_EQ(calls, 1);
  // The wake sent before close was never taken, yet close drops it.
  EXPECT_FALSE(h.take());
}

TEST(WakeHandle, AShowRequestRidesOneWakeAndIsTakenOnce) {
  WakeHandle h;
  int calls = 0;
  h.connect([&] { ++calls; });
  EXPECT_TRUE(h.wake());
  EXPECT_TRUE(h.show_window());
  // The waker runs for both requests, though one take collects them.
  EXPECT_EQ(calls, 2);
  std::optional<Wake> first = h.take();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->show_window);
  EXPECT_TRUE(h.wake());
  std::optional<Wake> second = h.take();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->show_window);
  h.close();
  EXPECT_FALSE(h.show_window());
}

TEST(WakeHandle, WakesFromManyThreadsAllReachTheWaker) {
  WakeHandle h;
  std::atomic<int> calls{0};
  h.connect([&] { calls.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([h] {
      for (int i = 0; i < 100; ++i) h.wake();
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads with 100 wakes each call the waker 400 times; none collapse before it.
  EXPECT_EQ(calls.load(), 400);
  EXPECT_TRUE(h.take());
  EXPECT_FALSE(h.take());
}

}  // namespace
}  // namespace tovu_platform
