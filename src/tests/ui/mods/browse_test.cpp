// The Geode index browser against a loopback Geode API, in the window.

#include "ui/mods/browse.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "../../../tests/app/mods/index_server.h"
#include "../../../tests/app/mods/mod_fixtures.h"
#include "../../../tests/app/mods/mod_sites.h"
#include "../../../tests/support/https_server.h"
#include "../support/window_harness.h"
#include "app/frame.h"
#include "app/play/coordinator.h"

namespace orvik::ui::mods {
namespace {

using app::Action;
using app::mods::EchoInstalled;
using app::mods::test::ids_between;
using app::mods::test::IndexServer;
using app::mods::test::page_of;
using orvik::mods::IndexMod;
using testing::WindowHarness;
namespace fs = std::filesystem;

// [SECTION] pure parts

TEST(GeodeIndexRows, Byline) {
  struct Case {
    IndexMod mod;
    std::string expected;
  };
  // Each part is left out when its value is empty or zero. A version gains a "v" only if it lacks
  // one, so "1.2" and "v2.0" both end up with exactly one. Downloads shorten from 1000 on: 999
  // stays whole, 1000 reads 1.0K, 12,345 reads 12.3K and 1,500,000 reads 1.5M.
  const Case cases[] = {
      {{"a", "A", {"Alk", "Bea"}, {}, "1.2", 12'345}, "v1.2 - Alk +1 - 12.3K downloads"},
      {{"a", "A", {}, {}, "v2.0", 0}, "v2.0"},
      {{"a", "A", {"Alk"}, {}, "1.0", 999}, "v1.0 - Alk - 999 downloads"},
      {{"a", "A", {}, {}, "1.0", 1'500'000}, "v1.0 - 1.5M downloads"},
      {{"a", "A", {"Alk"}, {}, "", 1000}, "Alk - 1.0K downloads"},
  };
  for (const Case& c : cases) EXPECT_EQ(byline(c.mod), c.expected);
}

TEST(GeodeIndexRows, InstallStates) {
  const std::string echo = "didaz.ovar";
  struct Case {
    const char* what;
    RowFacts facts;
    InstallState row;   // for "a.mod"
    InstallState echo;  // with another Echo build installed
  };
  // The facts are, in order, the installed ids, the id being installed, whether the game is open
  // and whether an install is running. The rows fix which fact wins: installed beats an open game,
  // and an open game beats a running install, as in "game open", where both flags are set.
  const Case cases[] = {
      {"free", {}, InstallState::Install, InstallState::Update},
      {"installing it", {{}, "a.mod", false, true}, InstallState::Installing, InstallState::Busy},
      {"installing Echo", {{}, echo, false, true}, InstallState::Busy, InstallState::Installing},
      {"installed, game open",
       {{"a.mod"}, {}, true, false},
       InstallState::Installed,
       InstallState::GameOpen},
      {"game open", {{}, {}, true, true}, InstallState::GameOpen, InstallState::GameOpen},
      {"another install", {{}, {}, false, true}, InstallState::Busy, InstallState::Busy},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_state(c.facts, "a.mod"), c.row) << c.what;
    EXPECT_EQ(echo_state(c.facts, EchoInstalled::Other, echo), c.echo) << c.what;
  }
  EXPECT_EQ(echo_state({}, EchoInstalled::Nothing, echo), InstallState::Install);
  // The matching Echo build stays Installed even with the game open and an install running, just
  // like an installed mod's row.
  EXPECT_EQ(echo_state({{}, {}, true, true}, EchoInstalled::This, echo), InstallState::Installed);
}

// An answer whose count isn't a number gives a total of 0.
TEST(GeodeIndexRows, FooterCountsNoFewerThanAreListed) {
  // The footer takes the larger of the reported total and the number listed: with three mods in
  // the list, totals of 0 and 2 both read as 3, while 45 stands.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "3 of 3 mods"}, {2, "3 of 3 mods"}, {45, "3 of 45 mods"}};
  for (const auto& [total, expected] : cases) {
    GeodeIndex index;
    index.mods.assign(3, IndexMod{});
    index.total = total;
    EXPECT_EQ(footer_text(index), expected) << total;
  }
}

// [SECTION] against the loopback API

class Browser : public ::testing::Test {
 public:
  // The test base class leaves this pure virtual. An empty body lets BrowserBuiltTwice make a
  // Browser as a plain local variable, one for each case, and the TEST_F classes override it.
  void TestBody() override {}
  // The frame after make_instance lets the library pick up the new folder; without an instance
  // listed, at(0) throws. The dialog is then set directly, not through a click, and the last frame
  // builds it for the first time.
  void open(const orvik::mods::GeodeServer& geode) {
    app::test::make_instance(h.env, "Mine", "2.2074");
    h.frame();
    const instances::Instance& mine = *h.app().library.instances.at(0);
    h.window().dialog =
        dialogs::Dialog{dialogs::GeodeBrowse{GeodeIndex::new_(mine, h.app().waker, geode)}};
    h.frame();
  }
  // Answers arrive from a job between frames, so a text that depends on one has to be waited for.
  // This gives false when frames_until gives up.
  bool shows(std::string_view text) {
    return h.frames_until([&] { return h.find(text).has_value(); });
  }
  // Selects the field's whole text before typing, so each search replaces the earlier query. The
  // frame before the click lets the browser take in the typed text. A failed ASSERT here leaves
  // only this helper, and the calling test goes on.
  void search(std::string_view text) {
    ASSERT_TRUE(h.click("Search Geode's mods"));
    h.key(U'a', testing::kCommand);
    h.type(text);
    h.frame();
    ASSERT_TRUE(h.click("Search"));
  }

  // The centre of the button named so in the same row as the text.
  tovu_core::geom::Vec2 button_beside(std::string_view text, std::string_view button) {
    const std::optional<testing::NamedRect> label = h.find(text);
    if (!label) {
      ADD_FAILURE() << "no " << text;
      return {};
    }
    std::optional<tovu_core::geom::Rect> best;
    // Rows are told apart by height alone: a button spanning y 100 to 130 counts as beside a text
    // centred anywhere from 70 to 160. When several rectangles with the name qualify, the widest
    // is taken.
    for (const testing::NamedRect& r : h.find_all(button)) {
      const float y = label->rect.center().y;
      if (r.rect.min.y - 30 <= y && y <= r.rect.max.y + 30 &&
          (!best || r.rect.width() > best->width())) {
        best = r.rect;
      }
    }
    // A missing button is recorded as a failure but doesn't stop the test, which goes on with a
    // default point.
    if (!best) ADD_FAILURE() << "no " << button << " beside " << text;
    return best ? best->center() : tovu_core::geom::Vec2{};
  }

  // Gives the open browser's own state, so the reference is good only while that dialog stays.
  // With no dialog, or a different one, callers get a shared empty index instead, which must only
  // be read, since a change would last into later calls.
  GeodeIndex& index() {
    static GeodeIndex none;
    auto* d =
        h.window().dialog ? std::get_if<dialogs::GeodeBrowse>(&h.window().dialog->value) : nullptr;
    return d ? d->index : none;
  }

  WindowHarness h;
  // Not owned, and set only by BrowserBuiltTwice, whose steps change answers midway. In the TEST_F
  // tests it stays null and a local server hides the name.
  IndexServer* server = nullptr;
};

TEST_F(Browser, PagesThroughFortyFiveMatches) {
  IndexServer server;
  // Page 1 brings m00 to m19, which is 20 mods. Page 2 brings 20 more but repeats m19, giving 39,
  // and the last six make 45.
  server.page(1, page_of(ids_between(0, 19), 45));
  // A repeated mod is added once.
  server.page(2, page_of(ids_between(19, 38), 45));
  server.page(3, page_of(ids_between(39, 44), 45));
  // Holding the answers keeps the first page under way, so the loading state can be checked
  // without a race. The release must come before the first wait for a loaded page.
  server.hold();
  open(server.server());
  EXPECT_TRUE(h.find("Geode mods for GD 2.2074"));
  EXPECT_TRUE(h.find("Loading\u2026"));
  EXPECT_FALSE(h.find("Load more"));
  server.release();

  ASSERT_TRUE(shows("20 of 45 mods"));
  EXPECT_FALSE(h.find("Loading\u2026"));
  EXPECT_TRUE(h.find("Mod m19"));
  ASSERT_TRUE(h.click("Load more"));
  ASSERT_TRUE(shows("39 of 45 mods"));
  EXPECT_EQ(h.find_all("Mod m19").size(), 1u);
  ASSERT_TRUE(h.click("Load more"));
  ASSERT_TRUE(shows("45 of 45 mods"));
  EXPECT_FALSE(h.find("Load more"));
  EXPECT_FALSE(h.find("Try again"));
  // Each entry is the page number, a bar and the query, so "2|" is page 2 with no search.
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "2|", "3|"}));
}

