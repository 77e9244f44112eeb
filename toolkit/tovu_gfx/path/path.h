#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/rounded_rect.h"
#include "tovu_core/geom/transform.h"

namespace tovu_gfx {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Transform;
using tovu_core::geom::Vec2;

enum class PathVerb : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };

// Points each verb consumes; a byte outside the enumeration consumes none, like Close.
constexpr std::size_t point_count(PathVerb v) {
  constexpr std::size_t counts[] = {1, 1, 2, 3, 0};
  auto i = static_cast<std::uint8_t>(v);
  return i < 5 ? counts[i] : 0;
}

// Rasterisers read any value other than NonZero as even-odd.
enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

// A read-only list inside a path's block. It reads like the vector it replaces, converts to
// one, and compares with one.
template <class T>
class PathList {
 public:
  using value_type = T;
  using iterator = const T*;
  using const_iterator = const T*;

  PathList() = default;
  PathList(const T* data, std::size_t size) : data_(data), size_(size) {}

  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

  friend bool operator==(const PathList& a, const PathList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const PathList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

// The head of a path's one block: the points and then the verbs follow it in the same
// allocation, so a path costs a single allocation however it is made.
struct PathData {
  PathList<PathVerb> verbs;
  PathList<Vec2> points;
  // Over all points, control points included; NaN coordinates never win.
  Rect bounds;
};

struct MoveTo {
  Vec2 p;
};
struct LineTo {
  Vec2 p;
};
struct QuadTo {
  Vec2 c, p;
};
struct CubicTo {
  Vec2 c1, c2, p;
};
struct Close {};
using PathSegment = std::variant<MoveTo, LineTo, QuadTo, CubicTo, Close>;

class PathSegments;

// A shared, immutable outline. Copies share the point data.
struct Path {
  std::shared_ptr<const PathData> data;
  FillRule fill_rule = FillRule::NonZero;

  // Takes the lists on trust: points must match what the verbs consume.
  static Path from_parts(std::vector<PathVerb> verbs, std::vector<Vec2> points);
  // The same from lists the caller keeps, copied into the path's block.
  static Path from_lists(std::span<const PathVerb> verbs, std::span<const Vec2> points);
  static Path rect(const Rect& r);
  static Path rounded_rect(const RoundedRect& rr);
  static Path ellipse(Vec2 center, Vec2 radii);
  static Path line(Vec2 from, Vec2 to);

  Path transform(const Transform& t) const;
  PathSegments segments() const;

  const PathList<PathVerb>& verbs() const { return data->verbs; }
  const PathList<Vec2>& points() const { return data->points; }
  const Rect& bounds() const { return data->bounds; }
  bool is_empty() const { return !data || data->verbs.empty(); }
};

// Content equality: verbs, points, bounds and fill rule (IEEE, so NaN never equals).
bool operator==(const Path& p, const Path& q);

class PathSegments {
 public:
  explicit PathSegments(Path path) : path_(std::move(path)) {}
  // Stops the program when the points run out before the verbs do.
  std::optional<PathSegment> next();

 private:
  Path path_;
  std::size_t verb_ = 0;
  std::size_t point_ = 0;
};

// Bounds of a point list with NaN-ignoring min and max; no points give the zero rectangle.
Rect point_bounds(const Vec2* points, std::size_t n);

// Stops the program when a path's verbs need more points than it holds.
[[noreturn]] void path_points_exhausted(std::size_t needed, std::size_t held);

}  // namespace tovu_gfx
