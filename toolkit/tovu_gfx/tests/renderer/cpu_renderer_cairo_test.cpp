// A scene of transforms, nested clips, translucent fills and a layer, drawn by our renderer
// and by cairo on an image surface (the same premultiplied ARGB words). Anti-aliasing differs
// slightly at edges; a wrong transform order, clip or layer composite differs a lot.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace tovu_gfx::renderer {
namespace {

using namespace raster;

constexpr int W = 120, H = 80;

struct Step {
  Transform t;
  Color red{0.9f, 0.1f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 0.7f}, green{0.1f, 0.7f, 0.2f, 1};
};

std::vector<std::uint32_t> ours() {
  // A point is rotated first, then scaled, then moved: (30, 0) turns to about (28.66, 8.87), grows
  // to (42.99, 13.30) and lands at (52.99, 21.30). The cairo side makes its calls in the reverse
  // order, because a cairo transform call takes effect before the ones already set.
  const Step s{
      Transform::rotate(0.3f).then(Transform::scale(1.5f)).then(Transform::translate(10, 8))};
  Path triangle = PathBuilder().move_to(60, 35).line_to(100, 70).line_to(30, 75).close().build();
  DisplayList list{{cmd::Clear{{1, 1, 1, 1}}, cmd::PushTransform{s.t},
                    cmd::Fill{Paint::solid(s.red), Rect{{0, 0}, {30, 20}}}, cmd::PopTransform{},
                    cmd::PushClip{Rect{{40, 5}, {90, 55}}},
                    cmd::Fill{Paint::solid(s.blue), Ellipse{{60, 30}, {25, 15}}},
                    cmd::PushClip{triangle}, cmd::PushLayer{std::nullopt, 0.5f, BlendMode::SrcOver},
                    cmd::Fill{Paint::solid(s.green), Rect{{20, 20}, {110, 60}}},
                    cmd::Fill{Paint::solid(s.red), RoundedRect::make({{50, 40}, {80, 52}}, 4)},
                    cmd::PopLayer{}, cmd::PopClip{}, cmd::PopClip{}},
                   1};
  std::vector<std::uint32_t> pixels(W * H);
  CpuRenderer renderer;
  renderer.render_damage(list, PixmapMut::make(W, H, pixels),
                         damage::DamageRegion::whole({0, 0, W, H}));
  return pixels;
}

std::vector<std::uint32_t> cairo_reference() {
  const Step s{};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  auto source = [cr](Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); };
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_save(cr);
  cairo_translate(cr, 10, 8);
  cairo_scale(cr, 1.5, 1.5);
  cairo_rotate(cr, 0.3);
  cairo_rectangle(cr, 0, 0, 30, 20);
  source(s.red);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_save(cr);
  // cairo takes a width and height where Rect takes two corners, so {40, 5} to {90, 55} becomes 50
  // by 50.
  cairo_rectangle(cr, 40, 5, 50, 50);
  cairo_clip(cr);
  cairo_save(cr);
  cairo_translate(cr, 60, 30);
  cairo_scale(cr, 25, 15);
  // A unit circle under the 25 by 15 scale gives the ellipse with those radii. The path keeps its
  // shape when the matrix is restored.
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  source(s.blue);
  cairo_fill(cr);
  cairo_move_to(cr, 60, 35);
  cairo_line_to(cr, 100, 70);
  cairo_line_to(cr, 30, 75);
  cairo_close_path(cr);
  // Intersects with the rectangle clip already set, as the nested PushClip does, and consumes the
  // path.
  cairo_clip(cr);
  // Green and red are drawn into a group and blended once at alpha 0.5, as the layer is. Halving
  // the alpha of both fills instead would let green show through the red.
  cairo_push_group(cr);
  cairo_rectangle(cr, 20, 20, 90, 40);
  source(s.green);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  // The corner centres sit 4 inside the {50, 40} to {80, 52} rectangle: x at 54 and 76, y at 44
  // and 48.
  cairo_arc(cr, 76, 44, 4, -M_PI / 2, 0);
  cairo_arc(cr, 76, 48, 4, 0, M_PI / 2);
  cairo_arc(cr, 54, 48, 4, M_PI / 2, M_PI);
  cairo_arc(cr, 54, 44, 4, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  source(s.red);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 0.5);
  cairo_restore(cr);
  cairo_surface_flush(surface);
  std::vector<std::uint32_t> pixels(W * H);
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row, since the stride may be longer than the 480 bytes of pixels in a row.
  for (int y = 0; y < H; ++y) std::memcpy(&pixels[std::size_t(y) * W], data + y * stride, W * 4);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

TEST(CpuRendererAgainstCairo, SceneMatchesWithinEdgeAntialiasing) {
  auto a = ours();
  auto b = cairo_reference();
  int worst = 0, off = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      // The shift binds tighter than the mask, so this compares one 8-bit channel; d ends as the
      // pixel's largest channel difference.
      d = std::max(d, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    }
    worst = std::max(worst, d);
    off += d > 2;
  }
  EXPECT_LE(worst, 24);
  EXPECT_LE(off, 120);  // edge pixels only, of 9600
}

}  // namespace
}  // namespace tovu_gfx::renderer
