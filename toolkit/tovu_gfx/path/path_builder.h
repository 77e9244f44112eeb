#pragma once

#include <optional>
#include <vector>

#include "tovu_gfx/path/path.h"

namespace tovu_gfx {

// Handle length per unit radius of a cubic standing in for a 45-degree circular arc.
inline constexpr float KAPPA_45 = 0.2652165f;

class PathBuilder {
 public:
  PathBuilder& move_to(float x, float y);
  PathBuilder& line_to(float x, float y);
  PathBuilder& quad_to(float cx, float cy, float x, float y);
  PathBuilder& cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  PathBuilder& close();
  // Makes sure a subpath is open for a curve starting at the current point.
  PathBuilder& prepare_curve(float c1x, float c1y);
  PathBuilder& add_rect(const Rect& r);
  // Takes the radii as given: pass a normal-form RoundedRect.
  PathBuilder& add_rounded_rect(const RoundedRect& rr);
  PathBuilder& add_ellipse(Vec2 center, Vec2 radii);
  // Radians, y down: a positive sweep turns clockwise on screen.
  PathBuilder& arc(float cx, float cy, float r, float start, float sweep);
  // n equal cubic pieces of that arc, from the current point (which must be its start).
  PathBuilder& arc_pieces(float cx, float cy, float r, float start, float sweep, int n);
  // Leaves the builder empty and ready for reuse.
  Path build();

  const std::vector<PathVerb>& verbs() const { return verbs_; }
  const std::vector<Vec2>& points() const { return points_; }
  std::optional<Vec2> current() const { return current_; }

 private:
  void corner_cubics(Vec2 centre, float rx, float ry, Vec2 a, Vec2 b);

  std::vector<PathVerb> verbs_;
  std::vector<Vec2> points_;
  Vec2 start_;
  std::optional<Vec2> current_;
  bool closed_ = false;
};

}  // namespace tovu_gfx
