/*
 * Checks how the newest Geode release for a game version and platform is looked up, with FakeHosts
 * giving prepared answers and recording the requests. latest_geode makes one request to the loader
 * API and reads its answer. fetch_latest_geode builds on the same lookup: it asks for a stable
 * release, tries a prerelease only if there is none, and for macOS goes on to the code host for
 * the installer package. Most tests therefore check two things, the result flattened by outcome()
 * and the list of requests, since an extra or missing request would be a mistake even with the
 * right result.
 */
#include "mods/geode_release.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_hosts.h"

namespace orvik::mods {
namespace {

using gd::GdPlatform;
using testing::FakeHosts;

// Dereferences the parsed version directly, so the text given here has to be a valid version.
gd::GdVersion v(std::string_view text) {
  return *gd::GdVersion::from_str(text);
}

// An answer registered under this path without a query also serves requests that carry one, which
// lets one answer cover both the stable and the prerelease request.
constexpr std::string_view kLoader = "/v1/loader/versions/latest";
// The game version goes out as displayed, "2.2", and not in the three-digit form "2.200" that
// server_gd produces.
constexpr std::string_view kStable =
    "/v1/loader/versions/latest?gd=2.2&platform=win&prerelease=false";
constexpr std::string_view kPre = "/v1/loader/versions/latest?gd=2.2&platform=win&prerelease=true";

// The default hash is in upper case so that "ab12" in an expected outcome proves the lower-casing.
// The mac entry is there because the macOS lookup needs a download in this answer before it turns
// to the code host. Doubled braces are fmt's way to write a single one.
std::string loader_answer(std::string_view version, bool prerelease = false,
                          std::string_view hash = "AB12") {
  return fmt::format(
      R"({{"error": "", "payload": {{"version": "{}", "prerelease": {},
          "downloads": {{"win": {{"url": "https://x/win.zip", "hash": "{}"}},
                         "mac": {{"url": "https://x/mac.zip", "hash": "cd34"}}}}}}}})",
      version, prerelease, hash);
}

// Keeps the three possible results apart: an error gives its message, a successful lookup without
// a release gives "none", and a release gives its four fields.
std::string outcome(const std::expected<std::optional<GeodeRelease>, GeodeError>& r) {
  if (!r) return r.error().message();
  if (!*r) return "none";
  return fmt::format("{} {} {} {}", (*r)->version, (*r)->url, (*r)->hash, (*r)->prerelease);
}

TEST(ServerGd, TwoPointTwoIsWrittenWithThreeDigits) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2.2", "2.200"}, {"2.200", "2.200"}, {"2.206", "2.206"},
      {"2.000", "2.0"}, {"2.210", "2.21"},  {"1.9", "1.9"},
  };
  for (auto [version, expected] : cases) EXPECT_EQ(server_gd(v(version)), expected) << version;
}

