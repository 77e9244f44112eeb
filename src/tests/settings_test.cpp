#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "fs/files.h"
#include "support/child_run.h"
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

// Loads in a forked child under a special file's deadline: a FIFO at the file's name must never
// block the read, and if it did, the test fails instead of hanging. The result as text: whether
// the settings were the defaults, then the refusal's reason and set-aside name.
std::string load_within_seconds(const std::filesystem::path& data) {
  const testing::ChildRun run = testing::run_in_child(
      [] {},
      [&] {
        LoadedSettings loaded = Settings::load_checked(data);
        std::string out = loaded.settings == Settings{} ? "defaults" : "settings";
        if (loaded.refused) {
          out += " | " + loaded.refused->file.filename().string() + " | " + loaded.refused->reason +
                 " | " + loaded.refused->aside.filename().string();
        }
        return out;
      },
      testing::kSpecialFileDeadline);
  EXPECT_TRUE(run.finished) << "loading got stuck";
  return run.finished ? run.result : "(stuck)";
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
         stdfs::resize_file(data / "settings.txt", 8388609);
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
    EXPECT_EQ(load_within_seconds(dir.path()),
              fmt::format("defaults | settings.txt | {} | settings.refused.txt", c.reason));
    // Loading changes nothing.
    EXPECT_EQ(stdfs::symlink_status(file).type(), before.type());

    auto moved = set_aside(RefusedSettings{file, c.reason, dir / "settings.refused.txt"});
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, dir / "settings.refused.txt");
    EXPECT_EQ(stdfs::symlink_status(dir / "settings.refused.txt").type(), c.kept_as);
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(file)));
    if (c.kept_as == stdfs::file_type::symlink) {
      EXPECT_EQ(stdfs::read_symlink(dir / "settings.refused.txt"), dir / "dotfiles/settings.txt");
      EXPECT_EQ(testing::contents(dir / "dotfiles/settings.txt"), "favorite Mine\n");
    }
    if (c.kept_as == stdfs::file_type::regular) {
      EXPECT_EQ(stdfs::file_size(dir / "settings.refused.txt"), 8388609u);
    }
    if (c.kept_as == stdfs::file_type::directory) {
      EXPECT_EQ(testing::contents(dir / "settings.refused.txt" / "notes"), "x");
    }

    // Refused again: the earlier one stays where it was put.
    c.make(dir.path());
    EXPECT_EQ(load_within_seconds(dir.path()),
              fmt::format("defaults | settings.txt | {} | settings.refused-2.txt", c.reason));
  }
  // A missing file is no refusal, and with nothing there nothing is moved.
  TempDir empty;
  EXPECT_FALSE(Settings::load_checked(empty.path()).refused.has_value());
  auto nothing = set_aside(RefusedSettings{empty / "settings.txt", "gone", empty / "aside"});
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(*nothing, std::nullopt);
}

// Whatever stands at a set-aside name is the user's, a link too, live or dangling: it is never
// renamed over nor followed, at load or when something took the name after load. The refused
// file goes to the next free name.
TEST(Settings, ANameTakenByALinkIsPassedOverAndTheLinkLeftAlone) {
  namespace stdfs = std::filesystem;
  using Plant = void (*)(const stdfs::path& at, const stdfs::path& data);
  struct Case {
    const char* what;
    Plant plant;
  };
  const Case cases[] = {
      {"a dangling link",
       [](const stdfs::path& at, const stdfs::path& data) {
         stdfs::create_symlink(data / "nowhere", at);
       }},
      {"a link to a file",
       [](const stdfs::path& at, const stdfs::path& data) {
         write_text(data / "kept.txt", "kept\n");
         stdfs::create_symlink(data / "kept.txt", at);
       }},
      {"a link to a folder",
       [](const stdfs::path& at, const stdfs::path& data) {
         stdfs::create_directories(data / "kept");
         stdfs::create_symlink(data / "kept", at);
       }},
      {"a link to itself",
       [](const stdfs::path& at, const stdfs::path&) { stdfs::create_symlink(at, at); }},
      {"a file", [](const stdfs::path& at, const stdfs::path&) { write_text(at, "old\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool after_load : {false, true}) {
      SCOPED_TRACE(after_load ? "taken after load" : "taken at load");
      TempDir dir;
      const stdfs::path file = dir / "settings.txt";
      const stdfs::path taken = dir / "settings.refused.txt";
      stdfs::create_symlink(dir / "elsewhere.txt", file);
      if (!after_load) c.plant(taken, dir.path());
      LoadedSettings loaded = Settings::load_checked(dir.path());
      ASSERT_TRUE(loaded.refused.has_value());
      EXPECT_EQ(loaded.refused->aside, after_load ? taken : dir / "settings.refused-2.txt");
      if (after_load) c.plant(taken, dir.path());
      const auto kind = stdfs::symlink_status(taken).type();
      const auto target =
          kind == stdfs::file_type::symlink ? stdfs::read_symlink(taken) : stdfs::path();

      auto moved = set_aside(*loaded.refused);
      ASSERT_TRUE(moved.has_value()) << moved.error().message();
      EXPECT_EQ(*moved, dir / "settings.refused-2.txt");
      EXPECT_EQ(stdfs::read_symlink(dir / "settings.refused-2.txt"), dir / "elsewhere.txt");
      EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(file)));
      // What held the name is as it was, and nothing went through a link.
      EXPECT_EQ(stdfs::symlink_status(taken).type(), kind);
      std::error_code ec;
      if (kind == stdfs::file_type::symlink) {
        EXPECT_EQ(stdfs::read_symlink(taken, ec), target);
      }
      EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(dir / "nowhere")));
      if (stdfs::exists(dir / "kept.txt", ec)) {
        EXPECT_EQ(testing::contents(dir / "kept.txt"), "kept\n");
      }
      if (stdfs::exists(dir / "kept", ec)) {
        EXPECT_TRUE(stdfs::is_empty(dir / "kept", ec));
      }
    }
  }
}

