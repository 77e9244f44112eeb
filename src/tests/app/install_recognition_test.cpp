#include "app/install_recognition.h"

#include <gtest/gtest.h>

#include "../instances/game_builds.h"
#include "../steam/temp_tree.h"
#include "../support/counting_waker.h"
#include "../support/files.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;

// GeometryDash.exe of 2.2074, a build the table lists.
constexpr std::uint32_t kStamp2_2074 = 1731376950;

std::string told(const FolderLook* look) {
  if (!look) return "nothing yet";
  if (!look->result) return look->result.error().message();
  return look->result->version.to_string();
}

TEST(InstallRecognition, LooksAgainOnlyForANewFolderOrAChangedProgram) {
  TempTree t;
  const fs::path gd = t / "gd";
  const fs::path exe = gd / "GeometryDash.exe";
  orvik::testing::write_bytes(exe, orvik::testing::pe_file(kStamp2_2074));
  orvik::testing::CountingWaker wakes;
  InstallRecognition r(wakes.waker());
  // One look at a time, each waking the window once when it ends.
  int wakes_taken = 0;
  auto settle = [&] {
    while (r.is_looking()) {
      ASSERT_TRUE(wakes.wait_for(++wakes_taken));
      r.poll();
    }
  };

  r.want(std::nullopt);
  EXPECT_FALSE(r.is_looking());
  r.want(gd);
  ASSERT_TRUE(r.is_looking());
  EXPECT_EQ(told(r.look()), "nothing yet");
  settle();
  EXPECT_EQ(told(r.look()), "2.2074");
  r.want(gd);
  EXPECT_FALSE(r.is_looking()) << "the same folder was looked at again";

  // Other bytes of the same size and time: the program is not read again.
  const fs::file_time_type time = fs::last_write_time(exe);
  orvik::testing::write_bytes(exe, orvik::testing::pe_file(7));
  ASSERT_EQ(fs::file_size(exe), orvik::testing::pe_file(kStamp2_2074).size());
  fs::last_write_time(exe, time);
  r.recheck();
  settle();
  EXPECT_EQ(told(r.look()), "2.2074");
  // A new time is a change.
  fs::last_write_time(exe, time + std::chrono::seconds(1));
  r.want(gd);
  r.recheck();
  settle();
  EXPECT_EQ(told(r.look()), "unknown build (timestamp 7)");

  // Typing on while a look runs: the last folder typed is looked at next.
  r.want(t / "g");
  r.want(t / "elsewhere");
  settle();
  EXPECT_EQ(told(r.look()), "no GeometryDash.exe or Geometry Dash.app here");

  // Asked for in no pass between two rechecks: the folder is let go.
  r.recheck();
  settle();
  r.recheck();
  EXPECT_FALSE(r.is_looking());
  EXPECT_EQ(told(r.look()), "nothing yet");
}

}  // namespace
}  // namespace orvik::app
