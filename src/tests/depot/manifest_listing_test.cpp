/*
 * Feeds ManifestListing::from_text small file lists and checks the entries it returns. The parser
 * looks for a header line, then reads size, chunks, hash, flags and name from the lines after it.
 * Lines that break a rule are dropped one by one, while a text without a header gives no listing
 * at all.
 */
#include "depot/manifest_listing.h"

#include "gtest/gtest.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;

// Flags are hexadecimal, and 1FF40 contains the bit 0x40 just as 40 does, so both entries are
// folders. One space ends the flags and the rest is the name, which is why " lead space" keeps its
// second space. Backslashes become slashes and a trailing \r is dropped. The stated total of 4 is
// not held against the five entries.
TEST(ManifestListing, ReadsEntriesAfterTheHeader) {
  const char* text =
      "Content Manifest for Depot 322171\n"
      "\n"
      "Manifest ID / date     : 123 / 01/01/2024 00:00:00\n"
      "Total number of files  : 4\n"
      "\n"
      "          Size Chunks File SHA                                 Flags Name\r\n"
      "      5451776      6 4d5c9a2f1d7b07c7a5f67e0b3a3c2cbb1a23c1a9     0 GeometryDash.exe\r\n"
      "            0      0 0000000000000000000000000000000000000000    40 Resources\n"
      "        12345      1 aaaa                                         0 Resources\\a b.png\n"
      "           +7      1 bbbb                                        +0  lead space\n"
      "            1      1 cccc                                    1FF40 Sub/Dir\n";
  auto listing = ManifestListing::from_text(text);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"GeometryDash.exe", 5451776, false},
                                                        {"Resources", 0, true},
                                                        {"Resources/a b.png", 12345, false},
                                                        {" lead space", 7, false},
                                                        {"Sub/Dir", 1, true}}));
}

TEST(ManifestListing, SkipsLinesThatDoNotFitOrStepOutside) {
  std::string text = "Size Chunks File SHA Flags Name\n";
  // The size 18446744073709551616 is 2^64, one more than 64 bits hold, and the flags 100000000 are
  // hexadecimal for 2^32, one more than 32 bits hold.
  const char* bad[] = {
      "1 1 h 0 /etc/passwd",
      "1 1 h 0 \\x",
      "1 1 h 0 a//b",
      "1 1 h 0 a/",
      "1 1 h 0 a/./b",
      "1 1 h 0 ../x",
      "1 1 h 0 a\\..\\..\\x",
      "1 1 h 0 C:x",
      "1 1 h 0 a/b:c",
      "1 1 h 0 ",
      "1a 1 h 0 x",
      "1 1 h 100000000 x",
      "1 1 h 0g x",
      "1 1 h",
      "1 1 h 0",
      "18446744073709551616 1 h 0 x",
      "1\t1 h 0 x",
      "-1 1 h 0 x",
  };
  for (const char* line : bad) text += std::string(line) + "\n";
  // The largest flags value that fits, placed last to show that reading goes on after the bad
  // lines.
  text += "1 1 h ffffffff ok\n";
  auto listing = ManifestListing::from_text(text);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"ok", 1, true}}));
}

TEST(ManifestListing, NoHeaderNoListing) {
  EXPECT_FALSE(ManifestListing::from_text(""));
  // "Size Chunks File" without SHA is not a header, while the next text shows that "Size Chunks
  // File SHA" is enough, even indented and without a line break.
  EXPECT_FALSE(ManifestListing::from_text("1 1 h 0 x\nSize Chunks File\n"));
  auto empty = ManifestListing::from_text("  \tSize Chunks File SHA");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
}

}  // namespace
}  // namespace orvik::depot
