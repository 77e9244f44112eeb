/*
 * Checks strokes at three levels: the outline that stroke_outline builds, the pieces that
 * DashPattern cuts, and the final pixels. Outlines are judged by their verbs, points and bounds,
 * while dash pieces are written out as text so that their order and closedness are compared too.
 * For the pixels, the same path and style go through ours and cairos, which return coverage grids
 * of equal size that are compared pixel by pixel. Small builders for styles and polylines feed all
 * three levels.
 */
#include "tovu_gfx/stroke/stroker.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/raster/rasterizer.h"
#include "tovu_gfx/stroke/stroke_dash.h"

namespace tovu_gfx {
namespace {

// The miter limit and the dash are left at StrokeStyle's defaults; tests that need others set them
// on the result.
StrokeStyle style(float width, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter) {
  StrokeStyle s;
  s.width = width;
  s.cap = cap;
  s.join = join;
  return s;
}

// The style is taken by value, so the caller's copy stays undashed. Intervals are stored
// unchecked, which lets the tests pass bad ones on to from_dash.
StrokeStyle dashed(StrokeStyle s, std::vector<float> intervals, float offset = 0) {
  s.dash = Dash{std::make_shared<const std::vector<float>>(std::move(intervals)), offset};
  return s;
}

// Needs at least one point, since pts[0] is read without a check. A closed shape lists each corner
// once; close() adds the last edge, so four points make a full square.
Path polyline(std::vector<Vec2> pts, bool closed = false) {
  PathBuilder b;
  b.move_to(pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) b.line_to(pts[i].x, pts[i].y);
  if (closed) b.close();
  return b.build();
}

int count(const Path& p, PathVerb v) {
  int n = 0;
  if (p.is_empty()) return 0;
  for (PathVerb x : p.verbs()) n += x == v;
  return n;
}

TEST(Stroker, WidthsThatDrawNothing) {
  Path line = Path::line({0, 0}, {10, 0});
  // NaN needs its own case because each ordered comparison with it is false, so a plain test for
  // width <= 0 would let it through.
  for (float w : {0.0f, -1.0f, INFINITY, NAN}) {
    EXPECT_TRUE(stroke_outline(line, style(w), 0.01f).is_empty()) << w;
  }
}

TEST(Stroker, SinglePointsBecomeCapShapedDots) {
  PathBuilder b;
  b.move_to(5, 5);
  Path point = b.build();
  Path round = stroke_outline(point, style(4, LineCap::Round), 0.01f);
  // The count pins how the round dot is split into curves at this tolerance. Half the width of 4
  // on each side of (5, 5) gives the bounds 3 to 7.
  EXPECT_EQ(count(round, PathVerb::Cubic), 8);
  EXPECT_EQ(round.bounds(), (Rect{{3, 3}, {7, 7}}));
  Path square = stroke_outline(point, style(4, LineCap::Square), 0.01f);
  EXPECT_EQ(square.points().size(), 4u);
  EXPECT_EQ(square.bounds(), (Rect{{3, 3}, {7, 7}}));
  // Butt caps add no length, so a point stroked with them has no area and leaves nothing.
  EXPECT_TRUE(stroke_outline(point, style(4), 0.01f).is_empty());
  // A zero-length or sub-tolerance segment collapses the same way.
  for (Vec2 end : {Vec2{5, 5}, Vec2{5.001f, 5}}) {
    // The second end point is 0.001 away, a tenth of the 0.01 tolerance, so it must give the same
    // dot as the segment of exactly zero length.
    Path p = stroke_outline(Path::line({5, 5}, end), style(4, LineCap::Round), 0.01f);
    EXPECT_EQ(count(p, PathVerb::Cubic), 8);
  }
}

TEST(Stroker, MiterLimitAtRightAngles) {
  // 2 / (1 + cos 90°) = 2: a limit of √2 and a hair keeps the miter, 1.4 bevels it.
  Path corner = polyline({{0, 0}, {10, 0}, {10, 10}});
  // The ratio above is set against the square of the limit: 1.4143² is about 2.0002 and passes,
  // 1.4² is 1.96 and does not.
  auto with_limit = [&](float limit) {
    StrokeStyle s = style(2);
    s.miter_limit = limit;
    return stroke_outline(corner, s, 0.01f).bounds();
  };
  EXPECT_EQ(with_limit(1.4143f).max.x, 11);
  EXPECT_EQ(with_limit(1.4143f).min.y, -1);
  // The bevel runs from (10, -1) to (11, 0) and so reaches the same extremes as the miter. Bounds
  // cannot tell the two joins apart, hence the search for the point (11, -1) below.
  Rect beveled = with_limit(1.4f);
  EXPECT_EQ(beveled.max.x, 11);
  EXPECT_EQ(beveled.min.y, -1);
  // The corner point itself is reached only by the miter.
  Path mitered = stroke_outline(corner, style(2), 0.01f);
  bool miter = false;
  for (Vec2 p : mitered.points()) miter = miter || (p == Vec2{11, -1});
  EXPECT_TRUE(miter);
  StrokeStyle s = style(2);
  s.miter_limit = 1.4f;
  Path bevel = stroke_outline(corner, s, 0.01f);
  bool beveled_miter = false;
  for (Vec2 p : bevel.points()) beveled_miter |= p == Vec2{11, -1};
  EXPECT_FALSE(beveled_miter);
}

// No pattern becomes an empty list, which is how the table below spells a solid stroke.
std::vector<float> as_list(const std::optional<DashPattern>& d) {
  return d ? d->intervals : std::vector<float>{};
}

TEST(StrokeDash, PatternsFromStyles) {
  struct Case {
    std::vector<float> in;
    // An odd number of intervals is repeated once so that dashes and gaps alternate evenly: {1, 2,
    // 3} becomes six entries. Lists that are empty, sum to zero, or hold a negative or non-finite
    // value give no pattern. Negative zero is accepted, as it does not compare below zero.
    std::vector<float> out;  // empty: solid stroke
  } cases[] = {
      {{5}, {5, 5}},  {{1, 2, 3}, {1, 2, 3, 1, 2, 3}},
      {{0, 0}, {}},   {{1, -1}, {}},
      {{1, NAN}, {}}, {{1, INFINITY}, {}},
      {{}, {}},       {{-0.0f, 2}, {-0.0f, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_list(DashPattern::from_dash(dashed(style(1), c.in))), c.out);
  }
  // A NaN offset falls back to 0 and does not discard the pattern; the arrow needs a pattern to be
  // there.
  EXPECT_EQ(DashPattern::from_dash(dashed(style(1), {1, 1}, NAN))->offset, 0);
}

// Pieces handed on for one polyline, as text: "dot(x,y)" or "[x,y x,y ...]" ("closed" marked).
std::string pieces(const DashPattern& d, std::vector<Vec2> pts, bool closed) {
  std::string out;
  d.cut(pts, closed, [&](const DashPiece& piece) {
    // std::to_string writes six decimals. Trimming zeros stops at the point, so 10.000000 becomes
    // "10." and then "10", keeping the zero that belongs to the number.
    auto num = [](float v) {
      std::string s = std::to_string(v);
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
      return s;
    };
    if (const auto* dot = std::get_if<DashDot>(&piece)) {
      out += "dot(" + num(dot->point.x) + "," + num(dot->point.y) + ") ";
      return;
    }
    const auto& poly = std::get<DashPolyline>(piece);
    out += "[";
    for (Vec2 p : poly.points) out += num(p.x) + "," + num(p.y) + " ";
    // Overwrites the space after the last point, so a polyline piece must have at least one point
    // or the opening bracket would be lost.
    out.back() = ']';
    out += poly.closed ? "c " : " ";
  });
  return out;
}

// The square is 40 around, which decides how each closed case ends. With {4, 3} and offset 35,
// five whole periods of 7 are skipped, so cutting starts at the beginning of a dash; the end at 40
// is 5 into the sixth period, inside a gap.
TEST(StrokeDash, Cutting) {
  // Dereferences the optional directly, so the intervals given here must form a valid pattern.
  auto pattern = [](std::vector<float> in, float offset) {
    return *DashPattern::from_dash(dashed(style(1), std::move(in), offset));
  };
  std::vector<Vec2> line{{0, 0}, {20, 0}};
  EXPECT_EQ(pieces(pattern({5, 5}, 0), line, false), "[0,0 5,0] [10,0 15,0] ");
  // An offset of -2 is the same as 8.
  EXPECT_EQ(pieces(pattern({5, 5}, -2), line, false), pieces(pattern({5, 5}, 8), line, false));
  // Eight into a period of 10 lies in the gap with 2 left, so the first dash runs from x = 2 to 7.
  EXPECT_EQ(pieces(pattern({5, 5}, 8), line, false), "[2,0 7,0] [12,0 17,0] ");
  // A zero-length dash is a dot with the segment's direction.
  EXPECT_EQ(pieces(pattern({0, 10}, 0), line, false), "dot(0,0) dot(10,0) ");
  // A closed square whose first corner lies inside a dash: one piece through that corner.
  std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Six periods of 6 reach 36, so the last dash starts at (0, 4) and is still open at 40. It is
  // joined to the first dash, which is held back until then; that is why the first piece listed
  // begins at 6 and the last one turns the corner.
  EXPECT_EQ(pieces(pattern({4, 2}, 0), square, true),
            "[6,0 10,0] [10,2 10,6] [10,8 10,10 8,10] [6,10 2,10] [0,10 0,6] [0,4 0,0 4,0] ");
  // Ending in a gap, the first dash is handed on last, alone.
  EXPECT_EQ(pieces(pattern({4, 3}, 35), square, true),
            "[7,0 10,0 10,1] [10,4 10,8] [9,10 5,10] [2,10 0,10 0,8] [0,5 0,1] [0,0 4,0] ");
  // The whole closed path inside the first dash stays closed.
  EXPECT_EQ(pieces(pattern({50, 5}, 0), square, true), "[0,0 10,0 10,10 0,10]c ");
  // Too many periods: drawn solid; a path of zero length in a dash is a dot.
  std::vector<Vec2> longer{{0, 0}, {300000, 0}};
  // This line would need 150000 periods of 2, while the 600-long one below needs 300 and is still
  // cut, one dash to a period.
  EXPECT_EQ(pieces(pattern({1, 1}, 0), longer, false), "[0,0 300000,0] ");
  std::vector<Vec2> shorter{{0, 0}, {600, 0}};
  std::string cut = pieces(pattern({1, 1}, 0), shorter, false);
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '['), 300);
  EXPECT_EQ(pieces(pattern({1, 1}, 0), {{3, 4}, {3, 4}}, false), "dot(3,4) ");
}

TEST(Stroker, ClosedPathInsideOneDashHasNoCaps) {
  Path square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  Path solid = stroke_outline(square, style(2, LineCap::Round), 0.01f);
  Path dashed_once = stroke_outline(square, dashed(style(2, LineCap::Round), {50, 5}), 0.01f);
  // Compares whole paths, so the dashed route must also give the same points in the same order.
  // The dash of 50 outlasts the perimeter of 40.
  EXPECT_EQ(solid, dashed_once);
  // Round caps would show up as cubics, whereas miter joins are straight. The two moves are the
  // outer and the inner ring.
  EXPECT_EQ(count(solid, PathVerb::Cubic), 0);
  EXPECT_EQ(count(solid, PathVerb::Move), 2);
}

// --- Against cairo -------------------------------------------------------------------------

constexpr int SIZE = 64;
// Fine flattening on both sides, so that what is compared is the stroke's geometry.
constexpr float TOLERANCE = 0.004f;

// Coverage of the stroke as an SIZE × SIZE grid in row order, made by filling the outline with the
// toolkit's rasterizer. The outline is flattened here first, so the rasterizer receives straight
// lines only.
std::vector<std::uint8_t> ours(const Path& path, const StrokeStyle& s) {
  raster::Rasterizer r;
  // The outline's cap and join arcs flattened as finely as the rest.
  Polylines lines;
  lines.flatten(stroke_outline(path, s, TOLERANCE), Transform::IDENTITY, TOLERANCE);
  PathBuilder b;
  // Subpaths are half-open index ranges into one shared point array: start is the first point, end
  // is one past the last. Each is closed because an outline bounds an area.
  for (const SubpathRange& sub : lines.subpaths) {
    b.move_to(lines.points[sub.start].x, lines.points[sub.start].y);
    for (std::size_t i = sub.start + 1; i < sub.end; ++i) {
      b.line_to(lines.points[i].x, lines.points[i].y);
    }
    b.close();
  }
  const auto& cov = r.fill_path(b.build(), Transform::IDENTITY, {0, 0, SIZE, SIZE});
  std::vector<std::uint8_t> out(SIZE * SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) out[y * SIZE + x] = cov.at(x, y);
  }
  return out;
}

