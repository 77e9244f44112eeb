#include "update/applications.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/files.h"
#include "fs/files.h"
#include "platform/process.h"
#include "test_support/temp_dir.h"

namespace orvik::update {
namespace {

namespace stdfs = std::filesystem;

TEST(Applications, FolderAndInsideByComponents) {
  EXPECT_EQ(applications_folder(std::nullopt), std::nullopt);
  EXPECT_EQ(applications_folder(""), std::nullopt);
  const stdfs::path bin = *applications_folder("/home/p");
  EXPECT_EQ(bin, "/home/p/.local/bin");
  EXPECT_EQ(outside_applications("/home/p/.local/bin/orvik", bin), std::nullopt);
  EXPECT_EQ(outside_applications("/home/p/.local/bin/tools/orvik", bin), std::nullopt);
  EXPECT_EQ(outside_applications("/home/p/.local/binX/orvik", bin), "/home/p/.local/binX/orvik");
  EXPECT_EQ(outside_applications("/home/p/Downloads/orvik", bin), "/home/p/Downloads/orvik");
  EXPECT_EQ(outside_applications("/home/p/Downloads/orvik", std::nullopt), std::nullopt);
}

TEST(Applications, DownloadsFolderFromUserDirs) {
  struct Case {
    const char* user_dirs;
    stdfs::path folder;
  };
  const Case cases[] = {
      {"", "/home/p/Downloads"},
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       "/home/p/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl\"\nXDG_MUSIC_DIR=\"$HOME/Music\"", "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "/home/p/b"},
      {"XDG_DOWNLOAD_DIR=\"$HOMEx\"\n", "/home/p/Downloads"},      // not $HOME
      {"XDG_DOWNLOAD_DIR=\"relative\"\n", "/home/p/Downloads"},    // not a folder here
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", "/home/p/Downloads"},  // not the file's form
      {"  XDG_DOWNLOAD_DIR=\"$HOME/indented\"\n", "/home/p/Downloads"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(downloads_folder("/home/p", c.user_dirs), c.folder) << c.user_dirs;
}

// Kept among the user's dotfiles, user-dirs.dirs is often a link; a link to a device is not
// read (the table of such files is with the tests of the launcher's own files).
TEST(Applications, DownloadsFolderThroughALinkedUserDirs) {
  test_support::TempDir home;
  orvik::testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  orvik::testing::write_text(home / "dotfiles/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n");
  stdfs::create_directories(home / ".config");
  stdfs::create_symlink(home / "dotfiles/user-dirs.dirs", home / ".config/user-dirs.dirs");
  EXPECT_EQ(downloads_folder(home.path().string()), home / "dl");
}

// The file is read before the window opens: 64 KiB of it at most, far more than any real one.
TEST(Applications, UserDirsIsReadUpTo64KiB) {
  test_support::TempDir home;
  orvik::testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  const std::string line = "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n";
  for (const std::size_t size : {65536u, 65537u}) {
    SCOPED_TRACE(size);
    // A comment pads the file to the size, the setting last.
    const std::string text = "#" + std::string(size - line.size() - 2, ' ') + "\n" + line;
    ASSERT_EQ(text.size(), size);
    orvik::testing::write_text(home / ".config/user-dirs.dirs", text);
    EXPECT_EQ(downloads_folder(home.path().string()),
              size == 65536 ? home / "dl" : home / "Downloads");
  }
}

// Self-update works from any folder the user can write: the move is offered only from the
// downloads folder or a folder the user can't write.
TEST(Applications, TheMoveHelpsFromDownloadsOrAFolderThatCantBeWritten) {
  const stdfs::path bin = "/home/p/.local/bin";
  const stdfs::path downloads = "/home/p/Downloads";
  struct Case {
    const char* executable;
    bool writable;
    bool helps;
  };
  const Case cases[] = {
      {"/home/p/Downloads/orvik", true, true},
      {"/home/p/Downloads/orvik-0.2/orvik", true, true},
      {"/home/p/src/orvik/build/orvik", true, false},  // a build: updates in place
      {"/opt/orvik/orvik", false, true},
      {"/home/p/.local/bin/orvik", false, false},  // moved already
      {"/home/p/DownloadsOld/orvik", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(move_helps(c.executable, bin, downloads, c.writable), c.helps) << c.executable;
  }
  EXPECT_FALSE(move_helps("/home/p/Downloads/orvik", std::nullopt));
}

bool valid_entry(const stdfs::path& file, std::string& out) {
  platform::Command command;
  command.program = "desktop-file-validate";
  command.args = {file.string()};
  auto ran = platform::run_output(command);
  if (!ran) return false;
  out = ran->out + ran->err;
  return ran->status.success() && out.empty();
}

TEST(Applications, MovesIntoPlaceWithAValidEntry) {
  for (const char* home_name : {"home", "my home $1 \"q\" `x` \\ 100%"}) {
    test_support::TempDir temp;
    const stdfs::path home = temp.path() / home_name;
    const stdfs::path downloads = home / "Downloads";
    const stdfs::path bin = home / ".local" / "bin";
    ASSERT_TRUE(fs::make_dirs(downloads));
    ASSERT_TRUE(fs::make_dirs(bin));
    ASSERT_TRUE(fs::write_durable(downloads / "orvik", "new", static_cast<stdfs::perms>(0755)));
    ASSERT_TRUE(fs::write_durable(downloads / "keep", "x"));
    ASSERT_TRUE(fs::write_durable(bin / "orvik", "older"));

    auto moved = move_to_applications(downloads / "orvik", bin, home);
    ASSERT_TRUE(moved.has_value()) << moved.error().message();
    EXPECT_EQ(moved->path, bin / "orvik");
    EXPECT_FALSE(moved->entry_failure.has_value());
    EXPECT_EQ(*fs::read_file(bin / "orvik"), "new");
    struct stat st {};
    ::stat((bin / "orvik").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(stdfs::exists(bin / ".orvik.old"));
    EXPECT_FALSE(stdfs::exists(bin / ".orvik.moving"));
    EXPECT_FALSE(stdfs::exists(downloads / "orvik"));
    EXPECT_TRUE(stdfs::exists(downloads / "keep"));

    const stdfs::path entry = home / ".local/share/applications/orvik.desktop";
    std::string report;
    EXPECT_TRUE(valid_entry(entry, report)) << home_name << ": " << report;
  }
}

TEST(Applications, DesktopEntryQuotesExec) {
  std::string text = desktop_entry("/a b/$x\"%/orvik");
  EXPECT_NE(text.find("Exec=\"/a b/\\\\$x\\\\\"%%/orvik\"\n"), std::string::npos) << text;
}

TEST(Applications, FailedCopyLeavesTheTarget) {
  test_support::TempDir temp;
  const stdfs::path bin = temp.path() / "bin";
  ASSERT_TRUE(fs::make_dirs(bin));
  ASSERT_TRUE(fs::write_durable(bin / "orvik", "older"));
  auto moved = move_to_applications(temp.path() / "missing", bin, temp.path());
  ASSERT_FALSE(moved.has_value());
  EXPECT_FALSE(moved.error().message().empty());
  EXPECT_EQ(*fs::read_file(bin / "orvik"), "older");
  EXPECT_FALSE(stdfs::exists(bin / ".orvik.moving"));
}

// The program is one file here: a folder at its name is the user's, and the move leaves it
// and everything in it alone, with a message that names it. Found there at the start, it is
// refused before anything is copied; made there while the program is copied, it is refused by
// the last rename.
TEST(Applications, AFolderAtTheProgramsNameRefusesTheMove) {
  for (const bool during : {false, true}) {
    SCOPED_TRACE(during ? "made during the move" : "there from the start");
    test_support::TempDir temp;
    const stdfs::path home = temp.path() / "home";
    const stdfs::path bin = home / ".local" / "bin";
    const auto plant = [&] {
      stdfs::create_directories(bin / "orvik");
      orvik::testing::write_text(bin / "orvik" / "notes.txt", "mine");
    };
    ASSERT_TRUE(fs::make_dirs(bin));
    ASSERT_TRUE(fs::make_dirs(home / "Downloads"));
    ASSERT_TRUE(fs::write_durable(home / "Downloads" / "orvik", "new"));
    if (!during) plant();

    std::vector<fs::FileOp> ops;
    std::expected<Moved, fs::IoError> moved;
    {
      fs::ScopedFileHook hook({.before = [&](fs::FileOp op, const stdfs::path& path) {
        ops.push_back(op);
        if (during && op == fs::FileOp::Rename && path == bin / ".orvik.moving") plant();
        return std::error_code();
      }});
      moved = move_to_applications(home / "Downloads" / "orvik", bin, home);
    }
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().message(), "~/.local/bin/orvik is a folder, move it away first");
    EXPECT_EQ(orvik::testing::contents(bin / "orvik" / "notes.txt"), "mine");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(bin / "orvik"), {}), 1);
    EXPECT_EQ(*fs::read_file(home / "Downloads" / "orvik"), "new");
    EXPECT_FALSE(stdfs::exists(bin / ".orvik.moving"));
    EXPECT_FALSE(stdfs::exists(bin / ".orvik.old"));
    EXPECT_FALSE(stdfs::exists(home / ".local/share/applications/orvik.desktop"));
    if (!during) {
      // Nothing but the folder it would move into is made.
      for (const fs::FileOp op : ops) EXPECT_EQ(op, fs::FileOp::MakeDirs);
    }
  }
}

// The move ended by a kill right after each of its disk changes in turn: at every point there is
// a whole program in the folder, the older or the newer, and no ".orvik.old" is left behind.
TEST(Applications, AKillAtAnyStepLeavesAProgramInPlace) {
  for (int stop_after = 1;; ++stop_after) {
    SCOPED_TRACE(stop_after);
    test_support::TempDir temp;
    const stdfs::path home = temp.path() / "home";
    const stdfs::path bin = home / ".local" / "bin";
    ASSERT_TRUE(fs::make_dirs(home / "Downloads"));
    ASSERT_TRUE(fs::make_dirs(bin));
    ASSERT_TRUE(fs::write_durable(home / "Downloads" / "orvik", "new"));
    ASSERT_TRUE(fs::write_durable(bin / "orvik", "older"));

    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      int done = 0;
      fs::ScopedFileHook hook({.after = [&](fs::FileOp, const stdfs::path&) {
        if (++done == stop_after) ::_exit(0);
      }});
      (void)move_to_applications(home / "Downloads" / "orvik", bin, home);
      ::_exit(3);  // the move made fewer changes than that
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string program = *fs::read_file(bin / "orvik");
    EXPECT_TRUE(program == "older" || program == "new") << program;
    EXPECT_FALSE(stdfs::exists(bin / ".orvik.old"));
    if (WEXITSTATUS(status) == 3) break;  // the whole move ran
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace orvik::update
