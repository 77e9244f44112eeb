/*
 * Tests reading release data in two stages: parse_release on JSON built in memory, then
 * fetch_latest against a local HTTPS server. The parsing tests wrap their entries with feed(), so
 * a case spells out just the fields it is about. The fetch test keeps one server for its HTTP
 * steps; the handler sees the test's variables by reference, so a step sets them before it calls
 * fetch_latest.
 */
#include "update/release.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/https_server.h"
#include "fmt/format.h"
#include "update/update_error.h"

namespace orvik::update {
namespace {

using nlohmann::json;

// As long as a SHA-256 in hex, so cases about other fields get past the checksum check.
const std::string kDigest(64, 'a');

json feed(json entry) {
  return json{{"files", {{"orvik-linux-x86_64.zip", std::move(entry)}}}};
}

TEST(ParseRelease, ReadsTheLinuxEntry) {
  // The digest goes in with upper-case letters and is expected back in lower case, and the version
  // loses its "v".
  json doc = feed({{"version", "v0.2.0"},
                   {"url", "https://example.invalid/a.zip"},
                   {"sha256", std::string(64, 'B')},
                   {"size", 123},
                   {"extra", 1}});
  // Another platform's entry and an unknown top-level key must not change the result.
  doc["files"]["orvik-macos.zip"] = {{"version", "9.9.9"}};
  doc["other"] = true;
  auto r = parse_release(doc);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (Release{{0, 2, 0}, "https://example.invalid/a.zip", std::string(64, 'b'), 123}));
}

TEST(ParseRelease, SizeIsZeroUnlessAnUnsignedInteger) {
  // A string, a negative number, a fraction and null: the entry still parses, and its size falls
  // back to 0.
  for (json size : {json("123"), json(-1), json(12.5), json(nullptr)}) {
    json entry = {{"version", "1.0.0"}, {"url", "u"}, {"sha256", kDigest}, {"size", size}};
    EXPECT_EQ(parse_release(feed(entry))->size, 0u) << size.dump();
  }
  EXPECT_EQ(parse_release(feed({{"version", "1.0.0"}, {"url", "u"}, {"sha256", kDigest}}))->size,
            0u);
}

TEST(ParseRelease, MessagesInOrder) {
  const std::string n = "orvik-linux-x86_64.zip";
  struct Case {
    json doc;
    std::string want;
  };
  // Some entries have several faults, which pins the order of the checks: version, then sha256,
  // then url. "1.2" with the digest "x" reports the version, and a 63-character digest without a
  // url reports the checksum.
  const Case cases[] = {
      {json::array(), "the release has no " + n},
      {json{{"files", 1}}, "the release has no " + n},
      {json{{"files", {{n, nullptr}}}}, "the release has no " + n},
      {feed({{"sha256", kDigest}}), n + " has no version"},
      {feed({{"version", 1}, {"url", "u"}, {"sha256", kDigest}}), n + " has no version"},
      {feed({{"version", "1.2"}, {"sha256", "x"}}),
       n + "'s version: \"1.2\" isn't a version like 1.2.3"},
      {feed({{"version", "1.2.3"}, {"url", "u"}}), n + " has no sha256"},
      {feed({{"version", "1.2.3"}, {"sha256", std::string(63, 'a')}}), n + " has a bad checksum"},
      {feed({{"version", "1.2.3"}, {"sha256", std::string(63, 'a') + "g"}}),
       n + " has a bad checksum"},
      {feed({{"version", "1.2.3"}, {"sha256", kDigest}}), n + " has no url"},
  };
  for (const Case& c : cases) {
    auto r = parse_release(c.doc);
    ASSERT_FALSE(r.has_value()) << c.doc.dump();
    EXPECT_EQ(r.error(), c.want) << c.doc.dump();
  }
}

TEST(FetchLatest, StatusesAndBodies) {
  testing::HttpsServer server;
  std::string answer;
  int status = 200;
  // The handler captures by reference, so assigning to status or answer changes what the next
  // request gets.
  server.http().Get("/download/latest.json",
                    [&](const httplib::Request&, httplib::Response& res) {
                      res.status = status;
                      // A 404's body is over the text cap: it must not be read at all.
                      if (status == 404) answer = std::string(11 << 20, 'x');
                      res.set_content(answer, "application/json");
                    });
  server.start();
  testing::TrustServer trust(server.ca_file());
  const std::string host = fmt::format("127.0.0.1:{}", server.port());

  answer = feed({{"version", "0.1.2"}, {"url", "https://x/y.zip"}, {"sha256", kDigest}}).dump();
  auto ok = fetch_latest(host);
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(ok->version, (Version{0, 1, 2}));

  answer = "{not json";
  // Just the start is compared, as the rest describes the parse failure.
  EXPECT_TRUE(fetch_latest(host).error().message().starts_with("its answer isn't JSON: "));
  answer = "{}";
  EXPECT_EQ(fetch_latest(host).error().message(), "the release has no orvik-linux-x86_64.zip");

  // The answer is still "{}", which gave the missing-entry message above; getting "status 500"
  // shows that the status is judged before the body.
  status = 500;
  EXPECT_EQ(fetch_latest(host).error().message(), "status 500");
  status = 404;
  EXPECT_EQ(fetch_latest(host).error().message(), host + " has no Orvik release");

  // Nobody listens on port 1.
  auto down = fetch_latest("127.0.0.1:1");
  ASSERT_FALSE(down.has_value());
  // The kind of error is checked as well as its wording.
  EXPECT_TRUE(std::holds_alternative<UpdateError::Unreachable>(down.error().value));
  EXPECT_TRUE(down.error().message().starts_with("couldn't reach 127.0.0.1:1: "));
}

}  // namespace
}  // namespace orvik::update