// The sign-in dialog's rule for a Steam user name holds for one read from the file: a name the
// tool can't take is dropped, with the reason, and the other lines still count.
TEST(Settings, AUserNameNoAccountCanHaveIsDroppedWithTheReason) {
  constexpr char kControl[] = "A Steam username can't hold control characters";
  constexpr char kLong[] = "That's far too long for a Steam username";
  struct Case {
    const char* what;
    std::string user;
    const char* problem;  // null: kept
  };
  const Case cases[] = {
      {"a NUL", std::string("al\0ice", 6), kControl},
      {"an escape", "al\x1bice", kControl},
      {"a DEL", "al\x7fice", kControl},
      {"one byte past 256", std::string(257, 'a'), kLong},
      {"a mebibyte", std::string(1 << 20, 'a'), kLong},
      {"256 bytes", std::string(256, 'a'), nullptr},
      {"256 bytes in two-byte characters",
       [] {
         std::string two;
         for (int i = 0; i < 128; ++i) two += "\xC3\xA9";
         return two;
       }(),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_text(dir / "settings.txt", "favorite A\nsteam-username " + c.user + "\nfavorite B\n");
    LoadedSettings loaded = Settings::load_checked(dir.path());
    EXPECT_EQ(loaded.settings.favorites, (std::vector{name("A"), name("B")}));
    EXPECT_FALSE(loaded.refused.has_value());
    if (c.problem) {
      EXPECT_EQ(loaded.username_problem, c.problem);
      EXPECT_EQ(loaded.settings.steam_username, std::nullopt);
    } else {
      EXPECT_EQ(loaded.username_problem, std::nullopt);
      EXPECT_EQ(loaded.settings.steam_username, c.user);
    }
    EXPECT_EQ(Settings::load(dir.path()), loaded.settings);
  }
}

// A user name line that isn't UTF-8 is dropped like any bad line; but as the last such line it
// names the account the tool was last given, so an earlier line's name doesn't come back in its
// place, and the reason is given. A later line still replaces it.
TEST(Settings, AUserNameThatIsntUtf8IsDroppedWithTheReason) {
  constexpr char kNotUtf8[] = "A Steam username must be UTF-8 text";
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> user;
    const char* problem;  // null: none
  };
  const Case cases[] = {
      {"alone", "steam-username b\xffob\nfavorite A\n", std::nullopt, kNotUtf8},
      {"after another", "steam-username ann\nfavorite A\nsteam-username b\xffob\n", std::nullopt,
       kNotUtf8},
      {"before another", "steam-username b\xffob\nfavorite A\nsteam-username ann\n", "ann",
       nullptr},
      {"beside another line that isn't", "steam-username ann\nfavorite A\nfavorite B\xe9\n", "ann",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_text(dir / "settings.txt", c.text);
    LoadedSettings loaded = Settings::load_checked(dir.path());
    EXPECT_EQ(loaded.settings.favorites, std::vector{name("A")});
    EXPECT_EQ(loaded.settings.steam_username, c.user);
    if (c.problem) {
      EXPECT_EQ(loaded.username_problem, c.problem);
    } else {
      EXPECT_EQ(loaded.username_problem, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace orvik
