/*
 * Draws the ends of open strokes and the marks left by zero-length ones. A cap only continues the
 * contour already open in the builder, while a dot starts and closes its own; both turn towards
 * decreasing angles.
 */
#include "tovu_gfx/stroke/stroke_cap.h"

#include <cmath>
#include <numbers>

namespace tovu_gfx {

namespace {

constexpr float QUARTER_PI = std::numbers::pi_v<float> / 4;

// `pieces` cubics of −π/4 each around p at radius w, starting at angle a.
void clockwise_arc(PathBuilder& out, Vec2 p, float w, float a, int pieces) {
  for (int i = 0; i < pieces; ++i) {
    float alpha = a - QUARTER_PI * static_cast<float>(i);
    float beta = alpha - QUARTER_PI;
    float ca = std::cos(alpha), sa = std::sin(alpha);
    float cb = std::cos(beta), sb = std::sin(beta);
    // The control points lie on the tangents at both ends, and each piece starts where the one
    // before stopped.
    out.cubic_to(p.x + w * (ca + KAPPA_45 * sa), p.y + w * (sa - KAPPA_45 * ca),
                 p.x + w * (cb - KAPPA_45 * sb), p.y + w * (sb + KAPPA_45 * cb), p.x + w * cb,
                 p.y + w * sb);
  }
}

}  // namespace

void append_cap(PathBuilder& out, LineCap cap, Vec2 p, Vec2 d, float w) {
  Vec2 o = normal_of(d) * w;
  switch (cap) {
    case LineCap::Square: {
      Vec2 a = p + o + d * w;
      Vec2 b = p - o + d * w;
      out.line_to(a.x, a.y);
      out.line_to(b.x, b.y);
      break;
    }
    case LineCap::Round:
      // Four eighth-turns make the half circle from p + o to p − o.
      clockwise_arc(out, p, w, std::atan2(o.y, o.x), 4);
      break;
    // Other caps add nothing; the caller's next line joins the two sides.
    default:
      break;
  }
}

void append_dot(PathBuilder& out, LineCap cap, Vec2 p, Vec2 d, float h) {
  switch (cap) {
    case LineCap::Square: {
      Vec2 n = normal_of(d) * h;
      Vec2 t = d * h;
      Vec2 corners[4] = {p + n - t, p + n + t, p - n + t, p - n - t};
      out.move_to(corners[0].x, corners[0].y);
      for (int i = 1; i < 4; ++i) out.line_to(corners[i].x, corners[i].y);
      out.close();
      break;
    }
    case LineCap::Round:
      out.move_to(p.x + h, p.y);
      clockwise_arc(out, p, h, 0, 8);
      out.close();
      break;
    default:
      break;
  }
}

}  // namespace tovu_gfx
