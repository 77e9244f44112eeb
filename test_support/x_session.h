#pragma once

// Programs under a display of their own, for end-to-end tests: child processes with their
// output on a pipe, tools run to their end, and an Xvfb server that says when it is ready.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

inline bool on_path(const char* tool) {
  std::string cmd = "command -v ";
  cmd += tool;
  cmd += " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

struct Spawn {
  std::vector<std::string> argv;
  std::string display;  // empty: inherited
  // Variables set (a value) or removed (none) in the child only.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  bool pipe_in = false;
  bool stderr_too = false;  // standard error on the same pipe as standard output
  int pass_fd = -1;         // the child's descriptor 3
};

// A child process with its stdout (and optionally stdin) on pipes.
struct Child {
  using Clock = std::chrono::steady_clock;

  pid_t pid = -1;
  int out = -1;
  int in = -1;
  std::string buffered;

  // Spawned rather than forked: a forked child of a threaded test that allocates before its
  // exec can inherit an allocator lock another thread held, and under the sanitizers it then
  // never starts. Everything the child gets is built here, in the parent.
  static Child start(const Spawn& s) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    auto set = [&](const std::string& name, const std::optional<std::string>& value) {
      std::erase_if(env, [&](const std::string& v) {
        return v.size() > name.size() && v.compare(0, name.size(), name) == 0 &&
               v[name.size()] == '=';
      });
      if (value) env.push_back(name + "=" + *value);
    };
    if (!s.display.empty()) set("DISPLAY", s.display);
    // With no session bus, a program's D-Bus library forks to ask the display for one; a
    // fork of a threaded program under the sanitizers can hang before its exec, and the
    // program with it. A bus that can't exist fails at once instead. Set for every child,
    // since a test may name the display in its own variables.
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    for (const auto& [name, value] : s.env) set(name, value);
    // SDL keeps a D-Bus connection and what hangs off it until the process dies, in code
    // built without frame pointers, so no suppression can name it: window programs run
    // without the leak check; memory errors are still caught.
    set("LSAN_OPTIONS", "detect_leaks=0");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& a : s.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int o[2], i[2] = {-1, -1};
    if (pipe2(o, O_CLOEXEC) != 0) return {};
    if (s.pipe_in && pipe2(i, O_CLOEXEC) != 0) {
      close(o[0]);
      close(o[1]);
      return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, o[1], 1);
    if (s.stderr_too) posix_spawn_file_actions_adddup2(&actions, o[1], 2);
    if (s.pipe_in) posix_spawn_file_actions_adddup2(&actions, i[0], 0);
    if (s.pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, s.pass_fd, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, s.pass_fd >= 0 ? 4 : 3);
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(o[1]);
    if (s.pipe_in) close(i[0]);
    if (rc != 0) {
      close(o[0]);
      if (s.pipe_in) close(i[1]);
      return {};
    }
    return {pid, o[0], s.pipe_in ? i[1] : -1, {}};
  }
  static Child start(const std::vector<std::string>& argv, const std::string& display,
                     bool pipe_in = false, int pass_fd = -1) {
    return start(Spawn{argv, display, {}, pipe_in, false, pass_fd});
  }

  // The next line within the deadline, or none.
  std::optional<std::string> line(std::chrono::milliseconds within = std::chrono::seconds(20)) {
    auto until = Clock::now() + within;
    for (;;) {
      if (auto nl = buffered.find('\n'); nl != std::string::npos) {
        std::string l = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return l;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      if (!fill(left)) return std::nullopt;
    }
  }

  // Reads lines until one starts with `prefix`; the lines before it are returned in `skipped`.
  std::optional<std::string> until(const std::string& prefix,
                                   std::vector<std::string>* skipped = nullptr) {
    while (auto l = line()) {
      if (l->rfind(prefix, 0) == 0) return l;
      if (skipped) skipped->push_back(*l);
    }
    return std::nullopt;
  }

  // Everything the child writes until it closes its output or the deadline passes.
  std::string rest(std::chrono::milliseconds within = std::chrono::seconds(20)) {
    auto until = Clock::now() + within;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || !fill(left)) break;
    }
    return std::exchange(buffered, {});
  }

  // The exit status; -1 when a signal ended it (`signal` then names it).
  int wait_exit(int* signal = nullptr) {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits up to `within` for the child to end; its status, or none while it still runs.
  std::optional<int> wait_exit_for(std::chrono::milliseconds within) {
    auto until = Clock::now() + within;
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() >= until) return std::nullopt;
      // The child's output pipe closes when it ends: wait on that rather than a timer.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (!fill(std::min(left, std::chrono::milliseconds(50)))) poll(nullptr, 0, 10);
    }
  }

  // Asks the child to end and, when it has not within ten seconds, kills it: a program stuck
  // in its own shutdown must fail its test rather than hold the whole run.
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (!wait_exit_for(std::chrono::seconds(10))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      pid = -1;
    }
    if (out >= 0) close(out);
    if (in >= 0) close(in);
    out = in = -1;
  }

 private:
  // Reads what is there within `left`; false on a timeout or the end of the output.
  bool fill(std::chrono::milliseconds left) {
    if (out < 0) return false;
    pollfd p{out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[512];
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) return false;
    buffered.append(buf, static_cast<std::size_t>(n));
    return true;
  }
};

