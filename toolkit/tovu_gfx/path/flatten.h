#pragma once

#include <cstddef>
#include <vector>

#include "tovu_gfx/path/path.h"

namespace tovu_gfx {

// Points [start, end) of one flattened subpath; a closed one has an implicit edge back.
struct SubpathRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool closed = false;

  friend bool operator==(const SubpathRange&, const SubpathRange&) = default;
};

// The tolerance coverage is filled at, in pixels. Flattening counts small curves' pieces
// fastest at it.
inline constexpr float kFillTolerance = 0.02f;

// Straight-line subpaths in device space. A reusable buffer: flatten appends, clear empties
// without giving the memory back.
struct Polylines {
  std::vector<Vec2> points;
  std::vector<SubpathRange> subpaths;
  // Once this many points are held, curves add only their end points, so that hostile
  // curves (each may ask for 65536 pieces) cannot grow the buffer without bound.
  std::size_t point_budget = std::size_t{1} << 17;
  // Curve points one at a time instead of four per vector instruction: the reference the
  // vector loop is tested against (both give the same floats).
  bool plain_curves = false;

  void clear() {
    points.clear();
    subpaths.clear();
  }
  // Maps the path through `t` and appends it; `tolerance` is in the units after `t`.
  void flatten(const Path& path, const Transform& t, float tolerance);

 private:
  // One body, built twice: plain and for AVX2 processors (rounding instructions for ceil, no
  // fused multiply-add, so the same floats); plain_curves takes the plain build.
  void flatten_body(const Path& path, const Transform& t, float tolerance);
  void flatten_avx2(const Path& path, const Transform& t, float tolerance);
};

// point_bounds of a flattened path for its pixel box, two points per vector instruction: the
// same rectangle up to the sign of a zero (NaN coordinates are skipped alike). `plain` takes
// point_bounds itself.
Rect polyline_bounds(const Vec2* points, std::size_t n, bool plain = false);

// Pieces of a curve for a given second-difference size; NaN gives 0, others 1..65536.
std::size_t curve_pieces(float second_difference, float scale, float tolerance);

}  // namespace tovu_gfx
