/*
 * Checks, without opening a window, the two steps behind the add-existing form: parse_folder turns
 * typed text into a path, and describe turns a look at that folder into a status line and a
 * recognized flag.
 */
#include "ui/dialogs/add_existing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../../../tests/instances/game_builds.h"
#include "test_support/temp_dir.h"

namespace orvik::ui::dialogs::add_existing {
namespace {

namespace fs = std::filesystem;

// GeometryDash.exe of 2.2074, a build the table lists.
constexpr std::uint32_t kStamp2_2074 = 1731376950;

TEST(AddExistingFolder, ResolvesTildeAgainstHome) {
  const fs::path home = "/home/player";
  struct Case {
    std::string text;
    std::optional<fs::path> home;
    std::optional<fs::path> path;
  };
  // Blank text gives no path, and "~" without a home stays literal. Extra slashes after "~" must
  // go before joining, because home / "/Games" is just "/Games". A trailing slash counts, since
  // fs::path compares "Games/" and "Games" as different.
  const Case cases[] = {
      {"", home, std::nullopt},
      {"  \t", home, std::nullopt},
      {"~/Games/GD-2.113", home, "/home/player/Games/GD-2.113"},
      {"~//Games", home, "/home/player/Games"},
      {" ~///Games/ ", home, "/home/player/Games/"},
      {"~", home, "/home/player"},
      {"~", std::nullopt, "~"},
      {"~/Games", std::nullopt, "~/Games"},
      {"/mnt/GD", home, "/mnt/GD"},
      {"Games/GD", home, "Games/GD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_folder(c.text, c.home), c.path) << '"' << c.text << '"';
  }
}

TEST(AddExistingFolder, StatusTellsWhatTheFolderHolds) {
  test_support::TempDir t;
  orvik::testing::write_bytes(t / "gd" / "GeometryDash.exe", orvik::testing::pe_file(kStamp2_2074));
  orvik::testing::write_bytes(t / "odd" / "GeometryDash.exe", orvik::testing::pe_file(7));
  fs::create_directories(t / "empty");

  // A null look gives the neutral prompt; an empty folder below still has a look, so it gets the
  // "No GeometryDash.exe" text instead.
  Recognition none = describe(nullptr);
  EXPECT_EQ(none.status, "GD folder");
  EXPECT_FALSE(none.recognized);

  struct Case {
    const char* folder;
    const char* status;
    bool recognized;
  };
  const Case cases[] = {
      {"gd", "Geometry Dash 2.2074", true},
      {"empty", "No GeometryDash.exe or Geometry Dash.app here", false},
      {"odd", "Unknown build (timestamp 7)", false},
  };
  for (const Case& c : cases) {
    // describe takes a pointer, so the look is a named local that outlives the call.
    const app::FolderLook look{t / c.folder, instances::recognize_install(t / c.folder)};
    const Recognition r = describe(&look);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.recognized, c.recognized) << c.folder;
  }
}

}  // namespace
}  // namespace orvik::ui::dialogs::add_existing
