#pragma once

// Child processes, always started from an argument vector (never through a shell).
//
// A Child may be shared between threads (by shared_ptr): wait, try_wait and kill are safe to
// call concurrently. The process is reaped only under the lock that kill takes, and a blocked
// wait holds no lock that kill needs, so kill never waits for the child to end and never
// signals a process id that has already been handed back to the system.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fd.h"

namespace orvik::platform {

// What one standard stream of a child is connected to.
enum class Stdio { Inherit, Null, Piped };

struct Command {
  // A name without a slash is looked up in PATH.
  std::filesystem::path program;
  // Passed byte for byte, after the program itself as argv[0].
  std::vector<std::string> args;
  // Working folder; the launcher's own when absent.
  std::optional<std::filesystem::path> dir;
  // Set in addition to (or in place of) the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  Stdio in = Stdio::Inherit;
  Stdio out = Stdio::Inherit;
  Stdio err = Stdio::Inherit;
  // Starts the child as the leader of a process group of its own, so that kill() also ends
  // whatever it started (a wrapper script's real program, which holds the same pipes).
  bool own_group = false;
};

// How a child ended, as the wait status reports it.
class ExitStatus {
 public:
  static ExitStatus from_wait_status(int raw) { return ExitStatus(raw); }

  // Exited with code 0.
  bool success() const { return code() == 0; }
  std::optional<int> code() const;
  std::optional<int> signal() const;
  bool core_dumped() const;
  int raw() const { return raw_; }

  // "exit status: 1", "signal: 9 (SIGKILL)", "signal: 11 (SIGSEGV) (core dumped)".
  std::string to_string() const;

 private:
  explicit ExitStatus(int raw) : raw_(raw) {}
  int raw_ = 0;
};

class Child {
 public:
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  // Does not wait: a child that should not linger is waited for or handed to
  // reap_in_background.
  ~Child();

  pid_t id() const { return pid_; }

  // The parent's ends of piped streams; invalid for streams that were not piped or were
  // taken already. Take them before sharing the Child between threads.
  FileDescriptor take_stdin() { return std::move(stdin_); }
  FileDescriptor take_stdout() { return std::move(stdout_); }
  FileDescriptor take_stderr() { return std::move(stderr_); }

  // Sends SIGKILL (to the child's whole group when it leads one). Once the child has been
  // reaped this is an error (no such process) and nothing is sent: while the leader is
  // unreaped neither its pid nor its group id can belong to anyone else.
  std::error_code kill();

  // Blocks until the child ends and reaps it; later calls return the same status.
  std::expected<ExitStatus, std::error_code> wait();

  // The status when the child has ended, nothing while it runs (or while another thread is
  // inside wait, which reaps it).
  std::expected<std::optional<ExitStatus>, std::error_code> try_wait();

 private:
  struct Sync;
  friend std::expected<Child, std::error_code> spawn(const Command& command);
  Child(pid_t pid, bool group, FileDescriptor in, FileDescriptor out, FileDescriptor err);

  pid_t pid_ = -1;
  bool group_ = false;
  FileDescriptor stdin_;
  FileDescriptor stdout_;
  FileDescriptor stderr_;
  std::unique_ptr<Sync> sync_;
};

// Starts the command. The error is the operating system's: a missing program is
// "No such file or directory".
std::expected<Child, std::error_code> spawn(const Command& command);

// Waits for the child on a short-lived thread of its own and drops its status, so no finished
// child is left behind by work that starts a program without waiting for it.
void reap_in_background(Child child);

struct Output {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Runs the command to its end with standard output and error captured (standard input is
// null unless the command says otherwise).
std::expected<Output, std::error_code> run_output(Command command);

}  // namespace orvik::platform
