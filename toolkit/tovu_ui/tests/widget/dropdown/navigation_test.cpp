#include "tovu_ui/widget/dropdown/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovu_ui::widget::dropdown {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(TypeAhead, PrefixContinuesWithinOneSecondOfTheLastKey) {
  struct Case {
    const char* what;
    std::optional<Duration> last;
    Duration now;
    std::string expected;
  };
  const Duration t = milliseconds(5000);
  const Case cases[] = {
      {"no earlier key", std::nullopt, t, "o"},
      {"half a second", t - milliseconds(500), t, "bo"},
      {"exactly one second", t - milliseconds(1000), t, "bo"},
      {"a nanosecond late", t - milliseconds(1000) - nanoseconds(1), t, "o"},
      {"clock went backwards", t + milliseconds(3000), t, "bo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extended_type_ahead("b", c.last, c.now, "o"), c.expected) << c.what;
  }
}

TEST(TypeAhead, TargetWalksSingleLettersAndKeepsMatchingPrefixes) {
  const std::vector<std::string> labels = {"apple", "Banana", "blueberry", "Boysenberry",
                                           "cherry"};
  const PositionLabel label = [&](std::size_t p) { return labels[p]; };
  struct Case {
    std::size_t highlight;
    std::string prefix;
    std::optional<std::size_t> target;
  };
  const Case cases[] = {
      {0, "b", 1},       // first b after the highlight
      {1, "b", 2},       // the same letter again moves on
      {1, "bb", 2},      // and so does that letter repeated within the prefix's second
      {2, "bbb", 3},
      {0, "bl", 2},
      {3, "b", 1},       // and wraps
      {3, "bo", 3},      // a longer prefix keeps a matching highlight
      {1, "BO", 3},      // case does not matter
      {4, "c", 4},       // the only match, reached after a full turn
      {0, "x", std::nullopt},
      {0, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(type_ahead_target(labels.size(), c.highlight, c.prefix, label), c.target)
        << c.prefix << " from " << c.highlight;
  }
  EXPECT_EQ(type_ahead_target(0, 0, "a", label), std::nullopt);
}

TEST(TypeAhead, TypedTextLosesControlCharacters) {
  EXPECT_EQ(printable_text("a\tb\x7f\u0085c\u00e9\r"), "abc\u00e9");
  EXPECT_EQ(printable_text(" "), " ");
}

}  // namespace
}  // namespace tovu_ui::widget::dropdown
