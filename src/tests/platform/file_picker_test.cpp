/*
 * Tests picking a path through an external dialog program, with a shell script in its place that
 * logs its arguments and then prints a path, exits with a code or waits. The first tests call
 * pick_path directly and compare the logged arguments, the returned path or the error text. The
 * last one drives FilePicker, which opens the dialog without blocking the test, signals a Waker
 * when it is done and hands the outcome over through take_result.
 */
#include "platform/file_picker.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "test_support/temp_dir.h"
#include "gtest/gtest.h"
#include "stand_in.h"

namespace orvik::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in dialog: logs its arguments one per line, then answers with the given body.
fs::path dialog(const test_support::TempDir& dir, std::string_view answer) {
  fs::path program = dir / "zenity";
  // The script appends to the log, so several runs in one folder add up: a test either removes
  // "args" between runs or searches the whole log.
  testing::write_script(program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                     (dir / "args").native() + "\"\n" + std::string(answer));
  return program;
}

TEST(PickPath, AsksForEachKindWithItsTitleAndFilter) {
  test_support::TempDir dir;
  fs::path program = dialog(dir, "echo /picked/a.dll\n");
  auto picked = pick_path(PickKind::ModDll, "/start", program);
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, fs::path("/picked/a.dll"));
  EXPECT_EQ(testing::read_text(dir / "args"),
            "--file-selection\n--title=Pick a mod DLL\n--filename=/start/\n"
            "--file-filter=DLL mods | *.dll *.DLL\n");

  fs::remove(dir / "args");
  // A start folder that already ends in a slash is passed on unchanged, while "/start" above
  // gained one.
  ASSERT_TRUE(pick_path(PickKind::GameFolder, "/games/", program));
  EXPECT_EQ(testing::read_text(dir / "args"),
            "--file-selection\n--title=Pick a Geometry Dash folder\n--directory\n"
            "--filename=/games/\n");

  fs::remove(dir / "args");
  ASSERT_TRUE(pick_path(PickKind::GeodeModFile, "/s", program));
  EXPECT_EQ(testing::read_text(dir / "args"),
            "--file-selection\n--title=Pick a Geode mod\n--filename=/s/\n"
            "--file-filter=Geode mods | *.geode *.GEODE\n");
}

TEST(PickPath, CancelIsNothingAndFailuresSaySo) {
  test_support::TempDir dir;
  // Exit status 1 means the user cancelled: the call succeeds but holds no path. Other failures,
  // such as 255 below, come back as errors.
  auto cancelled = pick_path(PickKind::ModDll, "/", dialog(dir, "exit 1\n"));
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);

  auto broken = pick_path(PickKind::ModDll, "/", dialog(dir, "exit 255\n"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "can't open a dialog: zenity ended with exit status: 255");

  auto missing = pick_path(PickKind::ModDll, "/", dir / "no-zenity");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "can't open a dialog without zenity");

  // A picked name with spaces and no line end is kept whole.
  auto spaced = pick_path(PickKind::GameFolder, "/", dialog(dir, "printf '/a b/c '\n"));
  ASSERT_TRUE(spaced && *spaced);
  EXPECT_EQ(**spaced, fs::path("/a b/c "));
}

TEST(PickPath, StartFolderFallsBackToHome) {
  test_support::TempDir dir;
  const char* old = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  ::setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(start_folder(dir / "missing"), dir.path());
  EXPECT_EQ(start_folder("/"), fs::path("/"));
  ::setenv("HOME", "", 1);
  // With HOME empty there is nothing to fall back to, so the missing folder comes back as it was
  // given.
  EXPECT_EQ(start_folder(dir / "missing"), dir / "missing");
  if (old) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

TEST(FilePicker, OneDialogAtATime) {
  test_support::TempDir dir;
  // The dialog stays open until the test creates the file "close".
  fs::path program = dialog(dir, "while [ ! -e \"" + (dir / "close").native() +
                                     "\" ]; do sleep 0.01; done\n"
                                     "echo /picked\n");
  std::mutex mutex;
  std::condition_variable cv;
  int wakes = 0;
  platform::Waker waker([&] {
    // The count changes under the mutex that the waits below hold while they test it, so a wake
    // between the test and the sleep isn't lost.
    std::lock_guard lock(mutex);
    ++wakes;
    cv.notify_all();
  });
  // Declared after the mutex, the condition variable and the waker, so it is destroyed before them
  // and they outlive it.
  FilePicker picker(program);
  EXPECT_FALSE(picker.take_result());
  picker.open_for(PickKind::GameFolder, dir.path(), waker);
  picker.open_for(PickKind::ModDll, dir.path(), waker);  // dropped: a dialog is open
  EXPECT_TRUE(picker.is_open());
  EXPECT_FALSE(picker.take_result());
  std::ofstream(dir / "close").put('x');
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return wakes == 1; }));
  }
  auto result = picker.take_result();
  // Three layers are checked in turn: a result has arrived, the pick didn't fail, and a path was
  // chosen rather than the dialog cancelled.
  ASSERT_TRUE(result && *result && **result);
  EXPECT_EQ(***result, fs::path("/picked"));
  EXPECT_FALSE(picker.is_open());
  EXPECT_EQ(testing::read_text(dir / "args").find("Pick a mod DLL"), std::string::npos);

  // The file "close" still exists, so this dialog ends without waiting. Its title now shows up in
  // the log, where the dropped request left none.
  picker.open_for(PickKind::ModDll, dir.path(), waker);  // a new pick works again
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return wakes == 2; }));
  }
  ASSERT_TRUE(picker.take_result());
  EXPECT_NE(testing::read_text(dir / "args").find("Pick a mod DLL"), std::string::npos);
}

}  // namespace
}  // namespace orvik::platform
