#include "app/launcher_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../platform/stand_in.h"
#include "../support/files.h"
#include "app/launcher_start.h"
#include "build_paths.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/save_backup.h"
#include "instances/save_swap.h"
#include "platform/host/launch.h"
#include "platform/host/processes.h"
#include "platform/process.h"
#include "test_support/temp_dir.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
using platform::Child;
using platform::Command;
using platform::Stdio;

// Every file under a folder with its bytes; folders end in "/".
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      out[name + "/"] = "";
    } else {
      out[name] = testing::contents(entry.path());
    }
  }
  return out;
}

// Far beyond a start of the probe, even under the sanitizer on a loaded machine.
constexpr std::chrono::seconds kStartDeadline{120};

int fail_with(int error) {
  errno = error;
  return -1;
}

class LauncherLockTest : public ::testing::Test {
 protected:
  fs::path data() const { return temp_ / "data" / "orvik"; }

  Command probe(const std::vector<std::string>& args = {}) const {
    Command command;
    command.program = program_;
    command.args = args;
    command.env = {{"HOME", (temp_ / "home").string()},
                   {"XDG_DATA_HOME", (temp_ / "data").string()}};
    return command;
  }

  // Starts a copy that keeps running, once it has claimed the data folder; `ready` gets the
  // line it printed then.
  Child start_running(const std::vector<std::string>& args = {},
                      std::string* ready = nullptr) const {
    Command command = probe(args);
    command.in = Stdio::Piped;
    command.out = Stdio::Piped;
    auto child = platform::spawn(command);
    EXPECT_TRUE(child.has_value());
    expect_ready(*child, ready);
    return std::move(*child);
  }

  // The next line a copy prints, with its line feed; what came before the end of its output
  // or the deadline otherwise. The deadline only tells a stuck copy from a slow one.
  static std::string read_line(const platform::FileDescriptor& out) {
    const auto until = std::chrono::steady_clock::now() + kStartDeadline;
    std::string line;
    char c;
    while (!line.ends_with('\n')) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd readable{out.get(), POLLIN, 0};
      const int polled =
          left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        ADD_FAILURE() << "no line within " << kStartDeadline.count() << " s";
        break;
      }
      auto n = platform::read_some(out.get(), {&c, 1});
      if (!n || *n == 0) break;
      line += c;
    }
    return line;
  }

  static void expect_ready(Child& child, std::string* ready = nullptr) {
    const std::string line = read_line(child.take_stdout());
    EXPECT_TRUE(line.starts_with("ready")) << line;
    if (ready) *ready = line;
  }

  platform::Output run_second() const {
    auto output = platform::run_output(probe());
    EXPECT_TRUE(output.has_value());
    return output ? *output : platform::Output{platform::ExitStatus::from_wait_status(-1), {}, {}};
  }

  // Steam's copy of the game under HOME, its main save "usual", and the save of instance
  // "Swapped" ("swapped in") swapped into it by a run that ended there: the journal stays. The
  // main save folder; empty when the swap failed.
  fs::path swap_into_main_save() const {
    const fs::path steam = temp_ / "home/.local/share/Steam";
    testing::write_text(steam / "steamapps/appmanifest_322170.acf",
                        "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
    fs::create_directories(steam / "steamapps/common/Geometry Dash");
    const fs::path main_save = steam /
                               "steamapps/compatdata/322170/pfx/drive_c/users/steamuser/AppData/"
                               "Local/GeometryDash";
    testing::write_text(main_save / "CCGameManager.dat", "usual");
    const fs::path instance = data() / "instances/Swapped";
    testing::write_text(instance / "instance.txt", "version 2.2\nplatform windows\n");
    testing::write_text(instance / "save/CCGameManager.dat", "swapped in");
    const instances::SaveSwap swap(DataDir{data()}, main_save);
    auto swapped = swap.swap_in(*InstanceName::from_str("Swapped"), instance / "save");
    EXPECT_TRUE(swapped.has_value());
    return swapped ? main_save : fs::path();
  }

  test_support::TempDir temp_;
  fs::path program_ = ORVIK_START_PROBE;
};

