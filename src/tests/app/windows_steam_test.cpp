#include "app/windows_steam.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../platform/stand_in.h"
#include "test_support/temp_dir.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;

std::string said(const std::optional<Notice>& n) {
  if (!n) return "none";
  return n->failed ? "failed: " + n->text : n->text;
}

TEST(SteamNeededNotice, OpensSteamOnlyWhenItIsSurelyNotRunning) {
  test_support::TempDir t;
  const fs::path fifo = t / "opened";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  orvik::testing::write_script(t / "opener", "printf '%s\\n' \"$@\" > '" + fifo.native() + "'\n");
  const fs::path never = t / "no opener";
  auto answer = [](std::expected<bool, std::error_code> a) { return [a] { return a; }; };
  const auto unreadable = std::unexpected(std::make_error_code(std::errc::permission_denied));

  EXPECT_EQ(said(steam_needed_notice(answer(true), never)), "none");
  EXPECT_EQ(said(steam_needed_notice(answer(unreadable), never)), "none");
  EXPECT_EQ(said(steam_needed_notice(answer(false), never)), "failed: Steam isn't running");
  EXPECT_EQ(said(steam_needed_notice(answer(false), t / "opener")),
            "failed: Starting Steam, press Play again once it's open");
  // The opener gets the link as its one argument.
  EXPECT_EQ(orvik::testing::read_text(fifo), "steam://open/main\n");
}

}  // namespace
}  // namespace orvik::app
