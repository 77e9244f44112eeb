/*
 * Checks the text form of the swap journal, from a `SwapLock` to bytes and back. One test writes
 * real files and compares both the exact bytes and the value read back. A table then feeds text
 * straight to `from_text`, to pin how lines are split, which of several wins and what is rejected.
 * The last two cover the file itself: a missing one against an unreadable one, and paths that
 * `write` must turn down.
 */
#include "instances/swap_lock.h"

#include <gtest/gtest.h>

#include "save_test_util.h"

namespace orvik::instances {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The name is dereferenced unchecked, so it must be one `from_str` accepts. That is why the table
// puts the refused name CON in journal text instead of passing it here.
SwapLock lock_of(std::string_view name, std::string save, bool had_usual, SwapState state) {
  return SwapLock{*InstanceName::from_str(name), save, had_usual, state};
}

TEST(SwapLock, WritesFourLinesInOrderAndReadsThemBack) {
  TempDir dir;
  fs::path journal = dir / "save-swap.lock";
  SwapLock lock =
      lock_of("My Pack", "/home/a b/instances/My Pack/save", true, SwapState::SwappedIn);
  ASSERT_TRUE(lock.write(journal));
  EXPECT_EQ(test::read_whole(journal),
            "instance My Pack\nsave /home/a b/instances/My Pack/save\nhad-usual yes\n"
            "state swapped-in\n");
  EXPECT_FALSE(fs::exists(dir / "save-swap.lock.partial"));
  auto back = SwapLock::read(journal);
  // Two layers: the outer result says the read went through, the inner optional that there was a
  // journal.
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, lock);

  for (SwapState s : {SwapState::SwappingIn, SwapState::SwappingOut}) {
    SwapLock other = lock_of("x", "/s", false, s);
    ASSERT_TRUE(other.write(journal));
    EXPECT_EQ(**SwapLock::read(journal), other);
  }
}

TEST(SwapLock, ReadingRules) {
  const fs::path path = "/data/save-swap.lock";
  struct Case {
    const char* what;
    std::string text;
    std::optional<SwapLock> expected;  // none: "bad swap lock"
  };
  // Cases append to this complete journal, so each added line competes with a valid earlier one.
  // With "state done" added, the earlier "swapping-in" is not fallen back on and the whole text is
  // rejected.
  const std::string good = "instance a\nsave /s\nhad-usual no\nstate swapping-in\n";
  const Case cases[] = {
      {"plain", good, lock_of("a", "/s", false, SwapState::SwappingIn)},
      {"carriage returns", "instance a\r\nsave /s\r\nhad-usual yes\r\nstate swapped-in\r\n",
       lock_of("a", "/s", true, SwapState::SwappedIn)},
      {"no final line feed", "instance a\nsave /s\nhad-usual no\nstate swapping-out",
       lock_of("a", "/s", false, SwapState::SwappingOut)},
      {"any order, unknown keys and lines without a space ignored",
       "# note\nstate swapped-in\nother 1\nsave /s\nnospace\n\nhad-usual no\ninstance a\n",
       lock_of("a", "/s", false, SwapState::SwappedIn)},
      {"the value is everything after the first space", good + "save  /my saves/x \n",
       lock_of("a", " /my saves/x ", false, SwapState::SwappingIn)},
      {"the last line wins", good + "instance b\nstate swapped-in\n",
       lock_of("b", "/s", false, SwapState::SwappedIn)},
      {"a later invalid line replaces a valid one", good + "state done\n", std::nullopt},
      {"an invalid name", good + "instance CON\n", std::nullopt},
      {"no state", "instance a\nsave /s\nhad-usual no\n", std::nullopt},
      {"an unknown state", "instance a\nsave /s\nhad-usual no\nstate Swapped-In\n", std::nullopt},
      {"had-usual not yes or no", "instance a\nsave /s\nhad-usual true\nstate swapped-in\n",
       std::nullopt},
      {"keys are case-sensitive", "Instance a\nsave /s\nhad-usual no\nstate swapped-in\n",
       std::nullopt},
      {"a tab is not the separator", "instance\ta\nsave /s\nhad-usual no\nstate swapped-in\n",
       std::nullopt},
      {"a lone carriage return is part of the value",
       "instance a\nsave /s\nhad-usual no\nstate swapped-in\r", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The path only has to appear in the error message; no file is opened here.
    auto read = SwapLock::from_text(c.text, path);
    if (c.expected) {
      ASSERT_TRUE(read) << c.what << ": " << read.error().message();
      EXPECT_EQ(*read, *c.expected) << c.what;
    } else {
      ASSERT_FALSE(read) << c.what;
      EXPECT_EQ(read.error().message(), "bad swap lock /data/save-swap.lock") << c.what;
    }
  }
}

TEST(SwapLock, NoJournalIsNoneAndBadBytesAreAnError) {
  TempDir dir;
  auto none = SwapLock::read(dir / "save-swap.lock");
  ASSERT_TRUE(none);
  // A missing journal is a success holding nothing, distinct from the errors below.
  EXPECT_FALSE(*none);

  test::write_file(dir / "save-swap.lock",
                   "instance a\xff\nsave /s\nhad-usual no\nstate swapped-in\n");
  EXPECT_FALSE(SwapLock::read(dir / "save-swap.lock"));
  fs::create_directory(dir / "dir.lock");
  EXPECT_FALSE(SwapLock::read(dir / "dir.lock"));
}

TEST(SwapLock, RefusesToWriteAPathItCouldNotReadBack) {
  TempDir dir;
  // Each would read back differently: 0xff is not valid UTF-8, the line feed would cut the path to
  // "/s/a" and add a second state line, and the trailing carriage return would be dropped as part
  // of the line ending.
  for (std::string save :
       {std::string("/s/\xff"), std::string("/s/a\nstate swapped-in"), std::string("/s/a\r")}) {
    auto written = lock_of("a", save, true, SwapState::SwappingIn).write(dir / "save-swap.lock");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, std::errc::invalid_argument);
    EXPECT_TRUE(written.error().message().starts_with("can't write path /s/"));
  }
  // A refusal leaves neither a journal nor a partial file.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace orvik::instances
