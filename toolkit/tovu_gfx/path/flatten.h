#pragma once

#include <algorithm>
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

// A growable run of points that takes appends in two steps: room past the end, written in
// place, then the count kept. Small curves store all four of their points at once and keep
// the ones they need, with no test per point.
class PointList {
 public:
  using value_type = Vec2;
  using iterator = Vec2*;
  using const_iterator = const Vec2*;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Vec2* data() { return room_.data(); }
  const Vec2* data() const { return room_.data(); }
  Vec2& operator[](std::size_t i) { return room_[i]; }
  const Vec2& operator[](std::size_t i) const { return room_[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  const Vec2& front() const { return room_[0]; }
  const Vec2& back() const { return room_[size_ - 1]; }

  void clear() { size_ = 0; }
  void push_back(Vec2 p) {
    *room_for(1) = p;
    ++size_;
  }
  // At least n writable points past the end; they count once kept.
  Vec2* room_for(std::size_t n) {
    if (room_.size() - size_ < n) grow(n);
    return room_.data() + size_;
  }
  void keep(std::size_t n) { size_ += n; }

  friend bool operator==(const PointList& a, const PointList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const PointList& a, const std::vector<Vec2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void grow(std::size_t n) {
    room_.resize(std::max({room_.size() * 2, size_ + n, std::size_t{64}}));
  }

  std::vector<Vec2> room_;  // every point written so far and the room after them
  std::size_t size_ = 0;
};

// Straight-line subpaths in device space. A reusable buffer: flatten appends, clear empties
// without giving the memory back.
struct Polylines {
  PointList points;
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
  // fused multiply-add, so the same floats), chosen by the library's vector route;
  // plain_curves takes the plain loops whatever the route. Plain: the
  // plain loops, fixed at compile time so that the vector route tests nothing for them.
  // Wide: small quads' points in one 256-bit vector (the AVX2 build).
  template <bool Plain, bool Wide = false>
  [[gnu::always_inline]] inline void flatten_body(const Path& path, const Transform& t,
                                                  float tolerance);
  void flatten_avx2(const Path& path, const Transform& t, float tolerance);

  // The path's points mapped through the transform up front, four a vector in the AVX2 build.
  std::vector<Vec2> mapped_;
};

// Which loop polyline_bounds takes: the widest the vector route allows (four points per vector
// instruction on AVX2), two points per instruction, or point_bounds itself. Tests pick each.
enum class BoundsRoute { Best, Sse2, Plain };

// point_bounds of a flattened path for its pixel box: the same rectangle up to the sign of a
// zero (NaN coordinates are skipped alike).
Rect polyline_bounds(const Vec2* points, std::size_t n, BoundsRoute route = BoundsRoute::Best);

// Pieces of a curve for a given second-difference size; NaN gives 0, others 1..65536.
std::size_t curve_pieces(float second_difference, float scale, float tolerance);

}  // namespace tovu_gfx
