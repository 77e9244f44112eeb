/*
 * Passes literal bodies to parse_answer and looks up members in the values it returns, so no
 * request is made. Failures are checked by their wording, which begins with whose answer it was
 * and goes on to the reason. Parsed values are then read by path through text_member, flag_member
 * and member, where a path that leads nowhere or to the wrong type gives nothing instead of an
 * error.
 */
#include "net/json_answer.h"

#include <gtest/gtest.h>

namespace orvik::net {
namespace {

TEST(JsonAnswer, NotJsonIsWordedWithTheParsersDescription) {
  // An empty body is a failure too, not an empty answer, and "{} x" fails although it starts with
  // a complete value.
  for (std::string_view body : {"", "<html>", "{\"a\": 1", "{} x"}) {
    auto parsed = parse_answer(body);
    ASSERT_FALSE(parsed) << body;
    EXPECT_TRUE(parsed.error().message().starts_with("its answer isn't JSON: "))
        << parsed.error().message();
    // The prefix alone would pass the check above, so this one requires some description after it.
    EXPECT_GT(parsed.error().message().size(), std::string_view("its answer isn't JSON: ").size());
    EXPECT_EQ(parsed.error().message().find("json.exception"), std::string::npos)
        << parsed.error().message();
  }
  auto code_host = parse_answer("nope", "github's");
  ASSERT_FALSE(code_host);
  EXPECT_TRUE(code_host.error().message().starts_with("github's answer isn't JSON: "));
}

// A 9 MiB answer nested millions of levels deep is refused before any of it is parsed; nesting
// up to the limit is read as usual.
TEST(JsonAnswer, DeepNestingIsRefusedUpFront) {
  // Each side gets depth characters: 9 << 19 is 4,718,592, so both sides together make 9,437,184
  // bytes, which is 9 MiB.
  const auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  struct Case {
    const char* what;
    std::string body;
    bool accepted;
  };
  const Case cases[] = {
      {"9 MiB of arrays", nested(9u << 19, '[', ']'), false},
      {"objects 100000 deep",
       [] {
         // Well-formed JSON around the value 1, so only its depth can get it refused.
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "{\"a\":";
         return s + "1" + std::string(100000, '}');
       }(),
       false},
      {"brackets inside a string", "{\"a\":\"" + std::string(100000, '[') + "\"}", true},
      {"at the limit", nested(64, '[', ']'), true},
      {"one past the limit", nested(65, '[', ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = parse_answer(c.body, "Geode's");
    EXPECT_EQ(parsed.has_value(), c.accepted);
    // A failed EXPECT_EQ doesn't end the test, so the error is read only when there is one.
    if (!c.accepted && !parsed) {
      EXPECT_EQ(parsed.error().message(),
                "Geode's answer isn't JSON: it nests more than 64 levels deep");
    }
  }
}

TEST(JsonAnswer, MembersOfTheWrongTypeCountAsAbsent) {
  auto parsed = parse_answer(R"({
    "payload": {"version": "4.0.1", "prerelease": true, "count": 3,
                "downloads": {"win": {"url": "https://x/y.zip", "hash": 7}}},
    "error": null, "list": ["a"], "yes": "true"
  })");
  ASSERT_TRUE(parsed);
  const auto& j = *parsed;
  EXPECT_EQ(text_member(j, {"payload", "version"}), "4.0.1");
  EXPECT_EQ(text_member(j, {"payload", "downloads", "win", "url"}), "https://x/y.zip");
  EXPECT_EQ(text_member(j, {"payload", "downloads", "win", "hash"}), std::nullopt);
  EXPECT_EQ(text_member(j, {"payload", "downloads", "mac", "url"}), std::nullopt);
  EXPECT_EQ(text_member(j, {"payload", "count"}), std::nullopt);
  EXPECT_EQ(text_member(j, {"error"}), std::nullopt);
  EXPECT_EQ(text_member(j, {"list", "0"}), std::nullopt);  // arrays are not walked by name
  // The path goes on past a string, which has no members to step into.
  EXPECT_EQ(text_member(j, {"payload", "version", "deeper"}), std::nullopt);
  EXPECT_TRUE(flag_member(j, {"payload", "prerelease"}));
  // The string "true" is not the boolean true.
  EXPECT_FALSE(flag_member(j, {"yes"}));
  EXPECT_FALSE(flag_member(j, {"missing"}));
  EXPECT_NE(member(j, {"payload", "downloads"}), nullptr);

  // A bare string is a valid answer, so lookups must cope with a root that isn't an object.
  auto scalar = parse_answer("\"just text\"");
  ASSERT_TRUE(scalar);
  EXPECT_EQ(text_member(*scalar, {"version"}), std::nullopt);
  EXPECT_EQ(missing_text("checksum"), "its answer has no checksum");
}

}  // namespace
}  // namespace orvik::net