// Replays the path into cairo. A segment holds one kind at a time, so at most one branch acts on
// it; a test path using another kind would need its own branch.
void trace(cairo_t* cr, const Path& path) {
  auto it = path.segments();
  while (auto seg = it.next()) {
    if (auto* m = std::get_if<MoveTo>(&*seg)) cairo_move_to(cr, m->p.x, m->p.y);
    if (auto* l = std::get_if<LineTo>(&*seg)) cairo_line_to(cr, l->p.x, l->p.y);
    if (auto* c = std::get_if<CubicTo>(&*seg)) {
      cairo_curve_to(cr, c->c1.x, c->c1.y, c->c2.x, c->c2.y, c->p.x, c->p.y);
    }
    if (std::holds_alternative<Close>(*seg)) cairo_close_path(cr);
  }
}

// cairo's anti-aliasing samples a few sub-rows per pixel, several levels off on a horizontal
// edge; drawn 16 times larger and averaged over 16 × 16 blocks it is near exact area.
constexpr int SCALE = 16;

std::vector<std::uint8_t> cairos(const Path& path, const StrokeStyle& s) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A8, SIZE * SCALE, SIZE * SCALE);
  cairo_t* cr = cairo_create(surface);
  // Must come before the path is traced, because cairo transforms points as they are added. Line
  // width and dashes are also scaled when stroking, so they are passed on unscaled.
  cairo_scale(cr, SCALE, SCALE);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  // cairo measures tolerance in device pixels, which are 16 times finer here: 0.004 × 16 = 0.064
  // matches the tolerance used in ours.
  cairo_set_tolerance(cr, TOLERANCE * SCALE);
  cairo_set_line_width(cr, s.width);
  cairo_set_miter_limit(cr, s.miter_limit);
  cairo_set_line_cap(cr, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  if (s.dash) {
    // cairo takes dash lengths as doubles, so the float intervals are converted into a copy.
    std::vector<double> d(s.dash->intervals->begin(), s.dash->intervals->end());
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), s.dash->offset);
  }
  trace(cr, path);
  cairo_stroke(cr);
  // cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(surface);
  std::vector<std::uint8_t> out(SIZE * SIZE);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so the step from row to row is the stride and not the width.
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      int sum = 0;
      for (int j = 0; j < SCALE; ++j) {
        for (int i = 0; i < SCALE; ++i) sum += data[(y * SCALE + j) * stride + x * SCALE + i];
      }
      // Adding half the divisor rounds to nearest: a block with 128 of its 256 samples at 255 sums
      // to 32640, and (32640 + 128) / 256 gives 128.
      out[y * SIZE + x] = static_cast<std::uint8_t>((sum + SCALE * SCALE / 2) / (SCALE * SCALE));
    }
  }
  // data points into the surface's memory, so the surface is released only after the averages have
  // been copied to out.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