TEST_F(Browser, AFailedPageKeepsWhatLoadedAndIsAskedAgain) {
  IndexServer server;
  server.page(1, page_of(ids_between(0, 19), 45));
  server.page(2, R"({"error": "Rate limited", "payload": {"data": []}})");
  open(server.server());
  ASSERT_TRUE(shows("20 of 45 mods"));
  ASSERT_TRUE(h.click("Load more"));
  ASSERT_TRUE(shows("Geode's server: Rate limited"));
  EXPECT_TRUE(h.find("Mod m00"));
  // The answer is swapped before the retry. Page 2 now brings m20 to m39, all new, so 20 becomes
  // 40.
  server.page(2, page_of(ids_between(20, 39), 45));
  ASSERT_TRUE(h.click("Try again"));
  ASSERT_TRUE(shows("40 of 45 mods"));
  // A failed page doesn't move the browser on: page 2 is asked for twice and page 3 not at all.
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "2|", "2|"}));
}

TEST_F(Browser, AFailedFirstPageShowsNoStatusLine) {
  IndexServer server;
  server.page(1, R"({"error": "Rate limited", "payload": {"data": []}})");
  open(server.server());
  ASSERT_TRUE(shows("Try again"));
  // A failure must not pass for an empty result: neither the loading text nor the "No mods" text
  // may stand beside the retry button.
  EXPECT_FALSE(h.find("Loading\u2026"));
  EXPECT_FALSE(h.find("No mods for GD 2.2074."));
  server.page(1, page_of(ids_between(0, 1), 2));
  ASSERT_TRUE(h.click("Try again"));
  ASSERT_TRUE(shows("2 of 2 mods"));
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "1|"}));
}

