#include "tovu_gfx/path/flatten.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tovu_gfx/path/flatten_kernels.h"
#include "tovu_gfx/vector_route.h"

// The verb walk: each path's lines and curves into polylines, in one body built twice (see
// flatten.h), its inner loops in flatten_kernels.h.
namespace tovu_gfx {

std::size_t curve_pieces(float second_difference, float scale, float tolerance) {
  float n = std::ceil(std::sqrt(second_difference * scale / tolerance));
  if (std::isnan(n)) return 0;
  return static_cast<std::size_t>(std::clamp(n, 1.0f, MAX_PIECES));
}

void Polylines::flatten(const Path& path, const Transform& t, float tol) {
  if (!path.data) return;
  const VectorRoute route = vector_route();
#if defined(__x86_64__)
  if (!plain_curves && route == VectorRoute::Avx2) {
    flatten_avx2(path, t, tol);
    return;
  }
#endif
  if (plain_curves || route == VectorRoute::Plain) {
    flatten_body<true>(path, t, tol);
  } else {
    flatten_body<false>(path, t, tol);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void Polylines::flatten_avx2(const Path& path, const Transform& t,
                                                             float tol) {
  flatten_body<false, true>(path, t, tol);
}
#else
void Polylines::flatten_avx2(const Path& path, const Transform& t, float tol) {
  flatten_body<false>(path, t, tol);
}
#endif

template <bool Plain, bool Wide>
TOVU_FLATTEN_INLINE void Polylines::flatten_body(const Path& path, const Transform& t, float tol) {
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  // The optimised route reads points mapped ahead; the plain one maps each as it goes.
  const Vec2* src = pts.data();
  bool mapped = false;
#if defined(__SSE2__)
  if (!Plain) {
    if (mapped_.size() < pts.size()) mapped_.resize(pts.size());
    map_points(pts.data(), mapped_.data(), pts.size(), t);
    src = mapped_.data();
    mapped = true;
  }
#endif
  auto map = [&](Vec2 p) { return mapped ? p : t.apply(p); };
  std::size_t s = points.size();
  std::size_t next = 0;
  Vec2 p0{};
  auto count_pieces = [&](float second_difference, float scale, std::size_t& pieces, float& step) {
    const float size = second_difference * scale / tol;
    const SmallCounts& small = SMALL_COUNTS;
    if (!Plain && size >= 0 && size <= small.most[3]) {
      pieces = 1 + std::size_t{size > small.most[0]} + std::size_t{size > small.most[1]} +
               std::size_t{size > small.most[2]};
      if (points.size() + pieces > point_budget) pieces = 1;
      step = small.step[pieces];
      return;
    }
    pieces = curve_pieces(second_difference, scale, tol);
    if (points.size() + pieces > point_budget) pieces = 1;
    step = 1.0f / static_cast<float>(pieces);
  };
  const bool by_square = !Plain && tol == kFillTolerance;
  // The same count and step from a squared length within most[3].
  auto count_squared = [&](float q, const std::array<float, 4>& most, std::size_t& pieces,
                           float& step) {
    pieces = 1 + std::size_t{q > most[0]} + std::size_t{q > most[1]} + std::size_t{q > most[2]};
    if (points.size() + pieces > point_budget) pieces = 1;
    step = SMALL_COUNTS.step[pieces];
  };
  auto end_subpath = [&](bool closed) {
    if (s < points.size()) subpaths.push_back({s, points.size(), closed});
    s = points.size();
  };
  // One quad from its control and end points; p0 is the start and becomes the end.
  auto add_quad = [&](const Vec2* p) TOVU_FLATTEN_LAMBDA_INLINE {
    Vec2 c = map(p[0]);
    Vec2 e = map(p[1]);
    std::size_t pieces;
    float step;
    const Vec2 sd = p0 - 2.0f * c + e;
    const float q = sd.x * sd.x + sd.y * sd.y;
    if (by_square && q <= QUAD_SQUARED[3]) {
      count_squared(q, QUAD_SQUARED, pieces, step);
    } else {
      count_pieces(std::sqrt(q), 0.25f, pieces, step);
    }
#if defined(__SSE2__)
    if (!Plain && pieces <= 4) {
      // Small glyph curves: four points from weights worked out ahead, all four stored and
      // the steps before the end kept (one point, the end, when the count is 0).
      const std::size_t count = std::max<std::size_t>(pieces, 1);
      Vec2* out = points.room_for(4);
      small_quad(out, pieces, p0, c, e);
      out[count - 1] = e;
      points.keep(count);
      p0 = e;
      return;
    }
#endif
    // Steps 1 .. pieces - 1, then the end point (alone when the count is 0).
    const std::size_t count = std::max<std::size_t>(pieces, 1);
    // out[i - 1] is the point at step i; the vector loop writes up to three past the end.
    Vec2* out = points.room_for(count + 3);
    std::size_t i = 1;
#if defined(__SSE2__)
    if (!Plain) i = quad_points(out, pieces, step, p0, c, e);
#endif
    for (; i < pieces; ++i) {
      float u = step * static_cast<float>(i);
      float mu = 1 - u;
      float w0 = mu * mu, w1 = 2 * u * mu, w2 = u * u;
      out[i - 1] = {w0 * p0.x + w1 * c.x + w2 * e.x, w0 * p0.y + w1 * c.y + w2 * e.y};
    }
    out[count - 1] = e;
    points.keep(count);
    p0 = e;
  };
  const PathVerb* const verb_data = verbs.data();
  const std::size_t verb_count = verbs.size();
  for (std::size_t vi = 0; vi < verb_count; ++vi) {
    const PathVerb v = verb_data[vi];
    std::size_t n = point_count(v);
    if (next + n > pts.size()) path_points_exhausted(next + n, pts.size());
    const Vec2* p = src + next;
    next += n;
    switch (v) {
      case PathVerb::Move:
        end_subpath(false);
        p0 = map(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Line:
        p0 = map(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Quad: {
#if defined(__SSE2__)
        if constexpr (Wide) {
          if (!by_square) {
            add_quad(p);
            break;
          }
          // This quad and those right after it, QUAD_CHUNK at most a time: room for four points
          // each held once a chunk, the run's end found as it comes. Each quad's start is the
          // point before its control point, the run's first start held apart.
          const std::size_t quad_limit = vi + (pts.size() - (next - 2)) / 2;
          const __m128 most = _mm_loadu_ps(QUAD_SQUARED.data());
          const Vec2* q = p;
          for (;;) {
            const std::size_t bound = std::min({verb_count, quad_limit, vi + QUAD_CHUNK});
            if (points.size() + 4 * (bound - vi) > point_budget) {
              add_quad(q);
              q += 2;
              ++vi;
            } else {
              Vec2* const start = points.room_for(4 * (bound - vi));
              Vec2* out = start;
              const Vec2 first = p0;
              const Vec2* start_of = &first;
              for (; vi < bound && verb_data[vi] == PathVerb::Quad; ++vi, q += 2) {
                const std::size_t pieces = small_quad_wide(out, start_of, q, q + 1, most);
                if (pieces == 0) break;
                out += pieces;
                start_of = q + 1;
              }
              points.keep(static_cast<std::size_t>(out - start));
              p0 = *start_of;
              if (vi < bound && verb_data[vi] == PathVerb::Quad) {
                // A larger quad.
                add_quad(q);
                q += 2;
                ++vi;
              }
            }
            if (vi >= quad_limit || vi >= verb_count || verb_data[vi] != PathVerb::Quad) break;
          }
          --vi;
          next = static_cast<std::size_t>(q - src);
          break;
        } else if (!Plain && by_square) {
          // This quad and those right after it, most of a glyph's outline, without going round
          // the switch: room for four points each is held once for the run, and its small
          // quads' points go straight in, with no test per quad of the room or the budget.
          std::size_t end = vi + 1;
          while (end < verb_count && verb_data[end] == PathVerb::Quad) ++end;
          // Quads past the path's points are left to the verb loop, which stops there.
          end = std::min(end, vi + (pts.size() - (next - 2)) / 2);
          const Vec2* q = p;
          while (vi < end) {
            const std::size_t left = end - vi;
            if (points.size() + 4 * left > point_budget) {
              add_quad(q);
              q += 2;
              ++vi;
              continue;
            }
            Vec2* const start = points.room_for(4 * left);
            Vec2* out = start;
            for (; vi < end; ++vi, q += 2) {
              const Vec2 c = q[0], e = q[1];
              const Vec2 sd = p0 - 2.0f * c + e;
              const float sq = sd.x * sd.x + sd.y * sd.y;
              if (!(sq <= QUAD_SQUARED[3])) break;
              const std::size_t pieces = 1 + std::size_t{sq > QUAD_SQUARED[0]} +
                                         std::size_t{sq > QUAD_SQUARED[1]} +
                                         std::size_t{sq > QUAD_SQUARED[2]};
              small_quad(out, pieces, p0, c, e);
              out[pieces - 1] = e;
              out += pieces;
              p0 = e;
            }
            points.keep(static_cast<std::size_t>(out - start));
            if (vi < end) {
              // A larger quad.
              add_quad(q);
              q += 2;
              ++vi;
            }
          }
          --vi;
          next = static_cast<std::size_t>(q - src);
          break;
        }
#endif
        add_quad(p);
        break;
      }
      case PathVerb::Cubic: {
        Vec2 c1 = map(p[0]);
        Vec2 c2 = map(p[1]);
        Vec2 e = map(p[2]);
        const Vec2 sa = p0 - 2.0f * c1 + c2, sb = c1 - 2.0f * c2 + e;
        const float qa = sa.x * sa.x + sa.y * sa.y, qb = sb.x * sb.x + sb.y * sb.y;
        std::size_t pieces;
        float step;
        // Of two numbers the larger square root is the larger one's.
        if (by_square && qa <= CUBIC_SQUARED[3] && qb <= CUBIC_SQUARED[3]) {
          count_squared(std::max(qa, qb), CUBIC_SQUARED, pieces, step);
        } else {
          count_pieces(std::fmax(std::sqrt(qa), std::sqrt(qb)), 0.75f, pieces, step);
        }
#if defined(__SSE2__)
        if (!Plain && pieces <= 4) {
          const std::size_t count = std::max<std::size_t>(pieces, 1);
          Vec2* out = points.room_for(4);
          small_cubic(out, pieces, p0, c1, c2, e);
          out[count - 1] = e;
          points.keep(count);
          p0 = e;
          break;
        }
#endif
        const std::size_t count = std::max<std::size_t>(pieces, 1);
        Vec2* out = points.room_for(count + 3);
        std::size_t i = 1;
#if defined(__SSE2__)
        if (!Plain) i = cubic_points(out, pieces, step, p0, c1, c2, e);
#endif
        for (; i < pieces; ++i) {
          float u = step * static_cast<float>(i);
          float mu = 1 - u;
          float w0 = mu * mu * mu, w1 = 3 * mu * mu * u, w2 = 3 * mu * u * u, w3 = u * u * u;
          out[i - 1] = {w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                        w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y};
        }
        out[count - 1] = e;
        points.keep(count);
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
