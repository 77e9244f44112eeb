/*
 * Tests the instance list as data, as text and as pixels. The filter and sort tests feed a fixture
 * library through rows, listed, list_into and list_kept, and check the order against written lists
 * or against a plain reimplementation kept in the test. Unreadable folders come last whatever the
 * filter or sort. Further tests pin the state and mods summaries and the name shown for an
 * unreadable folder, and the last one draws the table twice, through show_cell and through
 * ordinary widgets, and compares the two pictures.
 */
#include "ui/window/instance_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

#include "format/text.h"
#include "main_screen_fixture.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/table.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace orvik::ui::window::instance_table {
namespace {

using app::mods::ModsState;
using testing::GameFiles;
using testing::MainScreenFixture;
using tovu_ui::widget::table::SortOrder;
using tovu_ui::widget::table::TableSort;

std::vector<std::string> names(const std::vector<Row>& shown) {
  std::vector<std::string> out;
  for (const Row& r : shown) out.push_back(r.name);
  return out;
}

// The parse message is fixed; tests vary the folder, whose last component becomes the row's name.
instances::InstanceError not_an_instance(std::filesystem::path folder) {
  return {instances::InstanceError::NotAnInstance{std::move(folder), ParseError("no version")}};
}

// [ filter ]

struct FilterCase {
  const char* filter;
  std::vector<std::string> shown;
};

// The filter is trimmed and lower-cased, then looked for in the lower-cased name or in the version
// text. With " 2.2 " this keeps Alpha through 2.21, delta through 12.2 and Copy of 2.2 through its
// name, but not beta at 1.22. The unreadable folder stays in the result even when nothing matches.
TEST(InstanceTableFilter, NameLowerCasedOrRawVersionText) {
  MainScreenFixture f;
  f.add({.name = "Alpha", .version = "2.21"});
  f.add({.name = "beta", .version = "1.22"});  // "1.22" holds no "2.2": a plain substring test
  f.add({.name = "delta", .version = "12.2"});
  f.add({.name = "Gamma", .version = "2.0"});
  f.add({.name = "Copy of 2.2", .version = "1.9"});
  f.add({.name = "Ünïcode", .version = "2.113"});
  f.add_broken(not_an_instance("/data/Broken"));
  const FilterCase cases[] = {
      {"", {"Alpha", "Copy of 2.2", "Gamma", "beta", "delta", "Ünïcode", "Broken"}},
      {" 2.2 ", {"Alpha", "Copy of 2.2", "delta", "Broken"}},
      {"2.0", {"Gamma", "Broken"}},
      {"ALPHA", {"Alpha", "Broken"}},
      {"PHA", {"Alpha", "Broken"}},  // a match that ends the name
      {"aMM", {"Gamma", "Broken"}},
      {"ÜNÏ", {"Ünïcode", "Broken"}},
      {"\t113\n", {"Ünïcode", "Broken"}},
      {"nothing like it", {"Broken"}},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(names(rows(f.app(), c.filter, std::nullopt)), c.shown) << '"' << c.filter << '"';
  }
}

// [ sort ]

struct SortCase {
  const char* what;
  std::optional<TableSort> sort;
  std::vector<std::string> shown;
};

// Without a sort, favourites lead and names go by byte value, so Z comes before b. A chosen column
// ignores favourites. Versions order by the digits after the dot from the left, so 2.11 comes
// before 2.2, and Z and a, both 2.2, are settled by name.
TEST(InstanceTableSort, FavouritesFirstOrTheChosenColumn) {
  MainScreenFixture f;
  f.add({.name = "a", .version = "2.2"});
  f.add({.name = "b", .version = "2.11"});
  f.add_broken(not_an_instance("/data/zz broken"));
  f.add({.name = "Z", .version = "2.2"});
  f.add({.name = "C", .version = "1.9"});
  f.app().settings.favorites = {testing::name("b"), testing::name("Z")};
  const SortCase cases[] = {
      {"no sort: favourites by byte order, then the rest",
       std::nullopt,
       {"Z", "b", "C", "a", "zz broken"}},
      {"name ascending", TableSort{0, SortOrder::Ascending}, {"C", "Z", "a", "b", "zz broken"}},
      {"name descending", TableSort{0, SortOrder::Descending}, {"b", "a", "Z", "C", "zz broken"}},
      {"version ascending, ties by name",
       TableSort{1, SortOrder::Ascending},
       {"C", "b", "Z", "a", "zz broken"}},
      {"version descending reverses the tie-break too",
       TableSort{1, SortOrder::Descending},
       {"a", "Z", "b", "C", "zz broken"}},
  };
  for (const SortCase& c : cases) {
    EXPECT_EQ(names(rows(f.app(), "", c.sort)), c.shown) << c.what;
  }
}

// Listed into a vector kept from the last pass, filtered on versions written on the stack and
// sorted by packed version and name keys, the rows are what a plain filter over the lower-cased
// name and the version's own text and a stable sort by the two-way comparisons give: duplicate
// names and versions included, and fractions and names longer than a key holds.
TEST(InstanceTableSort, KeptVectorMatchesThePlainRouteOnRandomLibraries) {
  // A fixed seed repeats the same libraries on each run, so the round number in a failure is
  // enough to find the case again.
  std::mt19937 random(1412);
  // The first seven names are short and are the ones odd rounds draw from. The last four run from
  // 15 to 18 bytes and share their first 15, so a difference at or past the sixteenth byte has to
  // decide their order.
  const char* kNames[] = {"a",
                          "B",
                          "Copy",
                          "copy",
                          "2.2 run",
                          "Ünï",
                          "Z",
                          "Sixteen bytes ok",
                          "Sixteen bytes ok!",
                          "Sixteen bytes ok 2",
                          "Sixteen bytes o"};
  // Odd rounds use the first eight. The last four share the fraction digits 123456789012 and go on
  // for 0, 1, 2 and 27 more, so cutting a fraction short would make different versions look equal.
  const char* kVersions[] = {"1.9",
                             "2.0",
                             "2.1",
                             "2.11",
                             "2.113",
                             "2.2",
                             "2.2081",
                             "10.05",
                             "2.123456789012",
                             "2.1234567890123",
                             "2.12345678901229",
                             "2.123456789012345678901234567890123456789"};
  // Entries cover trimming, case folding, matches at the end of a name, and digits deep in a
  // fraction: 890123 is found in 2.1234567890123 but not in 2.12345678901229.
  const char* kFilters[] = {"",       "2.1", "co",   " 2 ",     "ü",    "none", "0.0", "12.",
                            "890123", "py",  "COPY", "xTEEN b", "ok 2", "s o",  "a"};
  const std::optional<TableSort> kSorts[] = {
      std::nullopt, TableSort{0, SortOrder::Ascending}, TableSort{0, SortOrder::Descending},
      TableSort{1, SortOrder::Ascending}, TableSort{1, SortOrder::Descending}};
  // Declared outside the loop so list_into meets rows whose pointers belong to a fixture already
  // destroyed; it must overwrite them without reading through them.
  std::vector<Listed> reused;
  for (int round = 0; round < 120; ++round) {
    MainScreenFixture f;
    // Odd rounds have unique short names and versions a key holds, as most libraries do;
    // even rounds repeat names and versions and have long ones.
    const bool plain_names = round % 2 == 1;
    const int count = static_cast<int>(random() % 40);
    std::vector<std::string> added;
    for (int i = 0; i < count; ++i) {
      if (random() % 9 == 0) {
        f.add_broken(not_an_instance(fmt::format("/data/broken {}", i)));
        continue;
      }
      // The index makes odd-round names unique: Copy at i 3 becomes Copy3. Even rounds take names
      // as they are, duplicates included.
      added.push_back(plain_names ? fmt::format("{}{}", kNames[random() % 7], i)
                                  : kNames[random() % std::size(kNames)]);
      f.add({.name = added.back(),
             .version = kVersions[random() % (plain_names ? 8 : std::size(kVersions))]});
    }
    for (const std::string& n : added) {
      // Favourites are kept by name, so one entry marks every instance of that name, and a
      // duplicated name may be pushed twice.
      if (random() % 3 == 0) f.app().settings.favorites.push_back(testing::name(n));
    }
    const char* filter = kFilters[random() % std::size(kFilters)];
    const std::optional<TableSort> sort = kSorts[random() % std::size(kSorts)];

    // The plain route: filter, stable sort, then the unreadable folders in list order.
    const app::App& app = f.app();
    const auto favorite = [&](const instances::Instance& i) {
      return std::ranges::find(app.settings.favorites, i.name) != app.settings.favorites.end();
    };
    std::vector<Listed> plain;
    for (const app::InstanceEntry& e : app.library.instances) {
      if (!e) continue;
      const std::string wanted = format::to_lower(format::trim_white_space(filter));
      // An empty filter keeps every readable entry. The version text isn't lower-cased, just
      // searched as it stands.
      if (wanted.empty() || format::to_lower(e->name.as_str()).find(wanted) != std::string::npos ||
          e->config.version.to_string().find(wanted) != std::string::npos) {
        plain.push_back({&*e, nullptr, favorite(*e)});
      }
    }
    auto by_name = [](const Listed& a, const Listed& b) {
      return a.instance->name < b.instance->name;
    };
    auto by_version = [&](const Listed& a, const Listed& b) {
      if (a.instance->config.version != b.instance->config.version) {
        return a.instance->config.version < b.instance->config.version;
      }
      return by_name(a, b);
    };
    if (!sort) {
      // Stability decides rows with the same name and favourite flag: they stay in library order.
      std::ranges::stable_sort(plain, [&](const Listed& a, const Listed& b) {
        if (a.favorite != b.favorite) return a.favorite;
        return by_name(a, b);
      });
    } else {
      std::function<bool(const Listed&, const Listed&)> before = by_name;
      if (sort->column == 1) before = by_version;
      if (sort->order == SortOrder::Descending) {
        // Descending swaps the arguments instead of reversing an ascending result. Rows that
        // compare equal, such as two instances named Copy sorted by name, thus keep library order,
        // where a reversal would turn them round.
        std::ranges::stable_sort(plain,
                                 [&](const Listed& a, const Listed& b) { return before(b, a); });
      } else {
        std::ranges::stable_sort(plain, before);
      }
    }
    for (const app::InstanceEntry& e : app.library.instances) {
      // Appended after sorting and without asking the filter, so unreadable folders end every
      // list.
      if (!e) plain.push_back({nullptr, &e.error(), false});
    }

    // Compares pointers, not names, so two instances with equal names and versions can't stand in
    // for each other; lists of different length are unequal.
    const auto same = [](const std::vector<Listed>& a, const std::vector<Listed>& b) {
      return std::ranges::equal(a, b, [](const Listed& x, const Listed& y) {
        return x.instance == y.instance && x.error == y.error && x.favorite == y.favorite;
      });
    };
    EXPECT_TRUE(same(listed(app, filter, sort), plain)) << "round " << round;
    // Listed again into a vector that still holds the previous round's rows.
    list_into(app, filter, sort, reused);
    EXPECT_TRUE(same(reused, plain)) << "round " << round;
  }
}

// A listing kept from pass to pass is the fresh listing after any change to what its key reads:
// entries renamed, given another version, made unreadable, removed or added in place, the
// library read again into new places, the favourites, the filter and the order; and after no
// change at all.
TEST(InstanceTableSort, KeptListingFollowsEveryChangeItReads) {
  std::mt19937 random(2207);
  const char* kNames[] = {"a", "B", "Copy", "copy", "2.2 run", "Z", "Sixteen bytes ok!"};
  const char* kVersions[] = {"1.9", "2.0", "2.1", "2.11", "2.113", "2.2", "2.2081"};
  const char* kFilters[] = {"", "2.1", "co", " 2 ", "none", "a"};
  const std::optional<TableSort> kSorts[] = {
      std::nullopt, TableSort{0, SortOrder::Ascending}, TableSort{0, SortOrder::Descending},
      TableSort{1, SortOrder::Ascending}, TableSort{1, SortOrder::Descending}};
  const auto same = [](const std::vector<Listed>& a, const std::vector<Listed>& b) {
    return std::ranges::equal(a, b, [](const Listed& x, const Listed& y) {
      return x.instance == y.instance && x.error == y.error && x.favorite == y.favorite;
    });
  };
  for (int round = 0; round < 20; ++round) {
    MainScreenFixture f;
    std::vector<app::InstanceEntry>& entries = f.app().library.instances;
    const auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    for (int i = 0; i < 8; ++i) f.add({.name = pick(kNames), .version = pick(kVersions)});
    const char* filter = "";
    std::optional<TableSort> sort;
    // memo and kept belong together and live through the round's 60 steps, so a change the memo
    // misses shows up as stale rows in kept.
    ListMemo memo;
    std::vector<Listed> kept;
    for (int step = 0; step < 60; ++step) {
      // Guards the modulo against an empty list, which erasing can produce.
      const std::size_t at = entries.empty() ? 0 : random() % entries.size();
      switch (random() % 10) {
        case 0:
          // Renames in place: the entry keeps its address, so a listing that compared addresses
          // alone would miss it.
          if (!entries.empty() && entries[at]) entries[at]->name = testing::name(pick(kNames));
          break;
        case 1:
          if (!entries.empty() && entries[at]) {
            entries[at]->config.version = testing::version(pick(kVersions));
          }
          break;
        case 2:
          if (!entries.empty()) {
            // Any instance in this slot is destroyed and an error takes its place, so an old row's
            // instance pointer no longer names a live object.
            entries[at] = std::unexpected(not_an_instance(fmt::format("/data/broken {}", step)));
          }
          break;
        case 3:
          // Later entries move down one slot, so an address kept from the last step may now hold a
          // different instance.
          if (!entries.empty()) entries.erase(entries.begin() + static_cast<long>(at));
          break;
        case 4:
          if (entries.size() < 12) f.add({.name = pick(kNames), .version = pick(kVersions)});
          break;
        case 5: {
          auto& favorites = f.app().settings.favorites;
          // An empty list takes the push branch first, so pop_back is never called on it.
          if (favorites.empty() || random() % 2 == 0) {
            favorites.push_back(testing::name(pick(kNames)));
          } else {
            favorites.pop_back();
          }
          break;
        }
        case 6:
          filter = pick(kFilters);
          break;
        case 7:
          sort = pick(kSorts);
          break;
        case 8:
          // Copies the entries into new storage: names, versions and order are unchanged, yet the
          // addresses in kept are stale and have to be renewed.
          entries = std::vector<app::InstanceEntry>(entries.begin(), entries.end());
          break;
        default:
          break;
      }
      // Called after every step, including those that changed nothing, and checked against a
      // listing built from scratch.
      list_kept(f.app(), filter, sort, memo, kept);
      EXPECT_TRUE(same(kept, listed(f.app(), filter, sort)))
          << "round " << round << " step " << step;
    }
  }
}

TEST(InstanceTableRows, FavouriteAndUnreadableRows) {
  MainScreenFixture f;
  // Added first but expected last, since readable instances come before unreadable ones.
  f.add_broken(not_an_instance("/data/Broken"));
  const instances::Instance& kept = f.add({.name = "Kept", .version = "2.0"});
  f.app().settings.favorites = {testing::name("Kept")};
  const std::vector<Row> shown = rows(f.app(), "", std::nullopt);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].instance, &kept);
  EXPECT_EQ(shown[0].version, testing::version("2.0"));
  EXPECT_TRUE(shown[0].favorite);
  EXPECT_EQ(shown[0].state, "Ready");
  EXPECT_EQ(shown[1].name, "Broken");
  EXPECT_EQ(shown[1].state, "Unreadable");
  EXPECT_EQ(shown[1].mods, "");
  EXPECT_EQ(shown[1].instance, nullptr);
  EXPECT_FALSE(shown[1].version);
  EXPECT_FALSE(shown[1].active || shown[1].favorite);
}

