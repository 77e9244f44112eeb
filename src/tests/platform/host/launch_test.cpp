/*
 * Tests how the macOS game bundle is launched: command builds what to run, checked by running a
 * script in the executable's place, and prepare makes that executable runnable.
 */
#include "platform/host/launch.h"

#include <sys/stat.h>

#include "test_support/temp_dir.h"
#include "../stand_in.h"
#include "gtest/gtest.h"

namespace orvik::platform::host {
namespace {

namespace fs = std::filesystem;

TEST(GameLaunch, CommandRunsTheBundlesExecutableFromTheGameFolder) {
  test_support::TempDir game;
  fs::create_directories(game / "Geometry Dash.app/Contents/MacOS");
  testing::write_script(game / kGameExecutable, "pwd; echo \"$SteamAppId\"; echo \"$#\"\n");
  Command c = command(game.path());
  EXPECT_EQ(c.program, game / "Geometry Dash.app/Contents/MacOS/Geometry Dash");
  EXPECT_TRUE(c.args.empty());
  auto out = run_output(c);
  ASSERT_TRUE(out);
  // The script prints its working folder, the SteamAppId variable and its argument count. The
  // folder is compared in canonical form because the temporary path may lead through a symlink.
  EXPECT_EQ(out->out, fs::canonical(game.path()).native() + "\n322170\n0\n");
}

TEST(GameLaunch, PrepareAddsExecuteBitsOnlyWhenNoneIsSet) {
  test_support::TempDir game;
  fs::create_directories(game / "Geometry Dash.app/Contents/MacOS");
  const fs::path exe = game / kGameExecutable;
  struct Case {
    mode_t before, after;
  };
  // When no execute bit is set, all three are added: 0640 | 0111 = 0751. 0700 already has one, so
  // it stays as it is instead of becoming 0711.
  for (Case c : {Case{0644, 0755}, Case{0700, 0700}, Case{0600, 0711}, Case{0640, 0751}}) {
    testing::write_script(exe, "");
    ASSERT_EQ(::chmod(exe.c_str(), c.before), 0);
    ASSERT_TRUE(prepare(game.path()));
    struct stat st {};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
  }
  fs::remove(exe);
  auto missing = prepare(game.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace orvik::platform::host
