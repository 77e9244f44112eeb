/*
 * Checks damage conversion, the one-time preparation of a frame's buffer, and the remembered frame
 * that later frames start from. Buffers are tiny with known contents, so a wrong copy shows up in
 * a direct comparison.
 */
#include "tovu_platform/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tovu_platform {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(PresentRects, ConvertsClampsAndDrops) {
  struct Case {
    const char* name;
    std::vector<DamageRect> damage;
    std::uint32_t width, height;
    std::vector<PresentRect> want;
  };
  // Damage is given as two corners but want as width, height, x, y. In the second row 8.2 floors
  // to 8 and 12 clamps to 8, so no width is left; in the last, 0.5 to 4 by 3 to 4.5 grows to 4 × 2
  // pixels at (0, 3).
  const Case cases[] = {
      {"the worked rectangle", {{-3.5f, 2.2f, 10.1f, 7.9f}}, 8, 100, {{8, 6, 0, 2}}},
      {"zero clamped width dropped", {{8.2f, 0, 12, 5}}, 8, 100, {}},
      {"non-positive height dropped", {{0, 5, 4, 5}}, 8, 100, {}},
      {"wholly left and above dropped", {{-20, -20, -10, -10}}, 8, 100, {}},
      {"wholly right dropped", {{30, 1, 40, 2}}, 8, 100, {}},
      {"kept in order", {{1, 1, 2, 2}, {0.5f, 3, 4, 4.5f}}, 8, 100, {{1, 1, 1, 1}, {4, 2, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = present_rects(c.damage, c.width, c.height);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

TEST(PresentRects, NoUsableListPresentsEverything) {
  EXPECT_FALSE(present_rects(std::nullopt, 8, 8).has_value());
  for (float bad : {kNaN, kInf, -kInf}) {
    // The first rectangle is valid, so this shows that one bad coordinate rejects the whole list,
    // infinities included.
    std::vector<DamageRect> d{{0, 0, 2, 2}, {0, bad, 2, 2}};
    EXPECT_FALSE(present_rects(d, 8, 8).has_value()) << bad;
  }
}

TEST(Frame, PixelsMutFollowsTheModeOnce) {
  std::vector<std::uint32_t> prev{1, 2, 3, 4};
  struct Case {
    Frame::Mode mode;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {{Frame::Mode::Keep, {9, 9, 9, 9}},
                        {Frame::Mode::CopyPrevious, {1, 2, 3, 4}},
                        {Frame::Mode::Clear, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> buf(4, 9);
    Frame f{c.mode, prev, std::nullopt, buf, 2, 2};
    f.pixels_mut();
    EXPECT_EQ(buf, c.want);
    EXPECT_EQ(f.mode, Frame::Mode::Keep);
    // A second call that cleared or copied again would wipe this write.
    buf[0] = 7;  // drawing in between
    f.pixels_mut();
    EXPECT_EQ(buf[0], 7u);
  }
}

// A new or forgotten frame has size zero, so it answers Clear and exposes no pixels.
TEST(PreviousFrame, RemembersForgetsAndPicksTheMode) {
  PreviousFrame p;
  EXPECT_EQ(p.mode_for(2, 2), Frame::Mode::Clear);
  std::vector<std::uint32_t> a{1, 2, 3, 4};
  p.remember(false, a, 2, 2);
  EXPECT_EQ(p.mode_for(2, 2), Frame::Mode::CopyPrevious);
  EXPECT_EQ(p.mode_for(4, 1), Frame::Mode::Clear);  // same count, other size
  EXPECT_EQ(std::vector<std::uint32_t>(p.pixels().begin(), p.pixels().end()), a);
  p.remember(true, a, 2, 2);
  EXPECT_EQ(p.mode_for(2, 2), Frame::Mode::Clear);
  EXPECT_TRUE(p.pixels().empty());
}

// Copying only the presented rectangles must leave the same pixels as copying everything,
// as long as nothing outside them changed.
TEST(PreviousFrame, CopyingRectanglesEqualsCopyingAll) {
  const std::uint32_t w = 7, h = 5;
  std::vector<std::uint32_t> first(w * h), second(w * h);
  for (std::uint32_t i = 0; i < w * h; ++i) first[i] = second[i] = i;
  // The second rectangle touches the right and bottom edges of the 7 × 5 buffer: x 5 to 7, y 4 to
  // 5.
  std::vector<PresentRect> rects{{3, 2, 1, 1}, {2, 1, 5, 4}};
  for (const PresentRect& r : rects) {
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
      // Old values stay below 35, so 1000 and up marks every pixel that changed.
      for (std::uint32_t x = r.x; x < r.x + r.width; ++x) second[y * w + x] = 1000 + y * w + x;
    }
  }
  PreviousFrame plain, by_rects;
  plain.remember(false, first, w, h);
  by_rects.remember(false, first, w, h);
  plain.remember(false, second, w, h);
  by_rects.remember_rects(second, w, h, rects);
  EXPECT_TRUE(std::equal(plain.pixels().begin(), plain.pixels().end(), by_rects.pixels().begin()));
}

}  // namespace
}  // namespace tovu_platform
