/*
 * Checks which label, tooltip and click the play button offers in each state of the app. Every
 * table row starts from a new fixture: its function changes the app and returns the selected
 * instance, play turns both into an Offer, and the offer is compared with the row. Three states
 * have tests of their own below the table, because they need a path known only at run time, an app
 * without a data folder, or a Wine setup that is kept running.
 */
#include "ui/play_button.h"

#include <gtest/gtest.h>

#include <functional>

#include "window/main_screen_fixture.h"

namespace orvik::ui::play_button {
namespace {

using testing::describe;
using testing::GameFiles;
using testing::GdPlatform;
using testing::HeldWineSetup;
using testing::MainScreenFixture;

struct Case {
  const char* what;
  // Sets the controller up and returns the selected instance (null: none).
  std::function<const instances::Instance*(MainScreenFixture&)> given;
  const char* label;
  std::string tooltip;
  // The click in the words of describe, where "none" stands for an offer that does nothing when
  // pressed.
  const char* click;
};

// GoogleTest finds this by the namespace of Case and names the row in a failure; otherwise it
// would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class PlayRows : public ::testing::TestWithParam<Case> {};

TEST_P(PlayRows, LabelTooltipAndClick) {
  MainScreenFixture f;
  // Must run before play, which reads the state that this call sets up. The instance belongs to
  // the fixture and lives as long as it does.
  const instances::Instance* selected = GetParam().given(f);
  const Offer offer = play(f.app(), selected);
  EXPECT_EQ(offer.label, GetParam().label);
  EXPECT_EQ(offer.tooltip, GetParam().tooltip);
  EXPECT_EQ(describe(offer.click), GetParam().click);
}

const instances::Instance* present(MainScreenFixture& f) {
  return &f.add({.name = "2.2"});
}
const instances::Instance* missing(MainScreenFixture& f) {
  return &f.add({.name = "2.2", .files = GameFiles::Missing});
}

INSTANTIATE_TEST_SUITE_P(
    , PlayRows,
    ::testing::Values(
        Case{"nothing selected", [](MainScreenFixture&) { return nullptr; }, "Play",
             "Make an instance first", "none"},
        Case{"any game running, whichever instance is selected",
             [](MainScreenFixture& f) {
               // The running game is "Other" while "2.2" is selected: the tooltip names the one
               // that is open, and the selected one can't be started beside it.
               f.add({.name = "Other"});
               app::test::record_game(f.app(), "Other");
               return present(f);
             },
             "Playing", "Other is open", "none"},
        Case{"ready through Proton",
             [](MainScreenFixture& f) {
               // A Proton path is enough to play; without it the same instance gets the Wine setup
               // offer of the next row.
               f.app().play.environment.proton = f.harness.scratch() / "proton";
               return present(f);
             },
             "Play", "", "play 2.2"},
        Case{"Wine not set up", present, "Set up", "Set up Wine to play Windows builds",
             "Wine setup for 2.2"},
        Case{"pre-2.2 macOS build",
             [](MainScreenFixture& f) {
               return &f.add({.name = "Mac", .version = "2.1", .platform = GdPlatform::MacOs});
             },
             "Play", "Pre-2.2 mac builds are encrypted. Use a Windows instance of 2.1", "none"},
        Case{"DepotDownloader being fetched",
             [](MainScreenFixture& f) {
               // The download is waiting for its tool here, so the button reports the tool and not
               // the game's own progress.
               f.app().downloads.tool_fetch = app::downloads::WaitingDownload{
                   testing::name("2.2"), std::nullopt, std::nullopt};
               return missing(f);
             },
             "Preparing", "Getting DepotDownloader", "none"},
        Case{"this instance downloading",
             [](MainScreenFixture& f) {
               f.download("2.2", 0.5f);
               return missing(f);
             },
             "Downloading", "", "none"},
        Case{"another instance downloading",
             [](MainScreenFixture& f) {
               // A download of any other instance blocks this one, and the label stays "Download"
               // because nothing of this one is on its way.
               f.download("Other");
               return missing(f);
             },
             "Download", "Another download is running", "none"},
        Case{"DepotDownloader there, Steam user remembered",
             [](MainScreenFixture& f) {
               // With the tool in place the tooltip names the Steam user. When the tool still has
               // to be fetched, as in a later row, it leaves the name out, though the click is the
               // same.
               f.app().downloads.tool = "/tools/DepotDownloader";
               f.app().settings.steam_username = "alice";
               return missing(f);
             },
             "Download", "Download 2.2 as alice", "download 2.2"},
        Case{"DepotDownloader there, no Steam user: unfinished asks to sign in",
             [](MainScreenFixture& f) {
               // Unfinished files change only the label. Without a remembered user the click leads
               // to the sign-in first, as it does for missing files.
               f.app().downloads.tool = "/tools/DepotDownloader";
               return &f.add({.name = "2.2", .files = GameFiles::Unfinished});
             },
             "Finish download", "Sign in to Steam to download 2.2", "sign in for 2.2"},
        Case{"DepotDownloader fetchable, Steam user remembered",
             [](MainScreenFixture& f) {
               f.app().settings.steam_username = "alice";
               return missing(f);
             },
             "Download", "Download 2.2", "download 2.2"},
        Case{"DepotDownloader fetchable, no Steam user", missing, "Download", "Download 2.2",
             "sign in for 2.2"}));

// The last row names the tools folder, which lies in the scratch data folder.
TEST(PlayButton, MissingDepotDownloaderNamesTheToolsFolder) {
  MainScreenFixture f;
  // This is the only difference from the table's last row: with no tools folder set,
  // DepotDownloader can't be fetched, and the sign-in offer gives way to a hint with no click.
  f.app().downloads.tools_dir.reset();
  const Offer offer = play(f.app(), missing(f));
  EXPECT_EQ(offer.tooltip,
            "DepotDownloader not found, put it in " + (f.harness.data() / "tools").string());
  EXPECT_FALSE(offer.click);
}

TEST(PlayButton, WithoutDataFolderOrDepotDownloaderNothingCanStart) {
  app::test::FrameHarness unset(app::test::FrameHarness::Home::Unset);
  // The instance is made by hand, as there is no data folder to add it to. The tooltip then has no
  // folder to name and ends after "not found".
  const instances::Instance instance =
      testing::make_instance({.name = "2.2", .files = GameFiles::Missing}, "/nowhere");
  const Offer offer = play(unset.app(), &instance);
  EXPECT_EQ(offer.label, "Download");
  EXPECT_EQ(offer.tooltip, "DepotDownloader not found");
  EXPECT_FALSE(offer.click);
}

TEST(PlayButton, WineSetupUnderWayShowsItsProgress) {
  MainScreenFixture f;
  HeldWineSetup held;
  // The held work has to be in the options before start_setup, which would otherwise run the usual
  // setup. While it is held, the button keeps showing the step under way.
  f.harness.options.wine.setup = held.work();
  ASSERT_EQ(f.app().wine.start_setup(f.app().activity), std::nullopt);
  const Offer offer = play(f.app(), present(f));
  EXPECT_EQ(offer.label, "Setting up");
  EXPECT_EQ(offer.tooltip, "Making Orvik's Wine folder\u2026");
  EXPECT_FALSE(offer.click);
}

}  // namespace
}  // namespace orvik::ui::play_button
