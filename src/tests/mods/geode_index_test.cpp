/*
 * Checks the search in Geode's index from the request it sends to the mods it returns. FakeHosts
 * serves a canned answer for "/v1/mods" and records what was asked, so one test compares request
 * targets while the others feed answers and look at the page or the error. The two tests with very
 * large answers run the search in a forked child, where memory growth and CPU time can be bounded
 * without touching the test process. The rules for a single mod are tested on index_mod directly,
 * without a server.
 */
#include "mods/geode_index.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <optional>

#include "../support/child_run.h"
#include "fake_hosts.h"
#include "mod_archives.h"
#include "mods/geode_mod_install.h"

namespace orvik::mods {
namespace {

using json = nlohmann::json;
using testing::FakeHosts;

constexpr auto v = testing::gd_version;

// The version goes out in three-digit form, 2.2 as 2.200, while the page number is passed on
// unchanged, even 0 and 4294967295. The query is trimmed, the wide space U+3000 included, and left
// out when nothing remains. It is percent-encoded, so "a&b=c" stays one value and can't add a
// parameter.
TEST(SearchGeodeIndex, AsksForOnePageMostDownloadedFirst) {
  FakeHosts hosts;
  // Registered for the path alone, so it answers whatever query string is sent; a wrong one then
  // shows in the comparison of targets, not as a 404.
  hosts.answer("/v1/mods", R"({"payload": {"data": [], "count": 0}})");
  struct Case {
    std::string_view version;
    bool mac;
    std::string_view query;
    std::uint32_t page;
    std::string expected;
  };
  const Case cases[] = {
      {"2.2", false, "", 1, "/v1/mods?gd=2.200&platforms=win&page=1&per_page=20&sort=downloads"},
      {"2.206", false, " \t\u3000 ", 0,
       "/v1/mods?gd=2.206&platforms=win&page=0&per_page=20&sort=downloads"},
      {"2.207", true, "  hello world\n", 4294967295,
       fmt::format("/v1/mods?gd=2.207&platforms={}&page=4294967295&per_page=20&sort=downloads"
                   "&query=hello%20world",
                   api_platform(true))},
      {"2.2", false, "a&b=c", 2,
       "/v1/mods?gd=2.200&platforms=win&page=2&per_page=20&sort=downloads&query=a%26b%3Dc"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    auto page = search_geode_index(v(c.version), c.mac, c.query, c.page, hosts.server());
    ASSERT_TRUE(page) << page.error().message();
    expected.push_back(c.expected);
  }
  // Comparing the whole list also proves that each search sent exactly one request, in order.
  EXPECT_EQ(hosts.targets(), expected);
}

// A developer is shown by display name, or by username when the display name is missing or isn't
// text; the entry with neither is dropped, which leaves One, u2 and u4. Name, version and
// description come from the first version listed, and the description keeps its spaces.
TEST(SearchGeodeIndex, ReadsThePage) {
  FakeHosts hosts;
  hosts.answer("/v1/mods", R"({"error": "", "payload": {"count": 57, "data": [
      {"id": "a.one", "download_count": 1200,
       "developers": [{"username": "u1", "display_name": "One"}, {"username": "u2"}, {"id": 3},
                      {"display_name": 4, "username": "u4"}],
       "versions": [{"name": "First", "version": "1.2.0", "description": "  spaced  "},
                    {"name": "Old", "version": "1.0.0"}]},
      {"id": "b.empty", "versions": []},
      {"id": "c.bare", "versions": [{"version": "0.1"}]}
  ]}})");
  auto page = search_geode_index(v("2.2"), false, "", 1, hosts.server());
  ASSERT_TRUE(page) << page.error().message();
  // The total is the server's count, not the number of mods read: 57 here, with two mods on the
  // page.
  EXPECT_EQ(page->total, 57u);
  ASSERT_EQ(page->mods.size(), 2u);
  EXPECT_EQ(page->mods[0],
            (IndexMod{"a.one", "First", {"One", "u2", "u4"}, "  spaced  ", "1.2.0", 1200}));
  // "b.empty" is skipped for having no version, so "c.bare" moves up to second place. It has no
  // name, so its id stands in.
  EXPECT_EQ(page->mods[1], (IndexMod{"c.bare", "c.bare", {}, std::nullopt, "0.1", 0}));
}

// A search in a forked child, against a server of the child's own (its threads must not cross
// the fork) that answers `body`; `first` runs in the child before the search.
testing::ChildRun search_in_child(const std::string& body, const std::function<void()>& first,
                                  const std::function<std::string(const IndexPage&)>& describe) {
  // Left empty here and filled by the setup callback, so the server's threads start on the child's
  // side of the fork.
  std::optional<FakeHosts> hosts;
  return testing::run_in_child(
      [&] {
        hosts.emplace();
        hosts->answer("/v1/mods", body);
      },
      [&] {
        first();
        auto page = search_geode_index(v("2.2"), false, "", 1, hosts->server());
        // A failed search hands back its message as the result, so the caller's comparison shows
        // the reason.
        return page ? describe(*page) : page.error().message();
      });
}

