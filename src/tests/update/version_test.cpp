/*
 * Checks how Version reads text, words its refusals and compares.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::update {
namespace {

TEST(Version, ReadsThreeNumbers) {
  struct Case {
    const char* text;
    Version want;
  };
  // Leading zeros don't count, and 18446744073709551615 is the largest value 64 unsigned bits
  // hold.
  for (const Case& c : {Case{"1.2.3", {1, 2, 3}}, Case{"v1.2.3", {1, 2, 3}},
                        Case{"01.2.003", {1, 2, 3}},
                        Case{"18446744073709551615.0.0", {18446744073709551615ull, 0, 0}}}) {
    auto v = Version::from_str(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.want) << c.text;
  }
  EXPECT_EQ(Version::from_str("01.2.003")->fmt(), "1.2.3");
}

TEST(Version, RefusesWithTheWholeText) {
  // The number ending in 616 is one past that limit and must be refused, not wrapped to 0.
  for (const char* text :
       {"1.2", "1.2.3.4", "1.2.3.", "1..3", "", "v", "vv1.2.3", "V1.2.3", "+1.2.3", " 1.2.3",
        "1.2.x", "v1.2", "18446744073709551616.0.0", "1.2.-3"}) {
    auto v = Version::from_str(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), "\"" + std::string(text) + "\" isn't a version like 1.2.3");
  }
}

TEST(Version, OrdersByNumberNotText) {
  // Dereferences without a check, so pass it valid text.
  auto v = [](const char* t) { return *Version::from_str(t); };
  EXPECT_EQ(v("0.1.1"), v("0.1.1"));
  EXPECT_GT(v("0.2.0"), v("0.1.9"));
  EXPECT_GT(v("1.0.0"), v("0.99.99"));
  // Compared as text, "1.10.0" would sort before "1.9.9".
  EXPECT_GT(v("1.10.0"), v("1.9.9"));
  // Changes along with the program's version.
  EXPECT_EQ(current_version(), v("0.1.1"));
}

}  // namespace
}  // namespace orvik::update
