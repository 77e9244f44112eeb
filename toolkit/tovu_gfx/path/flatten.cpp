#include "tovu_gfx/path/flatten.h"

#include <algorithm>
#include <cmath>

namespace tovu_gfx {

namespace {

constexpr float MAX_PIECES = 65536;

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

std::size_t curve_pieces(float second_difference, float scale, float tolerance) {
  float n = std::ceil(std::sqrt(second_difference * scale / tolerance));
  if (std::isnan(n)) return 0;
  return static_cast<std::size_t>(std::clamp(n, 1.0f, MAX_PIECES));
}

void Polylines::flatten(const Path& path, const Transform& t, float tol) {
  if (!path.data) return;
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  std::size_t s = points.size();
  std::size_t next = 0;
  Vec2 p0{};
  auto end_subpath = [&](bool closed) {
    if (s < points.size()) subpaths.push_back({s, points.size(), closed});
    s = points.size();
  };
  for (PathVerb v : verbs) {
    std::size_t n = point_count(v);
    if (next + n > pts.size()) path_points_exhausted(next + n, pts.size());
    const Vec2* p = pts.data() + next;
    next += n;
    switch (v) {
      case PathVerb::Move:
        end_subpath(false);
        p0 = t.apply(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Line:
        p0 = t.apply(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Quad: {
        Vec2 c = t.apply(p[0]);
        Vec2 e = t.apply(p[1]);
        std::size_t pieces = curve_pieces(length(p0 - 2.0f * c + e), 0.25f, tol);
        if (points.size() + pieces > point_budget) pieces = 1;
        float step = 1.0f / static_cast<float>(pieces);
        for (std::size_t i = 1; i < pieces; ++i) {
          float u = step * static_cast<float>(i);
          float mu = 1 - u;
          float w0 = mu * mu, w1 = 2 * u * mu, w2 = u * u;
          points.push_back({w0 * p0.x + w1 * c.x + w2 * e.x, w0 * p0.y + w1 * c.y + w2 * e.y});
        }
        points.push_back(e);
        p0 = e;
        break;
      }
      case PathVerb::Cubic: {
        Vec2 c1 = t.apply(p[0]);
        Vec2 c2 = t.apply(p[1]);
        Vec2 e = t.apply(p[2]);
        float d = std::fmax(length(p0 - 2.0f * c1 + c2), length(c1 - 2.0f * c2 + e));
        std::size_t pieces = curve_pieces(d, 0.75f, tol);
        if (points.size() + pieces > point_budget) pieces = 1;
        float step = 1.0f / static_cast<float>(pieces);
        for (std::size_t i = 1; i < pieces; ++i) {
          float u = step * static_cast<float>(i);
          float mu = 1 - u;
          float w0 = mu * mu * mu, w1 = 3 * mu * mu * u, w2 = 3 * mu * u * u, w3 = u * u * u;
          points.push_back({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                            w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y});
        }
        points.push_back(e);
        p0 = e;
        break;
      }
      case PathVerb::Close:
      default:
        end_subpath(true);
        break;
    }
  }
  end_subpath(false);
}

}  // namespace tovu_gfx