TEST_F(LauncherLockTest, SecondCopyLeavesAtOnceAndChangesNothing) {
  testing::write_text(data() / "settings.txt", "default-instance 2.2\n");
  testing::write_text(data() / "instances" / "2.2" / "instance.txt", "version 2.2\n");
  testing::write_text(data() / "save-swap.lock", "journal\n");
  Child first = start_running();
  auto before = snapshot(data());

  platform::Output second = run_second();
  EXPECT_TRUE(second.status.success()) << second.status.to_string();
  EXPECT_EQ(second.err, "Orvik is already running\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(snapshot(data()), before);

  // The first goes on and ends normally once told to.
  auto running = first.try_wait();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value());
  first.take_stdin().reset();
  auto status = first.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success());
}

TEST_F(LauncherLockTest, ARelaunchedCopyWaitsForTheLauncherItReplaces) {
  Child first = start_running();
  Command command = probe({"--say-waiting"});
  command.env.emplace_back("ORVIK_RELAUNCHED", "1");
  command.in = Stdio::Piped;
  command.out = Stdio::Piped;
  command.err = Stdio::Piped;
  auto second = platform::spawn(command);
  ASSERT_TRUE(second.has_value());
  const platform::FileDescriptor out = second->take_stdout();
  // The replaced launcher quits only after the new copy has found the lock taken.
  ASSERT_EQ(read_line(out), "waiting\n");
  first.take_stdin().reset();
  ASSERT_TRUE(first.wait().has_value());
  EXPECT_TRUE(read_line(out).starts_with("ready"));
  second->take_stdin().reset();
  EXPECT_TRUE(second->wait().has_value());
}

TEST_F(LauncherLockTest, KilledLauncherLeavesNoStaleLock) {
  Child first = start_running();
  ASSERT_FALSE(first.kill());
  ASSERT_TRUE(first.wait().has_value());
  Child next = start_running();
  next.take_stdin().reset();
  EXPECT_TRUE(next.wait().has_value());
}

TEST_F(LauncherLockTest, ProgramsStartedByTheLauncherDoNotInheritTheLock) {
  // Stands in for a game that is still running after the launcher quit.
  fs::path game = temp_ / "game.sh";
  testing::write_script(game, "exec sleep 30\n");
  std::string ready;
  Child first = start_running({game.string()}, &ready);
  ASSERT_TRUE(ready.starts_with("ready "));
  pid_t game_pid = std::atoi(ready.c_str() + 6);
  first.take_stdin().reset();
  ASSERT_TRUE(first.wait().has_value());
  EXPECT_EQ(::kill(game_pid, 0), 0) << "the stand-in game should still run";

  Child next = start_running();
  next.take_stdin().reset();
  EXPECT_TRUE(next.wait().has_value());
  ::kill(game_pid, SIGKILL);
}

