/*
 * Runs real child processes to check spawning, pipes, waiting and killing. Most tests describe a
 * Command, often a short shell script, then either collect everything with run_output or spawn it
 * and work the pipe ends taken from the child. A child reading a pipe sees the end of its input
 * only when the last write end is closed, so the moment a descriptor is dropped drives several
 * tests. Calls that kill return an error code, where false means success.
 */
#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace orvik::platform {
namespace {

Command sh(std::string script, std::vector<std::string> args = {}) {
  Command c;
  c.program = "/bin/sh";
  // The shell takes the first word after the script as $0, so the trailing "sh" fills that place
  // and args begin at $1.
  c.args = {"-c", std::move(script), "sh"};
  for (auto& a : args) c.args.push_back(std::move(a));
  return c;
}

TEST(ExitStatusText, WordsEveryKindOfEnd) {
  struct Case {
    int raw;
    const char* text;
    bool success;
  };
  // W_EXITCODE packs an exit code and a signal into the raw form that waitpid reports; the core
  // dump flag is one more bit on top.
  const Case cases[] = {
      {W_EXITCODE(0, 0), "exit status: 0", true},
      {W_EXITCODE(1, 0), "exit status: 1", false},
      {W_EXITCODE(255, 0), "exit status: 255", false},
      {W_EXITCODE(0, SIGKILL), "signal: 9 (SIGKILL)", false},
      {W_EXITCODE(0, SIGTERM), "signal: 15 (SIGTERM)", false},
      {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, "signal: 11 (SIGSEGV) (core dumped)", false},
  };
  for (const Case& c : cases) {
    ExitStatus s = ExitStatus::from_wait_status(c.raw);
    EXPECT_EQ(s.to_string(), c.text);
    EXPECT_EQ(s.success(), c.success) << c.text;
  }
}

TEST(Spawn, PassesArgumentsByteForByteWithoutAShell) {
  // Quotes, spaces, globs, semicolons and a byte that is not UTF-8 reach the child unchanged.
  std::vector<std::string> args = {"a b", "'q'\"", "*", "; echo pwned", "$HOME", "\xff\xfe", ""};
  // Brackets and a newline around each argument make its borders visible, so even the empty last
  // one shows up, as [].
  auto out = run_output(sh("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", args));
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_TRUE(out->status.success());
  std::string expected;
  for (auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(out->out, expected);
}

TEST(Spawn, SetsFolderAndEnvironmentAndKeepsStreamsApart) {
  // Standard error gets the variable and then the first byte of PATH, so "x=y/" shows that adding
  // a variable did not replace the whole environment.
  Command c = sh("pwd; printf '%s' \"$ORVIK_A\" >&2; printf '%s' \"$PATH\" | head -c1 >&2");
  c.dir = "/tmp";
  c.env = {{"ORVIK_A", "x=y"}};
  auto out = run_output(c);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->out, "/tmp\n");
  EXPECT_EQ(out->err, "x=y/");  // the inherited PATH is still there
}

TEST(Spawn, FindsBareNamesInPathAndReportsMissingPrograms) {
  Command c;
  c.program = "true";
  auto out = run_output(c);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->status.success());

  // One path and one bare name: both must fail in spawn itself, not as a child that starts and
  // then exits with an error.
  for (const char* missing : {"/nonexistent/orvik-tool", "orvik-no-such-tool"}) {
    c.program = missing;
    auto child = spawn(c);
    ASSERT_FALSE(child) << missing;
    EXPECT_EQ(child.error(), std::errc::no_such_file_or_directory) << missing;
  }
}

TEST(Spawn, NullAndPipedStandardInput) {
  Command c;
  c.program = "cat";
  c.in = Stdio::Null;
  auto out = run_output(c);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->out, "");

  c.in = Stdio::Piped;
  c.out = Stdio::Piped;
  auto child = spawn(c);
  ASSERT_TRUE(child);
  {
    // Closed at the end of this block. If it stayed open, cat would go on waiting for input and
    // the read loop below would never finish.
    FileDescriptor in = child->take_stdin();
    ASSERT_TRUE(write_all(in.get(), "hello\n"));
  }
  FileDescriptor stdout_pipe = child->take_stdout();
  std::string got;
  char buf[64];
  while (auto n = read_some(stdout_pipe.get(), buf)) {
    if (*n == 0) break;
    got.append(buf, *n);
  }
  EXPECT_EQ(got, "hello\n");
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

