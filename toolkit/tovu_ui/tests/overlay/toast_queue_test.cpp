/*
 * Checks how ToastQueue refuses repeats, marks toasts as persistent, and removes them by time or
 * by number.
 */
#include "tovu_ui/overlay/toast_queue.h"

#include <gtest/gtest.h>

namespace tovu_ui::overlay {
namespace {

using std::chrono::seconds;

TEST(ToastQueue, SameKeyAndMessageOnce) {
  ToastQueue q;
  EXPECT_TRUE(q.push({"Saved", std::nullopt, nullptr, false}, 1));
  // Both key and message must match for a refusal. A refused push uses up no sequence number, so
  // the third toast kept gets 2.
  EXPECT_FALSE(q.push({"Saved", std::nullopt, nullptr, false}, 1));
  EXPECT_TRUE(q.push({"Saved", std::nullopt, nullptr, false}, 2));
  EXPECT_TRUE(q.push({"Saved again", std::nullopt, nullptr, false}, 1));
  ASSERT_EQ(q.entries.size(), 3u);
  EXPECT_EQ(q.entries[2].sequence, 2u);
  EXPECT_EQ(q.next_sequence, 3u);
}

TEST(ToastQueue, PersistentWhenStickyOrWithAnAction) {
  ToastQueue q;
  int undone = 0;
  q.push({"Plain", std::nullopt, nullptr, false}, 0);
  q.push({"Sticky", std::nullopt, nullptr, true}, 0);
  // An action alone makes the toast persistent, even with the sticky flag off.
  q.push({"Deleted", "Undo", [&] { ++undone; }, false}, 0);
  EXPECT_FALSE(q.entries[0].persistent);
  EXPECT_TRUE(q.entries[1].persistent);
  EXPECT_TRUE(q.entries[2].persistent);
  q.entries[2].callback();
  EXPECT_EQ(undone, 1);
}

TEST(ToastQueue, ExpireAtExactlyTheTimeAndDismiss) {
  ToastQueue q;
  q.push({"a", std::nullopt, nullptr, false}, 0);
  q.push({"b", std::nullopt, nullptr, false}, 0);
  q.push({"c", std::nullopt, nullptr, false}, 0);
  q.entries[0].expires_at = seconds(4);
  q.entries[1].expires_at = seconds(5);
  // A toast goes once its time is reached, not only after it; the one with no time set here stays.
  q.expire(seconds(4));
  ASSERT_EQ(q.entries.size(), 2u);
  EXPECT_EQ(q.entries[0].message, "b");
  // The argument is a sequence number, not an index: c was pushed third and still carries 2 though
  // only two entries remain.
  q.dismiss(2);
  ASSERT_EQ(q.entries.size(), 1u);
  EXPECT_EQ(q.entries[0].message, "b");
  q.dismiss(99);
  EXPECT_EQ(q.entries.size(), 1u);
}

}  // namespace
}  // namespace tovu_ui::overlay