// A copy that can't lock the data folder (its lock file's name taken by a folder) runs on, but
// clears nothing another copy may be using, and says why in a notice: not an update's files
// beside the program, an unfinished backup, a restore cut short, the save swap's journal, nor a
// save of the older layout.
TEST_F(LauncherLockTest, WithoutTheLockStartUpClearsNothingAndSaysWhy) {
  fs::create_directories(data() / "orvik.lock");
  // The program in a folder of its own, where a running copy's update works beside it.
  const fs::path bin = temp_ / "bin";
  fs::create_directories(bin);
  program_ = bin / "orvik";
  fs::copy_file(ORVIK_START_PROBE, program_);
  fs::permissions(program_, fs::perms::owner_all);
  Child first = start_running();
  // What the first copy is in the middle of: an update and a backup.
  testing::write_text(bin / ".orvik-update" / "orvik", "new");
  testing::write_text(bin / "orvik.old", "old");
  const fs::path backup = data() / "save-backups/auto/main-save/.unfinished-1/CCGameManager.dat";
  testing::write_text(backup, "half");
  // ... a restore into an instance's own save, past its plan ...
  const fs::path instances = data() / "instances";
  testing::write_text(instances / "Own/instance.txt", "version 2.2\nplatform windows\n");
  const fs::path own = instances / "Own/save";
  testing::write_text(own / "CCGameManager.dat", "before the restore");
  ASSERT_TRUE(instances::save_backup::detail::stage_restore(
      {{"CCGameManager.dat", "from the backup"}}, own));
  // ... a swap of another instance's save into the game's main save ...
  const fs::path main_save = swap_into_main_save();
  ASSERT_FALSE(main_save.empty());
  const fs::path swap_journal = data() / "save-swap.lock";
  // ... and a save of the older layout, which the first copy may be moving.
  testing::write_text(instances / "Mac/instance.txt", "version 2.2\nplatform macos\n");
  const fs::path old_layout = instances / "Mac/home/Library/Application Support/GeometryDash";
  testing::write_text(old_layout / "CCGameManager.dat", "older layout");

  platform::Output second = run_second();
  EXPECT_TRUE(second.status.success()) << second.status.to_string();
  EXPECT_NE(second.out.find("\nnotice Couldn't lock " + (data() / "orvik.lock").string() +
                            ": Is a directory (os error 21). Orvik skipped its start-up clean-up, "
                            "as another copy may be running\n"),
            std::string::npos)
      << second.out;
  EXPECT_TRUE(fs::exists(bin / ".orvik-update" / "orvik"));
  EXPECT_TRUE(fs::exists(bin / "orvik.old"));
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_TRUE(fs::exists(own / ".orvik-restore-plan"));
  EXPECT_EQ(testing::contents(own / "CCGameManager.dat"), "before the restore");
  EXPECT_EQ(testing::contents(own / "CCGameManager.dat.orvik-restore"), "from the backup");
  EXPECT_TRUE(fs::exists(swap_journal));
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "swapped in");
  EXPECT_EQ(testing::contents(old_layout / "CCGameManager.dat"), "older layout");
  EXPECT_FALSE(fs::exists(instances / "Mac/save"));
  first.take_stdin().reset();
  EXPECT_TRUE(first.wait().has_value());

  // The same start with the lock clears each: the plants above are what start-up would clear.
  fs::remove(data() / "orvik.lock");
  platform::Output locked = run_second();
  EXPECT_TRUE(locked.status.success()) << locked.status.to_string();
  EXPECT_EQ(locked.out.find("notice Couldn't lock"), std::string::npos) << locked.out;
  EXPECT_FALSE(fs::exists(bin / "orvik.old"));
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(fs::exists(own / ".orvik-restore-plan"));
  EXPECT_EQ(testing::contents(own / "CCGameManager.dat"), "from the backup");
  EXPECT_FALSE(fs::exists(swap_journal));
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "usual");
  EXPECT_EQ(testing::contents(instances / "Mac/save/CCGameManager.dat"), "older layout");
}

// The notice's reason follows the failure: a data folder that can't be written is no sign of
// another copy. Taken by the launcher's own start-up path, as the program takes it.
TEST_F(LauncherLockTest, TheNoticeSaysWhyTheLockFailed) {
  struct Case {
    platform::FlockFunction flock;
    std::string reason;
  };
  const Case cases[] = {
      {[](int, int) { return fail_with(EACCES); }, "it can't write to its data folder"},
      {[](int, int) { return fail_with(EPERM); }, "it can't write to its data folder"},
      {[](int, int) { return fail_with(EROFS); }, "it can't write to its data folder"},
      {[](int, int) { return fail_with(ENOLCK); }, "another copy may be running"},
      {[](int, int) { return fail_with(EINVAL); }, "another copy may be running"},
  };
  for (const Case& c : cases) {
    test::FrameHarness h;
    LauncherStart start = start_launcher(h.options, c.flock);
    ASSERT_EQ(start.lock.state, LauncherLock::State::Unlocked);
    h.options = std::move(start.options);
    const std::vector<Notice> notices = h.app().activity.take_notices();
    ASSERT_EQ(notices.size(), 1u);
    const std::string text = notices[0].text;
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with("Couldn't lock " + (h.data() / "orvik.lock").string() + ": "));
    EXPECT_TRUE(text.ends_with(". Orvik skipped its start-up clean-up, as " + c.reason));
  }
}

