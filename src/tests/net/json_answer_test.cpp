#include "net/json_answer.h"

#include <gtest/gtest.h>

namespace orvik::net {
namespace {

TEST(JsonAnswer, NotJsonIsWordedWithTheParsersDescription) {
  for (std::string_view body : {"", "<html>", "{\"a\": 1", "{} x"}) {
    auto parsed = parse_answer(body);
    ASSERT_FALSE(parsed) << body;
    EXPECT_TRUE(parsed.error().message().starts_with("its answer isn't JSON: ")) << parsed.error().message();
    EXPECT_GT(parsed.error().message().size(), std::string_view("its answer isn't JSON: ").size());
    EXPECT_EQ(parsed.error().message().find("json.exception"), std::string::npos) << parsed.error().message();
  }
  auto code_host = parse_answer("nope", "github's");
  ASSERT_FALSE(code_host);
  EXPECT_TRUE(code_host.error().message().starts_with("github's answer isn't JSON: "));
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
  EXPECT_EQ(text_member(j, {"payload", "version", "deeper"}), std::nullopt);
  EXPECT_TRUE(flag_member(j, {"payload", "prerelease"}));
  EXPECT_FALSE(flag_member(j, {"yes"}));
  EXPECT_FALSE(flag_member(j, {"missing"}));
  EXPECT_NE(member(j, {"payload", "downloads"}), nullptr);

  auto scalar = parse_answer("\"just text\"");
  ASSERT_TRUE(scalar);
  EXPECT_EQ(text_member(*scalar, {"version"}), std::nullopt);
  EXPECT_EQ(missing_text("checksum"), "its answer has no checksum");
}

}  // namespace
}  // namespace orvik::net