// Each click's frame is built twice and the job the click started answers between the two
// passes: the click acts once.
TEST(BrowserBuiltTwice, OneClickAsksOnce) {
  struct Case {
    const char* what;
    std::function<void(IndexServer&)> serve;
    std::function<void(Browser&)> before;  // frames up to the click
    const char* click;
    const char* shown;  // once the click's answer is in
    std::vector<std::string> asked;
  };
  auto shows = [](Browser& b, std::string_view text) { ASSERT_TRUE(b.shows(text)) << text; };
  const std::string failed = R"({"error": "Rate limited", "payload": {"data": []}})";
  const Case cases[] = {
      {"load more",
       [](IndexServer& s) {
         s.page(1, page_of(ids_between(0, 19), 45));
         s.page(2, page_of(ids_between(19, 38), 45));
         s.page(3, page_of(ids_between(39, 44), 45));
       },
       [&](Browser& b) { shows(b, "20 of 45 mods"); },
       "Load more",
       "39 of 45 mods",
       {"1|", "2|"}},
      {"try again, failing again",
       [&](IndexServer& s) {
         s.page(1, page_of(ids_between(0, 19), 45));
         s.page(2, failed);
       },
       [&](Browser& b) {
         shows(b, "20 of 45 mods");
         ASSERT_TRUE(b.h.click("Load more"));
         shows(b, "Geode's server: Rate limited");
       },
       "Try again",
       "Geode's server: Rate limited",
       {"1|", "2|", "2|"}},
      {"try again, answered",
       [&](IndexServer& s) {
         s.page(1, page_of(ids_between(0, 19), 45));
         s.page(2, failed);
       },
       [&](Browser& b) {
         shows(b, "20 of 45 mods");
         ASSERT_TRUE(b.h.click("Load more"));
         shows(b, "Geode's server: Rate limited");
         // Only now does page 2 get a good answer, after the failure has been seen, so the retry
         // is the request that succeeds.
         b.server->page(2, page_of(ids_between(20, 39), 45));
       },
       "Try again",
       "40 of 45 mods",
       {"1|", "2|", "2|"}},
      {"search",
       [](IndexServer& s) { s.page(1, page_of(ids_between(0, 1), 2)); },
       [&](Browser& b) {
         shows(b, "2 of 2 mods");
         ASSERT_TRUE(b.h.click("Search Geode's mods"));
         b.h.type("m0");
         b.h.frame();
       },
       "Search",
       "2 of 2 mods",
       {"1|", "1|m0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the Browser so that it outlives it; the browser's jobs talk to this server.
    IndexServer server;
    c.serve(server);
    Browser b;
    b.server = &server;
    // Set before the dialog opens, so the first page's request is held to the same rule: "1|" may
    // appear once.
    b.h.twice = true;
    b.open(server.server());
    c.before(b);
    ASSERT_TRUE(b.h.click(c.click));
    // The text alone isn't enough to wait for. In the search case "2 of 2 mods" is on screen
    // before the click, as is the error in "failing again", so the job has to be over too.
    ASSERT_TRUE(b.h.frames_until([&] { return !b.index().job && b.h.find(c.shown); })) << c.shown;
    b.h.frame();
    EXPECT_EQ(server.asked(), c.asked);
  }
}

// A mod whose texts run to 100 KB each: its row lays out the first 400 characters of each
// (cut between characters, never inside one) and an ellipsis, where the row would show no more
// of it anyway. A mod with 100 developers names the first and counts 63 others, as many as the
// parser keeps.
TEST_F(Browser, RowsLayOutABoundedPartOfHugeTexts) {
  // Two-, three- and four-byte characters, so a cut by bytes lands inside one.
  std::string huge;
  while (huge.size() < 100'000) huge += " w\u00f6r\u20acd\U0001F600";
  // Works out the expected cut independently of the code under test. For "Name" plus the repeated
  // seven-character, 13-byte unit, 400 characters are 4, then 56 whole units, then 4 more, which
  // ends at byte 4 + 728 + 5 = 737.
  const auto first_400 = [](std::string_view text) {
    std::size_t chars = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
      // In UTF-8 every byte after a character's first has the form 10xxxxxx, so counting the other
      // bytes counts characters. The loop stops on the first byte of character 401, which leaves
      // the 400th whole.
      const bool lead = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
      if (lead && chars++ == 400) break;
    }
    return std::string(text.substr(0, end)) + "\u2026";
  };
  nlohmann::json mod = app::mods::test::index_mod("big");
  mod["versions"][0]["name"] = "Name" + huge;
  mod["versions"][0]["description"] = "About" + huge;
  mod["versions"][0]["version"] = "1." + std::string(100'000, '1');
  mod["developers"][0]["display_name"] = "Dev" + huge;
  nlohmann::json many = app::mods::test::index_mod("many");
  // With no downloads the byline ends at the developers, so the text looked for below is the whole
  // of it.
  many["download_count"] = 0;
  many["developers"] = nlohmann::json::array();
  for (int i = 0; i < 100; ++i) many["developers"].push_back({{"username", fmt::format("d{}", i)}});
  IndexServer server;
  server.page(1, nlohmann::json{{"payload", {{"data", {mod, many}}, {"count", 2}}}}.dump());
  open(server.server());
  ASSERT_TRUE(shows("2 of 2 mods"));

  // The huge developer name has no entry here: it follows the version in the byline, and the
  // version alone already fills the 400 characters. The "v" counts towards them, leaving 397 ones
  // after "v1.".
  for (const std::string& text :
       {"Name" + huge, "About" + huge, "v1." + std::string(100'000, '1')}) {
    // The first six bytes are plain ASCII in all three texts ("Name w", "About ", "v1.111"), so
    // this cuts no character and still tells them apart.
    const std::string start = text.substr(0, 6);
    const auto rects = h.rects();
    const auto row = std::ranges::find_if(
        rects, [&](const testing::NamedRect& r) { return r.name.starts_with(start); });
    ASSERT_NE(row, rects.end()) << start;
    EXPECT_EQ(row->name, first_400(text)) << start;
  }
  EXPECT_TRUE(h.find("v1.0.0 - d0 +63"));
}

TEST_F(Browser, SearchesStartOverAndSayWhenNothingMatches) {
  IndexServer server;
  open(server.server());
  ASSERT_TRUE(shows("No mods for GD 2.2074."));
  // Spaces around the query are dropped both in the request and in the message, while the one
  // between the words stays.
  search("  nothing here ");
  ASSERT_TRUE(shows("No mods match \"nothing here\"."));
  // A query of spaces counts as none: the browser asks for page 1 unfiltered and goes back to the
  // general message.
  search("   ");
  ASSERT_TRUE(shows("No mods for GD 2.2074."));
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"1|", "1|nothing here", "1|"}));
}

TEST_F(Browser, ClosesWhenItsInstanceGoes) {
  IndexServer server;
  open(server.server());
  ASSERT_TRUE(h.window().dialog);
  std::optional<std::string> selected;
  std::vector<Action> remove{Action{Action::DeleteInstance{app::test::name("Mine")}}};
  // The instance is deleted through the app's actions, with the dialog left alone. The browser has
  // to notice at the next frame and close itself.
  app::apply_actions(h.app(), remove, selected, [] { return true; });
  h.frame();
  EXPECT_FALSE(h.window().dialog);
}

// A browser that another dialog replaced is never built closed; reopened at once, its search
// field takes the keyboard again as on the first opening.
TEST_F(Browser, AReplacedBrowserTakesTheFocusAgainWhenReopened) {
  IndexServer server;
  open(server.server());
  // Reads through the dialog without checking that one is open, so each use comes after that is
  // known.
  auto query = [&] {
    const auto* d = std::get_if<dialogs::GeodeBrowse>(&h.window().dialog->value);
    return d ? d->index.query : "(not the browser)";
  };
  h.frame();
  h.type("first");
  h.frame();
  ASSERT_EQ(query(), "first");

  h.window().dialog = dialogs::Dialog{dialogs::Settings{}};
  h.frame();
  h.frame();
  h.key(testing::NamedKey::Escape);
  h.frame();
  // Escape closes the settings dialog, so the new browser below opens from an empty window and
  // doesn't replace another dialog.
  ASSERT_FALSE(h.window().dialog);

  const instances::Instance& mine = *h.app().library.instances.at(0);
  h.window().dialog =
      dialogs::Dialog{dialogs::GeodeBrowse{GeodeIndex::new_(mine, h.app().waker, server.server())}};
  h.frame();
  h.frame();
  // Nothing is clicked first, so the text reaches the field only if it took the focus by itself.
  // The new index starts with an empty query, hence "again" alone.
  h.type("again");
  h.frame();
  ASSERT_TRUE(h.window().dialog);
  EXPECT_EQ(query(), "again");
}

// Echo's feeds and Geode's index on one server, for an instance with the Geode loader.
class EchoBrowser : public Browser {
 protected:
  EchoBrowser() {
    h.env.options.mods.fetch_echo = true;
    h.env.options.mods.sources = sites.sources();
    orvik::mods::EchoRelease build = sites.echo_build("/files/echo.geode", "PK", "1.4");
    build.description = "Replays  your\n inputs";
    sites.echo_feeds({{"2.2074", build}}, std::nullopt);
    // The index lists Echo's own id too, so the tests can show that this entry is dropped. This
    // answer is the same whatever the query, so a.mod stays listed during a search for Echo.
    sites.hosts.answer("/v1/mods", page_of({"didaz.ovar", "a.mod", "b.installed"}, 3));
  }
  void open_with_mods() {
    app::test::make_instance(h.env, "Mine", "2.2074");
    const fs::path game = h.env.data() / "instances" / "Mine" / "game";
    app::mods::test::geode_loader(game);
    app::mods::test::geode_mod(game, "b.installed");
    h.frame();
    // Echo's releases come from their own feed. Waiting for them before the dialog opens means a
    // missing Echo row later can't be blamed on a feed still loading.
    ASSERT_TRUE(h.frames_until([&] { return h.app().mods.echo.releases() != nullptr; }));
    const instances::Instance& mine = *h.app().library.instances.at(0);
    h.window().dialog = dialogs::Dialog{
        dialogs::GeodeBrowse{GeodeIndex::new_(mine, h.app().waker, sites.sources().geode)}};
    h.frame();
  }

  app::mods::test::ModSites sites;
};

TEST_F(EchoBrowser, EchoRowForSearchesNearItsNameAndInstallButtons) {
  open_with_mods();
  ASSERT_TRUE(shows("Mod a.mod"));
  EXPECT_FALSE(h.find("Echo"));
  EXPECT_FALSE(h.find("Mod didaz.ovar")) << "Echo comes only through its own row";

  search("ECHO");
  ASSERT_TRUE(h.frames_until([&] { return h.find("Echo") && h.find("Mod a.mod"); }));
  EXPECT_TRUE(h.find("v1.4 - 127.0.0.1"));
  EXPECT_TRUE(h.find("Replays your inputs"));
  EXPECT_FALSE(h.find("Mod didaz.ovar"));
  const auto echo = h.find("Echo");
  const auto first_mod = h.find("Mod a.mod");
  ASSERT_TRUE(echo && first_mod);
  EXPECT_LT(echo->rect.min.y, first_mod->rect.min.y);
  EXPECT_TRUE(h.find("Installed")) << "b.installed is in the game folder";

  h.advance(std::chrono::milliseconds(600));
  // More than one row can have an Install button, so it is picked by its row and not by its name
  // alone.
  h.click_at(button_beside("Mod a.mod", "Install"));
  const std::vector<Action> queued = h.queued();
  ASSERT_EQ(queued.size(), 1u);
  const auto& change = std::get<Action::ChangeMods>(queued[0].value);
  EXPECT_EQ(change.name.as_str(), "Mine");
  const auto& mod = std::get<app::mods::ModChange::InstallIndexMod>(change.change.value);
  EXPECT_EQ(mod.mod_id, "a.mod");
  EXPECT_EQ(mod.mod_name, "Mod a.mod");

  // The queued install ran (the index has no such mod to download); another may start.
  ASSERT_TRUE(h.frames_until([&] { return !h.app().mods.installing(); }));
  h.frame();
  h.advance(std::chrono::milliseconds(600));
  h.click_at(button_beside("Echo", "Install"));
  ASSERT_EQ(h.queued().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::mods::ModChange::InstallEcho>(
      std::get<Action::ChangeMods>(h.queued()[0].value).change.value));

  // Clearing the search takes the Echo row away again while the index's mods stay.
  search("  ");
  ASSERT_TRUE(h.frames_until([&] { return !h.find("Echo") && h.find("Mod a.mod"); }));
}

TEST_F(EchoBrowser, AnOpenGameDisablesInstalling) {
  open_with_mods();
  ASSERT_TRUE(shows("Mod a.mod"));
  h.env.set_running_games({h.env.data() / "instances" / "Mine" / "game"});
  // The app learns of the running game some frames after it is set, so a click made earlier could
  // still queue an install.
  ASSERT_TRUE(h.frames_until([&] { return is_game_open(h.app(), *h.app().library.instances[0]); }));
  h.frame();
  // The button is still found and hit, which makes the empty queue below proof that it is disabled
  // and not that it was missed.
  ASSERT_TRUE(h.click("Install"));
  EXPECT_TRUE(h.queued().empty());
}

}  // namespace
}  // namespace orvik::ui::mods
