/*
 * Starts programs with posix_spawn and follows them to their end. spawn turns a Command into file
 * actions, attributes and argument arrays, and returns a Child that holds the pid and the parent's
 * pipe ends; run_output drains those pipes and then waits, while reap_in_background leaves the
 * waiting to a thread. The calls on a Child share one Sync: where both locks are taken, reaper
 * comes before state, and once the status is stored there the pid is no longer used.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string_view>

#include "common/try.h"
#include "fmt/format.h"
#include "platform/thread.h"

extern char** environ;

namespace orvik::platform {

// [SECTION] Exit status

std::optional<int> ExitStatus::code() const {
  // The exit code has meaning only for a child that exited by itself. On Linux a raw status of 256
  // is exit code 1, and 9 is a death by signal 9.
  if (WIFEXITED(raw_)) return WEXITSTATUS(raw_);
  return std::nullopt;
}

std::optional<int> ExitStatus::signal() const {
  if (WIFSIGNALED(raw_)) return WTERMSIG(raw_);
  return std::nullopt;
}

bool ExitStatus::core_dumped() const {
  // On Linux the core flag adds 128 to the signal: a raw status of 139 is signal 11 with a core
  // dump.
  return WIFSIGNALED(raw_) && WCOREDUMP(raw_);
}

std::string ExitStatus::to_string() const {
  if (auto c = code()) return fmt::format("exit status: {}", *c);
  if (auto s = signal()) {
    std::string text = fmt::format("signal: {}", *s);
    // Null for a signal without an abbreviation, such as a real-time one; the number then stands
    // alone.
    if (const char* name = sigabbrev_np(*s)) text += fmt::format(" (SIG{})", name);
    if (core_dumped()) text += " (core dumped)";
    return text;
  }
  return fmt::format("unrecognised wait status: {} {:#x}", raw_, raw_);
}

// [SECTION] Child

struct Child::Sync {
  // Held by whoever may reap: a blocking wait, or a try_wait that found no waiter.
  std::mutex reaper;
  // Guards status and every signal sent: the pid stays ours while status is empty.
  std::mutex state;
  std::optional<ExitStatus> status;
};

Child::Child(pid_t pid, bool group, FileDescriptor in, FileDescriptor out, FileDescriptor err)
    : pid_(pid),
      group_(group),
      stdin_(std::move(in)),
      stdout_(std::move(out)),
      stderr_(std::move(err)),
      sync_(std::make_unique<Sync>()) {}

// Defaulted here, where Sync is complete, because unique_ptr needs the full type to delete it. A
// moved-from Child has no Sync left, so kill, wait and try_wait must not be called on it.
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

std::error_code Child::kill() {
  std::lock_guard lock(sync_->state);
  if (sync_->status) return std::make_error_code(std::errc::no_such_process);
  // A negative pid addresses the whole process group. The state lock is held across the call, so
  // no other thread can reap the child between the check and the signal.
  if (::kill(group_ ? -pid_ : pid_, SIGKILL) != 0) return last_os_error();
  return {};
}

std::expected<ExitStatus, std::error_code> Child::wait() {
  // A second waiter blocks here until the first has reaped the child, then finds the stored status
  // below instead of waiting on a pid that is gone.
  std::lock_guard reaping(sync_->reaper);
  {
    std::lock_guard lock(sync_->state);
    if (sync_->status) return *sync_->status;
  }
  // Wait for the end without reaping, so kill() can still run while we block and the pid
  // cannot be reused under it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  // The child has already ended, so the waitpid below returns at once and kill() is held up only
  // briefly. Reaping and storing the status happen under one lock, so no one sees a reaped pid
  // with an empty status.
  std::lock_guard lock(sync_->state);
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(last_os_error());
  sync_->status = ExitStatus::from_wait_status(raw);
  return *sync_->status;
}

std::expected<std::optional<ExitStatus>, std::error_code> Child::try_wait() {
  // Only tried, never waited for, so this call does not block behind a wait(). If another thread
  // holds it, reaping here would make that thread's waitid fail with no child to wait for, so the
  // answer is nothing yet.
  std::unique_lock reaping(sync_->reaper, std::try_to_lock);
  std::lock_guard lock(sync_->state);
  if (sync_->status) return sync_->status;
  if (!reaping.owns_lock()) return std::nullopt;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(last_os_error());
  if (r == 0) return std::nullopt;
  sync_->status = ExitStatus::from_wait_status(raw);
  return sync_->status;
}

// [SECTION] Spawning

namespace {

// A write into a pipe whose reader has gone must be an EPIPE error, not the launcher's end.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Keeps the parent's pipe ends off 0, 1 and 2 so a dup2 in the child always clears
// close-on-exec, even when the launcher runs with a standard stream closed.
std::expected<std::array<FileDescriptor, 2>, std::error_code> make_pipe() {
  int fds[2];
  // Close-on-exec keeps these ends out of other programs started meanwhile; the dup2 copy in the
  // intended child does not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  std::array<FileDescriptor, 2> ends{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
  for (auto& end : ends) {
    if (end.get() > 2) continue;
    // With standard input closed, pipe2 can return 0 and 3; the 0 is then duplicated to the lowest
    // free number from 3 up, here 4.
    int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return std::unexpected(last_os_error());
    end.reset(moved);
  }
  return ends;
}

// Owns the two posix_spawn objects, so that each early return in spawn still destroys them.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Points one standard stream of the child at /dev/null.
std::error_code connect_null(SpawnSetup& setup, int target) {
  int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
  // The posix_spawn functions return the error number instead of setting errno, so rc itself
  // becomes the error code.
  int rc = posix_spawn_file_actions_addopen(&setup.actions_, target, "/dev/null", flags, 0);
  return rc == 0 ? std::error_code() : std::error_code(rc, std::system_category());
}

// Inherited entries whose name is overridden are left out before the overrides are added, so no
// name appears twice because of an override: with PATH=/bin inherited and PATH set to /x, only
// PATH=/x remains.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

}  // namespace

std::expected<Child, std::error_code> spawn(const Command& command) {
  ignore_sigpipe();
  SpawnSetup setup;

  // The child's pipe ends live here until the spawn is done.
  std::array<std::array<FileDescriptor, 2>, 3> pipes;
  FileDescriptor parent_ends[3];
  const Stdio hows[3] = {command.in, command.out, command.err};
  for (int target = 0; target < 3; ++target) {
    if (hows[target] == Stdio::Piped) {
      pipes[target] = TRY(make_pipe());
      bool child_reads = target == STDIN_FILENO;
      int rc = posix_spawn_file_actions_adddup2(&setup.actions_,
                                                pipes[target][child_reads ? 0 : 1].get(), target);
      if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
      // Leaves only the child's end in `pipes`, to be dropped when spawn returns. Were the write
      // end of an output pipe kept in the launcher, the read in run_output would never reach the
      // end of the stream.
      parent_ends[target] = std::move(pipes[target][child_reads ? 1 : 0]);
    } else if (hows[target] == Stdio::Null) {
      if (auto error = connect_null(setup, target)) return std::unexpected(error);
    }
  }
  if (command.dir) {
    int rc = posix_spawn_file_actions_addchdir_np(&setup.actions_, command.dir->c_str());
    if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
  }

  // The child starts with no blocked signals and SIGPIPE back at its default.
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across an exec, so without this the child would inherit the
  // SIG_IGN set by ignore_sigpipe.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attr_, &empty);
  posix_spawnattr_setsigdefault(&setup.attr_, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.own_group) {
    // Group 0 means a new group whose id is the child's own pid, which is what lets kill() address
    // it as -pid_.
    posix_spawnattr_setpgroup(&setup.attr_, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&setup.attr_, flags);

  std::string program = command.program.native();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = command.args;
  // The pointers are taken only once `args` is complete, since a growing vector would move its
  // strings. Both must live until the spawn call returns; the same holds for `env` and `envp`.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env = environment_with(command.env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  bool search_path = program.find('/') == std::string::npos;
  int rc = search_path ? posix_spawnp(&pid, program.c_str(), &setup.actions_, &setup.attr_,
                                      argv.data(), envp.data())
                       : posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attr_,
                                     argv.data(), envp.data());
  if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
  return Child(pid, command.own_group, std::move(parent_ends[0]), std::move(parent_ends[1]),
               std::move(parent_ends[2]));
}

void reap_in_background(Child child) {
  // The thread owns the Child, so the caller has no handle left to kill it or ask for its status.
  spawn_detached([child = std::move(child)]() mutable { (void)child.wait(); });
}

// [SECTION] Running to the end

std::expected<Output, std::error_code> run_output(Command command) {
  command.out = Stdio::Piped;
  command.err = Stdio::Piped;
  if (command.in == Stdio::Inherit) command.in = Stdio::Null;
  Child child = TRY(spawn(command));
  FileDescriptor streams[2] = {child.take_stdout(), child.take_stderr()};
  std::string texts[2];
  char buffer[8192];
  // Both pipes at once, so a child that fills one while we read the other cannot stall.
  while (streams[0] || streams[1]) {
    pollfd fds[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (!streams[i]) continue;
      fds[count] = {streams[i].get(), POLLIN, 0};
      // Only open streams are polled, so `which` maps a slot back to its stream: once standard
      // output has closed, slot 0 is stream 1, standard error.
      which[count++] = i;
    }
    if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      // Saved first, because kill and wait may change errno. The child is then ended and reaped,
      // so a failed poll leaves no process behind.
      std::error_code error = last_os_error();
      (void)child.kill();
      (void)child.wait();
      return std::unexpected(error);
    }
    for (int k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      auto n = read_some(fds[k].fd, buffer);
      // A read error ends the stream just as its end does, and the text read so far is kept. A
      // hang-up without data also arrives here, as a read of 0 bytes.
      if (!n || *n == 0) {
        streams[which[k]].reset();
        continue;
      }
      texts[which[k]].append(buffer, *n);
    }
  }
  // Reached once both pipes have closed, which can be later than the child's end if a program it
  // started still holds them.
  const auto status = TRY(child.wait());
  return Output{status, std::move(texts[0]), std::move(texts[1])};
}

}  // namespace orvik::platform