TEST(Spawn, WritingToAChildThatClosedItsInputIsAnErrorNotADeadLauncher) {
  Command c = sh("exec 0<&-; sleep 0.05");
  c.in = Stdio::Piped;
  auto child = spawn(c);
  ASSERT_TRUE(child);
  FileDescriptor in = child->take_stdin();
  // Once the child is gone nobody holds the read end, so the write below is sure to hit a broken
  // pipe. It must come back as an error instead of SIGPIPE ending the test process.
  ASSERT_TRUE(child->wait());
  auto written = write_all(in.get(), "x\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::errc::broken_pipe);
}

TEST(Spawn, PipesDoNotLeakIntoOtherChildren) {
  // If the second child inherited our end of the first one's input, closing it would not end
  // that input, and the first child would wait for the second.
  Command first;
  first.program = "cat";
  first.in = Stdio::Piped;
  first.out = Stdio::Piped;
  auto a = spawn(first);
  ASSERT_TRUE(a);
  Command other;
  other.program = "sleep";
  other.args = {"30"};
  auto b = spawn(other);
  ASSERT_TRUE(b);
  FileDescriptor in = a->take_stdin();
  FileDescriptor out = a->take_stdout();
  ASSERT_TRUE(write_all(in.get(), "a\n"));
  // Must end the first child's input at once, although the second child still sleeps.
  in.reset();
  std::string got;
  char buf[64];
  for (;;) {
    // Five seconds is well under the other child's thirty, so a leaked pipe end shows as a timeout
    // here.
    pollfd p{out.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "no end of output while another child runs";
    auto n = read_some(out.get(), buf);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    got.append(buf, *n);
  }
  EXPECT_EQ(got, "a\n");
  EXPECT_FALSE(b->kill());
  EXPECT_EQ(b->wait()->signal(), SIGKILL);
  EXPECT_TRUE(a->wait()->success());
}

TEST(Child, KillDoesNotWaitForABlockedWaiterAndNeverSignalsAReapedChild) {
  Command c;
  c.program = "sleep";
  c.args = {"30"};
  auto child = spawn(c);
  ASSERT_TRUE(child);
  // Starts out as an error, so the check after the join passes only if wait() delivered a status.
  std::expected<ExitStatus, std::error_code> waited = std::unexpected(std::error_code());
  std::thread waiter([&] { waited = child->wait(); });
  // Gives the waiter time to block inside wait(), which is the state kill() has to cope with.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(child->kill());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  // Joining first makes it sound to read waited, which the other thread writes.
  waiter.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->to_string(), "signal: 9 (SIGKILL)");
  // Reaped: the pid may belong to someone else now, so nothing is sent.
  EXPECT_EQ(child->kill(), std::errc::no_such_process);
  auto again = child->wait();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->signal(), SIGKILL);
  // The child can be reaped only once, so both calls must answer from the remembered status.
  auto polled = child->try_wait();
  ASSERT_TRUE(polled && *polled);
}

TEST(Child, KillingAGroupLeaderEndsWhatItStarted) {
  // The script's own child holds the output pipe: unless it dies too, the output never ends.
  Command c = sh("sleep 30 & sleep 30");
  c.out = Stdio::Piped;
  // Puts the child in a process group of its own, so that kill() reaches the background sleep too.
  c.own_group = true;
  auto child = spawn(c);
  ASSERT_TRUE(child);
  FileDescriptor out = child->take_stdout();
  EXPECT_FALSE(child->kill());
  pollfd p{out.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the grandchild still holds the pipe";
  char buf[8];
  // Zero bytes means end of output: no process holds the write end any more.
  EXPECT_EQ(read_some(out.get(), buf).value(), 0u);
  EXPECT_EQ(child->wait()->signal(), SIGKILL);
}

TEST(Child, TryWaitSeesNothingWhileRunningThenTheStatus) {
  // The script blocks in read while its input stays open, so the test decides when it exits.
  Command c = sh("read x; exit 3");
  c.in = Stdio::Piped;
  auto piped = spawn(c);
  ASSERT_TRUE(piped);
  FileDescriptor in = piped->take_stdin();
  auto running = piped->try_wait();
  ASSERT_TRUE(running);
  // The outer value says the check worked, the empty inner one that the child is still running.
  EXPECT_FALSE(*running);
  in.reset();
  // Ending takes the child a moment, so this polls for up to about five seconds.
  for (int i = 0; i < 500; ++i) {
    auto done = piped->try_wait();
    ASSERT_TRUE(done);
    if (*done) {
      EXPECT_EQ((*done)->code(), 3);
      EXPECT_EQ((*done)->to_string(), "exit status: 3");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the child never ended";
}

}  // namespace
}  // namespace orvik::platform
