// Path coverage speed against FreeType's smooth rasteriser and cairo, same outlines, same
// anti-aliasing, in one run.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

// The FreeType glue is the one the reference test uses.
#include "build_paths.h"
#include "../toolkit/tovu_gfx/tests/raster/freetype_outline.h"
#include "bench_report.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/rasterizer.h"
#include "tovu_gfx/raster/shape_rasterizer.h"

using namespace tovu_gfx;

namespace {

// The size is used three ways: as our clip, as the grey buffer for FreeType and as the cairo
// surface, so it must be large enough to hold the path.
struct Case {
  std::string name;
  Path path;
  int width;
  int height;
};

// Replays the path as cairo calls. The current point is tracked by hand because a quadratic
// segment stores only its control and end points, while the conversion to a cubic also needs its
// start.
void trace_in_cairo(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  Vec2 current{};
  auto it = path.segments();
  while (auto seg = it.next()) {
    if (auto* m = std::get_if<MoveTo>(&*seg)) {
      cairo_move_to(cr, m->p.x, m->p.y);
      current = m->p;
    } else if (auto* l = std::get_if<LineTo>(&*seg)) {
      cairo_line_to(cr, l->p.x, l->p.y);
      current = l->p;
    } else if (auto* q = std::get_if<QuadTo>(&*seg)) {
      // The quadratic as its equal cubic.
      Vec2 c1 = current + (q->c - current) * (2.0f / 3);
      // Each cubic control point lies two thirds of the way from an end point to the quadratic's
      // control point. From (0, 0) through (3, 6) to (6, 0) they come out as (2, 4) and (4, 4).
      Vec2 c2 = q->p + (q->c - q->p) * (2.0f / 3);
      cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, q->p.x, q->p.y);
      current = q->p;
    } else if (auto* c = std::get_if<CubicTo>(&*seg)) {
      cairo_curve_to(cr, c->c1.x, c->c1.y, c->c2.x, c->c2.y, c->p.x, c->p.y);
      current = c->p;
    } else {
      cairo_close_path(cr);
    }
  }
}

// When the font can't be opened this prints a message and returns an empty path, so that case
// still runs and reports times, but for a shape with nothing in it.
Path glyph_outline(FT_Library lib, char32_t ch, int pixels) {
  FT_Face face = nullptr;
  // Built by appending: g++ 12 warns falsely on operator+ when the prefix is short.
  std::string font = ORVIK_NODE_MODULES;
  font += "/inter-font/ttf/Inter-Regular.ttf";
  if (FT_New_Face(lib, font.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "cannot open %s\n", font.c_str());
    return Path::from_parts({}, {});
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  // Unhinted loading keeps the outline as designed instead of snapping it to the pixel grid, and
  // refusing bitmaps makes sure the slot holds an outline to convert.
  FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  // The glyph slot belongs to the face, so the outline has to be turned into a Path before the
  // face is released.
  Path p = freetype::glyph_path(face->glyph, 1, static_cast<float>(pixels));
  FT_Done_Face(face);
  return p;
}

// Ten points at steps of 36 degrees, starting at the top, alternate between an outer and an inner
// radius. For size 1000 the centre is 500, the radii are 499.5 and 190, and the first point is
// (500, 0.5), half a pixel inside the edge.
Path star(float size) {
  PathBuilder b;
  float c = size / 2;
  for (int i = 0; i < 10; ++i) {
    float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    float r = i % 2 ? c * 0.38f : c - 0.5f;
    b.line_to(c + r * std::cos(a), c + r * std::sin(a));
  }
  return b.close().build();
}

}  // namespace

// An argument keeps only the cases whose name holds it, for profiling one shape.
int main(int argc, char** argv) {
  // An empty string is found in every name, so running without an argument keeps all cases.
  const std::string only = argc > 1 ? argv[1] : "";
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);

  // The half-pixel offsets put the straight edges mid-pixel, so they need partial coverage instead
  // of whole pixels.
  RoundedRect rounded = RoundedRect::make({{0.5f, 0.5f}, {200.5f, 120.5f}}, 16);
  // The order matters: the closed-form comparison at the end takes the rounded rectangle's path as
  // cases[2].
  std::vector<Case> cases = {
      {"fill_path glyph 14px", glyph_outline(lib, U'g', 14), 16, 20},
      {"fill_path star 1000px", star(1000), 1000, 1000},
      {"fill_path rounded rect 200px", Path::rounded_rect(rounded), 202, 122},
  };

  raster::Rasterizer ours;
  for (const Case& c : cases) {
    if (c.name.find(only) == std::string::npos) continue;
    const PixelRect clip{0, 0, c.width, c.height};
    auto fill_ours = [&] { ours.fill_path(c.path, Transform::IDENTITY, clip); };

    // Each pair measured in turns, each side's best round kept, so a busy machine slows both.
    freetype::Outline ft(c.path, c.height);
    std::vector<unsigned char> gray(static_cast<std::size_t>(c.width) * c.height);
    const bench::BestTimes vs_ft = bench::best_of_rounds(fill_ours, [&] {
      // The buffer is reused from call to call, so clearing it is counted in FreeType's time.
      std::memset(gray.data(), 0, gray.size());
      freetype::render_gray(lib, ft.get(), gray.data(), c.width, c.height);
    });

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Finer than cairo's default of 0.1 pixel, so curves are split into more, shorter lines and
    // cairo does more work for a closer edge.
    cairo_set_tolerance(cr, 0.02);
    const bench::BestTimes vs_cairo = bench::best_of_rounds(fill_ours, [&] {
      // SOURCE replaces what the previous call left instead of adding to it. The path is traced
      // again each time because cairo_fill consumes it, so cairo's figure includes building the
      // path.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      trace_in_cairo(cr, c.path);
      cairo_fill(cr);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    bench::report(c.name + " vs FreeType", vs_ft.ours * 1e6, vs_ft.reference * 1e6, "us");
    bench::report(c.name + " vs cairo", vs_cairo.ours * 1e6, vs_cairo.reference * 1e6, "us");
  }

  // The closed-form route for the same rounded rectangle.
  if (!only.empty()) {
    FT_Done_FreeType(lib);
    return 0;
  }
  raster::ShapeRasterizer shapes;
  const PixelRect clip{0, 0, 202, 122};
  // Here the reference is our own general path filler, so the ratio shows what the special route
  // gains over it. The clip repeats the 202 by 122 size of the matching case.
  const bench::BestTimes vs_path = bench::best_of_rounds(
      [&] { shapes.fill_shape(rounded, Transform::IDENTITY, clip); },
      [&] { ours.fill_path(cases[2].path, Transform::IDENTITY, clip); });
  bench::report("fill_shape rounded rect 200px vs our fill_path", vs_path.ours * 1e6,
                vs_path.reference * 1e6, "us");

  FT_Done_FreeType(lib);
  return 0;
}
