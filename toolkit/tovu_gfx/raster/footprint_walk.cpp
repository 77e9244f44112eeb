/*
 * Works out which pixels drawing commands can change by mapping their bounds to the device and
 * cutting them to the current clip. FootprintWalk::step visits one command at a time: drawing
 * commands read the current transform and clip and return a rectangle, while push and pop commands
 * change the state stack that later steps read. Commands must therefore be stepped in list order,
 * since a skipped push or pop would misplace what follows.
 */
#include "tovu_gfx/raster/footprint_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovu_gfx/raster/device_space.h"

namespace tovu_gfx::raster {

namespace {

struct Extent {
  Vec2 min, max;
  bool finite = true;
};

// All four corners are mapped because a rotation can put any of them outermost. With a NaN corner
// min and max mean nothing, so callers test finite first.
Extent map_corners(const Rect& r, const Transform& t) {
  const Vec2 corners[4] = {t.apply(r.min), t.apply({r.max.x, r.min.y}), t.apply({r.min.x, r.max.y}),
                           t.apply(r.max)};
  Extent e{corners[0], corners[0]};
  for (const Vec2& p : corners) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) e.finite = false;
    e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y)};
    e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y)};
  }
  return e;
}

std::int32_t round_half_away(float v) {
  return saturate_i32(std::round(double{v}));
}

// The 64-bit sum cannot overflow, and as d is never negative only the upper end needs a limit.
std::int32_t add_saturating(std::int32_t v, std::uint32_t d) {
  std::int64_t s = std::int64_t{v} + d;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(s, std::numeric_limits<std::int32_t>::max()));
}

Rect grown(const Rect& r, float o) {
  return {{r.min.x - o, r.min.y - o}, {r.max.x + o, r.max.y + o}};
}

}  // namespace

// The one pixel margin is added in double because a large float coordinate would swallow it. Edges
// 10.3 and 20.2 give pixels 9 to 22, end excluded.
PixelRect footprint(const Rect& rect, const Transform& t, const PixelRect& clip) {
  Extent e = map_corners(rect, t);
  if (!e.finite) return clip;
  PixelRect r{std::max(clip.x0, floor_i32(double{e.min.x} - 1)),
              std::max(clip.y0, floor_i32(double{e.min.y} - 1)),
              std::min(clip.x1, ceil_i32(double{e.max.x} + 1)),
              std::min(clip.y1, ceil_i32(double{e.max.y} + 1))};
  return r.is_empty() ? PixelRect{} : r;
}

PixelRect clip_footprint(const Rect& bounds, const Transform& t, const PixelRect& c) {
  Extent e = map_corners(bounds, t);
  if (!e.finite) return c;
  PixelRect r{std::max(c.x0, floor_i32(e.min.x)), std::max(c.y0, floor_i32(e.min.y)),
              std::min(c.x1, ceil_i32(e.max.x)), std::min(c.y1, ceil_i32(e.max.y))};
  return r.is_empty() ? PixelRect{} : r;
}

FootprintWalk::FootprintWalk(const Transform& base, const PixelRect& base_clip) {
  state_.reset(base, base_clip);
}

void FootprintWalk::reset(const Transform& base, const PixelRect& base_clip) {
  state_.reset(base, base_clip);
}

WalkStep FootprintWalk::step(const DrawCmd& command) {
  // Copies, so t and c keep their values from before the command while a handler changes the
  // stack.
  const Transform t = state_.transform();
  const PixelRect c = state_.clip();
  struct Visitor {
    StateStack<PixelRect>& state;
    const Transform& t;
    const PixelRect& c;

    WalkStep operator()(const cmd::Clear&) const { return WalkStep::drawn(c); }
    WalkStep operator()(const cmd::Fill& f) const {
      return WalkStep::drawn(footprint(f.shape.bounds(), t, c));
    }
    WalkStep operator()(const cmd::Stroke& s) const {
      // A stroke reaches half its width times k: sqrt2 covers the corner of a square cap, and a
      // miter can go as far as its limit. Width 10 with limit 4 grows the bounds by 20 user units.
      constexpr float sqrt2 = 1.41421356f;
      float width = std::isnan(s.style.width) ? 0.0f : std::max(s.style.width, 0.0f);
      float k = sqrt2;
      if (s.style.join == LineJoin::Miter && !std::isnan(s.style.miter_limit)) {
        k = std::max(s.style.miter_limit, sqrt2);
      }
      return WalkStep::drawn(footprint(grown(s.shape.bounds(), width * 0.5f * k), t, c));
    }
    WalkStep operator()(const cmd::Glyphs& g) const {
      PixelRect out;
      for (const Glyph& glyph : g.run.glyphs) {
        // Only the glyph's origin is transformed; its mask keeps its size in pixels. An 8 by 9
        // mask at (10.5, 3.2) covers x 11 to 19 and y 3 to 12.
        Vec2 p = t.apply({glyph.x, glyph.y});
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !glyph.mask.inner) continue;
        std::int32_t x = round_half_away(p.x);
        std::int32_t y = round_half_away(p.y);
        PixelRect r = PixelRect{x, y, add_saturating(x, glyph.mask.width()),
                                add_saturating(y, glyph.mask.height())}
                          .intersect(c);
        if (!r.is_empty()) out = out.union_with(r);
      }
      return WalkStep::drawn(out);
    }
    WalkStep operator()(const cmd::Shadow& s) const {
      RoundedRect d = rounded_rect_to_device(s.rect, t);
      if (s.shadow.inset) return WalkStep::drawn(footprint(d.rect, Transform::IDENTITY, c));
      float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
      // The offset takes only the linear part, since d.rect already holds the translation.
      Vec2 off{t.a * s.shadow.offset.x + t.c * s.shadow.offset.y,
               t.b * s.shadow.offset.x + t.d * s.shadow.offset.y};
      RoundedRect moved{d.rect.translate(off), d.radii};
      RoundedRect spread = moved.expand(s.shadow.spread * scale);
      float blur = s.shadow.blur * scale;
      // One and a half times the device blur: blur 8 at scale 2 widens each side by 24 pixels.
      float p = std::isfinite(blur) ? std::max(blur, 0.0f) * 0.5f * 3.0f : 0.0f;
      return WalkStep::drawn(footprint(grown(spread.rect, p), Transform::IDENTITY, c));
    }
    WalkStep operator()(const cmd::BackdropBlur& b) const {
      return WalkStep::drawn(
          footprint(rounded_rect_to_device(b.rect, t).rect, Transform::IDENTITY, c));
    }
    WalkStep operator()(const cmd::PushTransform& p) const {
      state.push_transform(p.transform);
      return {};
    }
    WalkStep operator()(const cmd::PopTransform&) const {
      state.pop_transform();
      return {};
    }
    WalkStep operator()(const cmd::PushClip& p) const {
      state.push_clip(clip_footprint(p.shape.bounds(), t, c));
      return {};
    }
    WalkStep operator()(const cmd::PopClip&) const {
      state.pop_clip();
      return {};
    }
    // The layer draws in its parent's space: its own entries repeat the parent's.
    WalkStep operator()(const cmd::PushLayer&) const {
      state.open_layer(t, c);
      return {};
    }
    WalkStep operator()(const cmd::PopLayer&) const {
      // Only a pop for which close_layer returns false is reported as LayerEnd.
      if (!state.close_layer()) return {WalkStep::Kind::LayerEnd, {}};
      return {};
    }
  };
  return std::visit(Visitor{state_, t, c}, command);
}

}  // namespace tovu_gfx::raster
