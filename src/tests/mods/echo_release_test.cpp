/*
 * Checks how builds are read from JSON, picked by game version and fetched over HTTPS from a
 * loopback server. The parsing tests pass values from build() straight in; the fetching tests
 * serve such values as two feeds, /download/latest.json for the geode builds and
 * /echo21/latest.json for the DLL. The site address is passed in throughout, because a build
 * counts only if its own address lies under it. Bad content in a feed merely gives fewer builds,
 * while a feed that can't be requested fails the whole fetch.
 */
#include "mods/echo_release.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include "../support/https_server.h"

namespace orvik::mods {
namespace {

using json = nlohmann::json;

// Sixty-four hexadecimal digits, the length of a SHA-256 in text. The parentheses matter: with
// braces this would be a string of two characters.
const std::string kDigest(64, 'a');
const EchoSite kSite{"https://echo.test"};

// The defaults are valid, so a test case can spoil one field and know that this field caused the
// result. The key says which kind of build it is, "dll" or "geode".
json build(std::string_view key, std::string url, std::string version = "1.0",
           std::string sha256 = kDigest) {
  return json{
      {key, std::move(url)}, {"sha256", std::move(sha256)}, {"version", std::move(version)}};
}

TEST(EchoRelease, ReadsOneBuild) {
  struct Case {
    std::string_view name;
    json value;
    std::optional<EchoRelease> expected;
  };
  const std::string upper = "ABCDEF0123456789" + std::string(48, 'F');
  const std::string lower = "abcdef0123456789" + std::string(48, 'f');
  json described = build("dll", "https://echo.test/e.dll");
  described["description"] = "fixes";
  json odd_description = build("dll", "https://echo.test/e.dll");
  odd_description["description"] = 5;
  // Address, digest and version are all required, and one bad value drops the whole build; a bad
  // description drops only the description. The site address must be followed by a path, so a
  // longer host name that begins with the same characters is refused, which a bare prefix
  // comparison would miss.
  const Case cases[] = {
      {"capital digest lower-cased", build("dll", "https://echo.test/e.dll", "v1", upper),
       EchoRelease{"1", std::nullopt, "https://echo.test/e.dll", lower}},
      {"every leading v dropped", build("dll", "https://echo.test/e.dll", "vv1.2"),
       EchoRelease{"1.2", std::nullopt, "https://echo.test/e.dll", kDigest}},
      {"description", described, EchoRelease{"1.0", "fixes", "https://echo.test/e.dll", kDigest}},
      {"a description that isn't text", odd_description,
       EchoRelease{"1.0", std::nullopt, "https://echo.test/e.dll", kDigest}},
      {"63 digits", build("dll", "https://echo.test/e.dll", "1", std::string(63, 'a')),
       std::nullopt},
      {"65 digits", build("dll", "https://echo.test/e.dll", "1", std::string(65, 'a')),
       std::nullopt},
      {"not hexadecimal", build("dll", "https://echo.test/e.dll", "1", std::string(64, 'g')),
       std::nullopt},
      {"another host", build("dll", "https://elsewhere.test/e.dll"), std::nullopt},
      {"a host that only starts like the site", build("dll", "https://echo.test.evil/e.dll"),
       std::nullopt},
      {"plain http", build("dll", "http://echo.test/e.dll"), std::nullopt},
      {"the site without a path", build("dll", "https://echo.test"), std::nullopt},
      {"the other key", build("geode", "https://echo.test/e.geode"), std::nullopt},
      {"a version that isn't text",
       json{{"dll", "https://echo.test/e"}, {"sha256", kDigest}, {"version", 1}}, std::nullopt},
      {"not an object", json::array({1, 2}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(release(c.value, "dll", kSite), c.expected) << c.name;
  }
}

TEST(EchoRelease, GeodeManifestTakesTheRootThenMembersByName) {
  json root = build("geode", "https://echo.test/root.geode", "3");
  root["gd"] = "2.2074";
  // Added before "2.206" yet expected after it: a json object keeps its members sorted by key, so
  // insertion order has no effect. The root's own build still comes first, although "2.2074" would
  // sort last.
  root["2.207"] = build("geode", "https://echo.test/207.geode", "2");
  root["2.207"]["gd"] = "2.207";
  root["2.206"] = build("geode", "https://echo.test/206.geode", "1");
  root["2.206"]["gd"] = "2.206";
  root["2.205"] = build("geode", "https://elsewhere.test/205.geode", "0");
  root["2.205"]["gd"] = "2.205";
  // The member's key isn't used in place of a missing "gd", so this otherwise valid build is
  // skipped.
  root["2.208"] = build("geode", "https://echo.test/208.geode", "4");  // no "gd"
  root["x"] = "not a build";
  std::vector<std::string> got;
  for (const auto& [gd, r] : parse_geode_manifest(root, kSite)) got.push_back(gd + " " + r.url);
  EXPECT_EQ(got, (std::vector<std::string>{"2.2074 https://echo.test/root.geode",
                                           "2.206 https://echo.test/206.geode",
                                           "2.207 https://echo.test/207.geode"}));
  // A manifest of the wrong JSON type gives an empty list, not an exception.
  EXPECT_TRUE(parse_geode_manifest(json("text"), kSite).empty());
}

TEST(EchoRelease, ForGeodeMatchesTheVersionTextExactly) {
  EchoReleases releases;
  // All of these but "2.206" and "2.0" are the same number, and "2.20" comes first, so a numeric
  // comparison would stop at the wrong entry. The version asked for is put in its short form and
  // compared as text: "2.200" finds "2.2", and "2.000" finds "2.0".
  for (std::string gd : {"2.20", "2.200", "2.2", "2.206", "2.0"}) {
    releases.geode.push_back({gd, EchoRelease{gd, std::nullopt, "u", kDigest}});
  }
  // The version of the build found; "-" for none.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2.2", "2.2"}, {"2.200", "2.2"}, {"2.206", "2.206"}, {"2.000", "2.0"}, {"2.21", "-"}};
  for (auto [version, expected] : cases) {
    // The result points into the releases object's own list, so it is valid only while that list
    // is unchanged; null means no build fits.
    const EchoRelease* found = releases.for_geode(*gd::GdVersion::from_str(version));
    EXPECT_EQ(found ? found->version : "-", expected) << version;
  }
}

// Echo's web site on a loopback server. Each path answers with a status and a body; a path
// served with status 0 redirects to itself for good, so requesting it fails.
class EchoSiteServer {
 public:
  // trust_ needs the certificate file of https_, so https_ must stay declared before it: members
  // are built in declaration order, whatever this list says.
  EchoSiteServer() : trust_(https_.ca_file()) {}

  // Serving a path again replaces its answer. Call this before start(), because the handler reads
  // the map from the server's threads without a lock.
  void serve(std::string path, int status, std::string body = "") {
    answers_[std::move(path)] = {status, std::move(body)};
  }
  void start() {
    https_.http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      auto found = answers_.find(req.path);
      if (found == answers_.end()) {
        // A path nobody served still gets an answer, so it doesn't count as a failed request. A
        // test that needs a failure must serve the path with status 0.
        res.status = 404;
      } else if (found->second.first == 0) {
        res.set_redirect(req.path);
      } else {
        res.status = found->second.first;
        res.set_content(found->second.second, "application/json");
      }
    });
    https_.start();
  }

  EchoSite site() const { return {https_.url("")}; }
  // Called before start() too, since feed bodies contain these addresses and must be registered
  // first. The address therefore has to stay the same once the server runs.
  std::string url(std::string_view path) const { return https_.url(path); }

 private:
  // Before the server, so a request still in flight when a test ends finds it.
  std::map<std::string, std::pair<int, std::string>> answers_;  // set before start
  testing::HttpsServer https_;
  testing::TrustServer trust_;
};

TEST(FetchEchoReleases, ReadsBothFeeds) {
  EchoSiteServer server;
  json geode;
  // The root holds no build of its own here, only members. They go in as 2.207, 2.206 and come
  // back sorted, which is why index 0 is 2.206 below.
  for (std::string gd : {"2.207", "2.206"}) {
    geode[gd] = build("geode", server.url("/echo-" + gd + ".geode"), "v" + gd);
    geode[gd]["gd"] = gd;
  }
  server.serve("/download/latest.json", 200, geode.dump());
  server.serve("/echo21/latest.json", 200, build("dll", server.url("/echo.dll"), "v1.2.3").dump());
  server.start();

  auto releases = fetch_echo_releases(server.site());
  ASSERT_TRUE(releases) << releases.error();
  ASSERT_EQ(releases->geode.size(), 2u);
  EXPECT_EQ(releases->geode[0].gd, "2.206");
  EXPECT_EQ(releases->geode[0].release.url, server.url("/echo-2.206.geode"));
  EXPECT_EQ(releases->geode[1].gd, "2.207");
  EXPECT_EQ(releases->dll, (EchoRelease{"1.2.3", std::nullopt, server.url("/echo.dll"), kDigest}));
  // The addresses were checked against the server's own site, not the production one.
  EXPECT_EQ(releases->for_geode(*gd::GdVersion::from_str("2.206")), &releases->geode[0].release);
}

TEST(FetchEchoReleases, MalformedFeedsGiveFewerBuilds) {
  struct Case {
    std::string_view name;
    std::string geode_body;
    int dll_status;
    std::optional<std::string> dll_version;  // none: the DLL feed isn't JSON
    bool dll_kept;
  };
  // The fetch succeeds in every case, and no geode body holds a build, so the DLL alone shows what
  // was kept. A 404 carrying a valid build still yields it, whereas a version such as "1.2-beta"
  // drops a build that is otherwise fine.
  const Case cases[] = {
      {"not JSON", "<html>", 200, std::nullopt, false},
      {"an error status is read as an answer", "{}", 404, "1.2", true},
      // The version becomes the file name "Echo v{}.dll" in the game folder.
      {"a version that would leave the folder", "[]", 200, "../../x", false},
      {"a version that is only a label", "null", 200, "1.2-beta", false},
  };
  // Each case under a folder of its own on the one server.
  auto root = [](std::size_t i) { return "/" + std::to_string(i); };
  EchoSiteServer server;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    server.serve(root(i) + "/download/latest.json", 200, c.geode_body);
    // The build's address needs the case's folder as well, because the site's address includes it:
    // for case 1 the site ends in "/1" and the DLL in "/1/e.dll". Without it the build would be
    // dropped for its address and the version would go untested.
    server.serve(root(i) + "/echo21/latest.json", c.dll_status,
                 c.dll_version ? build("dll", server.url(root(i) + "/e.dll"), *c.dll_version).dump()
                               : "<html>");
  }
  server.start();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EchoSite site = server.site();
    site.address += root(i);
    auto releases = fetch_echo_releases(site);
    ASSERT_TRUE(releases) << releases.error();
    EXPECT_TRUE(releases->geode.empty());
    EXPECT_EQ(releases->dll.has_value(), cases[i].dll_kept);
  }
}

TEST(FetchEchoReleases, AFeedThatCantBeReadFailsTheWholeJob) {
  EchoSiteServer server;
  json geode = build("geode", server.url("/e.geode"));
  geode["gd"] = "2.206";
  // Under /ok the geode feed is readable and only the DLL feed fails, which shows that one good
  // feed isn't returned on its own.
  server.serve("/ok/download/latest.json", 200, geode.dump());
  server.serve("/ok/echo21/latest.json", 0);
  // The DLL feed under /bad isn't served, but a 404 counts as an answer, so the geode feed is the
  // one that fails and must be named in the error.
  server.serve("/bad/download/latest.json", 0);
  server.start();
  for (std::string_view root : {"/ok", "/bad"}) {
    EchoSite site = server.site();
    site.address += root;
    auto releases = fetch_echo_releases(site);
    ASSERT_FALSE(releases) << root;
    // The error starts with the full address of the failing feed, which tells the two apart.
    const std::string feed =
        site.address + (root == "/ok" ? "/echo21/latest.json" : "/download/latest.json");
    EXPECT_TRUE(releases.error().starts_with(feed + ": couldn't")) << releases.error();
  }
}

}  // namespace
}  // namespace orvik::mods
