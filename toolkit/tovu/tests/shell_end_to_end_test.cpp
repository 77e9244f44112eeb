// The shell in a real window: an Xvfb server of its own, xdotool and xclip as the user.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool on_path(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A child process with its stdout (and optionally stdin) on pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int in = -1;
  std::string buffered;

  static Child start(const std::vector<std::string>& argv, const std::string& display,
                     bool pipe_in = false, int pass_fd = -1) {
    int o[2], i[2] = {-1, -1};
    if (pipe(o) != 0) return {};
    if (pipe_in && pipe(i) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      dup2(o[1], 1);
      if (pipe_in) dup2(i[0], 0);
      if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
      // SDL keeps a D-Bus connection and what hangs off it until the process dies, in code
      // built without frame pointers, so no suppression can name it: the window program
      // alone runs without the leak check; memory errors are still caught.
      setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != pass_fd) close(fd);
      }
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(o[1]);
    if (pipe_in) close(i[0]);
    return {pid, o[0], pipe_in ? i[1] : -1, {}};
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
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buf[512];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      buffered.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Reads lines until one starts with `prefix`; the lines before it are returned in `skipped`.
  std::optional<std::string> until(const std::string& prefix, std::vector<std::string>* skipped = nullptr) {
    while (auto l = line()) {
      if (l->rfind(prefix, 0) == 0) return l;
      if (skipped) skipped->push_back(*l);
    }
    return std::nullopt;
  }

  int wait_exit() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (out >= 0) close(out);
    if (in >= 0) close(in);
    out = in = -1;
  }
};

int run_tool(const std::vector<std::string>& argv, const std::string& display) {
  Child c = Child::start(argv, display);
  int rc = c.wait_exit();
  c.stop();
  return rc;
}

class ShellEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("xclip")) {
      GTEST_SKIP() << "Xvfb, xdotool and xclip are needed (scripts/install-deps.sh)";
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = Child::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                          "1024x768x24", "-nolisten", "tcp"},
                         "", false, fds[1]);
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    // A loaded machine can take many seconds to bring the server up.
    while (poll(&p, 1, 30000) > 0) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number.substr(0, number.find('\n'));
  }
  void TearDown() override {
    scene_.stop();
    xvfb_.stop();
  }

  void start_scene() {
    scene_ = Child::start({TOVU_SHELL_SCENE}, display_);
    ASSERT_TRUE(scene_.until("frame ")) << "no first frame";
    ASSERT_EQ(run_tool({"xdotool", "search", "--sync", "--name", "shell-scene", "windowfocus",
                        "--sync"},
                       display_),
              0);
  }
  int key(const std::string& keys) { return run_tool({"xdotool", "key", keys}, display_); }

  Child xvfb_;
  Child scene_;
  std::string display_;
};

TEST_F(ShellEndToEnd, PasteComesBeforeTheKeyAndQuitEndsTheLoop) {
  start_scene();
  Child xclip = Child::start({"xclip", "-selection", "clipboard", "-i"}, display_, true);
  const std::string text = "from xclip";
  ASSERT_EQ(write(xclip.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(xclip.in);
  xclip.in = -1;
  xclip.wait_exit();  // it keeps serving the selection from a child of its own
  xclip.stop();

  ASSERT_EQ(key("ctrl+v"), 0);
  auto paste = scene_.until("paste ");
  ASSERT_TRUE(paste);
  EXPECT_EQ(*paste, "paste from xclip");
  EXPECT_EQ(scene_.until("key "), "key cmd+v");

  ASSERT_EQ(key("ctrl+q"), 0);
  EXPECT_TRUE(scene_.until("end "));
  EXPECT_EQ(scene_.wait_exit(), 0);
}

TEST_F(ShellEndToEnd, WakeFromAWorkerThreadReachesTheLoop) {
  start_scene();
  ASSERT_EQ(key("w"), 0);
  ASSERT_TRUE(scene_.until("waking"));
  // The wake draws exactly one frame; then the idle window draws nothing.
  std::vector<std::string> before;
  ASSERT_TRUE(scene_.until("frame ", &before));
  EXPECT_TRUE(before.empty()) << before.front();
  auto extra = scene_.line(std::chrono::milliseconds(700));
  EXPECT_FALSE(extra.has_value()) << *extra;
  ASSERT_EQ(key("ctrl+q"), 0);
  EXPECT_TRUE(scene_.until("end "));
  EXPECT_EQ(scene_.wait_exit(), 0);
}

}  // namespace
