/*
 * Checks the text form of an instance's config, one setting per line, in both directions. to_text
 * writes the lines in a fixed order, and from_text accepts them in any order, along with comments,
 * blank lines and stray spaces. A game folder turns the save mode to linked unless a save line
 * says otherwise. Rejected texts are compared by their message through error_of.
 */
#include "instances/config.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::instances {
namespace {

using gd::GdPlatform;
using gd::GdVersion;

GdVersion v(std::string_view text) {
  return *GdVersion::from_str(text);
}

std::string error_of(std::string_view text) {
  auto config = InstanceConfig::from_text(text);
  EXPECT_FALSE(config.has_value()) << text;
  return config ? std::string() : config.error().message();
}

TEST(InstanceConfig, WritesItsLinesInOrder) {
  InstanceConfig own{v("2.2081"), std::nullopt, GdPlatform::MacOs, false};
  EXPECT_EQ(own.to_text(), "version 2.2081\nplatform macos\nsave own\n");
  // with_game_folder also sets linked, over the false given here. The folder is written without
  // quotes, spaces and all.
  InstanceConfig imported =
      InstanceConfig{v("2.200"), {}, GdPlatform::Windows, false}.with_game_folder(
          "/home/ann/My Games/GD");
  EXPECT_TRUE(imported.linked);
  EXPECT_EQ(imported.to_text(),
            "version 2.2\nplatform windows\ngame-folder /home/ann/My Games/GD\nsave linked\n");
}

TEST(InstanceConfig, RoundTripsThroughItsText) {
  // The second and third configs have the save mode that their folder alone would not give, so
  // they survive the trip just because the save line is written and read.
  for (const InstanceConfig& config : {
           InstanceConfig{v("2.0"), std::nullopt, GdPlatform::Windows, false},
           InstanceConfig{v("1.9"), std::nullopt, GdPlatform::MacOs, true},
           InstanceConfig{v("2.2074"), std::filesystem::path("/a b/c"), GdPlatform::MacOs, false},
           InstanceConfig{v("2.113"), std::filesystem::path("x"), GdPlatform::Windows, true},
       }) {
    EXPECT_EQ(InstanceConfig::from_text(config.to_text()), config) << config.to_text();
  }
}

TEST(InstanceConfig, SaveModeDefaultsFromTheGameFolder) {
  auto own = InstanceConfig::from_text("version 2.2\nplatform Windows\n");
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(*own, (InstanceConfig{v("2.2"), std::nullopt, GdPlatform::Windows, false}));
  // The extra space after the key, the one at the end and the carriage return are dropped; the
  // space inside the path stays.
  auto linked = InstanceConfig::from_text(
      "version 2.200\r\nplatform windows\r\ngame-folder  /x/My Games \r\n");
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(linked->linked);
  EXPECT_EQ(linked->game_folder, std::filesystem::path("/x/My Games"));
  EXPECT_EQ(linked->version, v("2.2"));
  // The save line comes before the folder here, so a folder read later must not turn an explicit
  // own into linked.
  auto explicit_own =
      InstanceConfig::from_text("save own\ngame-folder /x\nversion 2.2\nplatform macos");
  ASSERT_TRUE(explicit_own.has_value());
  EXPECT_FALSE(explicit_own->linked);
  // A repeated setting is no error; the last one counts.
  auto later_wins =
      InstanceConfig::from_text("version 1.9\nversion 2.1\nplatform macos\nplatform windows");
  EXPECT_EQ(later_wins->version, v("2.1"));
  EXPECT_EQ(later_wins->platform, GdPlatform::Windows);
}

TEST(InstanceConfig, RejectsWithLineNumbers) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Missing settings have no line to name, and version is reported before platform. Keys and save
  // values are case sensitive, unlike platform names. A value runs to the end of its line, so "2.2
  // beta" is quoted whole.
  for (const Case& c : {
           Case{"", "missing version"},
           Case{"# only a comment\n\n", "missing version"},
           Case{"version 2.2\n", "missing platform"},
           Case{"platform macos\n", "missing version"},
           Case{"version 2.2\nplatform macos\nsave Linked\n",
                "line 3: save is \"Linked\", not linked or own"},
           Case{"version\n", "line 1: \"version\" has no value"},
           Case{"  version  \t\n", "line 1: \"version\" has no value"},
           Case{"# c\nversion 2.2\n\nVersion 2.2\n", "line 4: unknown setting \"Version\""},
           Case{"version 2.2 beta\n", "line 1: \"2.2 beta\" isn't a GD version"},
           Case{"version 2.2\nplatform linux\n", "line 2: unknown platform \"linux\""},
       }) {
    EXPECT_EQ(error_of(c.text), c.error) << c.text;
  }
}

// A game folder of millions of path parts would be joined to other paths on every refresh of
// the window; the system takes none of PATH_MAX (4096) bytes or more anyway.
TEST(InstanceConfig, GameFolderNoLongerThanTheSystemTakes) {
  const std::string head = "version 2.2\nplatform windows\ngame-folder ";
  // A slash and 4094 letters make 4095 bytes, the longest folder accepted.
  const std::string longest = "/" + std::string(4094, 'g');
  ASSERT_EQ(longest.size(), 4095u);
  auto read = InstanceConfig::from_text(head + longest + "\n");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->game_folder, longest);

  std::string parts;
  while (parts.size() < 1'000'000) parts += "/a";
  // The first folder is 4096 bytes, one too many; the second is a million bytes in half a million
  // parts.
  for (const std::string& folder : {longest + "g", parts}) {
    EXPECT_EQ(error_of(head + folder + "\nsave own\n"),
              "line 3: game-folder is longer than 4095 bytes");
  }
}

}  // namespace
}  // namespace orvik::instances