// A page of 120,000 mods where 20 were asked for keeps the first 20 it can read, and holds
// no more than those while it parses: the answer's text is about 6 MiB and is held twice, a
// parse that kept every mod would add some 70 MiB more.
TEST(SearchGeodeIndex, KeepsNoMoreThanThePageAskedFor) {
  struct Case {
    const char* what;
    int mods;
    std::size_t kept;
    std::int64_t ceiling_kib;  // peak growth allowed in the child
  };
  // 21 and 19 lie on either side of the 20 asked for: the first must lose one mod, the second must
  // keep all it has.
  const Case cases[] = {{"120,000 mods", 120'000, 20, 32 * 1024},
                        {"21 mods", 21, 20, 8 * 1024},
                        {"19 mods", 19, 19, 8 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One broken element first: the page is filled from those that can be read.
    std::string body = R"({"payload": {"count": 1, "data": [{"id": "broken"})";
    // Each element brings its own leading comma, because the broken one already opens the list.
    for (int i = 0; i < c.mods; ++i) {
      body += fmt::format(R"(,{{"id": "m{}", "versions": [{{"version": "1.0"}}]}})", i);
    }
    body += "]}}";
    const testing::ChildRun run = search_in_child(
        body, [] {},
        [](const IndexPage& page) {
          std::string ids;
          for (const IndexMod& mod : page.mods) ids += mod.id + " ";
          return ids;
        });
    testing::expect_light(run, std::string("index page of ") + c.what);
    if (testing::kMeasuresMemory) {
      EXPECT_LT(run.peak_growth_kib, c.ceiling_kib);
    }
    std::string expected;
    // For 20 kept this is "m0 " to "m19 ": the broken element takes up no place, and the order is
    // the answer's.
    for (std::size_t i = 0; i < c.kept; ++i) expected += fmt::format("m{} ", i);
    EXPECT_EQ(run.result, expected);
  }
}

// Long lists and members the page doesn't read, each in an answer near the body cap: what is
// kept stays small, and the parse is one pass. The CPU limit is many times what one pass over
// 10 MiB takes, even under the sanitizer, and far below what a pass per element takes.
TEST(SearchGeodeIndex, ParsesLongListsInOnePass) {
  struct Case {
    const char* what;
    std::string before;
    const char* element;  // repeated with its number to fill the answer
    std::string after;
    std::string expected;  // per mod: id|version|developers|first developer|last developer
  };
  const std::string mod = R"({"payload": {"count": 1, "data": [{"id": "a", )";
  // At most 64 developers are kept, d0 to d63, however many the answer lists, and of the versions
  // just the first, "0". In the last case an id that is a list costs only its own mod; "b" after
  // it is still read. Only the element goes through fmt, so its braces are doubled while before
  // and after are plain JSON.
  const Case cases[] = {
      {"developers", mod + R"("versions": [{"version": "1"}], "developers": [)",
       R"({{"username": "d{}"}})", "]}]}}",
       "a|1|64|d0|d63 "},
      {"versions", mod + R"("versions": [)", R"({{"version": "{}"}})", "]}]}}", "a|0|0|| "},
      {"members nothing reads", R"({"extra": {)", R"("k{}": {{}})",
       R"(}, "payload": {"data": [{"id": "a", "versions": [{"version": "1"}]}]}})", "a|1|0|| "},
      {"objects in a list where a text belongs",
       R"({"payload": {"data": [{"versions": [{"version": "1"}], "id": [)", "{{}}",
       R"(]}, {"id": "b", "versions": [{"version": "2"}]}]}})", "b|2|0|| "},
  };
  constexpr std::size_t kNearTheCap = 9'500'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = c.before;
    // Counting the closing part as well keeps the finished body within about one element of
    // 9,500,000 bytes, below the 10 MiB cap.
    for (int i = 0; body.size() + c.after.size() < kNearTheCap; ++i) {
      if (i > 0) body += ',';
      body += fmt::format(fmt::runtime(c.element), i);
    }
    body += c.after;
    const auto limit_cpu = [] {
      constexpr rlim_t kCpuSeconds = 30;
      // Set inside the child because the limit holds for the whole process, and a lowered hard
      // limit can't be raised again without privileges. It counts CPU time, so a busy machine
      // doesn't use it up by making the child wait.
      const rlimit cpu{kCpuSeconds, kCpuSeconds};
      ::setrlimit(RLIMIT_CPU, &cpu);
    };
    const testing::ChildRun run = search_in_child(body, limit_cpu, [](const IndexPage& page) {
      std::string mods;
      for (const IndexMod& m : page.mods) {
        const auto& d = m.developers;
        mods += fmt::format("{}|{}|{}|{}|{} ", m.id, m.version, d.size(),
                            d.empty() ? "" : d.front(), d.empty() ? "" : d.back());
      }
      return mods;
    });
    testing::expect_light(run, std::string("an answer with long ") + c.what);
    EXPECT_EQ(run.result, c.expected);
  }
}

// All these answers come with status 200, so the failure has to be found in the body. An error
// text wins even beside a well-formed payload, while an empty one counts as no error: the last
// case fails for its missing list. Messages are compared by their start because the JSON parser
// adds its own detail.
TEST(SearchGeodeIndex, AnswersThatFail) {
  struct Case {
    std::string_view name;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"not JSON", "<html>", "Geode's server: its answer isn't JSON: "},
      {"an error text", R"({"error": "Rate limited", "payload": {"data": []}})",
       "Geode's server: Rate limited"},
      {"no data, only a count", R"({"payload": {"count": 3}})",
       "Geode's server: its answer has no list of mods"},
      {"data that isn't a list", R"({"payload": {"data": {"id": "x"}}})",
       "Geode's server: its answer has no list of mods"},
      {"no payload", R"({"error": ""})", "Geode's server: its answer has no list of mods"},
  };
  for (const Case& c : cases) {
    FakeHosts hosts;
    hosts.answer("/v1/mods", c.body);
    auto page = search_geode_index(v("2.2"), false, "", 1, hosts.server());
    ASSERT_FALSE(page) << c.name;
    EXPECT_TRUE(page.error().message().starts_with(c.expected))
        << c.name << ": " << page.error().message();
  }
}

