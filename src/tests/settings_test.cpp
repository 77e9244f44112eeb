#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fs/files.h"
#include "support/files.h"
#include "test_support/temp_dir.h"

namespace orvik {
namespace {

using test_support::TempDir;
using testing::contents;
using testing::write_text;

InstanceName name(std::string_view text) {
  return *InstanceName::from_str(text);
}

TEST(Settings, WritesOnlyTheLinesThatApply) {
  EXPECT_EQ(Settings{}.to_text(), "");
  Settings all{
      name("Main"), "ann smith", {name("A"), name("A"), name("B")}, NewInstanceSave::Ask, true};
  EXPECT_EQ(all.to_text(),
            "default-instance Main\nsteam-username ann smith\nfavorite A\nfavorite A\n"
            "favorite B\nnew-instance-save ask\nstay-outside-applications true\n");
  Settings link;
  link.new_instance_save = NewInstanceSave::Link;
  EXPECT_EQ(link.to_text(), "new-instance-save link\n");
}

TEST(Settings, RoundTripsThroughItsText) {
  for (const Settings& s : {
           Settings{},
           Settings{name("Main"), "ann smith", {name("A"), name("A")}, NewInstanceSave::Ask, true},
           Settings{std::nullopt, std::nullopt, {name("x y")}, NewInstanceSave::Link, false},
       }) {
    EXPECT_EQ(Settings::from_text(s.to_text()), s) << s.to_text();
  }
}

TEST(Settings, ReadsLinesLeniently) {
  Settings s = Settings::from_text(
      "# comment\n"
      "steam-username\n"  // no value: ignored
      "unknown-key 1\n"   // ignored
      "steam-username  two words \r\n"
      "stay-outside-applications yes\n"
      "default-instance First\n"
      "default-instance Second\n"
      "Favorite X\n");  // keys are case-sensitive
  EXPECT_EQ(s.steam_username, "two words");
  EXPECT_FALSE(s.stay_outside_applications);
  EXPECT_EQ(s.default_instance, name("Second"));
  EXPECT_TRUE(s.favorites.empty());
  EXPECT_EQ(Settings::from_text("stay-outside-applications true").stay_outside_applications, true);
  EXPECT_EQ(Settings::from_text("stay-outside-applications TRUE").stay_outside_applications, false);
}

// One bad line used to reset every preference, and the next save then wrote the defaults
// over the user's file.
TEST(Settings, BadLineIsSkippedAndTheOthersKept) {
  Settings s = Settings::from_text(
      "default-instance Main\n"
      "favorite CON\n"
      "favorite Good\n"
      "default-instance a/b\n"
      "new-instance-save always\n"
      "steam-username ann\n"
      "new-instance-save link\n"
      "new-instance-save Ask\n");
  EXPECT_EQ(s.default_instance, name("Main"));
  EXPECT_EQ(s.favorites, std::vector<InstanceName>{name("Good")});
  EXPECT_EQ(s.steam_username, "ann");
  EXPECT_EQ(s.new_instance_save, NewInstanceSave::Link);
}

TEST(Settings, LoadFallsBackToDefaultsLineByLine) {
  TempDir dir;
  EXPECT_EQ(Settings::load(dir / "missing"), Settings{});
  // A line that isn't UTF-8 is a bad line like any other: the rest is kept.
  write_text(dir / "settings.txt",
             "favorite A\nsteam-username \xff\nfavorite B\xE9\nnew-instance-save ask");
  Settings loaded = Settings::load(dir.path());
  EXPECT_EQ(loaded.favorites, std::vector<InstanceName>{name("A")});
  EXPECT_EQ(loaded.steam_username, std::nullopt);
  EXPECT_EQ(loaded.new_instance_save, NewInstanceSave::Ask);
  write_text(dir / "settings.txt", "favorite A\nfavorite CON\n");
  EXPECT_EQ(Settings::load(dir.path()).favorites, std::vector<InstanceName>{name("A")});
}

TEST(Settings, SaveCreatesTheFolderAndReplacesTheFileWhole) {
  TempDir dir;
  auto data = dir / "deep" / "orvik";
  Settings s;
  s.favorites = {name("A")};
  ASSERT_TRUE(s.save(data).has_value());
  EXPECT_EQ(contents(data / "settings.txt"), "favorite A\n");
  EXPECT_EQ(Settings::load(data), s);

  // A longer old file must not leave its tail behind, and no temporary stays.
  write_text(data / "settings.txt", std::string(1000, '#'));
  ASSERT_TRUE(Settings{}.save(data).has_value());
  EXPECT_EQ(contents(data / "settings.txt"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), {}), 1);
}

TEST(Settings, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  write_text(dir / "settings.txt", "favorite Old\n");
  // The disk is full when the new file is written.
  fs::ScopedFileHook full({.before = [](fs::FileOp op, const std::filesystem::path&) {
    return op == fs::FileOp::WriteAtomic ? std::make_error_code(std::errc::no_space_on_device)
                                         : std::error_code();
  }});
  Settings s;
  s.favorites = {name("New")};
  auto saved = s.save(dir.path());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), std::errc::no_space_on_device);
  EXPECT_EQ(contents(dir / "settings.txt"), "favorite Old\n");
  EXPECT_EQ(Settings::load(dir.path()).favorites, std::vector<InstanceName>{name("Old")});
}

