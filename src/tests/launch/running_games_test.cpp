/*
 * Checks that is_running_in finds a folder in a list of running ones however either side is
 * spelled: with dots, a trailing slash or through a symbolic link.
 */
#include "launch/running_games.h"

#include <gtest/gtest.h>

#include "../steam/temp_tree.h"

namespace orvik::launch {
namespace {

using orvik::fixtures::TempTree;
using Paths = std::vector<std::filesystem::path>;

TEST(IsRunningIn, ComparesResolvedFolders) {
  TempTree t;
  const auto game = t.mkdir("games/GD");
  const auto other = t.mkdir("games/Other");
  const auto link = t.link(game, "link-to-GD");
  EXPECT_FALSE(is_running_in({}, game));
  EXPECT_TRUE(is_running_in(Paths{other, game}, game));
  EXPECT_TRUE(is_running_in(Paths{t / "games/./GD"}, game));
  EXPECT_TRUE(is_running_in(Paths{game}, t / "games/Other/../GD/"));
  EXPECT_TRUE(is_running_in(Paths{link}, game));
  EXPECT_TRUE(is_running_in(Paths{game}, link));
  EXPECT_FALSE(is_running_in(Paths{other}, game));
  // Paths that cannot be resolved are compared as given, component by component.
  EXPECT_TRUE(is_running_in(Paths{"/no/such/folder"}, "/no/such//folder"));
  // A doubled slash adds no component, but a dot does, so this pair differs where the one above
  // matched.
  EXPECT_FALSE(is_running_in(Paths{"/no/such/./folder"}, "/no/such/folder"));
  // An existing parent doesn't help: with the last folder missing, the dot stays.
  EXPECT_FALSE(is_running_in(Paths{t / "games/./Missing"}, t / "games/Missing"));
}

}  // namespace
}  // namespace orvik::launch
