/*
 * Checks the golden-image helpers with a small hand-built display list, without running a frame
 * through a Context. Drawn at scale 2, the list has to match its stored PNG; with another bar
 * colour it has to fail and leave its images on disk; built at scale 1, it has to be refused when
 * 2 is asked for. The tests find the written images by reading their paths back out of the failure
 * text.
 */
#include "golden_frame.h"

#include <gtest/gtest.h>

namespace tovu_ui::testing {
namespace {

using tovu_core::geom::Rect;
using tovu_gfx::Color;

// A light card with a dark bar whose right edge ends mid-pixel at scale 1.
tovu_gfx::DisplayList card(float scale, Color bar) {
  return {{tovu_gfx::cmd::Clear{Color::from_rgba8(240, 240, 244)},
           tovu_gfx::cmd::Fill{tovu_gfx::Paint::solid(bar), Rect::from_xywh(2, 2, 6.5f, 3)}},
          scale};
}

// The written image and difference image, as the failure names them.
std::vector<std::filesystem::path> written(const std::string& message) {
  std::vector<std::filesystem::path> out;
  for (std::size_t at = message.find('/'); at != std::string::npos;) {
    // A path ends at the first comma or space, so a folder with either in its name would be cut
    // short. The search for the next slash resumes at that end, which keeps the slashes inside one
    // path from counting as new paths.
    std::size_t end = message.find_first_of(", ", at);
    out.emplace_back(message.substr(at, end - at));
    at = end == std::string::npos ? end : message.find('/', end);
  }
  return out;
}

TEST(GoldenFrame, DrawsAtTheListsScaleWithTheDeviceSizeRoundedUp) {
  const Color bar = Color::from_rgba8(30, 40, 60);
  const Image image = render_display_list(card(2, bar), {10.5f, 7});
  EXPECT_EQ(image.width, 21u);
  EXPECT_EQ(image.height, 14u);
  expect_golden("helper_card_2x", card(2, bar), {10.5f, 7}, 2);
}

TEST(GoldenFrame, AMismatchOrAMissingImageFailsAndWritesTheNewImages) {
  struct Case {
    std::string name;
    std::size_t files;  // new image, plus a difference image when the sizes agree
  };
  const tovu_gfx::DisplayList other = card(2, Color::from_rgba8(200, 40, 60));
  for (const Case& c : {Case{"helper_card_2x", 2}, Case{"helper_no_such_image", 1}}) {
    const std::string message = golden_mismatch(c.name, other, {10.5f, 7}, 2);
    ASSERT_NE(message, "") << c.name;
    const std::vector<std::filesystem::path> files = written(message);
    ASSERT_EQ(files.size(), c.files) << message;
    const std::optional<Image> image = tovu_gfx::testing::read_png(files[0]);
    ASSERT_TRUE(image) << message;
    EXPECT_EQ(image->pixels, render_display_list(other, {10.5f, 7}).pixels);
    // Removed once the pixels have been read back, so that a passing run leaves no failure images
    // behind.
    for (const std::filesystem::path& f : files) std::filesystem::remove(f);
  }
}

TEST(GoldenFrame, AFrameBuiltAtAnotherScaleFails) {
  EXPECT_NE(
      golden_mismatch("helper_card_2x", card(1, Color::from_rgba8(30, 40, 60)), {10.5f, 7}, 2), "");
}

}  // namespace
}  // namespace tovu_ui::testing