// What stands at settings.txt and isn't a small regular file is passed over with the reason,
// and set aside whole (a link stays a link, a FIFO a FIFO) under the name given at load.
TEST(Settings, ARefusedFileIsNamedAndSetAsideWhole) {
  namespace stdfs = std::filesystem;
  using Make = void (*)(const stdfs::path& data);
  struct Case {
    const char* what;
    Make make;
    const char* reason;
    stdfs::file_type kept_as;
  };
  const Case cases[] = {
      {"a dotfiles manager's link",
       [](const stdfs::path& data) {
         write_text(data / "dotfiles/settings.txt", "favorite Mine\n");
         stdfs::create_symlink(data / "dotfiles/settings.txt", data / "settings.txt");
       },
       "not a regular file", stdfs::file_type::symlink},
      {"a FIFO",
       [](const stdfs::path& data) {
         ASSERT_EQ(::mkfifo((data / "settings.txt").c_str(), 0644), 0);
       },
       "not a regular file", stdfs::file_type::fifo},
      {"an oversized file",
       [](const stdfs::path& data) {
         write_text(data / "settings.txt", "favorite Mine\n");
         stdfs::resize_file(data / "settings.txt", fs::kOwnFileCap + 1);
       },
       "larger than 8 MiB", stdfs::file_type::regular},
      {"a folder",
       [](const stdfs::path& data) { write_text(data / "settings.txt" / "notes", "x"); },
       "not a regular file", stdfs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir.path());
    const stdfs::path file = dir / "settings.txt";
    const auto before = stdfs::symlink_status(file);
    LoadedSettings loaded = Settings::load_checked(dir.path());
    EXPECT_EQ(loaded.settings, Settings{});
    ASSERT_TRUE(loaded.refused.has_value());
    EXPECT_EQ(loaded.refused->file, file);
    EXPECT_EQ(loaded.refused->reason, c.reason);
    EXPECT_EQ(loaded.refused->aside, dir / "settings.refused.txt");
    // Loading changes nothing.
    EXPECT_EQ(stdfs::symlink_status(file).type(), before.type());

    auto moved = set_aside(*loaded.refused);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, dir / "settings.refused.txt");
    EXPECT_EQ(stdfs::symlink_status(dir / "settings.refused.txt").type(), c.kept_as);
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(file)));
    if (c.kept_as == stdfs::file_type::symlink) {
      EXPECT_EQ(stdfs::read_symlink(dir / "settings.refused.txt"), dir / "dotfiles/settings.txt");
    }
    if (c.kept_as == stdfs::file_type::regular) {
      EXPECT_EQ(stdfs::file_size(dir / "settings.refused.txt"), fs::kOwnFileCap + 1);
    }

    // Refused again: the earlier one stays where it was put.
    c.make(dir.path());
    LoadedSettings again = Settings::load_checked(dir.path());
    ASSERT_TRUE(again.refused.has_value());
    EXPECT_EQ(again.refused->aside, dir / "settings.refused-2.txt");
  }
  // A missing file is no refusal, and with nothing there nothing is moved.
  TempDir empty;
  EXPECT_FALSE(Settings::load_checked(empty.path()).refused.has_value());
  auto nothing = set_aside(RefusedSettings{empty / "settings.txt", "gone", empty / "aside"});
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(*nothing, std::nullopt);
}

}  // namespace
}  // namespace orvik
