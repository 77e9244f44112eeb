#include "fs/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <thread>

#include "../support/child_run.h"

// The disk layer names its temporaries with bytes drawn from getrandom. This program answers
// that call itself, so that a test can fix the next draw and plant something at the name it
// gives; every other draw is the kernel's.
namespace orvik::fs::drawn_names {
constinit std::atomic<bool> scripted{false};
constinit std::atomic<int> draws{0};
constexpr unsigned char kScriptedTail[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
}  // namespace orvik::fs::drawn_names

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  namespace drawn = orvik::fs::drawn_names;
  drawn::draws.fetch_add(1);
  if (length == sizeof drawn::kScriptedTail && drawn::scripted.exchange(false)) {
    std::memcpy(buffer, drawn::kScriptedTail, length);
    return static_cast<ssize_t>(length);
  }
  return ::syscall(SYS_getrandom, buffer, length, flags);
}

namespace orvik::fs {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("orvik-atomic-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The layer's ways of filling a file: all go through a temporary.
  enum class Write { Atomic, Durable, Copy };
  // "new\n" into `file` (a copy of `source`, which holds it, for Copy); `suffix` is the atomic
  // write's temporary suffix.
  static std::expected<void, IoError> write_new(Write write, const fs::path& file,
                                                const fs::path& source, const char* suffix) {
    switch (write) {
      case Write::Atomic:
        return write_atomic(file, "new\n", suffix);
      case Write::Durable:
        return write_durable(file, "new\n");
      case Write::Copy:
        return copy_durable(source, file);
    }
    return std::unexpected(error_with_text(std::errc::invalid_argument, "no such write"));
  }
  // An empty data folder made afresh, with the victim holding its text again and the copy's
  // source holding "new\n".
  fs::path fresh_data(const fs::path& victim) const {
    const fs::path folder = dir_ / "data";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(victim) << "the player's own file";
    std::ofstream(source()) << "new\n";
    return folder;
  }
  fs::path source() const { return dir_ / "source"; }
  enum class Plant { Link, HardLink, Folder };
  // A link to `victim`, a second name of it, or a folder, at `at`.
  static void plant(Plant what, const fs::path& victim, const fs::path& at) {
    switch (what) {
      case Plant::Link:
        fs::create_symlink(victim, at);
        break;
      case Plant::HardLink:
        fs::create_hard_link(victim, at);
        break;
      case Plant::Folder:
        fs::create_directory(at);
        break;
    }
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporary) {
  fs::path file = dir_ / "settings.txt";
  ASSERT_TRUE(write_atomic(file, "old\n").has_value());
  ASSERT_TRUE(write_atomic(file, "new\n", ".partial").has_value());
  EXPECT_EQ(read(file), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  fs::path file = dir_ / "instance.txt";
  ASSERT_TRUE(write_atomic(file, "keep me\n").has_value());
  // Bytes that stop coming half way, as an archive that turns out broken.
  int calls = 0;
  const Pieces broken = [&](std::span<char> into) -> std::expected<std::size_t, IoError> {
    if (++calls == 3) return std::unexpected(error_with_text(std::errc::io_error, "cut short"));
    std::fill(into.begin(), into.end(), 'x');
    return into.size();
  };
  auto result = write_atomic_from(file, broken);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "cut short");
  EXPECT_EQ(read(file), "keep me\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// What an attacker or a stray tool may have left at the names temporary files once had, or at
// the name a durable write or copy fills (the restore's staged copies, the download marker):
// none is written through, and the file outside the folder stays as it was.
TEST_F(AtomicFileTest, NothingPlantedAtATemporaryNameIsWrittenThrough) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  const fs::path victim = outside / "victim.txt";
  struct Planted {
    Write write;
    const char* file;
    const char* at;  // appended to file for the planted name
    Plant plant;
  };
  const Planted planted[] = {
      {Write::Atomic, "settings.txt", ".orvik-partial", Plant::Link},
      {Write::Atomic, "x.y.geode", ".orvik-partial", Plant::Link},
      {Write::Atomic, "instance.txt", ".orvik-partial", Plant::Link},
      {Write::Atomic, "save-swap.lock", ".partial", Plant::Link},
      {Write::Atomic, "settings.txt", ".orvik-partial", Plant::Folder},
      {Write::Durable, "CCGameManager.dat.orvik-restore", "", Plant::Link},
      {Write::Durable, "CCLocalLevels.dat.orvik-restore", "", Plant::HardLink},
      {Write::Durable, ".qvn-download-incomplete", "", Plant::Link},
      {Write::Copy, "CCGameManager.dat", "", Plant::Link},
      {Write::Copy, "orvik.moving", "", Plant::HardLink},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(std::string(p.file) + p.at);
    const fs::path folder = fresh_data(victim);
    const fs::path file = folder / p.file;
    plant(p.plant, victim, file.string() + p.at);
    const std::expected<void, IoError> written = write_new(p.write, file, source(), p.at);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(read(file), "new\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read(victim), "the player's own file");
    const auto left = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    EXPECT_EQ(left, fs::path(p.at).empty() ? 1 : 2);
  }
}

// Something planted at the very name the next temporary draws (a link out of the folder, a
// second name of someone else's file) is never opened: the write draws another name, and the
// file outside the folder stays as it was.
TEST_F(AtomicFileTest, NothingPlantedAtTheNameATemporaryDrawsIsOpened) {
  const fs::path victim = dir_ / "victim.txt";
  struct Planted {
    const char* what;
    Write write;
    const char* suffix;  // the temporary's, before its drawn tail
    Plant plant;
  };
  const Planted planted[] = {
      {"atomic, link", Write::Atomic, ".orvik-partial", Plant::Link},
      {"atomic, hard link", Write::Atomic, ".orvik-partial", Plant::HardLink},
      {"durable, link", Write::Durable, ".orvik-tmp", Plant::Link},
      {"durable, hard link", Write::Durable, ".orvik-tmp", Plant::HardLink},
      {"copy, link", Write::Copy, ".orvik-tmp", Plant::Link},
      {"copy, hard link", Write::Copy, ".orvik-tmp", Plant::HardLink},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    const fs::path folder = fresh_data(victim);
    const fs::path file = folder / "CCGameManager.dat";
    plant(p.plant, victim, file.string() + p.suffix + "-0123456789ab");
    const int draws_before = drawn_names::draws.load();
    drawn_names::scripted = true;
    const std::expected<void, IoError> written = write_new(p.write, file, source(), p.suffix);
    drawn_names::scripted = false;
    ASSERT_TRUE(written.has_value()) << written.error().message();
    // The scripted name first, then one that was free.
    EXPECT_EQ(drawn_names::draws.load() - draws_before, 2);
    EXPECT_EQ(read(file), "new\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read(victim), "the player's own file");
  }
}

// A kill between a temporary's creation and its rename leaves it behind: the next write of
// that file removes it, and nothing else that merely looks like one.
TEST_F(AtomicFileTest, TheNextWriteRemovesTemporariesACrashLeft) {
  const fs::path file = dir_ / "settings.txt";
  const fs::path stale[] = {dir_ / "settings.txt.orvik-partial-0123456789ab",
                            dir_ / "settings.txt.orvik-partial-ffffffffffff"};
  for (const fs::path& p : stale) std::ofstream(p) << "half";
  const fs::path kept[] = {
      dir_ / "instance.txt.orvik-partial-0123456789ab",   // another file's
      dir_ / "settings.txt.orvik-partial-0123456789AB",   // not a name the layer makes
      dir_ / "settings.txt.orvik-partial-0123456789abc",  // nor this
      dir_ / "settings.txt.orvik-tmp-0123456789ab",       // another writer's suffix
  };
  for (const fs::path& p : kept) std::ofstream(p) << "someone's";
  const fs::path link = dir_ / "settings.txt.orvik-partial-aaaaaaaaaaaa";
  fs::create_symlink(dir_ / "kept", link);

  ASSERT_TRUE(write_atomic(file, "new\n", ".orvik-partial").has_value());
  EXPECT_EQ(read(file), "new\n");
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (const fs::path& p : kept) EXPECT_EQ(read(p), "someone's") << p;
  EXPECT_TRUE(fs::is_symlink(link));

  // The durable writes use the layer's own name, and sweep it the same way.
  const fs::path staged = dir_ / "CCGameManager.dat.orvik-restore";
  const fs::path left = dir_ / "CCGameManager.dat.orvik-restore.orvik-tmp-00000000beef";
  std::ofstream(left) << "half";
  ASSERT_TRUE(write_durable(staged, "whole").has_value());
  EXPECT_FALSE(fs::exists(left));
}

// Workers may still be writing files when the launcher returns from main: the process must end
// cleanly, with no writer meeting bookkeeping the exit already took down.
TEST_F(AtomicFileTest, TheProcessExitsWhileWorkersStillWrite) {
  for (int round = 0; round < 5; ++round) {
    const int status = orvik::testing::exit_status_while_workers_run(
        4, 200, [file = dir_ / "save.dat"] { (void)write_atomic(file, "saved"); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << ", status " << status;
  }
}

TEST_F(AtomicFileTest, MissingFolderIsAnOsError) {
  auto result = write_atomic(dir_ / "absent" / "f.txt", "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "No such file or directory (os error 2)");
}

// Both routes: the kernel's between two files, the buffer's from a socket (which the kernel
// copy refuses). Either copies from the current offsets to the end, in chunks larger than
// nothing, and a hook that says stop leaves the rest where it was.
TEST_F(AtomicFileTest, CopyContentsTakesEitherRouteFromTheCurrentOffsets) {
  std::mt19937 rng(11);
  std::string bytes((std::size_t{9} << 20) + 123, '\0');  // more than a chunk of either route
  for (char& c : bytes) c = static_cast<char>(rng());
  constexpr std::size_t kSkipped = 5;
  std::ofstream(dir_ / "source", std::ios::binary) << bytes;

  for (const bool from_socket : {false, true}) {
    for (const bool stop_at_first : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "socket " << from_socket << " stop " << stop_at_first);
      int in = -1;
      std::thread feeder;
      if (from_socket) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        in = ends[0];
        feeder = std::thread([fd = ends[1], rest = std::string_view(bytes).substr(kSkipped)] {
          for (std::string_view left = rest; !left.empty();) {
            const ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
            if (n <= 0) break;  // the reader stopped early
            left.remove_prefix(static_cast<std::size_t>(n));
          }
          ::close(fd);
        });
      } else {
        in = ::open((dir_ / "source").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(in, 0);
        ASSERT_EQ(::lseek(in, kSkipped, SEEK_SET), static_cast<off_t>(kSkipped));
      }
      const fs::path target = dir_ / "target";
      const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(out, 0);
      ASSERT_EQ(::write(out, "xy", 2), 2);

      std::size_t told = 0;
      auto whole = copy_contents(in, out, [&](std::size_t chunk) {
        EXPECT_GT(chunk, 0u);
        told += chunk;
        return !stop_at_first;
      });
      ::close(in);
      ::close(out);
      if (feeder.joinable()) feeder.join();

      ASSERT_TRUE(whole.has_value()) << whole.error().message();
      EXPECT_EQ(*whole, !stop_at_first);
      const std::string rest = bytes.substr(kSkipped);
      const std::string copied = stop_at_first ? rest.substr(0, told) : rest;
      if (stop_at_first) {
        EXPECT_LT(told, rest.size());
      }
      EXPECT_EQ(told, copied.size());
      EXPECT_TRUE(read(target) == "xy" + copied);
    }
  }
}

// join stands in for operator/ on hot paths: any base, including empty ones, roots, trailing
// separators and dot names, and any relative tail, give the same path.
TEST(JoinTest, MatchesOperatorSlash) {
  std::mt19937 rng(7);
  // std::mt19937's output is fixed by the standard; distributions are not, so none are used.
  auto text = [&](std::size_t max_len, bool relative) {
    static constexpr std::string_view kAlphabet = "ab/. ";
    std::string out;
    for (std::size_t n = rng() % (max_len + 1); n > 0; --n) out += kAlphabet[rng() % 5];
    if (relative) {
      while (!out.empty() && out.front() == '/') out.erase(0, 1);
    }
    return out;
  };
  for (int i = 0; i < 5000; ++i) {
    const fs::path base(text(8, false));
    const std::string tail = text(6, true);
    const fs::path plain = base / tail;
    const fs::path joined = join(base, tail);
    ASSERT_EQ(joined.native(), plain.native())
        << "base \"" << base.native() << "\" tail \"" << tail << '"';
    ASSERT_TRUE(std::equal(joined.begin(), joined.end(), plain.begin(), plain.end()));
  }
}

}  // namespace
}  // namespace orvik::fs
