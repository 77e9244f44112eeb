/*
 * Runs scripted shell tools through DepotProcess, and feeds forward_lines and output_text
 * directly, to check how a child's output becomes events. Updates are queued until the test drains
 * them, and Exited must be the last. Tests with a process answer prompts, cancel it or drop it and
 * look at the exit or the pid. The Forward tests replace the child with a pipe, so the test picks
 * the pieces written, and the largest inputs run in a child process of their own.
 */
#include "depot/depot_process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../support/child_run.h"
#include "depot_stand_in.h"
#include "gtest/gtest.h"
#include "test_support/temp_dir.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using E = DepotEvent;

// The three flags are remember the password, sign in by QR and list only. With true, false, false
// the tool gets -username ann and -remember-password, but neither -qr nor -manifest-only.
DownloadRequest request(const fs::path& dir) {
  gd::CatalogEntry entry;
  entry.version = *gd::GdVersion::from_str("2.206");
  entry.platform = gd::GdPlatform::Windows;
  entry.manifest = gd::ManifestId{123};
  return DownloadRequest{entry, dir, "ann", true, false, false};
}

TEST(DepotProcess, SignInSessionWithAnswersQrAndExitLast) {
  test_support::TempDir dir;
  // Spaces and both kinds of quotes would show up as changed bytes if the answer passed through
  // any shell quoting on its way to the tool.
  const std::string password = "hunter2 'and' \"quotes\"";
  // Both prompts are printed without a line end and the script then blocks in read, so the run
  // only moves on if a prompt is recognised while its line is still unfinished.
  fs::path tool = testing::write_depot_stand_in(
      dir.path(),
      "printf '%s\\n' \"$args\" > \"$dir/../args\"\n"
      "echo 'Logging '\"'\"'ann'\"'\"' into Steam3...'\n"
      "printf 'Enter account password for \"ann\": '\n"
      "read pw; printf '%s' \"$pw\" > \"$dir/../got\"\n"
      "printf 'STEAM GUARD! Please enter your 2 factor auth code from your authenticator app: '\n"
      "read code; printf '%s' \"$code\" >> \"$dir/../got\"\n"
      "printf 'Use the Steam Mobile App to sign in with this QR code:\\n'\n"
      "printf '\\333\\333  \\333\\333\\n'\n"  // code page 437 full blocks
      "echo 'Got 3 licenses for account!'\n"
      "echo 'warning on the other stream' >&2\n"
      "printf ' 45.67%% game/a b.png\\r\\n'\n"
      "echo 'Total downloaded: 10 bytes (20 bytes uncompressed) from 1 depots'\n"
      "exit 1\n");
  // The script writes to "$dir/../args" and "$dir/../got", paths that resolve only while the game
  // folder exists. The files land beside it, in the temporary folder.
  fs::create_directories(dir / "game");
  testing::UpdateLog log;
  auto process = DepotProcess::start(tool, request(dir / "game"), log.notify());
  ASSERT_TRUE(process) << process.error().message();

  // Answer each prompt as it arrives.
  std::vector<std::string> answers = {password, "ABCDE"};
  std::size_t answered = 0;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!log.exited && std::chrono::steady_clock::now() < deadline) {
    for (auto& u : process->drain()) {
      // Checked before each update, so one that follows Exited within the same drain fails too.
      ASSERT_FALSE(log.exited) << "an update after Exited";
      if (u.exited()) log.exited = *u.exited();
      if (!u.event()) continue;
      log.events.push_back(*u.event());
      if (u.event()->is<E::PasswordPrompt>() || u.event()->is<E::CodePrompt>()) {
        // A prompt reported twice would ask for a third answer and stop here.
        ASSERT_LT(answered, answers.size());
        ASSERT_TRUE(process->answer(answers[answered++]));
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(log.exited);
  // The script ends with status 1 after printing its totals, so a Finished event alone doesn't
  // make the run a success.
  EXPECT_FALSE(log.exited->success);
  // read takes a line and drops its end. The tool therefore got each answer with a line end, and
  // nothing else was added to the text.
  EXPECT_EQ(testing::read_text(dir / "got"), password + "ABCDE");
  EXPECT_EQ(testing::read_text(dir / "args"),
            "-app\n322170\n-depot\n322171\n-manifest\n123\n-os\nwindows\n-dir\n" +
                (dir / "game").native() + "\n-username\nann\n-remember-password\n");

  // The other stream's line may come anywhere; stdout's keep their order.
  std::vector<DepotEvent> out;
  // stdout and stderr are separate pipes with no order between them, so the stderr line is counted
  // and taken out before the rest is compared in order.
  int other_stream = 0;
  for (auto& e : log.events) {
    if (e == DepotEvent{E::Other{"warning on the other stream"}}) {
      ++other_stream;
    } else {
      out.push_back(e);
    }
  }
  EXPECT_EQ(other_stream, 1);
  // A QR module is two columns wide: two blocks, two spaces, two blocks give true, false, true.
  // The progress line loses its leading space and its CR LF, and its file name keeps the space
  // inside.
  std::vector<DepotEvent> expected = {
      {E::Other{"Logging 'ann' into Steam3..."}},
      {E::PasswordPrompt{}},
      {E::CodePrompt{CodeSource{CodeSource::MobileApp{}}}},
      {E::QrFollows{}},
      {E::QrRow{{true, false, true}}},
      {E::SignedIn{}},
      {E::DownloadProgress{45.67f, "game/a b.png"}},
      {E::Finished{10, 20}},
  };
  EXPECT_EQ(out, expected);
  for (auto& e : log.events) EXPECT_EQ(debug_text(e).find("hunter2"), std::string::npos);
}

TEST(DepotProcess, SuccessfulExitAndAnUnterminatedLastLine) {
  test_support::TempDir dir;
  fs::path tool = testing::write_depot_stand_in(dir.path(), "echo done\nprintf 'no line end'\n");
  testing::UpdateLog log;
  auto process = DepotProcess::start(tool, request(dir.path()), log.notify());
  ASSERT_TRUE(process);
  ASSERT_TRUE(log.run_to_exit(*process));
  EXPECT_TRUE(log.exited->success);
  // The unfinished last line is no prompt, so it is dropped when the stream ends.
  EXPECT_EQ(log.events, (std::vector<DepotEvent>{{E::Other{"done"}}}));
}

TEST(DepotProcess, AMissingToolIsTheSystemsError) {
  test_support::TempDir dir;
  auto process = DepotProcess::start(dir / "none", request(dir.path()), [] {});
  ASSERT_FALSE(process);
  EXPECT_EQ(process.error(), std::errc::no_such_file_or_directory);
}

TEST(DepotProcess, AnswerErrorsNeverHoldTheText) {
  test_support::TempDir dir;
  fs::path tool = testing::write_depot_stand_in(dir.path(), "exec 0<&-\necho closed\nsleep 30\n");
  testing::UpdateLog log;
  auto process = DepotProcess::start(tool, request(dir.path()), log.notify());
  ASSERT_TRUE(process);
  // The script prints only after closing its input. Answering before that line arrives could still
  // put the text into the pipe and succeed.
  while (log.events.empty()) {
    for (auto& u : process->drain()) {
      if (u.event()) log.events.push_back(*u.event());
    }
  }
  auto answered = process->answer("secret-password");
  ASSERT_FALSE(answered);
  // The exact text is compared, which leaves no room for the password in it.
  EXPECT_EQ(answered.error().message(), "Broken pipe (os error 32)");
  // Without this the script would sleep for 30 s, longer than the 10 s the log allows.
  process->cancel();
  ASSERT_TRUE(log.run_to_exit(*process));
  EXPECT_FALSE(log.exited->success);
}

TEST(DepotProcess, CancelDoesNotBlockWhenTheToolClosedItsStreamsButRuns) {
  test_support::TempDir dir;
  // The readers end at once; the exit reader is left waiting for the child.
  fs::path tool = testing::write_depot_stand_in(dir.path(), "exec >&- 2>&-\nsleep 30\n");
  testing::UpdateLog log;
  auto process = DepotProcess::start(tool, request(dir.path()), log.notify());
  ASSERT_TRUE(process);
  // Gives the script time to close both streams, so that cancel meets a process with no output
  // left to read.
  std::this_thread::sleep_for(100ms);
  auto t0 = std::chrono::steady_clock::now();
  process->cancel();
  process->cancel();  // twice is harmless
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  ASSERT_TRUE(log.run_to_exit(*process));
  EXPECT_FALSE(log.exited->success);
  process->cancel();  // after the reap: nothing is sent to a pid that may be reused
}

TEST(DepotProcess, DroppingItWhileTheToolPrintsKillsTheTool) {
  test_support::TempDir dir;
  fs::path tool = testing::write_depot_stand_in(
      dir.path(), "echo $$ > \"$dir/pid\"\nwhile :; do echo 'Pre-allocating x'; done\n");
  std::atomic<int> wakes = 0;
  {
    auto process = DepotProcess::start(tool, request(dir.path()), [&wakes] { ++wakes; });
    ASSERT_TRUE(process);
    // Nobody drains, so one wake-up is all there will be.
    while (wakes.load() < 1) std::this_thread::sleep_for(1ms);
    // The script writes its pid before its first line of output, so the wake-up already means the
    // pid file is there. The pause lets undrained output pile up before the process is dropped.
    std::this_thread::sleep_for(50ms);
  }
  pid_t pid = std::stoi(testing::read_text(dir / "pid"));
  // The exit reader reaps the killed tool; then the pid is gone.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    // Signal 0 only asks whether the pid exists. A killed child that hasn't been reaped still
    // counts as existing, so ESRCH proves the reap as well as the kill. The loop allows about 5 s.
    gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

// forward_lines over a pipe the test writes, to control what arrives in which read.
class Forward : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    read_end_ = platform::FileDescriptor(fds[0]);
    write_end_ = platform::FileDescriptor(fds[1]);
  }
  // Runs forward_lines on its own thread, writes the pieces and returns the events in order.
  std::vector<DepotEvent> run(const std::vector<std::string>& writes) {
    auto [tx, rx] = platform::channel<DepotUpdate>();
    platform::Waker notify;
    std::thread reader(
        [&, tx = std::move(tx)]() mutable { forward_lines(read_end_.get(), tx, notify); });
    for (const std::string& w : writes) {
      EXPECT_TRUE(platform::write_all(write_end_.get(), w));
      // The pause lets the reader take this piece before the next one is written, so they arrive
      // in separate reads.
      std::this_thread::sleep_for(30ms);
    }
    // Closing the write end gives the reader its end of file. It has to come before the join,
    // which would otherwise wait forever.
    write_end_.reset();
    reader.join();
    std::vector<DepotEvent> events;
    for (auto& u : rx.drain()) events.push_back(*u.event());
    return events;
  }
  platform::FileDescriptor read_end_, write_end_;
};

TEST_F(Forward, APromptSplitAcrossReadsCountsOnceWhenComplete) {
  // The first half must give no event, and the whole prompt just one.
  auto events = run({"Enter account pass", "word for \"ann\": "});
  EXPECT_EQ(events, (std::vector<DepotEvent>{{E::PasswordPrompt{}}}));
}

TEST_F(Forward, APromptWithItsLineEndIsALine) {
  // The line end after the prompt belongs to it: no second prompt and no empty line come before
  // "next".
  auto events = run({"Enter account password for \"ann\":\nnext\n"});
  EXPECT_EQ(events, (std::vector<DepotEvent>{{E::PasswordPrompt{}}, {E::Other{"next"}}}));
}

TEST_F(Forward, MoreThanOneReadAtOnceLosesNoLine) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\n";
  ASSERT_GT(big.size(), 3u * 8192);
  auto events = run({big.substr(0, 20000), big.substr(20000)});
  ASSERT_EQ(events.size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(events[i], DepotEvent{E::Other{"line " + std::to_string(i)}});
  }
}

