/*
 * Pins the names and order of the embedded font files, which other tests pick by index, and checks
 * the version bytes at the start of each.
 */
#include "tovu_text/collection/font_files.h"

#include <gtest/gtest.h>

namespace tovu_text::collection {
namespace {

TEST(FontFiles, EveryCarriedFileIsATrueTypeFont) {
  const char* expected[] = {"Inter-Regular.ttf",          "Inter-Medium.ttf",
                            "Inter-SemiBold.ttf",         "Inter-Bold.ttf",
                            "JetBrainsMono-Regular.ttf",  "JetBrainsMono-Bold.ttf",
                            "NotoSansArabic-Regular.ttf", "NotoSansHebrew-Regular.ttf",
                            "NotoSansDevanagari-Regular.ttf", "NanumGothic-Regular.ttf"};
  auto files = font_files();
  // Must stop the test on failure, because the loop indexes expected by the number of files.
  ASSERT_EQ(files.size(), std::size(expected));
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(files[i].name, expected[i]);
    // Twelve bytes is the size of the sfnt header, and the reads below need the first four.
    ASSERT_GE(files[i].bytes.size(), 12u);
    // Outlines must be TrueType: the sfnt version 1.0, not 'OTTO'.
    const std::uint8_t* b = files[i].bytes.data();
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0x00);
    EXPECT_EQ(b[3], 0x00);
  }
}

}  // namespace
}  // namespace tovu_text::collection
