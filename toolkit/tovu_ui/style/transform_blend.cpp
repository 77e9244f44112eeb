/*
 * Blends two affine transforms by splitting each into rotation, scale, shear and translation,
 * blending those parts and multiplying them back together.
 */
#include "tovu_ui/style/transform_blend.h"

#include <cmath>
#include <optional>

namespace tovu_ui::style::transform_blend {

namespace {

constexpr float kDegenerate = 1e-6f;
constexpr float kTurn = 6.2831855f;

struct Parts {
  float sx, sy, shear, angle, e, f;
};

// The angle is that of (a, b), so sx is never negative and a mirrored transform shows as a
// negative sy. Below kDegenerate the split is refused.
std::optional<Parts> decompose(const Transform& m) {
  float sx = std::hypot(m.a, m.b);
  if (sx < kDegenerate) return std::nullopt;
  float angle = std::atan2(m.b, m.a);
  float cs = std::cos(angle);
  float sn = std::sin(angle);
  float shear = m.c * cs + m.d * sn;
  float sy = m.d * cs - m.c * sn;
  if (std::fabs(sy) < kDegenerate) return std::nullopt;
  return Parts{sx, sy, shear, angle, m.e, m.f};
}

float lerp(float a, float b, float t) {
  return a + t * (b - a);
}

}  // namespace

Transform blend_transform(const Transform& m, const Transform& n, float t) {
  std::optional<Parts> p = decompose(m);
  std::optional<Parts> q = decompose(n);
  if (!p || !q) {
    return {lerp(m.a, n.a, t), lerp(m.b, n.b, t), lerp(m.c, n.c, t),
            lerp(m.d, n.d, t), lerp(m.e, n.e, t), lerp(m.f, n.f, t)};
  }
  float turn = q->angle - p->angle;
  // Brings the turn within half a turn either way: from 170 to -170 degrees is -340, which becomes
  // +20.
  turn -= std::round(turn / kTurn) * kTurn;
  float angle = p->angle + t * turn;
  float sx = lerp(p->sx, q->sx, t);
  float sy = lerp(p->sy, q->sy, t);
  float shear = lerp(p->shear, q->shear, t);
  float cs = std::cos(angle);
  float sn = std::sin(angle);
  // Rebuilds the matrix as rotation times scale and shear, the reverse of decompose.
  return {sx * cs,
          sx * sn,
          shear * cs - sy * sn,
          shear * sn + sy * cs,
          lerp(p->e, q->e, t),
          lerp(p->f, q->f, t)};
}

}  // namespace tovu_ui::style::transform_blend
