/*
 * Checks the helpers that make text fit to show, and the plain file read, at their edges.
 * Capitalizing and shortening paths must cope with bytes that are not UTF-8, while read_file must
 * hand every byte back as it is on disk or give the system's error.
 */
#include "format/format.h"
#include "fs/files.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::format {
namespace {

TEST(Capitalized, UpperCasesTheFirstCharacterOnly) {
  EXPECT_EQ(capitalized(""), "");
  EXPECT_EQ(capitalized("couldn't read x"), "Couldn't read x");
  EXPECT_EQ(capitalized("été à Paris"), "Été à Paris");
  // ß has no single upper-case letter in the full mapping, so one character becomes two.
  EXPECT_EQ(capitalized("ßa"), "SSa");
  EXPECT_EQ(capitalized("1abc"), "1abc");
  // The literal is split because a hex escape takes every hex digit after it: unsplit, \xff would
  // run on into abc.
  EXPECT_EQ(capitalized("\xff"
                        "abc"),
            "\xff"
            "abc");
}

TEST(HomeRelative, ReplacesTheHomeFolderByWholeComponents) {
  std::optional<std::filesystem::path> home = "/Users/ann";
  EXPECT_EQ(home_relative("/Users/ann", home), "~/");
  EXPECT_EQ(home_relative("/Users/ann/", home), "~/");
  EXPECT_EQ(home_relative("/Users/ann/Games//GD/x.txt", home), "~/Games/GD/x.txt");
  // /Users/anna begins with the same characters as the home folder but is another component, so it
  // stays whole.
  EXPECT_EQ(home_relative("/Users/anna/x", home), "/Users/anna/x");
  EXPECT_EQ(home_relative("/opt/x", home), "/opt/x");
  EXPECT_EQ(home_relative("/Users/ann/x", std::nullopt), "/Users/ann/x");
  EXPECT_EQ(home_relative("/Users/ann/\xff", home), "~/\uFFFD");
  EXPECT_EQ(home_relative("/Users/ann/x", std::filesystem::path("/Users/ann/")), "~/x");

  testing::ScopedEnv env("HOME", "/Users/ann");
  EXPECT_EQ(home_relative("/Users/ann/Library"), "~/Library");
  // An empty HOME counts as having no home folder, so the path comes back unshortened.
  testing::ScopedEnv empty("HOME", "");
  EXPECT_EQ(home_relative("/Users/ann/Library"), "/Users/ann/Library");
}

TEST(ReadFile, ReadsBytesOrGivesTheSystemError) {
  test_support::TempDir dir;
  // The explicit length keeps the zero byte and what follows; without it the string would end
  // after "a".
  std::string bytes("a\0b\xff", 4);
  testing::write_text(dir / "f", bytes);
  EXPECT_EQ(orvik::fs::read_file(dir / "f"), bytes);
  EXPECT_EQ(orvik::fs::read_file(dir / "missing").error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(orvik::fs::read_file(dir.path()).error().code, std::errc::is_a_directory);
}

}  // namespace
}  // namespace orvik::format
