#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "tovu_gfx/display/draw_cmd.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::renderer {

// Whole pixels that later commands of a list certainly paint over with opaque pixels before
// anything reads them, so a Clear may leave them alone: the insides of opaque solid fills of
// rectangles and rounded rectangles under axis-aligned transforms and rectangle clips, up to
// the first command that reads pixels it does not write (a backdrop blur, a layer) or pops
// the state the walk started in. Each rectangle keeps a pixel of margin inside the fill and
// its clips.
class OpaqueCover {
 public:
  static constexpr std::size_t kMaxRects = 64;

  // The covered rectangles inside `bounds` for commands walked from `t`.
  void find(std::span<const DrawCmd> rest, const Transform& t, const PixelRect& bounds);
  std::span<const PixelRect> rects() const { return rects_; }

  // Calls paint(y, x0, x1) for each run of row y in `bounds` outside every rectangle.
  template <class Paint>
  void for_each_uncovered(const PixelRect& bounds, Paint&& paint);

 private:
  // Keeps `covered` cut to the innermost clip, when anything is left.
  void add(const PixelRect& covered);

  struct Run {
    std::int32_t x0, x1;
  };
  std::vector<PixelRect> rects_;
  std::vector<Transform> transforms_;
  std::vector<PixelRect> clips_;  // the whole pixels each clip covers fully
  std::vector<std::int32_t> edges_;
  std::vector<Run> runs_;
};

template <class Paint>
void OpaqueCover::for_each_uncovered(const PixelRect& bounds, Paint&& paint) {
  // Bands between the rectangles' top and bottom edges: within a band every row has the same
  // uncovered runs.
  edges_.assign({bounds.y0, bounds.y1});
  for (const PixelRect& r : rects_) {
    edges_.push_back(r.y0);
    edges_.push_back(r.y1);
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  for (std::size_t e = 0; e + 1 < edges_.size(); ++e) {
    const std::int32_t top = edges_[e], bottom = edges_[e + 1];
    if (top < bounds.y0 || bottom > bounds.y1) continue;
    runs_.clear();
    for (const PixelRect& r : rects_) {
      if (r.y0 <= top && r.y1 >= bottom) runs_.push_back({r.x0, r.x1});
    }
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.x0 < b.x0; });
    for (std::int32_t y = top; y < bottom; ++y) {
      std::int32_t x = bounds.x0;
      for (const Run& run : runs_) {
        if (run.x0 > x) paint(y, x, run.x0);
        x = std::max(x, run.x1);
      }
      if (x < bounds.x1) paint(y, x, bounds.x1);
    }
  }
}

}  // namespace tovu_gfx::renderer