// [ state ]

TEST(InstanceTableState, PlayingThenDownloadingThenTheGameFiles) {
  struct Case {
    const char* what;
    testing::InstanceSpec spec;
    std::function<void(MainScreenFixture&)> given;
    StateText expected;
  };
  // A running download replaces the text about unfinished files, and a game or download recorded
  // for j leaves i alone. Progress is shown as a whole percentage: 0.5 gives 50%, and 0.999, or
  // 99.9, rounds up to 100%.
  const Case cases[] = {
      {"missing", {.name = "i", .files = GameFiles::Missing}, nullptr, {"Not downloaded", false}},
      {"unfinished",
       {.name = "i", .files = GameFiles::Unfinished},
       nullptr,
       {"Unfinished download", false}},
      {"own folder", {.name = "i"}, nullptr, {"Ready", false}},
      {"outside folder",
       {.name = "i", .game_folder = "/games/GD"},
       nullptr,
       {"Ready, imported", false}},
      {"played",
       {.name = "i"},
       [](MainScreenFixture& f) { app::test::record_game(f.app(), "i"); },
       {"Playing", true}},
      {"another one played",
       {.name = "i"},
       [](MainScreenFixture& f) { app::test::record_game(f.app(), "j"); },
       {"Ready", false}},
      {"downloading, no progress yet",
       {.name = "i", .files = GameFiles::Unfinished},
       [](MainScreenFixture& f) { f.download("i"); },
       {"Downloading", true}},
      {"downloading half",
       {.name = "i", .files = GameFiles::Unfinished},
       [](MainScreenFixture& f) { f.download("i", 0.5f); },
       {"Downloading 50%", true}},
      {"downloading almost all",
       {.name = "i", .files = GameFiles::Unfinished},
       [](MainScreenFixture& f) { f.download("i", 0.999f); },
       {"Downloading 100%", true}},
      {"another one downloading",
       {.name = "i", .files = GameFiles::Missing},
       [](MainScreenFixture& f) { f.download("j", 0.5f); },
       {"Not downloaded", false}},
  };
  for (const Case& c : cases) {
    MainScreenFixture f;
    const instances::Instance& instance = f.add(c.spec);
    if (c.given) c.given(f);
    const StateText got = state_text(f.app(), instance);
    EXPECT_EQ(got.text, c.expected.text) << c.what;
    EXPECT_EQ(got.active, c.expected.active) << c.what;
  }
}