// The tool's exit status; -1 when a signal ended it or it did not end within `within`.
inline int run_tool(const std::vector<std::string>& argv, const std::string& display,
                    std::chrono::milliseconds within = std::chrono::seconds(60)) {
  Child c = Child::start(argv, display);
  std::optional<int> rc = c.wait_exit_for(within);
  c.stop();
  return rc.value_or(-1);
}

// An Xvfb server of its own; `display` is empty when it did not come up.
struct Xvfb {
  Child server;
  std::string display;

  // A display number drawn at random from a wide range rather than the lowest free one: tests
  // start and stop servers side by side, and a server taking the number one going away still
  // holds can lose its socket to the old server's clean-up.
  explicit Xvfb(const std::string& screen = "1024x768x24") {
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> numbers(1000, 50000);
    for (int attempt = 0; attempt < 8 && display.empty(); ++attempt) {
      const std::string number = std::to_string(numbers(pick));
      if (start(":" + number, screen) == number) {
        display = ":" + number;
      } else {
        server.stop();
      }
    }
  }
  ~Xvfb() { server.stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

 private:
  // The number the server reports once it accepts clients; empty when it gave up (the number
  // was taken) or did not answer.
  std::string start(const std::string& at, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    server = Child::start({"Xvfb", at, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                          "", false, fds[1]);
    close(fds[1]);
    std::string said;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    // A loaded machine can take many seconds to bring the server up.
    while (poll(&p, 1, 30000) > 0) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
      if (said.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    return said.substr(0, said.find('\n'));
  }
};

// openbox on a display. It names itself on the root window early in its start, and a window
// mapped before that start is over can stay unmapped for good (the map request is never
// answered), so it counts as up only once it has run its start-up command, which it runs last.
struct WindowManager {
  Child process;
  std::string said;  // what it wrote before it came up or gave up

  // True once openbox is up on `display` within `within`; false when it gave up or did not
  // finish starting in time (it is then stopped). `config`: an rc.xml in place of the system's.
  bool start(const std::string& display, std::chrono::milliseconds within,
             const std::string& config = {}) {
    static constexpr const char* kStarted = "window manager started";
    stop();
    said.clear();
    Spawn spawn;
    spawn.argv = {"openbox", "--sm-disable", "--startup", std::string("echo ") + kStarted};
    if (!config.empty()) {
      spawn.argv.emplace_back("--config-file");
      spawn.argv.push_back(config);
    }
    spawn.display = display;
    spawn.stderr_too = true;
    process = Child::start(spawn);
    const auto until = Child::Clock::now() + within;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Child::Clock::now());
      std::optional<std::string> l = left.count() > 0 ? process.line(left) : std::nullopt;
      if (!l) break;
      if (*l == kStarted) return true;
      said += *l + "\n";
    }
    stop();
    return false;
  }
  void stop() { process.stop(); }

  WindowManager() = default;
  ~WindowManager() { stop(); }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
};

}  // namespace test_support
