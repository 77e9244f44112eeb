// Glyph masks against FreeType rendering the same unhinted outlines at the same size and
// quarter-pixel offset. FreeType flattens curves more coarsely than our rasteriser, so single
// pixels differ by up to about a tenth; what must agree is where the ink lies and how much
// there is.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <string>

#include "tovu_text/collection/bundled.h"
#include "tovu_text/raster/glyph_cache.h"

namespace tovu_text::raster {
namespace {

// Coverage in device pixels, relative to the glyph's pixel origin.
struct Coverage {
  int left = 0, top = 0, width = 0, height = 0, pitch = 0;
  const std::uint8_t* bytes = nullptr;

  int at(int x, int y) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return bytes[y * pitch + x];
  }
};

struct Ink {
  double total = 0, x = 0, y = 0;  // coverage and its centre

  static Ink of(const Coverage& c) {
    Ink ink;
    for (int y = c.top; y < c.top + c.height; ++y) {
      for (int x = c.left; x < c.left + c.width; ++x) {
        const double v = c.at(x, y) / 255.0;
        ink.total += v;
        ink.x += v * (x + 0.5);
        ink.y += v * (y + 0.5);
      }
    }
    if (ink.total > 0) {
      ink.x /= ink.total;
      ink.y /= ink.total;
    }
    return ink;
  }
};

TEST(GlyphCacheReference, MasksLieWhereFreeTypeDrawsThem) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  double worst_shift = 0, worst_ink = 0;
  int worst_pixel = 0;
  opentype::OutlineScratch scratch;
  for (const Font& font : collection::bundled_fonts()) {
    const auto bytes = font.bytes();
    FT_Face face = nullptr;
    ASSERT_EQ(
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    for (const std::uint32_t size_key : {14u * 64, 28u * 64, 1000u}) {
      ASSERT_EQ(FT_Set_Char_Size(face, size_key, 0, 72, 72), 0);
      for (std::uint8_t step = 0; step < 4; ++step) {
        FT_Vector delta{step * 16, 0};
        FT_Set_Transform(face, nullptr, &delta);
        for (GlyphId g = 1; g < font.glyph_count(); g += 97) {
          SCOPED_TRACE(std::string(font.names().family) + " glyph " + std::to_string(g) + " size " +
                       std::to_string(size_key) + " step " + std::to_string(step));
          const CacheEntry ours = rasterize_glyph(font, g, size_key, step, scratch);
          bool loaded = FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
          // FreeType supersamples outlines flagged as overlapping; both sides fill them by the
          // non-zero rule in one pass here.
          face->glyph->outline.flags &= ~FT_OUTLINE_OVERLAP;
          loaded = loaded && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
          EXPECT_TRUE(loaded);
          if (!loaded) continue;
          const FT_Bitmap& b = face->glyph->bitmap;
          const Coverage theirs{face->glyph->bitmap_left,
                                -face->glyph->bitmap_top,
                                int(b.width),
                                int(b.rows),
                                b.pitch,
                                b.buffer};
          const Coverage mine{int(ours.x),
                              int(ours.y),
                              int(ours.mask.width()),
                              int(ours.mask.height()),
                              int(ours.mask.width()),
                              ours.mask.coverage().data()};
          const Ink a = Ink::of(mine), r = Ink::of(theirs);
          if (r.total < 2) {
            EXPECT_LT(a.total, 2);
            continue;
          }
          const double shift = std::max(std::abs(a.x - r.x), std::abs(a.y - r.y));
          const double ink = std::abs(a.total - r.total) / r.total;
          // FreeType's coarser curves move the centre by up to about 0.1 px and the ink by up
          // to 9 %; a wrong quarter-pixel step alone moves it by 0.25 px.
          EXPECT_LE(shift, 0.15) << a.x - r.x << ", " << a.y - r.y;
          EXPECT_LE(ink, 0.12) << a.total << " against " << r.total;
          // The same pixels hold the glyph, give or take the faintest edge.
          EXPECT_LE(std::abs(mine.left - theirs.left), 1);
          EXPECT_LE(std::abs(mine.top - theirs.top), 1);
          EXPECT_LE(std::abs(mine.width - theirs.width), 2);
          EXPECT_LE(std::abs(mine.height - theirs.height), 2);
          worst_shift = std::max(worst_shift, shift);
          worst_ink = std::max(worst_ink, ink);
          const int x0 = std::min(theirs.left, mine.left), y0 = std::min(theirs.top, mine.top);
          const int x1 = std::max(theirs.left + theirs.width, mine.left + mine.width);
          const int y1 = std::max(theirs.top + theirs.height, mine.top + mine.height);
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              worst_pixel = std::max(worst_pixel, std::abs(mine.at(x, y) - theirs.at(x, y)));
            }
          }
        }
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  // A quarter-pixel step put wrong moves whole edges by about 64 levels.
  EXPECT_LT(worst_pixel, 48);
  std::printf("glyph masks: worst centre shift %.4f px, ink %.4f, pixel %d\n", worst_shift,
              worst_ink, worst_pixel);
}

}  // namespace
}  // namespace tovu_text::raster