// A data folder that can't be made holds no other copy: the notice doesn't blame one, whatever
// the error. ENOLCK is among them, which from flock would mean a file system without locks.
TEST_F(LauncherLockTest, ADataFolderThatCantBeMadeIsNoSignOfAnotherCopy) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> lay_out;
    std::error_code injected;
  };
  const Case cases[] = {
      {"a file at its name", [](const fs::path& data) { testing::write_text(data, "file"); }, {}},
      {"a file at its parent's name",
       [](const fs::path& data) { testing::write_text(data.parent_path(), "file"); },
       {}},
      {"a full disk", [](const fs::path&) {}, std::make_error_code(std::errc::no_space_on_device)},
      {"no locks", [](const fs::path&) {}, std::make_error_code(std::errc::no_lock_available)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FrameHarness h;
    c.lay_out(h.data());
    std::optional<orvik::fs::ScopedFileHook> hook;
    if (c.injected) {
      hook.emplace(orvik::fs::FileHook{
          .before = [&](orvik::fs::FileOp op, const fs::path& path) -> std::error_code {
            return op == orvik::fs::FileOp::MakeDirs && path == h.data() ? c.injected
                                                                         : std::error_code();
          }});
    }
    LauncherStart start = start_launcher(h.options);
    hook.reset();
    ASSERT_EQ(start.lock.state, LauncherLock::State::Unlocked);
    h.options = std::move(start.options);
    const std::vector<Notice> notices = h.app().activity.take_notices();
    const std::string lock = "Couldn't lock " + (h.data() / "orvik.lock").string() + ": ";
    auto notice = std::find_if(notices.begin(), notices.end(),
                               [&](const Notice& n) { return n.text.starts_with(lock); });
    ASSERT_NE(notice, notices.end()) << ::testing::PrintToString(notices);
    EXPECT_TRUE(notice->text.ends_with(
        ". Orvik skipped its start-up clean-up, as it can't write to its data folder"))
        << notice->text;
  }
}

// Start-up hands on the lists of running games and processes it is given, as the probe and the
// controller's tests give them; the shipped program gives its own (below).
TEST_F(LauncherLockTest, StartUpKeepsTheProcessListsItIsGiven) {
  test::FrameHarness h;
  AppOptions base;
  base.game_dirs = []() -> std::expected<std::vector<fs::path>, std::error_code> {
    return std::vector<fs::path>{"/games/given"};
  };
  base.processes =
      []() -> std::expected<std::vector<platform::host::ProcessInfo>, std::error_code> {
    platform::host::ProcessInfo given;
    given.executable = "given";
    return std::vector{given};
  };
  LauncherStart start = start_launcher(std::move(base));
  ASSERT_EQ(start.lock.state, LauncherLock::State::Held);
  const auto dirs = start.options.game_dirs();
  ASSERT_TRUE(dirs.has_value());
  EXPECT_EQ(*dirs, std::vector<fs::path>{"/games/given"});
  const auto processes = start.options.processes();
  ASSERT_TRUE(processes.has_value());
  ASSERT_EQ(processes->size(), 1u);
  EXPECT_EQ(processes->front().executable, "given");
}

// The program's own process lists, as main() starts with them, read from a process folder of
// the test's in place of /proc: while a game runs there, start-up leaves a swapped save alone;
// once it is gone, start-up puts the usual save back.
TEST_F(LauncherLockTest, TheShippedListsKeepStartUpFromASwappedSaveWhileAGameRuns) {
  const fs::path main_save = swap_into_main_save();
  ASSERT_FALSE(main_save.empty());
  // A macOS game from a folder of its own, as the process folder shows it.
  const fs::path proc = temp_ / "proc";
  const fs::path game = temp_ / "GD" / platform::host::kGameExecutable;
  fs::create_directories(proc / "40");
  fs::create_symlink(game, proc / "40" / "exe");
  testing::write_text(proc / "40" / "cmdline", game.string() + std::string("\0", 1));
  std::string stat = "40 (Geometry Dash) S";
  for (int field = 4; field < 22; ++field) stat += " 0";
  testing::write_text(proc / "40" / "stat", stat + " 1 0\n");

  auto playing = platform::run_output(probe({"--proc", proc.string()}));
  ASSERT_TRUE(playing.has_value());
  EXPECT_TRUE(playing->status.success()) << playing->status.to_string() << playing->out;
  EXPECT_TRUE(fs::exists(data() / "save-swap.lock"));
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "swapped in");

  fs::remove_all(proc / "40");
  auto closed = platform::run_output(probe({"--proc", proc.string()}));
  ASSERT_TRUE(closed.has_value());
  EXPECT_TRUE(closed->status.success()) << closed->status.to_string() << closed->out;
  EXPECT_FALSE(fs::exists(data() / "save-swap.lock"));
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "usual");
}