// [ mods ]

orvik::mods::GeodeMod geode_mod(bool enabled) {
  orvik::mods::GeodeMod mod;
  mod.enabled = enabled;
  return mod;
}

// The file name carries the state as well: b switched off gives b.dll.disabled, while the name
// stays b.
orvik::mods::DllMod dll(const char* name, bool enabled) {
  return {name, std::string(name) + (enabled ? ".dll" : ".dll.disabled"), enabled};
}

orvik::mods::EchoDll echo(bool enabled) {
  return {dll("Echo v1.0", enabled), true};
}

TEST(InstanceTableMods, SummaryByModState) {
  using Dlls = std::vector<orvik::mods::DllMod>;
  // Five mods of which two are enabled, the count expected in "Geode, 2 on".
  const app::mods::GeodeModList five =
      std::make_shared<const std::vector<orvik::mods::GeodeMod>>(std::vector{
          geode_mod(true), geode_mod(false), geode_mod(true), geode_mod(false), geode_mod(false)});
  struct Case {
    const char* expected;
    ModsState state;
    std::optional<orvik::mods::EchoDll> echo;
  };
  // Only enabled DLLs are counted, so a and c give 2 and a lone disabled DLL gives no count at
  // all. The flag in Dll picks between the Mega Hack and Orvik Loader names. An unreadable list
  // drops the count but keeps the loader or Geode name. Echo is added when enabled, though not
  // under Geode.
  const Case cases[] = {
      {"Geode, 2 on", {ModsState::Geode{five}}, echo(true)},
      {"Geode", {ModsState::Geode{std::unexpected("unreadable")}}, std::nullopt},
      {"Mega Hack + 2 DLL + Echo",
       {ModsState::Dll{Dlls{dll("a", true), dll("b", false), dll("c", true)}, false}},
       echo(true)},
      {"Orvik Loader + 1 DLL", {ModsState::Dll{Dlls{dll("a", true)}, true}}, std::nullopt},
      {"Mega Hack", {ModsState::Dll{Dlls{dll("a", false)}, false}}, echo(false)},
      {"Mega Hack + Echo", {ModsState::Dll{std::unexpected("unreadable"), false}}, echo(true)},
      {"Echo", {ModsState::NoLoader{true}}, echo(true)},
      {"\u2014", {ModsState::NoGeode{}}, std::nullopt},
      {"\u2014", {ModsState::MacTooOld{}}, echo(false)},
  };
  for (const Case& c : cases) {
    MainScreenFixture f;
    const instances::Instance& instance = f.add({.name = "i"});
    f.snapshot(instance, c.state).echo = c.echo;
    EXPECT_EQ(mods_text(f.app(), instance), c.expected);
  }
}