TEST(LatestGeode, AsksWithTheDisplayedVersionAndReadsTheAnswer) {
  struct Case {
    std::string_view name;
    std::string body;
    int status;
    std::string expected;
  };
  // A 404 means there is no release, even if the body holds a payload. Otherwise an error text
  // from the server is passed on, while an error member that is no text is ignored. The remaining
  // cases remove one needed part at a time, the version, the platform's download or its hash, and
  // each has its own message.
  const Case cases[] = {
      {"a release, hash lower-cased", loader_answer("v4.1.0", true), 200,
       "v4.1.0 https://x/win.zip ab12 true"},
      {"no prerelease member",
       R"({"payload": {"version": "4.0.0", "downloads": {"win": {"url": "u", "hash": "h"}}}})", 200,
       "4.0.0 u h false"},
      {"not found, whatever else it holds",
       R"({"error": "Latest version not found", "payload": {"version": "1"}})", 404, "none"},
      {"another error", R"({"error": "Invalid platform"})", 400,
       "Geode's server: Invalid platform"},
      {"an error that isn't text is ignored",
       R"({"error": 5, "payload": {"version": "1", "downloads": {"win": {"url": "u", "hash": "h"}}}})",
       200, "1 u h false"},
      {"no version", R"({"payload": {"version": 4}})", 200,
       "Geode's server: its answer has no version"},
      {"no download for the platform",
       R"({"payload": {"version": "1", "downloads": {"mac": {"url": "u", "hash": "h"}}}})", 200,
       "Geode's server: its answer has no download"},
      {"no hash", R"({"payload": {"version": "1", "downloads": {"win": {"url": "u"}}}})", 200,
       "Geode's server: its answer has no checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHosts hosts;
    hosts.answer(std::string(kStable), c.body, c.status);
    EXPECT_EQ(outcome(latest_geode(v("2.2"), GdPlatform::Windows, false, hosts.server())),
              c.expected);
    // Exactly one request: latest_geode by itself doesn't fall back to prereleases.
    EXPECT_EQ(hosts.targets(), std::vector<std::string>{std::string(kStable)});
  }

  FakeHosts hosts;
  hosts.answer(std::string(kLoader), "<html>");
  auto r = latest_geode(v("2.2"), GdPlatform::MacOs, true, hosts.server());
  ASSERT_FALSE(r);
  // Only the start of the message is compared, because the rest is the JSON parser's own wording.
  EXPECT_TRUE(r.error().message().starts_with("Geode's server: its answer isn't JSON: "))
      << r.error().message();
  EXPECT_EQ(hosts.targets(), std::vector<std::string>{
                                 "/v1/loader/versions/latest?gd=2.2&platform=mac&prerelease=true"});
}

TEST(LatestGeode, UnreachableServer) {
  // Nothing is expected to listen on port 1 of the local machine, so the connection fails without
  // any outside network. The error must be of the kind Unreachable, which callers can tell apart
  // from a bad answer.
  GeodeServer nowhere{"https://127.0.0.1:1/v1", "https://127.0.0.1:1"};
  auto r = latest_geode(v("2.2"), GdPlatform::Windows, false, nowhere);
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::holds_alternative<GeodeError::Unreachable>(r.error().kind));
  EXPECT_TRUE(r.error().message().starts_with("couldn't reach Geode's server: "));
}

TEST(FetchLatestGeode, StableFirstThenPrerelease) {
  const std::string not_found = R"({"error": "Latest version not found"})";
  {
    FakeHosts hosts;  // A newer prerelease exists, but the stable one is never passed over.
    hosts.answer(std::string(kStable), loader_answer("4.0.0"));
    hosts.answer(std::string(kPre), loader_answer("4.1.0-beta", true));
    EXPECT_EQ(outcome(fetch_latest_geode(v("2.2"), GdPlatform::Windows, hosts.server())),
              "4.0.0 https://x/win.zip ab12 false");
    EXPECT_EQ(hosts.targets(), std::vector<std::string>{std::string(kStable)});
  }
  {
    // The 404 for the stable release leads to the second request, and the order of the targets
    // shows that stable was asked first.
    FakeHosts hosts;
    hosts.answer(std::string(kStable), not_found, 404);
    hosts.answer(std::string(kPre), loader_answer("4.1.0-beta", true));
    EXPECT_EQ(outcome(fetch_latest_geode(v("2.2"), GdPlatform::Windows, hosts.server())),
              "4.1.0-beta https://x/win.zip ab12 true");
    EXPECT_EQ(hosts.targets(), (std::vector<std::string>{std::string(kStable), std::string(kPre)}));
  }
  {
    // Both requests get the same 404, so the result is "none" after two tries and not an error.
    FakeHosts hosts;
    hosts.answer(std::string(kLoader), not_found, 404);
    EXPECT_EQ(outcome(fetch_latest_geode(v("2.2"), GdPlatform::Windows, hosts.server())), "none");
    EXPECT_EQ(hosts.targets().size(), 2u);
  }
}

constexpr std::string_view kMacStable =
    "/v1/loader/versions/latest?gd=2.2074&platform=mac&prerelease=false";
// Release tags start with "v". A loader version of "4.1.0" gets the letter added and "v4.1.0"
// keeps its single one, so both lead to this path.
constexpr std::string_view kTag = "/repos/geode-sdk/geode/releases/tags/v4.1.0";

std::string assets(std::string_view items) {
  return fmt::format(R"({{"assets": [{}]}})", items);
}

