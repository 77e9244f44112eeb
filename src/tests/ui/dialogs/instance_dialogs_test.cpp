/*
 * Exercises the rules behind the instance dialogs by calling their helpers directly, with no
 * window open. Release lookups run against small text tables that catalog() parses, and v() makes
 * the versions to compare with. Tests that loop over cases add the case's text to each
 * expectation, so a failure names the row it came from.
 */
#include "ui/dialogs/instance_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "../../../tests/support/files.h"
#include "ui/dialogs/launcher_dialogs.h"
#include "ui/dialogs/saves.h"

namespace orvik::ui::dialogs {
namespace {

using gd::GdPlatform;

// Unwraps the parse result without looking at it first, so the literals passed here have to be
// well-formed versions.
gd::GdVersion v(std::string_view text) {
  return gd::GdVersion::from_str(text).value();
}

gd::Catalog catalog(std::string_view text) {
  return gd::Catalog::parse(text).value();
}

// 2.2 is listed for macOS alone and 2.113 for both platforms, so one table covers lookups with and
// without a Windows counterpart.
constexpr std::string_view kBoth =
    "2.206 windows 1\n2.113 windows 2\n2.206 macos 3\n2.2 macos 4\n2.113 macos 5\n";

TEST(NewInstanceStart, StartsOnWindowsAndItsNewestRelease) {
  struct Case {
    std::string_view what;
    std::string_view table;
    GdPlatform platform;
    std::optional<gd::GdVersion> version;
  };
  // With nothing but macOS releases the dialog still opens on Windows and has no version, rather
  // than switching platform to offer 2.11.
  const Case cases[] = {
      {"both platforms", kBoth, GdPlatform::Windows, v("2.206")},
      {"Windows only", "2.2 windows 1\n2.1 windows 2\n", GdPlatform::Windows, v("2.2")},
      {"macOS only", "2.11 macos 1\n", GdPlatform::Windows, std::nullopt},
      {"empty", "", GdPlatform::Windows, std::nullopt},
  };
  for (const Case& c : cases) {
    Dialog d = Dialog::new_instance(catalog(c.table));
    const auto& start = std::get<NewInstance>(d.value);
    EXPECT_EQ(start.platform, c.platform) << c.what;
    EXPECT_EQ(start.version, c.version) << c.what;
    EXPECT_EQ(start.name, "") << c.what;
    EXPECT_FALSE(start.linked) << c.what;
  }
}

TEST(NewInstanceReleases, OfferTheWindowsBuildForOldMacVersions) {
  const gd::Catalog table = catalog(std::string(kBoth) + "2.1 macos 6\n");
  struct Case {
    GdPlatform platform;
    std::optional<gd::GdVersion> version;
    bool entry;
    bool wine_entry;
  };
  // 2.113 is in both lists, so choosing it under macOS fills both entries, while choosing it under
  // Windows fills just the first.
  const Case cases[] = {
      {GdPlatform::MacOs, v("2.113"), true, true},
      {GdPlatform::MacOs, v("2.2"), true, false},
      {GdPlatform::Windows, v("2.113"), true, false},
      // A Mac build the Windows list lacks: nothing to play it through.
      {GdPlatform::MacOs, v("2.1"), true, false},
      {GdPlatform::Windows, v("2.2"), false, false},
      {GdPlatform::MacOs, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    NewInstance d{"", c.version, c.platform, false};
    Releases r = releases(table, d);
    const std::string what = c.version ? c.version->to_string() : "none";
    EXPECT_EQ(r.entry.has_value(), c.entry) << what;
    EXPECT_EQ(r.wine_entry.has_value(), c.wine_entry) << what;
    if (r.entry) {
      EXPECT_EQ(r.entry->platform, c.platform) << what;
    }
    if (r.wine_entry) {
      EXPECT_EQ(r.wine_entry->platform, GdPlatform::Windows) << what;
    }
  }
}

TEST(NewInstanceSaveChoice, OnlyAskLeavesItToTheDialog) {
  // Trying both answers shows that Link and Own override what the dialog says.
  for (bool asked : {false, true}) {
    EXPECT_TRUE(linked_for(NewInstanceSave::Link, asked));
    EXPECT_FALSE(linked_for(NewInstanceSave::Own, asked));
    EXPECT_EQ(linked_for(NewInstanceSave::Ask, asked), asked);
  }
}

TEST(NameState, TrimsThenValidates) {
  // Blank text is a state of its own: it holds no name, yet it isn't invalid either.
  EXPECT_FALSE(name_state("").has_value());
  EXPECT_FALSE(name_state(" \t ").has_value());
  EXPECT_FALSE(is_invalid(name_state("  ")));
  ASSERT_TRUE(name_state("  My 2.2 ").has_value());
  EXPECT_EQ(name_state("  My 2.2 ")->value().as_str(), "My 2.2");
  EXPECT_TRUE(is_invalid(name_state("a/b")));
  EXPECT_EQ(name_error(name_state("a/b")), "\"a/b\" can't be an instance name: can't contain /");
  EXPECT_EQ(name_error(name_state("fine")), std::nullopt);
}

TEST(RenameNewName, NeedsAChangedValidName) {
  struct Case {
    std::string text;
    std::optional<std::string> to;
  };
  // The comparison comes after trimming and minds case: "  Main " is still the current name, but
  // "main" counts as a change.
  const Case cases[] = {
      {"Main", std::nullopt}, {"  Main ", std::nullopt}, {"", std::nullopt},
      {"   ", std::nullopt},  {"Ma/in", std::nullopt},   {"main", "main"},
      {" Other ", "Other"},
  };
  for (const Case& c : cases) {
    auto to = new_name("Main", name_state(c.text));
    std::optional<std::string> got;
    if (to) got = to->as_str();
    EXPECT_EQ(got, c.to) << '"' << c.text << '"';
  }
}

TEST(DeleteText, NamesTheKeptFolderFromHome) {
  // Pins HOME so the shortening to ~ doesn't depend on the machine; /mnt/GD lies outside it and
  // stays whole.
  orvik::testing::ScopedEnv home("HOME", "/home/player");
  EXPECT_EQ(delete_text(Delete{"a", std::nullopt}), "Deletes the game files, mods and save.");
  EXPECT_EQ(delete_text(Delete{"a", "/home/player/Games/GD"}),
            "Orvik keeps the files in ~/Games/GD.");
  EXPECT_EQ(delete_text(Delete{"a", "/mnt/GD"}), "Orvik keeps the files in /mnt/GD.");
  // A link whose target can't be read is still only a link.
  EXPECT_EQ(delete_text(Delete{"a", std::nullopt, std::filesystem::path()}),
            "Removes only the link.");
}

TEST(DialogTitles, QuoteTheNameAndShowBothVersions) {
  EXPECT_EQ(rename_title("2.2"), "Rename \"2.2\"");
  EXPECT_EQ(delete_title("2.2 (2)"), "Delete \"2.2 (2)\"?");
  EXPECT_EQ(saves::backups_title("Steam"), "Save backups of \"Steam\"");
  // The version on the left isn't passed in, so these strings must change together with the
  // current version that update_title reports.
  EXPECT_EQ(update_title(update::Version{0, 2, 0}), "Orvik update (0.1.1 -> 0.2.0)");
  EXPECT_EQ(update_title(update::Version{1, 10, 3}), "Orvik update (0.1.1 -> 1.10.3)");
}

}  // namespace
}  // namespace orvik::ui::dialogs
