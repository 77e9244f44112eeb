/*
 * Checks the small values that the catalog and configs are built from: game versions, platforms
 * and manifest ids. Each is parsed from text, compared and formatted back, and rejected text must
 * appear in full in the error message. A version is a 16-bit major number and a string of fraction
 * digits, so it orders as a decimal and not as two whole numbers. Random versions then check that
 * to_string and write_text agree with a plain format call.
 */
#include "gd/version.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string_view>

#include "gd/manifest.h"
#include "gd/platform.h"

namespace orvik::gd {
namespace {

// A text that fails to parse is recorded as a failure and becomes a default version, so the
// calling test can go on.
GdVersion v(std::string_view text) {
  auto parsed = GdVersion::from_str(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(GdVersion{});
}

TEST(GdVersion, ParsesAndDisplaysTheShortForm) {
  struct Case {
    std::string_view text;
    std::uint16_t major;
    std::string_view fraction;
    std::string_view shown;
  };
  // Trailing zeros of the fraction go and leading ones stay, which keeps 2.02 apart from 2.2. The
  // major is a number, so 02 becomes 2. A fraction of zeros alone is stored empty and shown as 0.
  for (const Case& c : {
           Case{"2.200", 2, "2", "2.2"},
           Case{"2.20", 2, "2", "2.2"},
           Case{"2.2", 2, "2", "2.2"},
           Case{"1.900", 1, "9", "1.9"},
           Case{"2.0", 2, "", "2.0"},
           Case{"2.000", 2, "", "2.0"},
           Case{"2.02", 2, "02", "2.02"},
           Case{"02.2", 2, "2", "2.2"},
           Case{"2.2081", 2, "2081", "2.2081"},
           Case{"65535.1", 65535, "1", "65535.1"},
       }) {
    GdVersion version = v(c.text);
    EXPECT_EQ(version.major, c.major) << c.text;
    EXPECT_EQ(version.fraction, c.fraction) << c.text;
    EXPECT_EQ(version.to_string(), c.shown) << c.text;
    EXPECT_EQ(fmt::format("{}", version), c.shown);
  }
  EXPECT_EQ(v("2.200").debug(), "GdVersion { major: 2, fraction: \"2\" }");
}

TEST(GdVersion, TextIsWhatTheFormatterWrites) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> major(0, 65535);
  std::uniform_int_distribution<int> length(0, 20);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 2000; ++i) {
    GdVersion version;
    // The first ten rounds take fixed majors, starting with 0, which a random draw would seldom
    // hit. Round 7 wraps: 69993 % 65536 = 4457.
    version.major = static_cast<std::uint16_t>(i < 10 ? i * 9999 % 65536 : major(random));
    // The fraction is filled in directly, not parsed, so it may end in zeros, and these must be
    // written as they stand. A length of 0 leaves it empty.
    for (int n = length(random); n > 0; --n)
      version.fraction += static_cast<char>('0' + digit(random));
    const std::string_view fraction =
        version.fraction.empty() ? std::string_view("0") : version.fraction;
    const std::string expected = fmt::format("{}.{}", version.major, fraction);
    EXPECT_EQ(version.to_string(), expected) << version.debug();
    // Into a room of its own size exactly, and not into one a byte smaller.
    std::string room(expected.size(), '?');
    EXPECT_EQ(version.write_text(room), expected) << version.debug();
    // Too little room must give nothing rather than a shortened text, which could read as another
    // version: 2.113 less one byte is 2.11.
    EXPECT_EQ(version.write_text(std::span(room).first(room.size() - 1)), std::nullopt);
  }
}

TEST(GdVersion, RejectsWithTheWholeInputInTheMessage) {
  // 65536 is one more than the 16-bit major can hold. Spaces and signs are refused, not skipped.
  for (std::string_view bad : {".2", "2.", "2", "", "2.2.1", "2,2", "2.2 ", " 2.2", "+2.2", "2.2a",
                               "-1.0", "65536.2", "99999999999999999999.1"}) {
    auto parsed = GdVersion::from_str(bad);
    ASSERT_FALSE(parsed.has_value()) << bad;
    EXPECT_EQ(parsed.error().message(), fmt::format("\"{}\" isn't a GD version", bad));
  }
}

TEST(GdVersion, OrdersAsDecimals) {
  // Fractions compare digit by digit from the left, so 2.113 comes before 2.2 although 113 is more
  // than 2. Majors compare as numbers, which puts 10.0 last.
  const char* ascending[] = {"1.9",  "1.92",  "2.0", "2.001",  "2.02",  "2.1",
                             "2.11", "2.113", "2.2", "2.2081", "2.209", "10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(v(ascending[i + 1]), v(ascending[i]));
  }
  EXPECT_EQ(v("2.200"), v("2.2"));
  EXPECT_NE(v("2.02"), v("2.2"));
}

TEST(GdVersion, Before2_2) {
  for (auto text : {"2.113", "1.9", "2.02", "2.0"}) EXPECT_TRUE(is_before_2_2(v(text))) << text;
  for (auto text : {"2.2", "2.200", "2.2081", "3.0"}) EXPECT_FALSE(is_before_2_2(v(text))) << text;
}

TEST(GdPlatform, ParsesAnyAsciiCaseAndNothingElse) {
  EXPECT_EQ(platform_from_str("windows"), GdPlatform::Windows);
  EXPECT_EQ(platform_from_str("WiNdOwS"), GdPlatform::Windows);
  EXPECT_EQ(platform_from_str("MACOS"), GdPlatform::MacOs);
  for (std::string_view bad : {" windows", "win", "macos ", "", "mac os"}) {
    auto parsed = platform_from_str(bad);
    ASSERT_FALSE(parsed.has_value()) << bad;
    EXPECT_EQ(parsed.error().message(), fmt::format("unknown platform \"{}\"", bad));
  }
  EXPECT_EQ(fmt::format("{} {}", GdPlatform::Windows, GdPlatform::MacOs), "windows macos");
  EXPECT_EQ(debug_name(GdPlatform::MacOs), "MacOs");
  // The catalog's order, Windows rows before Mac rows, rests on this.
  EXPECT_LT(GdPlatform::Windows, GdPlatform::MacOs);
}

TEST(ManifestId, DigitsOnlyUpToTheLargest64BitNumber) {
  EXPECT_EQ(ManifestId::from_str("0")->value, 0u);
  EXPECT_EQ(ManifestId::from_str("007")->value, 7u);
  // 2^64 - 1, the largest value that fits; the first text in the too big list below is one more.
  EXPECT_EQ(ManifestId::from_str("18446744073709551615")->value,
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(fmt::format("{}", ManifestId{3500860979376500740}), "3500860979376500740");
  for (std::string_view bad : {"", "-1", "+1", " 1", "1 ", "12a"}) {
    auto parsed = ManifestId::from_str(bad);
    ASSERT_FALSE(parsed.has_value()) << bad;
    EXPECT_EQ(parsed.error().message(), fmt::format("\"{}\" isn't a manifest id", bad));
  }
  // Digits that overflow get a message of their own, apart from text that isn't a number.
  for (std::string_view big : {"18446744073709551616", "99999999999999999999999"}) {
    auto parsed = ManifestId::from_str(big);
    ASSERT_FALSE(parsed.has_value()) << big;
    EXPECT_EQ(parsed.error().message(), fmt::format("\"{}\" is too big for a manifest id", big));
  }
}

}  // namespace
}  // namespace orvik::gd
