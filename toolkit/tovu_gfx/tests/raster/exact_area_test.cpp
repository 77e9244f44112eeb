// Path coverage against the exact area of simple polygons, computed in double precision by
// clipping the polygon to each pixel square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/rasterizer.h"

namespace tovu_gfx::raster {
namespace {

struct P {
  double x, y;
};

// One Sutherland-Hodgman step: keeps the side of the line axis = v given by `keep_above`.
std::vector<P> clip_half(const std::vector<P>& in, bool on_y, double v, bool keep_above) {
  std::vector<P> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    P a = in[i];
    P b = in[(i + 1) % in.size()];
    double ca = on_y ? a.y : a.x;
    double cb = on_y ? b.y : b.x;
    // Points on the line count as inside for either side, so an edge lying along a pixel border is
    // kept.
    bool ia = keep_above ? ca >= v : ca <= v;
    bool ib = keep_above ? cb >= v : cb <= v;
    if (ia) out.push_back(a);
    if (ia != ib) {
      // The two ends lie on different sides here, so cb - ca cannot be zero.
      double t = (v - ca) / (cb - ca);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return out;
}

// Four cuts leave the part of the polygon inside the unit square at (x, y). A concave polygon may
// leave pieces joined by edges along the border; those edges run both ways and cancel in the area
// sum.
double pixel_area(const std::vector<P>& poly, int x, int y) {
  auto q = clip_half(clip_half(clip_half(clip_half(poly, false, x, true), false, x + 1, false), true, y, true),
                     true, y + 1, false);
  double s = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    P a = q[i];
    P b = q[(i + 1) % q.size()];
    s += a.x * b.y - b.x * a.y;
  }
  // The shoelace sum is negative for one orientation, and an empty polygon gives zero.
  return std::fabs(s / 2);
}

TEST(ExactArea, SimplePolygonsMatchToRounding) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  Rasterizer r;
  constexpr int N = 40;
  for (int it = 0; it < 60; ++it) {
    // Star-shaped around the centre, so simple; either orientation.
    int n = 3 + static_cast<int>(rng() % 12);
    std::vector<P> poly;
    for (int i = 0; i < n; ++i) {
      // Each vertex stays in the first 30% of its own slice of the circle, so the angles always
      // increase. With a radius below 19 the polygon also stays inside the 40 × 40 area.
      double a = 2 * std::numbers::pi * (i + 0.3 * unit(rng)) / n;
      double rad = 2 + 17 * unit(rng);
      // Rounding to float here gives the reference the same vertices as the path.
      poly.push_back({static_cast<float>(20.3 + rad * std::cos(a)), static_cast<float>(19.6 + rad * std::sin(a))});
    }
    if (it % 2) std::reverse(poly.begin(), poly.end());
    PathBuilder b;
    for (const P& p : poly) {
      b.line_to(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    Path path = b.close().build();
    // A simple polygon has the same inside under both fill rules, so one reference serves both.
    path.fill_rule = it % 3 ? FillRule::NonZero : FillRule::EvenOdd;
    const CoverageBuffer& c = r.fill_path(path, Transform::IDENTITY, {0, 0, N, N});
    for (int y = 0; y < N; ++y) {
      for (int x = 0; x < N; ++x) {
        double exact = pixel_area(poly, x, y) * 255;
        // Rounding to the nearest byte costs at most 0.5; the rest is slack for floating-point
        // error.
        ASSERT_NEAR(c.at(x, y), exact, 0.5 + 1e-3) << "polygon " << it << " pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace tovu_gfx::raster