// Lines of many megabytes, with or without an end: each is passed on as its first kLineCap
// bytes, the lines around it arrive whole, and the reader's memory stays flat.
TEST(ForwardHostile, HugeLinesAreCutAndHeldInBoundedMemory) {
  struct Case {
    const char* what;
    std::string before;
    std::size_t filler;  // bytes of 'x' after `before`
    std::string after;
    std::string expected;
  };
  // A cut line appears in the summary as its length, which keeps the child's result short.
  const std::string cut = "x*" + std::to_string(kLineCap);
  const Case cases[] = {
      {"a 16 MiB line", "start\n", 16u << 20, "\nafter\n", "start|" + cut + "|after|"},
      {"a 64 MiB line without an end", "start\n", 64u << 20, "", "start|" + cut + "|"},
      {"a prompt after a long line", "", 1u << 20,
       "\nEnter account password for \"ann\": ", cut + "|password prompt|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ChildRun run = testing::run_in_child([&] {
      int fds[2];
      if (::pipe(fds) != 0) return std::string("no pipe");
      platform::FileDescriptor read_end(fds[0]);
      // Written a piece at a time, so that only the reader's own memory counts.
      std::thread writer([&, fd = fds[1]] {
        // Owned by the writer thread, so the pipe closes when the writing is done and
        // forward_lines can return.
        platform::FileDescriptor write_end(fd);
        (void)platform::write_all(fd, c.before);
        const std::string piece(1 << 16, 'x');
        for (std::size_t left = c.filler; left > 0;) {
          const std::size_t n = std::min(left, piece.size());
          (void)platform::write_all(fd, std::string_view(piece).substr(0, n));
          left -= n;
        }
        (void)platform::write_all(fd, c.after);
      });
      auto [tx, rx] = platform::channel<DepotUpdate>();
      // Reads while the writer is still writing. A pipe holds far less than these lines, so
      // joining the writer first would hang.
      forward_lines(read_end.get(), tx, platform::Waker());
      writer.join();
      std::string summary;
      for (auto& update : rx.drain()) {
        const DepotEvent& event = *update.event();
        if (const auto* other = std::get_if<E::Other>(&event.value)) {
          const std::string& text = other->line;
          const bool all_x = text.size() > 100 && text.find_first_not_of('x') == std::string::npos;
          summary += all_x ? "x*" + std::to_string(text.size()) : text;
        } else if (std::holds_alternative<E::PasswordPrompt>(event.value)) {
          summary += "password prompt";
        } else {
          summary += "other event";
        }
        summary += '|';
      }
      return summary;
    });
    testing::expect_light(run, std::string("tool output with ") + c.what);
    EXPECT_EQ(run.result, c.expected);
  }
}

TEST(OutputText, CodePage437BlocksSurviveOtherBytesBecomeReplacements) {
  EXPECT_EQ(output_text("plain \u2588 utf-8"), "plain \u2588 utf-8");
  EXPECT_EQ(output_text("\xdb\xdb  \xdb"), "\u2588\u2588  \u2588");
  // One invalid byte makes the text not UTF-8, and then each byte outside ASCII is judged alone:
  // 0xE9 becomes the replacement character, 0xDB a full block.
  EXPECT_EQ(output_text("caf\xe9 \xdb"), "caf\uFFFD \u2588");
  EXPECT_EQ(output_text("\xc3"), "\uFFFD");
}

}  // namespace
}  // namespace orvik::depot