TEST(FetchLatestGeode, MacBuildsTakeTheInstallerPackage) {
  // The object is left open on purpose: each case appends the members it needs and the closing
  // brace.
  const std::string pkg = R"({"name": "geode-installer-v4.1.0-mac.pkg", )";
  struct Case {
    std::string_view name;
    std::string loader_version;
    std::string release_answer;
    std::string expected;
  };
  // Address and checksum come from the installer package and replace those of the loader answer,
  // while the version stays as the API wrote it. The digest must start with "sha256:" in lower
  // case; that prefix is cut off and the rest lower-cased, so "sha256:ABCDEF" gives "abcdef". When
  // two assets share the name, the first decides, even if only the second has a checksum. An
  // answer without an assets list is treated like an empty one.
  const Case cases[] = {
      {"tagged version", "v4.1.0",
       assets(R"({"name": "geode-installer-v4.1.0-win.exe"}, )" + pkg +
              R"("digest": "sha256:ABCDEF", "browser_download_url": "https://dl/pkg"})"),
       "v4.1.0 https://dl/pkg abcdef false"},
      {"untagged version", "4.1.0",
       assets(pkg + R"("digest": "sha256:00ff", "browser_download_url": "https://dl/pkg"})"),
       "4.1.0 https://dl/pkg 00ff false"},
      {"the first asset of the name counts", "4.1.0",
       assets(pkg + R"("browser_download_url": "https://dl/pkg"}, )" + pkg +
              R"("digest": "sha256:00ff", "browser_download_url": "https://dl/pkg"})"),
       "Geode's server: geode-installer-v4.1.0-mac.pkg has no checksum"},
      {"digest prefix in upper case", "4.1.0",
       assets(pkg + R"("digest": "SHA256:00ff", "browser_download_url": "https://dl/pkg"})"),
       "Geode's server: geode-installer-v4.1.0-mac.pkg has no checksum"},
      {"no download link", "4.1.0", assets(pkg + R"("digest": "sha256:00ff"})"),
       "Geode's server: geode-installer-v4.1.0-mac.pkg has no download link"},
      {"no such tag", "4.1.0", R"({"message": "Not Found"})",
       "Geode's server: geode 4.1.0 has no geode-installer-v4.1.0-mac.pkg"},
      {"empty assets", "4.1.0", assets(""),
       "Geode's server: geode 4.1.0 has no geode-installer-v4.1.0-mac.pkg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHosts hosts;
    hosts.answer(std::string(kMacStable), loader_answer(c.loader_version));
    hosts.answer(std::string(kTag), c.release_answer);
    EXPECT_EQ(outcome(fetch_latest_geode(v("2.2074"), GdPlatform::MacOs, hosts.server())),
              c.expected);
    EXPECT_EQ(hosts.targets(),
              (std::vector<std::string>{std::string(kMacStable), std::string(kTag)}));
  }
}

TEST(FetchLatestGeode, MacFailuresOfTheCodeHost) {
  {
    FakeHosts hosts;  // The API's own macOS download is still required, and checked first.
    // Only a Windows download is offered here, so the lookup ends with the API's answer and the
    // code host gets no request.
    hosts.answer(
        std::string(kMacStable),
        R"({"payload": {"version": "4.1.0", "downloads": {"win": {"url": "u", "hash": "h"}}}})");
    EXPECT_EQ(outcome(fetch_latest_geode(v("2.2074"), GdPlatform::MacOs, hosts.server())),
              "Geode's server: its answer has no download");
    EXPECT_EQ(hosts.targets().size(), 1u);
  }
  {
    FakeHosts hosts;
    hosts.answer(std::string(kMacStable), loader_answer("4.1.0"));
    // The plain text body of the 403 is reported as an answer that isn't JSON, in a message that
    // names the code host as its source.
    hosts.answer(std::string(kTag), "rate limited", 403, "text/plain");
    auto r = fetch_latest_geode(v("2.2074"), GdPlatform::MacOs, hosts.server());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message().starts_with("Geode's server: github's answer isn't JSON: "))
        << r.error().message();
  }
  {
    // A version from the answer is one path segment of the tag, whatever it holds.
    FakeHosts hosts;
    // No answer is registered for the tag this leads to, so the result is dropped and only the
    // request counts.
    hosts.answer(std::string(kMacStable), loader_answer("v4.1.0/../../x?y#z"));
    (void)fetch_latest_geode(v("2.2074"), GdPlatform::MacOs, hosts.server());
    // The slashes, "?" and "#" arrive percent-encoded as %2F, %3F and %23. Left as they are, the
    // slashes would add path segments and the "?" would start a query, so the request would name
    // something other than a tag.
    EXPECT_EQ(hosts.targets().back(),
              "/repos/geode-sdk/geode/releases/tags/v4.1.0%2F..%2F..%2Fx%3Fy%23z");
  }
}

}  // namespace
}  // namespace orvik::mods