// Without an id and a version in the first entry of "versions" there is no mod; a later entry
// doesn't make up for it. Other faults only blank their own member: a missing name becomes the id,
// a blank description becomes none, and a count that isn't a non-negative integer becomes 0.
TEST(IndexMod, Rules) {
  struct Case {
    std::string_view name;
    std::string element;
    std::string expected;  // "none", or id|name|developers|description|version|count
  };
  const Case cases[] = {
      {"empty versions", R"({"id": "a", "versions": []})", "none"},
      {"versions not a list", R"({"id": "a", "versions": {"version": "1"}})", "none"},
      {"no id", R"({"versions": [{"version": "1"}]})", "none"},
      {"id not text", R"({"id": 1, "versions": [{"version": "1"}]})", "none"},
      {"no version", R"({"id": "a", "versions": [{"name": "A"}]})", "none"},
      {"only the first version counts",
       R"({"id": "a", "versions": [{"name": 1}, {"name": "B", "version": "2"}]})", "none"},
      {"blank description",
       R"({"id": "a", "versions": [{"version": "1", "name": "N", "description": " \n\t "}]})",
       "a|N||-|1|0"},
      {"empty description", R"({"id": "a", "versions": [{"version": "1", "description": ""}]})",
       "a|a||-|1|0"},
      {"negative count", R"({"id": "a", "download_count": -5, "versions": [{"version": "1"}]})",
       "a|a||-|1|0"},
      {"fractional count", R"({"id": "a", "download_count": 2.5, "versions": [{"version": "1"}]})",
       "a|a||-|1|0"},
      {"text count", R"({"id": "a", "download_count": "12", "versions": [{"version": "1"}]})",
       "a|a||-|1|0"},
      {"huge count",
       R"({"id": "a", "download_count": 18446744073709551615, "versions": [{"version": "1"}]})",
       "a|a||-|1|18446744073709551615"},
      {"developers not a list",
       R"({"id": "a", "developers": {"username": "x"}, "versions": [{"version": "1"}]})",
       "a|a||-|1|0"},
  };
  for (const Case& c : cases) {
    auto mod = index_mod(json::parse(c.element));
    std::string got = "none";
    if (mod) {
      // The dash tells an absent description from an empty one, which would give "a|a|||1|0".
      got = fmt::format("{}|{}|{}|{}|{}|{}", mod->id, mod->name, fmt::join(mod->developers, ","),
                        mod->description.value_or("-"), mod->version, mod->download_count);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(SearchGeodeIndex, TotalIsANonNegativeInteger) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"12", 12}, {"-1", 0}, {"1.5", 0}, {"\"12\"", 0}, {"null", 0},
  };
  for (auto [count, expected] : cases) {
    FakeHosts hosts;
    // The count is pasted in as raw JSON, so "\"12\"" arrives as a string and gives 0. A bad count
    // doesn't fail the search.
    hosts.answer("/v1/mods", fmt::format(R"({{"payload": {{"data": [], "count": {}}}}})", count));
    auto page = search_geode_index(v("2.2"), false, "", 1, hosts.server());
    ASSERT_TRUE(page) << count;
    EXPECT_EQ(page->total, expected) << count;
  }
}

}  // namespace
}  // namespace orvik::mods
