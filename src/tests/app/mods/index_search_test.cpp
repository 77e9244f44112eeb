// The Geode index search without a window: pages, failures and queries.

#include "app/mods/index_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../mods/mod_archives.h"
#include "../../support/counting_waker.h"
#include "format/shown_text.h"
#include "index_server.h"

namespace orvik::app::mods {
namespace {

using test::ids_between;
using test::IndexServer;
using test::page_of;

// Carries an error next to a well-formed empty payload. The error has to win, or the reply would
// pass for a search that found nothing.
const std::string kRateLimited = R"({"error": "Rate limited", "payload": {"data": []}})";

class IndexSearch : public ::testing::Test {
 protected:
  // Waits for the page asked for and takes it.
  void settle(GeodeIndex& index) {
    // ASSERT in a helper only returns from the helper, so after a failure here the test body still
    // goes on.
    ASSERT_TRUE(index.job);
    ASSERT_TRUE(wakes.wait_for(++wakes_taken));
    ASSERT_TRUE(index.collect());
    EXPECT_FALSE(index.job);
  }
  // The first page is requested here, so a test has to give the server its page 1 before calling
  // this. A page without a body is answered as an empty result with a total of 0.
  GeodeIndex open() {
    const instances::InstanceConfig config{.version = orvik::testing::gd_version("2.2074"),
                                           .game_folder = std::nullopt,
                                           .platform = gd::GdPlatform::Windows,
                                           .linked = false};
    const instances::Instance instance{*InstanceName::from_str("Mine"), config,
                                       "/no/such/instance"};
    return GeodeIndex::new_(instance, wakes.waker(), server.server());
  }
  std::vector<std::string> ids(const GeodeIndex& index) {
    std::vector<std::string> out;
    for (const orvik::mods::IndexMod& mod : index.mods) out.push_back(mod.id);
    return out;
  }

  IndexServer server;
  orvik::testing::CountingWaker wakes;
  // wait_for takes the total number of wake-ups since the start, not the number still to come.
  // Each settle therefore waits for one more than the last, and must be called once per request.
  int wakes_taken = 0;
};

// Page 2 starts with m19, which page 1 already brought, so it adds 19 mods and not 20: 20 + 19 =
// 39, and the last six make 45.
TEST_F(IndexSearch, PagesUntilAllAreInAndKeepsARepeatedModOnce) {
  server.page(1, page_of(ids_between(0, 19), 45));
  server.page(2, page_of(ids_between(19, 38), 45));
  server.page(3, page_of(ids_between(39, 44), 45));
  GeodeIndex index = open();
  EXPECT_FALSE(index.collect()) << "nothing arrived yet";
  settle(index);
  EXPECT_EQ(index.mods.size(), 20u);
  EXPECT_EQ(index.total, 45u);
  EXPECT_TRUE(index.has_more());

  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  EXPECT_EQ(ids(index), ids_between(0, 38)) << "m19 came twice";
  EXPECT_TRUE(index.has_more());

  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  EXPECT_EQ(ids(index), ids_between(0, 44));
  EXPECT_FALSE(index.has_more());
  EXPECT_FALSE(index.error);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "2|", "3|"}));
}

// The index says it holds more than its pages bring: paging stops at the pages that cover it.
TEST_F(IndexSearch, StopsAtThePagesTheTotalCovers) {
  // A total of 25 at 20 mods a page needs two pages. Page 2 brings only repeats, so the list stays
  // at 20. If has_more compared the list's length with the total, it would stay true forever.
  server.page(1, page_of(ids_between(0, 19), 25));
  server.page(2, page_of(ids_between(0, 4), 25));
  GeodeIndex index = open();
  settle(index);
  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  EXPECT_EQ(index.mods.size(), 20u);
  EXPECT_FALSE(index.has_more());
}

TEST_F(IndexSearch, AFailedPageKeepsWhatLoadedAndIsAskedAgain) {
  server.page(1, kRateLimited);
  GeodeIndex index = open();
  settle(index);
  EXPECT_EQ(index.error, "Geode's server: Rate limited");
  // The page number only moves on success, so page + 1 asks for the failed page again. That is why
  // the server sees "1|" twice and later "2|" twice.
  EXPECT_EQ(index.page, 0u);

  server.page(1, page_of(ids_between(0, 19), 45));
  server.page(2, kRateLimited);
  index.load_page(index.page + 1, wakes.waker());
  EXPECT_FALSE(index.error) << "a new request clears the old failure";
  settle(index);
  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  EXPECT_EQ(index.error, "Geode's server: Rate limited");
  EXPECT_EQ(index.mods.size(), 20u);
  EXPECT_EQ(index.total, 45u);

  server.page(2, page_of(ids_between(20, 39), 45));
  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  EXPECT_FALSE(index.error);
  EXPECT_EQ(index.mods.size(), 40u);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "1|", "2|", "2|"}));
}

// A server's error of any size becomes at most a shown line's worth, capitalised.
TEST_F(IndexSearch, AHugeErrorIsShortened) {
  // The limit holds for the whole message, the "Geode's server: " prefix included.
  server.page(1, R"({"error": ")" + std::string(200'000, 'x') + R"("})");
  GeodeIndex index = open();
  settle(index);
  ASSERT_TRUE(index.error);
  EXPECT_TRUE(index.error->starts_with("Geode's server: xxx"));
  EXPECT_LE(index.error->size(), format::kShownTextCap);
}

TEST_F(IndexSearch, ASearchStartsOverWithTheTrimmedQuery) {
  server.page(1, page_of(ids_between(0, 19), 45));
  GeodeIndex index = open();
  settle(index);
  index.load_page(index.page + 1, wakes.waker());
  settle(index);
  ASSERT_EQ(index.page, 2u);

  // The server picks its reply by page number alone, so this empty page answers both searches
  // below, whatever their query.
  server.page(1, page_of({}, 0));
  index.query = " \t nothing here  ";
  index.search(wakes.waker());
  // Checked before settle: search itself trims the query and drops the old mods and total, so
  // results of the previous query don't stay while the new page loads.
  EXPECT_EQ(index.searched, "nothing here");
  EXPECT_TRUE(index.mods.empty());
  EXPECT_EQ(index.total, 0u);
  settle(index);
  EXPECT_EQ(index.page, 1u);
  EXPECT_FALSE(index.has_more());

  index.query = "   ";
  index.search(wakes.waker());
  // A query of only spaces trims to an empty one, which asks for the unfiltered first page just as
  // opening does.
  EXPECT_EQ(index.searched, "");
  settle(index);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "2|", "1|nothing here", "1|"}));
}

}  // namespace
}  // namespace orvik::app::mods