// A stream for the launcher's messages, read back as text.
class Messages {
 public:
  Messages() : file_(std::tmpfile()) {}
  ~Messages() { std::fclose(file_); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() const {
    std::rewind(file_);
    std::string out;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) out.append(buffer, n);
    return out;
  }

 private:
  std::FILE* file_;
};

int no_locks(int, int) {
  return fail_with(ENOLCK);
}
int bad_file_system(int, int) {
  return fail_with(EINVAL);
}
int would_block(int, int) {
  return fail_with(EWOULDBLOCK);
}

TEST_F(LauncherLockTest, WhatEachFlockAnswerMeans) {
  struct Case {
    platform::FlockFunction flock;
    LauncherLock::State state;
    std::string message_start;
  };
  const Case cases[] = {
      {nullptr, LauncherLock::State::Held, ""},
      {would_block, LauncherLock::State::AlreadyRunning, "Orvik is already running\n"},
      {no_locks, LauncherLock::State::Unlocked, "Couldn't lock "},
      {bad_file_system, LauncherLock::State::Unlocked, "Couldn't lock "},
  };
  for (const Case& c : cases) {
    Messages messages;
    LauncherLock lock = claim_data_folder(data(), messages.file(), c.flock);
    EXPECT_EQ(lock.state, c.state);
    EXPECT_EQ(lock.fd.valid(), c.state == LauncherLock::State::Held);
    EXPECT_TRUE(messages.text().starts_with(c.message_start)) << messages.text();
    if (c.state == LauncherLock::State::Unlocked) {
      EXPECT_FALSE(lock.reason.empty());
    }
  }
}

TEST_F(LauncherLockTest, InProcessSecondClaimIsRefusedAndNoHomeTakesNoLock) {
  Messages messages;
  LauncherLock first = claim_data_folder(data(), messages.file());
  ASSERT_EQ(first.state, LauncherLock::State::Held);
  EXPECT_TRUE(fs::exists(data() / "orvik.lock"));
  EXPECT_TRUE(claim_data_folder(data(), messages.file()).already_running());
  first.fd.reset();
  EXPECT_EQ(claim_data_folder(data(), messages.file()).state, LauncherLock::State::Held);

  LauncherLock none = claim_data_folder(std::nullopt, messages.file());
  EXPECT_EQ(none.state, LauncherLock::State::NoDataFolder);
  EXPECT_FALSE(none.fd.valid());
}

// The launcher a relaunch replaces, which lets the lock go once the new copy found it taken.
LauncherLock* quitting = nullptr;
int refused_then_let_go(int fd, int operation) {
  const int result = ::flock(fd, operation);
  if (result != 0 && quitting != nullptr) {
    const int error = errno;
    std::exchange(quitting, nullptr)->fd.reset();
    errno = error;
  }
  return result;
}

TEST_F(LauncherLockTest, PatienceWaitsForTheLockToComeFreeAndNoLonger) {
  Messages messages;
  LauncherLock first = claim_data_folder(data(), messages.file());
  ASSERT_EQ(first.state, LauncherLock::State::Held);
  EXPECT_TRUE(claim_data_folder(data(), messages.file(), nullptr, std::chrono::milliseconds(100))
                  .already_running());
  EXPECT_EQ(messages.text(), "Orvik is already running\n");

  quitting = &first;
  LauncherLock next =
      claim_data_folder(data(), messages.file(), refused_then_let_go, std::chrono::seconds(20));
  EXPECT_EQ(quitting, nullptr) << "the first try should have found the lock taken";
  quitting = nullptr;
  EXPECT_EQ(next.state, LauncherLock::State::Held);
  EXPECT_EQ(messages.text(), "Orvik is already running\n");
}

}  // namespace
}  // namespace orvik::app
