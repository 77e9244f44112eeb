// The launcher's own files, and the user's file it reads before its window opens, replaced by
// things that are not small regular files: each reader answers at once, within a few
// megabytes, with its usual fallback or notice.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "../support/child_run.h"
#include "../support/files.h"
#include "fs/files.h"
#include "instances/instance_store.h"
#include "instances/save_swap.h"
#include "settings.h"
#include "test_support/temp_dir.h"
#include "update/applications.h"

namespace orvik::fs {
namespace {

namespace stdfs = std::filesystem;
using test_support::TempDir;

// Something other than a small regular file, to be put where a reader expects one of its own.
// plant creates it at `at`; outside is a file beyond the data folder for a link to lead to.
struct Hostile {
  const char* what;
  std::function<void(const stdfs::path& at, const stdfs::path& outside)> plant;
  // The end of the message the instance and save-swap readers must give. The settings and
  // downloads readers ignore it, as they fall back without a notice.
  const char* reason;
};

// Each would trouble a plain open and read in its own way: a FIFO blocks until a writer comes,
// /dev/zero never ends, the sparse file fills memory. The link out of the folder leads to a small
// regular file, so it must be refused for being a link.
const Hostile kHostile[] = {
    {"a FIFO",
     [](const stdfs::path& at, const stdfs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
     "not a regular file"},
    {"a link to /dev/zero",
     [](const stdfs::path& at, const stdfs::path&) { stdfs::create_symlink("/dev/zero", at); },
     "not a regular file"},
    {"a sparse 1.5 GB file",
     [](const stdfs::path& at, const stdfs::path&) {
       const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
       ASSERT_GE(fd, 0);
       // Growing the file this way writes no data, so it takes next to no disk space yet reads as
       // 1.5 GB of zeros.
       ASSERT_EQ(::ftruncate(fd, 1'500'000'000), 0);
       ::close(fd);
     },
     "larger than 8 MiB"},
    {"a link out of the data folder",
     [](const stdfs::path& at, const stdfs::path& outside) { stdfs::create_symlink(outside, at); },
     "not a regular file"},
    {"a folder", [](const stdfs::path& at, const stdfs::path&) { stdfs::create_directory(at); },
     "not a regular file"},
};

// A reader of one of the launcher's files in the data folder, and what it says when the file
// is refused for the reason given.
struct Reader {
  const char* file;  // relative to the data folder
  // Turns the outcome, loaded or refused, into a string, so that one comparison serves every
  // reader.
  std::function<std::string(const stdfs::path& data)> read;
  std::function<std::string(const stdfs::path& data, const std::string& reason)> expected;
};

const Reader kReaders[] = {
    {"settings.txt", [](const stdfs::path& data) { return Settings::load(data).to_text(); },
     [](const stdfs::path&, const std::string&) { return std::string(); }},  // the defaults
    {"instances/A/instance.txt",
     [](const stdfs::path& data) {
       auto loaded = instances::InstanceStore(data).load(*InstanceName::from_str("A"));
       return loaded ? std::string("loaded") : loaded.error().message();
     },
     [](const stdfs::path& data, const std::string& reason) {
       return "couldn't read " + (data / "instances/A/instance.txt").string() + ": " + reason;
     }},
    {"save-swap.lock",
     [](const stdfs::path& data) {
       // The second path lies beside the data folder, inside the test's own temporary folder.
       auto restored = instances::SaveSwap(DataDir{data}, data.parent_path() / "home/GD").restore();
       return restored ? std::string("restored") : restored.error().message();
     },
     [](const stdfs::path& data, const std::string& reason) {
       return "couldn't read " + (data / "save-swap.lock").string() + ": " + reason;
     }},
    // The data folder stands in for the home folder here.
    {".config/user-dirs.dirs",
     [](const stdfs::path& home) {
       // The machine's own XDG_CONFIG_HOME must not lead the lookup away from the .config planted
       // under this home.
       testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
       return update::downloads_folder(home.string()).string();
     },
     [](const stdfs::path& home, const std::string&) { return (home / "Downloads").string(); }},
};

// Runs each of the 4 readers against each of the 5 plants, 20 pairs, with a fresh folder for each.
// The read happens in a child with a memory bound and a deadline, so a reader that hangs or
// swallows the file fails its own pair and the rest still run.
TEST(OwnFiles, SpecialHugeAndLinkedFilesAreRefusedAtOnceAndLightly) {
  for (const Reader& reader : kReaders) {
    for (const Hostile& hostile : kHostile) {
      SCOPED_TRACE(std::string(reader.file) + " as " + hostile.what);
      TempDir dir;
      const stdfs::path data = dir / "data";
      const stdfs::path outside = dir / "outside.txt";
      testing::write_text(outside, "favorite Elsewhere\n");
      const stdfs::path at = data / reader.file;
      // Only the parent is made: mkfifo, create_symlink and O_EXCL all fail if something is
      // already at the name.
      stdfs::create_directories(at.parent_path());
      hostile.plant(at, outside);

      // The first function bounds the child, the second does the read whose string comes back as
      // run.result. 256 << 20 is 268,435,456 bytes, far less than the sparse file would need if
      // read whole.
      const testing::ChildRun run = testing::run_in_child(
          [] { testing::bound_child({.memory_bytes = 256 << 20}); },
          [&] { return reader.read(data); }, testing::kSpecialFileDeadline);
      testing::expect_light(run, std::string(reader.file) + " as " + hostile.what);
      EXPECT_EQ(run.result, reader.expected(data, hostile.reason));
      // A reader must not write through the planted link either, so the file it leads to still
      // holds its text.
      EXPECT_EQ(testing::contents(outside), "favorite Elsewhere\n");
    }
  }
}

// The cap is inclusive: 1000 bytes pass a cap of 1000 and fail one of 999. A missing file gives
// the system's own error, not an OwnFileFault, so a caller can tell absent from refused.
TEST(OwnFiles, ReadsARegularFileUpToTheCap) {
  TempDir dir;
  const stdfs::path file = dir / "own.txt";
  testing::write_text(file, std::string(1000, 'x'));
  EXPECT_EQ(read_own_file(file, 1000).value(), std::string(1000, 'x'));
  EXPECT_EQ(read_own_file(file, 999).error().code, make_error_code(OwnFileFault::TooLarge));
  EXPECT_EQ(read_own_file(dir / "absent").error().code, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace orvik::fs
