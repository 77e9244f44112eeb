// Path coverage against FreeType's smooth rasteriser, which also computes exact area coverage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "build_paths.h"
#include "freetype_outline.h"
#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/rasterizer.h"

namespace tovu_gfx::raster {
namespace {

// Renders the same path with the rasterizer and with FreeType on a 96 x 96 target and compares the
// two coverages pixel by pixel. Each test builds paths and hands them to expect_close, which
// checks limits for that path and adds its counts to a running total; the suite's teardown then
// holds the total to a stricter share. Curves are flattened and snapped to the 1/64 grid first, so
// both sides see one polygon. The library handle and the total are static because gtest makes a
// new fixture object for every test.
constexpr int W = 96;
constexpr int H = 96;

class FreeTypeReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(FT_Init_FreeType(&library_), 0); }

  // Renders our path (y down, in pixels) with FreeType into a W x H gray bitmap.
  static std::vector<std::uint8_t> reference(const Path& path) {
    // Owns the arrays that the FT_Outline merely points into, so it has to stay alive until the
    // render call returns.
    freetype::Outline outline(path, H);
    // FreeType writes only the spans a path covers, so the other pixels keep this zero.
    std::vector<std::uint8_t> pixels(W * H, 0);
    // EXPECT, not ASSERT: gtest's fatal assertions return without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(freetype::render_gray(library_, outline.get(), pixels.data(), W, H), 0);
    return pixels;
  }

  struct Difference {
    // Largest absolute difference, in steps of the 0 to 255 coverage scale.
    int worst = 0;
    long over_one = 0;  // pixels that differ by more than 1
    long pixels = 0;    // pixels that either side covers
    std::string where;
  };

  // Per-pixel differences between our coverage and FreeType's. FreeType writes its own
  // (coverage·256, truncated) bytes from edges rounded to 1/256 pixel, so it strays from the
  // exact area by up to about 2/256 on its own; ours is exact to f32 (tested elsewhere against
  // a double-precision area oracle).
  Difference compare(const Path& path) {
    std::vector<std::uint8_t> ref = reference(path);
    const CoverageBuffer& ours = rasterizer_.fill_path(path, Transform::IDENTITY, {0, 0, W, H});
    Difference diff;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int a = ours.at(x, y);
        int b = ref[y * W + x];
        // Background that both sides leave empty is not counted, as it would dilute the share of
        // differing pixels.
        if (a == 0 && b == 0) continue;
        ++diff.pixels;
        int d = std::abs(a - b);
        if (d > 1) ++diff.over_one;
        // Strictly greater, so the message names the first pixel in row order that reached the
        // worst value.
        if (d > diff.worst) {
          diff.worst = d;
          diff.where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") ours " +
                       std::to_string(a) + " reference " + std::to_string(b);
        }
      }
    }
    total_.pixels += diff.pixels;
    total_.over_one += diff.over_one;
    return diff;
  }

  void expect_close(const Path& path, const std::string& name) {
    Difference d = compare(path);
    EXPECT_LE(d.worst, 2) << name << " at " << d.where;
    // At most 1% of the covered pixels, in integers: 250 pixels allow 2, fewer than 100 allow
    // none. A path that covers nothing passes as 0 <= 0.
    EXPECT_LE(d.over_one * 100, d.pixels) << name << ": " << d.over_one << " of " << d.pixels;
  }

  static void TearDownTestSuite() {
    std::printf("FreeType comparison: %ld of %ld covered pixels differ by more than 1\n",
                total_.over_one, total_.pixels);
    // 0.2% over the whole suite, five times stricter than for one path: 100000 covered pixels
    // allow 200.
    EXPECT_LE(total_.over_one * 500, total_.pixels);
    FT_Done_FreeType(library_);
  }

  static FT_Library library() { return library_; }

  // Reused for every path within a test, so state left over from one fill would show up in the
  // next comparison.
  Rasterizer rasterizer_;
  static FT_Library library_;
  static Difference total_;
};

FT_Library FreeTypeReference::library_ = nullptr;
FreeTypeReference::Difference FreeTypeReference::total_;

// Coordinates on FreeType's 1/64 grid so that both see the same outline.
float snap(float v) { return std::round(v * 64) / 64; }

// Flattens curves with our flattener and snaps the points, so that the rasterisers are
// compared on the same polygon.
Path snapped_polygon(const Path& p) {
  Polylines lines;
  // Both rasterisers get the flattened result, so flattening error never counts as a difference.
  lines.flatten(p, Transform::IDENTITY, 0.02f);
  PathBuilder b;
  for (const SubpathRange& s : lines.subpaths) {
    for (std::size_t i = s.start; i < s.end; ++i) {
      Vec2 q = lines.points[i];
      if (i == s.start) {
        b.move_to(snap(q.x), snap(q.y));
      } else {
        b.line_to(snap(q.x), snap(q.y));
      }
    }
    b.close();
  }
  Path out = b.build();
  out.fill_rule = p.fill_rule;
  return out;
}

// Closed star of 2 * tips corners, outer and inner radius in turn, the first an outer one at angle
// turn in radians. Five tips give steps of pi/5, so outer corners lie 72 degrees apart.
Path star(Vec2 c, float r_out, float r_in, int tips, float turn) {
  PathBuilder b;
  for (int i = 0; i < 2 * tips; ++i) {
    float a = turn + static_cast<float>(i) * std::numbers::pi_v<float> / static_cast<float>(tips);
    float r = i % 2 ? r_in : r_out;
    float x = snap(c.x + r * std::cos(a));
    float y = snap(c.y + r * std::sin(a));
    i == 0 ? b.move_to(x, y) : b.line_to(x, y);
  }
  return b.close().build();
}

