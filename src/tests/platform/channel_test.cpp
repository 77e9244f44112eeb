/*
 * Exercises a queue that passes values from one or more senders to a single receiver. Senders can
 * be copied, and the receiver sees a disconnect only once the last copy is closed or destroyed.
 * Each send reports whether the value was delivered and whether the queue was empty just before,
 * and the tests check this against try_recv, drain and the waiting receives, first on one thread
 * and then across several.
 */
#include "platform/channel.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace orvik::platform {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderAndTellsWhenTheReceiverHadTakenEverything) {
  auto [tx, rx] = channel<int>();
  EXPECT_TRUE(tx.send(1).was_empty);
  EXPECT_FALSE(tx.send(2).was_empty);
  std::vector<int> batch = {3, 4};
  Sent sent = tx.send_all(std::move(batch));
  EXPECT_TRUE(sent.delivered);
  EXPECT_FALSE(sent.was_empty);
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_EQ(rx.drain(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(rx.try_recv(), std::nullopt);
  EXPECT_TRUE(tx.send(5).was_empty);
  std::vector<int> none;
  // The queue still holds 5 here, so was_empty is false, and the drain below shows that an empty
  // batch adds nothing.
  EXPECT_FALSE(tx.send_all(std::move(none)).was_empty);
  EXPECT_EQ(rx.drain(), (std::vector<int>{5}));
}

TEST(Channel, EndsOfTheChannel) {
  auto [tx, rx] = channel<std::string>();
  EXPECT_EQ(rx.recv_for(10ms).error(), RecvError::Timeout);
  {
    Sender<std::string> copy = tx;
    tx.close();
    copy.send("last");
    EXPECT_EQ(rx.recv_for(10ms).value(), "last");
    EXPECT_EQ(rx.recv_for(10ms).error(), RecvError::Timeout);  // a sender is still there
  }
  // Every sender gone: waiting ends at once.
  EXPECT_EQ(rx.recv_for(10s).error(), RecvError::Disconnected);
  EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);

  auto [tx2, rx2] = channel<std::shared_ptr<int>>();
  auto item = std::make_shared<int>(7);
  // Once the item is moved into the channel, the queue holds the only strong reference, so the
  // weak pointer expires exactly when the queued item is destroyed.
  std::weak_ptr<int> weak = item;
  tx2.send(std::move(item));
  rx2.close();  // queued items go with the receiver, later sends fail
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(tx2.send(std::make_shared<int>(8)).delivered);
}

TEST(Channel, ManySendersOneReceiver) {
  constexpr int kThreads = 4, kEach = 20000;
  auto [tx, rx] = channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, tx = tx] mutable {
      for (int i = 0; i < kEach; ++i) tx.send({t, i});
    });
  }
  // The threads hold copies of their own. If this original stayed open, recv would never report a
  // disconnect and the loop below would not end.
  tx.close();
  std::vector<int> next(kThreads, 0);
  int received = 0;
  for (;;) {
    auto item = rx.recv();
    if (!item) break;
    // Items of different threads may interleave, so order is checked per sender: next[t] is the
    // number expected from thread t, starting at 0.
    ASSERT_EQ(item->second, next[item->first]++) << "one sender's items out of order";
    ++received;
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(received, kThreads * kEach);
}

TEST(Channel, ReceiverWakesFromAnotherThreadsSend) {
  auto [tx, rx] = channel<int>();
  std::thread sender([tx = std::move(tx)] mutable {
    std::this_thread::sleep_for(20ms);
    tx.send(42);
  });
  EXPECT_EQ(rx.recv_for(10s).value(), 42);
  sender.join();
}

}  // namespace
}  // namespace orvik::platform
