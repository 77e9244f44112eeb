/*
 * Pins down which installed instance a new download copies from. A version is read as a decimal
 * number, and the usable candidate at the smallest distance from the target's number wins. The
 * helpers only build values in memory, so the folders they name are not created here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/downloads/downloads.h"

namespace orvik::app::downloads {
namespace {

using instances::GameFiles;
using instances::Instance;

// "2" is version 2 with no fraction, which the game never writes.
gd::GdVersion v(std::string_view text) {
  if (text == "2") return gd::GdVersion{2, ""};
  return gd::GdVersion::from_str(text).value();
}

Instance instance(std::string_view name, std::string_view version, GameFiles files,
                  gd::GdPlatform platform = gd::GdPlatform::Windows,
                  std::optional<std::filesystem::path> outside = std::nullopt) {
  instances::InstanceConfig config{.version = v(version),
                                   .game_folder = std::move(outside),
                                   .platform = platform,
                                   .linked = false};
  // The name is dereferenced unchecked, so callers must pass one that from_str accepts.
  return Instance{*InstanceName::from_str(name), config,
                  std::filesystem::path("/data/instances") / name, files};
}

TEST(AsDecimal, ReadsTheVersionAsADecimalNumber) {
  EXPECT_EQ(as_decimal(v("2.113")), 2.113);
  EXPECT_EQ(as_decimal(v("2.2")), 2.2);
  EXPECT_EQ(as_decimal(v("2")), 2.0);
  EXPECT_EQ(as_decimal(v("1.9")), 1.9);
  // 2.2 - 2.113 is 0.087 and 2.2 - 2 is 0.2, so 2.113 counts as nearer to 2.2 than 2 does.
  EXPECT_LT(as_decimal(v("2.2")) - as_decimal(v("2.113")), as_decimal(v("2.2")) - as_decimal(v("2")));
}

TEST(SeedFor, PicksTheNearestUsableInstall) {
  const Instance target = instance("New", "2", GameFiles::Missing);
  struct Case {
    const char* what;
    std::vector<Instance> candidates;
    const char* chosen;  // nullptr: none
  };
  // Distances are taken from the target's 2.0. 1.5 and 2.5 are both 0.5 away, 2.113 (0.113) beats
  // 2.2 (0.2) although listed second, and 1.9 wins only because the two exact matches lack
  // complete files. The doubled slash in the last path shows that folders are compared as paths,
  // not as raw text.
  const std::vector<Case> cases = {
      {"a tie goes to the higher version",
       {instance("Low", "1.5", GameFiles::Present), instance("High", "2.5", GameFiles::Present)},
       "High"},
      {"nearest wins",
       {instance("Far", "2.2", GameFiles::Present), instance("Near", "2.113", GameFiles::Present)},
       "Near"},
      {"equal versions keep the first",
       {instance("First", "2.2", GameFiles::Present), instance("Second", "2.2", GameFiles::Present)},
       "First"},
      {"unfinished and missing files don't count",
       {instance("Half", "2", GameFiles::Unfinished), instance("None", "2", GameFiles::Missing),
        instance("Far", "1.9", GameFiles::Present)},
       "Far"},
      {"other platform", {instance("Mac", "2", GameFiles::Present, gd::GdPlatform::MacOs)}, nullptr},
      {"itself", {instance("New", "2", GameFiles::Present)}, nullptr},
      {"the same game folder",
       {instance("Link", "2", GameFiles::Present, gd::GdPlatform::Windows,
                 "/data/instances/New//game")},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const Instance*> pointers;
    // These point into the case's own vector, so c has to stay a reference to an element that
    // outlives the call.
    for (const Instance& i : c.candidates) pointers.push_back(&i);
    const Instance* chosen = seed_for(target, pointers);
    if (!c.chosen) {
      EXPECT_EQ(chosen, nullptr);
    } else {
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->name.as_str(), c.chosen);
    }
  }
}

}  // namespace
}  // namespace orvik::app::downloads