TEST(Stroker, AgreesWithCairoAwayFromJoins) {
  PathBuilder curve;
  curve.move_to(6, 50).cubic_to(10, 0, 40, 70, 58, 12);
  struct Case {
    std::string name;
    Path path;
    StrokeStyle style;
    std::vector<Vec2> joins;  // pixels near these are not compared
  } cases[] = {
      {"zigzag miter",
       polyline({{6, 8}, {30, 40}, {40, 10}, {58, 50}}),
       style(5),
       {{30, 40}, {40, 10}}},
      {"square ring",
       polyline({{10.5f, 10.5f}, {50, 10.5f}, {50, 50}, {10.5f, 50}}, true),
       style(3, LineCap::Butt, LineJoin::Bevel),
       {{10.5f, 10.5f}, {50, 10.5f}, {50, 50}, {10.5f, 50}}},
      {"round curve", curve.build(), style(6, LineCap::Round, LineJoin::Round), {}},
      {"circle", Path::ellipse({32, 32}, {20, 14}), style(2.5f), {}},
      {"dashed square caps",
       polyline({{8, 20}, {56, 28}}),
       dashed(style(4, LineCap::Square), {7, 4}, 3),
       {}},
      {"dashed corner",
       polyline({{8, 8}, {56, 8}, {56, 56}}),
       dashed(style(3, LineCap::Round, LineJoin::Round), {9, 5, 2, 5}),
       {{56, 8}}},
  };
  for (const auto& c : cases) {
    auto a = ours(c.path, c.style);
    auto b = cairos(c.path, c.style);
    int worst = 0, compared = 0;
    // The excluded radius grows with the stroke: a width of 5 leaves out pixels whose centres are
    // less than 7 from a join.
    float keep_out = c.style.width + 2;
    for (int y = 0; y < SIZE; ++y) {
      for (int x = 0; x < SIZE; ++x) {
        bool near = false;
        // The 0.5 moves from a pixel's corner to its centre, where the distance is measured.
        for (Vec2 j : c.joins) near |= std::hypot(x + 0.5f - j.x, y + 0.5f - j.y) < keep_out;
        if (near) continue;
        ++compared;
        worst = std::max(worst, std::abs(int(a[y * SIZE + x]) - int(b[y * SIZE + x])));
      }
    }
    // Two levels out of 255 are allowed at the worst pixel, not on average, so a single bad pixel
    // fails the case.
    EXPECT_LE(worst, 2) << c.name;
    // Guards against a hollow pass: if the joins excluded too much, worst would stay 0. More than
    // 2048 of the 4096 pixels must have been compared.
    EXPECT_GT(compared, SIZE * SIZE / 2) << c.name;
  }
}

}  // namespace
}  // namespace tovu_gfx
