/*
 * Checks how Echo is found in a game folder: reading a version out of text, choosing one build
 * among those in ".echo", and telling whether a loader in the folder loads it. The folder tests
 * write tiny files into a temporary directory and call find_echo on it, so file names decide which
 * build is found and the loader's bytes decide whether it counts as loaded.
 */
#include "mods/echo.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "mods/orvik_loader.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;
using testing::write_text;

using Version = std::optional<std::vector<std::uint64_t>>;

// A text is read whole or not at all: one empty or unreadable part makes it nullopt. Leading zeros
// drop out and one plus is accepted, so "+1.007" gives {1, 7}. Each part must fit 64 bits:
// 18446744073709551615 does, one more is refused instead of wrapping to 0.
TEST(EchoVersion, ReadsDotSeparatedNumbers) {
  const std::pair<std::string_view, Version> cases[] = {
      {"1.2.10", Version{{1, 2, 10}}},
      {"0", Version{{0}}},
      {"+1.007", Version{{1, 7}}},
      {"18446744073709551615", Version{{18446744073709551615u}}},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"1.", std::nullopt},
      {".1", std::nullopt},
      {"1..2", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"+", std::nullopt},
      {"1 ", std::nullopt},
      {"beta", std::nullopt},
      {"1.2b", std::nullopt},
      {"../../x", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(echo_version(text), expected) << text;
}

TEST(FindEcho, PicksTheNewestBuild) {
  struct Case {
    std::vector<std::string> files;  // in ".echo"
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"Echo v1.9.dll", "Echo v1.10.dll"}, "Echo v1.10.dll"},
      {{"Echo v1.2.0.dll", "Echo v1.2.dll"}, "Echo v1.2.0.dll"},
      {{"Echo v1.2.9.dll", "Echo v1.2.10.dll"}, "Echo v1.2.10.dll"},
      // Off builds are found, and still compared by version.
      {{"Echo v2.dll.disabled", "Echo v1.dll"}, "Echo v2.dll.disabled"},
      {{"Echo vbeta.dll", "echo v9.dll", "Echo 9.dll", "Echo v9.txt"}, std::nullopt},
      // The same version twice: the later one in listing order.
      {{"Echo v1.dll", "Echo v1.DLL"}, "Echo v1.dll"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // With no names to write, ".echo" isn't created, so the empty case covers a missing folder.
    for (const std::string& name : c.files) write_text(dir / ".echo" / name, "x");
    const auto echo = find_echo(dir.path());
    SCOPED_TRACE(::testing::PrintToString(c.files));
    ASSERT_EQ(echo.has_value(), c.found.has_value());
    if (echo) {
      EXPECT_EQ(echo->mod, DllMod::from_file_name(*c.found));
      EXPECT_FALSE(echo->loaded);
    }
  }
}

// The backup counts by itself: an older own loader gives false alone, but true once Echo's loader
// lies in the backup.
TEST(FindEcho, IsLoadedByEchosLoaderItsBackupOrTheCurrentOwnLoader) {
  struct Case {
    std::string_view name;
    std::string loader;  // "XInput9_1_0.dll"; empty: none
    std::string backup;  // "XInput9_1_0.dll.orvik-backup"; empty: none
    bool loaded;
  };
  const std::string own(orvik_loader_dll());
  const Case cases[] = {
      {"Echo's loader", "MZ..echo_auto_loader..", "", true},
      {"a foreign loader that loads it, moved aside", own, "MZ..echo_auto_loader..", true},
      {"the current own loader", own, "", true},
      {"an older own loader", "MZ..OrvikLoader 1..", "", false},
      {"an older own loader over Echo's", "MZ..OrvikLoader 1..", "MZ..echo_auto_loader..", true},
      {"another loader", "MZ..hackproldr.dll..", "", false},
      {"nothing", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_text(dir / ".echo" / "Echo v1.dll", "x");
    // An empty string leaves the file out, so "nothing" tests absent files, not empty ones.
    if (!c.loader.empty()) write_text(dir / "XInput9_1_0.dll", c.loader);
    if (!c.backup.empty()) write_text(dir / "XInput9_1_0.dll.orvik-backup", c.backup);
    const auto echo = find_echo(dir.path());
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->loaded, c.loaded);
  }
}

}  // namespace
}  // namespace orvik::mods