TEST_F(FreeTypeReference, HandPickedPolygons) {
  struct Case {
    const char* name;
    Path path;
  };
  // A turn of -pi/2 points the first tip up, since y runs down: it lands on (48, 4).
  Path pentagram = star({48, 48}, 44, 17, 5, -1.5707964f);
  Path crossed = PathBuilder().move_to(4, 4).line_to(90, 80.5f).line_to(90, 10.25f).line_to(4, 85).close().build();
  // The middle has winding number 2, so NonZero fills it and EvenOdd leaves it empty.
  Path self_crossing_star = PathBuilder().move_to(48, 2).line_to(75, 90).line_to(3, 35).line_to(93, 35)
                                .line_to(21, 90).close().build();
  // Only 3/64 of a pixel high at its right end.
  Path sliver = PathBuilder().move_to(2, 3).line_to(93.5f, 4.015625f).line_to(93.5f, 4.0625f).close().build();
  Path vertical_sliver = PathBuilder().move_to(40.25f, 1).line_to(40.375f, 1).line_to(40.5f, 95).close().build();
  // Lies wholly inside pixel (10, 10) with an area of 1/16, so coverage is about 16. With a single
  // covered pixel the 1% limit allows no difference above 1.
  Path tiny = PathBuilder().move_to(10.1875f, 10.25f).line_to(10.5f, 10.1875f).line_to(10.3125f, 10.625f).close().build();
  Path outside = PathBuilder().move_to(-30, -20).line_to(130, 40).line_to(50, 140).close().build();
  const Case cases[] = {
      {"pentagram", pentagram},
      {"many-tipped star", star({47.5f, 48.25f}, 46, 30, 23, 0.1f)},
      {"crossed quad", crossed},
      {"self-crossing star", self_crossing_star},
      {"sliver", sliver},
      {"vertical sliver", vertical_sliver},
      {"sub-pixel triangle", tiny},
      {"past every edge", outside},
  };
  for (const Case& c : cases) {
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      Path p = c.path;
      p.fill_rule = rule;
      expect_close(p, std::string(c.name) + " rule " + std::to_string(static_cast<int>(rule)));
    }
  }
}

TEST_F(FreeTypeReference, FlattenedCurves) {
  Path ring = PathBuilder().add_ellipse({48, 48}, {40, 30}).add_ellipse({48, 48}, {20, 25}).build();
  Path rounded = Path::rounded_rect(tovu_core::geom::RoundedRect::make({{5.3f, 7.7f}, {88.1f, 60.2f}}, {20, 3, 0, 11}));
  Path arcs = PathBuilder().arc(48, 48, 30, 0.2f, 5.5f).arc(60, 30, 10, 1, -4).close().build();
  // The quadratic's control point is above the target at y -40, but the curve itself turns at y
  // 25.
  Path curvy = PathBuilder().move_to(5, 90).quad_to(48, -40, 91, 90).cubic_to(60, 10, 30, 120, 5, 90).build();
  for (const Path& p : {ring, rounded, arcs, curvy}) {
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      Path q = snapped_polygon(p);
      q.fill_rule = rule;
      expect_close(q, "curve rule " + std::to_string(static_cast<int>(rule)));
    }
  }
}

TEST_F(FreeTypeReference, RandomPolygons) {
  std::mt19937 rng(11);
  // Whole numbers of 1/64 pixel from -10 to 106 pixels, so the corners need no snapping and may
  // lie up to 10 pixels outside the target.
  std::uniform_int_distribution<int> coord(-10 * 64, 106 * 64);
  for (int i = 0; i < 200; ++i) {
    PathBuilder b;
    int contours = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < contours; ++k) {
      int n = 3 + static_cast<int>(rng() % 10);
      for (int j = 0; j < n; ++j) {
        // x and y are drawn in separate statements because the evaluation order of call arguments
        // is unspecified.
        float x = static_cast<float>(coord(rng)) / 64;
        float y = static_cast<float>(coord(rng)) / 64;
        j == 0 ? b.move_to(x, y) : b.line_to(x, y);
      }
      b.close();
    }
    Path p = b.build();
    p.fill_rule = i % 2 ? FillRule::EvenOdd : FillRule::NonZero;
    expect_close(p, "polygon " + std::to_string(i));
  }
}

// Outlines of real glyphs at text sizes, curves flattened by us and snapped.
TEST_F(FreeTypeReference, GlyphOutlines) {
  FT_Face face = nullptr;
  const std::string font = ORVIK_NODE_MODULES "/inter-font/ttf/Inter-Regular.ttf";
  ASSERT_EQ(FT_New_Face(library(), font.c_str(), 0, &face), 0) << font;
  for (int size : {11, 14, 40, 80}) {
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
    for (char32_t ch : {U'g', U'&', U'@', U'S', U'8', U'%'}) {
      // NO_BITMAP keeps an embedded bitmap from taking the place of the outline that glyph_path
      // reads.
      ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
      // The fractional origin moves edges off pixel boundaries; the baseline at 0.8 * 96 = 76.8
      // leaves 19.2 pixels below it for descenders.
      Path outline = freetype::glyph_path(face->glyph, 3.25f, 0.8f * static_cast<float>(H));
      // glyph_path returns an empty path when decomposing fails, and an empty path would pass
      // expect_close without testing anything.
      ASSERT_FALSE(outline.is_empty());
      Path glyph = snapped_polygon(outline);
      expect_close(glyph, "glyph " + std::to_string(static_cast<int>(ch)) + " at " + std::to_string(size));
    }
  }
  FT_Done_Face(face);
}

}  // namespace
}  // namespace tovu_gfx::raster