TEST(InstanceTableMods, UnreadFolderShowsADash) {
  MainScreenFixture f;
  EXPECT_EQ(mods_text(f.app(), f.add({.name = "i"})), "\u2014");
}

// [ unreadable folders ]

TEST(InstanceTableBrokenName, BestNameTheErrorOffers) {
  using E = instances::InstanceError;
  struct Case {
    E error;
    const char* expected;
  };
  // The name is the folder's last component, with a byte that isn't valid UTF-8 replaced by
  // U+FFFD; the root has no such component and gives an empty name. BadConfig supplies its own
  // name, while NotFound yields an empty one although it carries Gone.
  const Case cases[] = {
      {not_an_instance("/data/Some folder"), "Some folder"},
      {not_an_instance("/data/Bad\xff"), "Bad\uFFFD"},
      {not_an_instance("/"), ""},
      {{E::BadConfig{testing::name("Named"), ParseError("line 1: bad")}}, "Named"},
      {{E::NotFound{testing::name("Gone")}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(broken_name(c.error), c.expected);
}

// [ cells ]

// The cells as the label and canvas widgets built them: what show_cell must draw.
void widget_cell(const tovu_ui::ui::Ui& ui, const Row& row, std::uint64_t column) {
  using tovu_core::color::Color;
  using tovu_ui::layout::Size;
  const Color star = Color::from_rgba8(245, 192, 74);
  const Color muted = Color::from_rgba8(149, 149, 157);
  // Cells are one line high, so wrapping is off; without a colour the label keeps its default
  // style.
  auto line = [&](std::string_view text, std::optional<Color> color) {
    tovu_ui::widget::Label label = ui.label(text);
    label.wrap = false;
    if (color) label.own_style.color(*color);
  };
  switch (column) {
    case 0:
      if (row.favorite) {
        std::move(ui.canvas())
            .style([](tovu_ui::style::Style s) {
              return s.with_width(Size::fixed(12)).with_height(Size::fixed(12));
            })
            .node()
            .show_painted([=](tovu_ui::ui::UiCanvas& c, tovu_ui::Rect, const tovu_ui::Response&) {
              icons::draw(icons::Icon::StarFilled, c.context, c.canvas, star, 0, 0, 12);
            });
      }
      // A null instance marks an unreadable folder, whose name is drawn muted.
      line(row.name, row.instance ? std::nullopt : std::optional(muted));
      return;
    case 1:
      // Unreadable folders have no version, so neither the swatch nor the text is drawn.
      if (!row.version) return;
      std::move(ui.canvas())
          .style([&](tovu_ui::style::Style s) {
            s.background = tovu_gfx::Paint::solid(theme::era_color(*row.version));
            s.corner_radii = tovu_ui::style::Sides{2, 2, 2, 2};
            return s.with_width(Size::fixed(8)).with_height(Size::fixed(8));
          })
          .node()
          .show();
      line(row.version->to_string(), std::nullopt);
      return;
    case 2:
      line(row.mods, muted);
      return;
    case 3:
      line(row.state, row.active ? star : muted);
      return;
    default:
      return;
  }
}

TEST(InstanceTableCells, DrawnAsTheLabelAndCanvasWidgetsDrewThem) {
  MainScreenFixture f;
  for (const char* v : {"1.0", "1.9", "2.0", "2.11", "2.113", "2.2", "2.206", "2.2081"}) {
    f.add({.name = v, .version = v});
  }
  f.add({.name = "A rather long instance name that the column cuts", .version = "2.2"});
  f.add({.name = "Ünïcode", .version = "2.1", .files = GameFiles::Missing});
  f.add_broken(not_an_instance("/data/Broken"));
  f.app().settings.favorites = {testing::name("2.0"), testing::name("2.2081")};
  // Favourites 2.0 and 2.2081 lead, eight readable rows follow and Broken is last: 11 in all.
  std::vector<Row> shown = rows(f.app(), "", std::nullopt);
  ASSERT_EQ(shown.size(), 11u);
  // Rows are edited by hand to reach the active colour and a longer mods text without setting up a
  // game or snapshot.
  shown[3].active = true;
  shown[4].mods = "Geode, 3 on";

  // Shared by both routes, so columns and widths are identical and a difference in pixels comes
  // from the cells.
  auto table = [&shown](tovu_ui::ui::Ui& ui) {
    return std::move(ui.table(shown.size()))
        .column_with({"Name", tovu_ui::widget::table::ColumnWidth::fit_content(90), true, true})
        .column_with({"Version", tovu_ui::widget::table::ColumnWidth::fit_content(40), true, true})
        .column_with({"Mods", tovu_ui::widget::table::ColumnWidth::fill(1, 90), false, true})
        .column_with({"State", tovu_ui::widget::table::ColumnWidth::fill(1, 90), false, true});
  };
  auto with_widgets = [&](tovu_ui::ui::Ui& ui) {
    table(ui).show([&](const tovu_ui::ui::Ui& c, std::uint64_t r, std::uint64_t column) {
      widget_cell(c, shown[r], column);
    });
  };
  // Opens the table and walks its rows by hand, because show_cell takes the open table along with
  // the row's ui; end must come after the last cell.
  auto with_show_cell = [&](tovu_ui::ui::Ui& ui) {
    tovu_ui::widget::OpenTable open = table(ui).begin();
    for (const std::uint64_t r : open.rows()) {
      const tovu_ui::ui::Ui row = open.row(r);
      for (std::uint64_t c = 0; c < 4; ++c) show_cell(open, row, r, shown[r], c);
    }
    std::move(open).end();
  };
  std::vector<std::string> our_texts;
  std::vector<std::string> widget_texts;
  const std::vector<std::uint32_t> ours =
      testing::draw_pixels(with_show_cell, 700, 340, &our_texts);
  const std::vector<std::uint32_t> widgets =
      testing::draw_pixels(with_widgets, 700, 340, &widget_texts);
  EXPECT_TRUE(ours == widgets);
  // Named as the label widget names them, for the accessibility tree: a cell of one line is
  // named by its text itself, where the label was a text inside the cell.
  auto unroled = [](std::vector<std::string> texts) {
    // Drops everything up to the first space, so "x Ready" becomes "Ready". Without a space, find
    // gives npos, adding 1 wraps to 0 and the text is kept whole.
    for (std::string& t : texts) t.erase(0, t.find(' ') + 1);
    return texts;
  };
  EXPECT_EQ(unroled(our_texts), unroled(widget_texts));
  EXPECT_GT(our_texts.size(), 30u);
  // Not a blank picture twice: the cells drew something.
  EXPECT_GT(std::ranges::count_if(ours, [&](std::uint32_t p) { return p != ours[0]; }), 1000);
}

}  // namespace
}  // namespace orvik::ui::window::instance_table
