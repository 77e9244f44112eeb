/*
 * Checks the screen of installed Geode mods, first through its text and list helpers and then as
 * drawn in a window. The helper tests feed hand-made values through tables and need no files. The
 * window tests write mod packages into an instance's game folder, build frames until the screen
 * has read them, and then click, press keys and compare names and rectangles. Because that reading
 * takes some frames, each of them waits for a card or its switch before it acts.
 */
#include "ui/mods/geode.h"

#include "format/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../../../tests/app/mods/mod_fixtures.h"
#include "../support/focus_rings.h"
#include "../support/window_harness.h"

namespace orvik::ui::mods {
namespace {

using orvik::mods::GeodeMod;
using orvik::mods::ModTime;

GeodeMod mod(std::string id, std::string name, std::vector<std::string> developers = {},
             std::optional<std::int64_t> modified = std::nullopt, bool enabled = true,
             bool pinned = false) {
  GeodeMod m;
  m.info.id = std::move(id);
  m.info.name = std::move(name);
  m.info.developers = std::move(developers);
  if (modified) m.modified = ModTime{*modified, 0};
  m.enabled = enabled;
  m.pinned = pinned;
  return m;
}

// The sorted list holds pointers, not copies, so the mods it was made from must still be alive
// here.
std::vector<std::string> ids(const std::vector<const GeodeMod*>& mods) {
  std::vector<std::string> out;
  for (const GeodeMod* m : mods) out.push_back(m->info.id);
  return out;
}

// In the reader's order: by lower-cased name.
const std::vector<GeodeMod> kMods = {
    mod("cvolton.betterinfo", "BetterInfo", {"Cvolton"}, 300, true),
    mod("geode.node-ids", "Node IDs", {"Geode Team", "HJfod"}, 100, true),
    mod("zz.orphan", "orphan", {}, std::nullopt, false),
    mod("alk.pinned", "Pinned One", {"Alk"}, 50, false, true),
    mod("bb.same-time", "Same Time", {"bb"}, 300, false),
};

TEST(GeodeMods, OrderedFiltersAndSorts) {
  struct Case {
    const char* what;
    std::string search;
    Sort sort;
    std::vector<std::string> expected;
  };
  // The pinned mod leads in every sort, even though it is off and has the oldest time. Developers
  // compare without regard to case: "bb" comes before "Cvolton", which plain byte order would turn
  // round. Both mods dated 300 keep their list order.
  const Case cases[] = {
      {"by name, pinned first", "", Sort::Name,
       {"alk.pinned", "cvolton.betterinfo", "geode.node-ids", "zz.orphan", "bb.same-time"}},
      {"a query of spaces keeps everything", "   ", Sort::Name,
       {"alk.pinned", "cvolton.betterinfo", "geode.node-ids", "zz.orphan", "bb.same-time"}},
      {"enabled first, then by name", "", Sort::OnFirst,
       {"alk.pinned", "cvolton.betterinfo", "geode.node-ids", "zz.orphan", "bb.same-time"}},
      // Equal times keep the list's order; the pinned mod is oldest yet first; no time last.
      {"newest first", "", Sort::RecentlyUpdated,
       {"alk.pinned", "cvolton.betterinfo", "bb.same-time", "geode.node-ids", "zz.orphan"}},
      {"no developer sorts first", "", Sort::Developer,
       {"alk.pinned", "zz.orphan", "bb.same-time", "cvolton.betterinfo", "geode.node-ids"}},
      {"name, case-folded", "  BETTER ", Sort::Name, {"cvolton.betterinfo"}},
      {"any developer", "hjfod", Sort::Name, {"geode.node-ids"}},
      {"the id as written", "node-ids", Sort::Name, {"geode.node-ids"}},
      {"nothing matches", "nothing", Sort::Name, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(ordered(kMods, c.search, c.sort)), c.expected) << c.what;
  }
}

TEST(GeodeMods, IdMatchesWithoutCaseFolding) {
  // The query is lower-cased but the id is not: only its lower-case parts can match.
  const std::vector<GeodeMod> mods = {mod("Upper.case", "x")};
  EXPECT_TRUE(ordered(mods, "upper", Sort::Name).empty());
  // "R.CASE" becomes "r.case", which is found inside "Upper.case"; "upper" above fails on the
  // capital U.
  EXPECT_EQ(ids(ordered(mods, "R.CASE", Sort::Name)), std::vector<std::string>{"Upper.case"});
}

TEST(GeodeMods, Sizes) {
  // Kilobytes round up, so 1 byte reads 1 KB and 1025 bytes read 2 KB. Megabytes begin at exactly
  // 1,048,576 bytes; one byte less still reads 1024 KB.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 KB"},          {1, "1 KB"},           {1024, "1 KB"},        {1025, "2 KB"},
      {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {5'347'738, "5.1 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST(GeodeMods, Ago) {
  using std::chrono::seconds;
  const std::int64_t now = 1'700'000'000;
  const std::chrono::system_clock::time_point clock{seconds(now)};
  // Days are full spans of 86,400 seconds, not calendar days, and a time in the future counts as
  // today. From 60 days on the count is in months of 30 days: 89 days give 2 and 90 give 3.
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5000, "Today"},
      {0, "Today"},
      {86'399, "Today"},
      {86'400, "Yesterday"},
      {172'799, "Yesterday"},
      {172'800, "2 days ago"},
      {59 * 86'400, "59 days ago"},
      {60 * 86'400, "2 months ago"},
      {89 * 86'400, "2 months ago"},
      {90 * 86'400, "3 months ago"},
  };
  for (const auto& [since, text] : cases) {
    EXPECT_EQ(ago(ModTime{now - since, 0}, clock), text) << since;
  }
}

TEST(GeodeMods, BylineAndDescription) {
  orvik::mods::GeodeModInfo info;
  info.version = "v1.2.0";
  EXPECT_EQ(mod_byline(info), "v1.2.0");
  info.developers = {"Alk"};
  EXPECT_EQ(mod_byline(info), "v1.2.0 - Alk");
  info.developers = {"Alk", "Bea", "Cy"};
  EXPECT_EQ(mod_byline(info), "v1.2.0 - Alk +2");

  EXPECT_EQ(one_line("  Two\n\tlines   here \n"), "Two lines here");
  EXPECT_EQ(one_line(" \n "), "");
}

// Cut at a character's boundary, never inside one; white space that only trails is no cut.
TEST(GeodeMods, TextsCutAfterSoManyCharacters) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    std::string one_line;
    std::string first_chars;
  };
  // one_line counts after joining white space, so "  ab  cd " fits in 5 as "ab cd". first_chars
  // counts the raw text, where two spaces, "ab" and one space already use up the 5, and it marks a
  // cut even if only spaces follow. Bytes that aren't valid UTF-8 count as one character each.
  const Case cases[] = {
      {"  ab  cd ", 5, "ab cd", "  ab \u2026"},
      {"  ab  cd e", 5, "ab cd\u2026", "  ab \u2026"},
      {"ab  cd", 3, "ab\u2026", "ab \u2026"},
      {"ab cd   ", 5, "ab cd", "ab cd\u2026"},
      {"h\u00e9llo", 2, "h\u00e9\u2026", "h\u00e9\u2026"},
      {"\U0001F600\U0001F600", 1, "\U0001F600\u2026", "\U0001F600\u2026"},
      {"a\xff\xfe" "b", 3, "a\xff\xfe\u2026", "a\xff\xfe\u2026"},
      {"abc", 3, "abc", "abc"},
      {"", 0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(one_line(c.text, c.max_chars), c.one_line) << c.text;
    EXPECT_EQ(first_chars(c.text, c.max_chars), c.first_chars) << c.text;
  }
}

// [SECTION] the screen in the window

using testing::WindowHarness;
namespace fs = std::filesystem;

class GeodeScreen : public ::testing::Test {
 protected:
  // The game, the loader and three mods are on disk before the first frame, so the first reading
  // finds them all.
  GeodeScreen() {
    app::test::make_instance(h.env, "Mine", "2.2074");
    app::mods::test::game_exe(game());
    app::mods::test::geode_loader(game());
    for (const char* name : {"Alpha", "Beta", "Gamma"}) add(name);
  }
  fs::path game() const { return h.env.data() / "instances" / "Mine" / "game"; }
  // The id, and with it the file name, comes from the lower-cased name: "Beta" is e2e.beta in
  // e2e.beta.geode. Adding the same name again therefore brings back the same mod.
  void add(std::string name) {
    app::mods::test::geode_mod(game(), "e2e." + format::to_lower(name), "1.0.0", name);
  }
  // Reads the mods again at the next frame.
  void reread() {
    h.app().mods.force_refresh();
    h.frame();
    h.frame();
  }
  // A missing card fails the test but yields an empty rectangle, so the comparisons after it still
  // run.
  tovu_core::geom::Rect card(std::string_view name) {
    std::optional<testing::NamedRect> r = h.find(name);
    EXPECT_TRUE(r) << name;
    return r ? r->rect : tovu_core::geom::Rect{};
  }

  WindowHarness h;
};

TEST_F(GeodeScreen, ThreeModsMakeTwoRowsWithAnEmptyHalf) {
  ASSERT_TRUE(h.frames_until([&] { return h.find("Load Gamma").has_value(); }));
  EXPECT_TRUE(h.find("3 of 3 on"));
  const auto alpha = card("Alpha");
  const auto beta = card("Beta");
  const auto gamma = card("Gamma");
  EXPECT_EQ(alpha.min.y, beta.min.y);
  EXPECT_LT(alpha.max.x, beta.min.x);
  EXPECT_GT(gamma.min.y, alpha.max.y);
  EXPECT_EQ(gamma.min.x, alpha.min.x);
  EXPECT_EQ(gamma.width(), alpha.width()) << "the last card keeps half the width";
}

TEST_F(GeodeScreen, AnOpenGameLocksSwitchesAndPins) {
  ASSERT_TRUE(h.frames_until([&] { return h.find("Load Alpha").has_value(); }));
  ASSERT_TRUE(h.click("Load Alpha"));
  // Shows first that a click on the switch does something, so the empty queues below mean a lock
  // and not a missed click.
  ASSERT_EQ(h.actions().size(), 1u) << "the switch works while the game is closed";

  h.env.set_running_games({game()});
  // Waits until the screen itself says that the game is open. Only the ending is compared, so the
  // counts before it don't matter.
  ASSERT_TRUE(h.frames_until([&] {
    return std::ranges::any_of(h.rects(), [](const testing::NamedRect& r) {
      return r.name.ends_with(" on. Close the game to change them");
    });
  }));
  ASSERT_TRUE(h.click("Load Alpha"));
  EXPECT_TRUE(h.queued().empty());
  ASSERT_TRUE(h.click("Pin to the top"));
  EXPECT_TRUE(h.queued().empty());
}

// A card and its pin take the focus like buttons, and show it as buttons do.
TEST_F(GeodeScreen, TabFocusShowsTheButtonsRingOnCardsAndPins) {
  ASSERT_TRUE(h.frames_until([&] { return h.find("Load Gamma").has_value(); }));
  const std::vector<std::string> names{"Alpha", "Pin to the top"};
  // The result equals the names only if both controls showed the ring, the card before its pin.
  EXPECT_EQ(testing::tab_through_rings(h, names), names);
}

TEST_F(GeodeScreen, TheSheetGoesAndComesBackWithItsMod) {
  ASSERT_TRUE(h.frames_until([&] { return h.find("Beta").has_value(); }));
  ASSERT_TRUE(h.click("Beta"));
  h.frame();
  ASSERT_TRUE(h.find("Mod details"));
  EXPECT_TRUE(h.find("e2e.beta"));

  // Removing the file stands for a mod that disappears while its sheet is open; the sheet must
  // close without a click.
  fs::remove(game() / "geode/mods/e2e.beta.geode");
  reread();
  EXPECT_FALSE(h.find("Mod details"));
  add("Beta");
  reread();
  EXPECT_TRUE(h.find("Mod details")) << "the open sheet is remembered for its id";

  // Closing by hand, unlike the mod's disappearance, ends the sheet although the mod is still
  // there.
  h.key(testing::NamedKey::Escape);
  h.frame();
  h.frame();
  EXPECT_FALSE(h.find("Mod details"));
}

}  // namespace
}  // namespace orvik::ui::mods
